/*
 * Hosts one LV2 plug-in through lilv, block by block, and adds up the CPU time its run calls take.
 * load() fixes the order: check features, instantiate, connect ports, attach the worker, activate,
 * then open the first event sequence. From there one forge holds an open input sequence between
 * blocks; addMidi() and addPatchSet() append to it, and run() closes it, calls the plug-in, lets
 * the worker answer and opens the next. Output buffers are left alone after a run, so audio and
 * sent MIDI can be read until the next run().
 */
#include "Plugin.h"

#include "ThreadCpuClock.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>

namespace korvelle::peers
{

namespace
{
    // lilv nodes freed when they go out of scope.
    struct Node
    {
        LilvNode* node;
        Node (LilvWorld* world, const char* uri) : node (lilv_new_uri (world, uri)) {}
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
        operator const LilvNode*() const { return node; }
    };

    std::string nameOf (const LilvPlugin* plugin)
    {
        // The name node is a new one that has to be freed here, while the URI node used as the
        // fallback belongs to the plug-in. lilv_node_free() accepts null, so one call serves both
        // cases.
        LilvNode* n = lilv_plugin_get_name (plugin);
        std::string name = n != nullptr ? lilv_node_as_string (n) : lilv_node_as_uri (lilv_plugin_get_uri (plugin));
        lilv_node_free (n);
        return name;
    }

    // What one timing adds by itself: the thread's CPU clock is a system call
    // (in a virtual machine a dear one), and the part of it on either side of
    // the reading lands inside the stretch timed. The median of many empty
    // timings, taken once.
    double clockReadCost()
    {
        // A static local, so the 2001 timings are made on the first call and the result is reused
        // from then on.
        static const double cost = [] {
            std::vector<double> empty (2001);
            for (auto& e : empty)
            {
                const double before = bench::threadCpuSeconds();
                e = bench::threadCpuSeconds() - before;
            }
            // Of 2001 values, index 1000 is the exact middle once nth_element has placed it, so a
            // few timings stretched by an interruption do not move the result.
            std::nth_element (empty.begin(), empty.begin() + 1000, empty.end());
            return empty[1000];
        }();
        return cost;
    }

