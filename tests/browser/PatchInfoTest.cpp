#include "browser/PanelTestSupport.h"
#include "browser/panels/KwJuce_ZUZ_PatchInfo.h"
#include "browser/panels/ULKA_PatchBrowser_PatchInfoDisplay.h"
#include "patchstore/BrowserIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace BrowserIdentifiers;
using ulka::test::leftButton;
using ulka::test::mouseOn;

namespace
{
const juce::String longNotes { "A slow pad that opens with the mod wheel; play low chords and let the delay "
                               "trail behind them, then ride the filter for the swell." };

juce::ValueTree warmBass()
{
    return juce::ValueTree (MdlChildID)
        .setProperty (nameID, "Warm Bass", nullptr)
        .setProperty (authorID, "Kestrow", nullptr)
        .setProperty (notesID, "Round", nullptr)
        .setProperty (categoryID, "Bass", nullptr)
        .setProperty ("types0", "Lead", nullptr)
        .setProperty ("types1", "Pad", nullptr)
        .setProperty ("timbres0", "Warm,", nullptr);
}

// Ten types and ten timbres, with long notes.
juce::ValueTree crowdedPatch()
{
    juce::ValueTree node (MdlChildID);
    node.setProperty (nameID, "Crowded", nullptr)
        .setProperty (authorID, "Kestrow", nullptr)
        .setProperty (notesID, longNotes, nullptr)
        .setProperty (categoryID, "Keys", nullptr);

    for (int i = 0; i < 10; ++i)
    {
        node.setProperty ("types" + juce::String (i), "Type" + juce::String (i), nullptr);
        node.setProperty ("timbres" + juce::String (i), "Timbre" + juce::String (i), nullptr);
    }

    return node;
}

std::vector<juce::String> tagTexts (KwJuce_ZUZ_PatchInfo& info)
{
    std::vector<juce::String> texts;
    for (auto& tag : info.tagLabels)
        texts.push_back (tag.getText());
    while (! texts.empty() && texts.back().isEmpty())
        texts.pop_back();
    return texts;
}

struct PatchInfoFixture : ::testing::Test
{
    PatchInfoFixture()
    {
        auto lib = library.getLibraryTree();
        lib.appendChild (warmBass(), nullptr);
        lib.appendChild (crowdedPatch(), nullptr);
        info.setLookAndFeel (lf.get());
    }

    ~PatchInfoFixture() override { info.setLookAndFeel (nullptr); }

    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library { &undo, juce::File() };
    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = ulka::test::makeBrowserLookAndFeel();
    ULKA_PatchBrowser_PatchInfoDisplay info { &library };
};

using Texts = std::vector<juce::String>;
using R = juce::Rectangle<int>;
}

TEST_F (PatchInfoFixture, ShowsTheSelectedPatchAndEmptiesWhenItLeaves)
{
    info.setBounds (0, 0, 1000, 150);
    library.selectPatch ("Warm Bass", true);

    EXPECT_EQ (info.nameValue.getText(), "Warm Bass");
    EXPECT_EQ (info.authorValue.getText(), "Kestrow");
    EXPECT_EQ (info.notesValue.getText(), "Round");
    EXPECT_EQ (info.notesPopup.getText(), "Round");
    // The second entry is the node's combined type list, which library nodes lack.
    EXPECT_EQ (tagTexts (info), (Texts { "Bass", "", "Lead", "Pad", "Warm" }));

    // A node that is not selected is ignored.
    auto crowded = library.getLibraryTree().getChildWithProperty (nameID, "Crowded");
    info.nodeSelected (crowded);
    EXPECT_EQ (info.nameValue.getText(), "Warm Bass");

    // A removal announced while the shown patch stays in the library (another
    // patch left, or a delete whose moves all failed; the node handed over
    // may be invalid) keeps the panel as it is.
    juce::ValueTree gone;
    library.announceNodeRemoved (gone);
    library.getLibraryTree().removeChild (crowded, nullptr);
    library.announceNodeRemoved (crowded);
    EXPECT_EQ (info.nameValue.getText(), "Warm Bass");
    EXPECT_EQ (info.authorValue.getText(), "Kestrow");
    EXPECT_EQ (tagTexts (info), (Texts { "Bass", "", "Lead", "Pad", "Warm" }));

    // The shown patch leaving empties it, however the removal names it; the
    // popup keeps its text.
    library.getLibraryTree().removeChild (library.getLibraryTree().getChildWithProperty (nameID, "Warm Bass"), nullptr);
    library.announceNodeRemoved (gone);
    for (auto* value : { &info.nameValue, &info.authorValue, &info.notesValue })
        EXPECT_TRUE (value->getText().isEmpty());
    EXPECT_TRUE (tagTexts (info).empty());
    EXPECT_EQ (info.notesPopup.getText(), "Round");
}

