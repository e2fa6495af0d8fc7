# Writes a tool's manual page from its option table (cmake -P, at build time):
#   -DWRITER=.../qz_manpage -DPROGRAM=qztympora-convert -DVERSION=1.0b5
#   -DSECTIONS=cmake/man/TOOL.sections -DVSTDIR=lib/vst
#   -DPRESETDIR=share/qztympora/presets -DOUTPUT=.../TOOL.1.gz
# The page names the installed plug-in and bank under PREFIX, never the
# build folder the writer runs in.
foreach(variable WRITER PROGRAM VERSION SECTIONS VSTDIR PRESETDIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "QzManPage.cmake: ${variable} is not set")
    endif()
endforeach()

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
execute_process(
    COMMAND ${WRITER} ${PROGRAM} ${VERSION} ${SECTIONS} ${VSTDIR} ${PRESETDIR} ${page}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    file(REMOVE ${page})
    message(FATAL_ERROR "the manual page of ${PROGRAM} could not be written: ${errors}")
endif()

# Compressed as Debian wants manual pages: best compression, no name or time
# in the header, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed for ${page}")
endif()
