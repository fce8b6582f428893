#include "ui/LnF.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace korvelleui
{

namespace
{
    bool isBig (const juce::Component& c)
    {
        return static_cast<bool> (c.getProperties().getWithDefault (LnF::kBig, false));
    }

    // Each channel moved 15 % of its distance towards white, truncated.
    juce::Colour brightened (juce::Colour c)
    {
        const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / 1.15f); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }
}

LnF::LnF()
{
    setColour (juce::ComboBox::backgroundColourId, Palette::panel);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::arrowColourId, Palette::terracotta);
    setColour (juce::PopupMenu::backgroundColourId, Palette::popup);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::terracotta.withAlpha ((juce::uint8) 0x99));
    setColour (juce::PopupMenu::headerTextColourId, Palette::terracotta);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::terracotta);
    setColour (juce::Label::textColourId, Palette::text);
}

void LnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                bool highlighted, bool down)
{
    const auto area = juce::Rectangle<int> (1, 1, std::max (0, button.getWidth() - 2), std::max (0, button.getHeight() - 2)).toFloat();
    if (area.isEmpty())
        return;

    juce::Colour fill = button.getToggleState() ? Palette::terracotta
                      : down                    ? Palette::terracotta.withAlpha ((juce::uint8) 128)
                                                : Palette::body;
    if (isBig (button))
        fill = down ? Palette::hot : highlighted ? brightened (Palette::terracotta) : Palette::terracotta;

    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);

    // A scene that waits for the bar line wears the hot outline, twice as
    // thick, so a switch in waiting is never mistaken for a click lost.
    const bool queued = static_cast<bool> (button.getProperties().getWithDefault (kQueued, false));
    g.setColour (highlighted || queued ? Palette::hot : Palette::outline);
    g.drawRoundedRectangle (area, 4.0f, queued ? 2.0f : 1.0f);
}

juce::Font LnF::getTextButtonFont (juce::TextButton&, int)
{
    return bodyFont (15.0f, true);
}

void LnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool big = isBig (button);
    const auto font = big ? titleFont (22.0f) : bodyFont (15.0f, true);
    const auto colour = button.getToggleState() || big ? Palette::brightText : Palette::text;
    const juce::Rectangle<int> area (3, 3, std::max (0, button.getWidth() - 6), std::max (0, button.getHeight() - 6));
    if (hasSymbols (button.getButtonText()))
    {
        drawWithSymbols (g, button.getButtonText(), font, colour, area.toFloat(), juce::Justification::centred);
        return;
    }
    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 2);
}

juce::Font LnF::getPopupMenuFont()
{
    return bodyFont (17.0f, false);
}

void LnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    const float w = (float) width, h = (float) height;
    juce::Path arrow;
    arrow.addTriangle (w - 18.0f, h / 2.0f - 2.0f, w - 10.0f, h / 2.0f - 2.0f, w - 14.0f, h / 2.0f + 3.0f);
    g.setColour (Palette::terracotta);
    g.fillPath (arrow);
}

juce::Font LnF::getComboBoxFont (juce::ComboBox&)
{
    return bodyFont (16.0f, true);
}

void LnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p,
                            float a0, float a1, juce::Slider& slider)
{
    const float fw = (float) std::max (0, width - 8), fh = (float) std::max (0, height - 8);
    const float m = std::min (fw, fh);
    const float left = (float) x + 4.0f + (fw - m) / 2.0f;
    const float top = (float) y + 4.0f + (fh - m) / 2.0f;
    const float cx = left + m / 2.0f, cy = top + m / 2.0f;
    const float a = a0 + p * (a1 - a0);
    const float r = 0.46f * m;
    const juce::PathStrokeType trackStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType valueStroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, a0, a1, true);
    g.setColour (Palette::outline);
    g.strokePath (track, trackStroke);

    // Bipolar parameters grow their arc from the middle.
    const float from = slider.getMinimum() < 0.0 ? (a0 + a1) / 2.0f : a0;
    if (a != from)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, r, r, 0.0f, from, a, true);
        g.setColour (slider.isMouseOverOrDragging() ? Palette::hot : Palette::terracotta);
        g.strokePath (value, valueStroke);
    }

    const float d = 0.68f * m;
    g.setColour (Palette::body);
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    g.setColour (Palette::text.withAlpha ((juce::uint8) 64));
    g.drawEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d, 1.0f);

    const float s = std::sin (a), c = std::cos (a);
    g.setColour (Palette::text);
    g.drawLine (cx + 0.12f * m * s, cy - 0.12f * m * c, cx + 0.32f * m * s, cy - 0.32f * m * c, 2.2f);
}

juce::Label* LnF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (bodyFont (14.0f, false));
    label->setColour (juce::Label::textColourId, Palette::dimText);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

} // namespace korvelleui
