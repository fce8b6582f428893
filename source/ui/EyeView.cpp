#include "ui/EyeView.h"

#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace korvelleui
{

namespace
{
    constexpr float kTwoPi = 6.283185307179586f;
    const juce::Colour kIris { 0xff3a2a22u };

    juce::Colour withAlpha (juce::Colour c, float alpha) { return c.withAlpha (std::clamp (alpha, 0.0f, 1.0f)); }
}

EyeFrame EyeFrame::at (float energy, float peakLevel, double seconds, int width, int height) noexcept
{
    EyeFrame f {};
    const float E = std::isfinite (energy) ? energy : 0.0f;
    const float P = std::min (1.0f, 1.5f * (std::isfinite (peakLevel) ? peakLevel : 0.0f));
    f.energy = E;
    f.peak = P;
    f.seconds = seconds;
    f.radius = (float) std::min (width, height) * 0.42f;
    f.glitch = std::clamp (0.12f + 0.45f * P + (E > 0.7f ? (E - 0.7f) * 1.5f : 0.0f), 0.0f, 1.0f);
    f.shaking = E > 0.72f;
    f.hotRing = E > 0.78f;
    f.veinsShown = E > 0.47f;
    f.veins = f.veinsShown ? 1 + (int) ((E - 0.47f) * 8.0f) : 0;
    f.browsShown = E > 0.55f;
    f.blinkPeriod = E < 0.27f ? 7.9 : (E > 0.7f ? 2.6 : 5.3);
    float open = std::fmod (seconds, f.blinkPeriod) < 0.14 ? 0.08f : 1.0f;
    if (E < 0.27f)
        open *= E + 0.55f;
    else if (E > 0.66f)
        open *= 1.0f - (E - 0.66f) * 0.9f;
    f.opening = open;
    f.drips = 6 + (int) (60.0f * f.glitch);
    f.maxBlocks = 1 + (int) (5.0f * f.glitch);
    return f;
}

EyeView::EyeView (const korvelle::EditorSnapshot& s)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }),
      snapshot (s),
      random (juce::Time::currentTimeMillis())
{
    setInterceptsMouseClicks (false, false);
}

void EyeView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Drawn at the screen's own resolution, so a scaled window shows a sharp
    // eye and copies it without resampling.
    const float scale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int iw = std::max (8, juce::roundToInt ((float) w * scale));
    const int ih = std::max (8, juce::roundToInt ((float) h * scale));
    // One picture for every frame at this size: cleared, never made anew.
    if (! frame.isValid() || frame.getWidth() != iw || frame.getHeight() != ih)
        frame = juce::Image (juce::Image::ARGB, iw, ih, true);
    else
        frame.clear (frame.getBounds());

    const auto f = EyeFrame::at (snapshot.energy, snapshot.peakLevel, clock(), w, h);
    {
        juce::Graphics painter (frame);
        painter.addTransform (juce::AffineTransform::scale (scale));
        drawEmblem (painter, f, (float) w, (float) h);
    }
    glitch (f);

    const float o = f.radius, P = f.peak;
    const float cx = (float) w / 2.0f, cy = (float) h / 2.0f;
    g.setGradientFill (juce::ColourGradient (withAlpha (Palette::text, 0.06f + 0.1f * P), cx, cy,
                                             Palette::terracotta.withAlpha (0.0f), cx + 1.4f * o, cy, true));
    g.fillEllipse (cx - 1.4f * o, cy - 0.95f * o, 2.8f * o, 1.9f * o);

    const auto logical = juce::AffineTransform::scale (1.0f / scale);
    g.drawImageTransformed (frame, logical);
    // The faint, wider ghost: a smear, so the nearest pixel serves.
    g.setOpacity (0.12f + 0.12f * P);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const float frameW = (float) frame.getWidth() / scale, frameH = (float) frame.getHeight() / scale;
    g.drawImage (frame, juce::Rectangle<float> (-6.0f, 0.0f, frameW + 12.0f, frameH));
}

