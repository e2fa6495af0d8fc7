#!/usr/bin/env bash
# Runs the Windows programs of a cross build under Wine, for CTest.
#
#   wine-run.sh run   PREFIX LOADER PROGRAM [ARGUMENTS...]
#   wine-run.sh start PREFIX LOADER
#   wine-run.sh stop  PREFIX LOADER
#
# PREFIX is the Wine prefix (made on first use), LOADER the wine or wine64
# program. "run" starts the server when needed and runs PROGRAM with its exit
# status; carriage returns are removed from its output, so CTest and the
# GoogleTest discovery read plain lines; the output is passed on when the
# program has ended.
#
# Wine's background services inherit the output of the program that starts
# them and keep it open for seconds after the program ends, and CTest waits
# for that. So one persistent server and its services are started here with
# their output on /dev/null, and every later program only connects to them.
# The server ends 300 s after its last program, or at "stop".
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 run|start|stop PREFIX LOADER [PROGRAM ARGUMENTS...]" >&2
    exit 2
fi
mode=$1
prefix=$2
loader=$3
shift 3

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and Wine would offer to install them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

start_server() {
    mkdir -p "$prefix" || return 1
    (
        flock 9 || exit 1
        # The server and the services outlive this lock, so they must not
        # inherit its descriptor. Status 0: a new server was started.
        wineserver -p300 </dev/null >/dev/null 2>&1 9>&-
        started=$?
        if [ ! -f "$prefix/system.reg" ]; then
            "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
        elif [ $started -eq 0 ]; then
            "$loader" wineboot </dev/null >/dev/null 2>&1 9>&-
        fi
        exit 0
    ) 9>"$prefix.lock"
}

case $mode in
start)
    start_server
    ;;
stop)
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    exit 0
    ;;
run)
    if [ $# -lt 1 ]; then
        echo "$0: run needs a program" >&2
        exit 2
    fi
    if ! start_server; then
        echo "$0: could not start Wine in $prefix" >&2
        exit 1
    fi
    out=$(mktemp) && err=$(mktemp) || exit 1
    trap 'rm -f "$out" "$err"' EXIT
    # Now and then (about once in several thousand runs, under parallel load)
    # Wine ends a program at start-up with status 1 before it has written a
    # byte. A test program always writes something, so such a run is repeated.
    # Also under heavy parallel load, Wine's loader now and then crashes with
    # a signal while a test program exits, after GoogleTest has reported
    # every test passed; such a run is repeated too. A crash before that
    # report, or any failed test, is never repeated.
    for attempt in 1 2 3; do
        "$loader" "$@" >"$out" 2>"$err"
        status=$?
        if [ $status -eq 0 ] || [ $attempt -eq 3 ]; then
            break
        fi
        if [ ! -s "$out" ] && [ ! -s "$err" ]; then
            echo "$0: $1 ended with status $status before writing anything; running it again" >&2
        elif [ $status -ge 128 ] && tr -d '\r' <"$out" | grep -q '^\[  PASSED  \]' &&
            ! tr -d '\r' <"$out" | grep -q '^\[  FAILED  \]'; then
            echo "$0: $1 crashed with status $status after its tests passed; running it again" >&2
        else
            break
        fi
    done
    tr -d '\r' <"$out"
    tr -d '\r' <"$err" >&2
    exit $status
    ;;
*)
    echo "$0: unknown mode $mode" >&2
    exit 2
    ;;
esac
