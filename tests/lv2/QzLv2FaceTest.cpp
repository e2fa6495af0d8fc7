// The LV2 face driven directly, as an LV2 host drives it: controllers on the
// MIDI input drive the parameters assigned to them, and the assignments
// travel with the state.
#include "QzDrumSignal.h"
#include "QzLv2Plugin.h"
#include "QzNoteLedger.h"
#include "QzSettingsChunk.h"
#include "QzTymporaCore.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct TestUridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, &TestUridMap::mapUri};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[2] = {&mapFeature, nullptr};
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<TestUridMap*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
    LV2_URID operator()(const char* uri) { return map.map(map.handle, uri); }
};

// A face with every port connected to buffers of its own.
struct ConnectedFace
{
    explicit ConnectedFace(TestUridMap& uris) : uris(uris)
    {
        face.reset(QzLv2Plugin::create(44100.0, uris.features));
        if (!face)
            return;
        for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        {
            controls[static_cast<size_t>(i)] = face->getCore().getParameter(i);
            face->connectPort(QzLv2Plugin::cPortFirstParameter + static_cast<std::uint32_t>(i),
                              &controls[static_cast<size_t>(i)]);
        }
        face->connectPort(QzLv2Plugin::cPortInputLeft, silence.data());
        face->connectPort(QzLv2Plugin::cPortInputRight, silence.data());
        face->connectPort(QzLv2Plugin::cPortOutputLeft, out.data());
        face->connectPort(QzLv2Plugin::cPortOutputRight, out.data());
        face->connectPort(QzLv2Plugin::cPortLatency, &latency);
        face->connectPort(QzLv2Plugin::cPortMidiIn, midiIn.data());
        face->connectPort(QzLv2Plugin::cPortMidiOut, midiOut.data());
        face->activate();
    }

    // Runs 64 samples with the MIDI messages on the input, each at frame 0.
    void run(const std::vector<std::vector<std::uint8_t>>& messages)
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(midiIn.data());
        in->atom.type = uris(LV2_ATOM__Sequence);
        in->atom.size = sizeof(LV2_Atom_Sequence_Body);
        in->body.unit = 0;
        in->body.pad = 0;
        for (const auto& message : messages)
        {
            auto* event = reinterpret_cast<LV2_Atom_Event*>(
                reinterpret_cast<std::uint8_t*>(&in->body) + in->atom.size);
            event->time.frames = 0;
            event->body.type = uris(LV2_MIDI__MidiEvent);
            event->body.size = static_cast<std::uint32_t>(message.size());
            std::memcpy(event + 1, message.data(), message.size());
            in->atom.size += (sizeof(LV2_Atom_Event) + event->body.size + 7u) & ~7u;
        }
        auto* outSequence = reinterpret_cast<LV2_Atom_Sequence*>(midiOut.data());
        outSequence->atom.type = uris(LV2_ATOM__Chunk);
        outSequence->atom.size =
            static_cast<std::uint32_t>(midiOut.size() * sizeof(std::uint64_t) - sizeof(LV2_Atom));
        face->run(64);
    }

    // A note as the output sequence carried it, at its sample in the whole
    // run.
    struct Note
    {
        long at;
        std::uint8_t status, note, velocity;
        bool operator==(const Note& o) const
        {
            return at == o.at && status == o.status && note == o.note && velocity == o.velocity;
        }
    };

    // Runs the signal through the face in runs of 64 samples, run k with an
    // output sequence of capacityBytes(k) (the body's bytes the host
    // offers), and returns the notes in their order.
    template <typename Capacity>
    std::vector<Note> runSignal(const std::vector<float>& signal, Capacity capacityBytes)
    {
        std::vector<Note> notes;
        constexpr std::size_t cRun = 64;
        auto* outSequence = reinterpret_cast<LV2_Atom_Sequence*>(midiOut.data());
        face->connectPort(QzLv2Plugin::cPortMidiIn, nullptr);
        for (std::size_t first = 0; first + cRun <= signal.size(); first += cRun)
        {
            face->connectPort(QzLv2Plugin::cPortInputLeft,
                              const_cast<float*>(signal.data() + first));
            face->connectPort(QzLv2Plugin::cPortInputRight,
                              const_cast<float*>(signal.data() + first));
            outSequence->atom.type = uris(LV2_ATOM__Chunk);
            const std::uint32_t capacity = capacityBytes(first / cRun);
            outSequence->atom.size = capacity;
            face->run(cRun);
            if (capacity < sizeof(LV2_Atom_Sequence_Body))
            {
                EXPECT_EQ(outSequence->atom.size, 0u) << "no room, yet something written";
                continue;
            }
            EXPECT_EQ(outSequence->atom.type, uris(LV2_ATOM__Sequence));
            EXPECT_LE(outSequence->atom.size, capacity);
            LV2_ATOM_SEQUENCE_FOREACH(outSequence, event)
            {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
                notes.push_back({static_cast<long>(first) + static_cast<long>(event->time.frames),
                                 bytes[0], bytes[1], bytes[2]});
            }
        }
        face->connectPort(QzLv2Plugin::cPortInputLeft, silence.data());
        face->connectPort(QzLv2Plugin::cPortInputRight, silence.data());
        face->connectPort(QzLv2Plugin::cPortMidiIn, midiIn.data());
        return notes;
    }

    TestUridMap& uris;
    std::unique_ptr<QzLv2Plugin> face;
    std::vector<float> controls = std::vector<float>(par_NumOfParams);
    std::vector<float> silence = std::vector<float>(64, 0.0f);
    std::vector<float> out = std::vector<float>(64);
    float latency = 0.0f;
    std::vector<std::uint64_t> midiIn = std::vector<std::uint64_t>(8192);
    std::vector<std::uint64_t> midiOut = std::vector<std::uint64_t>(1024);
};

