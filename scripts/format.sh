#!/bin/sh
# The sources as .clang-format has them. Formatting differs from one
# clang-format to the next, so the check wants the one Debian's clang-format
# package gives here (bookworm: 14) and says so when it meets another.
#   sh scripts/format.sh check   fail on any source that differs
#   sh scripts/format.sh fix     rewrite them in place
set -eu
want=14
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
have=$(clang-format --version | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p')
if [ "$have" != "$want" ]; then
    echo "tindle-format: clang-format $want expected (Debian's clang-format package), found ${have:-none}"
    exit 1
fi
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
    files=$(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'tests/*.c')
else
    files=$(find src tests -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
fi
count=$(echo "$files" | wc -l)
case ${1:-check} in
fix)
    # shellcheck disable=SC2086
    clang-format -i $files
    echo "tindle-format: $count sources formatted by clang-format $have"
    ;;
check)
    # shellcheck disable=SC2086
    clang-format --dry-run -Werror $files
    echo "tindle-format: $count sources as .clang-format has them (clang-format $have)"
    ;;
*)
    echo "usage: sh scripts/format.sh check|fix" >&2
    exit 2
    ;;
esac
