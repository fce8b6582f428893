/*
 * Checks the look of the editor through its results: typeface pointers, label properties and
 * single pixels of rendered snapshots. The font test needs no editor, while the others take live
 * components by ID from EditorFixture. Pixels are compared as exact ARGB values, so each sample
 * point must lie on flat colour, clear of blended edges.
 */
#include "EditorFixture.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace korvelle::testing
{

using korvelleui::Palette;

TEST (Fonts, EmbeddedFacesAreMadeOncePerProcess)
{
    const auto& faces = korvelleui::typefaces();
    EXPECT_EQ (juce::String ("Cinzel"), faces[0]->getName());
    EXPECT_EQ (juce::String ("Barlow Condensed"), faces[1]->getName());
    EXPECT_EQ (juce::String ("Barlow Condensed"), faces[2]->getName());
    // Faces 1 and 2 share a family name, so only the pointers can show that the bold flag picks
    // face 2 and its absence face 1.
    EXPECT_EQ (faces[2].get(), korvelleui::bodyFont (15.0f, true).getTypefacePtr().get());
    EXPECT_EQ (faces[1].get(), korvelleui::bodyFont (15.0f, false).getTypefacePtr().get());
    EXPECT_EQ (faces[0].get(), korvelleui::titleFont (22.0f).getTypefacePtr().get());
    EXPECT_EQ (&faces, &korvelleui::typefaces());
}

TEST_F (EditorFixture, EveryKnobShowsItsValueInTheBodyFace)
{
    for (const juce::String id : { "fusion", "chaos", "knob0", "knob7" })
    {
        // Without this flag a slider that has no label child would skip the loop body and pass
        // unchecked.
        bool found = false;
        for (auto* child : find<juce::Slider> (id).getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                found = true;
                EXPECT_EQ (juce::String ("Barlow Condensed"), box->getFont().getTypefaceName()) << id;
                EXPECT_EQ (14.0f, box->getFont().getHeight()) << id;
                EXPECT_EQ (Palette::dimText, box->findColour (juce::Label::textColourId)) << id;
            }
        EXPECT_TRUE (found) << id;
    }
}

TEST_F (EditorFixture, SummonIsDrawnLargeInEveryState)
{
    auto& summon = find<juce::TextButton> ("summon");
    struct StateCase { juce::Button::ButtonState state; juce::Colour fill; };
    const StateCase cases[] = {
        { juce::Button::buttonNormal, Palette::terracotta },
        { juce::Button::buttonOver, juce::Colour (0xffc9594au) },
        { juce::Button::buttonDown, Palette::hot },
    };
    for (const auto& c : cases)
    {
        summon.setState (c.state);
        const auto image = summon.createComponentSnapshot (summon.getLocalBounds());
        EXPECT_EQ (c.fill.getARGB(), image.getPixelAt (6, 6).getARGB()) << (int) c.state;
    }
    summon.setState (juce::Button::buttonNormal);
}

TEST_F (EditorFixture, BipolarKnobAtItsCentreShowsNoValueArc)
{
    // DJ Filter, -1 .. 1, at its open centre; the arc's top point is track only.
    auto& knob = find<juce::Slider> ("knob0");
    knob.setValue (0.0, juce::sendNotificationSync);
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
    const auto bounds = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds;
    const float m = (float) std::min (bounds.getWidth() - 8, bounds.getHeight() - 8);
    // Three pixels right of centre, so an arc that starts at the top and runs right covers the
    // point.
    const int x = bounds.getCentreX() + 3;
    // m is the side of the largest square inside a 4-pixel margin, and 0.46 m the arc's radius.
    // For bounds 48 by 58 at y 0, m is 40 and y = 4 + 5 + 20 - 18.4 = 10.6, rounded to 11.
    const int y = (int) std::lround ((float) bounds.getY() + 4.0f + ((float) (bounds.getHeight() - 8) - m) / 2.0f + m / 2.0f - 0.46f * m);
    EXPECT_NE (Palette::terracotta.getARGB(), image.getPixelAt (x, y).getARGB());
    knob.setValue (0.5, juce::sendNotificationSync);
    const auto turned = knob.createComponentSnapshot (knob.getLocalBounds());
    EXPECT_EQ (Palette::terracotta.getARGB(), turned.getPixelAt (x, y).getARGB()) << "turned right, the arc starts at the top";
}

} // namespace korvelle::testing
