# QZ_VERSION_TEXT: the plug-in's own version text ("1.0b5"), which the
# packages and the tools' --version give too.
file(STRINGS ${PROJECT_SOURCE_DIR}/plugin/QzTymporaCore.cpp QZ_VERSION_LINE
     REGEX "cVersionText = \"[^\"]+\"")
if(NOT QZ_VERSION_LINE MATCHES "cVersionText = \"([^\"]+)\"")
    message(FATAL_ERROR "No cVersionText in plugin/QzTymporaCore.cpp: the packages and tools need a version")
endif()
set(QZ_VERSION_TEXT ${CMAKE_MATCH_1})
