# qz_add_bitmaps(target ID=IMAGE.png...)
#
# Embeds the images in the target under their resource numbers: on Windows as
# RCDATA module resources, elsewhere as linked data. CBitmap(ID) loads them.
function(qz_add_bitmaps target)
    set(images "")
    set(arguments "")
    foreach(entry IN LISTS ARGN)
        string(REGEX MATCH "^([0-9]+)=(.+)$" match "${entry}")
        if(NOT match)
            message(FATAL_ERROR "qz_add_bitmaps: expected ID=IMAGE, got ${entry}")
        endif()
        list(APPEND images ${CMAKE_MATCH_2})
        list(APPEND arguments "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    endforeach()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_bitmaps)
    file(MAKE_DIRECTORY ${folder})
    if(WIN32)
        set(output ${folder}/QzBitmaps.rc)
        set(mode bitmaps-rc)
    else()
        set(output ${folder}/QzBitmaps.cpp)
        set(mode bitmaps-cpp)
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${QZ_RESGEN} ${mode} ${output} ${arguments}
        DEPENDS ${QZ_RESGEN_DEPENDS} ${images}
        COMMENT "Embedding the bitmaps of ${target}")
    target_sources(${target} PRIVATE ${output})
    if(NOT WIN32)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/gui)
    endif()
endfunction()
