// Entry point of the Windows library. The module-definition file exports this
// function under the name "main", which C++ cannot declare with this type.
#include "QzModule.h"
#include "QzTymporaEditor.h"
#include "QzTymporaMain.h"

#include <windows.h>

void* gModuleInstance = nullptr;

extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    return qzCreateEffect(audioMaster, qzCreateTymporaEditor);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
    gModuleInstance = instance;
    return TRUE;
}
