#!/bin/sh
# The packaging check of `make test`: builds the Debian package in BUILD (a
# configured build directory with the shell built), lists it, and fails
# unless it holds the shell, its manual page, the copyright notice and the
# changelog, and unless lintian (-I -E --pedantic) has nothing to say of it
# but the tags the package overrides. Then unpacks it into a scratch
# directory, where the shell must link neither Readline nor its terminal
# library and its Readline module both, as shared libraries (ldd); the shell
# must run a line, and at a terminal load its own module from the unpacked
# tree; the manual page must render and the changelog parse, both with the
# package's version. Last, runs the maintainer scripts with stand-ins for
# add-shell and remove-shell, which must list the shell in /etc/shells on
# install and unlist it on removal only.
#   sh scripts/check_package.sh BUILD
set -eu
if [ $# -ne 1 ]; then
    echo "usage: sh scripts/check_package.sh BUILD" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
rm -f "$build"/tindle_*.deb
(cd "$build" && cpack -G DEB)
set -- "$build"/tindle_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "tindle-package: cpack made no tindle_*.deb in $build" >&2
    exit 1
fi
deb=$1
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$build/package-contents.txt"
missing=""
for path in ./usr/bin/tindle ./usr/share/man/man1/tindle.1.gz ./usr/share/doc/tindle/copyright \
    ./usr/share/doc/tindle/changelog.gz; do
    awk -v p="$path" '$6 == p { found = 1 } END { exit !found }' "$build/package-contents.txt" ||
        missing="$missing $path"
done
# The Readline module, in a directory of the shell's own under the library
# directory (lib/tindle, or lib/<multiarch>/tindle for a /usr prefix).
module=$(awk '$6 ~ "^\\./usr/lib/(.*/)?tindle/readline\\.so$" { print substr($6, 2) }' \
    "$build/package-contents.txt")
[ -n "$module" ] || missing="$missing ./usr/lib/.../tindle/readline.so"
if [ -n "$missing" ]; then
    echo "tindle-package: $deb lacks$missing" >&2
    exit 1
fi

# The overridden tags show with the comments that give their reasons (N:
# lines, then O:); any other line is a tag that nobody has answered. Tags go
# to standard output; standard error has lintian's own words (run as root, it
# says that it is) and shows without failing the check.
lintian --version
status=0
lintian -I -E --pedantic --show-overrides "$deb" >"$build/lintian.txt" || status=$?
cat "$build/lintian.txt"
if [ "$status" -ne 0 ] || grep -qv '^[NO]: ' "$build/lintian.txt"; then
    echo "tindle-package: lintian -I -E --pedantic reports on $deb (status $status): fix it, or" \
        "override the tag in cmake/debian/lintian-overrides with its reason" >&2
    exit 1
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
# Readline and its terminal library come from the system, so that their fixes
# reach the shell, and the package depends on Readline's. The module links
# them; the shell does not, so that a script starts without them.
ldd "$root/usr/bin/tindle" | tee "$build/package-ldd.txt"
ldd "$root$module" | tee "$build/package-module-ldd.txt"
for lib in libreadline.so.8 libtinfo.so.6; do
    if ! grep -q "^[[:space:]]*$lib => /" "$build/package-module-ldd.txt"; then
        echo "tindle-package: the packaged Readline module $module does not load $lib (ldd above)" >&2
        exit 1
    fi
    if grep -q "^[[:space:]]*$lib " "$build/package-ldd.txt"; then
        echo "tindle-package: the packaged shell loads $lib at every start (ldd above)" >&2
        exit 1
    fi
done
depends=$(dpkg-deb --field "$deb" Depends)
case $depends in
*libreadline*) ;;
*)
    echo "tindle-package: Depends is \"$depends\", without Readline's package" >&2
    exit 1
    ;;
esac
said=$(printf 'echo unpacked\n' | env -i PATH=/usr/bin:/bin "$root/usr/bin/tindle")
if [ "$said" != unpacked ]; then
    echo "tindle-package: the unpacked shell said \"$said\" to \"echo unpacked\"" >&2
    exit 1
fi
# At a terminal (script's) the unpacked shell finds its module from where its
# binary is, never from the system's /usr: a child lists what the shell maps.
# shellcheck disable=SC2016
session=$(printf '%s\n' "sh -c 'awk \"{ print \\\$6 }\" /proc/\$PPID/maps' | sort -u" |
    script -qec "env -i TERM=dumb PATH=/usr/bin:/bin HOME=$root TINDLE_HISTFILE= \
        $root/usr/bin/tindle" /dev/null | tr -d '\r')
printf '%s\n' "$session" >"$build/package-session.txt"
if ! grep -qFx "$root$module" "$build/package-session.txt" ||
    grep -q "readline:" "$build/package-session.txt"; then
    cat "$build/package-session.txt"
    echo "tindle-package: at a terminal the unpacked shell did not load $root$module" \
        "(its session above)" >&2
    exit 1
fi
version=$(dpkg-deb --field "$deb" Version)
footer=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tindle.1.gz" | tail -n 1)
case $footer in
"tindle $version "*) ;;
*)
    echo "tindle-package: the manual page's last line is \"$footer\"; no \"tindle $version\" in it" >&2
    exit 1
    ;;
esac
zcat "$root/usr/share/doc/tindle/changelog.gz" >"$root/changelog"
logged=$(dpkg-parsechangelog -l "$root/changelog" -S Version)
if [ "$logged" != "$version" ]; then
    echo "tindle-package: the changelog's last entry is for $logged, the package is $version:" \
        "add an entry to cmake/debian/changelog" >&2
    exit 1
fi
# Each row: the script, its argument, what it must ask of /etc/shells.
control="$root/DEBIAN"
dpkg-deb --control "$deb" "$control"
stubs="$root/stubs"
mkdir "$stubs"
for tool in add-shell remove-shell; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/asked"\n' "$tool" "$stubs" > "$stubs/$tool"
    chmod +x "$stubs/$tool"
done
while read -r script arg expected; do
    : > "$stubs/asked"
    PATH="$stubs:$PATH" "$control/$script" "$arg"
    asked=$(cat "$stubs/asked")
    [ "$expected" = - ] && expected=""
    if [ "$asked" != "$expected" ]; then
        echo "tindle-package: \"$script $arg\" asked \"$asked\", not \"$expected\"" >&2
        exit 1
    fi
done <<ROWS
postinst configure add-shell /usr/bin/tindle
postrm remove remove-shell /usr/bin/tindle
postrm purge remove-shell /usr/bin/tindle
postrm upgrade -
ROWS
echo "tindle-package: $(basename "$deb") holds the shell, its manual page and changelog" \
    "(version $version), the copyright notice and the Readline module; lintian passes it; the" \
    "unpacked shell runs, and loads Readline shared through its module at a terminal only; its" \
    "scripts keep /etc/shells"
