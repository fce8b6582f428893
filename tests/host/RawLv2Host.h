/*
 * Drives one plug-in instance a block at a time. The queue calls append timed events to an atom
 * sequence in input; run() closes it, calls the plug-in, sorts what came back in output into
 * lastAnnounced and lastMidi, and opens the next sequence. Messages, saved state and answers all
 * use the URIDs that map() hands out. The plug-in is given pointers to members, so an instance has
 * to stay at one address while it lives. Running, saving, restoring and connecting need a live
 * handle, so callers check isLoaded() first.
 */
#pragma once

// A bare LV2 host: loads the built bundle's binary and talks to it through the
// LV2 C interface alone (no host framework in between), so a test sees exactly
// the messages a host such as Ardour or jalv exchanges with the plug-in.
#include <juce_core/juce_core.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace korvelle::testing
{

class RawLv2Host
{
public:
    static constexpr uint32_t kNumParts = 4;
    // The ports as the bundle's description numbers them: the main output,
    // a pair per part (optional, left unconnected until connectPart), then
    // the message and control ports.
    enum Port : uint32_t
    {
        audioLeft,
        audioRight,
        firstPartOutput,
        // Each part takes two ports from 2 on, so with four parts control is 10 and enabled is 14.
        // The right side of part 2 is 2 + 2 * 2 + 1 = 7.
        control = firstPartOutput + 2 * kNumParts,
        notify,
        latency,
        freeWheeling,
        enabled
    };

    // A value as a float whatever its atom type, with the type kept beside it so that a test can
    // check both.
    struct Value
    {
        float value = 0.0f;
        LV2_URID type = 0;
    };

    // Every property the plug-in holds, as saved by its state interface.
    struct SavedState
    {
        struct Entry
        {
            // Both are URIDs from the saving host's map. Another instance reads them rightly only
            // where it gave the same URIs the same numbers.
            LV2_URID key, type;
            std::vector<char> data;
        };
        std::vector<Entry> entries;
    };

    // Each step that fails returns early and leaves handle null, which is what isLoaded() reports.
    explicit RawLv2Host (double rate = 48000.0, int32_t block = 512)
        : maxBlock (block)
    {
        // RTLD_NOW resolves every function at load, so a binary with a missing symbol fails here
        // and not in the middle of a test.
        library = dlopen (binaryPath().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        using Entry = const LV2_Descriptor* (*) (uint32_t);
        if (auto entry = reinterpret_cast<Entry> (dlsym (library, "lv2_descriptor")))
            descriptor = entry (0);
        if (descriptor == nullptr)
            return;

        // The option carries a pointer to maxBlock, not a copy, and the zeroed entry after it ends
        // the list.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        handle = descriptor->instantiate (descriptor, rate, bundlePath().toRawUTF8(), features);
        if (handle == nullptr)
            return;

        // Sized once and never resized, because the plug-in holds these addresses from
        // connect_port on. A run() may therefore ask for at most block samples.
        left.assign ((size_t) block, 0.0f);
        right.assign ((size_t) block, 0.0f);
        descriptor->connect_port (handle, audioLeft, left.data());
        descriptor->connect_port (handle, audioRight, right.data());
        descriptor->connect_port (handle, control, input.data());
        descriptor->connect_port (handle, notify, output.data());
        descriptor->connect_port (handle, latency, &latencyValue);
        descriptor->connect_port (handle, freeWheeling, &freeWheelingValue);
        descriptor->connect_port (handle, enabled, &enabledValue);
        // The forge maps its atom types here, through uridMap. It has to come before startInput(),
        // which writes a sequence header with them.
        lv2_atom_forge_init (&forge, &uridMap);
        startInput();
        descriptor->activate (handle);
    }

    ~RawLv2Host()
    {
        if (handle != nullptr)
        {
            // Undoes activate() before the instance is freed, the order LV2 demands. A non-null
            // handle has always been activated, since nothing in the constructor returns after
            // instantiate succeeds.
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        // The library stays loaded, as hosts keep a plug-in's binary.
    }

    bool isLoaded() const noexcept { return handle != nullptr; }

    LV2_URID map (const char* uri)
    {
        const auto it = uris.find (uri);
        if (it != uris.end())
            return it->second;
        // Numbers start at 1 and follow the order of first use, which leaves 0 free to mean no
        // type. Entries are never removed, so a URID stays good for the host's life.
        const auto urid = (LV2_URID) uris.size() + 1;
        uris.emplace (uri, urid);
        return urid;
    }

    static std::string parameterUri (const char* id) { return std::string (KORVELLE_LV2_URI) + ":" + id; }

    // Messages for the next run(), as a host queues them.
    void queueSet (const char* id, float value)
    {
        // The value goes out as a Float even for parameters the plug-in announces as Int or Bool.
        // The event is stamped frame 0, so queue it before any event with a later frame: the forge
        // only appends, and a sequence must be in time order.
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, map (parameterUri (id).c_str()));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    void queueGet()
    {
        // The Get names no property, which asks for all the values at once.
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &frame);
    }

    void queueMidi (uint8_t status, uint8_t data1, uint8_t data2, int64_t frame = 0)
    {
        const uint8_t bytes[3] = { status, data1, data2 };
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, 3, map ("http://lv2plug.in/ns/ext/midi#MidiEvent"));
        // Writes the three bytes and pads them to the next 8-byte boundary, where the following
        // event must start. The atom's size stays 3, so the padding is not taken for MIDI.
        lv2_atom_forge_write (&forge, bytes, 3);
    }

    // A one-byte message: MIDI Start, Continue, Stop.
    void queueRealtime (uint8_t status, int64_t frame = 0)
    {
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, 1, map ("http://lv2plug.in/ns/ext/midi#MidiEvent"));
        lv2_atom_forge_write (&forge, &status, 1);
    }

    struct MidiEvent
    {
        int64_t frame;
        std::vector<uint8_t> bytes;
    };

    // The MIDI the plug-in sent at the last run().
    const std::vector<MidiEvent>& midiSent() const noexcept { return lastMidi; }

    // Where the host's transport is, as hosts tell it at the start of a block.
    void queuePosition (bool playing, double beat, double beatsPerMinute)
    {
        // The caller moves the beat on between blocks: 512 samples at 48000 Hz and 174 beats a
        // minute are 512 / 48000 * 174 / 60, about 0.031 beats.
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
        lv2_atom_forge_key (&forge, map (LV2_TIME__beat));
        lv2_atom_forge_double (&forge, beat);
        lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) beatsPerMinute);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // One block: the queued messages go in, what the plug-in tells the host
    // comes back in announced().
    void run (uint32_t samples = 512)
    {
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        // An output atom port tells the plug-in its room through the atom's size: 8192 * 8 - 8 =
        // 65528 bytes here, the header left out. Type 0 is no mapped URID, so if the plug-in
        // writes no sequence, readAnnouncements() finds none and does not read the last block's
        // again.
        out->atom.type = 0;
        out->atom.size = (uint32_t) (output.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        descriptor->run (handle, samples);
        readAnnouncements();
        startInput();
    }

    // The values the plug-in sent the host at the last run(), by parameter URI.
    const std::map<std::string, Value>& announced() const noexcept { return lastAnnounced; }

    const float* leftOutput() const noexcept { return left.data(); }
    const float* rightOutput() const noexcept { return right.data(); }

    // Connects a part's pair to buffers of the host's, or leaves it unconnected.
    void connectPart (uint32_t part, bool connected)
    {
        for (uint32_t side = 0; side < 2; ++side)
        {
            auto& buffer = partBuffers[part * 2 + side];
            // Filled with 9.0 so that samples the plug-in never writes do not pass for silence.
            // The port is connected again after the assign, since the first one allocates the
            // buffer.
            buffer.assign ((size_t) maxBlock, 9.0f);
            descriptor->connect_port (handle, firstPartOutput + part * 2 + side, connected ? buffer.data() : nullptr);
        }
    }

    const float* partOutput (uint32_t part, uint32_t side) const noexcept { return partBuffers[part * 2 + side].data(); }

    SavedState save()
    {
        SavedState state;
        if (auto* iface = stateInterface())
            iface->save (handle, &storeEntry, &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return state;
    }

    LV2_State_Status restore (const SavedState& state)
    {
        auto* iface = stateInterface();
        // The state is only read: the cast is there because the C callback takes a plain void
        // pointer, and retrieveEntry() turns it back to const.
        return iface != nullptr ? iface->restore (handle, &retrieveEntry, const_cast<SavedState*> (&state), 0, nullptr)
                                : LV2_STATE_ERR_UNKNOWN;
    }

    // The state a factory preset of the bundle's manifest holds.
    SavedState programPreset (int32_t program)
    {
        SavedState state;
        // An Int atom's body is a bare 32-bit integer, so the program number is stored as its four
        // bytes.
        std::vector<char> data (sizeof (int32_t));
        std::memcpy (data.data(), &program, sizeof (int32_t));
        state.entries.push_back ({ map ((std::string (KORVELLE_LV2_URI) + ":Program").c_str()), map (LV2_ATOM__Int), std::move (data) });
        return state;
    }

    // Searches the map backwards and gives an empty string for an unknown URID. The pointer stays
    // valid as long as the host, because map nodes do not move when others are added.
    const char* unmap (LV2_URID urid) const
    {
        for (const auto& [uri, id] : uris)
            if (id == urid)
                return uri.c_str();
        return "";
    }

private:
    static juce::File bundleFolder() { return juce::File (KORVELLE_LV2_BUNDLE); }
    // LV2 requires the bundle path to end in a separator, which getFullPathName() leaves off.
    static juce::String bundlePath() { return bundleFolder().getFullPathName() + "/"; }

    // The binary the manifest names.
    static juce::String binaryPath()
    {
        // A plain text search, not a Turtle parser: "lv2:binary <plugin.so>" gives plugin.so, and
        // the manifest must have exactly one space before the bracket.
        const auto manifest = bundleFolder().getChildFile ("manifest.ttl").loadFileAsString();
        const auto name = manifest.fromFirstOccurrenceOf ("lv2:binary <", false, false).upToFirstOccurrenceOf (">", false, false);
        return bundleFolder().getChildFile (name).getFullPathName();
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    void startInput()
    {
        // Rewinds the forge to the start of input, dropping the block already played. The sequence
        // frame stays open, so each queued event adds to the sequence's size until run() pops it.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (uint64_t));
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    void readAnnouncements()
    {
        // Cleared before anything can return, so a block without messages reads as empty.
        lastAnnounced.clear();
        lastMidi.clear();
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());
        if (sequence->atom.type != map (LV2_ATOM__Sequence))
            return;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type == map ("http://lv2plug.in/ns/ext/midi#MidiEvent"))
            {
                // The message's bytes follow the event header directly, and body.size counts them
                // without padding.
                const auto* bytes = reinterpret_cast<const uint8_t*> (event + 1);
                lastMidi.push_back ({ event->time.frames, std::vector<uint8_t> (bytes, bytes + event->body.size) });
                continue;
            }
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Leaves a pointer null where the object lacks that key; the final 0 ends the argument
            // list.
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || property->type != map (LV2_ATOM__URID))
                continue;
            // NAN remains for a type not handled below, so the entry still shows up with its type
            // but equals no expected number. Bool shares Int's 32-bit body and is read the same
            // way.
            Value v { NAN, value->type };
            if (value->type == map (LV2_ATOM__Float))
                v.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            else if (value->type == map (LV2_ATOM__Int) || value->type == map (LV2_ATOM__Bool))
                v.value = (float) reinterpret_cast<const LV2_Atom_Int*> (value)->body;
            // If one block sets a parameter twice, the later value wins.
            lastAnnounced[unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = v;
        }
    }

    static LV2_State_Status storeEntry (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const char*> (value);
        // Copies the bytes, since the plug-in's pointer need only hold during the call.
        static_cast<SavedState*> (h)->entries.push_back ({ key, type, std::vector<char> (bytes, bytes + size) });
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieveEntry (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        for (const auto& entry : static_cast<const SavedState*> (h)->entries)
            if (entry.key == key)
            {
                *size = entry.data.size();
                *type = entry.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                // Points into the SavedState itself, which the caller keeps alive until restore()
                // returns. A key that is not there gives null, and the first entry wins if a key
                // occurs twice.
                return entry.data.data();
            }
        return nullptr;
    }

    // Bridges the C callback to map(): the handle is the this pointer stored in uridMap.
    static LV2_URID mapUri (LV2_URID_Map_Handle h, const char* uri) { return static_cast<RawLv2Host*> (h)->map (uri); }

    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map uridMap { this, &mapUri };
    int32_t maxBlock;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<float> left, right;
    std::vector<float> partBuffers[2 * kNumParts];
    // Elements of 64 bits give the 8-byte alignment atoms need. Each buffer holds 65536 bytes, and
    // all that is queued for one run() has to fit in it.
    std::vector<uint64_t> input = std::vector<uint64_t> (8192), output = std::vector<uint64_t> (8192);
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    std::map<std::string, Value> lastAnnounced;
    std::vector<MidiEvent> lastMidi;
};

} // namespace korvelle::testing
