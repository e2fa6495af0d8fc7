// The plug-in module as a host opens it: the library loaded from a path and
// its entry point found by the name `main`, by the system's own loader (one
// source file per system).
#pragma once

#include "VstTypes.h"

#include <string>

typedef AEffect*(VSTCALLBACK* QzPluginEntry)(audioMasterCallback);

// The entry point of the module at path, or nullptr with the system's reason
// in error. The module stays loaded until the program ends.
QzPluginEntry qzLoadPluginEntry(const std::string& path, std::string& error);
