// Progress of a long run on standard error, redrawn in place on one line:
// a bar of the fraction done and a text the tool composes. Shown only when
// enabled (the tools enable it for a terminal and without --quiet), and at
// most ten times a second but for the final state.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class QzProgressBar
{
public:
    QzProgressBar(bool enabled, std::FILE* err);

    // fraction from 0 to 1, or below 0 when the whole is not known (no bar
    // is drawn then). A final update is always shown and ends the line.
    void show(double fraction, const std::string& text, bool final = false);
    // Ends the line, if anything was shown and not ended.
    void finish();
    // Erases the line shown, if any, so that other lines can be written in
    // its place; the next show draws it again.
    void clear();

    // Seconds since construction.
    double elapsedSeconds() const;

private:
    bool enabled;
    std::FILE* err;
    bool lineOpen = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
};
