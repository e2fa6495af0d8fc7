# Install rules and packages.
#
#   cmake --install BUILD --prefix P     P/lib/vst/QzTympora.so,
#                                        P/bin/{qztympora-convert,qztympora-fit},
#                                        P/share/man/man1/{qztympora-convert,qztympora-fit}.1.gz,
#                                        P/share/qztympora/presets/*.fxb and *.offsets,
#                                        P/share/doc/qztympora/{README.md,LICENSE},
#                                        P/share/doc/qztympora/docs/ (the manual)
#                                        (and, for the Debian package, copyright and
#                                        changelog.Debian.gz there)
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

# The command-line programs that go to bin, each with its manual page and
# its one-line description there (in the tool's option table). A new tool
# is one more entry here, its page in tools/manpage/ and a
# cmake/man/TOOL.sections with the page's further sections.
set(QZ_INSTALLED_PROGRAMS qztympora-convert qztympora-fit)
# The pages are written from the tools' option tables at build time.
find_program(QZ_GZIP gzip)
set(QZ_MAN_DIR ${CMAKE_BINARY_DIR}/man)
foreach(program IN LISTS QZ_INSTALLED_PROGRAMS)
    # Tools are not built for Windows, nor with QZ_BUILD_TOOLS=OFF.
    if(NOT TARGET ${program})
        continue()
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    if(NOT QZ_GZIP)
        message(WARNING "gzip not found: no manual page for ${program}")
        continue()
    endif()
    set(page ${QZ_MAN_DIR}/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QZ_MAN_DIR}
        COMMAND ${CMAKE_COMMAND} -DWRITER=$<TARGET_FILE:qz_manpage> -DPROGRAM=${program}
                -DVERSION=${QZ_VERSION_TEXT}
                -DSECTIONS=${PROJECT_SOURCE_DIR}/cmake/man/${program}.sections
                -DVSTDIR=${QZ_INSTALL_VSTDIR} -DPRESETDIR=${QZ_INSTALL_PRESETDIR}
                -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/QzManPage.cmake
        DEPENDS qz_manpage ${PROJECT_SOURCE_DIR}/cmake/QzManPage.cmake
                ${PROJECT_SOURCE_DIR}/cmake/man/${program}.sections
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    add_custom_target(${program}-man ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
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
    # The manual the README links to, beside it as in the source tree.
    file(GLOB QZ_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md)
    install(FILES ${QZ_MANUAL_PAGES} ${PROJECT_SOURCE_DIR}/docs/editor-main-page.png
            DESTINATION ${QZ_INSTALL_DOCDIR}/docs COMPONENT doc)
endif()

# The Debian package's maintainer, also named in its changelog: the
# QzTympora authors at the address the editor's help page shows, unless set.
set(QZ_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer of the Debian package as \"Name <address>\" (empty: the QzTympora authors at QZ_EMAIL_ADDRESS)")
if(QZ_PACKAGE_MAINTAINER)
    set(QZ_MAINTAINER "${QZ_PACKAGE_MAINTAINER}")
elseif(QZ_EMAIL_ADDRESS)
    set(QZ_MAINTAINER "The QzTympora authors <${QZ_EMAIL_ADDRESS}>")
else()
    # Debian requires an address; without one configured the package names
    # the placeholder domain, which reaches no one.
    set(QZ_MAINTAINER "The QzTympora authors <qztympora@example.org>")
    message(STATUS "No QZ_PACKAGE_MAINTAINER or QZ_EMAIL_ADDRESS: the Debian package names ${QZ_MAINTAINER}")
endif()

# 1.0b5 is a beta of 1.0: Debian sorts 1.0~b5 before 1.0. The package is
# revision 1 of the plug-in's version, so its changelog is the Debian one.
string(REGEX REPLACE "([0-9])([a-z])" "\\1~\\2" QZ_DEBIAN_UPSTREAM_VERSION ${QZ_VERSION_TEXT})
set(QZ_DEBIAN_VERSION ${QZ_DEBIAN_UPSTREAM_VERSION}-1)

if(NOT WIN32)
    # The Debian package's copyright file (machine-readable format) carries
    # the project's licence; its changelog, as Debian wants it, compressed.
    set(QZ_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE QZ_LICENSE_TEXT)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]*[0-9][^\n.]*)" QZ_COPYRIGHT_LINE "${QZ_LICENSE_TEXT}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEAR HOLDER\" line")
    endif()
    set(QZ_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
    # The licence text as a field: each line indented, an empty one as " .".
    string(STRIP "${QZ_LICENSE_TEXT}" QZ_LICENSE_TEXT)
    string(REGEX REPLACE "\n\n" "\n.\n" QZ_LICENSE_TEXT "${QZ_LICENSE_TEXT}")
    string(REGEX REPLACE "\n\n" "\n.\n" QZ_LICENSE_TEXT "${QZ_LICENSE_TEXT}")
    string(REPLACE "\n" "\n " QZ_LICENSE_TEXT " ${QZ_LICENSE_TEXT}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${QZ_DEBIAN_DIR}/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${QZ_DEBIAN_DIR}/changelog.Debian
                   @ONLY)
    if(QZ_GZIP)
        add_custom_command(OUTPUT ${QZ_DEBIAN_DIR}/changelog.Debian.gz
            COMMAND ${QZ_GZIP} -9nkf ${QZ_DEBIAN_DIR}/changelog.Debian
            DEPENDS ${QZ_DEBIAN_DIR}/changelog.Debian
            COMMENT "Compressing the Debian changelog"
            VERBATIM)
        add_custom_target(qztympora-debian-changelog ALL DEPENDS ${QZ_DEBIAN_DIR}/changelog.Debian.gz)
        install(FILES ${QZ_DEBIAN_DIR}/copyright ${QZ_DEBIAN_DIR}/changelog.Debian.gz
                DESTINATION ${QZ_INSTALL_DOCDIR} COMPONENT doc)
    endif()
endif()

set(CPACK_PACKAGE_NAME qztympora)
set(CPACK_PACKAGE_VENDOR "The QzTympora authors")
set(CPACK_PACKAGE_CONTACT "${QZ_MAINTAINER}")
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
    set(CPACK_DEBIAN_PACKAGE_VERSION ${QZ_DEBIAN_VERSION})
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
        "recordings into MIDI files with the plug-in, the fitting tool\n"
        "qztympora-fit, which fits band settings to recordings with known hits,\n"
        "and the shipped drum bank, whose programs the plug-in also offers in the\n"
        "host's preset list.")
    string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
