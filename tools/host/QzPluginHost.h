// Hosts one VST 2 plug-in binary as a DAW does: loads the library, calls its
// entry point with this host's callback, and drives the plug-in only through
// its AEffect record. Offline, and one thread at a time: every call,
// including the plug-in's calls back into the host, happens on the caller's
// thread. Several hosts (instances of the same plug-in) may each run on a
// thread of their own; a host handed to another thread is handed over with
// a synchronisation (the converter's QzWorkerGroup). Loading and unloading
// take turns across all hosts of the process, so hosts on several threads
// may load and unload at any time.
#pragma once

#include "QzPluginModule.h"
#include "VstTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// A note or other channel message the plug-in sent, at its block position.
struct QzHostMidiEvent
{
    std::int64_t blockStart = 0; // sample index of the block's first frame
    VstInt32 deltaFrames = 0;
    std::uint8_t data[3] = {0, 0, 0};
    // The latency in samples the plug-in reported when the event arrived.
    VstInt32 latency = 0;
};

class QzPluginHost
{
public:
    static constexpr VstIntPtr cHostVersion = 2400;
    static constexpr int cChannels = 2;

    QzPluginHost() = default;
    ~QzPluginHost();
    QzPluginHost(const QzPluginHost&) = delete;
    QzPluginHost& operator=(const QzPluginHost&) = delete;

    // Loads the library, creates and opens the plug-in. On failure returns
    // false with a one-line reason and holds nothing.
    bool load(const std::string& path, std::string& error);

    // Structural calls; the plug-in must be suspended.
    void setSampleRate(float rate);
    void setBlockSize(VstInt32 frames);
    // Whether the plug-in runs at rate: tried from 44100 Hz and left at 44100
    // Hz. A plug-in keeps its old rate when it refuses one, and VST 2 gives
    // the host no answer for that; a latency that does not follow the rate
    // tells. Rates within 10% of 44100 Hz count as accepted.
    bool acceptsSampleRate(float rate);
    void resume();
    // Sends the plug-in's note-offs for still sounding notes, stamped at the
    // current stream position.
    void suspend();

    // Runs one block of at most the block size through processReplacing (or,
    // for a plug-in without it, through process into cleared outputs).
    // Input and output channels hold frames samples each. Events the plug-in
    // sends are appended to the pending list with this block's start.
    void processBlock(float* const inputs[cChannels], float* const outputs[cChannels],
                      VstInt32 frames);
    // Frames processed since the last resume.
    std::int64_t getPosition() const { return position; }

    // Takes the events collected so far.
    void takeEvents(std::vector<QzHostMidiEvent>& out);
    // False once the host failed to keep an event (out of memory).
    bool eventsComplete() const { return !lostEvents; }

    // The plug-in's current latency, re-read at each ioChanged.
    VstInt32 getLatency() const { return latency; }

    VstInt32 getNumParams() const;
    VstInt32 getNumPrograms() const;
    VstInt32 getUniqueId() const;
    VstInt32 getVendorVersion();
    std::string getEffectName();
    std::string getProductString();

    float getParameter(VstInt32 index);
    void setParameter(VstInt32 index, float value);
    std::string getParameterName(VstInt32 index);
    std::string getParameterLabel(VstInt32 index);
    std::string getParameterDisplay(VstInt32 index);

    VstInt32 getProgram();
    void setProgram(VstInt32 program);
    std::string getProgramName();
    // The name of program index without selecting it (empty when the
    // plug-in does not tell).
    std::string getProgramNameIndexed(VstInt32 index);
    // Names the current program; the plug-in keeps at most 23 characters.
    void setProgramName(const std::string& name);

    // The plug-in's settings chunk: a bank (all programs) or a preset (the
    // current program). The data belongs to the plug-in and stays valid until
    // the next plug-in call. Returns the size, 0 when it has none.
    VstInt32 getChunk(bool preset, const std::uint8_t** data);
    bool setChunk(bool preset, const std::vector<std::uint8_t>& chunk);
    bool programsAreChunks() const;

    // Closes the plug-in and unloads the library. Safe to call twice.
    void unload();

private:
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, void* ptr);
    // unload without taking the loading lock (held by the caller).
    void release();
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    std::string dispatchText(VstInt32 opcode, VstInt32 index);
    void collectEvents(const VstEvents* events);

    QzPluginModule module;
    AEffect* effect = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 512;
    VstInt32 latency = 0;
    std::int64_t position = 0;
    std::int64_t blockStart = 0;
    std::vector<QzHostMidiEvent> pending;
    bool lostEvents = false;
};
