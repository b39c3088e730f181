/*
 * Tests the save panel: its layout, its tab order, the record tree ivt that list choices and typed
 * tags fill, how a selected library patch fills the fields, the author drop-down, the folder
 * choice, rebuilding the panel and its fonts. The fixture builds a library of three patches and
 * creates the panel from the library manager's patch folders, the shared GUI state tree, the
 * manager and the stage's alert manager. It places the panel in the alert stage's parent at 1000 ×
 * 600. makePanel can be called again after panel.reset() to check what the GUI state carries over.
 * Types and timbres sit in ten numbered properties of ivt, which recordTags reads as one list.
 */
#include "browser/SaveStageSupport.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace ulka::test;
using namespace BrowserIdentifiers;

namespace
{
// Property names "types0" to "types9", and "timbres0" to "timbres9" below.
juce::String typeKey (int i) { return "types" + juce::String (i); }
juce::String timbreKey (int i) { return "timbres" + juce::String (i); }

// Always reads ten entries, so any unused entry comes back as an empty string.
Names recordTags (const juce::ValueTree& ivt, juce::String (*key) (int))
{
    Names tags;
    for (int i = 0; i < 10; ++i)
        tags.push_back (ivt[juce::Identifier (key (i))].toString());
    return tags;
}

// Pads a list with empty strings up to ten entries so it compares with recordTags; for example,
// padded ({ "Dark" }) is "Dark" followed by nine empty strings.
Names padded (Names tags)
{
    tags.resize (10);
    return tags;
}

// A save panel laid over the alert parent of a window on the desktop, built
// over a small library.
struct SavePanel : ::testing::Test
{
    SavePanel()
    {
        // The authors "Ann" and "ann" differ only in case, for the drop-down test. Low Drone has a
        // negative alpha, and Init has nothing but an author and a collection. The last two lists
        // are the patch's types and timbres.
        lib.addPatch ("Glass Bells", { { authorID, "Ann" }, { collectionID, "Factory" }, { categoryID, "Keys" },
                                       { notesID, "Soft" }, { favID, "1" }, { alphaID, 3 }, { pathID, "/p/Glass Bells.xml" },
                                       { macroLabel1ID, "Cutoff" }, { macroLabel4ID, "Space" } },
                      { "Bright", "Pad" }, { "Airy" });
        lib.addPatch ("Low Drone", { { authorID, "ann" }, { collectionID, "Mine" }, { categoryID, "Bass" }, { alphaID, -1 } },
                      { "Dark" }, { "Warm" });
        lib.addPatch ("Init", { { authorID, "Ann" }, { collectionID, "Factory" } });
        makePanel();
    }

    // Closes any open drop-down and deletes the panel while the stage and the library still exist,
    // then pumps so pending async messages run against a live stage.
    ~SavePanel() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        panel.reset();
        pumpFor (20);
    }

    void makePanel()
    {
        panel = std::make_unique<KwJuce_ZUZ_Saving> (lib.manager->patchFolders, gui, *lib.manager, stage.manager);
        // A z-order of 0 puts the panel at the back of the parent's children, so alerts added to
        // the same parent later paint over it.
        stage.parent.addAndMakeVisible (*panel, 0);
        panel->setBounds (0, 0, 1000, 600);
        pumpFor (40);
    }

    juce::ValueTree node (const juce::String& name) { return lib.library().getChildWithProperty (nameID, name); }

    // Returns -1 when the list has no row with this tag, which the removal test relies on.
    int rowOf (KwJuce_ZUZ_EditList& list, const juce::String& tag)
    {
        return list.listTree.indexOf (list.listTree.getChildWithName (tag));
    }

    void type (TextBar& bar, const juce::String& text)
    {
        // Sends the change notification, so the panel reacts as if the text had been typed.
        bar.setText (text, true);
        pumpFor (20);
    }

