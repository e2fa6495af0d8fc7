# GoogleTest for a cross build. Debian packages GoogleTest's libraries for the
# build machine only, and its sources in /usr/src/googletest; they are built
# here with the cross compiler and give the same GTest::gtest, GTest::gtest_main
# and GTest::gmock targets that find_package(GTest) gives on the build machine.
set(QZ_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS "${QZ_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${QZ_GOOGLETEST_SOURCE_DIR}: install Debian's "
                        "googletest package or set QZ_GOOGLETEST_SOURCE_DIR")
endif()

# Static C runtime like the rest of the build (the option only acts with MSVC),
# the Windows threading primitives instead of the pthread emulation, and no
# installation of GoogleTest with the plug-in.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)

add_subdirectory("${QZ_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
