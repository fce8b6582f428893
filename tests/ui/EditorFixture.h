#pragma once

#include "processor/KorvelleProcessor.h"
#include "ui/KorvelleEditor.h"
#include "ui/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvelle::testing
{

// Takes everything posted to the engine, oldest first.
inline std::vector<EngineCommand> drainCommands (Engine& engine)
{
    std::vector<EngineCommand> out;
    EngineCommand c;
    while (engine.commandRing.pop (c))
        out.push_back (c);
    return out;
}

// What a view stands on, without an editor: an engine to post to and a
// snapshot the test writes itself.
struct ViewGround : ::testing::Test
{
    Engine engine;
    EditorPort port { engine };
    EditorSnapshot snapshot;

    std::vector<EngineCommand> drain() { return drainCommands (engine); }
};

// A prepared processor with its real editor open, as a host opens it; the
// editor closes before the processor goes. Starts in English.
struct EditorFixture : ::testing::Test
{
    std::unique_ptr<KorvelleProcessor> processor = std::make_unique<KorvelleProcessor>();
    std::unique_ptr<KorvelleEditor> editor;

    EditorFixture()
    {
        korvelleui::setSpanish (false);
        processor->prepareToPlay (48000.0, 256);
        open();
    }

    ~EditorFixture() override { close(); }

    void open()
    {
        editor.reset (dynamic_cast<KorvelleEditor*> (processor->createEditorIfNeeded()));
    }

    void close() { editor.reset(); }

    Engine& engine() { return processor->getEngine(); }

    template <typename ComponentType = juce::Component>
    ComponentType& find (const juce::String& id)
    {
        auto* found = dynamic_cast<ComponentType*> (editor->getContent().findChildWithID (id));
        if (found == nullptr)
            throw std::runtime_error (("no control " + id).toStdString());
        return *found;
    }

    // A click as the button's own mouse-up makes it, with these keys held:
    // a toggling button changes state and notifies once, any other notifies.
    void click (const juce::String& id, juce::ModifierKeys mods = {})
    {
        juce::ModifierKeys::currentModifiers = mods;
        auto& button = find<juce::Button> (id);
        const bool turnsOn = button.getRadioGroupId() != 0 || ! button.getToggleState();
        if (button.getClickingTogglesState() && turnsOn != button.getToggleState())
            button.setToggleState (turnsOn, juce::sendNotificationSync);
        else if (button.onClick)
            button.onClick();
        juce::ModifierKeys::currentModifiers = {};
    }

    // Takes everything the editor posted, oldest first.
    std::vector<EngineCommand> drain() { return drainCommands (engine()); }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }

    // A mouse event on a component, in its own coordinates; pressedAt is
    // where the gesture began.
    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, std::optional<juce::Point<float>> pressedAt = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, pressedAt.value_or (at), now, 1, pressedAt.has_value());
    }

    // Runs the message loop until the condition holds (at most a few seconds
    // of messages): for what the editor does after the current event.
    static bool dispatchUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    }

    // Runs the message loop until everything posted before this call has been
    // delivered: a message posted after them arrives after them.
    static bool dispatchPosted()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return dispatchUntil ([delivered] { return *delivered; });
    }
};

} // namespace korvelle::testing
