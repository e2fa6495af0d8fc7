// The LV2 bundle as an LV2 host finds it through lilv (the reference host
// library): its ports and presets against the VST 2 module's parameters and
// programs, the demo recording through both faces (notes, latency and audio
// identical), and the settings carried by the state extension.
#include "QzAudioReader.h"
#include "QzPluginHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Loads the built bundle into a lilv world and the VST 2 module into an in-process host, then
// holds one against the other. A fixture owns the world, the URID map and the VST 2 host, and its
// two run helpers push the same samples through each face in the same sequence of block sizes, so
// their notes, per-block latencies and audio can be compared one to one. Control values reach an
// LV2 instance only through memory connected to its ports, so a value written there counts from
// the next run. Metadata tests need no instance; the audio and state tests make theirs locally,
// and these are gone before the world is freed.
const char* const cPluginUri = "urn:qztympora:lv2:qztympora";
constexpr double cSampleRate = 44100.0;
// Ports 0 to 6 are fixed and parameter i sits on port 7 + i, so parameter 7 is port 14. The tests
// turn a VST 2 parameter index into an LV2 port by this offset alone, which ties the two orders
// together.
constexpr std::uint32_t cFirstParameterPort = 7;
constexpr std::uint32_t cMidiInPort = 6;
constexpr std::uint32_t cMidiOutPort = 4;
constexpr std::uint32_t cLatencyPort = 5;

// The URID map a host offers: URIs numbered from 1 in the order asked.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &UridMap::mapUri};
    LV2_URID_Unmap unmap{this, &UridMap::unmapUrid};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    // LV2 hosts end a feature array with a null pointer; plug-ins walk it until they meet that
    // entry.
    const LV2_Feature* features[3] = {&mapFeature, &unmapFeature, nullptr};

    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        auto found = self->ids.find(uri);
        if (found != self->ids.end())
            return found->second;
        // The URI is stored first, so the new size is its ID: the first URI gets 1 and lies at
        // index 0. ID 0 stays unused, as LV2 reserves it for failure.
        self->uris.push_back(uri);
        return self->ids[uri] = static_cast<LV2_URID>(self->uris.size());
    }
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto* self = static_cast<UridMap*>(handle);
        // An ID of 0 or one past the last handed out gives null; ID 1 reads index 0.
        return urid >= 1 && urid <= self->uris.size() ? self->uris[urid - 1].c_str() : nullptr;
    }
};

struct Note
{
    // Counted from the start of the whole run, not of the block, so notes of both faces compare
    // directly.
    std::int64_t frame;
    std::array<std::uint8_t, 3> data;
    bool operator==(const Note& o) const { return frame == o.frame && data == o.data; }
};

struct FaceRun
{
    std::vector<Note> notes;
    std::vector<float> left, right;
    std::vector<float> latencies; // per block
};

// Block sizes the runs cycle through: uneven, smaller and larger than the
// engine's run of samples.
const std::uint32_t cBlockSizes[] = {512, 37, 1000, 64, 1};

