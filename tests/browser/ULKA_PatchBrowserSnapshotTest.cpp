/*
 * Renders the patch browser at the editor's size, 2551 by 1091, and writes each picture as a
 * snapshot. The library holds the installed factory content plus 300 generated user patches.
 * writeGeneratedPatches copies the factory presets' XML under new names, with metadata from a
 * seeded random generator. The fixture writes those patches and then makes the processor. open()
 * builds a new browser in a desktop window and pumps until it is laid out. snapshot() paints the
 * browser, checks the two divider lines and writes the PNG. Which panel is shown comes from the
 * GUI state flags, which a test sets before calling open().
 */
#include "browser/ShellTestSupport.h"

#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
using namespace ulka::test;
namespace BI = BrowserIdentifiers;
namespace GS = BrowserGuiState;

// There are twenty names, indexed by i % 20, so patch i goes into collection i % 20 and each
// collection gets every twentieth patch.
const char* const collections[] { "Night Drive", "Glass Works", "Tape Memories", "Northern Lights", "Analog Dreams",
                                  "Cinematic Pads", "Bass Foundry", "Lead Lab", "Circuit Bent", "Warm Keys",
                                  "Modular Sketches", "Film Scores", "Deep Space", "City Pulse", "Vintage Poly",
                                  "Soft Focus", "Motion", "Granite", "Studio Classics", "Late Sessions" };
const char* const categories[] { "Pad", "Keys", "Bass", "Lead", "Brass", "Strings", "Pluck", "Percussion", "FX",
                                 "Sequence", "Drone", "Bell" };
const char* const types[] { "Poly", "Mono", "Stack", "Evolving", "Arp", "Stab", "Mallet", "Chord", "Split", "Unison" };
const char* const timbres[] { "Warm", "Bright", "Dark", "Airy", "Wide", "Punchy", "Metallic", "Soft", "Gritty", "Glassy",
                              "Hollow", "Shimmer" };
const char* const firstWords[] { "Amber", "Velvet", "Distant", "Broken", "Silver", "Hollow", "Golden", "Frozen",
                                 "Electric", "Quiet", "Crimson", "Lunar", "Rusty", "Gentle", "Wild", "Paper" };
const char* const secondWords[] { "Drift", "Horizon", "Engine", "Choir", "Machine", "Garden", "Signal", "Harbour",
                                  "Orbit", "Lantern", "Canyon", "Mirror", "Tide", "Bloom", "Circuit", "Static",
                                  "Glow", "Echo", "Weaver" };

// N is deduced from the array, so each draw is a uniform pick over the whole list.
template <size_t N>
juce::String pick (const char* const (&words)[N], juce::Random& random)
{
    return words[random.nextInt ((int) N)];
}

// Up to count distinct words from the list, each followed by ",".
template <size_t N>
juce::String tagList (const char* const (&words)[N], int count, juce::Random& random)
{
    juce::StringArray chosen;
    // Drawing repeats until count distinct words are found, so count must not exceed N or the loop
    // never ends; callers ask for 1 to 4 from lists of 10 and 12. Two picks give, for example,
    // "Warm,Dark,".
    while (chosen.size() < count)
        chosen.addIfNotAlreadyThere (pick (words, random));
    return chosen.joinIntoString (",") + ",";
}