TEST_F (PatchInfoFixture, KeepsTheFirstTwentyTagsInOrder)
{
    info.setBounds (0, 0, 1000, 150);
    library.selectPatch ("Crowded", true);

    Texts expected { "Keys", "" };
    for (int i = 0; i < 10; ++i)
        expected.push_back ("Type" + juce::String (i));
    for (int i = 0; i < 8; ++i)
        expected.push_back ("Timbre" + juce::String (i));
    EXPECT_EQ (tagTexts (info), expected);

    // A node lacking properties shows them empty, and a new selection drops
    // the tags of the last.
    juce::ValueTree sparse (MdlChildID);
    sparse.setProperty (selectedID, true, nullptr).setProperty ("timbres3", " Airy ,", nullptr);
    info.nodeSelected (sparse);
    EXPECT_TRUE (info.nameValue.getText().isEmpty());
    EXPECT_EQ (tagTexts (info), (Texts { "", "", "Airy" }));
}

TEST_F (PatchInfoFixture, LaysOutFourColumns)
{
    info.setBounds (0, 0, 1000, 150);
    library.selectPatch ("Warm Bass", true);

    EXPECT_EQ (info.nameHeading.getBounds(), R (100, 0, 200, 50));
    EXPECT_EQ (info.nameValue.getBounds(), R (100, 50, 160, 50));
    EXPECT_EQ (info.authorHeading.getBounds(), R (300, 0, 200, 50));
    EXPECT_EQ (info.authorValue.getBounds(), R (300, 50, 160, 50));
    EXPECT_EQ (info.notesHeading.getBounds(), R (500, 0, 200, 50));
    EXPECT_EQ (info.notesValue.getBounds(), R (500, 50, 160, 50));
    EXPECT_EQ (info.tagsHeading.getBounds(), R (700, 0, 200, 50));
    EXPECT_EQ (info.notesPopup.getBounds(), R (500, 35, 160, 115));

    // Chips in one row at y 50, 49 high: the category with no gap of its own,
    // the empty entry as a 10-pixel gap, then each chip 10 wider than its text.
    auto& tags = info.tagLabels;
    const auto bass = tags[0].returnBackgroundWidth();
    ASSERT_GT (bass, 10.0f);
    EXPECT_EQ (tags[0].getBounds(), R (700, 50, (int) bass, 49));
    EXPECT_EQ (tags[1].getBounds(), R (700 + (int) bass, 50, 10, 49));
    EXPECT_EQ (tags[2].getX(), tags[1].getRight());
    EXPECT_EQ (tags[2].getWidth(), (int) (tags[2].returnBackgroundWidth() + 10.0f));
    EXPECT_EQ (tags[4].getY(), 50);

    // The chip highlight: its width is the text's width plus 10, times the
    // font-size multiplier; none for an empty label.
    EXPECT_EQ (tags[1].returnBackgroundWidth(), 0.0f);
    const auto textWidth = tags[0].getFont().getStringWidthFloat ("Bass");
    EXPECT_FLOAT_EQ (bass, textWidth + 10.0f);
    const ulka::test::ScopedValue<float> larger (ZUZ_StyleSheet::fontSizeMultiplier, 1.5f);
    EXPECT_FLOAT_EQ (tags[0].returnBackgroundWidth(), 1.5f * (textWidth + 10.0f));

    // A font-size change lays the chips out again at their new widths.
    info.handleAsyncUpdate();
    EXPECT_EQ (tags[0].getWidth(), (int) (1.5f * (textWidth + 10.0f)));
    EXPECT_EQ (tags[2].getX(), tags[0].getRight() + 10);
}

TEST_F (PatchInfoFixture, HidesTheFirstChipThatDoesNotFitAndAllAfterIt)
{
    info.setBounds (0, 0, 1000, 150);
    library.selectPatch ("Crowded", true);

    auto& tags = info.tagLabels;
    size_t firstHidden = 0;

    for (size_t k = 1; k < tags.size() && firstHidden == 0; ++k)
        if (tags[k].getBounds().isEmpty())
            firstHidden = k;

    // Some chips fit in the 300 pixels right of the tags column, not all.
    ASSERT_GT (firstHidden, 2u);
    EXPECT_GT (tags[firstHidden - 1].getRight() + tags[firstHidden].returnBackgroundWidth() + 10.0f, 1000.0f);
    EXPECT_LE (tags[firstHidden - 1].getRight(), 1000);

    for (size_t k = firstHidden; k < tags.size(); ++k)
        EXPECT_EQ (tags[k].getBounds(), R (2000, 300, 0, 0)) << k;

    // Those shown sit side by side in one row.
    for (size_t k = 1; k < firstHidden; ++k)
    {
        EXPECT_EQ (tags[k].getX(), tags[k - 1].getRight()) << k;
        EXPECT_EQ (tags[k].getY(), 50) << k;
    }
}

