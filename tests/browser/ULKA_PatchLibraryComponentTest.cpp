/*
 * Tests the dialogue chain the library panel runs when a rescan finds legacy presets. The chain is
 * a convert question, a backup question, a folder chooser, then a conversion task with a progress
 * alert and a report of invalid patches. LegacyChain builds a stage with one valid factory patch
 * and three old presets, and its helpers walk the chain to a set point. Tests answer alerts by
 * button index through answer(), feed the chooser through choose(), and wait on scanLegacyTask.
 * LatchedLegacyTest holds the conversion in its closing rescan so the progress alert can be
 * inspected.
 */
#include "browser/LibraryTaskStage.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
using namespace ulka::test;

// Expected text of the first question; the count of 3 matches the three legacy presets LegacyChain
// writes.
const juce::String convertQuestion =
    "3 incompatible patches detected.\n It is likely these were created using a previous version of Ulka.\n"
    " Would you like to reformat them to be compatible with this version?\n"
    "(These will be saved into your default save location).";

// Three presets of the earlier version, two of them named "Strings" in two
// folders, beside one valid patch; the product panel built over them.
struct LegacyChain : LibraryTaskStage
{
    // The files are written before build(), so the panel is built over a library that already
    // holds them; the question only shows after a test calls rescan().
    LegacyChain()
    {
        writePatch (factory().getChildFile ("Mono.xml"), "Mono", "Factory");
        // The two "Strings" presets carry different values ("0.5" and "0.875"), so their bytes
        // differ and the backup tests can tell which copy went under which name.
        addedStrings = writeOldXmlPreset (added().getChildFile ("Strings.xml"), "0.5");
        // Kept so tests can compare its bytes against its backup, and later rewrite it to change
        // those bytes.
        oldPad = writeOldAuPreset (old().getChildFile ("Pad.aupreset"));
        oldStrings = writeOldXmlPreset (old().getChildFile ("Strings.xml"), "0.875");
        build();
    }

    // Rescans and answers "Yes" to the first question.
    void rescanAndAgree()
    {
        // An ASSERT inside this helper returns only from the helper, not from the calling test, so
        // callers should check titles() again before relying on the state.
        rescan();
        ASSERT_EQ (titles(), juce::StringArray ("WARNING"));
        // Button 0 is "Yes"; button 1 would be "No".
        answer (0);
    }

    // Rescans and answers "Yes" to the first two questions: the chooser opens.
    void openChooser()
    {
        rescanAndAgree();
        ASSERT_EQ (titles(), juce::StringArray ("BACKUP?"));
        // The second "Yes" asks for a backup, which opens the folder chooser instead of converting
        // at once.
        answer (0);
        ASSERT_TRUE (pendingChooser != nullptr);
    }

    // True while the legacy scan task is running, which is how the tests tell that a conversion
    // was launched.
    bool converting() { return product->scanLegacyTask.isRunInProgress(); }

    // Paths of the legacy originals, used for byte comparison with backups and for rewriting
    // oldPad.
    juce::File addedStrings, oldPad, oldStrings;
};
}

//==============================================================================
TEST (LegacyChain, ThreeLegacyFilesAskFirstAndNoLeavesEverythingAsItWas)
{
    LegacyChain c;
    c.rescan();

    ASSERT_EQ (c.titles(), juce::StringArray ("WARNING"));
    const auto& question = *c.alerts.openAlerts.back();
    EXPECT_EQ (question.message, convertQuestion);
    EXPECT_EQ (question.firstButton.getButtonText(), "Yes");
    EXPECT_EQ (question.secondButton.getButtonText(), "No");
    EXPECT_FALSE (question.thirdButton.isVisible());

    // Button 1 is "No": the chain must end here with no chooser, no conversion and no files
    // written.
    c.answer (1);
    EXPECT_TRUE (c.alerts.openAlerts.empty());
    EXPECT_FALSE (c.converting());
    EXPECT_EQ (c.choosersOpened, 0);
    EXPECT_EQ (c.fileNamesIn (c.user()), juce::StringArray());
    // All three presets stay listed as legacy, which is why a later rescan asks again.
    EXPECT_EQ (c.mdl().legacyFiles.size(), 3u);
}

