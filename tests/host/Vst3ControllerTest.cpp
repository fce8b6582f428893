// What a VST3 host reads from the instrument's own edit controller, and what
// a damaged state block does to it. The controller is made straight from the
// bundle's factory and connected to its component, as a VST3 host does,
// because the framework's hosting keeps its controller to itself.
#include "host/HostTesting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <dlfcn.h>
#include <map>

using namespace korvelle::testing;
using namespace Steinberg;

namespace
{
    // Stands in for the host application that DirectVst3 hands to both plug-in objects in
    // initialize(). It is a member of DirectVst3, and members are destroyed after the destructor
    // body, so it outlives the component and the controller that were given its address.
    struct TestHostApplication : Vst::IHostApplication
    {
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char* text = "Korvelle tests";
            // The character is copied before it is tested, so the terminator is written too: the
            // text has 14 characters, and the loop stops at i = 14 with name[14] already zero. 128
            // is the full length of a String128.
            for (int i = 0; i < 128; ++i)
            {
                name[i] = (Vst::TChar) text[i];
                if (text[i] == 0)
                    break;
            }
            return kResultOk;
        }
        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            // Plug-ins ask a host for message and attribute objects here. This host makes none, so
            // the output is cleared and the caller has to cope with the refusal.
            return kResultFalse;
        }
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            // QUERY_INTERFACE returns from the function when the id matches, so the lines after
            // both macros are reached just for other interfaces, where the pointer must be null.
            QUERY_INTERFACE (iid, obj, FUnknown::iid, Vst::IHostApplication)
            QUERY_INTERFACE (iid, obj, Vst::IHostApplication::iid, Vst::IHostApplication)
            *obj = nullptr;
            return kNoInterface;
        }
        // The count is constant because the enclosing DirectVst3 owns this object; a release by
        // the plug-in must not delete it.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    };

    // The bundle's component and controller, initialised and connected.
    struct DirectVst3
    {
        void* module = nullptr;
        IPluginFactory* factory = nullptr;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        TestHostApplication host;

        // Each step needs the one before it, and an early return leaves the later pointers null. A
        // constructor cannot use the fatal ASSERT macros, so the tests ask ready() first, and the
        // destructor accepts a half-built object.
        DirectVst3()
        {
            // The bundle's one binary, whatever the machine's folder is called.
            const auto binaries = juce::File (KORVELLE_VST3_BUNDLE).getChildFile ("Contents")
                                      .findChildFiles (juce::File::findFiles, true, "Korvelle.so");
            // None found, or more than one, leaves the module unloaded, so ready() is false
            // instead of the test picking a binary by chance.
            if (binaries.size() != 1)
                return;
            // RTLD_NOW makes an unresolved function fail here rather than in the middle of a test;
            // RTLD_LOCAL keeps the bundle's symbols from resolving references in libraries loaded
            // later.
            module = dlopen (binaries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                return;
            using Entry = bool (*) (void*);
            using GetFactory = IPluginFactory* (*)();
            // On Linux the module entry takes the dlopen handle, and it has to run before the
            // factory is requested.
            if (auto entry = (Entry) dlsym (module, "ModuleEntry"))
                entry (module);
            if (auto get = (GetFactory) dlsym (module, "GetPluginFactory"))
                factory = get();
            if (factory == nullptr)
                return;
            // The factory lists the component and the controller as separate classes, told apart
            // by category; each is created through the class id that its entry gives.
            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info {};
                factory->getClassInfo (i, &info);
                if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
                else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                    factory->createInstance (info.cid, Vst::IEditController::iid, (void**) &controller);
            }
            if (component == nullptr || controller == nullptr)
                return;
            // Both objects are initialised before their connection points are requested and
            // joined, the order in which a VST3 host sets up the pair.
            component->initialize (&host);
            controller->initialize (&host);
            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                // Each side is told of the other, since connect() informs just the object it is
                // called on.
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }
        }

        // Undoes the constructor in reverse: connection, objects, factory, module. Every release()
        // and terminate() runs code inside the library, so dlclose must come last.
        ~DirectVst3()
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            // queryInterface gave each point a reference of its own, which is returned here apart
            // from those held on the component and the controller.
            for (FUnknown* p : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint })
                if (p != nullptr)
                    p->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            if (factory != nullptr)
                factory->release();
            if (module != nullptr)
            {
                if (auto exit = (bool (*)()) dlsym (module, "ModuleExit"))
                    exit();
                dlclose (module);
            }
        }

        // The component needs no test of its own: componentPoint can be non-null just when the
        // component was there to be queried.
        bool ready() const { return controller != nullptr && componentPoint != nullptr && controllerPoint != nullptr; }
    };

    // Stops at the terminator or after 128 characters, so a text that fills the whole array is
    // still read within its bounds.
    juce::String toString (const Vst::String128 text)
    {
        juce::String out;
        for (int i = 0; i < 128 && text[i] != 0; ++i)
            out += (juce::juce_wchar) text[i];
        return out;
    }
}

