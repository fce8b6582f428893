// Test entry point for everything that touches the framework: the framework's
// singletons (message manager, timers) live for the whole run, and per-user
// settings and presets go to folders of this run's own, never the user's.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    // A fresh folder in the temporary folder (TMPDIR when set), named to be
    // told apart; empty when none could be made.
    std::string privateFolder (const char* kind)
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string folder = std::string (tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/korvelle-test-" + kind + "-XXXXXX";
        if (mkdtemp (folder.data()) == nullptr)
            return {};
        return folder;
    }

    // Returns the folder, for removal after the run; empty when none was made.
    std::string usePrivateFolderFor (const char* variable, const char* kind)
    {
        const std::string folder = privateFolder (kind);
        if (! folder.empty())
            setenv (variable, folder.c_str(), 1);
        return folder;
    }
}

int main (int argc, char** argv)
{
    const std::string settings = usePrivateFolderFor ("XDG_CONFIG_HOME", "config");
    // The user's presets too: no test reads or writes the real ones.
    const std::string data = usePrivateFolderFor ("XDG_DATA_HOME", "data");
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    for (const auto& folder : { settings, data })
        if (! folder.empty())
            juce::File (folder).deleteRecursively();
    return result;
}
