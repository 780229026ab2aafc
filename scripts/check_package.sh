#!/bin/sh
# The packaging check of `make test`: builds the Debian source and binary
# packages into BUILD as `make package` does (scripts/package.sh, with the
# DEB_BUILD_OPTIONS and JOBS it is given), and fails unless
# - the source package holds every file git tracks and none of the build
#   directories, and the build left no file in the work tree or beside it;
# - lintian (-I -E --pedantic) has nothing to say of the .changes, the source
#   and the binary packages together, but the tags they override;
# - the .deb holds the shell, its Readline module, its manual page, the
#   copyright notice and the changelog;
# - unpacked into a scratch directory, the shell links neither Readline nor
#   its terminal library and its module both, as shared libraries (ldd); the
#   shell runs a line, and at a terminal loads its own module from the
#   unpacked tree; the shell, the changelog and the manual page all have the
#   package's version;
# - every manual page renders without a word from groff -man -ww, and
#   tindle(1)'s text has no run of words without spaces;
# - the maintainer scripts, run with stand-ins for add-shell and
#   remove-shell, list the shell in /etc/shells on install and unlist it on
#   removal only.
#   sh scripts/check_package.sh BUILD
set -eu
if [ $# -ne 1 ]; then
    echo "usage: sh scripts/check_package.sh BUILD" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What the work tree holds before the build, and what the directory above it
# holds of dpkg-buildpackage's names (other work trees may share it).
tracked=""
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    tracked=yes
    git -C "$top" status --porcelain >"$scratch/status.before"
fi
beside() {
    find "$top/.." -maxdepth 1 \( -name 'tindle_*' -o -name 'tindle-dbgsym_*' \) | sort
}
beside >"$scratch/parent.before"

sh "$top/scripts/package.sh" "$build"

if [ -n "$tracked" ]; then
    git -C "$top" status --porcelain >"$scratch/status.after"
    if ! cmp -s "$scratch/status.before" "$scratch/status.after"; then
        diff "$scratch/status.before" "$scratch/status.after" || true
        echo "tindle-package: the package build changed the work tree (git status above)" >&2
        exit 1
    fi
fi
beside >"$scratch/parent.after"
if ! cmp -s "$scratch/parent.before" "$scratch/parent.after"; then
    diff "$scratch/parent.before" "$scratch/parent.after" || true
    echo "tindle-package: the package build left files in $top/.. (above)" >&2
    exit 1
fi

set -- "$build"/tindle_*.changes
changes=$1
version=$(sed -n 's/^Version: //p' "$changes")
arch=$(dpkg --print-architecture)
deb=$build/tindle_${version}_$arch.deb
for f in "$changes" "$build/tindle_$version.dsc" "$build/tindle_$version.tar.xz" "$deb" \
    "$build/tindle_${version}_$arch.buildinfo"; do
    if [ ! -f "$f" ]; then
        echo "tindle-package: no $(basename "$f") in $build" >&2
        exit 1
    fi
done

# The source package: all that git tracks but git's own files, which
# dpkg-source's default list leaves out (.gitignore), and no build directory.
tar -tf "$build/tindle_$version.tar.xz" | sed 's|^[^/]*/||' >"$build/source-contents.txt"
strays=$(grep -E '^(build|build-[^/]*|obj-[^/]*|\.git)(/|$)' "$build/source-contents.txt" || true)
if [ -n "$strays" ]; then
    echo "$strays" | head -n 5
    echo "tindle-package: the source package holds build directories (above):" \
        "debian/source/options' tar-ignore lets them through" >&2
    exit 1
fi
if [ -n "$tracked" ]; then
    sort "$build/source-contents.txt" >"$scratch/source"
    lost=$(git -C "$top" ls-files | grep -v -E '(^|/)\.git(ignore|attributes|modules)$' | sort |
        comm -23 - "$scratch/source")
    if [ -n "$lost" ]; then
        echo "$lost" | head -n 5
        echo "tindle-package: the source package lacks files that git tracks (above)" >&2
        exit 1
    fi
fi

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$build/package-contents.txt"
missing=""
for path in ./usr/bin/tindle ./usr/lib/tindle/readline.so ./usr/share/man/man1/tindle.1.gz \
    ./usr/share/doc/tindle/copyright ./usr/share/doc/tindle/changelog.gz; do
    awk -v p="$path" '$6 == p { found = 1 } END { exit !found }' "$build/package-contents.txt" ||
        missing="$missing $path"
done
if [ -n "$missing" ]; then
    echo "tindle-package: $deb lacks$missing" >&2
    exit 1
fi
module=/usr/lib/tindle/readline.so

# The overridden tags show with the comments that give their reasons (N:
# lines, then O:); any other line is a tag that nobody has answered. Tags go
# to standard output; standard error has lintian's own words (run as root, it
# says that it is) and shows without failing the check.
lintian --version
status=0
lintian -I -E --pedantic --show-overrides "$changes" >"$build/lintian.txt" || status=$?
cat "$build/lintian.txt"
if [ "$status" -ne 0 ] || grep -qv '^[NO]: ' "$build/lintian.txt"; then
    echo "tindle-package: lintian -I -E --pedantic reports on $(basename "$changes") (status" \
        "$status): fix it, or override the tag in debian/tindle.lintian-overrides (the binary)" \
        "or debian/source/lintian-overrides with its reason" >&2
    exit 1
fi

root=$scratch/root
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

# One version: project(VERSION), which the shell and the manual page show,
# and debian/changelog's, which the package has.
shown=$("$root/usr/bin/tindle" --version)
if [ "$shown" != "tindle $version" ]; then
    echo "tindle-package: the packaged shell says \"$shown\", the package is $version" >&2
    exit 1
fi
footer=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tindle.1.gz" | tail -n 1)
case $footer in
"tindle $version "*) ;;
*)
    echo "tindle-package: the manual page's last line is \"$footer\"; no \"tindle $version\" in it" >&2
    exit 1
    ;;
