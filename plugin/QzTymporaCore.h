// The plug-in's core: everything of one instance that does not depend on the
// plug-in format. It owns the trigger engine, the 16 programs, the settings
// chunk with its MIDI assignments, and the link to the editor, and it plays
// its notes and reports its delay through the face that wraps it for a host
// (QzTymporaFace): the VST 2 face QzTympora, or the LV2 face QzLv2Plugin.
#pragma once

#include "QzEditorLink.h"
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"
#include "VstTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QzSettingsChunk;
class QzTymporaFace;
struct QzNoteEvent;

class QzTymporaCore
{
public:
    static constexpr int cNumOfPrograms = 16;
    // The parameter count as the program dump's table names it.
    static constexpr std::int32_t par_NumOfParams = ::par_NumOfParams;
    static constexpr int cProgramNameSize = 24;
    // Samples handed to the engine at once: its block size.
    static constexpr std::int32_t cSamplesPerRun = QzBandBank::cBlockSize;
    // The plug-in's ID: the VST 2 unique ID and the settings chunk's magic.
    static constexpr std::int32_t cUniqueId = vstFourCC('Q', 'Z', 'Y', 'M');
    // The engine's rate until a face sets another.
    static constexpr float cDefaultSampleRate = 44100.0f;

    // The face is only stored here: the core calls it first from
    // setProgram, setParameter, setSampleRate, processBlock or
    // releaseAllNotes, so a face may construct its core as a member.
    explicit QzTymporaCore(QzTymporaFace& face);
    ~QzTymporaCore();
    QzTymporaCore(const QzTymporaCore&) = delete;
    QzTymporaCore& operator=(const QzTymporaCore&) = delete;

    // Any thread; never during processing. A rate the engine cannot serve
    // (see QzTriggerEngine::setSampleRate) is refused and answered false:
    // the core keeps running at its old rate.
    bool setSampleRate(float rate);
    float getSampleRate() const { return sampleRate; }

    // Any thread, also while the audio thread processes and from several
    // threads at once: index 0..par_NumOfParams - 1, value normalised
    // (clamped). Out-of-range indices change nothing. The value, its texts
    // and the program store answer the new value at once; the audio thread
    // applies it from its next run of samples. The face hears of a delay
    // change only when the delay in samples changes.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index) const;

    // Any thread: the parameter's name, unit and value text (at most 23
    // characters and the end; empty for an index out of range), and the
    // value text at the normalised value without changing the parameter.
    void getParameterName(std::int32_t index, char* text) const;
    void getParameterLabel(std::int32_t index, char* text) const;
    void getParameterDisplay(std::int32_t index, char* text) const;
    void getParameterDisplayAt(std::int32_t index, float normalised, char* text) const;

    // Any thread: selects the program (0..15; others are ignored) and sets
    // its values.
    void setProgram(std::int32_t program);
    std::int32_t getProgram() const { return curProgram.load(std::memory_order_relaxed); }
    // The program store without selecting programs (chunk save and restore).
    float getStoredParameter(std::int32_t program, std::int32_t index);
    void setStoredParameter(std::int32_t program, std::int32_t index, float value);
    // Program names: at most 23 characters and the end are read back.
    void getStoredProgramName(std::int32_t program, char* name) const;
    void setStoredProgramName(std::int32_t program, const char* name);
    void setProgramName(const char* name);
    void getProgramName(char* name) const;

    // Audio thread. Mixes frames samples of the connected inputs (inputMask:
    // bit 0 the left, bit 1 the right input) into the engine and writes or,
    // when Accumulate, adds its output to the connected outputs (outputMask);
    // the notes go to the face at their sample in the block. Nothing runs
    // when no input or no output is connected.
    template <bool Accumulate>
    void processBlock(const float* const* inputs, float* const* outputs, std::int32_t frames,
                      int inputMask, int outputMask);
    // Runs count (at most cSamplesPerRun) mixed input samples through the
    // engine into output and queues their notes; firstIndex is the block
    // position of input[0].
    void handleSamples(const float* input, float* output, std::int32_t count,
                       std::int32_t firstIndex);
    // Thread of the host's switching; never during processing. Ends the
    // sounding notes: their note-offs (count of them) are returned for the
    // face to send, or null when no note sounds.
    const QzNoteEvent* releaseAllNotes(std::int32_t& count);
    // Clears the analysis; notes still sounding get their note-offs at the
    // start of the next block.
    void reset() { engine.reset(); }

    // Any thread, also while the audio thread processes, but one save or
    // restore at a time: a save reads the program store and changes nothing
    // of the sound; a restore's values reach the audio thread at its next
    // run. A restore answers false for a chunk it refuses, which changes
    // nothing.
    std::int32_t getChunk(void** data, bool isPreset);
    bool setChunk(void* data, std::int32_t byteSize, bool isPreset);
    // Normally the audio thread, before the block it belongs to: MIDI for
    // the parameter assignments.
    void processEvents(VstEvents* events);

    // The effect's name (at most 31 characters and the end), vendor, product
    // text with the version, version number, and the version text the
    // editor's help page shows (with " (debug)" in a debug build).
    static const char* effectName();
    static const char* vendorName();
    static void getProductText(char* text, std::size_t size);
    static std::int32_t getVendorVersion();
    static void getVersionText(char* text);

    // Writes all programs as a source header into the current directory.
    void dumpPrograms();

    const QzTriggerEngine& getEngine() const { return engine; }
    QzSettingsChunk* getSettings() { return settings.get(); }

    // The editor told of every parameter and sample-rate change. Set by the
    // face's thread that makes or deletes the editor, while no other thread
    // changes parameters; null for none.
    QzEditorLink* getEditorLink() const { return editorLink; }
    void setEditorLink(QzEditorLink* link) { editorLink = link; }

private:
    class ProgramDump;
    class ProgramStore;
    // The value text of the real value v of the parameter (index valid).
    void formatParameterValue(std::int32_t index, float v, char* text) const;
    void reportDelay(bool tellHost);
    static bool isValidProgram(std::int32_t program)
    {
        return program >= 0 && program < cNumOfPrograms;
    }
    // The value setParameter would store for a stored value, remembered per
    // program and parameter: chunk saves and restores ask for it 7376 times,
    // mostly for values they asked for before. Used by the settings
    // operations only, which never overlap each other.
    float renormalizeStored(std::int32_t program, std::int32_t index, float value);

    QzTymporaFace& face;
    QzTriggerEngine engine;
    float sampleRate = cDefaultSampleRate;
    // Read by parameter changes on any thread while a program is selected.
    std::atomic<std::int32_t> curProgram{0};
    char programNames[cNumOfPrograms][cProgramNameSize];
    // Written by parameter changes from any thread.
    std::atomic<float> programValues[cNumOfPrograms][par_NumOfParams];
    float storedIn[cNumOfPrograms][par_NumOfParams];
    float storedOut[cNumOfPrograms][par_NumOfParams];
    // The delay last reported to the face, in samples; -1 before the first.
    std::atomic<std::int32_t> reportedDelay{-1};
    // The program store as the settings chunk reaches it.
    std::unique_ptr<ProgramStore> store;
    std::unique_ptr<QzSettingsChunk> settings;
    // The editor (owned by the face), told of every change.
    QzEditorLink* editorLink = nullptr;
};
