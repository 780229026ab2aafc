#!/bin/sh
# Builds the line fuzzer (clang++, libFuzzer, ASan, UBSan) in build-fuzz/ and
# runs it. FUZZ_BUILD_DIR names another build directory (relative to the
# project's root, or absolute), so that two people need not share one.
#   sh scripts/fuzz.sh [SECONDS]  long run, 600 s by default; the inputs it
#                                 finds collect in build-fuzz/corpus/
#   sh scripts/fuzz.sh ci         bounded run of FUZZ_CI_SECONDS (40) over
#                                 the seed corpus; nothing kept
#   sh scripts/fuzz.sh 0          build only
#   sh scripts/fuzz.sh replay FILE...
#                                 runs the fuzzer once on each FILE, with its
#                                 whole report
# Both runs replay tests/fuzz/regressions/ and then the seed corpus,
# tests/fuzz/corpus/, before they search. They print one line when all went
# well. A crash, a leak, a descriptor left open or a hang fails the script,
# which then shows the report, the input and the command that replays it.
set -eu

here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${FUZZ_BUILD_DIR:-build-fuzz}
case $out in
/*) ;;
*) out=$root/$out ;;
esac
seconds=${1:-600}
mode=long
case $seconds in
ci)
    mode=ci
    seconds=${FUZZ_CI_SECONDS:-40}
    ;;
replay)
    mode=replay
    seconds=0
    shift
    if [ $# -eq 0 ]; then
        echo "usage: sh scripts/fuzz.sh replay FILE..." >&2
        exit 2
    fi
    ;;
esac
case $seconds in
'' | *[!0-9]*)
    echo "usage: sh scripts/fuzz.sh [SECONDS | ci | replay FILE...]" >&2
    exit 2
    ;;
esac

sh scripts/deps.sh clang-rt
mkdir -p "$out"
# cmake's warnings and errors show; its status lines only when it fails.
cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$out/configure.log" || {
    cat "$out/configure.log"
    exit 1
}
cmake --build "$out"

fuzzer=$out/fuzz_line
if [ "$mode" != replay ] && [ "$seconds" -eq 0 ]; then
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

if [ "$mode" = replay ]; then
    for input in "$@"; do
        case $input in
        /*) ;;
        *) input=$here/$input ;;
        esac
        # shellcheck disable=SC2086
        "$fuzzer" $flags "$input"
    done
    exit 0
fi

log=$out/fuzz.log
stamp=$out/run.stamp
# Shows what went wrong in the run whose output is in $log, and fails. The
# input is the artifact libFuzzer wrote (it may die before it says which),
# or else the saved file it was running.
failed() {
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    [ -n "$input" ] || input=$(find "$out/artifacts" -type f -newer "$stamp" | head -n 1)
    [ -n "$input" ] || input=$(sed -n 's/^Running: \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "tindle-fuzz: FAILED in $1; libFuzzer's output ($log) from the report on:" >&2
    # From the first line of a report to the end, or the last lines.
    report='^==[0-9]+==|^SUMMARY: |runtime error:|^ERROR: libFuzzer|^INFO: libFuzzer: fuzz target exited'
    if grep -q -E "$report" "$log"; then
        sed -n -E "/$report/,\$p" "$log" >&2
    else
        tail -n 40 "$log" >&2
    fi
    if [ -n "$input" ] && [ -f "$input" ]; then
        echo "tindle-fuzz: the input, $input ($(wc -c <"$input") bytes):" >&2
        od -A d -c "$input" | head -n 32 >&2
        echo "tindle-fuzz: replay it with: sh $root/scripts/fuzz.sh replay $input" >&2
        case $input in
        "$root"/tests/fuzz/regressions/*) ;;
        *)
            echo "tindle-fuzz: once fixed, keep it under tests/fuzz/regressions/ with a row in" >&2
            echo "tests/unit/fuzz_regression_test.cpp." >&2
            ;;
        esac
    else
        echo "tindle-fuzz: no input file was written" >&2
    fi
    exit 1
}

saved=$(find "$root/tests/fuzz/regressions" -type f 2>/dev/null | sort)
replayed=0
if [ -n "$saved" ]; then
    replayed=$(echo "$saved" | wc -l)
    : >"$stamp"
    # shellcheck disable=SC2086
    "$fuzzer" $flags $saved >"$log" 2>&1 || failed "a saved regression input"
fi

if [ "$mode" = ci ]; then
    work=$out/ci-corpus
    rm -rf "$work"
    mkdir -p "$work"
    kept=""
else
    work=$out/corpus
    kept=", new inputs in $out/corpus/"
fi
# The seed corpus runs first, then the search until the time is up.
: >"$stamp"
# shellcheck disable=SC2086
"$fuzzer" $flags -max_total_time="$seconds" -print_final_stats=1 "$work" "$root/tests/fuzz/corpus" \
    >"$log" 2>&1 || failed "the $mode run"
seeds=$(sed -n 's/^INFO: seed corpus: files: \([0-9]*\).*/\1/p' "$log")
runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log")
if [ "$mode" = ci ]; then
    rm -rf "$work"
fi
rm -rf "$out/tmp"
inputs="${seeds:-?} corpus inputs"
[ "$replayed" -eq 0 ] || inputs="$replayed saved regression inputs and $inputs"
echo "tindle-fuzz: no crash in ${seconds} s: $inputs replayed, then a search;" \
    "${runs:-?} runs in all$kept"
