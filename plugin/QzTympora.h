// The plug-in object: one per instance, created by the entry point and deleted
// by the host. It owns the trigger engine, the 16 programs, the outgoing MIDI
// of one block and the settings object, and answers the host's requests.
#pragma once

#include "AudioEffectX.h"
#include "QzEditedPlugin.h"
#include "QzEditorLink.h"
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QzSettingsChunk;
struct QzNoteEvent;

class QzTympora : public AudioEffectX, public QzEditedPlugin
{
public:
    static constexpr int cNumOfPrograms = 16;
    // The parameter count as the program dump's table names it.
    static constexpr std::int32_t par_NumOfParams = ::par_NumOfParams;
    static constexpr int cProgramNameSize = 24;
    static constexpr int cMaxNumOfEvents = 1024;
    // Samples handed to the engine at once: its block size.
    static constexpr VstInt32 cSamplesPerRun = QzBandBank::cBlockSize;
    static constexpr VstInt32 cUniqueId = vstFourCC('Q', 'Z', 'Y', 'M');

    // With a factory, the plug-in has the editor it makes (and tells the host
    // so); without one, or when it returns null, the plug-in has none.
    explicit QzTympora(audioMasterCallback audioMaster, QzEditorFactory createEditor = nullptr);
    // Deletes the editor first: it reads the engine and the settings.
    ~QzTympora() override;

    // Any thread; the host does not overlap it with processing. A rate the
    // engine cannot serve (see QzTriggerEngine::setSampleRate) is refused:
    // the plug-in keeps running at its old rate.
    void setSampleRate(float rate) override;

    // Any thread, also while the audio thread processes and from several
    // threads at once: index 0..460, value normalised (clamped).
    // Out-of-range indices change nothing. The value, its texts and the
    // program store answer the new value at once; the audio thread applies
    // it from its next run of samples. The host hears of a latency change
    // only when the delay in samples changes.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    // Any thread: the text getParameterDisplay would show with the parameter
    // at the normalised value, without changing it (at most 23 characters
    // and the end, as getParameterDisplay).
    void getParameterDisplayAt(VstInt32 index, float normalised, char* text) const;

    // Any thread: selects the program and sets its 461 values.
    void setProgram(VstInt32 program) override;
    // The program store without selecting programs (chunk save and restore).
    float getStoredParameter(VstInt32 program, VstInt32 index) override;
    void setStoredParameter(VstInt32 program, VstInt32 index, float value) override;
    void getStoredProgramName(VstInt32 program, char* name) override;
    void setStoredProgramName(VstInt32 program, char* name) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    // Audio thread.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    // Runs count (at most cSamplesPerRun) mixed input samples through the
    // engine into output and queues their notes; firstIndex is the block
    // position of input[0].
    void handleSamples(const float* input, float* output, VstInt32 count, VstInt32 firstIndex);
    // Thread of the host's switching; never during processing. suspend sends
    // the note-offs of sounding notes; resume clears the analysis, and notes
    // still sounding (a resume without suspend) get their note-offs at the
    // start of the next block.
    void suspend() override;
    void resume() override;

    // Any thread, also while the audio thread processes, but one save or
    // restore at a time: a save reads the program store and changes nothing
    // of the sound; a restore's values reach the audio thread at its next run.
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    // Normally the audio thread, before the block it belongs to.
    VstInt32 processEvents(VstEvents* events) override;

    VstInt32 getPlugCategory() override { return kPlugCategAnalysis; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

    // Writes all programs as a source header into the current directory.
    void dumpPrograms();

    // What the editor uses of the plug-in.
    AudioEffect* getHostEffect() override { return this; }
    float getParameterValue(std::int32_t index) override { return getParameter(index); }
    void editParameter(std::int32_t index, float normalised) override
    {
        setParameterAutomated(index, normalised);
    }
    const QzParameter& getParameterFacts(std::int32_t index) const override
    {
        return engine.getParameterInfo(index);
    }
    float renormalizeParameter(std::int32_t index, float normalised) const override
    {
        return engine.renormalize(index, normalised);
    }
    void getValueText(std::int32_t index, char* text) override { getParameterDisplay(index, text); }
    void getValueTextAt(std::int32_t index, float normalised, char* text) const override
    {
        getParameterDisplayAt(index, normalised, text);
    }
    void getNameText(char* text) override { getEffectName(text); }
    void getVersionText(char* text) const override;
    const QzTriggerEngine& getDisplayView() const override { return engine; }
    float getDisplaySampleRate() const override { return getSampleRate(); }
    void dumpProgramsInDebugBuild() override;

    const QzTriggerEngine& getEngine() const { return engine; }
    QzSettingsChunk* getSettings() { return settings.get(); }
    QzEditorLink* getEditorLink() const { return editorLink; }

private:
    class ProgramDump;
    // The value text of the real value v of the parameter (index valid).
    void formatParameterValue(VstInt32 index, float v, char* text) const;
    template <bool Accumulate> void processBlock(float** inputs, float** outputs, VstInt32 frames);
    void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count, VstInt32 deltaFrames);
    void flushEvents();
    void reportDelay(bool tellHost);
    static bool isValidProgram(VstInt32 program)
    {
        return program >= 0 && program < cNumOfPrograms;
    }

    QzTriggerEngine engine;
    char programNames[cNumOfPrograms][cProgramNameSize];
    // Written by parameter changes from any thread.
    std::atomic<float> programValues[cNumOfPrograms][par_NumOfParams];
    // The value setParameter would store for a stored value, remembered per
    // program and parameter: chunk saves and restores ask for it 7376 times,
    // mostly for values they asked for before. Used by the settings
    // operations only, which never overlap each other.
    float renormalizeStored(VstInt32 program, VstInt32 index, float value);
    float storedIn[cNumOfPrograms][par_NumOfParams];
    float storedOut[cNumOfPrograms][par_NumOfParams];
    // The delay last reported to the host, in samples; -1 before the first.
    std::atomic<VstInt32> reportedDelay{-1};
    std::unique_ptr<QzSettingsChunk> settings;
    // The editor (also held by the base as `editor`), told of every change.
    QzEditorLink* editorLink = nullptr;
    VstEventBlock<cMaxNumOfEvents> eventBlock;
    VstMidiEvent midiEvents[cMaxNumOfEvents];
};
