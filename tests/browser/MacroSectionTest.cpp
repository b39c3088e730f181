/*
 * Tests the macro section built over an in-memory library manager whose tree holds two patch
 * nodes. The fixture constructs the section, reads its four label texts, and drives selection
 * through the manager. The tests check how the knobs are built, how the labels follow notified
 * selections only, and where the knobs are placed. A rendered image is then checked by pixel
 * colour and counts.
 */
#include "browser/PanelTestSupport.h"
#include "browser/panels/KwJuce_ZUZ_MacroSection.h"
#include "patchstore/BrowserIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace BrowserIdentifiers;

namespace
{
// A library child that carries only a name, which the tests use to select and look up patches.
juce::ValueTree patchNode (const juce::String& name)
{
    return juce::ValueTree (MdlChildID).setProperty (nameID, name, nullptr);
}

// "Bare" has no macro labels; "Named" sets labels 1 and 4, an empty label 2 and no label 3, and
// the tests expect both of the last two to show "Macro 2" and "Macro 3".
struct MacroSectionFixture : ::testing::Test
{
    MacroSectionFixture()
    {
        auto lib = library.getLibraryTree();
        lib.appendChild (patchNode ("Bare"), nullptr);
        lib.appendChild (patchNode ("Named")
                             .setProperty (macroLabel1ID, "Cutoff", nullptr)
                             .setProperty (macroLabel2ID, "", nullptr)
                             .setProperty (macroLabel4ID, "Space", nullptr),
                         nullptr);
    }

    std::vector<juce::String> labels() const
    {
        std::vector<juce::String> texts;
        for (auto& macro : section->macros)
            texts.push_back (macro.label.getText());
        return texts;
    }

    juce::UndoManager undo;
    // Declared after the undo manager it points to and before the section, so the section is
    // destroyed before the library it watches.
    KwJuce_ZUZ_MDL_Manager library { &undo, juce::File() };
    std::unique_ptr<KwJuce_ZUZ_MacroSection> section = std::make_unique<KwJuce_ZUZ_MacroSection> (&library);
};

using Texts = std::vector<juce::String>;
}

TEST_F (MacroSectionFixture, BuildsFourKnobsAndPlaceholderLabels)
{
    // Before any selection the placeholders are upper case; after a selection without labels they
    // read "Macro N".
    EXPECT_EQ (labels(), (Texts { "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }));

    for (size_t i = 0; i < 4; ++i)
    {
        const auto& [knob, label] = section->macros[i];
        const auto number = juce::String ((int) i + 1);
        EXPECT_EQ (knob.getName(), "Macro" + number);
        EXPECT_EQ (knob.getComponentID(), number);
        EXPECT_EQ (label.getComponentID(), number);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.getRange(), juce::Range<double> (0.0, 1.0));
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 39.0f);
    }
}

TEST_F (MacroSectionFixture, FollowsTheLibrarySelection)
{
    library.selectPatch ("Named", true);
    EXPECT_EQ (labels(), (Texts { "Cutoff", "Macro 2", "Macro 3", "Space" }));

    library.selectPatch ("Bare", true);
    EXPECT_EQ (labels(), (Texts { "Macro 1", "Macro 2", "Macro 3", "Macro 4" }));

    // Told of a node that is not selected: nothing changes.
    auto named = library.getLibraryTree().getChildWithProperty (nameID, "Named");
    // Selecting "Bare" must have cleared "Named", so this call covers a node that is not selected.
    ASSERT_FALSE ((bool) named[selectedID]);
    section->nodeSelected (named);
    EXPECT_EQ (labels(), (Texts { "Macro 1", "Macro 2", "Macro 3", "Macro 4" }));

    // A selection made without notifying reaches no panel.
    library.selectPatch ("Named", false);
    EXPECT_EQ (labels(), (Texts { "Macro 1", "Macro 2", "Macro 3", "Macro 4" }));

    // Once destroyed, the section is no longer told.
    section.reset();
    // The test passes only if notifying after the reset reaches no destroyed section.
    library.selectPatch ("Named", true);
}

TEST_F (MacroSectionFixture, PlacesKnobsAtOddEighthsAndPaintsThem)
{
    section->setBounds (0, 0, 400, 100);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto& [knob, label] = section->macros[i];
        // A 400-wide section gives centres at odd eighths (50, 150, 250, 350); for i = 2 the knob
        // spans x 210 to 290, and its label starts at y 77.
        const auto centreX = 50 + 100 * (int) i;
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (centreX - 40, 0, 80, 80)) << i;
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (centreX - 40, 77, 80, 20)) << i;
    }

    library.selectPatch ("Named", true);
    // Only knob 1 (x 110 to 190) is turned fully up, so its lower-right area {170,50} shows accent
    // and knob 0's area {70,50} shows none.
    section->macros[1].knob.setValue (1.0);
    auto lf = ulka::test::makeBrowserLookAndFeel();
    section->setLookAndFeel (lf.get());
    const auto image = ulka::test::renderWhole (*section);
    // Cleared before lf is freed at the end of the test, so the section never holds a destroyed
    // look-and-feel.
    section->setLookAndFeel (nullptr);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "MacroSection.png"));

    // The section's ground is the browser's dark background.
    EXPECT_EQ (image.getPixelAt (99, 5), juce::Colour (0xff2b2b2b));
    // Every knob has a black-rimmed body; the knob turned fully up shows its
    // accent arc at the lower right, the others only their grey track there.
    const juce::Colour accent { 0xfffe5000 };
    const auto accentNear = [&] (const juce::Image& im, juce::Rectangle<int> area)
    { return ulka::test::countPixels (im, area, [&] (juce::Colour c) { return ulka::test::near (c, accent, 40); }); };
    EXPECT_GT (accentNear (image, { 170, 50, 30, 30 }), 5);
    EXPECT_EQ (accentNear (image, { 70, 50, 30, 30 }), 0);
    // Label text in white under each knob.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT (ulka::test::countPixels (image, { 10 + 100 * i, 77, 80, 20 },
                                            [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() > 200; }),
                   10)
            << i;
}