class QzLv2HostTest : public ::testing::Test
{
protected:
    // A fatal assertion here skips the test body, but TearDown still runs. The plug-in pointer
    // belongs to the world and is not freed by itself.
    void SetUp() override
    {
        world = lilv_world_new();
        // The closing slash is required: lilv takes the URI as that of a directory and resolves
        // the bundle's files against it.
        const std::string bundleUri = std::string("file://") + QZ_LV2_BUNDLE + "/";
        LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, cPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr) << "the bundle at " << QZ_LV2_BUNDLE << " holds no plug-in";
        std::string error;
        ASSERT_TRUE(vst.load(QZ_PLUGIN_BINARY, error)) << error;
    }
    void TearDown() override
    {
        vst.unload();
        lilv_world_free(world);
    }

    LilvNode* uriNode(const char* uri) { return lilv_new_uri(world, uri); }
    bool portIs(const LilvPort* port, const char* classUri)
    {
        LilvNode* node = uriNode(classUri);
        const bool is = lilv_port_is_a(plugin, port, node);
        lilv_node_free(node);
        return is;
    }

    // Splits the recording into two channels of equal length. The assertions only leave this
    // helper, not the test, so a caller has to check HasFailure() afterwards.
    void readDemo(std::vector<float>& left, std::vector<float>& right)
    {
        QzAudioReader reader;
        std::string error;
        ASSERT_TRUE(reader.open(QZ_DEMO_RECORDING, error)) << error;
        ASSERT_EQ(reader.getSampleRate(), static_cast<int>(cSampleRate));
        const int channels = reader.getChannels();
        std::vector<float> buffer(4096 * static_cast<size_t>(channels));
        long frames = 0;
        while ((frames = reader.read(buffer.data(), 4096, error)) > 0)
        {
            for (long i = 0; i < frames; ++i)
            {
                left.push_back(buffer[static_cast<size_t>(i * channels)]);
                // A mono recording feeds the same sample to both sides; with more than two
                // channels the first two are taken. For stereo, frame 5 gives samples 10 and 11.
                right.push_back(buffer[static_cast<size_t>(i * channels + (channels > 1 ? 1 : 0))]);
            }
        }
        // The loop ends on zero or on a negative count; only zero passes as the end of the
        // recording.
        ASSERT_EQ(frames, 0) << error;
    }

    // Plays the input through the VST 2 module with whatever program is set at the time. Both
    // inputs must have the same length, as only the left one sets the number of frames.
    FaceRun runVst(const std::vector<float>& left, const std::vector<float>& right)
    {
        FaceRun run;
        run.left.resize(left.size());
        run.right.resize(right.size());
        vst.setSampleRate(static_cast<float>(cSampleRate));
        // The largest block the loop sends, announced before processing resumes.
        vst.setBlockSize(1000);
        vst.resume();
        size_t at = 0;
        for (size_t b = 0; at < left.size(); ++b)
        {
            // The last block is cut to the frames that remain, so neither input nor output is
            // passed beyond its end.
            const std::uint32_t size =
                std::min<std::uint32_t>(cBlockSizes[b % std::size(cBlockSizes)],
                                        static_cast<std::uint32_t>(left.size() - at));
            float* in[2] = {const_cast<float*>(&left[at]), const_cast<float*>(&right[at])};
            float* out[2] = {&run.left[at], &run.right[at]};
            vst.processBlock(in, out, static_cast<VstInt32>(size));
            run.latencies.push_back(static_cast<float>(vst.getLatency()));
            at += size;
        }
        // The events are taken once, after the last block. Each carries the start of its block,
        // which turns its offset into a position in the run.
        std::vector<QzHostMidiEvent> events;
        vst.takeEvents(events);
        for (const QzHostMidiEvent& e : events)
            run.notes.push_back({e.blockStart + e.deltaFrames, {e.data[0], e.data[1], e.data[2]}});
        return run;
    }

    // Collects the MIDI events of the output sequence after a run.
    void collectMidi(const LV2_Atom_Sequence* sequence, std::int64_t blockStart,
                     std::vector<Note>& notes)
    {
        // prepareMidi leaves the type as a chunk, so finding a sequence here shows that the
        // plug-in wrote the buffer in this run.
        EXPECT_EQ(sequence->atom.type, urids.map.map(&urids, LV2_ATOM__Sequence));
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
        {
            EXPECT_EQ(event->body.type, urids.map.map(&urids, LV2_MIDI__MidiEvent));
            ASSERT_EQ(event->body.size, 3u);
            // The MIDI bytes follow the event header directly in memory. An event at frame 10 of
            // the block that starts at 549 is stored as frame 559.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
            notes.push_back({blockStart + event->time.frames, {bytes[0], bytes[1], bytes[2]}});
        }
    }

    // A running LV2 instance with its ports connected to buffers of this
    // object; control ports hold their defaults.
    struct Instance
    {
        LilvInstance* instance = nullptr;
        // One slot per port, indexed by port number, so the slots below 7 stay unused. The vector
        // must not be resized once ports are connected, since the plug-in holds pointers into it.
        std::vector<float> controls;
        // A value no real latency has, so a plug-in that never writes the port fails the
        // comparison with the VST 2 latencies.
        float latency = -1.0f;
        // Made of 64-bit words because LV2 atoms must be aligned to 8 bytes; 8192 words give 65536
        // bytes.
        std::vector<std::uint64_t> midi = std::vector<std::uint64_t>(8192);
        ~Instance() { lilv_instance_free(instance); }
    };

    // Connects the ports whose memory stays put for the instance's whole life. The audio ports are
    // left to the caller, as their addresses change from block to block. Returns null when the
    // plug-in refuses to start. The instance lives on the heap, so the connected addresses survive
    // the return.
    std::unique_ptr<Instance> instantiate()
    {
        auto made = std::make_unique<Instance>();
        made->instance = lilv_plugin_instantiate(plugin, cSampleRate, urids.features);
        if (made->instance == nullptr)
            return nullptr;
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        made->controls.resize(ports);
        for (std::uint32_t p = cFirstParameterPort; p < ports; ++p)
        {
            LilvNode* def = nullptr;
            lilv_port_get_range(plugin, lilv_plugin_get_port_by_index(plugin, p), &def, nullptr,
                                nullptr);
            made->controls[p] = lilv_node_as_float(def);
            lilv_node_free(def);
            lilv_instance_connect_port(made->instance, p, &made->controls[p]);
        }
        lilv_instance_connect_port(made->instance, cLatencyPort, &made->latency);
        lilv_instance_connect_port(made->instance, cMidiOutPort, made->midi.data());
        return made;
    }

    // Needed before every run: the plug-in replaces this header with its own sequence header, and
    // the room left in the buffer has to be stated anew.
    void prepareMidi(Instance& instance)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(instance.midi.data());
        // An atom's size leaves out its own 8-byte header: 65536 - 8 = 65528 bytes are on offer.
        sequence->atom.size = static_cast<std::uint32_t>(
            instance.midi.size() * sizeof(std::uint64_t) - sizeof(LV2_Atom));
        sequence->atom.type = urids.map.map(&urids, LV2_ATOM__Chunk);
    }

    // The counterpart of runVst, with the same block cutting. It activates the instance but leaves
    // it active, so a caller that wants a restart must deactivate it first.
    FaceRun runLv2(Instance& instance, const std::vector<float>& left,
                   const std::vector<float>& right)
    {
        FaceRun run;
        run.left.resize(left.size());
        run.right.resize(right.size());
        lilv_instance_activate(instance.instance);
        size_t at = 0;
        for (size_t b = 0; at < left.size(); ++b)
        {
            const std::uint32_t size =
                std::min<std::uint32_t>(cBlockSizes[b % std::size(cBlockSizes)],
                                        static_cast<std::uint32_t>(left.size() - at));
            // A port takes one address, so the audio ports are moved along the recording before
            // each block.
            lilv_instance_connect_port(instance.instance, 0, const_cast<float*>(&left[at]));
            lilv_instance_connect_port(instance.instance, 1, const_cast<float*>(&right[at]));
            lilv_instance_connect_port(instance.instance, 2, &run.left[at]);
            lilv_instance_connect_port(instance.instance, 3, &run.right[at]);
            prepareMidi(instance);
            lilv_instance_run(instance.instance, size);
            // Read before the next block, which reuses the same MIDI buffer.
            collectMidi(reinterpret_cast<const LV2_Atom_Sequence*>(instance.midi.data()),
                        static_cast<std::int64_t>(at), run.notes);
            run.latencies.push_back(instance.latency);
            at += size;
        }
        return run;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    // One map serves the instances, the states and the checks on atom types, so a URI has the same
    // number in all of them.
    UridMap urids;
    QzPluginHost vst;
};

