// What the plug-in tells its editor beyond the host's editor calls. The
// editor library implements it; the plug-in, which must not depend on the
// user-interface toolkit, knows only this interface and a factory.
#pragma once

#include "VstTypes.h"

class AEffEditor;
class QzEditedPlugin;

class QzEditorLink
{
public:
    virtual ~QzEditorLink() = default;

    // The editor as the host interface reaches it.
    virtual AEffEditor* getHostEditor() = 0;
    // Parameter index changed to the normalised value. Any thread, also the
    // host's audio thread while the editor draws, opens or closes: the
    // editor only marks the index and shows the value at its next idle.
    virtual void setParameter(VstInt32 index, float value) = 0;
    // The engine took a new sample rate; thread of the host's setSampleRate.
    virtual void refreshDisplays() = 0;
};

// Makes the editor of a plug-in, or returns null when there is none.
typedef QzEditorLink* (*QzEditorFactory)(QzEditedPlugin* plugin);
