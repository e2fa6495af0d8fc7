# Writes a tool's manual page from its --help (cmake -P, at build time):
#   -DHELP2MAN=... -DPROGRAM=... -DNAME="one-line description" -DVERSION=1.0b5
#   -DINCLUDE=extra-sections.h2m -DBUILD_DIR=... -DVSTDIR=lib/vst
#   -DPRESETDIR=share/qztympora/presets -DOUTPUT=.../TOOL.1.gz
# The tools print where they found the plug-in and the bank; in the build tree
# that is the build folder, which the page shows as the installed folders
# under PREFIX instead. --version-string keeps help2man from asking the tool
# for its version, so that it works with and without a --version option.
foreach(variable HELP2MAN PROGRAM NAME VERSION INCLUDE BUILD_DIR VSTDIR PRESETDIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "QzManPage.cmake: ${variable} is not set")
    endif()
endforeach()

get_filename_component(folder "${OUTPUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
execute_process(
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${VERSION}
            --name=${NAME} --include=${INCLUDE} --output=${page}.tmp ${PROGRAM}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    file(REMOVE ${page}.tmp)
    message(FATAL_ERROR "help2man failed for ${PROGRAM}: ${errors}")
endif()

# roff shows a hyphen as \-; the paths appear so in the page.
function(qz_roff_path text out)
    string(REPLACE "-" "\\-" escaped "${text}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
file(READ ${page}.tmp text)
foreach(pair "plugin|${VSTDIR}" "presets|${PRESETDIR}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 built)
    list(GET pair 1 installed)
    qz_roff_path("${BUILD_DIR}/${built}/" from)
    qz_roff_path("PREFIX/${installed}/" to)
    string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
qz_roff_path("${BUILD_DIR}" build)
string(FIND "${text}" "${build}" leftover)
if(NOT leftover EQUAL -1)
    file(REMOVE ${page}.tmp)
    message(FATAL_ERROR "the manual page of ${PROGRAM} names the build folder ${BUILD_DIR}")
endif()
file(WRITE ${page} "${text}")
file(REMOVE ${page}.tmp)

# Compressed as Debian wants manual pages: best compression, no name or time
# in the header, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed for ${page}")
endif()