TEST (LegacyChain, YesThenNoConvertsAtOnceWithoutAChooser)
{
    LegacyChain c;
    c.rescanAndAgree();

    ASSERT_EQ (c.titles(), juce::StringArray ("BACKUP?"));
    const auto& backup = *c.alerts.openAlerts.back();
    EXPECT_EQ (backup.message, "Would you like to backup your current patches first?");
    EXPECT_EQ (backup.firstButton.getButtonText(), "Yes");
    EXPECT_EQ (backup.secondButton.getButtonText(), "No");

    {
        // Held in its closing rescan so that its progress alert can be seen.
        LatchedLegacyTest latch (c.manager());
        // "No" to the backup question converts immediately; the latch stops the task in its
        // closing rescan.
        c.answer (1);
        // Waits until the task has reached the latch, so the progress alert is certainly up.
        ASSERT_TRUE (pumpUntil ([&latch] { return latch.calls > 0; }));
        EXPECT_EQ (c.choosersOpened, 0);
        EXPECT_EQ (c.titles(), juce::StringArray ("CONVERTING..."));
        // Releasing the latch lets the task finish, and runsToItsEnd waits for it.
        latch.released = true;
        ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
    }
    // Lets the messages posted at the end of the task arrive before the results are checked.
    pumpFor (30);

    // Into the save panel's location; the second "Strings" under a free name.
    EXPECT_EQ (c.fileNamesIn (c.user()), juce::StringArray ("Pad.xml", "Strings (1).xml", "Strings.xml"));
    EXPECT_TRUE (c.alerts.openAlerts.empty()) << "nothing invalid to report";
    // The renamed duplicate also appears as its own entry in the patch list tree.
    EXPECT_TRUE (c.library->patchList.listTree.getChildWithName ("Strings (1)").isValid());
}

TEST (LegacyChain, ACancelledChooserCopiesAndConvertsNothing)
{
    LegacyChain c;
    c.openChooser();
    // An empty File stands for a chooser closed without a choice.
    c.choose ({});

    EXPECT_TRUE (c.alerts.openAlerts.empty());
    EXPECT_FALSE (c.converting());
    EXPECT_EQ (c.fileNamesIn (c.user()), juce::StringArray());
    // Recursive search of the whole scratch area: a count of 0 means no backup folder was created
    // anywhere.
    EXPECT_EQ (c.scratch.folder.findChildFiles (juce::File::findDirectories, true, ULKA_PatchLibraryComponent::backupFolderName).size(), 0);

    // The question returns with the next rescan.
    c.rescan();
    ASSERT_EQ (c.titles(), juce::StringArray ("WARNING"));
    EXPECT_EQ (c.alerts.openAlerts.back()->message, convertQuestion);
}

// isScannedLocation refuses a scanned folder, any folder inside one, and any folder that contains
// one (the scratch root and "/"), but not a folder that merely shares a name.
TEST (LegacyChain, BackupFoldersMayNotBeNorHoldNorLieInAScannedFolder)
{
    LegacyChain c;
    const auto elsewhere = c.scratch ("Elsewhere");

    struct Case { juce::File folder; bool refused; };
    const Case cases[] {
        { c.user(), true },
        { c.old().getChildFile ("Backups"), true },
        { c.added().getChildFile ("a/b"), true },
        { c.scratch.folder, true },
        { juce::File ("/"), true },
        // Shares a scanned folder's name only.
        { elsewhere.getChildFile ("User"), false },
        { elsewhere, false },
        { c.scratch ("Users"), false },
    };

    // The path is streamed into each failure message so a wrong case can be identified.
    for (const auto& k : cases)
        EXPECT_EQ (c.product->isScannedLocation (k.folder), k.refused) << k.folder.getFullPathName();

    // Inside a scanned folder: "ERROR"; "OK" asks again.
    c.openChooser();
    c.choose (c.user().getChildFile ("Backups"));
    ASSERT_EQ (c.titles(), juce::StringArray ("ERROR"));
    const auto& refused = *c.alerts.openAlerts.back();
    EXPECT_EQ (refused.message, "Please choose a location that Ulka is not currently scanning.");
    EXPECT_EQ (refused.firstButton.getButtonText(), "OK");
    EXPECT_EQ (refused.secondButton.getButtonText(), "Cancel");
    // "OK" reopens the chooser, so the count moves from 1 to 2.
    c.answer (0);
    EXPECT_EQ (c.choosersOpened, 2);

    // "Cancel" ends the chain: nothing copied, nothing converted.
    c.choose (c.added());
    ASSERT_EQ (c.titles(), juce::StringArray ("ERROR"));
    // "Cancel" on the refusal opens no further chooser, so the count stays 2.
    c.answer (1);
    EXPECT_EQ (c.choosersOpened, 2);
    EXPECT_TRUE (c.alerts.openAlerts.empty());
    EXPECT_FALSE (c.converting());
    EXPECT_FALSE (c.user().getChildFile ("Backups").exists());
    EXPECT_EQ (c.fileNamesIn (c.user()), juce::StringArray());

    // A folder that only shares a scanned folder's name is taken.
    c.openChooser();
    // Accepted: the backup folder "Ulka Patch Backup" is made inside the chosen folder and the
    // conversion starts.
    c.choose (elsewhere.getChildFile ("User"));
    EXPECT_TRUE (c.converting());
    EXPECT_TRUE (elsewhere.getChildFile ("User/Ulka Patch Backup/Pad.aupreset").existsAsFile());
    // Waits for the conversion so the test ends with the task finished.
    ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
}