TEST_F(QzLv2HostTest, PortsMatchTheVst2Parameters)
{
    const VstInt32 parameters = vst.getNumParams();
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin),
              cFirstParameterPort + static_cast<std::uint32_t>(parameters));

    struct FixedPort
    {
        std::uint32_t index;
        const char* symbol;
        const char* kind;
        bool input;
    };
    // The indices are written out because runLv2 connects ports 0 to 3 by number; a reordered
    // bundle fails here rather than as odd audio.
    const FixedPort fixed[] = {
        {0, "in_left", LILV_URI_AUDIO_PORT, true},   {1, "in_right", LILV_URI_AUDIO_PORT, true},
        {2, "out_left", LILV_URI_AUDIO_PORT, false}, {3, "out_right", LILV_URI_AUDIO_PORT, false},
        {4, "midi_out", LV2_ATOM__AtomPort, false},  {5, "latency", LILV_URI_CONTROL_PORT, false},
        {6, "midi_in", LV2_ATOM__AtomPort, true},
    };
    for (const FixedPort& f : fixed)
    {
        SCOPED_TRACE(f.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, f.index);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), f.symbol);
        EXPECT_TRUE(portIs(port, f.kind));
        EXPECT_TRUE(portIs(port, f.input ? LILV_URI_INPUT_PORT : LILV_URI_OUTPUT_PORT));
    }
    LilvNode* midiEvent = uriNode(LV2_MIDI__MidiEvent);
    EXPECT_TRUE(lilv_port_supports_event(
        plugin, lilv_plugin_get_port_by_index(plugin, cMidiOutPort), midiEvent));
    EXPECT_TRUE(lilv_port_supports_event(plugin, lilv_plugin_get_port_by_index(plugin, cMidiInPort),
                                         midiEvent));
    lilv_node_free(midiEvent);
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), cLatencyPort);

    std::map<std::string, int> symbols;
    for (VstInt32 i = 0; i < parameters; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(
            plugin, cFirstParameterPort + static_cast<std::uint32_t>(i));
        ASSERT_NE(port, nullptr) << "parameter " << i;
        EXPECT_TRUE(portIs(port, LILV_URI_CONTROL_PORT) && portIs(port, LILV_URI_INPUT_PORT))
            << "parameter " << i;
        // lilv hands over the name node, which must be freed; the symbol node read below stays
        // with the plug-in and must not be.
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(lilv_node_as_string(name), vst.getParameterName(i)) << "parameter " << i;
        lilv_node_free(name);
        // A repeated symbol raises a count without adding a key, so the map ends up smaller than
        // the number of parameters.
        ++symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))];
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        ASSERT_TRUE(def != nullptr && min != nullptr && max != nullptr) << "parameter " << i;
        // The defaults are the first factory program's values, exactly.
        EXPECT_EQ(lilv_node_as_float(def), vst.getParameter(i)) << vst.getParameterName(i);
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
    }
    EXPECT_EQ(symbols.size(), static_cast<size_t>(parameters)) << "port symbols are not unique";
}

