#include "ui/standalone/StandaloneWindow.h"

#include "ui/EditorTexts.h"
#include "ui/KorvelleEditor.h"

namespace korvelleui
{

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet* settings, bool desktopFramesWindows)
    : juce::StandaloneFilterWindow (title,
                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    settings, false),
      desktopFrames (desktopFramesWindows)
{
    if (desktopFrames)
    {
        // The window was sized around the editor with the framework's title
        // bar. It comes off the desktop while the bar goes, and back at the
        // editor's own size, so the desktop is never shown another size first.
        auto* processor = getAudioProcessor();
        const auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
        const auto editorSize = editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
        const bool onDesktop = isOnDesktop();
        if (onDesktop)
            removeFromDesktop();
        setUsingNativeTitleBar (true);
        if (! editorSize.isEmpty())
            setContentComponentSize (editorSize.getWidth(), editorSize.getHeight());
        if (onDesktop)
            addToDesktop();
        // The framework's menu button lives in its own title bar, gone now.
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
                button->setVisible (false);
    }
    hookEditor();
}

void StandaloneWindow::childrenChanged()
{
    juce::StandaloneFilterWindow::childrenChanged();
    // A reset makes a new editor: it gets the menu and its limits again.
    hookEditor();
}

void StandaloneWindow::hookEditor()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<korvelle::KorvelleEditor*> (processor->getActiveEditor()) : nullptr;
    if (editor == nullptr)
        return;
    if (desktopFrames)
        editor->offerOptions ([safe = juce::Component::SafePointer<StandaloneWindow> (this)] (juce::Component& anchor) {
            if (safe != nullptr)
                safe->showOptionsMenu (anchor);
        });
    publishLimits();
}

// The window's constrainer holds the editor's limits grown by what surrounds
// the editor in the window (the framework's title bar and border, when it has
// them): the framework hands them to the desktop as the window's size hints.
bool StandaloneWindow::publishLimits()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    auto* limits = getConstrainer();
    if (editor == nullptr || editor->getConstrainer() == nullptr || limits == nullptr)
        return false;
    const auto* own = editor->getConstrainer();
    const auto around = getContentComponentBorder();
    // The proportions are the window's own (inside the desktop's frame) only
    // when the editor is all the window holds.
    const bool editorOnly = around.getTopAndBottom() == 0 && around.getLeftAndRight() == 0;
    const int minW = own->getMinimumWidth() + around.getLeftAndRight(), minH = own->getMinimumHeight() + around.getTopAndBottom();
    const int maxW = own->getMaximumWidth() + around.getLeftAndRight(), maxH = own->getMaximumHeight() + around.getTopAndBottom();
    const double ratio = editorOnly ? own->getFixedAspectRatio() : 0.0;
    if (minW == limits->getMinimumWidth() && minH == limits->getMinimumHeight() && maxW == limits->getMaximumWidth()
        && maxH == limits->getMaximumHeight() && ratio == limits->getFixedAspectRatio())
        return false;
    limits->setSizeLimits (minW, minH, maxW, maxH);
    limits->setFixedAspectRatio (ratio);
    return true;
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    if (correcting)
        return;
    // The framework hands the limits to the desktop whenever the window moves
    // or resizes, which happens before this; limits that changed here (a new
    // editor) are handed over again at once.
    if (publishLimits())
        if (auto* peer = getPeer())
        {
            const juce::ScopedValueSetter<bool> guard (correcting, true);
            peer->setBounds (peer->getBounds(), peer->isFullScreen());
        }
    keepEditorWhole();
}

// A size the window cannot show the editor at, forced from outside (on a bare
// display nothing else enforces the limits), is replaced by the nearest one
// it can. The window's own resizes already keep to them.
void StandaloneWindow::keepEditorWhole()
{
    auto* limits = getConstrainer();
    if (limits == nullptr || ! isOnDesktop())
        return;
    const auto now = getBounds();
    auto fitted = now;
    const int width = juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), now.getWidth());
    const int height = juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), now.getHeight());
    fitted.setSize (width, height);
    if (fitted == now)
        return;
    const juce::ScopedValueSetter<bool> guard (correcting, true);
    setBoundsConstrained (fitted);
}

void StandaloneWindow::showOptionsMenu (juce::Component& anchor)
{
    enum Item { AudioSettings = 1, SaveState, LoadState, ResetState };
    juce::PopupMenu menu;
    menu.addItem (AudioSettings, text (Text::AudioSettings));
    menu.addSeparator();
    menu.addItem (SaveState, text (Text::SaveState));
    menu.addItem (LoadState, text (Text::LoadState));
    menu.addSeparator();
    menu.addItem (ResetState, text (Text::ResetState));
    // The framework's own handler, whose numbers these are.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor),
                        [safe = juce::Component::SafePointer<StandaloneWindow> (this)] (int result) {
                            if (safe != nullptr && result != 0)
                                safe->handleMenuResult (result);
                        });
}

} // namespace korvelleui
