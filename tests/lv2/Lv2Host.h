/*
 * Tests drive a plug-in through plain memory: they write floats and MIDI into the buffers an
 * instance owns, run a block, and read the results from the same kind of buffers. One process-wide
 * world supplies the plug-in descriptions and the URID numbers, so each instance, its MIDI
 * sequence and its saved states agree on the type numbers. Ports are connected once, at
 * construction, so the buffers must stay where they are for the instance's life. The order for a
 * block is controls, MIDI and audio first, then the run, then reading the outputs. Saved and
 * restored states pass through the same control values.
 */
#pragma once
// A small LV2 host for the tests, built on lilv: it loads the built
// Zindra.lv2 bundle, maps URIDs, instantiates a plug-in by URI, connects
// every port to its own buffer and runs blocks with a MIDI atom sequence
// written the way hosts write it. Presets are applied through lilv's state
// API, as Ardour and jalv apply them.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef ZINDRA_LV2_BUNDLE
#error "ZINDRA_LV2_BUNDLE names the built Zindra.lv2 folder"
#endif

namespace ZindraTest
{

// URIs to numbers, 1 upwards; any thread.
class UridMap
{
public:
    // Both feature structs carry this object's address as their handle, so the map must stay at
    // one address while a plug-in or lilv uses them. The mutex member already rules out copying
    // and moving.
    UridMap()
    {
        mMap.handle = this;
        mMap.map = &UridMap::map;
        mUnmap.handle = this;
        mUnmap.unmap = &UridMap::unmap;
    }
    LV2_URID_Map* map() { return &mMap; }
    LV2_URID_Unmap* unmap() { return &mUnmap; }
    // Calls the static overload below with this object as the handle, so the tests and the
    // plug-ins draw from one numbering.
    LV2_URID id(const char* uri) { return map(this, uri); }

private:
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        std::lock_guard<std::mutex> lock(self->mMutex);
        // A linear search is enough for the few URIs in use. Number = index + 1, because LV2
        // reserves 0 for "no URID": the first URI gets 1, the third 3.
        for (size_t i = 0; i < self->mUris.size(); ++i)
            if (self->mUris[i] == uri) return LV2_URID(i + 1);
        // Appended under the same lock as the search, so two threads asking for a new URI cannot
        // give it two numbers. Entries are not removed or reordered, which keeps numbers already
        // handed out valid.
        self->mUris.emplace_back(uri);
        return LV2_URID(self->mUris.size());
    }
    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto* self = static_cast<UridMap*>(handle);
        std::lock_guard<std::mutex> lock(self->mMutex);
        // The range check comes first because urid - 1 would wrap around for 0. With three URIs
        // stored, 3 gives the last one, while 0 and 4 give null.
        return urid >= 1 && urid <= self->mUris.size() ? self->mUris[urid - 1].c_str() : nullptr;
    }

    std::mutex mMutex;
    std::vector<std::string> mUris;
    LV2_URID_Map mMap;
    LV2_URID_Unmap mUnmap;
};

// The lilv world with the built bundle loaded, once per process.
class Lv2World
{
public:
    static Lv2World& instance()
    {
        // A function-local static: built on the first call, thread-safe by the language, and
        // shared by later callers, so the bundle's Turtle is parsed once.
        static Lv2World world;
        return world;
    }
    LilvWorld* world() const { return mWorld; }
    UridMap& urids() { return mUrids; }
    // The result belongs to the world and must not be freed by the caller; the lookup node is this
    // method's own. A URI that the loaded bundle does not declare gives null, which Lv2Instance
    // turns into a false instance.
    const LilvPlugin* plugin(const char* uri) const
    {
        LilvNode* node = lilv_new_uri(mWorld, uri);
        const LilvPlugin* plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), node);
        lilv_node_free(node);
        return plugin;
    }

