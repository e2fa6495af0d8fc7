// The plug-in's VST 2 face: one per instance, created by the entry point and
// deleted by the host. It wraps the plug-in's core (engine, programs,
// settings chunk, MIDI learn) for a VST 2 host, owns the outgoing MIDI of
// one block and the editor, and answers the host's requests.
#pragma once

#include "AudioEffectX.h"
#include "QzEditedPlugin.h"
#include "QzEditorLink.h"
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"
#include "QzTymporaCore.h"
#include "QzTymporaFace.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QzSettingsChunk;
struct QzNoteEvent;

class QzTympora : public AudioEffectX, public QzEditedPlugin, private QzTymporaFace
{
public:
    static constexpr int cNumOfPrograms = QzTymporaCore::cNumOfPrograms;
    // The parameter count as the program dump's table names it.
    static constexpr std::int32_t par_NumOfParams = ::par_NumOfParams;
    static constexpr int cProgramNameSize = QzTymporaCore::cProgramNameSize;
    static constexpr int cMaxNumOfEvents = 1024;
    // Samples handed to the engine at once: its block size.
    static constexpr VstInt32 cSamplesPerRun = QzTymporaCore::cSamplesPerRun;
    static constexpr VstInt32 cUniqueId = QzTymporaCore::cUniqueId;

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
    // threads at once: index 0 to par_NumOfParams - 1, value normalised
    // (clamped).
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

    // Any thread: selects the program and sets all its values.
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override { return core.getProgram(); }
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
    void handleSamples(const float* input, float* output, VstInt32 count, VstInt32 firstIndex)
    {
        core.handleSamples(input, output, count, firstIndex);
    }
    // Thread of the host's switching; never during processing. suspend sends
    // the note-offs of sounding notes; resume clears the analysis, and notes
    // still sounding (a resume without suspend) get their note-offs at the
    // start of the next block.
    void suspend() override;
    void resume() override;

    // Any thread, also while the audio thread processes, but one save or
    // restore at a time: a save reads the program store and changes nothing
    // of the sound; a restore's values reach the audio thread at its next run.
    VstInt32 getChunk(void** data, bool isPreset) override { return core.getChunk(data, isPreset); }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        return core.setChunk(data, byteSize, isPreset) ? 1 : 0;
    }
    // Normally the audio thread, before the block it belongs to.
    VstInt32 processEvents(VstEvents* events) override;

    VstInt32 getPlugCategory() override { return kPlugCategAnalysis; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

    // Writes all programs as a source header into the current directory.
    void dumpPrograms() { core.dumpPrograms(); }

    // What the editor uses of the plug-in.
    AudioEffect* getHostEffect() override { return this; }
    float getParameterValue(std::int32_t index) override { return getParameter(index); }
    void editParameter(std::int32_t index, float normalised) override
    {
        setParameterAutomated(index, normalised);
    }
    const QzParameter& getParameterFacts(std::int32_t index) const override
    {
        return core.getEngine().getParameterInfo(index);
    }
    float renormalizeParameter(std::int32_t index, float normalised) const override
    {
        return core.getEngine().renormalize(index, normalised);
    }
    void getValueText(std::int32_t index, char* text) override { getParameterDisplay(index, text); }
    void getValueTextAt(std::int32_t index, float normalised, char* text) const override
    {
        getParameterDisplayAt(index, normalised, text);
    }
    void getNameText(char* text) override { getEffectName(text); }
    void getVersionText(char* text) const override { QzTymporaCore::getVersionText(text); }
    const QzTriggerEngine& getDisplayView() const override { return core.getEngine(); }
    float getDisplaySampleRate() const override { return core.getSampleRate(); }
    void dumpProgramsInDebugBuild() override;

    QzTymporaCore& getCore() { return core; }
    const QzTriggerEngine& getEngine() const { return core.getEngine(); }
    QzSettingsChunk* getSettings() { return core.getSettings(); }
    QzEditorLink* getEditorLink() const { return core.getEditorLink(); }

private:
    template <bool Accumulate> void processBlock(float** inputs, float** outputs, VstInt32 frames);
    // The core's way out: notes into the block's events for the host, and
    // the delay into the effect record (with the host told of it).
    void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                         std::int32_t deltaFrames) override;
    void delayChanged(std::int32_t delay, bool tellHost) override;
    void flushEvents();

    QzTymporaCore core;
    VstEventBlock<cMaxNumOfEvents> eventBlock;
    VstMidiEvent midiEvents[cMaxNumOfEvents];
};
