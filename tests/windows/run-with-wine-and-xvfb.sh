#!/usr/bin/env bash
# Runs a Windows program under Wine with an X server of its own (Xvfb), in a
# Wine prefix of its own that is made on first use, and stops that prefix's
# Wine server afterwards.
#   run-with-wine-and-xvfb.sh LOADER PREFIX PROGRAM [ARGUMENT...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    exec bash "$here/../gui/run-with-xvfb.sh" bash "$here/run-with-wine-and-xvfb.sh" --inside "$@"
fi
shift
loader=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
(
    flock 9 || exit 1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"
out=$(mktemp)
"$loader" "$@" >"$out" 2>&1
status=$?
tr -d '\r' <"$out"
rm -f "$out"
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
exit $status
