/*
 * Draws JUCE's standard buttons, toggles, combo boxes, knobs and tooltips in the palette's colours
 * and the instrument's fonts. JUCE calls the overrides as it lays out and paints. They store
 * nothing between calls, so a control's look comes from the arguments, the control's own state
 * and, for buttons, the kBig and kQueued properties. The constructor fills the colour table, which
 * serves the parts JUCE still draws and the overrides that call findColour; other overrides take
 * palette colours directly. Tooltips are measured and drawn through one layout function, so the
 * window and its text agree.
 */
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
        // A button without the property is drawn at normal size. JUCE does not repaint a component
        // when a property changes, so the code that sets one must also ask for a repaint.
        return static_cast<bool> (c.getProperties().getWithDefault (LnF::kBig, false));
    }

    // Each channel moved 15 % of its distance towards white, truncated.
    juce::Colour brightened (juce::Colour c)
    {
        // Dividing the gap to 255 keeps the result in range: 0 becomes 255 - 221.7, cut to 33, and
        // 255 stays 255.
        const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / 1.15f); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }

    // A tooltip's text, lines balanced, no wider than a short paragraph.
    juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
    {
        auto attributed = withSymbolsFromSystemFont (text, bodyFont (15.0f, false), colour);
        attributed.setJustification (juce::Justification::centred);
        juce::TextLayout layout;
        // Lines wrap at a width of 400 at most. The colour does not affect the size, so
        // getTooltipBounds and drawTooltip may pass different ones.
        layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
        return layout;
    }
}

LnF::LnF()
{
    // Colour ids not set here keep the LookAndFeel_V4 defaults. A colour set on a single control
    // still wins wherever it is looked up through findColour.
    setColour (juce::ComboBox::backgroundColourId, Palette::panel);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::arrowColourId, Palette::terracotta);
    setColour (juce::PopupMenu::backgroundColourId, Palette::popup);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    // The cast picks the overload that takes alpha from 0 to 255 instead of a float from 0 to 1;
    // 0x99 is 153, or 60 %.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::terracotta.withAlpha ((juce::uint8) 0x99));
    setColour (juce::PopupMenu::headerTextColourId, Palette::terracotta);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::terracotta);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::popup);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outline);
}

void LnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                bool highlighted, bool down)
{
    // The margin of one pixel leaves room for the widest outline, which is 2 pixels centred on the
    // edge. The clamp turns a button 2 pixels wide or less into an empty area, and nothing is
    // drawn.
    const auto area = juce::Rectangle<int> (1, 1, std::max (0, button.getWidth() - 2), std::max (0, button.getHeight() - 2)).toFloat();
    if (area.isEmpty())
        return;

    // The toggled state wins over the pressed one, so a button that is on keeps its fill while
    // held.
    juce::Colour fill = button.getToggleState() ? Palette::terracotta
                      : down                    ? Palette::terracotta.withAlpha ((juce::uint8) 128)
                                                : Palette::body;
    // A big button ignores its toggle state here: pressed comes first, then hovered, then plain.
    if (isBig (button))
        fill = down ? Palette::hot : highlighted ? brightened (Palette::terracotta) : Palette::terracotta;

    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);

    // A scene that waits for the bar line wears the hot outline, twice as
    // thick, so a switch in waiting is never mistaken for a click lost.
    const bool queued = static_cast<bool> (button.getProperties().getWithDefault (kQueued, false));
    // Hovering gives the same colour as waiting, so the thickness alone tells the two apart.
    g.setColour (highlighted || queued ? Palette::hot : Palette::outline);
    g.drawRoundedRectangle (area, 4.0f, queued ? 2.0f : 1.0f);
}

juce::Font LnF::getTextButtonFont (juce::TextButton&, int)
{
    // Must stay the same as the font drawButtonText picks for normal buttons, or sizes worked out
    // from this one will not fit the text drawn.
    return bodyFont (15.0f, true);
}

void LnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool big = isBig (button);
    const auto font = big ? titleFont (22.0f) : bodyFont (15.0f, true);
    const auto colour = button.getToggleState() || big ? Palette::brightText : Palette::text;
    const juce::Rectangle<int> area (3, 3, std::max (0, button.getWidth() - 6), std::max (0, button.getHeight() - 6));
    // Text with symbols takes its own drawing routine and returns; the fitting into two lines
    // below is for plain text.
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
    // The inset of half a pixel puts the one pixel outline on whole pixels, sharp and inside the
    // box.
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    const float w = (float) width, h = (float) height;
    juce::Path arrow;
    // The arrow is placed from the right edge and the middle height: a box of 100 by 24 gets
    // corners at (82, 10), (90, 10) and (86, 15).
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
    // The knob fills the largest square inside a 4 pixel margin, centred in the space given. With
    // 60 by 72, 52 by 64 is left, so m is 52 and the square starts 4 from the left and 10 from the
    // top. The radii below scale with m; the stroke widths do not.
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
    // With a minimum of zero and p at 0, a equals a0 and the track is shown alone. Below the
    // middle of a bipolar knob a is smaller than from, and the arc runs backwards.
    if (a != from)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, r, r, 0.0f, from, a, true);
        g.setColour (slider.isMouseOverOrDragging() ? Palette::hot : Palette::terracotta);
        g.strokePath (value, valueStroke);
    }

    // The cap's edge lies at 0.34 m, between the pointer's tip at 0.32 m and the arcs at 0.46 m,
    // so neither is cut.
    const float d = 0.68f * m;
    g.setColour (Palette::body);
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    g.setColour (Palette::text.withAlpha ((juce::uint8) 64));
    g.drawEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d, 1.0f);

    // Rotary angles count clockwise from straight up, hence sine for x and minus cosine for y: at
    // angle 0 the pointer stands upright.
    const float s = std::sin (a), c = std::cos (a);
    g.setColour (Palette::text);
    g.drawLine (cx + 0.12f * m * s, cy - 0.12f * m * c, cx + 0.32f * m * s, cy - 0.32f * m * c, 2.2f);
}

juce::Label* LnF::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and the slider takes ownership of it. Colours set on the
    // label itself override those from the constructor's table.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (bodyFont (14.0f, false));
    label->setColour (juce::Label::textColourId, Palette::dimText);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

void LnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The tick box grows with the button and stops at a height of 20: a button 16 high gets 12 ×
    // 1.1 = 13.2, and from 20 upwards it is 16.5.
    const float tickWidth = std::min (15.0f, (float) button.getHeight() * 0.75f) * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (bodyFont (15.0f, true));
    // setOpacity changes the colour already chosen, so it has to follow setColour.
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    // A box of 13.2 starts at 4 and ends at 17.2, and its text starts at 13 + 10 = 23. Long text
    // is squeezed to 80 % at the least.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 1, 0.8f);
}

juce::Rectangle<int> LnF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText, Palette::text);
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);
    // The tip opens towards the middle of the parent area: left of a pointer in the right half,
    // above one in the lower half. The last step moves it back inside if it would still cross an
    // edge.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void LnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<int> area (width, height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRect (area);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (area, 1);
    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId)).draw (g, area.toFloat());
}

} // namespace korvelleui
