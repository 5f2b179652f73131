# shellcheck shell=bash
# Sourced by the scripts that keep a step's output out of sight while it succeeds:
# quietly NAME COMMAND... runs COMMAND with its output in a log; when it fails, prints the log's
# last 40 lines and which step failed on standard error, keeps the log and returns its status.
quietly() {
    local step=$1 log status=0
    shift
    log=$(mktemp "${TMPDIR:-/tmp}/twinlist-step.XXXXXX")
    "$@" > "$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        rm -f "$log"
        return 0
    fi
    {
        tail -n 40 "$log"
        echo "$(basename "$0"): $step failed (exit status $status); its whole output: $log"
    } >&2
    return "$status"
}
