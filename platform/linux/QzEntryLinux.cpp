// Entry point of the Linux library. Hosts look up "VSTPluginMain" first and
// "main" second; both name the same function. C++ does not allow a function
// called main that returns a pointer, so "main" is an assembler alias.
#include "QzModule.h"
#include "QzTymporaEditor.h"
#include "QzTymporaMain.h"

void* gModuleInstance = nullptr;

extern "C" __attribute__((visibility("default"))) AEffect*
VSTPluginMain(audioMasterCallback audioMaster)
{
    return qzCreateEffect(audioMaster, qzCreateTymporaEditor);
}

__asm__(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");