TEST_F(QzLv2HostTest, PresetsAreTheFactoryPrograms)
{
    LilvNode* presetClass = uriNode(LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    lilv_node_free(presetClass);
    const VstInt32 programs = vst.getNumPrograms();
    ASSERT_EQ(static_cast<VstInt32>(lilv_nodes_size(presets)), programs);
    LilvNode* label = uriNode(LILV_NS_RDFS "label");
    std::map<std::string, int> seen;
    LILV_FOREACH(nodes, it, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        // Until its resource is loaded, the world knows little more of a preset than that it
        // exists; the label and port values come with this call.
        lilv_world_load_resource(world, preset);
        const std::string uri = lilv_node_as_uri(preset);
        // Preset numbers start at 1 and programs at 0: a URI ending in "factory05" gives "05",
        // then 5, then program 4.
        const int program = std::stoi(uri.substr(uri.rfind("factory") + 7)) - 1;
        ASSERT_TRUE(program >= 0 && program < programs) << uri;
        ++seen[uri];
        LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
        ASSERT_EQ(lilv_nodes_size(labels), 1u) << uri;
        EXPECT_EQ(lilv_node_as_string(lilv_nodes_get_first(labels)),
                  vst.getProgramNameIndexed(program));
        lilv_nodes_free(labels);

        LilvState* state = lilv_state_new_from_world(world, &urids.map, preset);
        ASSERT_NE(state, nullptr) << uri;
        // A factory preset consists of port values alone and carries no settings chunk.
        EXPECT_EQ(lilv_state_get_num_properties(state), 0u);
        struct Values
        {
            std::map<std::string, float> bySymbol;
        } values;
        // The callback is a plain C function pointer, so the lambda captures nothing and gets the
        // map through its data argument. A value that isn't the size of a float is dropped and
        // shows up as a wrong count below.
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t)
            {
                if (size == sizeof(float))
                    static_cast<Values*>(data)->bySymbol[symbol] =
                        *static_cast<const float*>(value);
            },
            &values);
        lilv_state_free(state);
        // Makes the program current, so that getParameter reads its values in the comparison.
        vst.setProgram(program);
        ASSERT_EQ(values.bySymbol.size(), static_cast<size_t>(vst.getNumParams())) << uri;
        for (VstInt32 i = 0; i < vst.getNumParams(); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(
                plugin, cFirstParameterPort + static_cast<std::uint32_t>(i));
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            EXPECT_EQ(values.bySymbol[symbol], vst.getParameter(i)) << uri << " " << symbol;
        }
    }
    EXPECT_EQ(static_cast<VstInt32>(seen.size()), programs);
    lilv_node_free(label);
    lilv_nodes_free(presets);
}

