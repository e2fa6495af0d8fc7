#include "QzPluginHost.h"

#include "QzMessageText.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace
{

// The plug-in calls back before the entry point has returned its AEffect
// (and so before the host could mark it); during that call this is the host.
QzPluginHost* gLoadingHost = nullptr;

// Hosts on several threads load and unload one at a time: a plug-in's
// library and its creation may touch state of the whole process (this
// plug-in's version record, its static tables), as DAWs that create their
// instances on one thread never show; and gLoadingHost is one for all.
std::mutex& loadingLock()
{
    static std::mutex lock;
    return lock;
}

constexpr VstIntPtr cProcessLevelOffline = 4;
constexpr VstIntPtr cAutomationOff = 1;
constexpr VstIntPtr cLanguageEnglish = 1;
constexpr std::size_t cTextBufferSize = 256;

const char* const cHostCanDo[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                  "receiveVstMidiEvent", "offline"};

void copyText(void* ptr, const char* text, std::size_t maxLength)
{
    if (ptr == nullptr)
        return;
    std::strncpy(static_cast<char*>(ptr), text, maxLength);
    static_cast<char*>(ptr)[maxLength] = '\0';
}

} // namespace

QzPluginHost::~QzPluginHost()
{
    unload();
}

bool QzPluginHost::load(const std::string& path, std::string& error)
{
    std::lock_guard<std::mutex> lock(loadingLock());
    release();
    std::string reason;
    if (!module.open(path, reason))
    {
        error = "cannot load plug-in '" + path + "': " + reason;
        return false;
    }
    const QzPluginEntry entry = module.findVstEntry();
    if (entry == nullptr)
    {
        error =
            "'" + path + "' is not a VST 2 plug-in: it has no entry point VSTPluginMain or main";
        release();
        return false;
    }

    gLoadingHost = this;
    AEffect* created = entry(&QzPluginHost::hostCallback);
    gLoadingHost = nullptr;
    if (created == nullptr)
    {
        error = "plug-in '" + path + "' did not start: its entry point returned no effect";
        release();
        return false;
    }
    if (created->magic != kEffectMagic || created->dispatcher == nullptr)
    {
        error = "'" + path + "' returned no valid VST 2 effect (wrong magic)";
        // Without a valid record there is no safe way to close it.
        module.close();
        return false;
    }
    effect = created;
    effect->user = this;
    latency = effect->initialDelay;
    dispatch(effOpen);
    latency = effect->initialDelay;
    return true;
}

void QzPluginHost::unload()
{
    std::lock_guard<std::mutex> lock(loadingLock());
    release();
}

void QzPluginHost::release()
{
    if (effect != nullptr)
    {
        dispatch(effClose);
        effect = nullptr;
    }
    module.close();
    pending.clear();
}

VstIntPtr QzPluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt)
{
    if (effect == nullptr)
        return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string QzPluginHost::dispatchText(VstInt32 opcode, VstInt32 index)
{
    // Plug-ins write more than the interface's limits often enough that the
    // buffer is far larger, and it is terminated whatever they do.
    char text[cTextBufferSize] = {};
    dispatch(opcode, index, 0, text, 0.0f);
    text[cTextBufferSize - 1] = '\0';
    return text;
}

VstIntPtr VSTCALLBACK QzPluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                 VstIntPtr, void* ptr, float)
{
    QzPluginHost* host = effect != nullptr && effect->user != nullptr
                             ? static_cast<QzPluginHost*>(effect->user)
                             : gLoadingHost;
    if (opcode == audioMasterVersion)
        return cHostVersion;
    if (host == nullptr)
        return 0;
    if (opcode == audioMasterIOChanged && effect != nullptr)
    {
        host->latency = effect->initialDelay;
        return 1;
    }
    if (opcode == audioMasterCurrentId)
        return effect != nullptr ? effect->uniqueID : 0;
    return host->answer(opcode, index, ptr);
}

VstIntPtr QzPluginHost::answer(VstInt32 opcode, VstInt32 index, void* ptr)
{
    switch (opcode)
    {
    case audioMasterPinConnected:
        // 0 means connected: both inputs and both outputs carry audio.
        return index >= 0 && index < cChannels ? 0 : 1;
    case audioMasterWantMidi:
        return 1;
    case audioMasterProcessEvents:
        collectEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
        return 0;
    case audioMasterGetCurrentProcessLevel:
        return cProcessLevelOffline;
    case audioMasterGetAutomationState:
        return cAutomationOff;
    case audioMasterGetVendorString:
        copyText(ptr, "QzTympora", kVstMaxVendorStrLen - 1);
        return 1;
    case audioMasterGetProductString:
        copyText(ptr, "qztympora-convert", kVstMaxProductStrLen - 1);
        return 1;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterGetLanguage:
        return cLanguageEnglish;
    case audioMasterCanDo:
        if (ptr != nullptr)
            for (const char* capability : cHostCanDo)
                if (std::strcmp(static_cast<const char*>(ptr), capability) == 0)
                    return 1;
        return 0;
    default:
        // Automation, edit gestures, idle, window sizing, time information:
        // an offline host has nothing to do with them.
        return 0;
    }
}

void QzPluginHost::collectEvents(const VstEvents* events)
{
    if (events == nullptr || events->numEvents <= 0)
        return;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
        QzHostMidiEvent kept;
        kept.blockStart = blockStart;
        kept.deltaFrames = midi->deltaFrames;
        for (int b = 0; b < 3; ++b)
            kept.data[b] = static_cast<std::uint8_t>(midi->midiData[b]);
        kept.latency = latency;
        try
        {
            pending.push_back(kept);
        }
        catch (const std::bad_alloc&)
        {
            lostEvents = true;
        }
    }
}

