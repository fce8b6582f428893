// The instrument's lead against the lead written plainly from its formulas
// (ScalarLead.h): in every mode, with vibrato, through chords, short notes
// that fall idle while others sound, voices taken again and stolen. The
// difference stays 60 dB below the sound. KORVELLE_SHOW_MARGINS=1 prints
// each case's margin.
#include "ScalarLead.h"
#include "support/SignalAnalysis.h"

#include "dsp/LeadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    struct NoteEvent
    {
        float seconds;
        float note;
        float velocity; // 0: the note's release
    };

    struct Renders
    {
        std::vector<float> lanes, formulas;
    };

    Renders renderBoth (const std::vector<NoteEvent>& events, const LeadSettings& s, float seconds)
    {
        LeadPool pool;
        pool.sampleRate = kTestRate;
        ScalarLead plain;
        plain.sampleRate = kTestRate;
        const int total = (int) (seconds * kTestRate);
        Renders out { std::vector<float> ((size_t) total, 0.0f), std::vector<float> ((size_t) total, 0.0f) };
        int at = 0;
        for (size_t e = 0; e <= events.size(); ++e)
        {
            const int end = e < events.size() ? (int) (events[e].seconds * kTestRate) : total;
            addLeadInto (pool, s, out.lanes.data() + at, end - at);
            for (; at < end; ++at)
                out.formulas[(size_t) at] = plain.render (s);
            if (e == events.size())
                break;
            const auto& n = events[e];
            if (n.velocity > 0.0f)
            {
                triggerLead (pool, n.note, n.velocity, s);
                plain.trigger (n.note, n.velocity, s);
            }
            else
            {
                releaseLead (pool, n.note);
                plain.release (n.note);
            }
        }
        return out;
    }

    double marginDb (const Renders& r) { return Difference {}.add (r.lanes, r.formulas).db(); }

    // A chord, a short note that ends while the chord sounds, a run of short
    // notes (more than the voices, so some are stolen), and after the last
    // release a chord on voices that have sounded before.
    std::vector<NoteEvent> music()
    {
        std::vector<NoteEvent> e = { { 0.0f, 60, 0.8f }, { 0.0f, 64, 0.7f }, { 0.0f, 67, 0.6f },
                                     { 0.05f, 72, 0.9f }, { 0.15f, 72, 0.0f }, { 0.4f, 64, 0.0f } };
        for (int k = 0; k < 12; ++k)
        {
            const float note = (float) (62 + (k * 7) % 17);
            e.push_back ({ 0.5f + 0.11f * (float) k, note, 0.5f + 0.04f * (float) k });
            e.push_back ({ 0.58f + 0.11f * (float) k, note, 0.0f });
        }
        e.push_back ({ 2.0f, 60, 0.0f });
        e.push_back ({ 2.0f, 67, 0.0f });
        e.push_back ({ 2.6f, 48, 0.8f });
        e.push_back ({ 2.6f, 55, 0.7f });
        e.push_back ({ 3.3f, 48, 0.0f });
        std::stable_sort (e.begin(), e.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
        return e;
    }

    LeadSettings settingsFor (int mode)
    {
        LeadSettings s;
        s.leadMode = mode;
        s.leadVib = 0.4f;
        s.leadBright = 0.6f;
        s.leadDetune = 0.3f;
        s.leadVowel = 0.3f;
        s.leadRel = 0.2f;
        return s;
    }
}

TEST (LeadReference, EveryModeFollowsTheFormulas)
{
    for (int mode = 0; mode < 7; ++mode)
    {
        const auto r = renderBoth (music(), settingsFor (mode), 3.8f);
        ASSERT_GT (rms (r.formulas), 1e-3) << mode;
        const double db = marginDb (r);
        showMargin ("lead mode %d        %7.1f dB\n", mode, db);
        EXPECT_LT (db, -60.0) << "mode " << mode;
    }
}

TEST (LeadReference, HeldBrainSquareNotesAsCloseAsTheFormulasAllow)
{
    // A held BRAIN SQUARE note with vibrato is as sensitive as a sound can
    // be: its pulse edges turn the smallest change of phase into a
    // full-height difference, and its quantiser turns a small change of the
    // filtered wave into a whole step of 1/24, held for three samples. Moving
    // the pitch ratio by one float, less than a single-precision 2^x promises,
    // moves the formulas' own sound by more than the -60 dB bound. The lead
    // (vibrato worked out every 16 samples and ramped) stays within -45 dB
    // there, and within -60 dB without vibrato.
    double formulasThemselves = -300.0;
    for (const float vibrato : { 0.0f, 0.4f })
        for (const float note : { 48.0f, 60.0f, 72.0f, 84.0f, 96.0f })
        {
            LeadSettings s = settingsFor (4);
            s.leadVib = vibrato;
            const std::vector<NoteEvent> held { { 0.0f, note, 0.8f } };
            const double db = marginDb (renderBoth (held, s, 2.0f));
            showMargin ("held square %2.0f, vibrato %.1f  %7.1f dB\n", note, vibrato, db);
            EXPECT_LT (db, vibrato > 0.0f ? -45.0 : -60.0) << "note " << note << ", vibrato " << vibrato;

            if (vibrato > 0.0f)
            {
                ScalarLead plain, nudged;
                nudged.ratioUlps = 1;
                plain.sampleRate = nudged.sampleRate = kTestRate;
                plain.trigger (note, 0.8f, s);
                nudged.trigger (note, 0.8f, s);
                Renders r;
                for (int i = 0; i < (int) (2.0f * kTestRate); ++i)
                {
                    r.formulas.push_back (plain.render (s));
                    r.lanes.push_back (nudged.render (s));
                }
                formulasThemselves = std::max (formulasThemselves, marginDb (r));
            }
        }
    showMargin ("held square: the formulas moved by one float of pitch ratio  %7.1f dB\n", formulasThemselves);
    EXPECT_GT (formulasThemselves, -60.0) << "the formulas are no longer that sensitive: hold the lead to -60 dB here too";
}
