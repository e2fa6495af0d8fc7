/*
 * Asks the host for its version, then builds the plug-in and returns its AEffect; a failed
 * allocation or a throwing constructor yields null.
 */
#include "QzTymporaMain.h"

#include "QzTympora.h"

#include <new>

AEffect* qzCreateEffect(audioMasterCallback audioMaster, QzEditorFactory createEditor)
{
    if (audioMaster == nullptr ||
        audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try
    {
        QzTympora* plugin = new (std::nothrow) QzTympora(audioMaster, createEditor);
        return plugin != nullptr ? plugin->getAeffect() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}