// Writes count patches into the user folder: the factory patches' sounds
// under generated names, in twenty collections, with categories, one to four
// types and timbres, some favourites and a few alpha marks.
int writeGeneratedPatches (const juce::File& factoryPresets, const juce::File& userFolder, int count)
{
    // Written before any instance has made the user folder.
    userFolder.createDirectory();
    juce::Array<juce::File> sources;
    factoryPresets.findChildFiles (sources, juce::File::findFiles, true, "*.xml");
    // The sort makes the source chosen for each index independent of directory listing order, so
    // with the fixed seed the same names and metadata come out on every run.
    sources.sort();

    juce::Random random (7301);
    juce::StringArray names;
    int written = 0;

    // Sources are reused in turn through i % size, and an empty folder writes nothing. A file that
    // will not parse, or has no metadata element, still uses up its index, so the result can be
    // below count.
    for (int i = 0; i < count && ! sources.isEmpty(); ++i)
    {
        auto xml = juce::parseXML (sources[i % sources.size()]);
        if (xml == nullptr)
            continue;

        auto* metadata = xml->getChildByName ("metadata");
        if (metadata == nullptr)
            continue;

        auto name = pick (firstWords, random) + " " + pick (secondWords, random);
        // A repeated pair gets its index appended: a second "Amber Drift" at i = 17 becomes "Amber
        // Drift 17". The name also becomes the file name.
        if (names.contains (name))
            name << " " << juce::String (i);
        names.add (name);

        metadata->setAttribute ("name", name);
        // Every third patch, i = 0, 3, 6 and so on, gets the first author.
        metadata->setAttribute ("author", i % 3 == 0 ? "Kestrow" : "Sound Design Team");
        metadata->setAttribute ("collection", collections[i % 20]);
        metadata->setAttribute ("category", pick (categories, random));
        metadata->setAttribute ("types", tagList (types, 1 + random.nextInt (4), random));
        metadata->setAttribute ("timbres", tagList (timbres, 1 + random.nextInt (4), random));
        metadata->setAttribute ("notes", "A generated patch for looking at the browser.");
        // About one patch in five is a favourite. Any alpha value copied from the source is
        // removed first, and about one in twelve then gets an alpha of 1 to 4.
        metadata->setAttribute ("favourite", random.nextInt (5) == 0 ? "1" : "0");
        metadata->removeAttribute ("alpha");
        if (random.nextInt (12) == 0)
            metadata->setAttribute ("alpha", 1 + random.nextInt (4));

        // Only successful writes are counted; the library test asserts all 300.
        if (xml->writeTo (userFolder.getChildFile (name + ".xml")))
            ++written;
    }

    return written;
}

// The browser at the editor's size in a window under the virtual display,
// over the factory content and three hundred generated user patches.
struct BrowserSnapshots : ::testing::Test
{
    BrowserSnapshots()
    {
        ignoreXErrors();
        generated = writeGeneratedPatches (factory.master.getChildFile ("Presets"),
                                           InstalledFactoryContent::userPatchFolder(), 300);
        processor = makeProcessor();
        // The window has the same bounds as the browser that open() places in it.
        window.setBounds (0, 0, 2551, 1091);
    }

    ~BrowserSnapshots() override
    {
        close();
        processor.reset();
    }

    ULKA_PatchBrowser& open()
    {
        // Any earlier browser is closed first, so every call builds a new one that reads the GUI
        // state as it stands now. The returned reference is valid until the next open() or
        // close().
        close();
        browser = std::make_unique<ULKA_PatchBrowser> (processor->getPatchManager(), std::make_unique<ZUZ_StyleSheet>());
        browser->setBounds (0, 0, 2551, 1091);
        window.addChildComponent (*browser);
        window.addToDesktop (0);
        window.setVisible (true);
        browser->setVisible (true);
        pumpFor (150);
        return *browser;
    }

    void close()
    {
        // The browser goes before the window leaves the desktop, and the short pump lets pending
        // deletions and messages finish.
        browser.reset();
        window.removeFromDesktop();
        pumpFor (20);
    }

    // Properties set here before open() decide which panel the new browser shows.
    juce::ValueTree& guiState() { return *BrowserGuiState::getOrCreate (processor->getPatchManager()); }

    // Paints the browser, checks the two dividers and writes the picture.
    juce::Image snapshot (const juce::String& fileName)
    {
        const auto image = renderWhole (*browser);
        const auto line = browser->lookAndFeel.findColour (juce::ListBox::outlineColourId);
        // The dividers are sampled at x 1200, at 20% and 90% of the height: 0.2 × 1091 = 218.2
        // gives row 218, and 0.9 × 1091 = 981.9 gives row 981. Each must be within 2 of the list
        // outline colour.
        EXPECT_TRUE (near (image.getPixelAt (1200, (int) (0.2f * 1091.0f)), line, 2)) << fileName;
        EXPECT_TRUE (near (image.getPixelAt (1200, (int) (0.9f * 1091.0f)), line, 2)) << fileName;
        EXPECT_TRUE (writeSnapshot (image, fileName));
        return image;
    }

