#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvelleui
{

// The quick guide over the whole editor: a darkened area, a card with
// one-line explanations in the language of the moment it is built, and its
// buttons. A click on the darkened area or on X asks the editor to close it.
class HelpPanel : public juce::Component
{
public:
    explicit HelpPanel (std::function<void()> onClose);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int kCardWidth = 680;
    // As high as its rows, its link buttons (when any page is configured)
    // and its credit take.
    static int cardHeight();
    juce::Rectangle<int> cardBounds() const noexcept;
    // The guide's rows as "KEYWORD: description", in a language.
    static juce::StringArray guideRows (bool spanish);

private:
    std::function<void()> onClose;
    bool spanish;
    juce::TextButton manualButton, sourceButton, closeButton { "X" }, donateButton;
};

} // namespace korvelleui