// What a host's state store keeps: one property.
struct StoredProperty
{
    std::uint32_t key = 0;
    std::vector<std::uint8_t> value;
    std::uint32_t type = 0;
    int stores = 0;
};

LV2_State_Status storeProperty(LV2_State_Handle handle, std::uint32_t key, const void* value,
                               size_t size, std::uint32_t type, std::uint32_t)
{
    auto* stored = static_cast<StoredProperty*>(handle);
    stored->key = key;
    stored->value.assign(static_cast<const std::uint8_t*>(value),
                         static_cast<const std::uint8_t*>(value) + size);
    stored->type = type;
    ++stored->stores;
    return LV2_STATE_SUCCESS;
}

const void* retrieveProperty(LV2_State_Handle handle, std::uint32_t key, size_t* size,
                             std::uint32_t* type, std::uint32_t* flags)
{
    auto* stored = static_cast<StoredProperty*>(handle);
    if (key != stored->key)
        return nullptr;
    *size = stored->value.size();
    *type = stored->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return stored->value.data();
}

constexpr std::uint8_t cControlChange = 0xb0;

TEST(QzLv2Face, MidiInputDrivesAssignedParametersAndTheAssignmentsTravelWithTheState)
{
    TestUridMap uris;
    ConnectedFace first(uris);
    ASSERT_TRUE(first.face);
    first.face->getCore().getSettings()->assign(
        par_AudioOutputGain, QzSettingsChunk::cEventTypeController, 9, 7, 0, 0, 0, 0, 0.0f, 0.0f);

    struct Case
    {
        std::vector<std::vector<std::uint8_t>> messages;
        float gain; // the normalised output gain after the run
    };
    const std::uint8_t channel10 = cControlChange | 9;
    const Case cases[] = {
        {{{channel10, 7, 127}}, 1.0f},
        {{{channel10, 7, 0}}, 0.0f},
        // Another controller or channel is not assigned.
        {{{channel10, 8, 127}, {cControlChange | 3, 7, 127}}, 0.0f},
        // Several in one run: the last one holds.
        {{{channel10, 7, 127}, {channel10, 7, 0}, {channel10, 7, 127}}, 1.0f},
    };
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        first.run(cases[c].messages);
        EXPECT_EQ(first.face->getCore().getParameter(par_AudioOutputGain), cases[c].gain)
            << "case " << c;
    }

    StoredProperty stored;
    ASSERT_EQ(first.face->save(storeProperty, &stored), LV2_STATE_SUCCESS);
    EXPECT_EQ(stored.stores, 1);
    EXPECT_EQ(stored.type, uris(LV2_ATOM__Chunk));

    ConnectedFace second(uris);
    ASSERT_TRUE(second.face);
    ASSERT_EQ(second.face->restore(retrieveProperty, &stored), LV2_STATE_SUCCESS);
    EXPECT_EQ(second.face->getCore().getParameter(par_AudioOutputGain), 1.0f);
    second.run({{channel10, 7, 0}});
    EXPECT_EQ(second.face->getCore().getParameter(par_AudioOutputGain), 0.0f)
        << "the restored instance lost the controller assignment";

    // A state without the chunk, or with a chunk of another type, changes nothing.
    StoredProperty other = stored;
    other.key = uris("urn:other");
    EXPECT_EQ(second.face->restore(retrieveProperty, &other), LV2_STATE_ERR_NO_PROPERTY);
    other = stored;
    other.type = uris(LV2_ATOM__String);
    EXPECT_EQ(second.face->restore(retrieveProperty, &other), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(second.face->getCore().getParameter(par_AudioOutputGain), 0.0f);
}

