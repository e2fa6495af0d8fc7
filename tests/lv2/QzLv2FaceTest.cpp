// The LV2 face driven directly, as an LV2 host drives it: controllers on the
// MIDI input drive the parameters assigned to them, and the assignments
// travel with the state.
#include "QzLv2Plugin.h"
#include "QzSettingsChunk.h"
#include "QzTymporaCore.h"

#include <gtest/gtest.h>
#include <lv2/midi/midi.h>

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

TEST(QzLv2Face, RefusesRatesTheEngineCannotServe)
{
    TestUridMap uris;
    for (double rate : {1000.0, 2000000.0})
        EXPECT_EQ(QzLv2Plugin::create(rate, uris.features), nullptr) << rate;
    std::unique_ptr<QzLv2Plugin> served(QzLv2Plugin::create(48000.0, uris.features));
    EXPECT_TRUE(served);
}
} // namespace
