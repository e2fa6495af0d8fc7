// Test programs are no plug-in module: the toolkit finds their resources
// through the program's own handle.
#include "QzModule.h"

void* gModuleInstance = nullptr;
