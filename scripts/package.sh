#!/bin/sh
# Builds tindle's Debian packages with dpkg-buildpackage (make package): the
# source package (tindle_VERSION.dsc and its .tar.xz), the binary package
# (tindle_VERSION_ARCH.deb) and its debug symbols, with the .buildinfo and the
# .changes, all copied into BUILD. dpkg-buildpackage writes its files beside
# the tree it builds, so that tree is a copy: dpkg-source makes the source
# package from the work tree, with what debian/source/options leaves out,
# and the build runs in that package unpacked under BUILD/debian-build/.
# Neither the work tree nor the directory above it gets a file. The build
# takes DEB_BUILD_OPTIONS from the environment (nocheck leaves the tests out)
# and JOBS jobs (nproc). BUILD/debian-build/ goes once the build has passed.
#   sh scripts/package.sh BUILD
set -eu
if [ $# -ne 1 ]; then
    echo "usage: sh scripts/package.sh BUILD" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
work=$build/debian-build
rm -rf "$work"
mkdir -p "$work/source"

(cd "$work/source" && dpkg-source --build "$top")
set -- "$work"/source/*.dsc
dsc=$(basename "$1" .dsc)
tree=$work/tindle-${dsc#*_}
# Unsigned, and made just now.
dpkg-source --no-check --extract "$1" "$tree"
rm -r "$work/source"
(cd "$tree" && dpkg-buildpackage -us -uc -J"${JOBS:-$(nproc)}")

# What the .changes lists, itself first, replaces what an earlier build left.
set -- "$work"/*.changes
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "tindle-package: dpkg-buildpackage left no one .changes in $work" >&2
    exit 1
fi
changes=$1
files=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $5 }' "$changes")
for old in "$build"/tindle_*.dsc "$build"/tindle_*.tar.* "$build"/tindle_*.deb \
    "$build"/tindle-dbgsym_*.deb "$build"/tindle_*.buildinfo "$build"/tindle_*.changes; do
    rm -f "$old"
done
names=""
for f in "$(basename "$changes")" $files; do
    cp "$work/$f" "$build/"
    names="$names $f"
done
rm -rf "$work"
echo "tindle-package: in $build:$names"