TEST_F(QzLv2HostTest, DemoGivesTheVst2NotesLatencyAndAudio)
{
    std::vector<float> left, right;
    readDemo(left, right);
    // Stops here if readDemo failed, since its own assertions could not end this test.
    ASSERT_FALSE(HasFailure());
    // The drum kit program, chosen as the VST 2 program and as the LV2
    // preset a host applies to the control ports.
    VstInt32 drumKit = -1;
    // Takes the first program of that name; -1 stays if there is none.
    for (VstInt32 p = 0; p < vst.getNumPrograms() && drumKit < 0; ++p)
        drumKit = vst.getProgramNameIndexed(p) == "Drum kit" ? p : -1;
    ASSERT_GE(drumKit, 0);
    vst.setProgram(drumKit);
    const FaceRun expected = runVst(left, right);
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    char number[16];
    // Two digits with a leading zero, counted from 1: program 4 becomes "#factory05".
    std::snprintf(number, sizeof(number), "%02d", drumKit + 1);
    const std::string presetUri = std::string(cPluginUri) + "#factory" + number;
    LilvNode* preset = uriNode(presetUri.c_str());
    lilv_world_load_resource(world, preset);
    LilvState* state = lilv_state_new_from_world(world, &urids.map, preset);
    lilv_node_free(preset);
    ASSERT_NE(state, nullptr);
    // Packs what the callback needs behind the single data pointer that lilv passes on.
    struct Target
    {
        const LilvPlugin* plugin;
        LilvWorld* world;
        Instance* instance;
    } target{plugin, world, instance.get()};
    // The values go into the memory the control ports already point to, so they apply from the
    // first block of runLv2. A symbol without a port, or a value of another size, leaves the
    // default in place.
    lilv_state_restore(
        state, instance->instance,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t)
        {
            auto* t = static_cast<Target*>(data);
            LilvNode* node = lilv_new_string(t->world, symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(t->plugin, node);
            lilv_node_free(node);
            if (port != nullptr && size == sizeof(float))
                t->instance->controls[lilv_port_get_index(t->plugin, port)] =
                    *static_cast<const float*>(value);
        },
        &target, 0, nullptr);
    lilv_state_free(state);
    const FaceRun got = runLv2(*instance, left, right);

    // Without a minimum, two runs that found no notes at all would pass as equal.
    ASSERT_GE(expected.notes.size(), 50u);
    ASSERT_EQ(got.notes.size(), expected.notes.size());
    for (size_t n = 0; n < got.notes.size(); ++n)
        ASSERT_TRUE(got.notes[n] == expected.notes[n])
            << "note " << n << " at " << got.notes[n].frame << " against "
            << expected.notes[n].frame;
    EXPECT_EQ(got.latencies, expected.latencies);
    // Likewise keeps two faces that both report zero from passing.
    EXPECT_GT(got.latencies.back(), 0.0f);
    ASSERT_EQ(got.left.size(), expected.left.size());
    // Compares bits, not values: even 0.0 against -0.0 would fail.
    EXPECT_EQ(std::memcmp(got.left.data(), expected.left.data(), got.left.size() * sizeof(float)),
              0);
    EXPECT_EQ(
        std::memcmp(got.right.data(), expected.right.data(), got.right.size() * sizeof(float)), 0);

    // A restart sends the note-offs of the notes still sounding: every
    // note-on gets its note-off.
    lilv_instance_deactivate(instance->instance);
    // One short silent block is enough to collect what the restart sends. Both outputs may share a
    // buffer, as their audio isn't looked at.
    std::vector<float> silence(64, 0.0f), out(64);
    lilv_instance_activate(instance->instance);
    // Starts from the notes of the demo, so a note-off sent after the restart can close a note-on
    // from before it.
    std::vector<Note> all = got.notes;
    for (std::uint32_t p = 0; p < 2; ++p)
        lilv_instance_connect_port(instance->instance, p, silence.data());
    for (std::uint32_t p = 2; p < 4; ++p)
        lilv_instance_connect_port(instance->instance, p, out.data());
    prepareMidi(*instance);
    lilv_instance_run(instance->instance, 64);
    collectMidi(reinterpret_cast<const LV2_Atom_Sequence*>(instance->midi.data()),
                static_cast<std::int64_t>(left.size()), all);
    std::map<std::pair<int, int>, int> sounding;
    for (const Note& note : all)
    {
        // The upper half of the status byte is the message, the lower half the channel: 0x99 is a
        // note-on on channel index 9. Notes are told apart by channel and number.
        const int kind = note.data[0] & 0xf0;
        const std::pair<int, int> key(note.data[0] & 0x0f, note.data[1]);
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it. A note-off sets the
        // count to zero instead of lowering it, so one closes a note struck twice.
        if (kind == 0x90 && note.data[2] != 0)
            ++sounding[key];
        else if (kind == 0x80 || kind == 0x90)
            sounding[key] = 0;
    }
    for (const auto& entry : sounding)
        EXPECT_EQ(entry.second, 0) << "note " << entry.first.second << " left sounding";
}

