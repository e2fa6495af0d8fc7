#include "QzLv2Plugin.h"

#include "QzNoteEvent.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
const LV2_URID_Map* findUridMap(const LV2_Feature* const* features)
{
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
    {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>(features[i]->data);
    }
    return nullptr;
}
// Control values compared a vector of words at a time (GCC's and Clang's
// vector extension: the target's vector instructions where it has them).
typedef std::uint32_t ControlWords __attribute__((vector_size(16)));
constexpr std::int32_t cWordsPerVector = sizeof(ControlWords) / sizeof(std::uint32_t);
constexpr std::int32_t cControlGroup = 16 * cWordsPerVector;
static_assert(sizeof(float) == sizeof(std::uint32_t), "a control value is one word");
} // namespace

QzLv2Plugin* QzLv2Plugin::create(double sampleRate, const LV2_Feature* const* features)
{
    const LV2_URID_Map* map = findUridMap(features);
    if (map == nullptr)
        return nullptr;
    std::unique_ptr<QzLv2Plugin> face(new (std::nothrow) QzLv2Plugin());
    if (!face)
        return nullptr;
    if (!face->core.setSampleRate(static_cast<float>(sampleRate)))
        return nullptr;
    face->midiEventType = map->map(map->handle, LV2_MIDI__MidiEvent);
    face->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
    face->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    face->chunkKey = map->map(map->handle, cChunkStateUri);
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        face->appliedControls[i] = face->core.getParameter(i);
    return face.release();
}

// Program 0 selected, as the VST 2 face starts.
QzLv2Plugin::QzLv2Plugin() : core(*this)
{
    core.setProgram(0);
}

QzLv2Plugin::~QzLv2Plugin() = default;

void QzLv2Plugin::delayChanged(std::int32_t delay, bool)
{
    delaySamples.store(delay, std::memory_order_relaxed);
}

void QzLv2Plugin::connectPort(std::uint32_t port, void* data)
{
    switch (port)
    {
    case cPortInputLeft:
    case cPortInputRight:
        inputs[port - cPortInputLeft] = static_cast<const float*>(data);
        break;
    case cPortOutputLeft:
    case cPortOutputRight:
        outputs[port - cPortOutputLeft] = static_cast<float*>(data);
        break;
    case cPortMidiOut:
        midiOut = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case cPortLatency:
        latency = static_cast<float*>(data);
        break;
    case cPortMidiIn:
        midiIn = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    default:
        if (port >= cPortFirstParameter && port < cNumOfPorts)
        {
            controls[port - cPortFirstParameter] = static_cast<const float*>(data);
            controlLayoutKnown = false;
        }
        break;
    }
}

void QzLv2Plugin::activate()
{
    // Notes still sounding from before get their note-offs in the next run.
    core.reset();
}

void QzLv2Plugin::findControlLayout()
{
    controlsContiguous = controls[0] != nullptr;
    for (std::int32_t i = 1; i < par_NumOfParams && controlsContiguous; ++i)
        controlsContiguous = controls[i] == controls[0] + i;
    controlLayoutKnown = true;
}

void QzLv2Plugin::applyControlPort(std::int32_t index, float value)
{
    appliedControls[index] = value;
    core.setParameter(index, value);
}