TEST_F (PatchInfoFixture, PopsUpNotesOnlyWhenTheyDoNotFit)
{
    info.setBounds (0, 0, 1000, 150);
    const auto enter = [&] { info.notesValue.mouseEnter (mouseOn (info.notesValue, 10.0f, 10.0f, {})); };
    const auto leave = [&] { info.notesValue.mouseExit (mouseOn (info.notesValue, 200.0f, 10.0f, {})); };

    library.selectPatch ("Warm Bass", true);
    enter();
    EXPECT_FALSE (info.notesPopup.isVisible());
    leave();

    library.selectPatch ("Crowded", true);
    enter();
    EXPECT_TRUE (info.notesPopup.isVisible());
    // This panel's popup leaves the tags alone.
    EXPECT_TRUE (info.tagsHeading.isVisible());
    EXPECT_TRUE (info.tagLabels[0].isVisible());
    // Clicks go through it to the notes.
    bool popupTakesClicks = true, popupChildrenTakeClicks = false;
    info.notesPopup.getInterceptsMouseClicks (popupTakesClicks, popupChildrenTakeClicks);
    EXPECT_FALSE (popupTakesClicks);
    leave();
    EXPECT_FALSE (info.notesPopup.isVisible());

    // Without notes there is nothing to pop up.
    juce::ValueTree silent (MdlChildID);
    silent.setProperty (selectedID, true, nullptr);
    info.nodeSelected (silent);
    enter();
    EXPECT_FALSE (info.notesPopup.isVisible());
}

TEST (PatchInfoBase, PopupTakesThePlaceOfTheTagsAndLayoutFollowsShares)
{
    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library { &undo, juce::File() };
    KwJuce_ZUZ_PatchInfo info (&library);
    info.setBounds (0, 0, 1000, 200);

    EXPECT_EQ (info.nameHeading.getBounds(), R (25, 0, 275, 40));
    EXPECT_EQ (info.notesValue.getBounds(), R (300, 40, 550, 50));
    EXPECT_EQ (info.notesPopup.getBounds(), R (300, 20, 550, 190));
    EXPECT_EQ (info.authorValue.getBounds(), R (25, 140, 275, 50));
    EXPECT_EQ (info.tagsHeading.getBounds(), R (300, 100, 400, 40));

    auto node = crowdedPatch();
    node.setProperty (selectedID, true, nullptr);
    info.nodeSelected (node);
    EXPECT_EQ (info.tagLabels[0].getPosition(), juce::Point<int> (300, 140));
    EXPECT_EQ (info.tagLabels[0].getHeight(), 50);

    info.notesValue.mouseEnter (mouseOn (info.notesValue, 10.0f, 10.0f, {}));
    EXPECT_TRUE (info.notesPopup.isVisible());
    EXPECT_FALSE (info.tagsHeading.isVisible());
    for (auto& tag : info.tagLabels)
        EXPECT_FALSE (tag.isVisible());

    info.notesValue.mouseExit (mouseOn (info.notesValue, 10.0f, 100.0f, {}));
    EXPECT_FALSE (info.notesPopup.isVisible());
    EXPECT_TRUE (info.tagsHeading.isVisible());
    for (auto& tag : info.tagLabels)
        EXPECT_TRUE (tag.isVisible());
}

TEST_F (PatchInfoFixture, PaintsChipsHeadingsAndAnOpaquePopupAtTheBrowserSize)
{
    info.setBounds (0, 0, 2233, 164);
    library.selectPatch ("Crowded", true);
    info.notesValue.mouseEnter (mouseOn (info.notesValue, 10.0f, 10.0f, {}));
    ASSERT_TRUE (info.notesPopup.isVisible());

    const auto image = ulka::test::renderWhole (info);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "PatchInfo.png"));

    // The panel's ground: the browser's dark background.
    EXPECT_EQ (image.getPixelAt (5, 80), juce::Colour (0xff2b2b2b));

    // A chip's highlight, left of its text: the background 0x38 brightened by
    // a tenth, 255 - (255 - 56) / 1.1 = 74.
    const auto chip = info.tagLabels[2].getBounds();
    ASSERT_FALSE (chip.isEmpty());
    EXPECT_EQ (image.getPixelAt (chip.getX() + 2, chip.getY() + chip.getHeight() / 2), juce::Colour (0xff4a4a4a));
    // Above the highlight (the top 15 %) the ground shows.
    EXPECT_EQ (image.getPixelAt (chip.getX() + 2, chip.getY() + 2), juce::Colour (0xff2b2b2b));

    // The heading's underline runs under the left four fifths only.
    const auto heading = info.tagsHeading.getBounds();
    EXPECT_EQ (image.getPixelAt (heading.getX() + 5, heading.getBottom() - 1), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (heading.getX() + (int) (0.9f * (float) heading.getWidth()), heading.getBottom() - 1),
               juce::Colour (0xff2b2b2b));

    // The popup: an opaque box with an accent frame that hides the cut notes.
    const auto popup = info.notesPopup.getBounds();
    EXPECT_TRUE (ulka::test::near (image.getPixelAt (popup.getX(), popup.getCentreY()), juce::Colour (0xfffe5000), 2));
    EXPECT_EQ (image.getPixelAt (popup.getRight() - 3, popup.getY() + 3), juce::Colour (0xff383838));
}
