// The plug-in as its editor sees it: parameter values and facts, their
// texts, the engine's display view for the band displays, and the program
// dump. The editor library knows the plug-in only through this interface
// (and QzEditorLink the other way), so it can be built, tested and reused
// without the plug-in's own header.
#pragma once

#include <cstdint>

class AudioEffect;
class QzParameter;
class QzTriggerEngine;

class QzEditedPlugin
{
public:
    // The host binding the editor's toolkit base answers the host's editor
    // calls and edit gestures through.
    virtual AudioEffect* getHostEffect() = 0;

    // Any thread. The current normalised value of parameter index 0..460.
    virtual float getParameterValue(std::int32_t index) = 0;
    // User-interface thread. Sets the parameter as the user's edit: the
    // plug-in applies the normalised value and tells the host (automation).
    virtual void editParameter(std::int32_t index, float normalised) = 0;
    // The facts of parameter index 0..460: name, unit, range, default and
    // mapping; valid for the plug-in's life.
    virtual const QzParameter& getParameterFacts(std::int32_t index) const = 0;
    // The normalised value the parameter stores when set to normalised
    // (whole steps stay whole).
    virtual float renormalizeParameter(std::int32_t index, float normalised) const = 0;

    // Any thread. The value text the host is shown for the parameter's
    // current value, or for the normalised value without changing it; at
    // most 23 characters and the end.
    virtual void getValueText(std::int32_t index, char* text) = 0;
    virtual void getValueTextAt(std::int32_t index, float normalised, char* text) const = 0;
    // The effect's name (at most 31 characters and the end) and its version
    // text as the help page shows it (at most 47 and the end).
    virtual void getNameText(char* text) = 0;
    virtual void getVersionText(char* text) const = 0;

    // The engine the band displays read (its display reads only) and the
    // sample rate it runs at.
    virtual const QzTriggerEngine& getDisplayView() const = 0;
    virtual float getDisplaySampleRate() const = 0;

    // User-interface thread. A debug build writes its program dump into the
    // current directory; a release build does nothing.
    virtual void dumpProgramsInDebugBuild() = 0;

protected:
    ~QzEditedPlugin() = default;
};