TEST_F(QzLv2HostTest, StateCarriesTheSettingsChunk)
{
    auto changed = instantiate();
    auto fresh = instantiate();
    ASSERT_TRUE(changed != nullptr && fresh != nullptr);
    // A parameter moved away from its default through its port.
    const std::uint32_t port = cFirstParameterPort + 7;
    // Moves the value by at least 0.25 whatever the default: 0.5 becomes 0.75, and 0.75 becomes
    // 0.25.
    changed->controls[port] = changed->controls[port] > 0.5f ? 0.25f : 0.75f;
    std::vector<float> silence(64, 0.0f), out(64);
    // Both instances get the same silent block, so the moved port is the only difference between
    // them. The run is needed because a plug-in sees its control values only there.
    for (Instance* i : {changed.get(), fresh.get()})
    {
        for (std::uint32_t p = 0; p < 2; ++p)
            lilv_instance_connect_port(i->instance, p, silence.data());
        for (std::uint32_t p = 2; p < 4; ++p)
            lilv_instance_connect_port(i->instance, p, out.data());
        lilv_instance_activate(i->instance);
        prepareMidi(*i);
        lilv_instance_run(i->instance, 64);
    }
    // Gives lilv no port values, so the saved states hold only what the plug-in itself stores.
    // Otherwise the moved port would make the states differ even if the chunk did not.
    auto portValue = [](const char*, void*, uint32_t* size, uint32_t* type) -> const void*
    {
        *size = 0;
        *type = 0;
        return nullptr;
    };
    LilvState* saved = lilv_state_new_from_instance(
        plugin, changed->instance, &urids.map, nullptr, nullptr, nullptr, nullptr, portValue,
        nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    LilvState* before = lilv_state_new_from_instance(
        plugin, fresh->instance, &urids.map, nullptr, nullptr, nullptr, nullptr, portValue, nullptr,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_TRUE(saved != nullptr && before != nullptr);
    EXPECT_EQ(lilv_state_get_num_properties(saved), 1u);
    // If the two states were equal here, the comparison after the restore would prove nothing.
    EXPECT_FALSE(lilv_state_equals(saved, before)) << "the moved parameter is not in the state";

    // With no callback for port values, the setting can reach the fresh instance only through its
    // stored property. The next state is taken without a run in between, while the control ports
    // of this instance still hold the defaults.
    lilv_state_restore(saved, fresh->instance, nullptr, nullptr, 0, nullptr);
    LilvState* after = lilv_state_new_from_instance(
        plugin, fresh->instance, &urids.map, nullptr, nullptr, nullptr, nullptr, portValue, nullptr,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(lilv_state_equals(saved, after));
    lilv_state_free(after);
    lilv_state_free(before);
    lilv_state_free(saved);
}

// Builds a world of its own instead of using the fixture, as no VST 2 module is needed.
TEST(QzLv2Module, RefusesHostsWithoutUridMap)
{
    LilvWorld* world = lilv_world_new();
    const std::string bundleUri = std::string("file://") + QZ_LV2_BUNDLE + "/";
    LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
    lilv_world_load_bundle(world, bundle);
    LilvNode* uri = lilv_new_uri(world, cPluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    // Only the terminator: the plug-in gets a valid but empty feature list and must answer with a
    // null instance.
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(plugin, cSampleRate, none), nullptr);
    lilv_node_free(uri);
    lilv_node_free(bundle);
    lilv_world_free(world);
}
} // namespace