TEST (LegacyChain, BackupsCopyEveryFileWholeAndNeverReplaceAnEarlierBackup)
{
    LegacyChain c;
    const auto backups = c.scratch ("Desktop").getChildFile ("Ulka Patch Backup");
    c.openChooser();
    // The backup folder is created under Desktop, not in Desktop itself.
    c.choose (c.scratch ("Desktop"));

    // Copied in the chooser's callback, before the conversion was launched.
    EXPECT_TRUE (c.converting());
    // A clash with a name already copied takes " (1)", so the old folder's Strings becomes
    // "Strings (1).xml".
    EXPECT_EQ (c.fileNamesIn (backups), juce::StringArray ("Pad.aupreset", "Strings (1).xml", "Strings.xml"));
    // In the order of the legacy list: the added folder is scanned first.
    EXPECT_EQ (fileBytes (backups.getChildFile ("Strings.xml")), fileBytes (c.addedStrings));
    EXPECT_EQ (fileBytes (backups.getChildFile ("Strings (1).xml")), fileBytes (c.oldStrings));
    EXPECT_EQ (fileBytes (backups.getChildFile ("Pad.aupreset")), fileBytes (c.oldPad));
    ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
    pumpFor (30);
    // The three converted patches land in the user folder.
    EXPECT_EQ (c.fileNamesIn (c.user()).size(), 3);

    // The originals stay, so the next rescan asks again; a second backup
    // into the same folder keeps the first copies as they were.
    const auto firstPad = fileBytes (backups.getChildFile ("Pad.aupreset"));
    // Rewrites the original with a new value so its bytes differ from the first backup.
    writeOldAuPreset (c.oldPad, 0.625f);
    c.openChooser();
    c.choose (c.scratch ("Desktop"));

    // The second run numbers every clashing name past the ones already present (Pad (1), Strings
    // (2), Strings (3)), leaving the first copies in place.
    EXPECT_EQ (c.fileNamesIn (backups), juce::StringArray ("Pad (1).aupreset", "Pad.aupreset", "Strings (1).xml",
                                                           "Strings (2).xml", "Strings (3).xml", "Strings.xml"));
    EXPECT_EQ (fileBytes (backups.getChildFile ("Pad.aupreset")), firstPad);
    EXPECT_EQ (fileBytes (backups.getChildFile ("Pad (1).aupreset")), fileBytes (c.oldPad));
    // Proves the rewrite changed the bytes, so the equality checked just above shows the first
    // backup was not overwritten.
    EXPECT_NE (firstPad, fileBytes (c.oldPad));
    ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
}

TEST (LegacyChain, AFailedBackupAsksBeforeAnythingIsConverted)
{
    LegacyChain c;
    // A file where the backup folder would go: no copy can be made.
    writeTextFile (c.scratch ("Desktop").getChildFile ("Ulka Patch Backup"), "in the way");

    // Cancel (1) runs first, then Convert (0), on the same stage; after Cancel nothing was
    // converted, so the second pass meets the same question again.
    for (const int button : { 1, 0 })
    {
        SCOPED_TRACE (button);
        c.openChooser();
        c.choose (c.scratch ("Desktop"));

        ASSERT_EQ (c.titles(), juce::StringArray ("ERROR"));
        const auto& failed = *c.alerts.openAlerts.back();
        // Every failed name is listed in legacy-list order, duplicates included, each followed by
        // ", ".
        EXPECT_EQ (failed.message, "3 patch(es) could not be backed up.\nConvert them anyway?\n\nStrings, Pad, Strings, ");
        EXPECT_EQ (failed.firstButton.getButtonText(), "Convert");
        EXPECT_EQ (failed.secondButton.getButtonText(), "Cancel");
        // The failure is asked about before any conversion starts.
        EXPECT_FALSE (c.converting());

        c.answer (button);
        // Checked after both answers, so a Cancel must also leave the task not running.
        ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
        pumpFor (30);
        // Convert writes all three patches; Cancel writes none.
        EXPECT_EQ (c.fileNamesIn (c.user()).size(), button == 0 ? 3 : 0);
    }

    // The file that blocked the backup is left as it was.
    EXPECT_EQ (c.scratch ("Desktop/Ulka Patch Backup").loadFileAsString(), "in the way");
}

