# Sourced by the scripts that need a fresh minimal Debian root: make_root DIR makes one with
# debootstrap, with the same apt sources as this machine (every "deb" suite of its sources: on a
# Debian 12 install bookworm, bookworm-updates and bookworm-security), brought up to date from
# them, with /proc mounted; copy_root BASE DIR makes DIR a fresh copy of such a root BASE, with
# /proc mounted, so that several runs each start from the same untouched root while BASE is
# made once; drop_root DIR unmounts and removes it. Needs root.
. scripts/quietly.sh
root_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

# One line "URI SUITE COMPONENTS..." for each deb suite of this machine's apt sources, in both
# the one-line form (sources.list, *.list) and the deb822 form (*.sources).
apt_source_lines() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        # deb [options] URI SUITE COMPONENTS...
        awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
             line = $(i) " " $(i + 1); for (j = i + 2; j <= NF; j++) line = line " " $j; print line }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Stanzas split by blank lines; comment lines dropped; Enabled: no skipped.
        awk 'function flush() {
                 if (types ~ /(^| )deb( |$)/ && enabled != "no")
                     for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u] " " suites[s] " " comps
                 types = ""; enabled = ""; nu = 0; ns = 0; comps = ""
             }
             /^#/ { next }
             /^[ \t]*$/ { flush(); next }
             { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
               if (key == "types") types = $0
               else if (key == "enabled") enabled = tolower($0)
               else if (key == "uris") nu = split($0, uris, " ")
               else if (key == "suites") ns = split($0, suites, " ")
               else if (key == "components") comps = $0 }
             END { flush() }' "$f"
    done
}

root_sources=$(apt_source_lines | awk '!seen[$0]++')
if [ -z "$root_sources" ]; then
    root_sources="http://deb.debian.org/debian $root_suite main
http://deb.debian.org/debian $root_suite-updates main
http://deb.debian.org/debian-security $root_suite-security main"
fi
# debootstrap takes the release itself from the first source that carries it.
root_mirror=$(echo "$root_sources" | awk -v s="$root_suite" '$2 == s { print $1; exit }')
[ -n "$root_mirror" ] || root_mirror=http://deb.debian.org/debian
root_suites=$(echo "$root_sources" | awk '{ print $2 }' | awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//')

make_root() {
    for p in debootstrap; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            quietly "apt-get install $p" env DEBIAN_FRONTEND=noninteractive \
                apt-get install -y -q --no-install-recommends "$p"
    done
    echo "$(basename "$0"): debootstrap --variant=minbase $root_suite from $root_mirror; apt suites: $root_suites"
    # The root's own / is the directory given: a mktemp -d one is 0700, which no user but root
    # could enter.
    chmod 0755 "$1"
    quietly debootstrap debootstrap --variant=minbase "$root_suite" "$1" "$root_mirror"
    echo "$root_sources" | sed 's/^/deb /' > "$1/etc/apt/sources.list"
    mount -t proc proc "$1/proc"
    quietly "apt-get update in the root" chroot "$1" apt-get update -q
    quietly "apt-get upgrade in the root" chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -q
}

copy_root() {
    # BASE's own /proc is a mount of its own: only its empty mount point is copied.
    cp -a --one-file-system "$1/." "$2"
    mount -t proc proc "$2/proc"
}

drop_root() {
    umount "$1/proc" 2>/dev/null || true
    rm -rf --one-file-system "$1"
}