void QzPluginHost::setSampleRate(float rate)
{
    sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    latency = effect != nullptr ? effect->initialDelay : 0;
}

bool QzPluginHost::acceptsSampleRate(float rate)
{
    constexpr float cProbeRate = 44100.0f;
    setSampleRate(cProbeRate);
    const double before = latency;
    setSampleRate(rate);
    const double after = latency;
    setSampleRate(cProbeRate);
    const double ratio = rate / static_cast<double>(cProbeRate);
    if (ratio > 0.9 && ratio < 1.1)
        return true;
    // Nearer the old latency than the one the new rate would give.
    return !(std::fabs(after - before) < std::fabs(after - before * ratio));
}

void QzPluginHost::setBlockSize(VstInt32 frames)
{
    blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void QzPluginHost::resume()
{
    position = 0;
    blockStart = 0;
    dispatch(effMainsChanged, 0, 1);
    latency = effect != nullptr ? effect->initialDelay : 0;
}

void QzPluginHost::suspend()
{
    blockStart = position;
    dispatch(effMainsChanged, 0, 0);
}

void QzPluginHost::processBlock(float* const inputs[cChannels], float* const outputs[cChannels],
                                VstInt32 frames)
{
    if (effect == nullptr || frames <= 0)
        return;
    float* in[cChannels] = {inputs[0], inputs[1]};
    float* out[cChannels] = {outputs[0], outputs[1]};
    blockStart = position;
    if (effect->processReplacing != nullptr && (effect->flags & effFlagsCanReplacing) != 0)
    {
        effect->processReplacing(effect, in, out, frames);
    }
    else
    {
        // An older plug-in only adds to its outputs.
        for (int c = 0; c < cChannels; ++c)
            std::memset(out[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
        effect->process(effect, in, out, frames);
    }
    position += frames;
}

void QzPluginHost::takeEvents(std::vector<QzHostMidiEvent>& out)
{
    out.swap(pending);
    pending.clear();
}

VstInt32 QzPluginHost::getNumParams() const
{
    return effect != nullptr ? effect->numParams : 0;
}

VstInt32 QzPluginHost::getNumPrograms() const
{
    return effect != nullptr ? effect->numPrograms : 0;
}

VstInt32 QzPluginHost::getUniqueId() const
{
    return effect != nullptr ? effect->uniqueID : 0;
}

bool QzPluginHost::programsAreChunks() const
{
    return effect != nullptr && (effect->flags & effFlagsProgramChunks) != 0;
}

VstInt32 QzPluginHost::getVendorVersion()
{
    return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}

std::string QzPluginHost::getEffectName()
{
    return dispatchText(effGetEffectName, 0);
}

std::string QzPluginHost::getProductString()
{
    return dispatchText(effGetProductString, 0);
}

float QzPluginHost::getParameter(VstInt32 index)
{
    return effect != nullptr ? effect->getParameter(effect, index) : 0.0f;
}

void QzPluginHost::setParameter(VstInt32 index, float value)
{
    if (effect != nullptr)
        effect->setParameter(effect, index, value);
}

std::string QzPluginHost::getParameterName(VstInt32 index)
{
    return dispatchText(effGetParamName, index);
}

std::string QzPluginHost::getParameterLabel(VstInt32 index)
{
    return dispatchText(effGetParamLabel, index);
}

std::string QzPluginHost::getParameterDisplay(VstInt32 index)
{
    return dispatchText(effGetParamDisplay, index);
}

VstInt32 QzPluginHost::getProgram()
{
    return static_cast<VstInt32>(dispatch(effGetProgram));
}

void QzPluginHost::setProgram(VstInt32 program)
{
    dispatch(effSetProgram, 0, program);
}

std::string QzPluginHost::getProgramName()
{
    return dispatchText(effGetProgramName, 0);
}

std::string QzPluginHost::getProgramNameIndexed(VstInt32 index)
{
    char text[cTextBufferSize] = {};
    // The value is the category, -1 for all.
    if (dispatch(effGetProgramNameIndexed, index, -1, text, 0.0f) == 0)
        return std::string();
    text[cTextBufferSize - 1] = '\0';
    return text;
}

void QzPluginHost::setProgramName(const std::string& name)
{
    // The interface's program names hold at most 24 bytes with the
    // terminator; a longer name is cut before the character that would not
    // fit whole.
    char text[kVstMaxProgNameLen] = {};
    const std::string cut = qzCutAtCharacter(name, kVstMaxProgNameLen - 1);
    std::memcpy(text, cut.data(), cut.size());
    dispatch(effSetProgramName, 0, 0, text, 0.0f);
}

VstInt32 QzPluginHost::getChunk(bool preset, const std::uint8_t** data)
{
    void* chunk = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &chunk);
    if (chunk == nullptr || size <= 0 || size > 0x7fffffff)
    {
        *data = nullptr;
        return 0;
    }
    *data = static_cast<const std::uint8_t*>(chunk);
    return static_cast<VstInt32>(size);
}

bool QzPluginHost::setChunk(bool preset, const std::vector<std::uint8_t>& chunk)
{
    if (chunk.empty())
        return false;
    // The plug-in may keep reading the buffer only during the call; a copy
    // keeps the caller's data untouched whatever the plug-in does.
    std::vector<std::uint8_t> copy(chunk);
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                    copy.data()) != 0;
}
