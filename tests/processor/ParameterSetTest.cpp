/*
 * Checks the instrument's parameters both as a host meets them, through a KorvelleProcessor, and
 * directly in the parameter table with its text and store functions. The expected rows are matched
 * by index with the processor's list and with kParamDefs, so a parameter moved in one place fails
 * here even if nothing else about it changed. Texts are tested in both directions, from value to
 * text and from typed text to value. Stores are tested on a bare EngineSettings and then through a
 * prepared processor. The tests share only constant tables, so they can run in any order.
 */
#include "processor/KorvelleProcessor.h"
#include "processor/ParamTable.h"

#include "generate/StyleDef.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvelle;

namespace
{
    // One row of what a host should see. For a choice, min and max are the first and last index,
    // so a row from 0 to 4 needs five names. The list is empty for floats and the toggle, and also
    // for the two style rows, whose names are in kStyleNames.
    struct Expected
    {
        const char* id;
        const char* name;
        char kind; // 'F' float, 'C' choice, 'T' toggle
        float min, max, def;
        std::vector<const char*> choices;
    };

    // Written out independently of the source table, as a host would see it.
    const std::vector<Expected>& expectedParameters()
    {
        // Built on the first call and kept, so the returned reference stays good for the whole
        // run.
        static const std::vector<Expected> rows = {
            { "filter", "DJ Filter", 'F', -1, 1, 0, {} },
            { "drive", "Drive", 'F', 0, 1, 0.15f, {} },
            { "echoMix", "Echo", 'F', 0, 1, 0.35f, {} },
            { "revMix", "Reverb", 'F', 0, 1, 0.25f, {} },
            { "acidCut", "Acid Cutoff", 'F', 0, 1, 0.35f, {} },
            { "acidRes", "Acid Reso", 'F', 0, 1, 0.7f, {} },
            { "acidEnv", "Acid Env", 'F', 0, 1, 0.6f, {} },
            { "acidDec", "Acid Decay", 'F', 0, 1, 0.35f, {} },
            { "acidAcc", "Accent", 'F', 0, 1, 0.6f, {} },
            { "acidSlide", "Slide Time", 'F', 0, 1, 0.5f, {} },
            { "acidWave", "Saw/Square", 'F', 0, 1, 0, {} },
            { "acidDrive", "Acid Drive", 'F', 0, 1, 0.3f, {} },
            { "acidTune", "Acid Tune", 'F', -1, 1, 0, {} },
            { "acidVol", "Acid Level", 'F', 0, 1, 0.8f, {} },
            { "acidEcho", "Acid Echo", 'F', 0, 1, 0.3f, {} },
            { "acidRev", "Acid Reverb", 'F', 0, 1, 0.15f, {} },
            { "kit", "Drum Kit", 'C', 0, 4, 0, { "GRIT 909", "DEEP 808", "WARPED", "LIVE BREAK", "TOY BOX" } },
            { "drumPitch", "Drum Pitch", 'F', -12, 12, 0, {} },
            { "drumDecay", "Drum Decay", 'F', 0, 1, 0.5f, {} },
            { "drumCrush", "Drum Crush", 'F', 0, 1, 0, {} },
            { "kickTune", "Kick Tune", 'F', 0, 1, 0.5f, {} },
            { "kickDecay", "Kick Decay", 'F', 0, 1, 0.5f, {} },
            { "snareTone", "Snare Tone", 'F', 0, 1, 0.5f, {} },
            { "hatDecay", "Hat Decay", 'F', 0, 1, 0.5f, {} },
            { "bassMode", "Bass Sound", 'C', 0, 4, 0, { "SUB", "REESE", "RUBBER WAH", "SLAP", "FM BASS" } },
            { "bassCut", "Bass Tone", 'F', 0, 1, 0.5f, {} },
            { "bassWah", "Bass Wah", 'F', 0, 1, 0.5f, {} },
            { "bassGlide", "Bass Glide", 'F', 0, 1, 0.2f, {} },
            { "bassDrive", "Bass Drive", 'F', 0, 1, 0.2f, {} },
            { "bassDetune", "Bass Detune", 'F', 0, 1, 0.3f, {} },
            { "bassTune", "Bass Tune", 'F', -1, 1, 0, {} },
            { "bassVol", "Bass Level", 'F', 0, 1, 0.8f, {} },
            { "leadMode", "Lead Sound", 'C', 0, 6, 0,
              { "VELVET EP", "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX", "BRAIN SQUARE", "RAVE STAB", "GLASS BELL" } },
            { "leadBright", "Brightness", 'F', 0, 1, 0.5f, {} },
            { "leadVowel", "Vowel", 'F', 0, 1, 0.3f, {} },
            { "leadVib", "Vibrato", 'F', 0, 1, 0.2f, {} },
            { "leadAtk", "Attack", 'F', 0, 1, 0.05f, {} },
            { "leadRel", "Release", 'F', 0, 1, 0.4f, {} },
            { "leadDetune", "Detune", 'F', 0, 1, 0.3f, {} },
            { "leadVol", "Lead Level", 'F', 0, 1, 0.7f, {} },
            { "echoHeads", "Echo Heads", 'C', 0, 7, 7, { "DIGITAL", "H1", "H2", "H1+2", "H3", "H1+3", "H2+3", "ALL" } },
            { "echoTime", "Echo Time", 'F', 0.125f, 1, 0.375f, {} },
            { "echoFb", "Echo Repeats", 'F', 0, 0.95f, 0.45f, {} },
            { "echoWow", "Tape Wow", 'F', 0, 1, 0.3f, {} },
            { "revSize", "Reverb Size", 'F', 0, 1, 0.6f, {} },
            { "revDamp", "Reverb Damp", 'F', 0, 1, 0.5f, {} },
            { "crushBits", "Bit Crush", 'F', 0, 1, 0, {} },
            { "crushRate", "Rate Crush", 'F', 0, 1, 0, {} },
            { "styleA", "Style A", 'C', 0, 14, 0, {} },
            { "styleB", "Style B", 'C', 0, 14, 2, {} },
            { "fusion", "Fusion", 'F', 0, 1, 0.3f, {} },
            { "chaos", "Chaos", 'F', 0, 1, 0.4f, {} },
            { "mood", "Feel", 'C', 0, 8, 1, { "DARK", "ACID", "FUNKY", "MELANCHOLY", "DREAMY", "ALIEN", "RAVE", "HYPNO", "SOUL" } },
            { "key", "Key", 'C', 0, 11, 9, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
            { "swing", "Swing", 'F', 0, 0.6f, 0, {} },
            { "density", "Density", 'F', 0, 1, 0.5f, {} },
            { "drumVol", "Drums Level", 'F', 0, 1, 0.85f, {} },
            { "drumEcho", "Drums Echo", 'F', 0, 1, 0.05f, {} },
            { "leadEcho", "Lead Echo", 'F', 0, 1, 0.35f, {} },
            { "leadRev", "Lead Reverb", 'F', 0, 1, 0.4f, {} },
            { "stutRate", "Stutter Rate", 'C', 0, 3, 1, { "1/4", "1/8", "1/16", "1/32" } },
            { "playTarget", "Keys Play", 'C', 0, 3, 3, { "DRUMS", "ACID", "BASS", "LEAD" } },
            { "scaleLock", "Scale Lock", 'T', 0, 1, 1, {} },
            { "master", "Master", 'F', 0, 1, 0.8f, {} },
        };
        return rows;
    }

    // Fifteen names for the indexes 0 to 14 of styleA and styleB. The order counts, since a name
    // is compared at its index.
    const std::vector<const char*> kStyleNames = { "ACID", "DRILL N BASS", "JUNGLE", "ROLLING DNB", "BREAKCORE",
                                                   "BIG BEAT", "RAVE HARDCORE", "BRAINDANCE", "DARK ELECTRO",
                                                   "AMBIENT IDM", "BROKEN FUNK", "WARPED FUNK", "SLAP DNB",
                                                   "MUSIC BOX IDM", "SPECTRAL STEP" };
}

TEST (ParameterSet, HostSeesSixtyFourParametersInTableOrder)
{
    KorvelleProcessor processor;
    const auto& params = processor.getParameters();
    const auto& expected = expectedParameters();
    // Both sizes are asserted before the loop, because it indexes the two lists with the same i. A
    // new parameter needs a new row, and the number 64 has to change here and in the loop.
    ASSERT_EQ (64u, expected.size());
    ASSERT_EQ (64, params.size());

    for (int i = 0; i < 64; ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (e.id);
        // The id, the range and the conversion to real units are not in the general parameter
        // class, so the cast has to succeed before anything else can be checked.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (nullptr, p);
        EXPECT_EQ (juce::String (e.id), p->getParameterID());
        // JUCE uses the version hint to keep the order of Audio Unit parameters stable between
        // releases, so existing parameters should hold on to theirs.
        EXPECT_EQ (1, p->getVersionHint());
        // The 100 is the most characters the name may take, well above the longest one here, so no
        // name is cut.
        EXPECT_EQ (juce::String (e.name), p->getName (100));
        EXPECT_EQ (i, p->getParameterIndex());
        EXPECT_FLOAT_EQ (e.min, p->getNormalisableRange().start);
        EXPECT_FLOAT_EQ (e.max, p->getNormalisableRange().end);
        // The default is held normalised and converted back, which can cost a rounding step, hence
        // the small tolerance. For drumPitch, 0 in the range -12 to 12 is held as 0.5.
        EXPECT_NEAR (e.def, p->convertFrom0to1 (p->getDefaultValue()), 1e-6f);
        // The table's own default is compared as well, so the table and the parameter built for
        // the host cannot drift apart.
        EXPECT_FLOAT_EQ (e.def, kParamDefs[i].defaultValue);

        switch (e.kind)
        {
            case 'F':
                EXPECT_NE (nullptr, dynamic_cast<juce::AudioParameterFloat*> (p));
                // Interval 0 means no steps and skew 1 means a straight line, so the host's 0.5 is
                // the middle of the range: for echoTime, from 0.125 to 1, that is 0.5625. Any
                // other skew would change what recorded automation means.
                EXPECT_EQ (0.0f, p->getNormalisableRange().interval);
                EXPECT_EQ (1.0f, p->getNormalisableRange().skew);
                break;
            case 'C':
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (nullptr, c);
                // Only the style rows come without names of their own and fall back to the shared
                // list.
                const auto& texts = e.choices.empty() ? kStyleNames : e.choices;
                ASSERT_EQ ((int) texts.size(), c->choices.size());
                for (size_t k = 0; k < texts.size(); ++k)
                    EXPECT_EQ (juce::String (texts[k]), c->choices[(int) k]);
                // A new instance holds its first pattern's sounds; the
                // default is what a host resets to.
                EXPECT_EQ ((int) e.def, (int) p->convertFrom0to1 (p->getDefaultValue()));
                // The current index may differ from the default in a new instance, so only its
                // upper limit is checked.
                EXPECT_LT (c->getIndex(), c->choices.size());
                break;
            }
            case 'T':
                EXPECT_NE (nullptr, dynamic_cast<juce::AudioParameterBool*> (p));
                break;
        }
    }
}

