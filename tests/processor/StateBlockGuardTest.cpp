// State blocks that would make the framework's XML parser recurse too deeply,
// read past the block or hang: refused before parsing, and a refusal leaves
// the instrument exactly as it was.
#include "processor/ProcessorFixture.h"
#include "processor/StateBlockGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // The framework's XML-in-binary form around any text, valid or not.
    juce::MemoryBlock wrapped (const std::string& text)
    {
        // The layout is a four-byte magic number, a four-byte text length, the text and one
        // closing zero byte. A block is therefore 9 bytes longer than its text: 11 characters of
        // XML give 20 bytes.
        juce::MemoryBlock block;
        const uint32_t magic = 0x21324356, length = (uint32_t) text.size();
        for (uint32_t word : { magic, length })
            for (int i = 0; i < 4; ++i)
            {
                // Shifting by 0, 8, 16 and 24 bits writes the lowest byte first whatever the
                // host's byte order, so a length of 300 is stored as 44, 1, 0, 0.
                const auto byte = (uint8_t) (word >> (8 * i));
                block.append (&byte, 1);
            }
        block.append (text.data(), text.size());
        const uint8_t zero = 0;
        block.append (&zero, 1);
        return block;
    }

    std::string textOf (const juce::MemoryBlock& block)
    {
        // Undoes wrapped: skips the 8 header bytes and drops the final zero. The block must hold
        // at least 9 bytes, or the unsigned length wraps around.
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    std::string nested (int levels, const std::string& inner = "")
    {
        // The root is a level too, so the result is levels + 1 deep. Passing kMaxStateXmlDepth
        // therefore gives a text exactly one level over the bound.
        std::string open, close;
        for (int i = 0; i < levels; ++i)
        {
            open += "<a>";
            close += "</a>";
        }
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KORVELLE>" + open + inner + close + "</KORVELLE>";
    }

    bool plain (const juce::MemoryBlock& b) { return isPlainStateBlock (b.getData(), b.getSize()); }

    juce::MemoryBlock saved (KorvelleProcessor& p)
    {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    }
}

TEST (StateBlockGuard, DeeplyNestedStateIsRefusedAndChangesNothing)
{
    ProcessorFixture f;
    f.setParam ("acidRes", 0.2f);
    f.engine().postCommand (CommandKind::Summon, 31);
    // The posted command is carried out while a block renders, so this must come before the state,
    // pattern and counter are recorded.
    f.block();
    const auto before = saved (*f.processor);
    // A copy, not a reference: a reference would follow the engine and the comparison below could
    // not fail.
    const Pattern pattern = f.engine().pattern;
    const uint32_t counter = f.engine().commandCounter;

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        // Overflowed the parser's stack: two frames per level.
        { "30 000 levels", nested (30000) },
        // Took seconds on the message thread, then was saved back.
        { "10 000 levels", nested (10000) },
        { "one level too many", nested (kMaxStateXmlDepth) },
        // The parser expands an entity inside itself without end.
        { "an entity made of itself",
          "<?xml version=\"1.0\"?><!DOCTYPE KORVELLE [<!ENTITY a \"&a;\">]><KORVELLE>&a;</KORVELLE>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto hostile = wrapped (c.text);
        EXPECT_FALSE (plain (hostile));
        // The check was tested alone just above. This call takes the same bytes through the
        // processor, to show that it refuses them as well.
        f.processor->setStateInformation (hostile.getData(), (int) hostile.getSize());
        EXPECT_EQ (before, saved (*f.processor)) << "nothing of the refused block is saved back";
        // Compares the live pattern directly as well, in case a change to it does not show in the
        // saved bytes.
        EXPECT_EQ (0, std::memcmp (&pattern, &f.engine().pattern, sizeof (Pattern)));
        EXPECT_EQ (counter, f.engine().commandCounter);
    }
}

