#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvelleui
{

// A question about the user's presets, asked over the whole editor: a
// darkened area, a card with a title, a line of text, a name field when a
// name is wanted, and two buttons. It answers once, through `onAnswer`; the
// editor takes it away. A click on the darkened area, or Escape, cancels.
class PresetDialog : public juce::Component
{
public:
    struct Question
    {
        juce::String title;
        juce::String message;
        juce::String confirm;
        juce::String cancel;
        bool asksName = false;
        juce::String name; // the name field's first text
    };

    // confirmed: the confirm button (or Return in the name field); name: the
    // field's text as typed.
    using Answer = std::function<void (bool confirmed, const juce::String& name)>;

    PresetDialog (const Question& question, Answer onAnswer);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    // Keys typed into the dialog never play the instrument beneath it.
    bool keyStateChanged (bool) override { return true; }

    // Shown in place of the question, for an answer that cannot be taken.
    void setMessage (const juce::String& message);
    const juce::String& getMessage() const noexcept { return question.message; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::Rectangle<int> cardBounds() const noexcept;

    static constexpr int kCardWidth = 460;
    static constexpr int kCardHeight = 190;

private:
    void answer (bool confirmed);

    Question question;
    Answer onAnswer;
    bool answered = false;
    juce::TextEditor nameField;
    juce::TextButton confirmButton, cancelButton;
};

} // namespace korvelleui
