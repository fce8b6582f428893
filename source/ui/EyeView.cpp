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

namespace
{
    int pictureSide (int units, float scale) { return std::max (8, juce::roundToInt ((float) units * scale)); }

    // Premultiplied ARGB pixels: a colour at a strength of a / 256, two
    // channels at a time, and one colour laid over another.
    inline juce::uint32 scaled (juce::uint32 c, juce::uint32 a) noexcept
    {
        return (((c & 0x00ff00ffu) * a >> 8) & 0x00ff00ffu) | (((c >> 8) & 0x00ff00ffu) * a & 0xff00ff00u);
    }

    inline juce::uint32 over (juce::uint32 top, juce::uint32 below) noexcept
    {
        return top + scaled (below, 256u - (top >> 24));
    }

    // n pixels of a ghost at strength a laid over the frame's own.
    void ghostRun (juce::uint32* __restrict out, const juce::uint32* __restrict ghost, const juce::uint32* __restrict frame,
                   int n, juce::uint32 a) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = over (scaled (ghost[i], a), frame[i]);
    }

    // The same with the halo at strength b beneath the frame's pixels.
    void ghostRunOverHalo (juce::uint32* __restrict out, const juce::uint32* __restrict ghost, const juce::uint32* __restrict frame,
                           const juce::uint32* __restrict halo, int n, juce::uint32 a, juce::uint32 b) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = over (scaled (ghost[i], a), over (frame[i], scaled (halo[i], b)));
    }
}

float EyeView::currentScale() const
{
    // The scale the last paint asked for; before any, what the window's
    // transforms make of a unit.
    if (frameScale > 0.0f)
        return frameScale;
    float scale = juce::Component::getApproximateScaleFactorForComponent (this);
    if (auto* peer = getPeer())
        scale *= (float) peer->getPlatformScaleFactor();
    return std::max (0.01f, scale);
}