TEST (StateBlockGuard, SavedStatesPassAndHostileShapesDoNot)
{
    ProcessorFixture f;
    f.engine().postCommand (CommandKind::Summon, 5);
    f.engine().postCommand (CommandKind::StoreScene, 2);
    f.block();
    const std::string good = textOf (saved (*f.processor));
    const auto rootEnd = good.rfind ("</KORVELLE>");
    // Inserting at npos would throw inside the lambdas below, so the test stops here if the save
    // has no closing root tag.
    ASSERT_NE (std::string::npos, rootEnd);
    auto withInRoot = [&] (const std::string& inner) { return std::string (good).insert (rootEnd, inner); };
    // The offset of 9 is the length of the opening bracket plus the root's name, which puts the
    // new attribute right after the name.
    auto withValue = [&] (const std::string& value) {
        return std::string (good).insert (good.find ("<KORVELLE") + 9, " note=\"" + value + "\"");
    };

    std::string deepest, tooDeep;
    // Wraps one more element around the string per pass, giving kMaxStateXmlDepth - 1 levels.
    // Inside the root that is exactly the bound, and tooDeep adds the one level that breaks it.
    for (int i = 0; i < kMaxStateXmlDepth - 1; ++i)
        deepest = "<b x='1'>" + deepest + "</b>";
    tooDeep = "<b>" + deepest + "</b>";

    struct Case { const char* what; std::string text; bool passes; };
    // Most cases alter a real save in one place, so a refusal can be put down to that change. The
    // string with the zero byte is given its length of 3, because a plain literal would end at the
    // zero.
    const Case cases[] = {
        { "a saved state", good, true },
        { "nested as deep as allowed", withInRoot (deepest), true },
        { "one level deeper", withInRoot (tooDeep), false },
        { "text and entities the framework writes", withInRoot ("a &amp; b &lt;&gt; &quot;&apos; &#10;&#x1F600;") + "\n", true },
        { "what follows the root is never read", good + "<<<", true },
        { "a megabyte of junk in a value", withValue (std::string (1 << 20, 'j')), true },
        { "beyond the size bound", withValue (std::string (kMaxStateXmlBytes, 'j')), false },
        { "a document type", "<?xml version=\"1.0\"?><!DOCTYPE K [<!ENTITY a \"&a;\">]><KORVELLE>&a;</KORVELLE>", false },
        { "an entity of a document type", withInRoot ("&a;"), false },
        { "a comment", withInRoot ("<!-- hi -->"), false },
        { "CDATA", withInRoot ("<![CDATA[x]]>"), false },
        { "a raw < in a value", withValue ("a<b"), false },
        { "an attribute without =, then elements", withInRoot ("<a x\"<a><a><a>\"/>"), false },
        { "a zero byte inside", withInRoot (std::string ("x\0y", 3)), false },
        { "cut inside the root", good.substr (0, rootEnd), false },
        { "UTF-8 cut at the end", good + "\xf0\x9f", false },
        { "no root", "<?xml version=\"1.0\"?>", false },
        { "a gap after <", "<?xml version=\"1.0\"?>< KORVELLE/>", false },
        { "an empty root", "<?xml version=\"1.0\"?><KORVELLE/>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = wrapped (c.text);
        EXPECT_EQ (c.passes, plain (block));
        if (c.passes)
        {
            // The parser gets just the texts expected to pass, since some of the others could
            // exhaust its stack or keep it busy without end.
            EXPECT_NE (nullptr, juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                << "the parser reads what passes";
        }
    }
}

TEST (StateBlockGuard, TheFrameworksWrapperIsCheckedFirst)
{
    const auto good = wrapped ("<KORVELLE/>");
    auto withLength = [&] (uint32_t length) {
        juce::MemoryBlock b (good);
        // Overwrites bytes 4 to 7, the stored length, and leaves the text and the block's real
        // size alone, so the two can disagree.
        for (int i = 0; i < 4; ++i)
            static_cast<uint8_t*> (b.getData())[4 + i] = (uint8_t) (length >> (8 * i));
        return b;
    };
    EXPECT_TRUE (plain (good));
    EXPECT_TRUE (plain (withLength (1000))) << "the text ends with the block, as the framework reads it";
    EXPECT_FALSE (plain (withLength (0)));
    EXPECT_FALSE (plain (withLength (0x80000000u))) << "a negative length for the framework";
    EXPECT_FALSE (plain (withLength (5))) << "cut inside the root";
    juce::MemoryBlock wrongMagic (good);
    static_cast<uint8_t*> (wrongMagic.getData())[0] ^= 1;
    EXPECT_FALSE (plain (wrongMagic));
    // Eight bytes hold the header and no text at all.
    EXPECT_FALSE (isPlainStateBlock (good.getData(), 8));
    // The size claims 100 bytes, so the null pointer itself has to be noticed before a read.
    EXPECT_FALSE (isPlainStateBlock (nullptr, 100));
}
