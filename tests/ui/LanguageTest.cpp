/*
 * Covers how the editor handles its two languages: reading and writing the settings file, the
 * button that switches between English and Spanish, and the texts, fonts and layout that have to
 * work in both. The chosen language is one flag shared by the process: setSpanish changes the
 * flag, applyLanguage brings an open editor in line with it, and a click on the language button
 * does both and stores the choice. Tests that turn Spanish on turn it off again at their end. Some
 * tests read pixels back to see where text really landed.
 */
#include "EditorFixture.h"

#include "ui/EditorLayout.h"
#include "ui/EditorTexts.h"
#include "ui/Fonts.h"
#include "ui/StatusWords.h"

namespace korvelle::testing
{

namespace
{
    // A throwaway configuration folder with the same inner path as the real one. Nothing exists on
    // disk until write is called, which is how a test gets the case of no file.
    struct SettingsFolder
    {
        juce::TemporaryFile folder;
        juce::File file() const { return folder.getFile().getChildFile ("Tessmoor").getChildFile ("Korvelle.settings"); }
        void write (const juce::String& xml) const
        {
            file().getParentDirectory().createDirectory();
            file().replaceWithText (xml);
        }
    };

    // Reads the XML without going through readSpanishFrom, so writing is checked on its own. The
    // two markers tell a broken file from an absent key in the failure message.
    juce::String valueOf (const juce::File& file, const char* key)
    {
        const auto xml = juce::parseXML (file);
        if (xml == nullptr)
            return "<unreadable>";
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
        return "<missing>";
    }
}

TEST (LanguageFile, ReadsSpanishOnlyFromAnExactEs)
{
    struct Case { const char* contents; bool spanish; };
    // The key and the value are both matched with their case, and whatever is not exactly es reads
    // as English, broken files included.
    const Case cases[] = {
        { nullptr, false }, // no file at all
        { "<PROPERTIES><VALUE name=\"lang\" val=\"es\"/></PROPERTIES>", true },
        { "<PROPERTIES><VALUE name=\"lang\" val=\"ES\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"lang\" val=\"en\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"LANG\" val=\"es\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"other\" val=\"es\"/></PROPERTIES>", false },
        { "this is not a settings file", false },
    };
    for (const auto& c : cases)
    {
        SettingsFolder folder;
        if (c.contents != nullptr)
            folder.write (c.contents);
        EXPECT_EQ (c.spanish, korvelleui::readSpanishFrom (folder.file())) << (c.contents ? c.contents : "no file");
    }
}

TEST (LanguageFile, WritingKeepsOtherKeysAndMakesTheFolder)
{
    SettingsFolder folder;
    // Neither the file nor the two folders above it exist yet; writing has to make them.
    ASSERT_TRUE (korvelleui::writeSpanishTo (folder.file(), true));
    EXPECT_EQ (juce::String ("es"), valueOf (folder.file(), "lang"));
    EXPECT_TRUE (korvelleui::readSpanishFrom (folder.file()));

    folder.write ("<PROPERTIES><VALUE name=\"lang\" val=\"es\"/><VALUE name=\"theme\" val=\"dark\"/></PROPERTIES>");
    ASSERT_TRUE (korvelleui::writeSpanishTo (folder.file(), false));
    EXPECT_EQ (juce::String ("en"), valueOf (folder.file(), "lang"));
    EXPECT_EQ (juce::String ("dark"), valueOf (folder.file(), "theme"));

    // A damaged file is replaced by a valid one at the next change.
    folder.write ("garbage <<<");
    ASSERT_TRUE (korvelleui::writeSpanishTo (folder.file(), true));
    EXPECT_EQ (juce::String ("es"), valueOf (folder.file(), "lang"));
}

// The variable must hold an absolute path when the tests run. The editor tests below write this
// same file, and one of them deletes its folder, so the variable decides whose settings they
// touch.
TEST (LanguageFile, SettingsLiveInTheUsersConfigurationFolder)
{
    const auto path = korvelleui::settingsFilePath();
    EXPECT_EQ (juce::String ("Korvelle.settings"), path.getFileName());
    EXPECT_EQ (juce::String ("Tessmoor"), path.getParentDirectory().getFileName());
    EXPECT_EQ (juce::File (std::getenv ("XDG_CONFIG_HOME")), path.getParentDirectory().getParentDirectory());
}

TEST_F (EditorFixture, LanguageButtonSwitchesAndStoresTheLanguage)
{
    const auto settings = korvelleui::settingsFilePath();
    // The button names the language it would switch to, so it reads ES while the editor is in
    // English.
    EXPECT_EQ (juce::String ("ES"), find<juce::Button> ("language").getButtonText());
    EXPECT_EQ (juce::String ("SUMMON"), find<juce::Button> ("summon").getButtonText());

    click ("language");
    EXPECT_TRUE (korvelleui::isSpanish());
    EXPECT_EQ (juce::String ("es"), valueOf (settings, "lang"));

    struct Shown { const char* control; const char* english; const char* spanish; };
    const Shown shown[] = {
        { "language", "ES", "EN" },
        { "summon", "SUMMON", "INVOCAR" },
        { "undo", "UNDO", "DESHACER" },
        { "keep", "KEEP", "QUEDAR" },
        { "scaleLock", "SCALE LOCK", "EN ESCALA" },
        { "page0", "1 PERFORM", "1 TOCAR" },
        { "page7", "8 MIX & PLAY", "8 MEZCLA" },
    };
    for (const auto& s : shown)
        EXPECT_EQ (juce::String::fromUTF8 (s.spanish), find<juce::Button> (s.control).getButtonText());
    EXPECT_EQ (juce::String ("GANCHO"), find<juce::ComboBox> ("shape").getText()) << "the selection stays, in the new language";
    // Throws away what was posted so far, so that the count below belongs to the click on
    // makeMelody alone.
    drain();
    click ("makeMelody");
    const auto posted = drain();
    ASSERT_EQ (1u, posted.size());
    EXPECT_EQ (5, posted[0].target) << "the shape still counts after the words changed";
    EXPECT_EQ (juce::String::fromUTF8 ("BATERÍA"), find<juce::ComboBox> ("playTarget").getItemText (0));
    EXPECT_EQ (juce::String ("English"), find<juce::Button> ("language").getTooltip());
    EXPECT_EQ (juce::String::fromUTF8 ("Clic: esta escena entra en el siguiente compás. Shift + clic: guarda aquí el patrón actual."),
               find<juce::Button> ("scene4").getTooltip());

    // A new editor opens in the language chosen last.
    close();
    // The processor stays and only the editor is new. It has to find the right words while it is
    // built, as nothing here calls setSpanish or applyLanguage.
    open();
    EXPECT_EQ (juce::String ("INVOCAR"), find<juce::Button> ("summon").getButtonText());

    // Goes back through the button and not through setSpanish, so that flag and file both end in
    // English.
    click ("language");
    EXPECT_FALSE (korvelleui::isSpanish());
    EXPECT_EQ (juce::String ("en"), valueOf (settings, "lang"));
    for (const auto& s : shown)
        EXPECT_EQ (juce::String::fromUTF8 (s.english), find<juce::Button> (s.control).getButtonText());
}

TEST_F (EditorFixture, UnwritableSettingsChangeTheLanguageForThisRunOnly)
{
    // A file where the folder should be: no one, not even an administrator,
    // can write the settings below it.
    const auto settings = korvelleui::settingsFilePath();
    const auto folder = settings.getParentDirectory();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    click ("language");
    EXPECT_TRUE (korvelleui::isSpanish());
    EXPECT_EQ (juce::String ("INVOCAR"), find<juce::Button> ("summon").getButtonText());
    EXPECT_FALSE (settings.existsAsFile());

    // With the obstacle left in place, later tests could not store a language either.
    folder.deleteFile();
    korvelleui::setSpanish (false);
}

TEST (EditorTexts, EveryTextExistsInBothLanguages)
{
    // The loop runs up to Count, so a text added before it in the enumeration is checked without a
    // change here.
    for (int i = 0; i < static_cast<int> (korvelleui::Text::Count); ++i)
    {
        const auto id = static_cast<korvelleui::Text> (i);
        EXPECT_TRUE (korvelleui::text (id, false).isNotEmpty()) << i;
        EXPECT_TRUE (korvelleui::text (id, true).isNotEmpty()) << i;
    }
}

namespace
{
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

