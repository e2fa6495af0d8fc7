# Where `cmake --install` puts things, relative to the prefix. The Linux
# plug-in goes where Linux VST 2 hosts (Ardour, LMMS, Carla and others) look:
# lib/vst under the usual prefixes. The tools find the plug-in and the banks
# from their own folder through these same paths, so the two stay in step.
include(GNUInstallDirs)
if(WIN32)
    # The Windows package: one folder per DLL width, the banks and the notes
    # beside them.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(QZ_INSTALL_VSTDIR "64-bit" CACHE STRING "Plug-in folder below the prefix")
    else()
        set(QZ_INSTALL_VSTDIR "32-bit" CACHE STRING "Plug-in folder below the prefix")
    endif()
    set(QZ_INSTALL_PRESETDIR "presets" CACHE STRING "Bank folder below the prefix")
    set(QZ_INSTALL_DOCDIR "." CACHE STRING "Documentation folder below the prefix")
else()
    set(QZ_INSTALL_VSTDIR "lib/vst" CACHE STRING "Plug-in folder below the prefix")
    set(QZ_INSTALL_PRESETDIR "${CMAKE_INSTALL_DATADIR}/qztympora/presets" CACHE STRING
        "Bank folder below the prefix")
    set(QZ_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/qztympora" CACHE STRING
        "Documentation folder below the prefix")
endif()

# The same folders relative to the program folder, for the tools.
file(RELATIVE_PATH QZ_BINDIR_TO_VSTDIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${QZ_INSTALL_VSTDIR}")
file(RELATIVE_PATH QZ_BINDIR_TO_PRESETDIR "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${QZ_INSTALL_PRESETDIR}")

# The shipped banks with their note offsets, also copied into BUILD/presets so that the tools in the
# build tree find them as the installed ones do.
file(GLOB QZ_PRESET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/presets/*.fxb
     ${PROJECT_SOURCE_DIR}/presets/*.fxp ${PROJECT_SOURCE_DIR}/presets/*.offsets)
set(QZ_BUILD_PRESET_FILES "")
foreach(preset IN LISTS QZ_PRESET_FILES)
    get_filename_component(name "${preset}" NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/presets/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${preset} ${CMAKE_BINARY_DIR}/presets/${name}
        DEPENDS ${preset}
        COMMENT "Copying bank ${name} into the build tree"
        VERBATIM)
    list(APPEND QZ_BUILD_PRESET_FILES ${CMAKE_BINARY_DIR}/presets/${name})
endforeach()
add_custom_target(qztympora-presets ALL DEPENDS ${QZ_BUILD_PRESET_FILES})