void EyeView::drawEmblem (juce::Graphics& g, const EyeFrame& f, float w, float h)
{
    const float E = f.energy, P = f.peak, o = f.radius;
    const double t = f.seconds;
    float cx = w / 2.0f, cy = h / 2.0f;
    if (f.shaking)
    {
        juce::Random shake ((juce::int64) (t * 30.0));
        const float r1 = shake.nextFloat(), r2 = shake.nextFloat();
        const float T = (E - 0.72f) * o * 0.06f;
        cx += (2.0f * r1 - 1.0f) * T;
        cy += (2.0f * r2 - 1.0f) * T;
    }

    // Glow
    g.setGradientFill (juce::ColourGradient (withAlpha (Palette::terracotta, 0.18f + 0.3f * E), cx, cy,
                                             Palette::terracotta.withAlpha (0.0f), cx + 1.5f * o, cy, true));
    g.fillEllipse (cx - 1.5f * o, cy - 1.5f * o, 3.0f * o, 3.0f * o);

    // Rays
    const float phi = (float) std::fmod ((1.4 * E + 0.1) * t, (double) kTwoPi);
    for (int k = 0; k < 18; ++k)
    {
        const float a = phi + (float) k * kTwoPi / 18.0f;
        const float ri = 1.12f * o;
        const float ro = ri + (0.18f + 0.1f * (float) (k % 2)) * o * (1.0f + 0.4f * P);
        g.setColour (E > 0.8f && k % 3 == 0 ? Palette::terracotta : Palette::text.withAlpha ((juce::uint8) 204));
        g.drawLine (cx + ri * std::sin (a), cy - ri * std::cos (a), cx + ro * std::sin (a), cy - ro * std::cos (a),
                    k % 2 == 1 ? 1.5f : 2.5f);
    }

    // Ring
    {
        juce::Path circle, dashed;
        circle.addEllipse (cx - 1.05f * o, cy - 1.05f * o, 2.1f * o, 2.1f * o);
        const float dashes[] = { 10.0f, 7.0f };
        juce::PathStrokeType (2.5f).createDashedStroke (dashed, circle, dashes, 2);
        g.setColour (f.hotRing ? Palette::terracotta : Palette::text);
        g.fillPath (dashed);
    }

    // Triangle
    {
        juce::Path triangle;
        triangle.addTriangle (cx, cy - 0.95f * o, cx + 0.83f * o, cy + 0.5f * o, cx - 0.83f * o, cy + 0.5f * o);
        g.setColour (Palette::text);
        g.strokePath (triangle, juce::PathStrokeType (2.5f));
    }

    // Eye
    const float q = 0.62f * o, r = 0.36f * o * f.opening;
    juce::Path eye;
    eye.startNewSubPath (cx - q, cy);
    eye.quadraticTo (cx, cy - 2.0f * r, cx + q, cy);
    eye.quadraticTo (cx, cy + 2.0f * r, cx - q, cy);
    eye.closeSubPath();
    g.setColour (Palette::background);
    g.fillPath (eye);

    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (eye);
        const double pace = E < 0.27f ? 4.0 : (E > 0.66f ? 0.7 : 1.6);
        const float ix = cx + (float) std::sin (t / pace) * 0.17f * o;
        const float iy = cy + (float) std::sin (t / 2.3 + 1.0) * 0.06f * o;
        const float irisD = 0.48f * o;
        g.setColour (f.hotRing ? Palette::terracotta : kIris);
        g.fillEllipse (ix - irisD / 2.0f, iy - irisD / 2.0f, irisD, irisD);
        g.setColour (Palette::text);
        g.drawEllipse (ix - irisD / 2.0f, iy - irisD / 2.0f, irisD, irisD, 2.0f);

        const float e = E > 0.66f ? 0.65f : (E < 0.27f ? 1.25f : 1.0f);
        const float s = (0.1f + 0.06f * P) * o * e;
        g.fillEllipse (ix - s, iy - s, 2.0f * s, 2.0f * s);
        g.setColour (Palette::background);
        g.fillEllipse (ix - 0.35f * s, iy - 0.35f * s, 0.7f * s, 0.7f * s);
        g.setColour (juce::Colour (0xffffffffu));
        g.fillEllipse (ix - 0.6f * s - 0.175f * s, iy - 0.6f * s - 0.175f * s, 0.35f * s, 0.35f * s);

        if (f.veinsShown)
        {
            const int n = f.veins;
            g.setColour (Palette::terracotta);
            for (int i = 0; i < n; ++i)
            {
                const float side = i % 2 == 1 ? 1.0f : -1.0f;
                const float d = (float) (i - n / 2) * r / (float) (n + 1);
                g.drawLine (cx + 0.97f * side * q, cy + 0.3f * d, cx + 0.62f * side * q, cy + d, 1.2f);
            }
        }
    }

    g.setColour (Palette::text);
    g.strokePath (eye, juce::PathStrokeType (2.6f));

    if (f.browsShown)
    {
        g.setColour (f.hotRing ? Palette::terracotta : Palette::text);
        const float b = (E - 0.55f) * o * 0.35f;
        const float y0 = cy - (0.12f * o + r);
        g.drawLine (cx - q, y0 - b, cx - q / 4.0f, y0 + b, 2.6f);
        g.drawLine (cx + q, y0 - b, cx + q / 4.0f, y0 + b, 2.6f);
    }

    juce::Path tear;
    tear.startNewSubPath (cx, cy + 0.6f * o);
    tear.quadraticTo (cx - 0.06f * o, cy + 0.72f * o, cx, cy + 0.78f * o);
    tear.quadraticTo (cx + 0.06f * o, cy + 0.72f * o, cx, cy + 0.6f * o);
    tear.closeSubPath();
    g.setColour (Palette::text);
    g.fillPath (tear);
}

