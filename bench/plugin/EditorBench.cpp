// The editor's costs on the message thread: opening it, a full repaint, the
// first paint at a new size and one refresh tick, at the design size and at
// the largest window. Times are the thread's CPU time ("CPU" column).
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
            engine.published.energy.store ((float) percent / 100.0f);
            engine.published.peakLevel.store ((float) percent / 100.0f);
        }

        // Audio as the host would ask for it, in blocks of 512.
        void play (int samples)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int done = 0; done < samples; done += 512)
                processor->processBlock (buffer, midi);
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

    // Takes every repaint the editor asks for, in its own coordinates, in
    // place of a window, so the benchmark paints exactly that.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& c) : owner (c) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            asked.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> asked;
    };

    enum Scene { Stopped, Playing, Hidden };

    // One refresh tick as the running instrument meets it, 33 ms after the
    // last: the audio of those 33 ms is played first (not timed), then the
    // tick runs and the window paints what the tick asked to be repainted,
    // as the window's own painting would. A window that is not showing (here:
    // an editor in no window) does nothing at its tick; the other two scenes
    // run the tick's refresh as a showing window does.
    void EditorRefreshTick (benchmark::State& state)
    {
        Instrument instrument;
        const int w = (int) state.range (0), h = (int) state.range (1);
        const auto scene = (Scene) state.range (2);
        auto editor = instrument.openEditor (w, h);
        editor->setVisible (true); // as in a window: repaints of what is hidden go nowhere
        auto* recorder = new RepaintRecorder (*editor);
        editor->setCachedComponentImage (recorder); // the editor owns it
        juce::Image window (juce::Image::ARGB, w, h, true);
        if (scene == Playing)
            instrument.processor->getEngine().postCommand (korvelle::CommandKind::PlayStop);
        // The eye's clock moves on by a tick at every tick, as on the screen.
        double seconds = 0.0;
        if (auto* eye = dynamic_cast<korvelleui::EyeView*> (editor->getContent().findChildWithID ("eye")))
            eye->clock = [&seconds] { return seconds; };

        constexpr int kTickSamples = 48000 * 33 / 1000;
        for (auto _ : state)
        {
            state.PauseTiming();
            instrument.play (kTickSamples);
            seconds += 0.033;
            recorder->asked.clear();
            state.ResumeTiming();

            if (scene == Hidden)
                editor->tick();
            else
                editor->refresh();
            if (! recorder->asked.isEmpty())
            {
                juce::Graphics g (window);
                g.reduceClipRegion (recorder->asked);
                editor->paintEntireComponent (g, true);
            }
        }
    }
    // Width, height, and the scene: 0 stopped, 1 playing, 2 hidden.
    BENCHMARK (EditorRefreshTick)
        ->Args ({ 1200, 760, Playing })->Args ({ 1200, 760, Stopped })->Args ({ 1200, 760, Hidden })
        ->Args ({ 2400, 1520, Playing })->Args ({ 2400, 1520, Stopped })->Args ({ 2400, 1520, Hidden })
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
