#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet, as
# root or through sudo. With --no-recommends first, recommended packages are
# left out.
#
#   scripts/install-packages.sh [--no-recommends] PACKAGE...
set -euo pipefail
options=()
if [ "${1:-}" = "--no-recommends" ]; then
    options=(--no-install-recommends)
    shift
fi
missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-packages: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi
echo "== Installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
