// What the library's entry point does, shared by every platform's export.
#pragma once

#include "VstTypes.h"

// Creates one plug-in instance for the host and returns its AEffect, or null
// when the host answers 0 to the version query or the object cannot be made.
AEffect* qzCreateEffect(audioMasterCallback audioMaster);
