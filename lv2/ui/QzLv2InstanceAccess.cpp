#include "QzLv2InstanceAccess.h"

#include "QzLv2Plugin.h"
#include "QzTympora.h"

QzEditedPlugin* qzEditedPluginOf(void* instance)
{
    if (instance == nullptr)
        return nullptr;
    return &static_cast<QzLv2Plugin*>(instance)->getPlugin();
}
