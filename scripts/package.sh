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
# Installs what it needs (as root, or through sudo). Every step says what it
# does and how long it took, since a first run installs and builds for minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/packages
jobs=$(nproc)

# step TEXT: says what comes next; the step before it gets its time.
step_start=
step_text=
step() {
    finish_step
    step_text=$1
    step_start=$SECONDS
    echo "package: $step_text ..."
}
finish_step() {
    if [ -n "$step_text" ]; then
        echo "package: $step_text: done in $((SECONDS - step_start)) s"
    fi
    step_text=
}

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
        step "checking the build dependencies (installed with apt-get where missing)"
        scripts/install-build-deps.sh
        # dpkg-shlibdeps finds the dependencies; CPack tells ELF files by `file`.
        scripts/install-packages.sh --no-recommends dpkg-dev file
        if [ ! -f build/CMakeCache.txt ]; then
            step "configuring a Release build in build/"
            cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
        fi
        step "building the plug-in, the tools and their manual pages in build/ (-j$jobs)"
        cmake --build build -j"$jobs" --target QzTympora qztympora-convert qztympora-fit \
            qztympora-convert-man qztympora-fit-man qztympora-debian-changelog >/dev/null
        rm -f "$out"/qztympora_*.deb
        step "making the Debian package with CPack (dependencies from dpkg-shlibdeps)"
        cpack --config build/CPackConfig.cmake -B "$out" -G DEB >/dev/null
        finish_step
    else
        echo "== Windows zip"
        if [ ! -f build-win32/CMakeCache.txt ] || [ ! -f build-win64/CMakeCache.txt ]; then
            step "making the Windows builds with scripts/test-windows.sh (its tests under Wine too)"
            scripts/test-windows.sh
        fi
        for build in build-win32 build-win64; do
            step "building the DLL in $build/ (-j$jobs)"
            cmake --build "$build" -j"$jobs" --target QzTympora >/dev/null
        done
        rm -f "$out"/QzTympora-*-windows.zip
        step "making the zip with CPack from both builds"
        # One zip from both build trees: each installs its DLL folder and the
        # same banks and notes.
        cpack --config build-win32/CPackConfig.cmake -B "$out" -G ZIP \
            -D "CPACK_INSTALL_CMAKE_PROJECTS=$root/build-win32;QzTympora;ALL;/;$root/build-win64;QzTympora;ALL;/" \
            >/dev/null
        finish_step
    fi
done
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/qztympora_*.deb "$out"/QzTympora-*-windows.zip 2>/dev/null || true
