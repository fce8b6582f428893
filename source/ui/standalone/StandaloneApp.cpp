// The standalone program: the framework's, with a window of our own (see
// StandaloneWindow.h). Its settings live where the framework's program keeps
// them, so a user's device choice and saved state carry over.
#include "ui/standalone/DesktopProbe.h"
#include "ui/standalone/StandaloneWindow.h"


namespace korvelleui
{

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #else
        options.folderName = "";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<StandaloneWindow> (getApplicationName(), appProperties.getUserSettings(),
                                                         desktopHasWindowManager());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A dialog still open (the device settings) is closed first; the
        // quit is asked again once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::MessageManager::callAsync ([] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
};

} // namespace korvelleui

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new korvelleui::StandaloneApp();
}