    // The pixels of cream text on a dark ground (the pads' names, the toggles' labels).
    bool isInk (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 190; }

    // Rows from the first to the last holding ink inside the area.
    int inkHeight (const juce::Image& image, juce::Rectangle<int> area)
    {
        int top = -1, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isInk (image.getPixelAt (x, y)))
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        // Blank rows between the first and the last count too: ink in rows 10 to 24 gives 15, and
        // two lines of text give the height from the top of one to the foot of the other.
        return top < 0 ? 0 : bottom - top + 1;
    }

    // The leftmost and rightmost columns holding ink inside the area; empty when none.
    juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area)
    {
        int left = -1, right = -1;
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if (isInk (image.getPixelAt (x, y)))
                {
                    left = left < 0 ? x : left;
                    right = x;
                    break;
                }
        // The end of a Range lies outside it, hence the 1: columns 30 to 99 become the range 30 to
        // 100, of length 70.
        return left < 0 ? juce::Range<int>() : juce::Range<int> (left, right + 1);
    }
}

// One status is read in both languages without another click, so the editor has to keep what
// happened and word it anew when the language changes.
TEST_F (EditorFixture, TheStatusLineSpeaksTheChosenLanguage)
{
    struct Case { const char* control; juce::ModifierKeys mods; const char* english; const char* spanish; };
    // The rows build on one another: undo takes back what an earlier row did, redo restores it,
    // and try1 and keep follow the phrases asked for by nextPhrases.
    const Case cases[] = {
        { "summon", {}, "SUMMONED", "INVOCADO" },
        { "scene2", {}, "NEXT BAR: C", "SIGUIENTE COMPÁS: C" },
        { "scene4", shift, "STORED E", "GUARDADO EN E" },
        { "newSound", {}, "NEW SOUND", "SONIDO NUEVO" },
        { "allDice", {}, "ALL DICE", "TODOS LOS DADOS" },
        { "undo", {}, "UNDO", "DESHECHO" },
        { "redo", {}, "REDO", "REHECHO" },
        { "makeMelody", {}, "MELODY", "MELODÍA CREADA" },
        { "nextPhrases", {}, "3 NEXT PHRASES", "3 IDEAS NUEVAS" },
        { "try1", {}, "TRY 2", "PRUEBA 2" },
        { "keep", {}, "KEPT", "FRASE ELEGIDA" },
    };
    for (const auto& c : cases)
    {
        click (c.control, c.mods);
        // The engine acts on the posted click in this block, and the refresh below fetches the
        // resulting status.
        block();
        for (const bool spanish : { false, true })
        {
            korvelleui::setSpanish (spanish);
            editor->applyLanguage();
            editor->refresh();
            const auto words = juce::String::fromUTF8 (spanish ? c.spanish : c.english) + juce::String::fromUTF8 ("  ·  ");
            EXPECT_TRUE (editor->getStatusLine().startsWith (words)) << c.control << ": " << editor->getStatusLine();
        }
        korvelleui::setSpanish (false);
        editor->applyLanguage();
    }
}

