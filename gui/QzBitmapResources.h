// Images embedded in the module at build time. On Linux the resource
// compiler writes them as linked data whose table registers itself here; on
// Windows they are module resources (RCDATA), found through the module
// handle that the library's load routine keeps.
#pragma once

#include <cstddef>
#include <cstdint>

struct QzBitmapResource
{
    int id;
    const uint8_t* data;
    size_t size;
};

// A table of linked images, registered for the life of the module.
class QzBitmapResourceTable
{
public:
    QzBitmapResourceTable(const QzBitmapResource* resources, size_t count);

    static bool find(int id, const uint8_t** data, size_t* size);

private:
    const QzBitmapResource* resources;
    size_t count;
    QzBitmapResourceTable* next;
};

// The platform's own resources of the module (Windows); false elsewhere.
bool qzFindModuleResource(int id, const uint8_t** data, size_t* size);
