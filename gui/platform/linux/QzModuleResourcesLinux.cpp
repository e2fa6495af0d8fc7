// Linux modules carry their images as linked data (QzBitmapResourceTable);
// there are no module resources beside them.
#include "QzBitmapResources.h"

bool qzFindModuleResource(int /*id*/, const uint8_t** /*data*/, size_t* /*size*/)
{
    return false;
}