void EyeView::glitch (const EyeFrame& f)
{
    const int W = frame.getWidth(), H = frame.getHeight();
    const float J = f.glitch;
    juce::Image::BitmapData px (frame, juce::Image::BitmapData::readWrite);

    // Drips
    for (int n = 0; n < f.drips; ++n)
    {
        const int x = random.nextInt (W);
        const int y0 = random.nextInt (std::max (1, (4 * H) / 5));
        const float u = random.nextFloat();
        const int m = random.nextInt (3) + 1;
        const auto c = px.getPixelColour (x, y0);
        if (c.getAlpha() < 20)
            continue;
        const int L = (int) ((u * (0.45f * J + 0.12f) + 0.04f) * (float) H);
        if (L <= 0)
            continue;
        for (int j = 0; j < m && x + j < W; ++j)
            for (int y = y0; y < std::min (y0 + L, H); ++y)
                px.setPixelColour (x + j, y, px.getPixelColour (x + j, y).interpolatedWith (c, 0.75f * (1.0f - (float) (y - y0) / (float) L)));
    }

    // Blocks
    if (random.nextFloat() < J + 0.15f)
    {
        for (int n = 0; n < f.maxBlocks; ++n)
        {
            const int s = random.nextInt (std::max (2, H / 12)) + 4;
            const int bx = random.nextInt (std::max (1, W - 3 * s));
            const int by = random.nextInt (std::max (1, H - s));
            auto c = px.getPixelColour (std::min (W - 1, bx + s / 2), std::min (H - 1, by + s / 2));
            if (c.getAlpha() < 20)
                c = (random.nextBool() ? Palette::text : Palette::terracotta).withAlpha ((juce::uint8) 128);
            const int k = random.nextInt (3) + 1;
            for (int x = bx; x < std::min (bx + k * s, W); ++x)
                for (int y = by; y < std::min (by + s, H); ++y)
                    px.setPixelColour (x, y, c);
        }
    }

    // Row shift
    if (J > 0.5f && random.nextFloat() < J - 0.4f)
    {
        const int y = random.nextInt (H);
        const int rows = 1 + random.nextInt (4);
        const int direction = random.nextInt (2) == 1 ? 1 : -1;
        const int shift = direction * (random.nextInt (std::max (2, (int) (0.06f * (float) W * J))) + 3);
        rowCopy.resize ((size_t) W);
        for (int row = y; row < std::min (y + rows, H); ++row)
        {
            for (int i = 0; i < W; ++i)
                rowCopy[(size_t) i] = *reinterpret_cast<const juce::PixelARGB*> (px.getPixelPointer (i, row));
            for (int i = 0; i < W; ++i)
            {
                const int from = i - shift;
                auto* dest = reinterpret_cast<juce::PixelARGB*> (px.getPixelPointer (i, row));
                if (from >= 0 && from < W)
                    *dest = rowCopy[(size_t) from];
                else
                    dest->setARGB (0, 0, 0, 0);
            }
        }
    }
}

} // namespace korvelleui
