/*
 * Finds embedded images by number, decodes them into 32-bit surfaces and draws them through a
 * context's copyPixels. Resource tables link themselves into one list as they are constructed; the
 * CBitmap constructor searches that list first, then the module's resources, and decodes what it
 * finds.
 */
#include "CBitmap.h"

#include "CDrawContext.h"
#include "QzBitmapResources.h"

namespace
{
// Constant-initialised, so tables with static lifetime in other files can link themselves in
// whatever the order of construction.
QzBitmapResourceTable* firstTable = nullptr;
}

QzBitmapResourceTable::QzBitmapResourceTable(const QzBitmapResource* resources, size_t count)
    : resources(resources), count(count), next(firstTable)
{
    // The newest table goes to the front, so its entry is the one found when two tables hold the
    // same id.
    firstTable = this;
}

bool QzBitmapResourceTable::find(int id, const uint8_t** data, size_t* size)
{
    for (const QzBitmapResourceTable* t = firstTable; t != nullptr; t = t->next)
        for (size_t i = 0; i < t->count; ++i)
            if (t->resources[i].id == id)
            {
                *data = t->resources[i].data;
                *size = t->resources[i].size;
                return true;
            }
    return false;
}

bool qzDecodeBitmap(const uint8_t* data, size_t size, QzPixelSurface& image)
{
    if (size < 8 || data[0] != 'Q' || data[1] != 'Z' || data[2] != 'B' || data[3] != 'M')
        return false;
    const int width = data[4] | (data[5] << 8), height = data[6] | (data[7] << 8);
    QzPixelSurface decoded(width, height);
    const size_t total = decoded.pixels.size();
    size_t at = 8, written = 0;
    auto pixelAt = [data](size_t i) {
        return 0xFF000000u | (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    };
    while (written < total)
    {
        if (at >= size)
            return false;
        const unsigned control = data[at++];
        // Below 128 a control byte announces control + 1 separate pixels, otherwise one pixel
        // repeated control - 126 times: 2 is followed by nine bytes for three pixels, 130 by three
        // bytes for four equal ones.
        const size_t count = control < 128 ? control + 1 : control - 126;
        const size_t bytes = control < 128 ? 3 * count : 3;
        // Checked before the run is copied, so neither the input nor the pixel array is overrun.
        // Here at is at most size, so the subtraction cannot wrap.
        if (size - at < bytes || total - written < count)
            return false;
        for (size_t k = 0; k < count; ++k)
            decoded.pixels[written++] = pixelAt(control < 128 ? at + 3 * k : at);
        at += bytes;
    }
    image = std::move(decoded);
    return true;
}

CBitmap::CBitmap(long resourceId) : resourceId(resourceId)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (QzBitmapResourceTable::find(static_cast<int>(resourceId), &data, &size) ||
        qzFindModuleResource(static_cast<int>(resourceId), &data, &size))
        qzDecodeBitmap(data, size, image);
}

CBitmap::CBitmap(int width, int height, CColor fill)
    : resourceId(0), image(width, height, qzPixelOf(fill))
{
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context != nullptr)
        context->copyPixels(image, rect, offset, nullptr);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    const uint32_t key = qzPixelOf(transparentColour);
    if (context != nullptr)
        context->copyPixels(image, rect, offset, &key);
}
