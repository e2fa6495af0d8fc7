#!/usr/bin/env bash
# Builds QzTympora.dll for 32-bit and 64-bit Windows with Debian's mingw-w64
# cross compilers (Release, in build-win32/ and build-win64/), runs every
# Windows test under Wine through CTest, and checks that each DLL exports only
# `main` and imports only system DLLs. On a fresh Debian 12 machine it installs
# what it needs first (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# wine32 comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
scripts/install-packages.sh --no-recommends cmake make g++ g++-mingw-w64-i686-posix \
    g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 googletest \
    libfreetype-dev libpng-dev libx11-dev fonts-dejavu-core xvfb xauth

# Console tests need no display; a Wine server started with one would also
# outlive this run's expectations. The window test starts an X server and a
# Wine server of its own.
unset DISPLAY
export WINEDEBUG=-all
# One 64-bit prefix serves both builds; it lives in the build tree.
prefix=$root/build-win32/wineprefix
wine_run=(bash "$root/cmake/wine-run.sh")
trap '"${wine_run[@]}" stop "$prefix" wine' EXIT

echo "== Wine prefix $prefix"
mkdir -p "$root/build-win32"
"${wine_run[@]}" start "$prefix" wine

for target in win32:i686 win64:x86_64; do
    name=${target%%:*}
    arch=${target##*:}
    build=$root/build-$name
    echo "== $name: build (Release)"
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQZ_WINEPREFIX="$prefix" >/dev/null
    cmake --build "$build" -j"$jobs"
    echo "== $name: tests under Wine"
    QZ_REQUIRE_XVFB=1 ctest --test-dir "$build" --output-on-failure -j"$jobs"
    echo "== $name: export and import tables"
    cmake -DDLL="$build/plugin/QzTympora.dll" -DOBJDUMP="$arch-w64-mingw32-objdump" -DEXPORTS=main \
        -P "$root/tests/windows/CheckDllInterface.cmake"
done
