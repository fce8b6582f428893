// A fuzz loop over the saved-state path, as a host that hands the instrument
// damaged or hostile project data would drive it. Inputs start from real
// states (a new instance, factory presets, patterns with scenes) and are
// mutated at the byte level, the XML level and inside the raw pattern bytes.
// Each input must load without a crash (the sanitized build turns every
// wild read into a failure) and:
//   - a refused block leaves the instrument byte-identical;
//   - a block that passes the check before parsing never parses deeper
//     than the check allows;
//   - an accepted block is saved back in normal form: loading what was
//     saved and saving again gives the same bytes;
//   - the instrument then still plays finite audio through the commands
//     that read the loaded pattern.
// A short run is part of the suite; KORVELLE_FUZZ_ITERATIONS asks for a
// longer one and KORVELLE_FUZZ_SEED for another sequence.
#include "processor/FactoryPresets.h"
#include "processor/ProcessorFixture.h"
#include "processor/StateBlockGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    constexpr long kIterationsInTheSuite = 300;

    long fromEnvironment (const char* name, long fallback)
    {
        if (const char* text = std::getenv (name))
        {
            char* end = nullptr;
            // Base 10 is fixed, so a leading zero does not switch to octal.
            const long v = std::strtol (text, &end, 10);
            // Accepts a positive number that fills the whole string. An empty string, "300x", "0"
            // and "-5" all give the fallback, so a mistyped setting runs the default and not a
            // loop of zero rounds.
            if (end != text && *end == '\0' && v > 0)
                return v;
        }
        return fallback;
    }

    juce::MemoryBlock savedState (KorvelleProcessor& p)
    {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    }

    void runBlocks (ProcessorFixture& f, int count)
    {
        // A failed ASSERT leaves this function and not its caller, so whoever calls it has to look
        // for a fatal failure before going on.
        for (int b = 0; b < count; ++b)
        {
            f.block();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < f.kBlock; ++i)
                    ASSERT_TRUE (std::isfinite (f.buffer.getSample (ch, i)));
        }
    }

    // Real states: a new instance, some factory presets, patterns with
    // scenes stored, and the same without the bulky scenes attribute.
    std::vector<juce::MemoryBlock> seedStates()
    {
        std::vector<juce::MemoryBlock> seeds;
        {
            // The inner scope ends this fixture before the next is made, so the seed states do not
            // influence one another.
            ProcessorFixture f;
            seeds.push_back (savedState (*f.processor));
        }
        for (int preset : { 0, 9, 21, 42 })
        {
            ProcessorFixture f;
            f.processor->setCurrentProgram (preset);
            f.block();
            // Requests the engine raised during the block are moved into the parameters before the
            // save, so the saved parameters include them.
            f.processor->pushEngineRequests();
            seeds.push_back (savedState (*f.processor));
        }
        {
            ProcessorFixture f;
            f.engine().postCommand (CommandKind::Summon, 77);
            // Slot 0 is stored before the dice and slot 5 after it, so that the two scenes can
            // hold different patterns in one state.
            f.engine().postCommand (CommandKind::StoreScene, 0);
            f.engine().postCommand (CommandKind::DiceAcid);
            f.engine().postCommand (CommandKind::StoreScene, 5);
            f.engine().postCommand (CommandKind::NextPhrases);
            f.engine().postCommand (CommandKind::KeepPhrase);
            f.block();
            f.processor->pushEngineRequests();
            seeds.push_back (savedState (*f.processor));
        }
        // The count is taken before the loop because the loop appends to the same vector; testing
        // against size() would never end. Six real states become twelve seeds.
        const size_t real = seeds.size();
        for (size_t i = 0; i < real; ++i)
        {
            // Indexing is deliberate: push_back may move the elements, which would leave an
            // iterator or a reference dangling. The result is used without a null test because the
            // block came from the processor's own save.
            auto xml = juce::AudioProcessor::getXmlFromBinary (seeds[i].getData(), (int) seeds[i].getSize());
            xml->removeAttribute ("scenes");
            juce::MemoryBlock b;
            juce::AudioProcessor::copyXmlToBinary (*xml, b);
            seeds.push_back (b);
        }
        return seeds;
    }

    // Everything a state block can change, cheaper to take than a save.
    struct Instrument
    {
        // Parameters are kept as raw floats and compared as bytes. A NaN with the same bits
        // therefore counts as unchanged, whereas a float comparison would call it different from
        // itself.
        float parameters[kNumParams];
        Pattern pattern;
        Pattern scenes[kNumScenes];
        bool sceneUsed[kNumScenes];
        int program;

        // Comparing the whole object in one go works only if both sides were zeroed before being
        // filled, as snapshot does. An Instrument made without that could differ in its padding
        // alone.
        bool operator== (const Instrument& o) const { return std::memcmp (this, &o, sizeof *this) == 0; }
    };

    std::unique_ptr<Instrument> snapshot (KorvelleProcessor& p)
    {
        auto s = std::make_unique<Instrument>(); // zeroed, padding included, for memcmp
        for (int i = 0; i < kNumParams; ++i)
            s->parameters[i] = p.getParameterTree().getRawParameterValue (kParamDefs[i].id)->load();
        const auto& e = p.getEngine();
        s->pattern = e.pattern;
        std::copy (std::begin (e.scenes.patterns), std::end (e.scenes.patterns), s->scenes);
        std::copy (std::begin (e.scenes.used), std::end (e.scenes.used), s->sceneUsed);
        s->program = p.getCurrentProgram();
        return s;
    }

    // How deeply a parsed element nests, without recursion of its own.
    int depthOf (const juce::XmlElement& root)
    {
        // The root counts as level 1, the counting the check's bound uses. A root with one child
        // that has a child of its own gives 3.
        int most = 0;
        // Holds elements still to be visited, each with its level. The order of visits does not
        // matter, because only the largest level is wanted.
        std::vector<std::pair<const juce::XmlElement*, int>> open { { &root, 1 } };
        while (! open.empty())
        {
            // Copied out before pop_back, since a reference to the last entry would be left
            // dangling.
            const auto [element, depth] = open.back();
            open.pop_back();
            most = std::max (most, depth);
            for (const auto* child : element->getChildIterator())
                open.emplace_back (child, depth + 1);
        }
        return most;
    }

    // Makes damaged blocks from one random sequence. The same seed, pool and order of calls give
    // the same blocks again, so adding or removing a draw in a helper changes what follows in the
    // run.
    class Mutator
    {
    public:
        explicit Mutator (juce::int64 seed) : random (seed) {}

        juce::MemoryBlock mutate (const juce::MemoryBlock& from, const std::vector<juce::MemoryBlock>& pool)
        {
            juce::MemoryBlock out (from);
            // Stacks one to three changes, so a later one can work on text that an earlier one
            // already broke.
            for (int n = 1 + random.nextInt (3); n > 0; --n)
            {
                // Cases 0 to 6 get one draw in ten each. The default takes 7, 8 and 9, so three
                // changes in ten go through the parsed XML.
                switch (random.nextInt (10))
                {
                    case 0:  flipBytes (out); break;
                    case 1:  cut (out); break;
                    case 2:  repeatSlice (out); break;
                    case 3:  insertToken (out); break;
                    case 4:  storedLength (out); break;
                    case 5:  nest (out); break;
                    // The pool must not be empty, as nextInt needs a positive bound. The result is
                    // a separate copy, so splicing a block with its own origin is harmless.
                    case 6:  splice (out, pool[(size_t) random.nextInt ((int) pool.size())]); break;
                    default: out = xmlLevel (out); break;
                }
            }
            return out;
        }

    private:
        juce::Random random;

        // Gives 0 for an empty block, which is a valid place to insert but not to read or write;
        // callers that touch the byte test for an empty block first.
        int position (const juce::MemoryBlock& b) { return b.getSize() == 0 ? 0 : random.nextInt ((int) b.getSize()); }

        // Most of a state is base-64; changes land in its XML more often.
        int structuralPosition (const juce::MemoryBlock& b)
        {
            const auto* bytes = static_cast<const char*> (b.getData());
            // Draws up to 16 places until one is in the header or on a markup character, then
            // settles for a random place. The limit keeps a block without markup from looping
            // forever.
            for (int tries = 0; tries < 16; ++tries)
            {
                const int at = position (b);
                // The header test comes first, so an empty block, where position gives 0, returns
                // without reading a byte. strchr also finds the string's own terminator, which
                // makes zero bytes count as structural.
                if (at < 8 || strchr ("<>=\"/ &", bytes[at]) != nullptr)
                    return at;
            }
            return position (b);
        }

        void flipBytes (juce::MemoryBlock& b)
        {
            if (b.getSize() == 0)
                return;
            auto* bytes = static_cast<uint8_t*> (b.getData());
            for (int i = 0, n = 1 + random.nextInt (4); i < n; ++i)
            {
                const int at = random.nextBool() ? structuralPosition (b) : position (b);
                // Either puts in a random byte, which may equal the old one, or flips a single
                // bit, which always changes it.
                bytes[at] = random.nextBool() ? (uint8_t) random.nextInt (256) : (uint8_t) (bytes[at] ^ (1 << random.nextInt (8)));
            }
        }

        void cut (juce::MemoryBlock& b)
        {
            if (random.nextBool())
                b.setSize ((size_t) position (b));
            else if (b.getSize() > 0)
            {
                const int from = structuralPosition (b);
                // Removes from 0 bytes up to the smaller of 256 and what is left. With 100 bytes
                // and a start at 90 that is 0 to 10, so the section stays inside the block.
                b.removeSection ((size_t) from, (size_t) random.nextInt (std::min (256, (int) b.getSize() - from) + 1));
            }
        }

        void repeatSlice (juce::MemoryBlock& b)
        {
            if (b.getSize() == 0)
                return;
            const int from = structuralPosition (b);
            const int length = 1 + random.nextInt (std::min (200, (int) b.getSize() - from));
            // The slice is copied out first because inserting moves the block's bytes and may move
            // its storage.
            const juce::MemoryBlock slice (static_cast<const char*> (b.getData()) + from, (size_t) length);
            // Each copy picks its place anew in the block that has already grown, so copies can
            // land inside one another.
            for (int i = 0, n = 1 + random.nextInt (3); i < n; ++i)
                b.insert (slice.getData(), slice.getSize(), (size_t) structuralPosition (b));
        }

        void insertToken (juce::MemoryBlock& b)
        {
            // Pieces that are harmless or harmful depending on where they land: half tags,
            // unfinished references, a code point one past the last in Unicode, an entity that
            // contains itself, and numbers a float cannot hold. The entry with a zero byte is
            // given its length, or it would be empty.
            static const std::string tokens[] = {
                "<", ">", "/>", "</", "<a>", "</a>", "<a/>", "\"", "'", "=", "&", "&amp;", "&#", "&#x", "&#0;",
                "&#x110000;", "&#99999999999;", ";", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<?x?>",
                "<!DOCTYPE KORVELLE [<!ENTITY e \"&e;&e;\">]>", "&e;", "&lt;a&gt;", "< ", "<PARAM id=\"kit\" value=\"9\"/>",
                "<PARAM id=\"acidCut\"/>", " id=\"acidRes\"", " value=\"nan\"", " value=\"inf\"", " value=\"-1e39\"",
                " value=\"0.375abc\"", " pattern=\"4128.\"", " scenesUsed=\"1\"", " preset=\"-2147483648\"",
                " base64:x=\"1.A\"", "KORVELLE", "PARAM", std::string ("\0", 1), "\xf0\x9f", "\xc3\xa9", "\xff", "\r\n",
                "\t", "   ",
            };
            const auto& t = tokens[random.nextInt ((int) std::size (tokens))];
            b.insert (t.data(), t.size(), (size_t) structuralPosition (b));
        }

        void storedLength (juce::MemoryBlock& b)
        {
            // Without eight bytes there is no length field to overwrite.
            if (b.getSize() < 8)
                return;
            // The text's true length: the size less the 8 header bytes and the closing zero. For a
            // block of exactly 8 bytes the unsigned result wraps to 0xffffffff, which serves as
            // one more odd length.
            const uint32_t real = (uint32_t) b.getSize() - 9;
            // Around the true length, real + 1 takes in the closing zero and real + 2 reaches past
            // the block. The large constants are the highest signed value, the lowest, and -1 when
            // read as a signed number.
            const uint32_t choices[] = { 0u, 1u, real - 1, real + 1, real + 2, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                                         (uint32_t) random.nextInt() };
            const uint32_t v = choices[random.nextInt ((int) std::size (choices))];
            for (int i = 0; i < 4; ++i)
                static_cast<uint8_t*> (b.getData())[4 + i] = (uint8_t) (v >> (8 * i));
        }

        // Nesting around the bound the check allows, and far beyond it.
        void nest (juce::MemoryBlock& b)
        {
            // One time in four up to 4999 levels, otherwise 0 to kMaxStateXmlDepth + 2. Inside the
            // root the smaller range falls on both sides of the bound, so accepted depths are
            // tried as well as refused ones.
            const int levels = random.nextInt (4) == 0 ? random.nextInt (5000) : random.nextInt (kMaxStateXmlDepth + 3);
            std::string open, close;
            for (int i = 0; i < levels; ++i)
            {
                open += random.nextBool() ? "<a>" : "<a x='1'>";
                close += "</a>";
            }
            // Half the time the closing tags are left out, which makes the nesting unfinished as
            // well as deep.
            const std::string text = open + (random.nextBool() ? close : std::string());
            b.insert (text.data(), text.size(), (size_t) structuralPosition (b));
        }

        void splice (juce::MemoryBlock& b, const juce::MemoryBlock& other)
        {
            const int keep = position (b);
            const int from = position (other);
            // The head keeps its own header when it is at least 8 bytes long, so the stored length
            // usually no longer fits the joined text.
            b.setSize ((size_t) keep);
            b.append (static_cast<const char*> (other.getData()) + from, other.getSize() - (size_t) from);
        }

        // Changes through the parsed element: parameter values, the root's
        // attributes, and the pattern's own bytes (lengths, counts, gates,
        // tempo), re-encoded so they reach the engine.
        juce::MemoryBlock xmlLevel (const juce::MemoryBlock& b)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
            if (xml == nullptr || ! isPlainStateBlock (b.getData(), b.getSize()))
                return b;
            // Texts that number parsing may treat in different ways: not finite, too large for a
            // float, followed by letters, padded with spaces, hexadecimal, empty, or close to the
            // smallest float.
            static const char* values[] = { "nan", "inf", "-inf", "1e39", "-1e308", "0.375abc", "", "57", "-3",
                                            "2.5", "1", "0", " 0.5 ", "0x10", "1e-45" };
            // Cases 0 to 2 get one draw in five each and the default gets two, so the pattern
            // bytes are changed most often.
            switch (random.nextInt (5))
            {
                case 0:
                    // The max keeps nextInt's bound positive when there are no children. Asking
                    // for child 0 then gives null and the change is skipped.
                    if (auto* child = xml->getChildElement (random.nextInt (std::max (1, xml->getNumChildElements()))))
                        child->setAttribute (random.nextInt (4) == 0 ? "id" : "value",
                                             random.nextBool() ? juce::String (values[random.nextInt ((int) std::size (values))])
                                                               : juce::String (random.nextDouble() * 200.0 - 100.0));
                    break;
                case 1:
                {
                    static const char* names[] = { "scenesUsed", "preset", "version", "pattern", "scenes" };
                    const char* name = names[random.nextInt ((int) std::size (names))];
                    juce::String value;
                    // Up to 11 characters, about half of them digits and the rest from printable
                    // ASCII, 32 to 126. Quotes and brackets are escaped on writing, so they reach
                    // the loader as part of the value.
                    for (int i = 0, n = random.nextInt (12); i < n; ++i)
                        value << juce::String::charToString ((juce::juce_wchar) (random.nextBool() ? '0' + random.nextInt (10) : 32 + random.nextInt (95)));
                    xml->setAttribute (name, value);
                    break;
                }
                case 2:
                    if (auto* child = xml->getChildElement (random.nextInt (std::max (1, xml->getNumChildElements()))))
                        xml->addChildElement (new juce::XmlElement (*child)); // a duplicate entry
                    break;
                default:
                    mutatePatternAttribute (*xml, random.nextInt (4) == 0 ? "scenes" : "pattern");
                    break;
            }
            juce::MemoryBlock out;
            // Writes a new header with the right length, so the damage lies in the values and gets
            // past the outer checks to the loading code.
            juce::AudioProcessor::copyXmlToBinary (*xml, out);
            return out;
        }

        void mutatePatternAttribute (juce::XmlElement& xml, const char* name)
        {
            juce::MemoryBlock data;
            // Text that an earlier change left undecodable, or too short for one whole pattern, is
            // kept as it is.
            if (! data.fromBase64Encoding (xml.getStringAttribute (name)) || data.getSize() < sizeof (Pattern))
                return;
            auto* patterns = static_cast<Pattern*> (data.getData());
            // Rounded down, so bytes after the last whole pattern are neither read nor changed.
            const int count = (int) (data.getSize() / sizeof (Pattern));
            // Both ends of the 32-bit range, zero, negative values and values next to 16 and 64,
            // where a wrong length would lead to a bad index or an overflow.
            static const int32_t lengths[] = { INT32_MIN, -715827883, -715827882, -65, -1, 0, 1, 2, 15, 16, 63, 64,
                                               65, 1000, 715827883, INT32_MAX };
            for (int i = 0, n = 1 + random.nextInt (6); i < n; ++i)
            {
                Pattern p;
                // The edit is made on a local copy and written back afterwards.
                std::memcpy (&p, &patterns[random.nextInt (count)], sizeof p);
                Track& t = p.tracks[random.nextInt (kNumTracks)];
                Step& s = t.steps[random.nextInt (kMaxSteps)];
                // Three of the eight draws change a track's length, more than any other field
                // gets.
                switch (random.nextInt (8))
                {
                    case 0: case 6: case 7: t.length = random.nextBool() ? lengths[random.nextInt ((int) std::size (lengths))] : random.nextInt(); break;
                    // The count covers the full byte range, so it can claim far more notes than
                    // the step has room for.
                    case 1: s.noteCount = (uint8_t) random.nextInt (256); s.gate = (uint8_t) random.nextInt (4); break;
                    case 2: s.ratchet = (uint8_t) random.nextInt (256); s.probability = (uint8_t) random.nextInt (256); break;
                    case 3: s.notes[random.nextInt (kMaxNotes)] = (uint8_t) random.nextInt (256); s.velocity = (uint8_t) random.nextInt (256); break;
                    case 4: s.drumMask = (uint16_t) random.nextInt (65536); s.drumAccents = (uint16_t) random.nextInt (65536); break;
                    case 5:
                    {
                        const float odd[] = { NAN, INFINITY, -INFINITY, -1.0f, 0.0f, 1.0e30f, 1.0e-30f, 2.0f };
                        (random.nextBool() ? p.tempo : p.swing) = odd[random.nextInt ((int) std::size (odd))];
                        break;
                    }
                }
                // The index is drawn again. With one pattern it is the same place, but among
                // scenes the edited copy may replace a different one.
                std::memcpy (&patterns[random.nextInt (count)], &p, sizeof p);
            }
            // Uses the framework's own base-64 form, which fromBase64Encoding above reads, and
            // puts it back in the attribute it came from.
            xml.setAttribute (name, data.toBase64Encoding());
        }
    };

    // The commands that read the loaded pattern, a few blocks of sound.
    void play (ProcessorFixture& f, juce::Random& random)
    {
        auto& e = f.engine();
        const CommandKind kinds[] = { CommandKind::NextPhrases, CommandKind::TryPhrase, CommandKind::KeepPhrase,
                                      CommandKind::DiceDrums, CommandKind::DiceAcid, CommandKind::DiceMelody,
                                      CommandKind::Undo, CommandKind::Redo, CommandKind::QueueScene, CommandKind::MakeMelody };
        if (random.nextBool())
            e.postCommand (CommandKind::NextPhrases); // reads the lead's length first of all
        // Adds none to three further commands, each with an argument from 0 to 7. They wait until
        // runBlocks renders.
        for (int i = 0, n = random.nextInt (4); i < n; ++i)
            e.postCommand (kinds[random.nextInt ((int) std::size (kinds))], random.nextInt (8));
        // The two pad numbers are drawn separately, so the second command may name a different pad
        // from the first.
        e.postCommand (CommandKind::Pad, random.nextInt (8), 1);
        e.postCommand (CommandKind::Pad, random.nextInt (8), 0);
        if (! e.transport.running) // read between blocks, on the thread that renders
            e.postCommand (CommandKind::PlayStop);
        runBlocks (f, 1 + random.nextInt (3));
    }
}

