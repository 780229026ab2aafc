#!/bin/sh
# Builds the line fuzzer (clang++, libFuzzer, ASan, UBSan) in build-fuzz/ and
# runs it.
#   sh scripts/fuzz.sh [SECONDS]  long run, 600 s by default; the inputs it
#                                 finds collect in build-fuzz/corpus/
#   sh scripts/fuzz.sh ci         bounded run of FUZZ_CI_SECONDS (120) over
#                                 the seed corpus; nothing kept
#   sh scripts/fuzz.sh 0          build only
# Both replay tests/fuzz/regressions/ first. A crash, a leak, a descriptor
# left open or a hang fails the script; the input is in build-fuzz/artifacts/.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$root/build-fuzz
seconds=${1:-600}
mode=long
if [ "$seconds" = ci ]; then
    mode=ci
    seconds=${FUZZ_CI_SECONDS:-120}
fi
case $seconds in
'' | *[!0-9]*)
    echo "usage: sh scripts/fuzz.sh [SECONDS | ci]" >&2
    exit 2
    ;;
esac

sh scripts/deps.sh clang-rt
cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out"

fuzzer=$out/fuzz_line
if [ "$seconds" -eq 0 ]; then
    exit 0
fi
# The fuzzer works in a scratch directory of its own, so every path given to
# it is absolute. The scratch directories of the runs live here, and so do
# any that a crash left behind.
rm -rf "$out/tmp"
mkdir -p "$out/tmp" "$out/artifacts" "$out/corpus"
TMPDIR=$out/tmp
# Every here-document forks, and a fork costs more the more memory is
# resident: a smaller quarantine than ASan's 256 MiB keeps runs fast.
ASAN_OPTIONS=quarantine_size_mb=16:${ASAN_OPTIONS:-}
UBSAN_OPTIONS=print_stacktrace=1:${UBSAN_OPTIONS:-}
export TMPDIR ASAN_OPTIONS UBSAN_OPTIONS
# The symbolizer of the clang that built the fuzzer, else any.
major=$(clang --version | sed -n '1s/.*clang version \([0-9][0-9]*\).*/\1/p')
for symbolizer in "llvm-symbolizer-$major" llvm-symbolizer; do
    if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v "$symbolizer" >/dev/null; then
        ASAN_SYMBOLIZER_PATH=$(command -v "$symbolizer")
        export ASAN_SYMBOLIZER_PATH
    fi
done
flags="-timeout=10 -dict=$root/tests/fuzz/tindle.dict -artifact_prefix=$out/artifacts/"

failed() {
    echo "tindle-fuzz: FAILED ($1); the input is in $out/artifacts/. Keep it under" >&2
    echo "tests/fuzz/regressions/ with a row in tests/unit/fuzz_regression_test.cpp." >&2
    exit 1
}

found=$(find "$root/tests/fuzz/regressions" -type f 2>/dev/null | sort)
if [ -n "$found" ]; then
    echo "tindle-fuzz: replaying $(echo "$found" | wc -l) saved crash inputs"
    # shellcheck disable=SC2086
    "$fuzzer" $flags $found || failed "a saved crash input"
fi

if [ "$mode" = ci ]; then
    work=$out/ci-corpus
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$out/corpus
fi
echo "tindle-fuzz: $mode run of ${seconds} s, new inputs in $work"
# shellcheck disable=SC2086
"$fuzzer" $flags -max_total_time="$seconds" -print_final_stats=1 "$work" "$root/tests/fuzz/corpus" ||
    failed "$mode run"
if [ "$mode" = ci ]; then
    rm -rf "$work"
fi
rm -rf "$out/tmp"
echo "tindle-fuzz: no crash in ${seconds} s"
