# qz_add_gtest(target [gtest_discover_tests options...])
#
# Registers the test cases of a GoogleTest executable with CTest. On the build
# machine this is gtest_discover_tests as it stands. In a cross build the
# executable runs under the emulator (Wine): its cases are listed when CTest
# starts rather than at build time, every case has a timeout and all of them
# share one running Wine server (the fixture below).

if(CMAKE_CROSSCOMPILING)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        message(FATAL_ERROR "The tests of a cross build run under Wine, which was not found: "
                            "install wine (and wine32:i386 for 32-bit) or set QZ_BUILD_TESTS=OFF")
    endif()
    add_test(NAME WineServerStart COMMAND ${QZ_WINE_RUN} start "${QZ_WINEPREFIX}" "${QZ_WINE}")
    set_tests_properties(WineServerStart PROPERTIES FIXTURES_SETUP qz_wine TIMEOUT 600)
    add_test(NAME WineServerStop COMMAND ${QZ_WINE_RUN} stop "${QZ_WINEPREFIX}" "${QZ_WINE}")
    set_tests_properties(WineServerStop PROPERTIES FIXTURES_CLEANUP qz_wine TIMEOUT 60)
endif()

# Plain gtest_discover_tests calls also list the cases when CTest starts
# rather than running Wine at build time.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# Properties every test of a cross build gets; also for tests added with add_test.
set(QZ_EMULATED_TEST_PROPERTIES FIXTURES_REQUIRED qz_wine TIMEOUT 120)

function(qz_add_gtest target)
    if(CMAKE_CROSSCOMPILING)
        cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PROPERTIES")
        # The first listing may have to make the Wine prefix.
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600
                             ${ARG_UNPARSED_ARGUMENTS}
                             PROPERTIES ${QZ_EMULATED_TEST_PROPERTIES} ${ARG_PROPERTIES})
    else()
        gtest_discover_tests(${target} ${ARGN})
    endif()
endfunction()
