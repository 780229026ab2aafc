#!/bin/sh
# Runs one step of `make test`: prints "tindle: [N/T] TITLE ... passed (S s)"
# and keeps the step's output in LOG. The line ends with the step's own
# summary: the last line its output starts with "tindle-NAME: ", else the
# number of tests ctest ran. Warnings in the output, cmake's and the
# compiler's, follow the line. When the step fails, it prints that output,
# less the lines of the tests that passed and of the build's progress, and
# fails.
#   sh scripts/step.sh N/T TITLE LOG COMMAND...
set -u
if [ $# -lt 4 ]; then
    echo "usage: sh scripts/step.sh N/T TITLE LOG COMMAND..." >&2
    exit 2
fi
step=$1
title=$2
log=$3
shift 3
mkdir -p "$(dirname "$log")"
printf 'tindle: [%s] %s ... ' "$step" "$title"
start=$(date +%s)
"$@" >"$log" 2>&1
status=$?
took="$(($(date +%s) - start)) s"

if [ "$status" -eq 0 ]; then
    summary=$(sed -n 's/^tindle-[a-z]*: //p' "$log" | tail -n 1)
    if [ -z "$summary" ]; then
        tests=$(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
        [ -z "$tests" ] || summary="$tests tests"
    fi
    echo "passed ($took)${summary:+; $summary}"
    # A cmake warning is its first line and the indented ones after it.
    awk '
        /^CMake ([A-Za-z]+ )?Warning/ { block = 1; print; next }
        block && (/^$/ || /^ / || /^This warning is for project developers/) { print; next }
        { block = 0 }
        /: warning: / { print }
    ' "$log" | cat -s
    exit 0
fi
echo "FAILED ($took)"
grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^\[[0-9]+/[0-9]+\] ' "$log"
echo "tindle: [$step] $title FAILED; its whole output is in $log"
exit "$status"
