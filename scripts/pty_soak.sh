#!/bin/sh
# Runs the terminal tests RUNS times in a row on each BUILD while the unit and
# end-to-end suites of every BUILD run in a loop beside them: first on every
# core, then with all of it held to two cores (taskset -c 0,1), as on a CI
# machine with two. A terminal test that sends a key before the prompt it
# needs fails here now and then, where one run at a quiet desk passes. Prints
# a line a build and round; at the first run that fails, its output, and
# fails.
#   sh scripts/pty_soak.sh RUNS BUILD...
set -u
if [ $# -lt 2 ]; then
    echo "usage: sh scripts/pty_soak.sh RUNS BUILD..." >&2
    exit 2
fi
runs=$1
shift
command -v taskset >/dev/null || { echo "tindle-soak: needs taskset (util-linux)" >&2; exit 2; }
log=$(mktemp "${TMPDIR:-/tmp}/tindle-soak-XXXXXX")
load=

stop_load() {
    [ -z "$load" ] || { kill -TERM "$load" 2>/dev/null; wait "$load" 2>/dev/null; }
    load=
}
trap 'stop_load; rm -f "$log"' EXIT
trap 'exit 130' INT TERM

# $1: the cores ("" for all of them), then the builds. The loop takes its ctest
# with it when it is told to end.
start_load() {
    pin=${1:+taskset -c $1}
    shift
    sh -c '
        pin=$1
        shift
        run=
        trap "kill \$run 2>/dev/null; wait; exit 0" TERM
        while :; do
            for build in "$@"; do
                $pin ctest --test-dir "$build" -L "^(unit|e2e)\$" -j "$($pin nproc)" \
                    >/dev/null 2>&1 &
                run=$!
                wait "$run"
            done
        done' load "$pin" "$@" &
    load=$!
}

for cores in "" 0,1; do
    where=${cores:+"on cores $cores"}
    where=${where:-"on all $(nproc) cores"}
    start_load "$cores" "$@"
    pin=${cores:+taskset -c $cores}
    for build in "$@"; do
        start=$(date +%s)
        i=0
        while [ "$i" -lt "$runs" ]; do
            i=$((i + 1))
            if ! $pin ctest --test-dir "$build" -L '^pty$' --no-tests=error \
                --output-on-failure -j "$($pin nproc)" >"$log" 2>&1; then
                echo "tindle-soak: $build $where, under load: run $i of $runs failed:"
                cat "$log"
                exit 1
            fi
        done
        echo "tindle-soak: $build $where, under load: $runs runs in a row passed" \
            "($(($(date +%s) - start)) s)"
    done
    stop_load
done