TEST (Vst3Controller, ChoicesAreListsWithTheirTexts)
{
    DirectVst3 plugin;
    ASSERT_TRUE (plugin.ready());
    std::map<juce::String, Vst::ParameterInfo> byTitle;
    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (kResultOk, plugin.controller->getParameterInfo (i, info));
        // The map keeps one entry per title; where titles repeat, the last one listed wins.
        byTitle[toString (info.title)] = info;
    }

    // stepCount is one less than the number of values: 6 means seven lead sounds, 1 a two-state
    // switch and 0 a continuous value.
    struct Case { const char* title; bool list; int32 steps; };
    const Case cases[] = {
        { "Lead Sound", true, 6 }, { "Key", true, 11 }, { "Drum Kit", true, 4 }, { "Style A", true, 14 },
        { "Scale Lock", false, 1 }, { "Acid Cutoff", false, 0 }, { "Master", false, 0 },
    };
    for (const auto& c : cases)
    {
        // Checked before the lookup below, because operator[] on a map would insert an empty entry
        // for a missing title and the later checks would then compare zeros.
        ASSERT_EQ (1u, byTitle.count (c.title)) << c.title;
        const auto& info = byTitle[c.title];
        EXPECT_EQ (c.list, (info.flags & Vst::ParameterInfo::kIsList) != 0) << c.title;
        EXPECT_EQ (c.steps, info.stepCount) << c.title;
    }

    // Each entry of a list reads as its text.
    const auto& lead = byTitle["Lead Sound"];
    Vst::String128 text {};
    // A normalised choice is its index divided by stepCount, so 2.0 / 6.0 is index 2, the third of
    // the seven texts.
    ASSERT_EQ (kResultOk, plugin.controller->getParamStringByValue (lead.id, 2.0 / 6.0, text));
    EXPECT_EQ (juce::String ("VOX FORMANT"), toString (text));
}

TEST (Vst3Controller, AChosenProgramAppliesEvenWhenItIsCurrent)
{
    DirectVst3 plugin;
    ASSERT_TRUE (plugin.ready());
    // kNoParamId marks "not found", so the assertions after the loop catch a parameter that the
    // controller does not list.
    Vst::ParamID program = Vst::kNoParamId, cutoff = Vst::kNoParamId;
    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            program = info.id;
        if (toString (info.title) == "Acid Cutoff")
            cutoff = info.id;
    }
    ASSERT_NE (Vst::kNoParamId, program);
    ASSERT_NE (Vst::kNoParamId, cutoff);

    // Program 0 on a fresh instance, whose current program is 0 already.
    plugin.controller->setParamNormalized (program, 0.0);
    // Nothing runs between the set and this read, neither a block nor the message loop, so the
    // program has to take effect within setParamNormalized itself.
    EXPECT_NEAR (0.28, plugin.controller->getParamNormalized (cutoff), 1e-6) << "Ladder Squelch 303's cutoff";
    // Moves the cutoff well away from 0.28, so that a second choice of program 0, if it were
    // ignored as no change, would leave 0.9 and fail below.
    plugin.controller->setParamNormalized (cutoff, 0.9);
    plugin.controller->setParamNormalized (program, 0.0);
    EXPECT_NEAR (0.28, plugin.controller->getParamNormalized (cutoff), 1e-6) << "chosen again, it undoes the tweak";
}

TEST (Vst3Controller, AFlippedBitInTheStateTrailerNeverCrashes)
{
    // The instrument's state inside the host's wrapping, with one bit of the
    // wrapper's trailer size field flipped at a time: the instrument's own
    // block still loads, and nothing reads outside the block.
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, KORVELLE_VST3_BUNDLE);
    ASSERT_EQ (1, found.size());
    juce::String error;
    auto author = formats.createPluginInstance (*found[0], 48000.0, 512, error);
    ASSERT_NE (nullptr, author) << error;
    // 0.42 is the mark that the loop looks for after each damaged load.
    parameterById (*author, "acidCut").setValueNotifyingHost (0.42f);
    juce::MemoryBlock hostState;
    author->getStateInformation (hostState);
    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (nullptr, wrapping);
    auto* componentXml = wrapping->getChildByName ("IComponent");
    ASSERT_NE (nullptr, componentXml);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (componentXml->getAllSubText()));
    const char magic[] = "JUCEPrivateData";
    // sizeof counts the terminating zero, which the block does not hold, so 15 characters are
    // compared.
    const size_t magicSize = sizeof (magic) - 1;
    // Leaves room for the 8-byte size field in front of the marker and keeps the unsigned
    // subtractions below from wrapping.
    ASSERT_GT (component.getSize(), magicSize + 8);
    ASSERT_EQ (0, std::memcmp ((const char*) component.getData() + component.getSize() - magicSize, magic, magicSize));
    // The size field sits directly before the marker. In a block of 1000 bytes it would start at
    // 1000 - 15 - 8 = 977 and end at 984, with the marker in 985 to 999.
    const size_t sizeField = component.getSize() - magicSize - 8;

    auto loader = formats.createPluginInstance (*found[0], 48000.0, 512, error);
    ASSERT_NE (nullptr, loader) << error;
    for (int bit = 0; bit < 64; ++bit)
    {
        juce::MemoryBlock damaged (component);
        // Picks the byte, then the bit in it: bit 13 is byte 1 of the field with mask 1 << 5. Each
        // round starts from a fresh copy, so exactly one bit differs.
        static_cast<juce::uint8*> (damaged.getData())[sizeField + (size_t) bit / 8] ^= (juce::uint8) (1u << (bit % 8));
        juce::XmlElement state (*wrapping);
        // The old text has to go first, or the damaged base64 would be appended to the intact one.
        // The element is a deep copy, so wrapping stays whole for the next round.
        state.getChildByName ("IComponent")->deleteAllTextElements();
        state.getChildByName ("IComponent")->addTextElement (damaged.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        // Overwrites the 0.42 left by the previous round; without this, a load that did nothing
        // would still pass.
        parameterById (*loader, "acidCut").setValueNotifyingHost (0.1f);
        loader->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_NEAR (0.42f, parameterById (*loader, "acidCut").getValue(), 1e-6f) << "bit " << bit;
    }
}
