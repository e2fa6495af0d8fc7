# cmake -DFILE=PATH -DLIMIT=BYTES -P CheckFileSize.cmake
# Fails when the file is LIMIT bytes or larger.
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes")
if(NOT size LESS LIMIT)
    message(FATAL_ERROR "${FILE} has ${size} bytes, the limit is ${LIMIT}")
endif()