private:
    Lv2World() : mWorld(lilv_world_new())
    {
        // Only the system's specifications and our bundle.
        lilv_world_load_specifications(mWorld);
        lilv_world_load_plugin_classes(mWorld);
        const std::string uri = std::string("file://") + ZINDRA_LV2_BUNDLE + "/";
        LilvNode* bundle = lilv_new_uri(mWorld, uri.c_str());
        lilv_world_load_bundle(mWorld, bundle);
        lilv_node_free(bundle);
    }
    ~Lv2World() { lilv_world_free(mWorld); }

    LilvWorld* mWorld;
    UridMap mUrids;
};

// A block's MIDI events as an atom sequence in frames.
class AtomSequence
{
public:
    // The capacity is in bytes and is rounded up to whole 8-byte words: 8192 gives 1025 words, or
    // 8200 bytes. The buffer must exist before clear() writes the header into it.
    explicit AtomSequence(UridMap& urids, size_t capacity = 8192)
        : mBuffer(capacity / 8 + 1), mSequenceType(urids.id(LV2_ATOM__Sequence)),
          mMidiType(urids.id(LV2_MIDI__MidiEvent))
    {
        clear();
    }
    void clear()
    {
        auto* seq = sequence();
        seq->atom.type = mSequenceType;
        // An atom's size leaves out its own 8-byte header, so an empty sequence has the size of
        // its body, 8 bytes, not 0. add() relies on this to find the end.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        // Unit 0 means that event times are counted in audio frames.
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    // Appends one event with any type and payload.
    void add(int64_t frame, uint32_t type, const void* data, uint32_t size)
    {
        auto* seq = sequence();
        // Total bytes in use, header included. An empty sequence uses 8 + 8 = 16, so the first
        // event starts at byte 16.
        const size_t used = sizeof(LV2_Atom) + seq->atom.size;
        // Events start on 8-byte boundaries, so the payload is padded: a 3-byte MIDI message needs
        // 16 + 8 = 24 bytes. The default buffer therefore holds (8200 - 16) / 24 = 341 of them.
        const size_t need = sizeof(LV2_Atom_Event) + lv2_atom_pad_size(size);
        // On overflow the assertion records a failure and returns from add(), leaving the sequence
        // as it was, without the event.
        ASSERT_LE(used + need, mBuffer.size() * 8) << "test sequence buffer too small";
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(seq) + used);
        event->time.frames = frame;
        event->body.type = type;
        // The unpadded size, 3 for a MIDI message; a reader rounds it up itself to step to the
        // next event.
        event->body.size = size;
        std::memcpy(event + 1, data, size);
        // The sequence grows by the padded size, so the next event lands aligned: after one MIDI
        // event the size is 32 and the next one starts at byte 40.
        seq->atom.size += uint32_t(need);
    }
    void midi(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t bytes[3] = {status, data1, data2};
        add(frame, mMidiType, bytes, 3);
    }
    // The address stays the same through clear() and add(), because the vector is not resized
    // after construction. That lets the atom port be connected once.
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(mBuffer.data()); }
    uint32_t midiType() const { return mMidiType; }

private:
    // 64-bit words rather than bytes, to give the atoms the 8-byte alignment they need.
    std::vector<uint64_t> mBuffer;
    uint32_t mSequenceType;
    uint32_t mMidiType;
};

