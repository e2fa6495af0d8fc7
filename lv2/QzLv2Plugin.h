// The plug-in's LV2 face: one object per LV2 instance. It wraps the
// plug-in's core (the same engine, programs, settings chunk and MIDI learn
// as the VST 2 face) for an LV2 host: the core's notes go into the LV2 MIDI
// output sequence, its delay onto the latency port, the MIDI input (for the
// MIDI assignments) to its processEvents, and the control ports reach it as
// normalised values.
#pragma once

#include "QzParameterIndex.h"
#include "QzTymporaCore.h"
#include "QzTymporaFace.h"
#include "VstTypes.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>

class QzLv2Plugin final : private QzTymporaFace
{
public:
    // The port numbers, as the generated plug-in description declares them.
    static constexpr std::uint32_t cPortInputLeft = 0;
    static constexpr std::uint32_t cPortInputRight = 1;
    static constexpr std::uint32_t cPortOutputLeft = 2;
    static constexpr std::uint32_t cPortOutputRight = 3;
    static constexpr std::uint32_t cPortMidiOut = 4;
    static constexpr std::uint32_t cPortLatency = 5;
    static constexpr std::uint32_t cPortMidiIn = 6;
    static constexpr std::uint32_t cPortFirstParameter = 7;
    // MIDI events handed to the plug-in at once; a run with more hands them
    // over in several calls.
    static constexpr int cMaxNumOfInputEvents = 256;
    static constexpr std::uint32_t cNumOfPorts = cPortFirstParameter + par_NumOfParams;

    // The URI of the plug-in and of the state property carrying the chunk.
    static constexpr const char* cUri = "urn:qztympora:lv2:qztympora";
    static constexpr const char* cChunkStateUri = "urn:qztympora:lv2:qztympora#settingsChunk";

    // Null when the host offers no URID map or the rate cannot be served.
    static QzLv2Plugin* create(double sampleRate, const LV2_Feature* const* features);
    ~QzLv2Plugin();

    // Any thread the host allows by the LV2 threading classes.
    void connectPort(std::uint32_t port, void* data);
    void activate();
    // Audio thread: no allocation, no lock.
    void run(std::uint32_t sampleCount);
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The core this face wraps: what a user interface with the instance's
    // handle (instance access) reads and changes.
    QzTymporaCore& getCore() { return core; }

private:
    QzLv2Plugin();
    // Appends the core's notes to the output sequence. A note-on beyond its
    // capacity is dropped with its note-off; a note-off of a note that went
    // out waits for the next run instead.
    void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                         std::int32_t deltaFrames) override;
    // One event into the output sequence; false when it has no room.
    bool writeNoteEvent(const QzNoteEvent& note, std::int32_t deltaFrames);
    // The waiting note-offs at the run's first frame, as many as fit.
    void writePendingNoteOffs();
    void delayChanged(std::int32_t delay, bool tellHost) override;
    // Applies the control ports whose values differ from those last applied.
    void applyControlPorts();
    void applyControlPort(std::int32_t index, float value);
    // Whether the host keeps the control values in one array, in port order.
    void findControlLayout();
    // Hands the input sequence's MIDI messages to the core.
    void readMidiInput();

    QzTymporaCore core;
    // The delay the core last reported, in samples, for the latency port.
    std::atomic<std::int32_t> delaySamples{0};
    LV2_URID midiEventType = 0;
    LV2_URID sequenceType = 0;
    LV2_URID chunkType = 0;
    LV2_URID chunkKey = 0;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    LV2_Atom_Sequence* midiOut = nullptr;
    const LV2_Atom_Sequence* midiIn = nullptr;
    VstEventBlock<cMaxNumOfInputEvents> inputBlock{};
    VstMidiEvent inputEvents[cMaxNumOfInputEvents] = {};
    // The capacity the host gave the output sequence this run, in bytes of
    // its body.
    std::uint32_t midiOutCapacity = 0;
    float* latency = nullptr;
    const float* controls[par_NumOfParams] = {};
    // The control values last applied; a port is applied when it differs.
    float appliedControls[par_NumOfParams] = {};
    // Per MIDI note number, one bit per channel: the notes whose note-on
    // went out and whose note-off has not yet been queued, and the note-offs
    // that found the output full and go out in the next run.
    static constexpr int cNumOfNoteNumbers = 128;
    static constexpr std::uint8_t cNoteOffVelocity = 127;
    std::uint16_t soundingNotes[cNumOfNoteNumbers] = {};
    std::uint16_t pendingNoteOffs[cNumOfNoteNumbers] = {};
    bool noteOffsPending = false;
    // Set by a restore: the next run takes the ports' values as applied.
    bool controlsFollowState = false;
    // Found at the first run after a control port was connected.
    bool controlLayoutKnown = false;
    bool controlsContiguous = false;
};
