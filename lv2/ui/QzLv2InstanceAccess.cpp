/*
 * Forwards the UI's reads to the core of the plug-in instance behind the handle. The constructor
 * resolves the handle once into a core pointer that this object borrows and never frees, and
 * copies share it. Callers check isValid first, because apart from the two static texts each read
 * dereferences that pointer without a test.
 */
#include "QzLv2InstanceAccess.h"

#include "QzLv2Plugin.h"
#include "QzTymporaCore.h"

#include <cstdio>

QzLv2InstanceAccess::QzLv2InstanceAccess(void* handle)
    : core(handle != nullptr ? &static_cast<QzLv2Plugin*>(handle)->getCore() : nullptr)
{
}

const QzParameter& QzLv2InstanceAccess::getParameterFacts(std::int32_t index) const
{
    return core->getEngine().getParameterInfo(index);
}

float QzLv2InstanceAccess::renormalizeParameter(std::int32_t index, float normalised) const
{
    return core->getEngine().renormalize(index, normalised);
}

void QzLv2InstanceAccess::getValueTextAt(std::int32_t index, float normalised, char* text) const
{
    core->getParameterDisplayAt(index, normalised, text);
}

float QzLv2InstanceAccess::getParameterValue(std::int32_t index) const
{
    return core->getParameter(index);
}

void QzLv2InstanceAccess::getNameText(char* text) const
{
    // The caller's buffer must hold 32 characters; a longer name is cut, still terminated.
    std::snprintf(text, 32, "%s", QzTymporaCore::effectName());
}

void QzLv2InstanceAccess::getVersionText(char* text) const
{
    QzTymporaCore::getVersionText(text);
}

const QzTriggerEngine& QzLv2InstanceAccess::getDisplayView() const
{
    return core->getEngine();
}

float QzLv2InstanceAccess::getDisplaySampleRate() const
{
    return core->getSampleRate();
}
