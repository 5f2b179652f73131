# Sourced by the scripts that need a fresh minimal Debian root: make_root DIR makes one with
# debootstrap from the package archive this machine uses, with /proc mounted; drop_root DIR
# unmounts and removes it. Needs root.
root_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
root_mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$root_mirror" ] || root_mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$root_mirror" ] || root_mirror=http://deb.debian.org/debian

make_root() {
    for p in debootstrap; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p" > /dev/null
    done
    echo "$(basename "$0"): debootstrap --variant=minbase $root_suite from $root_mirror"
    debootstrap --variant=minbase "$root_suite" "$1" "$root_mirror" > "$1.log" 2>&1 || { tail -n 20 "$1.log"; return 1; }
    mount -t proc proc "$1/proc"
    chroot "$1" apt-get update -q > /dev/null
}

drop_root() {
    umount "$1/proc" 2>/dev/null || true
    rm -rf --one-file-system "$1" "$1.log"
}
