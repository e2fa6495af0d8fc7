# Install rules and packages.
#
#   cmake --install BUILD --prefix P     P/lib/vst/QzTympora.so, P/bin/qztympora-convert,
#                                        P/share/qztympora/presets/*.fxb and *.offsets,
#                                        P/share/doc/qztympora/{README.md,LICENSE}
#                                        (Windows: P/32-bit or P/64-bit/QzTympora.dll,
#                                        P/presets/*.fxb and *.offsets, P/README-Windows.txt,
#                                        P/LICENSE.txt)
#   cpack --config BUILD/CPackConfig.cmake
#       Linux: a Debian package (prefix /usr; dependencies from dpkg-shlibdeps)
#       Windows: a zip of the DLL with the banks and README-Windows.txt; given
#                both Windows build trees in CPACK_INSTALL_CMAKE_PROJECTS
#                (scripts/package.sh), of both DLLs
#
# Folder names come from QzInstallDirs.cmake.

# The package version is the plug-in's own version text, QZ_VERSION_TEXT
# (QzVersion.cmake).

install(TARGETS QzTympora LIBRARY DESTINATION ${QZ_INSTALL_VSTDIR} COMPONENT plugin)

# The command-line programs that go to bin. A new tool is one more name here.
set(QZ_INSTALLED_PROGRAMS qztympora-convert)
foreach(program IN LISTS QZ_INSTALLED_PROGRAMS)
    # Tools are not built for Windows, nor with QZ_BUILD_TOOLS=OFF.
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
endforeach()

install(FILES ${QZ_PRESET_FILES} DESTINATION ${QZ_INSTALL_PRESETDIR} COMPONENT presets)

if(WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/README-Windows.txt.in
                   ${CMAKE_BINARY_DIR}/README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/README-Windows.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
            DESTINATION ${QZ_INSTALL_DOCDIR} COMPONENT doc)
else()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION ${QZ_INSTALL_DOCDIR} COMPONENT doc)
endif()

set(CPACK_PACKAGE_NAME qztympora)
set(CPACK_PACKAGE_VENDOR "The QzTympora authors")
set(CPACK_PACKAGE_CONTACT "The QzTympora authors")
set(CPACK_PACKAGE_VERSION ${QZ_VERSION_TEXT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VST 2 plug-in that turns drum recordings into MIDI")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SOURCE_GENERATOR "")
# Only the project's own components, whatever a dependency may install.
set(CPACK_COMPONENTS_ALL plugin tools presets doc)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME QzTympora-${QZ_VERSION_TEXT}-windows)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    # This build's DLL. The 32-bit and the 64-bit DLL come from two build
    # trees; scripts/package.sh lists both in CPACK_INSTALL_CMAKE_PROJECTS
    # (each installs its own DLL folder and the same banks and notes).
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEB_COMPONENT_INSTALL OFF)
    # 1.0b5 is a beta of 1.0: Debian sorts 1.0~b5 before 1.0.
    string(REGEX REPLACE "([0-9])([a-z])" "\\1~\\2" CPACK_DEBIAN_PACKAGE_VERSION ${QZ_VERSION_TEXT})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION sound)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_STRIP_FILES ON)
    # The summary above is the description's first line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "QzTympora splits a drum signal into up to 24 filtered bands, detects every\n"
        "hit in each band and sends the host a MIDI note with a velocity measured\n"
        "from the hit. The package holds the Linux VST 2 plug-in (in /usr/lib/vst,\n"
        "where VST hosts look), the converter qztympora-convert, which turns drum\n"
        "recordings into MIDI files with the plug-in, and the shipped drum bank.")
    string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