    bool pressKey (const juce::KeyPress& key)
    {
        // Goes through the window's peer, so focus traversal and key listeners run as they would
        // for a real key; returns false if the window has no peer.
        auto* peer = stage.window.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    // Declaration order matters here. The stage holds a reference to lf, gui is read from lib's
    // manager, and panel is declared last so it is destroyed first.
    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = makeBrowserLookAndFeel();
    AlertStage stage { *lf };
    SaveLibrary lib;
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*lib.manager);
    std::unique_ptr<KwJuce_ZUZ_Saving> panel;
};
}

// At 1000 × 600 there are four columns, each 185 wide: a 60 px header, a 480 px list and a 60 px
// entry strip at y 540. Each add button sits 37 px left of its column's right edge (185 − 37 =
// 148). The metadata column takes x 740 to 1000, and the macro bars get no room.
TEST_F (SavePanel, LayoutAt1000By600)
{
    auto& p = *panel;
    const KwJuce_ZUZ_ListHeader* headers[] { &p.collectionHeader, &p.categoryHeader, &p.typesHeader, &p.timbresHeader };
    const KwJuce_ZUZ_EditList* lists[] { &p.colEditList, &p.catEditList, &p.typeEditList, &p.timbreEditList };
    KwJuce_ZUZ_Saving::AddNewComp* entries[] { &p.colAddNew, &p.catAddNew, &p.typeAddNew, &p.timbreAddNew };
    const int addX[] { 148, 333, 518, 703 };

    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ (headers[c]->getBounds(), juce::Rectangle<int> (c * 185, 0, 185, 60)) << c;
        EXPECT_EQ (lists[c]->getBounds(), juce::Rectangle<int> (c * 185, 60, 185, 480)) << c;
        EXPECT_EQ (entries[c]->addButton.getBounds(), juce::Rectangle<int> (addX[c], 555, 40, 30)) << c;
        EXPECT_EQ (entries[c]->textBar.getBounds(), juce::Rectangle<int> (c * 185, 540, 185, 60)) << c;
    }

    EXPECT_EQ (p.metadataHeader.getBounds(), juce::Rectangle<int> (740, 0, 260, 60));
    EXPECT_EQ (p.nameBar.getBounds(), juce::Rectangle<int> (740, 120, 260, 60));
    EXPECT_EQ (p.authorBar.getBounds(), juce::Rectangle<int> (740, 240, 260, 60));
    EXPECT_EQ (p.notesBar.getBounds(), juce::Rectangle<int> (740, 360, 260, 180));
    EXPECT_EQ (p.authorAutoFill.button.getBounds(), juce::Rectangle<int> (980, 180, 13, 30));
    EXPECT_EQ (p.refreshButton.getBounds(), juce::Rectangle<int> (125, 15, 50, 30));
    EXPECT_EQ (p.folderButton.getBounds(), juce::Rectangle<int> (9, 15, 50, 30));
    EXPECT_TRUE (p.macro1Bar.getBounds().isEmpty() && p.macro4Header.getBounds().isEmpty());

    // Each layout insets the bars by a twentieth of the height they had.
    p.resized();
    EXPECT_EQ (p.nameBar.getBounds(), juce::Rectangle<int> (743, 123, 254, 54));
    p.resized();
    EXPECT_EQ (p.nameBar.getBounds(), juce::Rectangle<int> (742, 122, 256, 56));
    p.resized();
    EXPECT_EQ (p.nameBar.getBounds(), juce::Rectangle<int> (742, 122, 256, 56));

    // Painting: the background, the darker metadata column and entry strip,
    // the white separator at x 555 + 183.
    const auto image = renderWhole (p);
    // The darker shade is the background with each channel scaled by 0.8. The bottom-right pixel
    // is compared with alpha forced to 255.
    const auto background = lf->findColour (juce::ResizableWindow::backgroundColourId);
    const auto darker = juce::Colour ((juce::uint8) (background.getRed() * 0.8f), (juce::uint8) (background.getGreen() * 0.8f),
                                      (juce::uint8) (background.getBlue() * 0.8f));
    EXPECT_EQ (image.getPixelAt (999, 599).withAlpha ((juce::uint8) 255), darker);
    EXPECT_EQ (image.getPixelAt (738, 300), juce::Colours::white);
    EXPECT_TRUE (writeSnapshot (image, "save_panel_1000x600.png"));

    // The drop-down points down; a fresh triangle points up.
    TriangleButton fresh;
    EXPECT_FALSE (fresh.pointsDown);
    EXPECT_TRUE (p.authorAutoFill.button.pointsDown);
}

