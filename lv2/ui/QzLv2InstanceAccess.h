// What the UI reads of the running plug-in instance that the host hands
// over (the LV2_Handle of the instance-access feature), from the instance's
// core: the parameters'
// facts and value texts, the plug-in's name and version, and the engine the
// filter and envelope displays read. This is the one place that knows what
// the handle points to; the UI and the plug-in modules are built together
// from one tree and shipped in one bundle, so its type is known.
// User-interface thread; every read is one the plug-in allows from any
// thread while it processes, and none changes it.
#pragma once

#include <cstdint>

class QzParameter;
class QzTriggerEngine;
class QzTymporaCore;

class QzLv2InstanceAccess
{
public:
    // The instance behind an LV2 handle of this bundle's plug-in, which must
    // outlive this object; a null handle gives an invalid access.
    explicit QzLv2InstanceAccess(void* handle);
    bool isValid() const { return core != nullptr; }

    // Parameter index 0..460: facts, the value normalised as the plug-in
    // stores it, and the value text of a normalised value (at most 23
    // characters and the end).
    const QzParameter& getParameterFacts(std::int32_t index) const;
    float renormalizeParameter(std::int32_t index, float normalised) const;
    void getValueTextAt(std::int32_t index, float normalised, char* text) const;
    // The instance's current normalised value of parameter index.
    float getParameterValue(std::int32_t index) const;
    // At most 31 and 47 characters and the end.
    void getNameText(char* text) const;
    void getVersionText(char* text) const;
    const QzTriggerEngine& getDisplayView() const;
    float getDisplaySampleRate() const;

private:
    QzTymporaCore* core;
};
