// The fitting tool's hosted plug-in instances: each runs whole recordings
// through the plug-in, one pass at a time, and gathers the notes it sends;
// the pool runs many (plan, recording) passes at once, an instance on each
// of its threads.
#pragma once

#include "QzBandPlan.h"
#include "QzFitLayout.h"
#include "QzNoteMatch.h"
#include "QzPluginHost.h"
#include "QzRecording.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Notes of each note number in one pass of one recording, in time order.
typedef std::array<std::vector<QzDetectedNote>, cMidiNotes> QzPassNotes;

// One hosted plug-in instance; used by one thread at a time.
class QzFitInstance
{
public:
    // Loads the plug-in (QzToolError on failure).
    void load(const std::string& path);

    QzPluginHost& getHost() { return host; }

    // Runs the recording through the plug-in; with a plan, every band is set
    // to it first. shifts (seconds, by note) are added to the times of their
    // notes.
    void run(const QzPassPlan* plan, const QzFitLayout& layout, const QzRecording& recording,
             const std::map<int, double>& shifts, QzPassNotes& notes);

private:
    QzPluginHost host;
    float rate = 0.0f;
    std::vector<QzHostMidiEvent> events;
};

class QzFitInstancePool
{
public:
    // count instances (at least one) of the plug-in at path.
    void load(int count, const std::string& path);
    std::size_t size() const { return instances.size(); }
    QzFitInstance& operator[](std::size_t i) { return *instances[i]; }

    // Runs every (plan, recording) pair, or with no plans every recording
    // with the instances' own settings, on the instances' threads: results
    // [plan][recording]. A failure of any pass throws QzToolError.
    void run(const std::vector<QzPassPlan>* plans, const std::vector<QzRecording>& recordings,
             const QzFitLayout& layout, const std::map<int, double>& shifts,
             std::vector<std::vector<QzPassNotes>>& results);

    // Passes run so far and the audio they ran.
    std::size_t getPassesRun() const { return passesRun; }
    double getAudioSecondsRun() const { return audioSecondsRun; }

    void unload();

private:
    std::vector<std::unique_ptr<QzFitInstance>> instances;
    std::size_t passesRun = 0;
    double audioSecondsRun = 0.0;
};