// The bytes one MIDI event takes in a sequence.
constexpr std::uint32_t cEventBytes = (sizeof(LV2_Atom_Event) + 3 + 7) & ~7u;

bool isNoteOn(std::uint8_t status)
{
    return (status & 0xf0) == LV2_MIDI_MSG_NOTE_ON;
}

// Chords of drums, then a second of silence for the last note-offs.
std::vector<float> chords()
{
    std::vector<QzToneHit> hits;
    for (double t = 0.05; t < 1.5; t += 0.125)
        for (double frequency : {60.0, 200.0, 4000.0})
            hits.push_back({t, 0.9f, frequency, 0.03});
    return qzToneHits(44100.0f, hits, 2.5);
}

constexpr std::uint32_t cHeaderBytes = sizeof(LV2_Atom_Sequence_Body);

TEST(QzLv2Face, EveryNoteOnThatGoesOutGetsItsNoteOffWhenTheOutputIsFull)
{
    TestUridMap uris;
    const std::vector<float> signal = chords();
    constexpr int cFullMix = 2; // the bank's program 1
    constexpr std::uint32_t cRoomForAll = cHeaderBytes + 1024 * cEventBytes;
    ConnectedFace reference(uris);
    ASSERT_TRUE(reference.face);
    reference.face->getCore().setProgram(cFullMix);
    const auto expected = reference.runSignal(signal, [](std::size_t) { return cRoomForAll; });
    // The fixture must give runs with two notes, or one note's room never
    // overflows.
    bool twoInARun = false;
    for (std::size_t i = 1; i < expected.size(); ++i)
        twoInARun = twoInARun || expected[i].at / 64 == expected[i - 1].at / 64;
    ASSERT_TRUE(twoInARun) << "no run of the fixture has two notes";

    struct Case
    {
        const char* name;
        std::uint32_t evenRuns, oddRuns; // bytes offered in the runs
    };
    const Case cases[] = {
        {"room for every note", cRoomForAll, cRoomForAll},
        {"room for one note a run", cHeaderBytes + cEventBytes, cHeaderBytes + cEventBytes},
        {"room for one note but a byte", cHeaderBytes + cEventBytes - 1,
         cHeaderBytes + cEventBytes - 1},
        {"room in every other run", cHeaderBytes, cHeaderBytes + 2 * cEventBytes},
        {"no header in every other run", 4, cRoomForAll},
        {"room for the header only", cHeaderBytes, cHeaderBytes},
        {"no room for the header", 4, 4},
    };
    for (const Case& c : cases)
    {
        ConnectedFace face(uris);
        ASSERT_TRUE(face.face);
        face.face->getCore().setProgram(cFullMix);
        const auto notes = face.runSignal(signal, [&](std::size_t run)
                                          { return run % 2 == 0 ? c.evenRuns : c.oddRuns; });
        QzNoteLedger ledger;
        for (const auto& n : notes)
        {
            VstMidiEvent midi{};
            midi.midiData[0] = static_cast<char>(n.status);
            midi.midiData[1] = static_cast<char>(n.note);
            midi.midiData[2] = static_cast<char>(n.velocity);
            ledger.take(midi, n.at);
        }
        EXPECT_EQ(ledger.firstFault(), "") << c.name;
        EXPECT_EQ(ledger.soundingCount(), 0u) << c.name << ": notes left sounding";
        // The note-ons that went out are the reference's, in order, each at
        // its sample; a note-off comes at its sample or, when it waited for
        // room, at the start of a later run.
        std::size_t r = 0;
        long noteOns = 0, waitedNoteOffs = 0;
        for (const auto& n : notes)
        {
            if (!isNoteOn(n.status))
            {
                const bool onTime =
                    std::find(expected.begin(), expected.end(), n) != expected.end();
                EXPECT_TRUE(onTime || n.at % 64 == 0) << c.name << ": a note-off at " << n.at;
                waitedNoteOffs += onTime ? 0 : 1;
                continue;
            }
            ++noteOns;
            while (r < expected.size() && !(expected[r] == n))
                ++r;
            EXPECT_LT(r, expected.size())
                << c.name << ": a note-on the reference has not, at " << n.at;
        }
        const std::uint32_t least = std::min(c.evenRuns, c.oddRuns);
        const std::uint32_t most = std::max(c.evenRuns, c.oddRuns);
        if (least == cRoomForAll)
        {
            EXPECT_EQ(notes, expected) << c.name;
        }
        if (most < cHeaderBytes + cEventBytes)
        {
            EXPECT_EQ(noteOns, 0) << c.name;
        }
        else
        {
            EXPECT_GT(noteOns, 0) << c.name;
        }
        // With no room at all in every other run, note-offs wait.
        if (least < cHeaderBytes + cEventBytes && most >= cHeaderBytes + cEventBytes)
        {
            EXPECT_GT(waitedNoteOffs, 0) << c.name;
        }
    }
}