esac
zcat "$root/usr/share/doc/tindle/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
if [ "$logged" != "$version" ]; then
    echo "tindle-package: the changelog's last entry is for $logged, the package is $version" >&2
    exit 1
fi

# groff exits 0 on a warning: anything it writes fails the page.
pages=0
for page in "$root"/usr/share/man/*/*; do
    zcat "$page" | groff -man -ww -z 2>"$scratch/groff.txt"
    if [ -s "$scratch/groff.txt" ]; then
        cat "$scratch/groff.txt"
        echo "tindle-package: groff -man -ww warns of ${page#"$root"} (above)" >&2
        exit 1
    fi
    pages=$((pages + 1))
done
# A run of words without spaces (.BR given a sentence glues its words): a
# word of the rendered text that is no word of the page's source, but is made
# of such words. The source's words are read with the escapes taken out, the
# zero-width ones (fonts, \&, \%) without leaving a gap, so that a word that
# changes font halfway stays one word; the text is rendered without
# hyphenation, which would cut words.
zcat "$root/usr/share/man/man1/tindle.1.gz" >"$scratch/tindle.1"
sed -e 's/\\f\[[^]]*\]//g' -e 's/\\f([A-Za-z0-9][A-Za-z0-9]//g' -e 's/\\f[A-Za-z0-9]//g' \
    -e 's/\\[&%|^c]//g' -e 's/\\(..//g' -e 's/\\\[[^]]*\]/ /g' -e 's/\\\*(..//g' \
    -e 's/\\\*\[[^]]*\]/ /g' -e 's/\\\*.//g' -e 's/\\./ /g' "$scratch/tindle.1" >"$scratch/source.txt"
groff -man -Tascii -P-cbou -rHY=0 "$scratch/tindle.1" >"$build/tindle.1.txt"
if ! awk '
    NR == FNR {
        n = split(tolower($0), w, /[^a-z]+/)
        for (i = 1; i <= n; i++) if (w[i] != "") known[w[i]] = 1
        next
    }
    {
        n = split(tolower($0), w, /[^a-z]+/)
        for (i = 1; i <= n; i++) {
            t = w[i]
            if (t == "" || t in known) continue
            len = length(t)
            split("", made)
            made[0] = 1
            for (e = 1; e <= len; e++)
                for (s = 0; s < e && !(e in made); s++)
                    if ((s in made) && (substr(t, s + 1, e - s) in known)) made[e] = 1
            if (len in made) { print "line " FNR ": " t ":" $0; glued = 1 }
        }
    }
    END { exit glued }
' "$scratch/source.txt" "$build/tindle.1.txt"; then
    echo "tindle-package: tindle(1) renders words without the spaces between them (above;" \
        "the page as text: $build/tindle.1.txt): a font macro such as .BR takes them as" \
        "arguments to alternate" >&2
    exit 1
fi

# Each row: the script, its argument, what it must ask of /etc/shells.
control=$scratch/DEBIAN
dpkg-deb --control "$deb" "$control"
stubs=$scratch/stubs
mkdir "$stubs"
for tool in add-shell remove-shell; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/asked"\n' "$tool" "$stubs" >"$stubs/$tool"
    chmod +x "$stubs/$tool"
done
while read -r script arg expected; do
    : >"$stubs/asked"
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
echo "tindle-package: dpkg-buildpackage built $(basename "$changes") (source and binary) and" \
    "left the tree as it was; lintian passes it; $(basename "$deb") holds the shell, its" \
    "Readline module, manual page, changelog and copyright notice, all of version $version;" \
    "the unpacked shell runs, and loads Readline through its module at a terminal only;" \
    "$pages manual page(s) render cleanly; the scripts keep /etc/shells"