void QzLv2Plugin::applyControlPorts()
{
    if (!controlLayoutKnown)
        findControlLayout();
    if (controlsFollowState)
    {
        // A restored state holds every parameter, also those the host's
        // port values, saved beside it, have not seen change (MIDI
        // assignments, the chunk's program): the ports' values as they
        // stand now count as applied, and only their next changes apply.
        controlsFollowState = false;
        for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        {
            if (controls[i] != nullptr)
                appliedControls[i] = *controls[i];
        }
        return;
    }
    if (!controlsContiguous)
    {
        for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        {
            if (controls[i] != nullptr && *controls[i] != appliedControls[i])
                applyControlPort(i, *controls[i]);
        }
        return;
    }
    // Most hosts keep the control values in one array. Groups of ports are
    // first compared bit for bit, four words at a time, and only a group
    // with a difference is compared port by port as numbers (a NaN, unequal
    // to itself, is applied again only when its bits change; applying the
    // same value twice changes nothing).
    const float* const values = controls[0];
    const std::int32_t vectorEnd = par_NumOfParams - par_NumOfParams % cWordsPerVector;
    for (std::int32_t first = 0; first < vectorEnd; first += cControlGroup)
    {
        const std::int32_t end = std::min(first + cControlGroup, vectorEnd);
        ControlWords difference = {0, 0, 0, 0};
        for (std::int32_t k = first; k < end; k += cWordsPerVector)
        {
            ControlWords port, applied;
            std::memcpy(&port, values + k, sizeof(port));
            std::memcpy(&applied, appliedControls + k, sizeof(applied));
            difference |= port ^ applied;
        }
        if ((difference[0] | difference[1] | difference[2] | difference[3]) == 0)
            continue;
        for (std::int32_t i = first; i < end; ++i)
        {
            if (values[i] != appliedControls[i])
                applyControlPort(i, values[i]);
        }
    }
    for (std::int32_t i = vectorEnd; i < par_NumOfParams; ++i)
    {
        if (values[i] != appliedControls[i])
            applyControlPort(i, values[i]);
    }
}

void QzLv2Plugin::readMidiInput()
{
    if (midiIn == nullptr || midiIn->atom.type != sequenceType)
        return;
    inputBlock.numEvents = 0;
    LV2_ATOM_SEQUENCE_FOREACH(midiIn, event)
    {
        if (event->body.type != midiEventType || event->body.size == 0 || event->body.size > 3)
            continue;
        if (inputBlock.numEvents == cMaxNumOfInputEvents)
        {
            core.processEvents(inputBlock.asVstEvents());
            inputBlock.numEvents = 0;
        }
        VstMidiEvent& midi = inputEvents[inputBlock.numEvents];
        std::memset(&midi, 0, sizeof(midi));
        midi.type = kVstMidiType;
        midi.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent) - 2 * sizeof(VstInt32));
        midi.deltaFrames = static_cast<VstInt32>(event->time.frames);
        std::memcpy(midi.midiData, event + 1, event->body.size);
        inputBlock.events[inputBlock.numEvents++] = reinterpret_cast<VstEvent*>(&midi);
    }
    if (inputBlock.numEvents > 0)
        core.processEvents(inputBlock.asVstEvents());
}

void QzLv2Plugin::run(std::uint32_t sampleCount)
{
    applyControlPorts();
    readMidiInput();
    if (midiOut != nullptr)
    {
        // The host gives the capacity in the atom's size; the plug-in hands
        // back a sequence of its events, or (with no room for even the
        // sequence's header) an empty atom.
        const std::uint32_t capacity = midiOut->atom.size;
        midiOutCapacity = 0;
        midiOut->atom.size = 0;
        if (capacity >= sizeof(LV2_Atom_Sequence_Body))
        {
            midiOutCapacity = capacity;
            midiOut->atom.type = sequenceType;
            midiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
            midiOut->body.unit = 0;
            midiOut->body.pad = 0;
        }
    }
    if (noteOffsPending)
        writePendingNoteOffs();
    // Both stereo pins are part of the description; a host connects all.
    if (inputs[0] != nullptr && inputs[1] != nullptr && outputs[0] != nullptr &&
        outputs[1] != nullptr)
        core.processBlock<false>(inputs, outputs, static_cast<std::int32_t>(sampleCount), 3, 3);
    if (latency != nullptr)
        *latency = static_cast<float>(delaySamples.load(std::memory_order_relaxed));
}

