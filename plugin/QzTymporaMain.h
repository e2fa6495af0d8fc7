// What the library's entry point does, shared by every platform's export.
#pragma once

#include "QzEditorLink.h"
#include "VstTypes.h"

// Creates one plug-in instance for the host and returns its AEffect, or null
// when the host answers 0 to the version query or the object cannot be made.
// The plug-in gets the editor the factory makes.
AEffect* qzCreateEffect(audioMasterCallback audioMaster, QzEditorFactory createEditor = nullptr);
