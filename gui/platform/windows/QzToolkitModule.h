// The module the toolkit is linked into: the plug-in's DLL, or the program
// for tests and tools that link the toolkit. Its window class and its
// bitmap resources belong to that module. Any thread.
#pragma once

#include <windows.h>

HMODULE qzToolkitModule();