TEST (ParameterSet, TreeStateTypeIsKorvelle)
{
    KorvelleProcessor processor;
    // JUCE uses a tree's type as the tag name when the tree is turned into XML, so a new name
    // would change the form of anything stored that way.
    EXPECT_EQ (juce::String ("KORVELLE"), processor.getParameterTree().state.getType().toString());
}

TEST (ParameterSet, ValueTextsAsTheHostShowsThem)
{
    KorvelleProcessor processor;
    struct Case { const char* id; float value; const char* text; };
    // The texts are not simply the value times 100. echoFb and swing show a share of their
    // maximum, so 0.95 of 0.95 is 100% and 0.3 of 0.6 is 50%. The two tunes count in octaves, so
    // 0.5 is 6 semitones, while drumPitch is in semitones already. echoTime is divided by 0.25, so
    // 0.375 gives 1.5 sixteenths.
    const Case cases[] = {
        { "filter", 0.0f, "OPEN" },
        { "filter", -0.019f, "OPEN" },
        { "filter", -0.5f, "LOW-PASS 50%" },
        { "filter", 1.0f, "HIGH-PASS 100%" },
        { "acidTune", 0.0f, "+0.0 st" },
        { "acidTune", -1.0f, "-12.0 st" },
        { "acidTune", 1.0f, "+12.0 st" },
        { "bassTune", 0.5f, "+6.0 st" },
        { "drumPitch", 3.0f, "+3.0 st" },
        { "drumPitch", -7.5f, "-7.5 st" },
        { "echoTime", 0.375f, "1.5/16" },
        { "echoTime", 0.25f, "1/16" },
        { "echoTime", 1.0f, "4/16" },
        { "echoTime", 0.125f, "0.5/16" },
        { "echoFb", 0.95f, "100%" },
        { "echoFb", 0.0f, "0%" },
        { "swing", 0.3f, "50%" },
        { "master", 0.8f, "80%" },
        { "acidCut", 0.356f, "36%" },
    };
    for (const auto& c : cases)
    {
        auto* p = processor.getParameterTree().getParameter (c.id);
        ASSERT_NE (nullptr, p) << c.id;
        // getText takes a normalised value, so the real one is converted first: echoTime 0.375
        // goes in as 0.25 / 0.875, about 0.286.
        EXPECT_EQ (juce::String (c.text), p->getText (p->convertTo0to1 (c.value), 100)) << c.id << " " << c.value;
        // What a host shows, typed back in, is read as the value it shows.
        const float typed = p->convertFrom0to1 (p->getValueForText (c.text));
        // The texts are compared, not the values, because a text is rounded: 0.356 shows as 36%,
        // which reads back as 0.36 and shows as 36% again. In the same way -0.019 shows as OPEN
        // and comes back as 0.
        EXPECT_EQ (juce::String (c.text), p->getText (p->convertTo0to1 (typed), 100)) << c.id << " " << c.text;
    }
}