// A session keeps the host's port values beside the state; where the
// plug-in's values moved without the ports (a MIDI assignment), the state's
// values hold after the restore, and the ports apply again when they change.
TEST(QzLv2Face, RestoredStateHoldsOverTheHostsStalePortValues)
{
    TestUridMap uris;
    ConnectedFace first(uris);
    ASSERT_TRUE(first.face);
    const std::int32_t gain = par_AudioOutputGain;
    first.face->getCore().getSettings()->assign(gain, QzSettingsChunk::cEventTypeController, 9, 7,
                                                0, 0, 0, 0, 0.0f, 0.0f);
    first.controls[gain] = 0.25f;
    first.run({});
    ASSERT_EQ(first.face->getCore().getParameter(gain), 0.25f);
    first.run({{cControlChange | 9, 7, 127}});
    ASSERT_EQ(first.face->getCore().getParameter(gain), 1.0f);
    StoredProperty stored;
    ASSERT_EQ(first.face->save(storeProperty, &stored), LV2_STATE_SUCCESS);

    // The host restores its port values (0.25, as it last set them) and the
    // state.
    ConnectedFace second(uris);
    ASSERT_TRUE(second.face);
    second.controls[gain] = first.controls[gain];
    ASSERT_EQ(second.face->restore(retrieveProperty, &stored), LV2_STATE_SUCCESS);
    second.run({});
    EXPECT_EQ(second.face->getCore().getParameter(gain), 1.0f)
        << "the host's stale port value overrode the restored state";
    second.controls[gain] = 0.5f;
    second.run({});
    EXPECT_EQ(second.face->getCore().getParameter(gain), 0.5f)
        << "a port change after the restore did not apply";

    // A refused state leaves the ports applying as before.
    StoredProperty other = stored;
    other.type = uris(LV2_ATOM__String);
    ASSERT_EQ(second.face->restore(retrieveProperty, &other), LV2_STATE_ERR_BAD_TYPE);
    second.controls[gain] = 0.75f;
    second.run({});
    EXPECT_EQ(second.face->getCore().getParameter(gain), 0.75f);
}

// Hosts keep control values in one array or apart; in both, a changed port
// applies and no other does, wherever it lies among the ports.
TEST(QzLv2Face, ChangedControlPortsApplyInEitherLayout)
{
    TestUridMap uris;
    const std::int32_t last = par_NumOfParams - 1;
    const std::int32_t indices[] = {0, 3, 4, 63, 64, 65, last - 3, last - 2, last};
    for (bool apart : {false, true})
    {
        ConnectedFace face(uris);
        ASSERT_TRUE(face.face);
        // Apart: every port in a cell of its own, every other cell unused.
        std::vector<float> cells(2 * par_NumOfParams);
        std::vector<float>& values = face.controls;
        if (apart)
        {
            for (std::int32_t i = 0; i < par_NumOfParams; ++i)
            {
                cells[2 * i] = values[i];
                face.face->connectPort(QzLv2Plugin::cPortFirstParameter + i, &cells[2 * i]);
            }
        }
        auto port = [&](std::int32_t i) -> float& { return apart ? cells[2 * i] : values[i]; };
        const QzTriggerEngine& engine = face.face->getCore().getEngine();
        for (std::int32_t index : indices)
        {
            // A value the parameter stores as it is, unlike its current one.
            const float was = port(index);
            float changed = engine.renormalize(index, was < 0.5f ? 1.0f : 0.0f);
            ASSERT_NE(changed, was) << index;
            port(index) = changed;
            face.run({});
            for (std::int32_t i = 0; i < par_NumOfParams; ++i)
                ASSERT_EQ(face.face->getCore().getParameter(i), engine.renormalize(i, port(i)))
                    << (apart ? "apart" : "one array") << ": port " << i << " after changing "
                    << index;
        }
    }
}

TEST(QzLv2Face, RefusesRatesTheEngineCannotServe)
{
    TestUridMap uris;
    for (double rate : {1000.0, 2000000.0})
        EXPECT_EQ(QzLv2Plugin::create(rate, uris.features), nullptr) << rate;
    std::unique_ptr<QzLv2Plugin> served(QzLv2Plugin::create(48000.0, uris.features));
    EXPECT_TRUE(served);
}
} // namespace