//==============================================================================
// The dialogues as the musician sees them over the library panel.
TEST (LegacyChain, SnapshotsOfTheQuestionTheReportAndTheProgressOverTheLibrary)
{
    LegacyChain c;
    const char* names[] { "Deep Sub", "Glass Keys", "Slow Strings", "Acid Line", "Warm Pad", "Pluck Arp",
                          "Brass Stab", "Night Drive", "Soft Bells", "Wide Saw", "Dust Choir", "Bright Lead" };
    const char* collections[] { "Bass", "Keys", "Pads", "Leads" };
    const char* categories[] { "Bass", "Keys", "Pad", "Lead", "Pluck", "Brass" };
    // Twelve patches spread over collections by i % 4 and categories by i % 6, so every column of
    // the library has rows to show.
    for (int i = 0; i < 12; ++i)
        c.writePatch (c.user().getChildFile (juce::String (names[i]) + ".xml"), names[i], collections[i % 4], categories[i % 6]);
    // The broken patch is the one later reported as "1 invalid patch(es)".
    writeBrokenPatch (c.user().getChildFile ("Half Written.xml"));

    auto& lf = *c.lf;
    const auto boxFill = lf.findColour (juce::ResizableWindow::backgroundColourId);
    const auto accent = lf.getStyleSheet().getMainAccentColour();
    // The box is computed the same way the look and feel computes it, so the pixel probes land
    // inside the drawn alert.
    const auto box = KwJuce_ZUZ_LookAndFeel::alertBox (c.parent.getLocalBounds(), KwJuce_ZUZ_LookAndFeel::libraryAlertStyle.areaFraction,
                                                       ZUZ_StyleSheet::fontSizeMultiplier);
    const auto isWhite = [] (juce::Colour col) { return col == juce::Colours::white; };
    // A tolerance of 6 ignores anti-aliasing near the box fill, so only message ink counts.
    const auto notBox = [&] (juce::Colour col) { return ! near (col, boxFill, 6); };

    // Checks the box, its title and the library showing around it.
    const auto shoot = [&] (const juce::String& name)
    {
        ASSERT_NE (c.shownAlert(), nullptr);
        // Lets pending messages run before the render.
        pumpFor (300);
        juce::Image image (juce::Image::ARGB, c.parent.getWidth(), c.parent.getHeight(), true);
        {
            // The browser's own background around the library panel.
            juce::Graphics g (image);
            g.fillAll (lf.getStyleSheet().getDarkBackgroundColour());
            c.parent.paintEntireComponent (g, true);
        }
        EXPECT_TRUE (writeSnapshot (image, "library_task_" + name + ".png"));

        // An eighth of the way across and 8 pixels above the bottom lies inside the box and clear
        // of the text, so it must show the plain fill.
        EXPECT_EQ (image.getPixelAt (box.getX() + box.getWidth() / 8, box.getBottom() - 8), boxFill) << name;
        // The box's left edge at mid-height is drawn in the accent colour.
        EXPECT_EQ (image.getPixelAt (box.getX(), box.getCentreY()), accent) << name;
        // The title is sought in the middle half of the box's top fifth.
        EXPECT_GT (countPixels (image, { box.getX() + box.getWidth() / 4, box.getY(), box.getWidth() / 2, box.getHeight() / 5 }, isWhite), 200)
            << name << ": the title";
        EXPECT_GT (countPixels (image, { box.getX() + 20, box.getY() + box.getHeight() / 4, box.getWidth() - 40, box.getHeight() / 3 }, notBox), 300)
            << name << ": the message";
        // Left of the box the collection and category columns still show their rows.
        EXPECT_GT (countPixels (image, { 0, c.library->getY(), box.getX() - 10, c.library->getHeight() }, isWhite), 100) << name << ": the library";
    };

    c.rescan();
    ASSERT_EQ (c.titles(), juce::StringArray ("WARNING"));
    shoot ("legacy_question");

    // The progress of a conversion held in its closing rescan.
    c.answer (0);
    {
        LatchedLegacyTest latch (c.manager());
        // The latch lets the first 10 calls pass and holds on later ones; waiting for calls >
        // passFirst means the task is now being held.
        latch.passFirst = 10;
        c.answer (1);
        ASSERT_TRUE (pumpUntil ([&latch] { return latch.calls > latch.passFirst; }, 5000));
        ASSERT_EQ (c.titles(), juce::StringArray ("CONVERTING..."));
        auto& progress = *c.alerts.openAlerts.back();
        ASSERT_NE (progress.progressBar, nullptr);
        EXPECT_TRUE (box.contains (progress.progressBar->getBounds()));
        EXPECT_FALSE (progress.firstButton.isVisible());
        shoot ("converting");
        latch.released = true;
        ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (c.product->scanLegacyTask));
    }

    // After the conversion, the broken patch produces a report under the WARNING title.
    ASSERT_EQ (c.titles(), juce::StringArray ("WARNING"));
    EXPECT_TRUE (c.alerts.openAlerts.back()->message.startsWith ("1 invalid patch(es) detected."));
    shoot ("invalid_report");
    // Closes the report with button 1.
    c.answer (1);
}