TEST (StateFuzz, MutatedStatesLoadSafelyAndSaveBackNormalised)
{
    const long iterations = fromEnvironment ("KORVELLE_FUZZ_ITERATIONS", kIterationsInTheSuite);
    // Fixed by default, so a failure in the suite comes back on the next run.
    const long seed = fromEnvironment ("KORVELLE_FUZZ_SEED", 20261214);
    const char* keepInput = std::getenv ("KORVELLE_FUZZ_INPUT_FILE"); // the input in hand, to replay a crash

    const auto seeds = seedStates();
    std::vector<juce::MemoryBlock> pool (seeds);
    Mutator mutator (seed);
    // A second generator picks the inputs and drives the playing, so draws made here do not shift
    // the mutator's own sequence.
    juce::Random random (seed + 1);
    ProcessorFixture f, other; // other reloads what f saved
    long refused = 0, accepted = 0;
    // The state to compare with if the very first input is refused.
    auto before = snapshot (*f.processor);

    for (long n = 0; n < iterations; ++n)
    {
        const auto input = mutator.mutate (pool[(size_t) random.nextInt ((int) pool.size())], pool);
        // Written before the input is checked or loaded, so after a crash the file holds the block
        // that caused it. Each round overwrites the last.
        if (keepInput != nullptr)
            juce::File (keepInput).replaceWithData (input.getData(), input.getSize());

        const bool plain = isPlainStateBlock (input.getData(), input.getSize());
        std::unique_ptr<juce::XmlElement> parsed;
        // Only a block that passes the check goes to the parser here; the others could overflow
        // the stack of the test itself.
        if (plain)
        {
            parsed = juce::AudioProcessor::getXmlFromBinary (input.getData(), (int) input.getSize());
            if (parsed != nullptr)
            {
                ASSERT_LE (depthOf (*parsed), kMaxStateXmlDepth) << "iteration " << n << ": the check and the parser disagree";
            }
        }
        // Works out independently what the processor should do: load a block that passes the
        // check, parses and has the right root, and refuse the rest.
        const bool loads = parsed != nullptr && parsed->hasTagName ("KORVELLE");

        f.processor->setStateInformation (input.getData(), (int) input.getSize());
        // Taken straight after the load, before playing can change the pattern.
        auto after = snapshot (*f.processor);
        if (! loads)
        {
            ++refused;
            ASSERT_TRUE (*before == *after) << "iteration " << n << ": a refused block changed the instrument";
        }
        else if (++accepted % 4 == 1)
        {
            // Saving is the slow part; every fourth loaded input is enough.
            const auto saved = savedState (*f.processor);
            // The count goes up for each loaded input, and the first, fifth, ninth and so on are
            // saved. What the instrument writes has to pass its own check, or a project could not
            // be opened again.
            ASSERT_TRUE (isPlainStateBlock (saved.getData(), saved.getSize())) << "iteration " << n;
            // The second instrument still holds an earlier reload, so equal results also show that
            // loading leaves nothing of the old state behind.
            other.processor->setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_EQ (saved, savedState (*other.processor)) << "iteration " << n << ": not saved in normal form";
            ASSERT_TRUE (*snapshot (*other.processor) == *after) << "iteration " << n << ": the save lost something";
        }
        // About one loaded input in eight joins the pool, so later rounds build on earlier damage.
        // The limit of 64 extra entries bounds memory in long runs and keeps the real states in
        // the draw.
        if (loads && random.nextInt (8) == 0 && pool.size() < seeds.size() + 64)
            pool.push_back (input);

        before = std::move (after);
        // Sound after most loads, and now and then after refusals.
        if (loads ? random.nextInt (4) != 0 : n % 8 == 0)
        {
            // Reached after about three loads in four, and after a refusal when n is a multiple of
            // 8.
            play (f, random);
            // A failed ASSERT inside runBlocks ended just that function, so the test has to stop
            // itself here.
            if (::testing::Test::HasFatalFailure())
                FAIL() << "iteration " << n << ": no finite sound after the load";
            // The commands just played may have changed the pattern, so the earlier snapshot no
            // longer describes the instrument. Without a new one the next refusal would be blamed
            // for it.
            before = snapshot (*f.processor);
        }
        // Progress lines appear in runs of at least 100000 rounds, so the short run prints its
        // closing summary alone.
        if (iterations >= 100000 && (n + 1) % 100000 == 0)
            std::cerr << "state fuzz: " << (n + 1) << " of " << iterations << std::endl;
    }
    std::cerr << "state fuzz: " << iterations << " inputs, " << accepted << " loaded, " << refused << " refused" << std::endl;
    // With 300 rounds at least 31 inputs must load. If nearly everything were refused, the checks
    // on saving and playing would pass without testing much.
    EXPECT_GT (accepted, iterations / 10) << "the mutations should still reach the loading code often";
}
