// The one place where the UI turns the plug-in instance the host hands over
// (the LV2_Handle of the instance-access feature) into what the editor reads
// of the running plug-in. The UI and the plug-in modules are built together
// from one tree and shipped in one bundle, so the handle's type is known.
#pragma once

class QzEditedPlugin;

// The running plug-in behind an LV2 handle of this bundle's plug-in; null for
// a null handle.
QzEditedPlugin* qzEditedPluginOf(void* instance);
