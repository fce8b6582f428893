// Test entry point for everything that touches the framework: the framework's
// singletons (message manager, timers) live for the whole run, and per-user
// settings go to a folder of this run's own, never the user's.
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

    // Returns the folder, for removal after the run; empty when none was made.
    std::string usePrivateSettingsFolder()
    {
        const char* temporary = std::getenv ("TMPDIR");
        std::string folder = std::string (temporary != nullptr && *temporary != 0 ? temporary : "/tmp")
                             + "/korvelle-test-config-XXXXXX";
        if (mkdtemp (folder.data()) == nullptr)
            return {};
        setenv ("XDG_CONFIG_HOME", folder.c_str(), 1);
        return folder;
    }
}

int main (int argc, char** argv)
{
    const std::string settings = usePrivateSettingsFolder();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    if (! settings.empty())
        juce::File (settings).deleteRecursively();
    return result;
}