void EyeView::render (float scale)
{
    const int w = getWidth(), h = getHeight();
    const int iw = pictureSide (w, scale), ih = pictureSide (h, scale);
    const bool fresh = ! frame.isValid() || frame.getWidth() != iw || frame.getHeight() != ih;
    if (fresh)
        frame = juce::Image (juce::Image::ARGB, iw, ih, true);
    frameScale = scale;

    shown = EyeFrame::at (snapshot.energy, snapshot.peakLevel, clock(), w, h);
    frameForced = false;
    makeGlows (scale, shown.radius);
    // The glow, terracotta fading out at 1.5 o, is the first thing in the
    // frame: the kept picture of it is written at the frame's strength, on
    // whole pixels, over whatever the last frame left there. Only the rest of
    // what the last frame drew is cleared; everything else is still empty.
    const auto centre = centreOf (shown, (float) w, (float) h) * scale;
    const juce::Rectangle<int> glowAt (juce::roundToInt (centre.x - (float) glow.getWidth() / 2.0f),
                                       juce::roundToInt (centre.y - (float) glow.getHeight() / 2.0f), glow.getWidth(), glow.getHeight());
    if (! fresh)
    {
        auto stale = framePixels;
        stale.subtract (glowAt);
        for (const auto& r : stale)
            frame.clear (r);
    }
    writeGlow (glowAt, std::clamp (0.18f + 0.3f * shown.energy, 0.0f, 1.0f));
    {
        juce::Graphics painter (frame);
        painter.addTransform (juce::AffineTransform::scale (scale));
        drawEmblem (painter, shown, (float) w, (float) h);
    }

    // The emblem reaches no further than the rays' outer tips and the glow,
    // wherever the shake puts its centre.
    const float o = shown.radius;
    const float reach = 1.56f * o + 3.0f;
    const auto emblem = juce::Rectangle<float> ((float) w / 2.0f - reach, (float) h / 2.0f - reach, 2.0f * reach, 2.0f * reach);
    juce::RectangleList<int> pixels ((emblem * scale).getSmallestIntegerContainer().getIntersection (frame.getBounds()));
    glitch (shown, pixels);
    fold (pixels);
    framePixels = pixels;
    drawn.clear();
    for (const auto& r : pixels)
        drawn.add ((r.toFloat() / scale).expanded (1.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

void EyeView::fold (juce::RectangleList<int>& pixels)
{
    // On the window the halo lies beneath the frame and the frame's ghost
    // over it; the three are laid into the frame here, in that order, so the
    // window takes one picture instead of three.
    //
    // The halo: cream fading to terracotta and out at 1.4 o, in an ellipse
    // 2.8 o wide and 1.9 o high around the middle. The ghost: the frame
    // stretched by six units to each side, nearest pixel. Each column of the
    // stretch takes the frame's column at one of a few whole offsets; runs of
    // columns share one.
    const int W = frame.getWidth();
    const float spread = 6.0f * frameScale;
    if (ghostWidth != W || ghostScale != frameScale)
    {
        ghostWidth = W;
        ghostScale = frameScale;
        ghostRuns.clear();
        const float stretch = ((float) W + 2.0f * spread) / (float) W;
        const auto offsetAt = [&] (int x) { return x - (int) std::floor (((float) x + 0.5f + spread) / stretch); };
        for (int x = 0; x < W;)
        {
            const int offset = offsetAt (x);
            int end = x + 1;
            while (end < W && offsetAt (end) == offset)
                ++end;
            ghostRuns.push_back ({ x, end, offset });
            x = end;
        }
    }

    const int reach = (int) std::ceil (spread) + 1;
    juce::RectangleList<int> area;
    for (const auto& r : pixels)
        area.add (r.expanded (reach, 0).getIntersection (frame.getBounds()));
    pixels = area;
    const auto bounds = area.getBounds();
    if (bounds.isEmpty())
        return;

    const auto strength = [] (float s) { return (juce::uint32) juce::roundToInt (std::clamp (s, 0.0f, 1.0f) * 256.0f); };
    const auto a = strength (0.12f + 0.12f * shown.peak), b = strength (0.06f + 0.1f * shown.peak);
    const juce::Rectangle<int> haloAt ((W - halo.getWidth()) / 2, (frame.getHeight() - halo.getHeight()) / 2, halo.getWidth(),
                                       halo.getHeight());
    rowCopy.resize ((size_t) W);
    juce::Image::BitmapData px (frame, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData haloPx (halo, juce::Image::BitmapData::readOnly);
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
    {
        // The row's part the ghost reads, as the frame drew it, before any of
        // its ghost lands.
        int from = W, to = 0;
        for (const auto& r : area)
            if (y >= r.getY() && y < r.getBottom())
            {
                from = std::min (from, r.getX() - reach);
                to = std::max (to, r.getRight() + reach);
            }
        from = std::max (0, from);
        to = std::min (W, to);
        if (from >= to)
            continue;
        auto* line = reinterpret_cast<juce::uint32*> (px.getLinePointer (y));
        std::copy (line + from, line + to, rowCopy.begin() + from);
        const juce::uint32* row = rowCopy.data();
        const bool haloRow = y >= haloAt.getY() && y < haloAt.getBottom();
        const auto* haloLine = haloRow ? reinterpret_cast<const juce::uint32*> (haloPx.getLinePointer (y - haloAt.getY())) - haloAt.getX()
                                       : nullptr;
        for (const auto& r : area)
        {
            if (y < r.getY() || y >= r.getBottom())
                continue;
            // The runs are in order of their columns: from the first that reaches the rectangle.
            auto run = std::upper_bound (ghostRuns.begin(), ghostRuns.end(), r.getX(),
                                         [] (int x, const GhostRun& g) { return x < g.end; });
            for (; run != ghostRuns.end() && run->start < r.getRight(); ++run)
            {
                int x = std::max ({ run->start, r.getX(), from + run->offset });
                const int end = std::min ({ run->end, r.getRight(), to + run->offset });
                if (x >= end)
                    continue;
                // Left of the halo, over it, right of it.
                const int haloFrom = haloRow ? std::clamp (haloAt.getX(), x, std::max (x, end)) : end;
                const int haloTo = haloRow ? std::clamp (haloAt.getRight(), haloFrom, std::max (haloFrom, end)) : end;
                ghostRun (line + x, row + x - run->offset, row + x, haloFrom - x, a);
                x = haloFrom;
                ghostRunOverHalo (line + x, row + x - run->offset, row + x, haloLine + x, haloTo - x, a, b);
                x = haloTo;
                ghostRun (line + x, row + x - run->offset, row + x, end - x, a);
            }
        }
    }
}

void EyeView::writeGlow (juce::Rectangle<int> at, float strength)
{
    const auto area = at.getIntersection (frame.getBounds());
    if (area.isEmpty())
        return;
    // Premultiplied colours scale as a whole: two channels at a time.
    const auto a = (juce::uint32) juce::roundToInt (strength * 256.0f);
    const juce::Image::BitmapData from (glow, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (frame, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* src = reinterpret_cast<const juce::uint32*> (from.getPixelPointer (area.getX() - at.getX(), y - at.getY()));
        auto* dst = reinterpret_cast<juce::uint32*> (to.getPixelPointer (area.getX(), y));
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const juce::uint32 c = src[x];
            dst[x] = (((c & 0x00ff00ffu) * a >> 8) & 0x00ff00ffu) | (((c >> 8) & 0x00ff00ffu) * a & 0xff00ff00u);
        }
    }
}

void EyeView::makeGlows (float scale, float o)
{
    if (glowsScale == scale && glowsRadius == o && glow.isValid())
        return;
    glowsScale = scale;
    glowsRadius = o;
    // Both fade to nothing at their edge, so their colours at any strength
    // are these at full strength times that strength.
    const float r = 1.5f * o * scale;
    const int side = (int) std::ceil (2.0f * r) + 2;
    glow = juce::Image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (glow);
        const float c = (float) side / 2.0f;
        g.setGradientFill (juce::ColourGradient (Palette::terracotta, c, c, Palette::terracotta.withAlpha (0.0f), c + r, c, true));
        g.fillEllipse (c - r, c - r, 2.0f * r, 2.0f * r);
    }
    const float hx = 1.4f * o * scale, hy = 0.95f * o * scale;
    halo = juce::Image (juce::Image::ARGB, (int) std::ceil (2.0f * hx) + 2, (int) std::ceil (2.0f * hy) + 2, true);
    {
        juce::Graphics g (halo);
        const float cx = (float) halo.getWidth() / 2.0f, cy = (float) halo.getHeight() / 2.0f;
        g.setGradientFill (juce::ColourGradient (Palette::text, cx, cy, Palette::terracotta.withAlpha (0.0f), cx + hx, cy, true));
        g.fillEllipse (cx - hx, cy - hy, 2.0f * hx, 2.0f * hy);
    }
}

bool EyeView::frameDue (double now) const
{
    if (frameForced || frameScale <= 0.0f || now < shown.seconds)
        return true;
    // The picture follows the music at once...
    const auto next = EyeFrame::at (snapshot.energy, snapshot.peakLevel, now, getWidth(), getHeight());
    if (std::abs (next.energy - shown.energy) > 0.01f || std::abs (next.peak - shown.peak) > 0.01f
        || next.opening != shown.opening || next.shaking)
        return true;
    // ...and the clock as far as it shows: the fastest thing that moves with
    // it alone is a ray's tip turning, so a new frame once that has moved two
    // pixels of the screen, and at least ten a second for the glitches.
    const double elapsed = now - shown.seconds;
    const double tipTravel = (1.4 * (double) next.energy + 0.1) * elapsed * 1.52 * (double) shown.radius * (double) frameScale;
    return tipTravel >= 2.0 || elapsed >= 0.09;
}

void EyeView::advance()
{
    if (getWidth() <= 0 || getHeight() <= 0 || ! frameDue (clock()))
        return;
    frameForced = false;
    // What the last frame covered and this one does not is repainted empty.
    auto changed = drawn;
    render (currentScale());
    changed.add (drawn);
    for (const auto& r : changed)
        repaint (r);
}

void EyeView::resized()
{
    // A new size: the next paint draws the frame anew, at its own scale.
    frameScale = 0.0f;
}

void EyeView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Drawn at the screen's own resolution, so a scaled window shows a sharp
    // eye and copies it without resampling. A picture of another resolution
    // is drawn anew; the whole view is being painted then (a new size or a
    // new screen).
    const float scale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (frameScale != scale || ! frame.isValid() || frame.getWidth() != pictureSide (w, scale) || frame.getHeight() != pictureSide (h, scale))
        render (scale);

    // The frame with its halo and ghost laid in, pixel for pixel; only the part
    // being painted (the framework works out a picture's clip over all of it).
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    const auto area = g.getClipBounds().getIntersection (frame.getBounds());
    if (! area.isEmpty())
        g.drawImageAt (frame.getClippedImage (area), area.getX(), area.getY());
}

juce::Point<float> EyeView::centreOf (const EyeFrame& f, float w, float h)
{
    float cx = w / 2.0f, cy = h / 2.0f;
    if (f.shaking)
    {
        juce::Random shake ((juce::int64) (f.seconds * 30.0));
        const float r1 = shake.nextFloat(), r2 = shake.nextFloat();
        const float T = (f.energy - 0.72f) * f.radius * 0.06f;
        cx += (2.0f * r1 - 1.0f) * T;
        cy += (2.0f * r2 - 1.0f) * T;
    }
    return { cx, cy };
}

void EyeView::drawEmblem (juce::Graphics& g, const EyeFrame& f, float w, float h)
{
    const float E = f.energy, P = f.peak, o = f.radius;
    const double t = f.seconds;
    const auto centre = centreOf (f, w, h);
    const float cx = centre.x, cy = centre.y;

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

    // Ring: its dashes only depend on the radius, so they are worked out once.
    if (ringRadius != o)
    {
        ringRadius = o;
        juce::Path circle;
        circle.addEllipse (-1.05f * o, -1.05f * o, 2.1f * o, 2.1f * o);
        const float dashes[] = { 10.0f, 7.0f };
        ring.clear();
        juce::PathStrokeType (2.5f).createDashedStroke (ring, circle, dashes, 2);
    }
    g.setColour (f.hotRing ? Palette::terracotta : Palette::text);
    g.fillPath (ring, juce::AffineTransform::translation (cx, cy));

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
        // The eye's box first: a clip by a shape is worked out line by line
        // over all the clip it starts from.
        g.reduceClipRegion (eye.getBounds().getSmallestIntegerContainer().expanded (2));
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

void EyeView::glitch (const EyeFrame& f, juce::RectangleList<int>& changed)
{
    const int W = frame.getWidth(), H = frame.getHeight();
    const float J = f.glitch;
    juce::Image::BitmapData px (frame, juce::Image::BitmapData::readWrite);

    // Drips: they start on the emblem but may run below it.
    juce::Rectangle<int> drips;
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
        drips = drips.getUnion ({ x, y0, m, L });
        for (int j = 0; j < m && x + j < W; ++j)
            for (int y = y0; y < std::min (y0 + L, H); ++y)
                px.setPixelColour (x + j, y, px.getPixelColour (x + j, y).interpolatedWith (c, 0.75f * (1.0f - (float) (y - y0) / (float) L)));
    }

    changed.add (drips.getIntersection (frame.getBounds()));

    // Blocks, anywhere in the view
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
            changed.add (juce::Rectangle<int> (bx, by, k * s, s).getIntersection (frame.getBounds()));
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
        changed.add (juce::Rectangle<int> (0, y, W, rows).getIntersection (frame.getBounds()));
        rowCopy.resize ((size_t) W);
        for (int row = y; row < std::min (y + rows, H); ++row)
        {
            auto* line = reinterpret_cast<juce::uint32*> (px.getLinePointer (row));
            std::copy (line, line + W, rowCopy.begin());
            for (int i = 0; i < W; ++i)
            {
                const int from = i - shift;
                line[i] = from >= 0 && from < W ? rowCopy[(size_t) from] : 0u;
            }
        }
    }
}

} // namespace korvelleui