TEST_F (SavePanel, TabOrderSkipsTheAddButtonsOfEntries)
{
    auto& p = *panel;
    p.colAddNew.textBar.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return p.colAddNew.textBar.hasKeyboardFocus (false); }, 1000));

    // Tab moves from entry to entry and skips their add buttons, then goes on through the metadata
    // bars. The repeated macro4Bar expects the last Tab to stay on the final bar.
    const juce::Component* forward[] { &p.catAddNew.textBar, &p.typeAddNew.textBar, &p.timbreAddNew.textBar, &p.nameBar,
                                       &p.authorBar, &p.notesBar, &p.macro1Bar, &p.macro2Bar, &p.macro3Bar, &p.macro4Bar,
                                       &p.macro4Bar };
    for (auto* expected : forward)
    {
        pressKey (juce::KeyPress (juce::KeyPress::tabKey));
        pumpFor (10);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected);
    }

    p.nameBar.grabKeyboardFocus();
    // Shift-Tab does not skip the add buttons: from the name bar it lands on the timbre column's
    // add button.
    pressKey (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    pumpFor (10);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &p.timbreAddNew.addButton);

    // From an add button Shift-Tab goes to its own entry; the first entry stays.
    pressKey (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    pumpFor (10);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &p.timbreAddNew.textBar);

    // Asked directly, the traverser gives the first entry as its own predecessor, goes from the
    // refresh button to the first entry, and counts 15 focusable components in the panel.
    KwJuce_ZUZ_Saving::Kw_FocusTraverser traverser (&p);
    EXPECT_EQ (traverser.getPreviousComponent (&p.colAddNew.textBar), &p.colAddNew.textBar);
    EXPECT_EQ (traverser.getNextComponent (&p.catAddNew.addButton), &p.typeAddNew.textBar);
    EXPECT_EQ (traverser.getNextComponent (&p.refreshButton), &p.colAddNew.textBar);
    EXPECT_EQ (traverser.getAllComponents (&p).size(), 15u);
}

TEST_F (SavePanel, TagChoicesFillTheRecord)
{
    // Row 0 of each list is "NO TAG". Collection and category lists take one choice through
    // selectRow, while type and timbre lists toggle rows through flipRowSelection.
    auto& p = *panel;
    // "NO TAG" in the collection list means "Init"; in the category list nothing.
    p.colEditList.selectRow (rowOf (p.colEditList, "Mine"));
    EXPECT_EQ (p.ivt[collectionID].toString(), "Mine");
    p.colEditList.selectRow (0);
    EXPECT_EQ (p.ivt[collectionID].toString(), "Init");
    p.catEditList.selectRow (rowOf (p.catEditList, "Keys"));
    EXPECT_EQ (p.ivt[categoryID].toString(), "Keys");
    p.catEditList.selectRow (0);
    EXPECT_EQ (p.ivt[categoryID].toString(), "");

    // Types in list order; dropping one closes the gap; "NO TAG" empties all.
    p.typeEditList.flipRowSelection (rowOf (p.typeEditList, "Dark"));
    p.typeEditList.flipRowSelection (rowOf (p.typeEditList, "Bright"));
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({ "Bright", "Dark" }));
    p.typeEditList.flipRowSelection (rowOf (p.typeEditList, "Bright"));
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({ "Dark" }));
    p.typeEditList.flipRowSelection (0);
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({}));

    // Ten timbres fill the record; an eleventh is refused.
    Names eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back ("w" + juce::String (i).paddedLeft ('0', 2));
    lib.addPatch ("Many", {}, {}, eleven);
    // Rebuilds the lists from the library so the new patch's eleven timbres appear as rows.
    p.setSaveMenuVTs();
    pumpFor (30);

    for (const auto& tag : eleven)
        p.timbreEditList.flipRowSelection (rowOf (p.timbreEditList, tag));

    EXPECT_EQ (recordTags (p.ivt, timbreKey), Names (eleven.begin(), eleven.end() - 1));
    EXPECT_FALSE (p.timbreEditList.isRowSelected (rowOf (p.timbreEditList, "w10")));
}

