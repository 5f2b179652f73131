# shellcheck shell=bash
# Sourced by the scripts that run the whole test suite, from the repository's top directory:
# run_test_suite DIR [NAME=VALUE...] runs every test of the build directory DIR, headless, on
# every core, with the variables given; CTest keeps its JUnit report, which holds every test's
# output, in DIR/test-results.xml, from which the skipped tests are listed with their reasons at
# the end. Returns CTest's status.
run_test_suite() {
    local dir="$1" status=0
    shift
    rm -f "$dir/test-results.xml"
    (cd "$dir" && env QT_QPA_PLATFORM=offscreen "$@" \
        ctest --output-on-failure -j"$(nproc)" --output-junit "$PWD/test-results.xml") || status=$?
    [ ! -f "$dir/test-results.xml" ] || scripts/skipped-tests "$dir/test-results.xml"
    return "$status"
}
