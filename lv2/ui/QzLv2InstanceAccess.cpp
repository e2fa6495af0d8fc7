#include "QzLv2InstanceAccess.h"

#include "QzLv2Plugin.h"
#include "QzTympora.h"

QzLv2InstanceAccess::QzLv2InstanceAccess(void* handle)
    : plugin(handle != nullptr ? &static_cast<QzLv2Plugin*>(handle)->getPlugin() : nullptr)
{
}

const QzParameter& QzLv2InstanceAccess::getParameterFacts(std::int32_t index) const
{
    return plugin->getParameterFacts(index);
}

float QzLv2InstanceAccess::renormalizeParameter(std::int32_t index, float normalised) const
{
    return plugin->renormalizeParameter(index, normalised);
}

void QzLv2InstanceAccess::getValueTextAt(std::int32_t index, float normalised, char* text) const
{
    plugin->getValueTextAt(index, normalised, text);
}

float QzLv2InstanceAccess::getParameterValue(std::int32_t index) const
{
    return plugin->getParameterValue(index);
}

void QzLv2InstanceAccess::getNameText(char* text) const
{
    plugin->getNameText(text);
}

void QzLv2InstanceAccess::getVersionText(char* text) const
{
    plugin->getVersionText(text);
}

const QzTriggerEngine& QzLv2InstanceAccess::getDisplayView() const
{
    return plugin->getDisplayView();
}

float QzLv2InstanceAccess::getDisplaySampleRate() const
{
    return plugin->getDisplaySampleRate();
}