TEST_F (SavePanel, NewTagsAreCheckedAddedAndChosen)
{
    auto& p = *panel;

    // Blank, comma and "ALL" warn and add nothing; the text stays.
    for (const juce::String bad : { "   ", "a,b", "ALL" })
    {
        const auto rowsBefore = rowNamesOf (p.typeEditList.listTree);
        type (p.typeAddNew.textBar, bad);
        p.typeAddNew.addButton.triggerClick();
        ASSERT_TRUE (stage.waitUntilShown()) << bad;
        EXPECT_EQ (stage.newest().title, "WARNING");
        EXPECT_EQ (stage.newest().message, "Invalid text, please use valid characters.");
        EXPECT_EQ (rowNamesOf (p.typeEditList.listTree), rowsBefore);
        EXPECT_EQ (p.typeAddNew.textBar.getText(), bad);
        stage.manager.openAlerts.clear();
        pumpFor (20);
    }

    // A leading space is kept (the natural sort reads past it); the tag joins
    // the choice; the entry empties.
    p.typeEditList.flipRowSelection (rowOf (p.typeEditList, "Pad"));
    type (p.typeAddNew.textBar, " Sub");
    p.typeAddNew.addButton.triggerClick();
    pumpFor (30);
    EXPECT_GE (rowOf (p.typeEditList, " Sub"), 0);
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({ "Pad", " Sub" }));
    EXPECT_EQ (p.typeAddNew.textBar.getText(), "");
    // The keyboard focus goes back to the entry for the next tag.
    EXPECT_TRUE (p.typeAddNew.textBar.hasKeyboardFocus (false));

    // An existing tag: nothing changes and the text stays.
    type (p.typeAddNew.textBar, "Dark");
    p.typeAddNew.addButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (p.typeAddNew.textBar.getText(), "Dark");
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({ "Pad", " Sub" }));

    // Return in the category entry adds like the button, as the one category.
    p.catAddNew.textBar.grabKeyboardFocus();
    type (p.catAddNew.textBar, "Drums");
    ASSERT_TRUE (pumpUntil ([&] { return p.catAddNew.textBar.hasKeyboardFocus (false); }, 1000));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return p.ivt[categoryID].toString() == "Drums"; }, 1000));
    EXPECT_EQ (flaggedRowsOf (p.catEditList.listTree), (Names { "Drums" }));
    EXPECT_EQ (p.catAddNew.textBar.getText(), "");
}

