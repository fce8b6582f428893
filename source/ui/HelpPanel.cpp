/*
 * Shows a card with guide rows, a licence note, link buttons and a credit over a darkened area.
 * The vertical positions follow from one set of constants: creditTop() gives the card's height,
 * cardBounds() centres the card, and painting, button placement and the test for a click outside
 * all start from there. The language is read at construction and kept, so another language needs a
 * new panel. Closing is left to the owner through a callback; the panel does not remove itself.
 */
#include "ui/HelpPanel.h"

#include "ui/EditorTexts.h"
#include "ui/Fonts.h"
#include "ui/Language.h"
#include "ui/Palette.h"
#include "ui/ProductInfo.h"

#include <cstring>

namespace korvelleui
{

namespace
{
    // Both strings are UTF-8 with accents and arrows, so they have to go through fromUTF8 before
    // they are drawn.
    struct GuideRow
    {
        const char* keyword;
        const char* description;
    };

    constexpr GuideRow kEnglish[] = {
        { "SUMMON", "Pick two styles, set FUSION and CHAOS, press SUMMON: drums, acid, bass and melody at once." },
        { "DICE", "DRUMS, ACID, MELODY, SOUND or ALL re-roll one part. UNDO / REDO go back and forth." },
        { "LIVE", "Pads 1-4 mute, 5 FILL, 6 STUTTER, hold 7 and let go = DROP, 8 NEXT PHRASE." },
        { "SCENES", "A-H come in at the end of the bar; Shift-click stores the current pattern in a scene." },
        { "NEXT", "3 NEXT gives 3 ideas for your melody: try 1, 2, 3 and KEEP the one you like." },
        { "KEYS", "Your keyboard plays the KEYS PLAY part, always in key (SCALE LOCK)." },
        { "MIDI · WAV", "Drag ⇢ MIDI (one channel) or ⇢ WAV (a loop) onto a track; drop a .mid on the plug-in to load it." },
        { "KEYLAB", "In Ableton it links by itself: knobs, faders, pads, keys and the screen." },
        { "KEYBOARD", "No controller? A-L play the white keys, W-P the black ones, Z / X go an octave down / up." },
    };
    constexpr GuideRow kSpanish[] = {
        { "INVOCAR", "Elige dos estilos, ajusta FUSIÓN y CAOS y pulsa INVOCAR: batería, acid, bajo y melodía." },
        { "DADOS", "BATERÍA, ACID, MELODÍA, SONIDO o TODO cambian una parte. DESHACER / REHACER." },
        { "LIVE", "Pads 1-4 silencian, 5 FILL, 6 STUTTER, sostén 7 y suelta = DROP, 8 SIGUIENTE FRASE." },
        { "ESCENAS", "A-H entran al final del compás; Shift + clic guarda el patrón en una escena." },
        { "3 IDEAS", "3 IDEAS para tu melodía: prueba 1, 2, 3 y pulsa QUEDAR en la que te guste." },
        { "TECLAS", "Tu teclado toca la parte de LAS TECLAS TOCAN, siempre en tono (EN ESCALA)." },
        { "MIDI · WAV", "Arrastra ⇢ MIDI (un canal) o ⇢ WAV (un loop) a una pista; suelta un .mid sobre el plug-in para cargarlo." },
        { "KEYLAB", "En Ableton se enlaza solo: perillas, faders, pads, teclas y pantalla." },
        { "TECLADO", "¿Sin controlador? A-L tocan las teclas blancas, W-P las negras, Z / X bajan / suben una octava." },
    };
    // Equal sizes also give the two tables one array type, which lets guideRows choose between
    // them inside a range-for, and lets kRows count for both.
    static_assert (std::size (kEnglish) == std::size (kSpanish), "every row in both languages");
    constexpr int kRows = (int) std::size (kEnglish);

    // The card from the top down: the title, the rows, the licence note, the
    // link buttons when any page is configured, the credit. Its height is
    // what these take.
    constexpr int kRowsTop = 64, kRowPitch = 29, kRowHeight = 24;
    // The last row has no gap after it: with 9 rows, 64 + 29 * 8 + 24 = 320.
    constexpr int kRowsBottom = kRowsTop + kRowPitch * (kRows - 1) + kRowHeight;
    constexpr int kGap = 18, kLicenceHeight = 36, kLinksHeight = 32, kCreditHeight = 16, kBottomMargin = 14;

    bool anyLink()
    {
        return std::strlen (ProductLinks::manual) > 0 || std::strlen (ProductLinks::sourceCode) > 0
               || std::strlen (ProductLinks::donation) > 0;
    }

    // With 9 rows the licence note is at 338, the links at 392 and the credit at 442. Without a
    // link the credit moves up to 338 + 36 + 9 = 383, as the button row is skipped and the gap
    // halved.
    int licenceTop() { return kRowsBottom + kGap; }
    int linksTop() { return licenceTop() + kLicenceHeight + kGap; }
    int creditTop() { return anyLink() ? linksTop() + kLinksHeight + kGap : licenceTop() + kLicenceHeight + kGap / 2; }

    // Opens a configured page; an empty address has no button to begin with.
    void openPage (const char* address)
    {
        if (std::strlen (address) > 0)
            juce::URL (address).launchInDefaultBrowser();
    }