    static void click (KwJuce_ZUZ_List& list, const juce::String& tag, bool command = false)
    {
        // The row is the index of the child named by the tag. A failed ASSERT inside this void
        // helper only leaves the helper, and the test goes on. With command set, the row is added
        // to the existing selection instead of replacing it.
        const auto row = list.listTree.indexOf (list.listTree.getChildWithName (tag));
        ASSERT_GE (row, 0) << tag;
        list.selectRowsBasedOnModifierKeys (row, command ? juce::ModifierKeys (juce::ModifierKeys::commandModifier)
                                                         : juce::ModifierKeys(), false);
        pumpFor (30);
    }

    InstalledFactoryContent factory;
    int generated = 0;
    std::unique_ptr<UlkaAudioProcessor> processor;
    juce::Component window;
    std::unique_ptr<ULKA_PatchBrowser> browser;
};

TEST_F (BrowserSnapshots, LibraryWithFiltersAndASearch)
{
    ASSERT_TRUE (factory.installed);
    ASSERT_EQ (generated, 300);
    auto& b = open();
    auto& library = b.patchLibrary;
    // Every generated patch and every factory patch is listed.
    ASSERT_EQ (library.patchList.getNumRows(), 306);

    // The filters are two collections (the second added with command), the "Warm" timbre and a
    // search for "e"; every row left is checked against all of them.
    click (library.collectionList, "Night Drive");
    click (library.collectionList, "Cinematic Pads", true);
    click (library.timbresList, "Warm");
    library.patchHeader.searchBar.setText ("e", true);
    pumpFor (120);

    // What is left passes every filter.
    const auto rows = library.patchList.getNumRows();
    ASSERT_GT (rows, 0);
    auto& tree = processor->getPatchManager().getLibrary().getLibraryTree();

    for (int row = 0; row < rows; ++row)
    {
        const auto name = library.patchList.getRowName (row);
        const auto node = tree.getChildWithProperty (BI::nameID, name);
        SCOPED_TRACE (name);
        EXPECT_TRUE (name.containsIgnoreCase ("e"));
        EXPECT_TRUE (node[BI::collectionID].toString() == "Night Drive" || node[BI::collectionID].toString() == "Cinematic Pads");
        bool warm = false;
        // A patch's timbres are read from the numbered properties "timbres0" to "timbres9".
        for (int i = 0; i < 10; ++i)
            warm = warm || node["timbres" + juce::String (i)].toString() == "Warm";
        EXPECT_TRUE (warm);
    }

    snapshot ("Browser_Library.png");
}

TEST_F (BrowserSnapshots, SaveAndFolderArrangements)
{
    // The flag is set before open() because the browser reads it when it is built.
    guiState().setProperty (GS::saveMenuVisibleID, true, nullptr);
    auto& save = open();
    ASSERT_TRUE (save.savePanel.isShowing());
    EXPECT_EQ (barMode (save.bottomBar), "save");
    snapshot ("Browser_Save.png");

    guiState().setProperty (GS::saveMenuVisibleID, false, nullptr);
    guiState().setProperty (GS::addCollectionVisibleID, true, nullptr);
    auto& folders = open();
    ASSERT_TRUE (folders.addCollectionMenu.isShowing());
    EXPECT_EQ (barMode (folders.bottomBar), "folder");
    // The folder panel's import/export list is filled and pumped before painting, so the snapshot
    // shows its rows.
    folders.addCollectionMenu.impExp.populateList();
    pumpFor (60);
    snapshot ("Browser_Folders.png");
}

TEST_F (BrowserSnapshots, AlertOverTheLibrary)
{
    auto& b = open();
    b.alertManager.createAndShowAlert ({}, "WARNING",
                                       "This action will overwrite the currently selected patch. Do you want to continue?\n"
                                       "Select OK & Hide to not show this message again when this plugin is reopened.",
                                       "OK", "OK & Hide", "Cancel", false, false);
    // Showing the alert is asynchronous, so the test waits until the newest alert is visible. It
    // must then cover the whole browser.
    ASSERT_TRUE (pumpUntil ([&b] { return ! b.alertManager.openAlerts.empty() && b.alertManager.openAlerts.back()->isVisible(); }));
    pumpFor (60);
    EXPECT_EQ (b.alertManager.openAlerts.back()->getBounds(), b.getLocalBounds());

    const auto image = renderWhole (b);
    EXPECT_TRUE (writeSnapshot (image, "Browser_Alert.png"));
}
}
