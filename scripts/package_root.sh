#!/bin/sh
# The longer check that debian/control's Build-Depends is complete (make
# package-root). mmdebstrap makes a minimal root of this machine's Debian
# release from Debian's packages (its buildd variant: the essential packages,
# apt and build-essential, nothing else); in it apt-get build-dep installs
# the source package's Build-Depends, and dpkg-buildpackage builds the
# package as an ordinary user (nobody), with the unit and end-to-end tests.
# Then, as root there, dpkg -i installs the .deb (over EARLIER.deb, a package
# of the same name, when one is given), dpkg -r removes it and dpkg -P purges
# it; after each, the shell, its module, its manual page and its line in
# /etc/shells must be there, or gone. The packages built there land in
# BUILD/package-root/. mmdebstrap runs as root (with sudo when not run as
# root) and needs Debian's mirrors; the root lives only while it runs.
#   sh scripts/package_root.sh BUILD [EARLIER.deb]
set -eu

# Inside the root, as the last of mmdebstrap's hooks: the packages' files
# are in /build.
if [ "${1:-}" = --inside ]; then
    jobs=$2
    cd /build
    set -- ./*.dsc
    dsc=$1
    DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q "$dsc"
    chown -R nobody:nogroup /build
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        sh -ec "cd /build && dpkg-source --no-check --extract $dsc tindle &&
            cd tindle && dpkg-buildpackage -us -uc -J$jobs"
    mkdir /build/out
    cp /build/tindle_* /build/tindle-dbgsym_* /build/out/
    deb=$(echo /build/tindle_*.deb)
    fail() {
        echo "tindle-root: $*" >&2
        exit 1
    }
    files="/usr/bin/tindle /usr/lib/tindle/readline.so /usr/share/man/man1/tindle.1.gz
        /usr/share/doc/tindle/copyright"
    installed() {
        for f in $files; do
            [ -f "$f" ] || fail "$1: no $f"
        done
        grep -qx /usr/bin/tindle /etc/shells || fail "$1: /usr/bin/tindle is not in /etc/shells"
        said=$(echo 'echo installed' | env -i /usr/bin/tindle)
        [ "$said" = installed ] || fail "$1: the shell said \"$said\" to \"echo installed\""
        man -w tindle >/dev/null 2>&1 || [ ! -x /usr/bin/man ] || fail "$1: man finds no tindle"
    }
    gone() {
        for f in $files /usr/lib/tindle; do
            [ ! -e "$f" ] || fail "$1: $f is still there"
        done
        if grep -q tindle /etc/shells; then
            fail "$1: /etc/shells still lists $(grep tindle /etc/shells)"
        fi
    }
    if [ -f /build/earlier.deb ]; then
        dpkg -i /build/earlier.deb
        installed "dpkg -i of the earlier package $(dpkg-deb -f /build/earlier.deb Version)"
    fi
    dpkg -i "$deb"
    installed "dpkg -i"
    [ "$(dpkg-query -W -f='${Version}' tindle)" = "$(dpkg-deb -f "$deb" Version)" ] ||
        fail "dpkg -i: the installed version is $(dpkg-query -W -f='${Version}' tindle)"
    dpkg -r tindle
    gone "dpkg -r"
    dpkg -P tindle
    gone "dpkg -P"
    [ ! -e /usr/share/doc/tindle ] || fail "dpkg -P: /usr/share/doc/tindle is still there"
    state=$(dpkg-query -W -f='${db:Status-Status}' tindle 2>/dev/null || true)
    [ -z "$state" ] || [ "$state" = not-installed ] || fail "dpkg -P: dpkg has tindle as $state"
    echo "tindle-root: built with the Build-Depends alone; dpkg -i, -r and -P passed"
    exit 0
fi

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: sh scripts/package_root.sh BUILD [EARLIER.deb]" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
earlier=""
if [ $# -eq 2 ]; then
    earlier=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fi
out=$build/package-root
rm -rf "$out"
mkdir -p "$out/source"
(cd "$out/source" && dpkg-source --build "$top")
[ -z "$earlier" ] || cp "$earlier" "$out/source/earlier.deb"
cp "$0" "$out/source/package_root.sh"
# shellcheck disable=SC1091
. /etc/os-release
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# The hooks split their words at blanks: the paths here have none.
# shellcheck disable=SC2016
$sudo mmdebstrap --variant=buildd \
    --customize-hook='mkdir "$1/build"' \
    --customize-hook="copy-in $(echo "$out"/source/*) /build" \
    --customize-hook="chroot \"\$1\" sh /build/package_root.sh --inside ${JOBS:-$(nproc)}" \
    --customize-hook="sync-out /build/out $out" \
    "$VERSION_CODENAME" /dev/null
rm -rf "$out/source"
echo "tindle-root: the minimal $PRETTY_NAME root built the packages (in $out) from" \
    "build-essential and the Build-Depends alone; dpkg -i, -r and -P passed"