// One plug-in instance with a buffer for every port.
class Lv2Instance
{
public:
    // A failed lookup or instantiation returns early with mInstance null, so callers test the
    // object before using it. maxFrames sizes the audio buffers and is therefore the largest block
    // run() may be given.
    Lv2Instance(const char* uri, double rate, int maxFrames = 8192)
        : mWorld(Lv2World::instance()), mMidi(mWorld.urids())
    {
        mPlugin = mWorld.plugin(uri);
        if (mPlugin == nullptr) return;
        mMapFeature = {LV2_URID__map, mWorld.urids().map()};
        mUnmapFeature = {LV2_URID__unmap, mWorld.urids().unmap()};
        mFeatures[0] = &mMapFeature;
        mFeatures[1] = &mUnmapFeature;
        // The feature list ends with a null pointer, as LV2 requires.
        mFeatures[2] = nullptr;
        mInstance = lilv_plugin_instantiate(mPlugin, rate, mFeatures);
        if (mInstance == nullptr) return;
        const uint32_t ports = lilv_plugin_get_num_ports(mPlugin);
        // Sized for all ports before any is connected, because growing it later would move the
        // floats that the plug-in points to.
        mControls.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        // A port without a default comes back as NaN, which the control branch below replaces with
        // 0.
        lilv_plugin_get_port_ranges_float(mPlugin, nullptr, nullptr, defaults.data());
        LilvNode* audio = lilv_new_uri(mWorld.world(), LV2_CORE__AudioPort);
        LilvNode* input = lilv_new_uri(mWorld.world(), LV2_CORE__InputPort);
        LilvNode* atom = lilv_new_uri(mWorld.world(), LV2_ATOM__AtomPort);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(mPlugin, i);
            if (lilv_port_is_a(mPlugin, port, audio))
            {
                auto& list = lilv_port_is_a(mPlugin, port, input) ? mInputs : mOutputs;
                list.emplace_back(size_t(maxFrames), 0.0f);
                // Adding another channel may move the inner vectors, but moving a vector keeps its
                // heap block, so pointers connected earlier stay valid.
                lilv_instance_connect_port(mInstance, i, list.back().data());
            }
            else if (lilv_port_is_a(mPlugin, port, atom))
                lilv_instance_connect_port(mInstance, i, mMidi.sequence());
            else
            {
                // Whatever is neither audio nor atom is treated as a control, outputs included, so
                // control("latency") can be read after a run.
                mControls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(mInstance, i, &mControls[i]);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(input);
        lilv_node_free(atom);
        // Activation comes last, when the ports have their buffers.
        lilv_instance_activate(mInstance);
    }
    ~Lv2Instance()
    {
        // The instance is released in the destructor body, while the buffers it points to still
        // exist; members are destroyed afterwards.
        if (mInstance != nullptr)
        {
            lilv_instance_deactivate(mInstance);
            lilv_instance_free(mInstance);
        }
    }
    // A copy would free the instance twice, and its ports would still point into the first
    // object's buffers.
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    explicit operator bool() const { return mInstance != nullptr; }
    LilvInstance* instance() const { return mInstance; }
    const LilvPlugin* plugin() const { return mPlugin; }

    // The control port with this symbol.
    float& control(const char* symbol)
    {
        LilvNode* node = lilv_new_string(mWorld.world(), symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(mPlugin, node);
        lilv_node_free(node);
        if (port == nullptr)
        {
            ADD_FAILURE() << "no port " << symbol;
            // A wrong symbol fails the test but still yields something to read or write, so the
            // caller can carry on.
            static float none;
            return none;
        }
        return mControls[lilv_port_get_index(mPlugin, port)];
    }
    AtomSequence& midi() { return mMidi; }
    std::vector<std::vector<float>>& inputs() { return mInputs; }
    std::vector<std::vector<float>>& outputs() { return mOutputs; }

    // Runs one block of `frames` from the input buffers into the outputs,
    // then empties the MIDI sequence.
    void run(uint32_t frames)
    {
        lilv_instance_run(mInstance, frames);
        // Without this the next block would play the same events again.
        mMidi.clear();
    }

    // Applies a preset the way hosts do: its state from the world, each
    // port value through the set-value callback.
    bool applyPreset(const char* presetUri)
    {
        LilvNode* preset = lilv_new_uri(mWorld.world(), presetUri);
        // A preset's port values can live in a file of their own that the manifest only points to,
        // so it is loaded before the state is built.
        lilv_world_load_resource(mWorld.world(), preset);
        LilvState* state = lilv_state_new_from_world(mWorld.world(), mWorld.urids().map(), preset);
        lilv_node_free(preset);
        if (state == nullptr) return false;
        // The callback writes into mControls, so the preset is heard from the next run() on.
        lilv_state_restore(state, mInstance, &Lv2Instance::setPortValue, this, 0, mFeatures);
        lilv_state_free(state);
        return true;
    }

    // The instance's control inputs saved as a host saves a session (lilv's
    // state from the instance, as Turtle text), and that text restored.
    std::string saveState()
    {
        LilvState* state = lilv_state_new_from_instance(
            mPlugin, mInstance, mWorld.urids().map(), nullptr, nullptr, nullptr, nullptr,
            &Lv2Instance::getPortValue, this, 0, mFeatures);
        if (state == nullptr) return "";
        char* text =
            lilv_state_to_string(mWorld.world(), mWorld.urids().map(), mWorld.urids().unmap(),
                                 state, "urn:zindra:test:state", nullptr);
        // Copied before lilv's own buffer is released.
        const std::string out = text != nullptr ? text : "";
        lilv_free(text);
        lilv_state_free(state);
        return out;
    }
    // Writes the port values found in the text; ports it does not mention keep their current
    // values. Returns false when the text gives no state.
    bool restoreState(const std::string& text)
    {
        LilvState* state =
            lilv_state_new_from_string(mWorld.world(), mWorld.urids().map(), text.c_str());
        if (state == nullptr) return false;
        lilv_state_restore(state, mInstance, &Lv2Instance::setPortValue, this, 0, mFeatures);
        lilv_state_free(state);
        return true;
    }

private:
    static const void* getPortValue(const char* symbol, void* data, uint32_t* size, uint32_t* type)
    {
        auto* self = static_cast<Lv2Instance*>(data);
        LilvNode* node = lilv_new_string(self->mWorld.world(), symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(self->mPlugin, node);
        lilv_node_free(node);
        LilvNode* input = lilv_new_uri(self->mWorld.world(), LV2_CORE__InputPort);
        const bool isInput = port != nullptr && lilv_port_is_a(self->mPlugin, port, input);
        lilv_node_free(input);
        if (!isInput)
        {
            *size = 0;
            *type = 0;
            // Null with size 0 tells lilv that there is no value to save, which keeps outputs such
            // as the latency out of a session.
            return nullptr;
        }
        *size = sizeof(float);
        *type = self->mWorld.urids().id(LV2_ATOM__Float);
        // Points into mControls rather than to a temporary, so the value outlives this call.
        return &self->mControls[lilv_port_get_index(self->mPlugin, port)];
    }
    static void setPortValue(const char* symbol, void* data, const void* value, uint32_t size,
                             uint32_t type)
    {
        auto* self = static_cast<Lv2Instance*>(data);
        // The size picks the reading: 4 bytes are taken as a float, 8 as a double narrowed to
        // float, and other sizes leave the port unchanged.
        if (size == sizeof(float))
            std::memcpy(&self->control(symbol), value, sizeof(float));
        else if (size == sizeof(double))
        {
            double v;
            std::memcpy(&v, value, sizeof v);
            self->control(symbol) = float(v);
        }
    }

    // Declared before mMidi because members are initialised in this order and mMidi takes its
    // URIDs from this world.
    Lv2World& mWorld;
    const LilvPlugin* mPlugin = nullptr;
    LilvInstance* mInstance = nullptr;
    LV2_Feature mMapFeature{};
    LV2_Feature mUnmapFeature{};
    // Members rather than locals, because saving and restoring states pass the same list again
    // later.
    const LV2_Feature* mFeatures[3] = {};
    // Indexed by port number; the entries of audio and atom ports stay at 0 and are not connected.
    std::vector<float> mControls;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    AtomSequence mMidi;
};

} // namespace ZindraTest