TEST_F (EditorFixture, PadNamesAreLaidOutOneWay)
{
    // Two words on two lines, one word on one, whatever their length.
    const int lines[8] = { 2, 2, 2, 2, 1, 1, 1, 2 };
    auto& pads = find<korvelleui::PadView> ("pads");
    for (const bool spanish : { false, true })
    {
        korvelleui::setSpanish (spanish);
        editor->applyLanguage();
        editor->refresh();
        const auto image = pads.createComponentSnapshot (pads.getLocalBounds());
        for (int i = 0; i < 8; ++i)
        {
            // One line of the 15-pixel face stands at most 15 pixels high, accents included.
            const int height = inkHeight (image, pads.padBounds (i).reduced (4));
            // The limit of 17 leaves a little room above the 15 of one line; two lines stand
            // higher than that.
            EXPECT_EQ (lines[i], height > 17 ? 2 : 1) << (spanish ? "Spanish" : "English") << " pad " << i + 1 << ": " << height << " rows";
        }
    }
    korvelleui::setSpanish (false);
}

TEST_F (EditorFixture, TogglesSpeakInTheBodyFaceAndStayInsideThePanel)
{
    const auto picture = [this] { return editor->getContent().createComponentSnapshot ({ 0, 0, 1200, 760 }, true, 1.0f); };
    // The label's ink, right of the tick box and as far right as it may spill.
    const auto label = [] (const juce::Image& image, const juce::Rectangle<int> toggle, int right) {
        // Cuts off the tick box and 4 pixels above and below, then moves the right edge out to the
        // given limit, so that text running past the control's own width is found and measured.
        return inkColumns (image, toggle.withTrimmedLeft (24).withTrimmedBottom (4).withTrimmedTop (4).withRight (right));
    };
    const auto scaleLock = korvelleui::place::scaleLock.bounds();
    const auto keysTranspose = korvelleui::place::keysTranspose.bounds();

    const auto english = picture();
    const float expected = korvelleui::bodyFont (15.0f, true).getStringWidthFloat ("SCALE LOCK");
    EXPECT_NEAR (expected, (float) label (english, scaleLock, keysTranspose.getX()).getLength(), 3.0f) << "SCALE LOCK in the body face";

    click ("language");
    // The Spanish label is searched up to the picture's edge at 1200, so that an overflow is
    // caught: 1180 - 8 = 1172 is the farthest it may reach.
    const auto spanish = picture();
    // The LIVE panel's controls end 8 pixels before its edge at 1180.
    EXPECT_LE (label (spanish, keysTranspose, 1200).getEnd(), 1172) << "TECLAS TRANSPONEN inside the panel";
    click ("language");

    const juce::String tip ("Keys snap to the mood's scale");
    // The 2000 by 2000 area leaves the tip room for one line, and 14 is the width expected around
    // the text.
    const auto bounds = editor->getLookAndFeel().getTooltipBounds (tip, {}, { 0, 0, 2000, 2000 });
    EXPECT_NEAR (korvelleui::bodyFont (15.0f, false).getStringWidthFloat (tip) + 14.0f, (float) bounds.getWidth(), 3.0f)
        << "tooltips in the body face";
}

