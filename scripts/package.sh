#!/usr/bin/env bash
# Makes the packages into build/packages/ with CPack:
#   qztympora_VERSION_ARCH.deb      the Linux build (build/): the plug-in in
#                                   /usr/lib/vst, the converter and the fitting
#                                   tool with their manual pages, the banks,
#                                   copyright and changelog; dependencies from
#                                   dpkg-shlibdeps
#   QzTympora-VERSION-windows.zip   the 32-bit and 64-bit DLLs (build-win32/,
#                                   build-win64/), the banks and where to put them
#
#   scripts/package.sh [deb] [windows]      (default: both)
#
# Brings the builds up to date first; a Linux build that does not exist yet is
# made in Release, Windows builds that do not exist with scripts/test-windows.sh.
# Installs what it needs (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/packages
jobs=$(nproc)

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb windows)
for kind in "${kinds[@]}"; do
    case $kind in
    deb | windows) ;;
    *)
        echo "package: unknown package '$kind' (deb or windows)" >&2
        exit 2
        ;;
    esac
done

mkdir -p "$out"
for kind in "${kinds[@]}"; do
    if [ "$kind" = deb ]; then
        echo "== Debian package"
        scripts/install-build-deps.sh
        # dpkg-shlibdeps finds the dependencies; CPack tells ELF files by `file`.
        scripts/install-packages.sh --no-recommends dpkg-dev file
        [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build build -j"$jobs" --target QzTympora qztympora-convert qztympora-fit \
            qztympora-convert-man qztympora-fit-man qztympora-debian-changelog >/dev/null
        rm -f "$out"/qztympora_*.deb
        cpack --config build/CPackConfig.cmake -B "$out" -G DEB >/dev/null
    else
        echo "== Windows zip"
        if [ ! -f build-win32/CMakeCache.txt ] || [ ! -f build-win64/CMakeCache.txt ]; then
            scripts/test-windows.sh
        fi
        for build in build-win32 build-win64; do
            cmake --build "$build" -j"$jobs" --target QzTympora >/dev/null
        done
        rm -f "$out"/QzTympora-*-windows.zip
        # One zip from both build trees: each installs its DLL folder and the
        # same banks and notes.
        cpack --config build-win32/CPackConfig.cmake -B "$out" -G ZIP \
            -D "CPACK_INSTALL_CMAKE_PROJECTS=$root/build-win32;QzTympora;ALL;/;$root/build-win64;QzTympora;ALL;/" \
            >/dev/null
    fi
done
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/qztympora_*.deb "$out"/QzTympora-*-windows.zip 2>/dev/null || true
