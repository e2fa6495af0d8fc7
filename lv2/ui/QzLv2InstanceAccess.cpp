#include "QzLv2InstanceAccess.h"

#include "QzLv2Plugin.h"

QzTymporaCore* qzCoreOf(void* instance)
{
    if (instance == nullptr)
        return nullptr;
    return &static_cast<QzLv2Plugin*>(instance)->getCore();
}