    // Empty when the host supports all required features; when several are missing, the last one
    // found is reported.
    std::string missingFeature (const LilvPlugin* plugin)
    {
        LilvNodes* required = lilv_plugin_get_required_features (plugin);
        std::string missing;
        LILV_FOREACH (nodes, i, required)
        {
            const char* uri = lilv_node_as_uri (lilv_nodes_get (required, i));
            if (! Host::supports (uri))
                missing = uri;
        }
        lilv_nodes_free (required);
        return missing;
    }
}

Plugin::Plugin (Host& h, const LilvPlugin* p)
    : host (h), plugin (p), label (nameOf (p))
{
}

std::unique_ptr<Plugin> Plugin::load (Host& host, const std::string& uri, std::string& why)
{
    const LilvPlugin* description = host.find (uri, why);
    if (description == nullptr)
        return nullptr;
    if (const std::string missing = missingFeature (description); ! missing.empty())
    {
        why = "needs " + missing + ", which this host lacks";
        return nullptr;
    }

    // The constructor is private, so std::make_unique cannot be used. The object has to exist
    // before the instance does, because the feature list handed over below points into it.
    std::unique_ptr<Plugin> p (new Plugin (host, description));
    host.addSharedFeatures (p->features);
    p->workerFeature = { LV2_WORKER__schedule, p->worker.scheduleData() };
    // The list holds the address of a member, so the feature lives as long as the instance. LV2
    // finds the end of the list by the null pointer, which must therefore stay last.
    p->features.push_back (&p->workerFeature);
    p->features.push_back (nullptr);

    p->lilvInstance = lilv_plugin_instantiate (description, host.sampleRate(), p->features.data());
    if (p->lilvInstance == nullptr)
    {
        why = "did not start (its library did not open, or it refused the host)";
        return nullptr;
    }
    if (! p->connectPorts (why))
        return nullptr;
    // Needs the instance's handle, so it follows instantiation. A plug-in without the worker
    // extension gives null here, and afterRun() then does nothing.
    p->worker.attach (lilv_instance_get_handle (p->lilvInstance),
                      static_cast<const LV2_Worker_Interface*> (
                          lilv_instance_get_extension_data (p->lilvInstance, LV2_WORKER__interface)));
    lilv_instance_activate (p->lilvInstance);
    // Opens the first block's sequence, so events may be added before the first run().
    p->startEvents();
    return p;
}

Plugin::~Plugin()
{
    if (lilvInstance != nullptr)
    {
        lilv_instance_deactivate (lilvInstance);
        lilv_instance_free (lilvInstance);
    }
}

bool Plugin::connectPorts (std::string& why)
{
    LilvWorld* world = host.world();
    const Node audioPort (world, LV2_CORE__AudioPort), controlPort (world, LV2_CORE__ControlPort),
        cvPort (world, LV2_CORE__CVPort), atomPort (world, LV2_ATOM__AtomPort), inputPort (world, LV2_CORE__InputPort),
        optional (world, LV2_CORE__connectionOptional), midiNode (world, LV2_MIDI__MidiEvent),
        enabled (world, LV2_CORE_PREFIX "enabled"), freeWheeling (world, LV2_CORE__freeWheeling);

    auto& urids = host.urids();
    midiEvent = urids.map (LV2_MIDI__MidiEvent);
    chunkType = urids.map (LV2_ATOM__Chunk);
    sequenceType = urids.map (LV2_ATOM__Sequence);
    lv2_atom_forge_init (&forge, urids.mapData());

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // One slot for every port, audio and atom ports included, so that a port's index is also its
    // subscript. The plug-in keeps pointers into this vector, which must not be resized once the
    // ports are connected.
    controls.assign (numPorts, 0.0f);
    std::vector<float> mins (numPorts), maxes (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxes.data(), defaults.data());

    const LilvPort* enabledPort = lilv_plugin_get_port_by_designation (plugin, inputPort, enabled);
    const LilvPort* freeWheelingPort = lilv_plugin_get_port_by_designation (plugin, inputPort, freeWheeling);

    // Sized once: the buffers never move after their ports are connected.
    const size_t block = static_cast<size_t> (host.maxBlock());
    const size_t atomWords = Host::kAtomCapacity / sizeof (uint64_t);
    atomIns.reserve (numPorts);
    atomOuts.reserve (numPorts);
    audioIns.reserve (numPorts);
    audioOuts.reserve (numPorts);
    otherBuffers.reserve (numPorts);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputPort);
        // Stays null for an optional port of an unknown kind; LV2 allows such a port to be
        // connected to null.
        void* data = nullptr;
        if (lilv_port_is_a (plugin, port, audioPort))
        {
            auto& buffers = input ? audioIns : audioOuts;
            buffers.emplace_back (block, 0.0f);
            data = buffers.back().data();
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            // lilv gives NaN for a value the port does not state. A missing default with a minimum
            // of 0.1 starts at 0.1; with neither, at 0.
            float value = defaults[i];
            if (std::isnan (value))
                value = std::isnan (mins[i]) ? 0.0f : mins[i];
            // Switched on, and not free-wheeling, whatever the defaults say. Where the plug-in has
            // no port of that designation the pointer is null and matches no port.
            if (port == enabledPort)
                value = 1.0f;
            if (port == freeWheelingPort)
                value = 0.0f;
            controls[i] = value;
            data = &controls[i];
        }
        else if (lilv_port_is_a (plugin, port, cvPort))
        {
            otherBuffers.emplace_back (block, 0.0f);
            data = otherBuffers.back().data();
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            auto& buffers = input ? atomIns : atomOuts;
            buffers.push_back ({ std::vector<uint64_t> (atomWords, 0) });
            // Events go to the first input that takes MIDI, else to the first input.
            const bool takesMidi = input && lilv_port_supports_event (plugin, port, midiNode);
            if (input && (eventInput < 0 || (takesMidi && ! eventInputTakesMidi)))
            {
                // If the second and third of three inputs take MIDI, this goes to 0, then 1, and
                // stays there, since eventInputTakesMidi is then set.
                eventInput = static_cast<int> (buffers.size() - 1);
                eventInputTakesMidi = takesMidi;
            }
            data = buffers.back().words.data();
        }
        else if (! lilv_port_has_property (plugin, port, optional))
        {
            why = std::string ("has a port of a kind this host does not know: ")
                  + lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            return false;
        }
        // The plug-in keeps this address from run to run, which is why later writes to the buffers
        // and to controls need no new connection.
        lilv_instance_connect_port (lilvInstance, i, data);
    }
    return true;
}

