cmake_minimum_required(VERSION 3.25)
# Checks a Windows DLL's export and import tables as objdump -p lists them:
# exactly the exports in EXPORTS, and imports from the system's own DLLs only
# (so neither the C++ runtime nor the compiler's support libraries).
#   cmake -DDLL=<file> -DOBJDUMP=<objdump> -DEXPORTS=main -P CheckDllInterface.cmake
foreach(variable DLL OBJDUMP EXPORTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")

# Export lines follow "[Ordinal/Name Pointer] Table" and read
# "\t[   0] main"; import lines read "\tDLL Name: KERNEL32.dll".
set(exports "")
set(imports "")
set(inNameTable FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
        set(inNameTable TRUE)
    elseif(inNameTable AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
        list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(inNameTable)
        set(inNameTable FALSE)
    endif()
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
        string(TOLOWER "${CMAKE_MATCH_1}" name)
        list(APPEND imports "${name}")
    endif()
endforeach()

list(SORT exports)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "${DLL} exports [${exports}], expected [${expected}]")
endif()

set(systemDlls
    kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
    comdlg32.dll comctl32.dll msvcrt.dll ws2_32.dll winmm.dll msimg32.dll uxtheme.dll
    dwmapi.dll shlwapi.dll version.dll imm32.dll gdiplus.dll opengl32.dll)
if(imports STREQUAL "")
    message(FATAL_ERROR "${DLL} lists no imports: objdump output not understood")
endif()
foreach(name IN LISTS imports)
    if(NOT name IN_LIST systemDlls AND NOT name MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${DLL} imports ${name}, which is not a system DLL")
    endif()
endforeach()
message(STATUS "${DLL}: exports [${exports}], imports [${imports}]")
