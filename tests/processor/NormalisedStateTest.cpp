// A state that comes back with foreign entries, unreadable value texts or
// duplicates is saved again in the form the instrument writes itself.
#include "processor/NormalisedState.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <iterator>

#include <string>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;
using korvelle::testing::savedState;

namespace
{
    // Gives null when the block is not one that JUCE wrote from XML, which is why the parameter
    // test asserts on the result before using it.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& b)
    {
        return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    }

    juce::MemoryBlock blockOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (xml, b);
        return b;
    }

    // Loads into a new instrument and saves from there, so what comes out can only stem from the
    // block or from the instrument's own starting values, not from the instance that made the
    // block.
    juce::MemoryBlock reloaded (const juce::MemoryBlock& block)
    {
        ProcessorFixture f;
        f.processor->setStateInformation (block.getData(), (int) block.getSize());
        return savedState (*f.processor);
    }

    // Finds the first entry with this id, or null. The element still belongs to xml, so the
    // pointer is good only while xml lives and the entry is in it.
    juce::XmlElement* paramEntry (juce::XmlElement& xml, const char* id)
    {
        return xml.getChildByAttribute ("id", id);
    }
}

TEST (NormalisedState, ForeignEntriesAreNotSavedBack)
{
    ProcessorFixture source;
    source.setParam ("acidCut", 0.375f);
    source.setParam ("kit", 3.0f);
    source.setParam ("drumPitch", -7.0f);
    source.engine().postCommand (CommandKind::Summon, 12);
    source.block();
    const auto clean = savedState (*source.processor);
    // The rest of the test compares against this block, so it has to survive a reload unchanged
    // before a difference can be blamed on the added junk.
    ASSERT_EQ (clean, reloaded (clean)) << "a clean state goes out as it came in";

    // The same values, with everything a hand or another program could add.
    auto xml = xmlOf (clean);
    xml->setAttribute ("colour", "red");
    xml->setAttribute ("junk", juce::String::repeatedString ("j", 100000));
    // The number in front of the letters is the saved one, so the output can equal the clean state
    // only if 0.375 is still read and the letters are dropped.
    paramEntry (*xml, "acidCut")->setAttribute ("value", "0.375abc");
    paramEntry (*xml, "acidCut")->setAttribute ("note", "hand-edited");
    // Created with new but not leaked: insertChildElement hands it over to xml, which deletes it
    // with its other children.
    auto* olderKit = new juce::XmlElement ("PARAM");
    olderKit->setAttribute ("id", "kit");
    // The clean state holds kit 3. If this entry won, the output would hold 1 and differ.
    olderKit->setAttribute ("value", 1);
    xml->insertChildElement (olderKit, 0); // the later entry is the one taken
    auto* unknown = xml->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "noSuchParameter");
    unknown->setAttribute ("value", 0.5);
    xml->createNewChildElement ("JUNK")->setAttribute ("a", "1");
    xml->addTextElement ("text");
    const auto junky = blockOf (*xml);

    EXPECT_EQ (clean, reloaded (junky));
}

TEST (NormalisedState, EveryParameterIsSavedInRangeAndInHostOrder)
{
    // The unnamed fixture lives until the end of this whole statement, long enough for savedState
    // to use its processor.
    auto xml = xmlOf (reloaded (savedState (*ProcessorFixture().processor)));
    ASSERT_NE (nullptr, xml);
    // Values a parameter cannot take, and a state that lists only some.
    paramEntry (*xml, "acidRes")->setAttribute ("value", "57");
    paramEntry (*xml, "drumPitch")->setAttribute ("value", "-1e30");
    paramEntry (*xml, "kit")->setAttribute ("value", "2.6");
    // The missing entry must still be written out, since the count below asks for all parameters.
    xml->removeChildElement (paramEntry (*xml, "echoTime"), true);
    auto out = xmlOf (reloaded (blockOf (*xml)));
    ASSERT_NE (nullptr, out);

    ASSERT_EQ (kNumParams, out->getNumChildElements());
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& def = kParamDefs[i];
        const auto* child = out->getChildElement (i);
        SCOPED_TRACE (def.id);
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        // Exactly two attributes, id and then value: the order is checked because the saved form
        // is meant to be the same each time, down to the bytes.
        ASSERT_EQ (2, child->getNumAttributes());
        EXPECT_EQ (juce::String ("id"), child->getAttributeName (0));
        EXPECT_EQ (juce::String (def.id), child->getAttributeValue (0));
        EXPECT_EQ (juce::String ("value"), child->getAttributeName (1));
        const auto text = child->getAttributeValue (1);
        // These characters allow a sign, a point and an exponent, but neither nan nor inf can be
        // spelled with them.
        EXPECT_TRUE (text.containsOnly ("0123456789.-e")) << text;
        const double value = text.getDoubleValue();
        EXPECT_GE (value, def.min);
        EXPECT_LE (value, def.max);
    }
    // Values beyond the range stop at its nearer end: 57 becomes 1 and -1e30 becomes -12. A choice
    // goes to the nearest entry, so 2.6 becomes 3.
    EXPECT_EQ (1.0, paramEntry (*out, "acidRes")->getDoubleAttribute ("value"));
    EXPECT_EQ (-12.0, paramEntry (*out, "drumPitch")->getDoubleAttribute ("value"));
    EXPECT_EQ (3.0, paramEntry (*out, "kit")->getDoubleAttribute ("value"));

    // The equal count rules out extra attributes, and the loop then pins the names to the order of
    // kStateAttributes.
    ASSERT_EQ ((int) std::size (kStateAttributes), out->getNumAttributes());
    for (int i = 0; i < (int) std::size (kStateAttributes); ++i)
        EXPECT_EQ (juce::String (kStateAttributes[i]), out->getAttributeName (i));
}