bool Plugin::setControl (const char* symbol, float value)
{
    LilvNode* s = lilv_new_string (host.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, s);
    lilv_node_free (s);
    if (port == nullptr)
        return false;
    // Writes straight into the slot the port is connected to, so the plug-in sees it at its next
    // run. The value is stored unclamped.
    controls[lilv_port_get_index (plugin, port)] = value;
    return true;
}

void Plugin::startEvents()
{
    // Each input, not just the one that takes events, must hold a valid sequence. An empty one has
    // the size of its body header alone; unit 0 means time stamps in frames.
    for (auto& in : atomIns)
    {
        LV2_Atom_Sequence* seq = in.sequence();
        seq->atom.type = sequenceType;
        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    if (eventInput >= 0)
    {
        // Starts again at the beginning of the buffer, over the last block's events. The sequence
        // head stays open in sequenceFrame, so its size grows with each event written.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIns[static_cast<size_t> (eventInput)].words.data()),
                                   Host::kAtomCapacity);
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }
}

void Plugin::addMidi (uint32_t frame, const TimedMidi& message)
{
    if (eventInput < 0)
        return;
    // An event is a time stamp, an atom header and the body, padded to 8 bytes: a 3-byte note
    // takes 8 + 8 + 3 + 5 = 24 bytes.
    lv2_atom_forge_frame_time (&forge, frame);
    lv2_atom_forge_atom (&forge, message.size, midiEvent);
    lv2_atom_forge_write (&forge, message.bytes, message.size);
}

void Plugin::addPatchSet (uint32_t frame, LV2_URID property, LV2_URID type, const void* value, uint32_t size)
{
    if (eventInput < 0)
        return;
    auto& urids = host.urids();
    // The forge links to this local frame until it is popped, so the pop below has to come before
    // the return.
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, frame);
    lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, property);
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
    lv2_atom_forge_atom (&forge, size, type);
    // Copies the value into the sequence, so the caller's memory need not outlive the call.
    lv2_atom_forge_write (&forge, value, size);
    lv2_atom_forge_pop (&forge, &object);
}

void Plugin::run (uint32_t frames)
{
    if (eventInput >= 0)
        lv2_atom_forge_pop (&forge, &sequenceFrame);
    for (auto& out : atomOuts)
    {
        // An output sequence starts as a chunk as large as the buffer.
        out.sequence()->atom.type = chunkType;
        // An atom's size leaves out its own header. The plug-in overwrites type and size with what
        // it wrote, so both are set anew before every run.
        out.sequence()->atom.size = Host::kAtomCapacity - sizeof (LV2_Atom);
    }

    // Only the plug-in's run stands between the two clock readings; event set-up, the peak scan
    // and the worker stay outside.
    const double before = bench::threadCpuSeconds();
    lilv_instance_run (lilvInstance, frames);
    timedSeconds += bench::threadCpuSeconds() - before;
    ++runs;
    framesRun += frames;

    // The main pair only: further outputs carry single parts before the mix.
    for (size_t c = 0; c < std::min<size_t> (audioOuts.size(), 2); ++c)
        for (uint32_t s = 0; s < frames; ++s)
            peak = std::max (peak, std::abs (audioOuts[c][s]));
    worker.afterRun();
    startEvents();
}

double Plugin::cpuSeconds() const
{
    // Takes one clock cost off per run: at 0.5 µs each, 1000 runs lose 0.5 ms. For a very light
    // plug-in the correction can exceed the measured time, hence the floor at zero.
    return std::max (0.0, timedSeconds - static_cast<double> (runs) * clockReadCost());
}

double Plugin::timingCost()
{
    return clockReadCost();
}

void Plugin::forEachMidiOut (const std::function<void (uint32_t, const uint8_t*, uint32_t)>& fn) const
{
    for (const auto& out : atomOuts)
    {
        const LV2_Atom_Sequence* seq = out.sequence();
        // Still a chunk when the plug-in wrote no sequence in the last run, so there are no events
        // to walk.
        if (seq->atom.type != sequenceType)
            continue;
        // The message bytes follow directly after the event header. They point into the output
        // buffer, so fn must copy what it wants to keep past the next run().
        LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
            if (ev->body.type == midiEvent)
                fn (static_cast<uint32_t> (ev->time.frames), reinterpret_cast<const uint8_t*> (ev + 1), ev->body.size);
    }
}

} // namespace korvelle::peers
