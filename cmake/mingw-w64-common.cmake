# Shared part of the two mingw-w64 toolchain files; they set
# CMAKE_SYSTEM_PROCESSOR, QZ_MINGW_TRIPLE and QZ_WINE_NAMES first.

# The posix thread model: its libstdc++ has std::thread and std::mutex (the
# win32 model of GCC 12 has neither), and with the static runtime below its
# thread library is linked in rather than imported.
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw's <cmath> declares M_PI and friends only on request; glibc always does.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# The C and C++ runtimes are linked in, so that the DLL and the test programs
# import nothing but the system's own DLLs.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# CTest runs the Windows programs under Wine, in a prefix of the build tree
# that every test shares (it is made on first use).
find_program(QZ_WINE NAMES ${QZ_WINE_NAMES} PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(QZ_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix in which the Windows tests run")
set(QZ_WINE_RUN /bin/bash "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
if(QZ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QZ_WINE_RUN} run "${QZ_WINEPREFIX}" "${QZ_WINE}")
endif()