TEST_F (EditorFixture, PlayTooltipInBothLanguagesAndRightForTheStandalone)
{
    // Clicks the language button twice, so the editor is back in English for the next call.
    const auto tips = [this] {
        const auto english = find<juce::Button> ("play").getTooltip();
        click ("language");
        const auto spanish = find<juce::Button> ("play").getTooltip();
        click ("language");
        return std::pair<juce::String, juce::String> (english, spanish);
    };
    const auto plugin = tips();
    EXPECT_NE (plugin.first, plugin.second);
    EXPECT_TRUE (plugin.first.contains ("DAW"));
    EXPECT_TRUE (plugin.second.contains ("DAW"));

    // The editor works on the processor, so it has to go before that processor is replaced.
    close();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<KorvelleProcessor>();
    // The type set above applies to processors made after it, so it is put back as soon as this
    // one exists; otherwise later tests would build standalone ones too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->prepareToPlay (48000.0, 256);
    open();
    const auto standalone = tips();
    EXPECT_NE (standalone.first, standalone.second);
    EXPECT_FALSE (standalone.first.contains ("DAW")) << "the standalone program has no DAW";
    EXPECT_FALSE (standalone.second.contains ("DAW"));
}

TEST_F (EditorFixture, TheAuditionLineNamesTheKeepButtonAsItReads)
{
    for (const bool spanish : { false, true })
    {
        korvelleui::setSpanish (spanish);
        editor->applyLanguage();
        const auto line = korvelleui::GridView::auditionLine (1, spanish);
        EXPECT_TRUE (line.contains ("(" + find<juce::Button> ("keep").getButtonText() + " ")) << line;
        // The index counts from 0 and the line from 1: index 1 is shown as 2.
        EXPECT_TRUE (line.contains ("2")) << line;
    }
    korvelleui::setSpanish (false);
}

TEST (StatusWords, EveryVariationOfTheDiceIsWordedInBothLanguages)
{
    struct Dice { StatusCode code; int variations; };
    for (const Dice dice : { Dice { StatusCode::DrumDice, 5 }, Dice { StatusCode::AcidDice, 5 }, Dice { StatusCode::MelodyDice, 3 } })
        for (const bool spanish : { false, true })
        {
            // Starts empty for each pairing of dice and language, so a wording may not repeat
            // within one of them but may appear in another.
            juce::StringArray seen;
            for (int v = 0; v < dice.variations; ++v)
            {
                const auto words = korvelleui::statusWords ({ dice.code, (uint8_t) v }, spanish);
                EXPECT_TRUE (words.isNotEmpty());
                EXPECT_FALSE (seen.contains (words)) << words;
                seen.add (words);
            }
            // Variations count from 0, so with five of them 4 is the last known and 5 the first
            // unknown one.
            EXPECT_TRUE (korvelleui::statusWords ({ dice.code, (uint8_t) dice.variations }, spanish).isEmpty())
                << "a variation the editor does not know says nothing";
        }
    // Scenes are lettered from 0 (2 reads C and 4 reads E in the status line), which makes 7 an H;
    // 8 has to give no words, and neither may a number that is no known code.
    EXPECT_TRUE (korvelleui::statusWords ({ StatusCode::NextBar, 8 }, true).isEmpty());
    EXPECT_TRUE (korvelleui::statusWords ({ static_cast<StatusCode> (200), 0 }, false).isEmpty());
}

} // namespace korvelle::testing