    // The button is added hidden and shown when its address is not empty. onClick keeps the
    // pointer and not a copy of the text, so the address must outlive the button.
    void linkButton (juce::Component& parent, juce::TextButton& button, const juce::String& text, const char* address)
    {
        button.setButtonText (text);
        button.onClick = [address] { openPage (address); };
        parent.addChildComponent (button);
        button.setVisible (std::strlen (address) > 0);
    }
}

// onClose must not destroy the panel at once: it is called from inside the X button's click or the
// panel's own mouseUp, which are still running on these objects.
HelpPanel::HelpPanel (std::function<void()> close) : onClose (std::move (close)), spanish (isSpanish())
{
    linkButton (*this, manualButton, juce::String::fromUTF8 ("MANUAL · WEB"), ProductLinks::manual);
    linkButton (*this, sourceButton, spanish ? juce::String::fromUTF8 ("CÓDIGO FUENTE") : "SOURCE CODE", ProductLinks::sourceCode);
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);
    linkButton (*this, donateButton, juce::String::fromUTF8 (spanish ? "♥ donar (PayPal)" : "♥ donate (PayPal)"), ProductLinks::donation);
    manualButton.setComponentID ("helpManual");
    sourceButton.setComponentID ("helpSource");
    closeButton.setComponentID ("helpClose");
    donateButton.setComponentID ("helpDonate");
}

juce::StringArray HelpPanel::guideRows (bool spanish)
{
    juce::StringArray rows;
    // Picks a table by the parameter, which hides the member of the same name; being static, this
    // works without a panel.
    for (const auto& row : spanish ? kSpanish : kEnglish)
        rows.add (juce::String::fromUTF8 (row.keyword) + ": " + juce::String::fromUTF8 (row.description));
    return rows;
}

// With 9 rows this is 442 + 16 + 14 = 472 with links and 383 + 16 + 14 = 413 without.
int HelpPanel::cardHeight()
{
    return creditTop() + kCreditHeight + kBottomMargin;
}

juce::Rectangle<int> HelpPanel::cardBounds() const noexcept
{
    const int h = cardHeight();
    // In a panel smaller than the card the corner turns negative, and the card is cut about evenly
    // on opposite sides.
    return { (getWidth() - kCardWidth) / 2, (getHeight() - h) / 2, kCardWidth, h };
}

void HelpPanel::resized()
{
    // Positions count from the card's corner, and hidden link buttons are placed as well. The
    // donation button is 24 high in a row of 32, so 4 px down centres it.
    const auto card = cardBounds();
    const int a = card.getX(), b = card.getY();
    manualButton.setBounds (a + 30, b + linksTop(), 200, kLinksHeight);
    sourceButton.setBounds (a + 240, b + linksTop(), 200, kLinksHeight);
    donateButton.setBounds (a + 500, b + linksTop() + 4, 150, 24);
    closeButton.setBounds (a + 640, b + 10, 30, 26);
}

// A click on a child button goes to that button, so this hears clicks on the bare card, which do
// nothing, and on the area around it.
void HelpPanel::mouseUp (const juce::MouseEvent& e)
{
    if (! cardBounds().contains (e.getPosition()) && onClose)
        onClose();
}

void HelpPanel::paint (juce::Graphics& g)
{
    // An alpha of 0x99 is 60 % black, so the editor stays visible behind the card.
    g.fillAll (juce::Colour (0x99000000u));
    const auto card = cardBounds();
    const float a = (float) card.getX(), b = (float) card.getY();

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff4a1cu), a, 0.0f, juce::Colour (0xff2fb8ffu), a + 680.0f, 0.0f, false));
    // The stripe stops 8 px short of either side, which keeps its ends off the outermost part of
    // the rounded corners.
    g.fillRect (a + 8.0f, b, 664.0f, 3.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (card.toFloat(), 10.0f, 1.2f);

    const int ia = card.getX(), ib = card.getY();
    g.setColour (Palette::text);
    g.setFont (titleFont (22.0f));
    g.drawText (spanish ? juce::String::fromUTF8 ("GUÍA RÁPIDA") : "QUICK GUIDE", ia + 30, ib + 20, 620, 30, juce::Justification::centred);

    const GuideRow* rows = spanish ? kSpanish : kEnglish;
    for (int i = 0; i < kRows; ++i)
    {
        const int y = ib + kRowsTop + kRowPitch * i;
        g.setColour (Palette::hot);
        g.setFont (bodyFont (16.0f, true));
        g.drawText (juce::String::fromUTF8 (rows[i].keyword), ia + 30, y, 118, 24, juce::Justification::centredLeft, true);
        g.setColour (Palette::text);
        g.setFont (bodyFont (16.0f, false));
        const auto description = juce::String::fromUTF8 (rows[i].description);
        // Plain text may be squeezed to 80 % of its width to stay on one line; text with symbols
        // takes the other way because the embedded face lacks them. Both use the same box, whose
        // right edge at 152 + 498 = 650 matches the title's at 30 + 620.
        if (hasSymbols (description))
            drawWithSymbols (g, description, bodyFont (16.0f, false), Palette::text, { (float) ia + 152.0f, (float) y, 498.0f, 24.0f },
                             juce::Justification::centredLeft);
        else
            g.drawFittedText (description, ia + 152, y, 498, 24, juce::Justification::centredLeft, 1, 0.8f);
    }

    g.setColour (Palette::dimText);
    g.setFont (bodyFont (15.0f, false));
    // Up to two lines share the 36 px kept by kLicenceHeight; a longer note would be squeezed.
    g.drawFittedText (text (Text::LicenceNote, spanish), ia + 30, ib + licenceTop(), 620, kLicenceHeight, juce::Justification::centred, 2);

    g.setFont (bodyFont (13.0f, false));
    g.drawText (juce::String::fromUTF8 (spanish ? MakerCredit::spanish : MakerCredit::english), ia + 30, ib + creditTop(), 620,
                kCreditHeight, juce::Justification::centred, true);
}

} // namespace korvelleui
