#include "QzProgressBar.h"

#include <algorithm>

namespace
{
constexpr int cWidth = 30;
constexpr auto cInterval = std::chrono::milliseconds(100);
} // namespace

QzProgressBar::QzProgressBar(bool enabled, std::FILE* err)
    : enabled(enabled), err(err), start(std::chrono::steady_clock::now()),
      lastShown(start - cInterval)
{
}

void QzProgressBar::show(double fraction, const std::string& text, bool final)
{
    if (!enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!final && now - lastShown < cInterval)
        return;
    lastShown = now;
    if (fraction >= 0.0)
    {
        const int filled = static_cast<int>(std::min(1.0, fraction) * cWidth);
        std::string bar(static_cast<std::size_t>(cWidth), '.');
        std::fill(bar.begin(), bar.begin() + filled, '#');
        std::fprintf(err, "\r[%s] %s\033[K", bar.c_str(), text.c_str());
    }
    else
    {
        std::fprintf(err, "\r%s\033[K", text.c_str());
    }
    lineOpen = true;
    if (final)
        finish();
    std::fflush(err);
}

void QzProgressBar::finish()
{
    if (enabled && lineOpen)
        std::fprintf(err, "\n");
    lineOpen = false;
}

void QzProgressBar::clear()
{
    if (enabled && lineOpen)
    {
        std::fprintf(err, "\r\033[K");
        std::fflush(err);
    }
    lineOpen = false;
    // Drawn again at the next show, however soon.
    lastShown = start - cInterval;
}

double QzProgressBar::elapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