bool QzLv2Plugin::writeNoteEvent(const QzNoteEvent& note, std::int32_t deltaFrames)
{
    constexpr std::uint32_t cMessageSize = 3;
    // Events in a sequence start at multiples of 8 bytes.
    constexpr std::uint32_t cNeeded = (sizeof(LV2_Atom_Event) + cMessageSize + 7u) & ~7u;
    if (midiOut == nullptr || midiOut->atom.size + cNeeded > midiOutCapacity)
        return false;
    LV2_Atom_Event header;
    header.time.frames = deltaFrames;
    header.body.type = midiEventType;
    header.body.size = cMessageSize;
    const int status = (note.isNoteOn != 0 ? LV2_MIDI_MSG_NOTE_ON : LV2_MIDI_MSG_NOTE_OFF) +
                       ((note.channel - 1) & 0x0f);
    const std::uint8_t message[cMessageSize] = {static_cast<std::uint8_t>(status),
                                                static_cast<std::uint8_t>(note.note & 0x7f),
                                                static_cast<std::uint8_t>(note.velocity & 0x7f)};
    // The body follows the atom header; the events follow one another.
    std::uint8_t* const place =
        reinterpret_cast<std::uint8_t*>(midiOut) + sizeof(LV2_Atom) + midiOut->atom.size;
    std::memcpy(place, &header, sizeof(header));
    std::memcpy(place + sizeof(header), message, cMessageSize);
    midiOut->atom.size += cNeeded;
    return true;
}

void QzLv2Plugin::queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                                  std::int32_t deltaFrames)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        const QzNoteEvent& note = noteEvents[n];
        const std::uint16_t channelBit =
            static_cast<std::uint16_t>(1u << ((note.channel - 1) & 0x0f));
        std::uint16_t& sounding = soundingNotes[note.note & 0x7f];
        if (note.isNoteOn != 0)
        {
            // A note-on the output has no room for is dropped, and with it
            // its note-off.
            if (writeNoteEvent(note, deltaFrames))
                sounding = static_cast<std::uint16_t>(sounding | channelBit);
            continue;
        }
        if ((sounding & channelBit) == 0)
            continue;
        sounding = static_cast<std::uint16_t>(sounding & ~channelBit);
        // The note-off of a note that went out is never lost: without room
        // now, it goes out first in the next run.
        if (!writeNoteEvent(note, deltaFrames))
        {
            pendingNoteOffs[note.note & 0x7f] |= channelBit;
            noteOffsPending = true;
        }
    }
}

void QzLv2Plugin::writePendingNoteOffs()
{
    noteOffsPending = false;
    for (int key = 0; key < cNumOfNoteNumbers; ++key)
    {
        for (int channel = 0; channel < 16 && pendingNoteOffs[key] != 0; ++channel)
        {
            const std::uint16_t channelBit = static_cast<std::uint16_t>(1u << channel);
            if ((pendingNoteOffs[key] & channelBit) == 0)
                continue;
            const QzNoteEvent noteOff = {0, static_cast<std::uint8_t>(key), cNoteOffVelocity,
                                         static_cast<std::uint8_t>(channel + 1)};
            if (!writeNoteEvent(noteOff, 0))
            {
                noteOffsPending = true;
                return;
            }
            pendingNoteOffs[key] = static_cast<std::uint16_t>(pendingNoteOffs[key] & ~channelBit);
        }
    }
}

LV2_State_Status QzLv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    void* data = nullptr;
    const VstInt32 size = core.getChunk(&data, false);
    if (size <= 0 || data == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    return store(handle, chunkKey, data, static_cast<std::size_t>(size), chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status QzLv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* data = retrieve(handle, chunkKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != chunkType || size == 0 || size > 0x7fffffff)
        return LV2_STATE_ERR_BAD_TYPE;
    // The plug-in reads from a buffer of its own caller's.
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(data),
                                   static_cast<const std::uint8_t*>(data) + size);
    if (!core.setChunk(copy.data(), static_cast<std::int32_t>(size), false))
        return LV2_STATE_ERR_UNKNOWN;
    controlsFollowState = true;
    return LV2_STATE_SUCCESS;
}
