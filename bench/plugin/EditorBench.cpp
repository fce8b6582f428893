// The editor's costs on the message thread: opening it, a full repaint, the
// first paint at a new size and one refresh tick, at the design size and at
// the largest window.
#include "processor/KorvelleProcessor.h"
#include "ui/KorvelleEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
    struct Instrument
    {
        std::unique_ptr<korvelle::KorvelleProcessor> processor = std::make_unique<korvelle::KorvelleProcessor>();
        Instrument()
        {
            processor->prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }

        // The eye's inputs: 0 silence, 100 full energy and peak.
        void setEnergy (int64_t percent)
        {
            auto& engine = processor->getEngine();
            engine.energy.store ((float) percent / 100.0f);
            engine.peakLevel.store ((float) percent / 100.0f);
        }

        std::unique_ptr<korvelle::KorvelleEditor> openEditor (int width, int height)
        {
            std::unique_ptr<korvelle::KorvelleEditor> editor (
                dynamic_cast<korvelle::KorvelleEditor*> (processor->createEditorIfNeeded()));
            editor->setSize (width, height);
            return editor;
        }
    };

    void paintWhole (juce::Component& c, juce::Image& into)
    {
        juce::Graphics g (into);
        c.paintEntireComponent (g, true);
    }

    void EditorOpen (benchmark::State& state)
    {
        Instrument instrument;
        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instrument.processor->createEditorIfNeeded());
            benchmark::DoNotOptimize (editor.get());
        }
    }
    BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond);

    // One refresh tick and a repaint of the whole window into an image, as
    // the window's own paint would do it.
    void EditorFullRepaint (benchmark::State& state)
    {
        Instrument instrument;
        instrument.setEnergy (state.range (2));
        auto editor = instrument.openEditor ((int) state.range (0), (int) state.range (1));
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        for (auto _ : state)
        {
            editor->refresh();
            editor->getContent().repaint();
            paintWhole (*editor, image);
        }
    }
    // Width, height, and the eye's energy in percent.
    BENCHMARK (EditorFullRepaint)
        ->Args ({ 1200, 760, 0 })->Args ({ 1200, 760, 100 })->Args ({ 2400, 1520, 0 })->Args ({ 2400, 1520, 100 })
        ->Unit (benchmark::kMillisecond);

    // The first paint at a new size, when the artwork is drawn anew.
    void EditorPaintAfterResize (benchmark::State& state)
    {
        Instrument instrument;
        const int w = (int) state.range (0), h = (int) state.range (1);
        auto editor = instrument.openEditor (w, h);
        juce::Image image (juce::Image::ARGB, w, h, true);
        bool smaller = false;
        for (auto _ : state)
        {
            smaller = ! smaller;
            editor->setSize (w - (smaller ? 2 : 0), h - (smaller ? 2 : 0));
            paintWhole (*editor, image);
        }
    }
    BENCHMARK (EditorPaintAfterResize)->Args ({ 1200, 760 })->Args ({ 2400, 1520 })->Unit (benchmark::kMillisecond);

    // What a refresh tick costs: the three views and the status strip are
    // repainted, as the window's own painting limits itself to what changed.
    void EditorRefreshTick (benchmark::State& state)
    {
        Instrument instrument;
        instrument.setEnergy (state.range (2));
        auto editor = instrument.openEditor ((int) state.range (0), (int) state.range (1));
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        auto& content = editor->getContent();
        juce::RectangleList<int> changed;
        for (const char* id : { "eye", "grid", "pads" })
            changed.add (editor->getLocalArea (&content, content.findChildWithID (id)->getBounds()));
        changed.add (editor->getLocalArea (&content, korvelleui::place::statusStrip.bounds()));
        for (auto _ : state)
        {
            editor->refresh();
            juce::Graphics g (image);
            g.reduceClipRegion (changed);
            editor->paintEntireComponent (g, true);
        }
    }
    BENCHMARK (EditorRefreshTick)
        ->Args ({ 1200, 760, 0 })->Args ({ 1200, 760, 100 })->Args ({ 2400, 1520, 0 })->Args ({ 2400, 1520, 100 })
        ->Unit (benchmark::kMillisecond);
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
