/*
 * Lays out and paints the dialog's card and funnels every way out into answer(). The buttons,
 * Return, Escape and a mouse release outside the card all end there, and the answered flag lets
 * just the first through to the callback. setMessage() clears that flag, so after an answer that
 * cannot be taken the same dialog can be answered again. resized() and paint() both measure from
 * cardBounds(), so a change to the card's layout has to be made in both.
 */
#include "ui/PresetDialog.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace korvelleui
{

PresetDialog::PresetDialog (const Question& q, Answer answerWith) : question (q), onAnswer (std::move (answerWith))
{
    setWantsKeyboardFocus (true);
    nameField.setComponentID ("dialogName");
    nameField.setFont (bodyFont (18.0f, true));
    nameField.setColour (juce::TextEditor::backgroundColourId, Palette::body);
    nameField.setColour (juce::TextEditor::textColourId, Palette::brightText);
    nameField.setColour (juce::TextEditor::outlineColourId, Palette::outline);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, Palette::hot);
    nameField.setColour (juce::TextEditor::highlightColourId, Palette::terracotta.withAlpha (0.5f));
    nameField.setColour (juce::CaretComponent::caretColourId, Palette::hot);
    nameField.setText (question.name, false);
    nameField.setSelectAllWhenFocused (true);
    nameField.setIndents (8, 6);
    nameField.onReturnKey = [this] { answer (true); };
    nameField.onEscapeKey = [this] { answer (false); };
    addChildComponent (nameField);
    // Hidden or not, the field holds question.name, and answer() passes its text on either way.
    nameField.setVisible (question.asksName);

    confirmButton.setComponentID ("dialogConfirm");
    confirmButton.setButtonText (question.confirm);
    confirmButton.onClick = [this] { answer (true); };
    addAndMakeVisible (confirmButton);
    cancelButton.setComponentID ("dialogCancel");
    cancelButton.setButtonText (question.cancel);
    cancelButton.onClick = [this] { answer (false); };
    addAndMakeVisible (cancelButton);
}

juce::Rectangle<int> PresetDialog::cardBounds() const noexcept
{
    // Centred: an editor of 1000 by 600 puts the card at 270, 205.
    return { (getWidth() - kCardWidth) / 2, (getHeight() - kCardHeight) / 2, kCardWidth, kCardHeight };
}

void PresetDialog::resized()
{
    const auto card = cardBounds();
    const int a = card.getX(), b = card.getY();
    nameField.setBounds (a + 24, b + 92, kCardWidth - 48, 32);
    cancelButton.setBounds (a + kCardWidth - 24 - 120, b + kCardHeight - 46, 120, 30);
    // Counted from the card's right edge: confirm spans 176 to 306 and cancel 316 to 436, leaving
    // the 24 pixel margin.
    confirmButton.setBounds (a + kCardWidth - 24 - 120 - 10 - 130, b + kCardHeight - 46, 130, 30);
}

void PresetDialog::setMessage (const juce::String& message)
{
    question.message = message;
    answered = false;
    repaint();
}

void PresetDialog::answer (bool confirmed)
{
    // One answer per question: a double click, or Return and a click, must
    // not save twice.
    if (answered || onAnswer == nullptr)
        return;
    // Set before the callback runs, so an answer arriving during it is ignored. Setting it
    // afterwards would undo the reset when the callback calls setMessage(), and would touch a
    // dialog that may be gone.
    answered = true;
    // Held by value: the editor may take this dialog away while answering.
    const auto respond = onAnswer;
    respond (confirmed, nameField.getText());
}

void PresetDialog::mouseUp (const juce::MouseEvent& e)
{
    // Judged by where the button is released, so a press on the card dragged out to the dark area
    // cancels too.
    if (! cardBounds().contains (e.getPosition()))
        answer (false);
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        answer (false);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        answer (true);
        return true;
    }
    // Nothing below the dialog hears the keys while it asks.
    return true;
}

void PresetDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000u));
    const auto card = cardBounds();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (Palette::terracotta);
    g.fillRect (card.getX() + 6, card.getY(), card.getWidth() - 12, 2);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (card.toFloat(), 8.0f, 1.2f);

    const int a = card.getX(), b = card.getY();
    g.setColour (Palette::text);
    g.setFont (titleFont (18.0f));
    g.drawText (question.title, a + 24, b + 16, kCardWidth - 48, 26, juce::Justification::centredLeft, true);
    g.setColour (Palette::dimText);
    g.setFont (bodyFont (16.0f, false));
    g.drawFittedText (question.message, a + 24, b + 46, kCardWidth - 48, 40, juce::Justification::topLeft, 2, 0.9f);
}

} // namespace korvelleui
