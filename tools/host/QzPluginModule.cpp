#include "QzPluginModule.h"

QzPluginEntry QzPluginModule::findVstEntry() const
{
    const QzPluginEntry entry = findEntry("VSTPluginMain");
    return entry != nullptr ? entry : findEntry("main");
}