TEST_F (SavePanel, SelectedPatchFillsFieldsRecordAndChoice)
{
    auto& p = *panel;
    auto bells = node ("Glass Bells");
    // Selecting a patch copies its name and notes into the bars and its stored fields into ivt,
    // and chooses its collection, category and type rows.
    p.patchSelected (bells);
    pumpFor (40);

    EXPECT_EQ (p.nameBar.getText(), "Glass Bells");
    EXPECT_EQ (p.notesBar.getText(), "Soft");
    EXPECT_EQ (p.ivt[notesID].toString(), "Soft");
    EXPECT_EQ (p.ivt[pathID].toString(), "/p/Glass Bells.xml");
    EXPECT_EQ (p.ivt[alphaID], juce::var (3));
    EXPECT_EQ (p.ivt[macroLabel1ID].toString(), "Cutoff");
    EXPECT_EQ (p.ivt[macroLabel4ID].toString(), "Space");
    EXPECT_EQ (recordTags (p.ivt, typeKey), padded ({ "Bright", "Pad" }));
    EXPECT_EQ (chosenRows (p.typeEditList), (std::vector<int> { rowOf (p.typeEditList, "Bright"), rowOf (p.typeEditList, "Pad") }));
    EXPECT_EQ (chosenRows (p.colEditList), (std::vector<int> { rowOf (p.colEditList, "Factory") }));
    EXPECT_EQ (chosenRows (p.catEditList), (std::vector<int> { rowOf (p.catEditList, "Keys") }));

    // A negative alpha removes it.
    auto drone = node ("Low Drone");
    p.patchSelected (drone);
    pumpFor (40);
    EXPECT_FALSE (p.ivt.hasProperty (alphaID));
    EXPECT_EQ (recordTags (p.ivt, timbreKey), padded ({ "Warm" }));

    // "Init" empties the fields but keeps collection, category, favourite,
    // alpha and path.
    p.ivt.setProperty (alphaID, 7, nullptr);
    p.ivt.setProperty (favID, "1", nullptr);
    p.ivt.setProperty (pathID, "/keep.xml", nullptr);
    auto init = node ("Init");
    p.patchSelected (init);
    pumpFor (40);
    for (auto* bar : { &p.nameBar, &p.authorBar, &p.notesBar, &p.macro1Bar })
        EXPECT_TRUE (bar->isEmpty());
    EXPECT_EQ (p.ivt[nameID].toString(), "");
    EXPECT_EQ (p.ivt[collectionID].toString(), "Mine");
    EXPECT_EQ (p.ivt[categoryID].toString(), "Bass");
    EXPECT_EQ (p.ivt[alphaID], juce::var (7));
    EXPECT_EQ (p.ivt[favID].toString(), "1");
    EXPECT_EQ (p.ivt[pathID].toString(), "/keep.xml");
    for (auto* list : { &p.colEditList, &p.catEditList, &p.typeEditList, &p.timbreEditList })
        EXPECT_TRUE (chosenRows (*list).empty());

    // The library's selection reaches the panel as a listener.
    lib.manager->getLibrary().selectPatch ("Glass Bells", true);
    pumpFor (40);
    EXPECT_EQ (p.nameBar.getText(), "Glass Bells");
}

TEST_F (SavePanel, AuthorDropDownListsDistinctAuthorsInLibraryOrder)
{
    auto& p = *panel;
    // The drop-down keeps authors that differ only in case, in library order. authorChosen takes
    // menu IDs from 1, so ID 2 is "ann".
    EXPECT_EQ (p.authorAutoFill.options, (std::vector<juce::String> { "Ann", "ann" }));
    EXPECT_EQ (p.authorAutoFill.popup.getNumItems(), 2);

    p.authorChosen (2);
    pumpFor (20);
    EXPECT_EQ (p.authorBar.getText(), "ann");
    EXPECT_EQ (p.ivt[authorID].toString(), "ann");

    // Dismissed or out of range: nothing.
    for (int id : { 0, -1, 3 })
        p.authorChosen (id);
    EXPECT_EQ (p.ivt[authorID].toString(), "ann");

    // A removed patch leaves the lists and the drop-down and empties the fields.
    auto drone = node ("Low Drone");
    lib.library().removeChild (drone, nullptr);
    p.nodeRemoved (drone);
    pumpFor (20);
    EXPECT_EQ (p.authorAutoFill.options, (std::vector<juce::String> { "Ann" }));
    EXPECT_EQ (rowOf (p.typeEditList, "Dark"), -1);
    EXPECT_TRUE (p.authorBar.isEmpty());

    // The triangle opens the menu over the panel.
    stage.click (p.authorAutoFill.button);
    EXPECT_TRUE (pumpUntil ([&] { return p.authorAutoFill.popup.getOpenMenuWindow() != nullptr; }, 1000));
}

