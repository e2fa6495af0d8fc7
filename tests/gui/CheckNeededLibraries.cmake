# Checks that a Linux binary needs no user-interface library at load time
# (the toolkit loads libX11 itself when a window opens), so the plug-in loads
# on machines without them.
#   cmake -DFILE=<binary> -P CheckNeededLibraries.cmake
execute_process(COMMAND readelf -d ${FILE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf -d ${FILE} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]\n]+)\\]" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" name "${entry}")
    list(APPEND needed ${name})
endforeach()
if(NOT needed MATCHES "libc\\.so")
    message(FATAL_ERROR "no NEEDED entries read from ${FILE}: ${dynamic}")
endif()
foreach(name IN LISTS needed)
    if(name MATCHES "^lib(X11|X[a-z]+|xcb|GL|EGL|gtk|gdk|cairo|freetype|png|fontconfig|wayland)")
        message(FATAL_ERROR "${FILE} needs ${name} at load time")
    endif()
endforeach()
message(STATUS "${FILE} needs: ${needed}")
