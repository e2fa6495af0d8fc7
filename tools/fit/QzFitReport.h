// What the fitting tool prints on standard output: the table of how each
// note's notes match the true hits (fitted and held-out recordings), the
// fitted settings as the plug-in shows them with the shifts that put the
// notes onto the hits, and the speed of the search.
#pragma once

#include "QzBandPlan.h"
#include "QzFitInstances.h"
#include "QzFitLayout.h"
#include "QzRecording.h"

#include <cstdio>
#include <map>
#include <vector>

// Runs the plan (null: the instances' own program) over both sets and prints
// a row per note and set. Returns the median offsets (ms) of the fitted
// recordings' notes by note; when offsetsAtTriggersMs is given, it receives
// the same medians taken at the triggers instead of the attacks.
// With velocityLevels (by note), each recording's velocities of those notes
// are brought to their levels first, as the converter brings them.
std::map<int, double> reportMatches(std::FILE* out, const QzPassPlan* plan,
                                    const std::vector<int>& notes,
                                    const std::vector<QzRecording>& train,
                                    const std::vector<QzRecording>& judge,
                                    QzFitInstancePool& instances, const QzFitLayout& layout,
                                    const std::map<int, double>& shifts,
                                    std::map<int, double>* offsetsAtTriggersMs = nullptr,
                                    const std::map<int, double>& velocityLevels = {});

// Brings the velocities of each note of velocityLevels in each recording's
// notes to the note's level (QzVelocityLevel.h), as the converter does.
void levelVelocities(std::vector<QzPassNotes>& results,
                     const std::map<int, double>& velocityLevels);

// A line per band of bandNotes with its settings as the plug-in shows them
// (read through host, which is left as it was), then the converter's shifts
// for the offsets.
void reportSettings(std::FILE* out, QzPluginHost& host, const QzFitLayout& layout,
                    const QzPassPlan& best, const std::vector<int>& bandNotes,
                    const std::map<int, double>& offsetsMs);

// The search's passes per second and multiple of real time.
void reportSpeed(std::FILE* out, std::size_t passes, double audioSeconds, double seconds,
                 std::size_t instances);
