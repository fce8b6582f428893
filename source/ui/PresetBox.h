#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvelleui
{

// The preset box: a combo box whose list is read again each time it opens
// (another instance may have saved a preset meanwhile), and which reports a
// choice of the item already shown too, so choosing a preset again brings
// its saved sound back over any change made since.
class PresetBox : public juce::ComboBox
{
public:
    std::function<void()> beforePopup;
    // The item shown was chosen again (onChange hears every other choice).
    std::function<void (int id)> onChosenAgain;

    // What a click in the open list does.
    void choose (int id)
    {
        if (id == 0)
            return;
        if (id == getSelectedId())
        {
            if (onChosenAgain)
                onChosenAgain (id);
        }
        else
        {
            setSelectedId (id, juce::sendNotificationSync);
        }
    }

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        auto menu = *getRootMenu();
        const int selected = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                it.getItem().isTicked = it.getItem().itemID == selected;
        menu.setLookAndFeel (&getLookAndFeel());
        juce::Component::SafePointer<PresetBox> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options()
                                .withTargetComponent (this)
                                .withItemThatMustBeVisible (selected)
                                .withInitiallySelectedItem (selected)
                                .withMinimumWidth (getWidth())
                                .withMaximumNumColumns (1)
                                .withStandardItemHeight (getHeight()),
                            [self] (int result) {
                                if (self == nullptr)
                                    return;
                                self->hidePopup();
                                self->choose (result);
                            });
    }
};

} // namespace korvelleui
