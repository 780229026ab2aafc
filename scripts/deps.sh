#!/bin/sh
# Installs the Debian packages that building and testing tindle need and that
# this machine lacks. Installs nothing when everything is present.
#   sh scripts/deps.sh [PACKAGE | clang-rt | build-deps]...
# clang-rt stands for the sanitizer runtime (libFuzzer's too) of the clang that
# is installed, whatever its version; clang comes first. build-deps stands for
# what the Debian package's build needs: dpkg-dev, and the Build-Depends of
# debian/control, which apt reads from there.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
need="cmake ninja-build g++ make pkg-config libreadline-dev"
runtime=""
builddeps=""
for p in "$@"; do
    case $p in
    clang-rt) runtime=yes need="$need clang" ;;
    build-deps) builddeps=yes need="$need dpkg-dev" ;;
    *) need="$need $p" ;;
    esac
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
updated=""
update() {
    [ -n "$updated" ] && return 0
    $sudo apt-get update -qq
    updated=yes
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install() {
    missing=""
    for p in "$@"; do
        installed "$p" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "tindle: installing Debian packages:$missing"
    update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

# shellcheck disable=SC2086
install $need
# dpkg-checkbuilddeps names what is missing; apt-get build-dep chooses among
# alternatives and virtual packages (debhelper-compat) as a Debian build does.
if [ -n "$builddeps" ] && ! unmet=$(cd "$top" && dpkg-checkbuilddeps 2>&1); then
    echo "tindle: installing the Build-Depends of debian/control:" \
        "${unmet#*Unmet build dependencies: }"
    update
    (cd "$top" && DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq ./)
fi
[ -z "$runtime" ] && exit 0
# Debian packs clang N's runtime as libclang-rt-N-dev; before Debian 12 it
# came with clang itself.
major=$(clang --version | sed -n '1s/.*clang version \([0-9][0-9]*\).*/\1/p')
if [ -z "$major" ]; then
    echo "tindle: cannot read the version of clang: $(clang --version | head -1)" >&2
    exit 1
fi
rt=libclang-rt-$major-dev
installed "$rt" && exit 0
update
if apt-cache show "$rt" >/dev/null 2>&1; then
    install "$rt"
fi
