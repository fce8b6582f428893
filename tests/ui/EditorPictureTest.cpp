/*
 * Paints the whole editor into an image and checks it two ways: exact colours at chosen points in
 * three sizes, and a pixel-by-pixel comparison with stored pictures in English and Spanish. Both
 * go through paintAt, which runs an audio block, refreshes, resizes and freezes the eye before the
 * snapshot, so that repeated runs can be compared. The comparison tolerates small differences and
 * writes the new picture beside the stored one when it fails. A last test paints single buttons
 * with the editor's look and feel.
 */
#include "EditorFixture.h"

#include "ui/Palette.h"

#include <cstdlib>

namespace korvelle::testing
{

namespace
{
    using korvelleui::Palette;

    juce::Image snapshotOf (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // Fraction of pixels whose channels differ by more than a glyph's edge may.
    double differingShare (const juce::Image& a, const juce::Image& b)
    {
        // Images of different size count as wholly different, which also keeps the loops below
        // from reading outside b.
        if (a.getBounds() != b.getBounds())
            return 1.0;
        long differing = 0;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                // The worst channel decides: a pixel off by 24 in all three channels still counts
                // as equal, one off by 25 in blue alone counts as differing.
                const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
                differing += d > 24 ? 1 : 0;
            }
        return (double) differing / ((double) a.getWidth() * a.getHeight());
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // A JUCE file stream appends to an existing file, so the old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Compares with the kept picture; a person looks at the fresh one beside
    // it when they differ. KORVELLE_UPDATE_REFERENCES=1 keeps the fresh one.
    void expectLooksLikeReference (const juce::Image& fresh, const juce::String& name)
    {
        const juce::File folder (KORVELLE_UI_REFERENCES);
        const auto reference = folder.getChildFile (name + ".png");
        const auto freshFile = folder.getChildFile (name + ".fresh.png");
        // Being set is enough, the value is not read. Nothing is compared in this mode, so the
        // test accepts whatever was painted.
        if (std::getenv ("KORVELLE_UPDATE_REFERENCES") != nullptr)
        {
            folder.createDirectory();
            writePng (fresh, reference);
            return;
        }
        const auto kept = juce::ImageFileFormat::loadFrom (reference);
        // A reference that is absent or cannot be decoded counts as 100 % different, so a new
        // picture name fails and leaves its fresh file to look at.
        const double share = kept.isValid() ? differingShare (fresh, kept) : 1.0;
        // Of the 912000 pixels at 1200 by 760, about 1824 may differ.
        if (share > 0.002)
        {
            writePng (fresh, freshFile);
            ADD_FAILURE() << name << ": " << share * 100.0 << " % of the pixels differ from " << reference.getFullPathName()
                          << "; the fresh picture is " << freshFile.getFullPathName();
        }
        else
            freshFile.deleteFile();
    }

    struct Sample { const char* what; int x, y; juce::Colour colour; };

    const Sample kArtwork[] = {
        { "background", 3, 3, Palette::background },
        { "background, bottom edge", 600, 757, Palette::background },
        { "RITUAL panel fill", 280, 480, Palette::panel },
        { "LIVE panel fill", 1170, 480, Palette::panel },
        { "SOUND panel fill", 1170, 700, Palette::panel },
        { "SUMMON", 40, 325, Palette::terracotta },
        { "RITUAL strip", 150, 76, Palette::terracotta },
        { "LIVE strip", 1000, 76, Palette::terracotta },
        { "SOUND strip", 600, 508, Palette::terracotta },
    };
}

struct EditorPicture : EditorFixture
{
    juce::Image paintAt (int width, int height)
    {
        block();
        editor->refresh();
        editor->setSize (width, height);
        // The eye at one fixed moment with one fixed glitch sequence.
        auto& eye = find<korvelleui::EyeView> ("eye");
        // Set again on every call, so a second picture in the same test starts from the same eye
        // as the first.
        eye.clock = [] { return 1.0; };
        eye.reseed (1);
        eye.advance();
        return snapshotOf (*editor);
    }
};

TEST_F (EditorPicture, ArtworkAtDesignSizeAndScaled)
{
    struct Size { int w, h; };
    for (const Size size : { Size { 1200, 760 }, Size { 900, 570 }, Size { 2400, 1520 } })
    {
        const auto image = paintAt (size.w, size.h);
        ASSERT_EQ (size.w, image.getWidth());
        const float scale = (float) size.w / 1200.0f;
        for (const auto& s : kArtwork)
        {
            // The half addresses the centre of the design pixel: x 3 becomes 3.5 * 0.75 = 2.6, so
            // pixel 2 at 900 wide, and 3.5 * 2 = 7 at 2400.
            const int x = (int) std::floor (((float) s.x + 0.5f) * scale);
            const int y = (int) std::floor (((float) s.y + 0.5f) * scale);
            EXPECT_EQ (s.colour.getARGB(), image.getPixelAt (x, y).getARGB())
                << s.what << " at " << size.w << " x " << size.h << " (" << x << ", " << y << ")";
        }
    }
}

TEST_F (EditorPicture, LooksAsKeptInEachLanguage)
{
    expectLooksLikeReference (paintAt (1200, 760), "editor-en");
    click ("language");
    expectLooksLikeReference (paintAt (1200, 760), "editor-es");
    click ("language");
}

TEST_F (EditorPicture, ToggledAndTinyButtonsPaint)
{
    // A toggled button keeps its fill while pressed; a 1 × 1 button draws nothing and survives.
    auto& scene = find<juce::TextButton> ("scene0");
    editor->refresh();
    // The fill checked below is that of a button that is on, so the state is settled first.
    ASSERT_TRUE (scene.getToggleState());
    const auto image = snapshotOf (scene);
    EXPECT_EQ (Palette::terracotta.getARGB(), image.getPixelAt (3, 14).getARGB());

    juce::TextButton tiny ("x");
    tiny.setLookAndFeel (&editor->getLookAndFeel());
    tiny.setBounds (0, 0, 1, 1);
    const auto dot = snapshotOf (tiny);
    EXPECT_EQ (1, dot.getWidth());
    tiny.setLookAndFeel (nullptr);
}

} // namespace korvelle::testing
