#include "EditorFixture.h"

#include "ui/EditorTexts.h"

namespace korvelle::testing
{

namespace
{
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
    open();
    EXPECT_EQ (juce::String ("INVOCAR"), find<juce::Button> ("summon").getButtonText());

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

    folder.deleteFile();
    korvelleui::setSpanish (false);
}

TEST (EditorTexts, EveryTextExistsInBothLanguages)
{
    for (int i = 0; i < static_cast<int> (korvelleui::Text::Count); ++i)
    {
        const auto id = static_cast<korvelleui::Text> (i);
        EXPECT_TRUE (korvelleui::text (id, false).isNotEmpty()) << i;
        EXPECT_TRUE (korvelleui::text (id, true).isNotEmpty()) << i;
    }
}

} // namespace korvelle::testing