TEST (ParameterSet, TypedTextsReadAsTheInstrumentMeansThem)
{
    // Where reads is false the text must be refused, and the value in the row is only a filler.
    struct Case { const char* id; const char* text; bool reads; float value; };
    // A unit decides how the number is read. With a percent sign it is a share of the maximum, so
    // 100% of echoFb is 0.95; with st it is in semitones, so 3 for bassTune is 3 / 12 = 0.25; a
    // bare number is the value itself. Choices take a name in upper or lower case or a whole
    // index, so 1.5 is refused. Spaces around the number and the percent sign do no harm, but a
    // doubled sign or an unknown unit does.
    const Case cases[] = {
        { "acidCut", "35%", true, 0.35f },
        { "acidCut", " 35 % ", true, 0.35f },
        { "acidCut", "0.35", true, 0.35f },
        { "filter", "low-pass 40%", true, -0.4f },
        { "filter", "HIGH-PASS 100%", true, 1.0f },
        { "filter", "OPEN", true, 0.0f },
        { "filter", "-0.25", true, -0.25f },
        { "bassTune", "+3.0 st", true, 0.25f },
        { "acidTune", "-12st", true, -1.0f },
        { "drumPitch", "+3.0 st", true, 3.0f },
        { "echoTime", "1.5/16", true, 0.375f },
        { "echoFb", "100%", true, 0.95f },
        { "leadMode", "vox formant", true, 2.0f },
        { "leadMode", "2", true, 2.0f },
        { "key", "F#", true, 6.0f },
        { "scaleLock", "off", true, 0.0f },
        { "scaleLock", "ON", true, 1.0f },
        { "acidCut", "35%%", false, 0.0f },
        { "acidCut", "", false, 0.0f },
        { "filter", "LOW-PASS", false, 0.0f },
        { "bassTune", "3 semitones", false, 0.0f },
        { "leadMode", "KAZOO", false, 0.0f },
        { "leadMode", "1.5", false, 0.0f },
        { "scaleLock", "maybe", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        // -99 lies below every range, the lowest being -12, so a function that returned true
        // without setting the value would be caught.
        float value = -99.0f;
        const bool reads = paramValueFromText (kParamDefs[paramIndex (c.id)], c.text, value);
        EXPECT_EQ (c.reads, reads) << c.id << " \"" << c.text << "\"";
        // What a refused text leaves in value is not checked, so callers should go by the return
        // value.
        if (c.reads)
        {
            EXPECT_NEAR (c.value, value, 1e-6f) << c.id << " \"" << c.text << "\"";
        }
    }
}

TEST (ParameterSet, FilterTextThresholdIsExclusive)
{
    // The host's normalised round trip can move a value by an ulp, so the
    // exact boundary is checked on the text function itself.
    EXPECT_EQ ("HIGH-PASS 2%", paramValueToText ("filter", -1.0f, 1.0f, 0.02f));
    EXPECT_EQ ("LOW-PASS 2%", paramValueToText ("filter", -1.0f, 1.0f, -0.02f));
    // 0.0199 would round to 2% as well, so the limit is set on the value itself and not on the
    // rounded percentage.
    EXPECT_EQ ("OPEN", paramValueToText ("filter", -1.0f, 1.0f, 0.0199f));
}

TEST (ParameterSet, StoreConversions)
{
    // The pointer to member names the setting that the store should fill, so floats from different
    // parameters fit in one table.
    struct Case { const char* id; float raw; float EngineSettings::*field; float stored; };
    // The stutter index becomes a length in quarter notes, halved at each step: index 0, shown as
    // 1/4, gives 1, and index 3, shown as 1/32, gives 0.125. Swing and master go through
    // unchanged, so all of these can be compared exactly.
    const Case cases[] = {
        { "stutRate", 0.0f, &EngineSettings::stutRate, 1.0f },
        { "stutRate", 1.0f, &EngineSettings::stutRate, 0.5f },
        { "stutRate", 2.0f, &EngineSettings::stutRate, 0.25f },
        { "stutRate", 3.0f, &EngineSettings::stutRate, 0.125f },
        { "swing", 0.45f, &EngineSettings::swing, 0.45f },
        { "master", 0.3f, &EngineSettings::master, 0.3f },
    };
    for (const auto& c : cases)
    {
        // Fresh settings for each case, so a value left by an earlier store cannot make a later
        // one pass.
        EngineSettings s;
        kParamDefs[paramIndex (c.id)].store (s, c.raw);
        EXPECT_EQ (c.stored, s.*(c.field)) << c.id << " " << c.raw;
    }

    EngineSettings s;
    kParamDefs[paramIndex ("drumPitch")].store (s, -12.0f);
    EXPECT_EQ (-12.0f, s.drums.drumPitch) << "semitones stored as they are";
    kParamDefs[paramIndex ("kit")].store (s, 2.9f);
    EXPECT_EQ (2, s.drums.kit) << "choices truncate";
    // The toggle turns on only above one half: 0.5 itself stays off, and 0.51 is on.
    kParamDefs[paramIndex ("scaleLock")].store (s, 0.5f);
    EXPECT_EQ (0, s.scaleLock);
    kParamDefs[paramIndex ("scaleLock")].store (s, 0.51f);
    EXPECT_EQ (1, s.scaleLock);

    // This needs settings in which drumVol has not been stored yet; the stores above touch other
    // parameters. Storing drumVol sets the trim to 1 whatever the level is, here 0.4, so a store
    // for drumVol changes two settings.
    EXPECT_EQ (0.8f, s.drums.drumTrim) << "until drumVol is first stored";
    kParamDefs[paramIndex ("drumVol")].store (s, 0.4f);
    EXPECT_EQ (0.4f, s.drumVol);
    EXPECT_EQ (1.0f, s.drums.drumTrim);
}

TEST (ParameterSet, FixedTrimsAndSendsNeverChange)
{
    KorvelleProcessor processor;
    // Normalised 0 is the lower end of each range, so drumPitch goes to -12 and the levels to 0.
    // If a parameter drove one of the fixed settings below, it would show.
    for (auto* p : processor.getParameters())
        p->setValue (0.0f);
    // No block is run, so preparing must by itself bring the parameters into the engine's
    // settings.
    processor.prepareToPlay (48000.0, 256);
    const auto& s = processor.getEngine().settings;
    EXPECT_EQ (0.8f, s.acid.acidTrim);
    EXPECT_EQ (0.8f, s.bass.bassTrim);
    EXPECT_EQ (0.7f, s.lead.leadTrim);
    EXPECT_EQ (0.05f, s.bassEcho);
    EXPECT_EQ (0.1f, s.drumRev);
    EXPECT_EQ (0.05f, s.bassRev);
    // Unlike the six above it, this one does not keep its starting value of 0.8. The 1 shows that
    // drumVol has been stored, even though its value is 0.
    EXPECT_EQ (1.0f, s.drums.drumTrim);
}

TEST (ParameterSet, StyleChoicesAreTheStyleNames)
{
    KorvelleProcessor processor;
    for (const char* id : { "styleA", "styleB" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (id));
        ASSERT_NE (nullptr, choice);
        // The sizes are asserted first, since the loop reads both lists up to kNumStyles.
        ASSERT_EQ (kNumStyles, choice->choices.size());
        // The index of a choice has to be the index of the style in kStyles. The names are also
        // written out in kStyleNames, so a style that is added, renamed or moved must be changed
        // there too.
        for (int i = 0; i < kNumStyles; ++i)
            EXPECT_EQ (juce::String (kStyles[i].longName), choice->choices[i]) << id << " " << i;
    }
}