TEST_F (SavePanel, FolderChoiceAndRecordSurviveARebuild)
{
    auto& p = *panel;
    std::vector<juce::String> told;
    p.onSaveLocationChosen = [&] (juce::String path) { told.push_back (path); };
    const auto before = p.saveLocation;
    const auto stored = (*gui)["lastDirectorySaved"];

    // The chooser is replaced by a function that answers at once. A default File leaves the
    // location, the stored "lastDirectorySaved" and the callback untouched.
    juce::File answer;
    p.launchFolderChooser = [&] (std::function<void (juce::File)> done) { done (answer); };
    p.chooseDirectory();
    EXPECT_EQ (p.saveLocation, before);
    EXPECT_EQ ((*gui)["lastDirectorySaved"], stored);
    EXPECT_TRUE (told.empty());

    // A real folder becomes the save location, is stored as a full path in the GUI state and is
    // reported once through onSaveLocationChosen.
    answer = lib.scratch ("Chosen");
    p.chooseDirectory();
    EXPECT_EQ (p.saveLocation, answer);
    EXPECT_EQ ((*gui)["lastDirectorySaved"].toString(), answer.getFullPathName());
    EXPECT_EQ (told, (std::vector<juce::String> { answer.getFullPathName() }));

    // A typed name and the tags go back into the state and come out again.
    type (p.nameBar, "My Lead");
    p.typeEditList.flipRowSelection (rowOf (p.typeEditList, "Dark"));
    // The new panel reads the typed name, the chosen type and the folder back from the shared GUI
    // state.
    panel.reset();
    makePanel();
    EXPECT_EQ (panel->nameBar.getText(), "My Lead");
    EXPECT_EQ (panel->ivt[nameID].toString(), "My Lead");
    EXPECT_EQ (flaggedRowsOf (panel->typeEditList.listTree), (Names { "Dark" }));
    EXPECT_EQ (panel->saveLocation, answer);

    panel->showInvalidLocationWarning();
    ASSERT_TRUE (stage.waitUntilShown());
    EXPECT_EQ (stage.newest().message, "Invalid save location!");
}

TEST_F (SavePanel, FieldFontsFollowOnlyTheBrowserLookAndFeel)
{
    auto& p = *panel;
    const auto custom = lf->getStyleSheet().getCustomFont();
    // With the browser LookAndFeel the entry and name bars take the style sheet's custom font.
    p.setLookAndFeel (lf.get());
    EXPECT_EQ (p.nameBar.getFont(), custom);
    EXPECT_EQ (p.colAddNew.textBar.getFont(), custom);

    // Under another LookAndFeel, a font set on a bar stays; the LookAndFeel is cleared before the
    // test ends.
    p.nameBar.setFont (juce::Font (11.0f));
    juce::LookAndFeel_V4 plain;
    p.setLookAndFeel (&plain);
    EXPECT_EQ (p.nameBar.getFont(), juce::Font (11.0f));
    p.setLookAndFeel (nullptr);
}

TEST_F (SavePanel, FilledPanelAtTheBrowserSize)
{
    auto& p = *panel;
    // The panel is laid out again at the browser's full size, 2551 × 763, before it is filled for
    // the snapshot.
    p.setBounds (0, 0, 2551, 763);
    p.resized();
    auto bells = node ("Glass Bells");
    p.patchSelected (bells);
    type (p.notesBar, "Slow glassy bells with a long airy tail");
    type (p.timbreAddNew.textBar, "Shimmer");
    pumpFor (40);

    const auto image = renderWhole (p);
    EXPECT_TRUE (writeSnapshot (image, "save_panel_filled_2551x763.png"));

    // The chosen type rows are painted brighter than an unchosen one.
    const auto rowCentre = [&] (KwJuce_ZUZ_EditList& list, const juce::String& tag)
    {
        // Samples each row 20 px in from the list's right edge at the row's vertical centre, in
        // panel coordinates. A chosen row must be brighter than an unchosen one by more than 0.05.
        return list.getBounds().getTopLeft() + list.getRowPosition (rowOf (list, tag), true).getCentre().withX (list.getWidth() - 20);
    };
    const auto brightness = [&] (juce::Point<int> at) { return image.getPixelAt (at.x, at.y).getPerceivedBrightness(); };
    EXPECT_GT (brightness (rowCentre (p.typeEditList, "Pad")), brightness (rowCentre (p.typeEditList, "Dark")) + 0.05f);
}
