#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace korvelleui
{

// The standalone program's window. Where a window manager frames windows it
// uses the desktop's own title bar (the framework's would be a second one),
// and the program's menu moves to the editor's footer; on a bare display the
// framework's title bar stays. Either way the desktop is told the editor's
// smallest and largest size and its proportions, and a size forced on the
// window from outside that the editor cannot take is put right.
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::PropertySet* settings, bool desktopFramesWindows);

    void resized() override;
    void childrenChanged() override;

    // The menu the footer's OPTIONS button opens, in the editor's language.
    void showOptionsMenu (juce::Component& anchor);
    bool usesDesktopTitleBar() const noexcept { return desktopFrames; }

private:
    void hookEditor();
    // True when the limits changed.
    bool publishLimits();
    void keepEditorWhole();

    const bool desktopFrames;
    bool correcting = false;
};

} // namespace korvelleui
