// The plug-in object: one per instance, created by the entry point and deleted
// by the host. It owns the trigger engine, the 16 programs, the outgoing MIDI
// of one block and the settings object, and answers the host's requests.
#pragma once

#include "AudioEffectX.h"
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

class QzSettingsChunk;
struct QzNoteEvent;

class QzTympora : public AudioEffectX
{
public:
    static constexpr int cNumOfPrograms = 16;
    static constexpr int cProgramNameSize = 24;
    static constexpr int cMaxNumOfEvents = 1024;
    // Samples handed to the engine at once: its block size.
    static constexpr VstInt32 cSamplesPerRun = QzBandBank::cBlockSize;
    static constexpr VstInt32 cUniqueId = vstFourCC('Q', 'Z', 'Y', 'M');

    explicit QzTympora(audioMasterCallback audioMaster);
    ~QzTympora() override;

    // Any thread; the host does not overlap it with processing.
    void setSampleRate(float rate) override;

    // Any thread, also while the audio thread processes: index 0..460, value
    // normalised (clamped). Out-of-range indices change nothing.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    void setProgram(VstInt32 program) override;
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
    // Thread of the host's switching; never during processing.
    void suspend() override;
    void resume() override;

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

    const QzTriggerEngine& getEngine() const { return engine; }
    QzSettingsChunk* getSettings() { return settings.get(); }

private:
    template <bool Accumulate> void processBlock(float** inputs, float** outputs, VstInt32 frames);
    void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count, VstInt32 deltaFrames);
    void flushEvents();

    QzTriggerEngine engine;
    char programNames[cNumOfPrograms][cProgramNameSize];
    float programValues[cNumOfPrograms][par_NumOfParams];
    std::vector<std::int32_t> changed;
    std::unique_ptr<QzSettingsChunk> settings;
    VstEventBlock<cMaxNumOfEvents> eventBlock;
    VstMidiEvent midiEvents[cMaxNumOfEvents];
};
