/*
 * Builds the save panel: four tag lists fed from the library, an add field under each, and text
 * fields for name, author, notes and four macro labels. Every choice and keystroke is mirrored
 * into ivt, the record of the entries. listboxVTChanged writes the tag keys, and each field's
 * change callback writes that field's key. The record is loaded from the saveEntries child of
 * guiProperties in the constructor and copied back there in the destructor. A library selection
 * refills the record, the fields and the list choices through patchSelected; a removal rebuilds
 * the lists and empties the fields.
 */
#include "browser/saving/KwJuce_ZUZ_Saving.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/widgets/IconButtonImages.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"

#include <BinaryData.h>

#include <algorithm>
#include <iterator>
#include <tuple>

using namespace BrowserIdentifiers;

namespace
{
const juce::String invalidTagMessage { "Invalid text, please use valid characters." };

// indexedKey ("types", 3) gives types3, the form the numbered tag keys take in the record and in
// library nodes.
juce::Identifier indexedKey (const juce::String& key, int index)
{
    return juce::Identifier (key + juce::String (index));
}

// Re-applies the bar's own font to the text it holds, and shows the placeholder only while the bar
// is empty.
void refreshBar (TextBar& bar)
{
    bar.applyFontToAllText (bar.getFont(), true);
    bar.showPlaceholder = bar.getText().isEmpty();
    bar.repaint();
}

// area reduced by m on every side, never below zero size.
juce::Rectangle<int> inset (juce::Rectangle<int> area, int m)
{
    // For (0, 0, 100, 10) and m 3 this gives (3, 3, 94, 4); an m of 6 gives a height of 0 rather
    // than -2.
    return { area.getX() + m, area.getY() + m, juce::jmax (0, area.getWidth() - 2 * m), juce::jmax (0, area.getHeight() - 2 * m) };
}
}

//==============================================================================
KwJuce_ZUZ_Saving::AutoFillComponent::~AutoFillComponent()
{
    // Detaches the popup from its LookAndFeel before the member is destroyed.
    popup.setLookAndFeel (nullptr);
}

void KwJuce_ZUZ_Saving::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    // Draws a 2-pixel white line centred 2 pixels in from the right edge; in a 185-wide border it
    // sits at x 183.
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}

//==============================================================================
KwJuce_ZUZ_Saving::Kw_FocusTraverser::Kw_FocusTraverser (KwJuce_ZUZ_Saving* ownerToUse)
    : owner (ownerToUse)
{
    auto& o = *owner;
    // Fifteen entries: indices 0 to 7 alternate a tag entry's text bar and its add button, then
    // come the seven metadata fields.
    order = { &o.colAddNew.textBar, &o.colAddNew.addButton, &o.catAddNew.textBar, &o.catAddNew.addButton,
              &o.typeAddNew.textBar, &o.typeAddNew.addButton, &o.timbreAddNew.textBar, &o.timbreAddNew.addButton,
              &o.nameBar, &o.authorBar, &o.notesBar, &o.macro1Bar, &o.macro2Bar, &o.macro3Bar, &o.macro4Bar };
}

KwJuce_ZUZ_Saving::Kw_FocusTraverser::~Kw_FocusTraverser() = default;

juce::Component* KwJuce_ZUZ_Saving::Kw_FocusTraverser::getDefaultComponent (juce::Component*)
{
    // Starts from whatever has focus, which can be null.
    return juce::Component::getCurrentlyFocusedComponent();
}

juce::Component* KwJuce_ZUZ_Saving::Kw_FocusTraverser::step (juce::Component* current, int direction) const
{
    const auto size = (int) order.size();
    const auto found = std::find (order.begin(), order.end(), current);
    // A component outside the order gets i = -1, so next lands on index 0 and previous on -2,
    // which returns current unchanged.
    const auto i = found == order.end() ? -1 : (int) std::distance (order.begin(), found);
    const auto p = i < 0 ? size : i;

    // A tag entry's text bar jumps over the add buttons between entries.
    auto target = i + direction;

    // p <= 6 limits the jump to the entry bars at 0, 2, 4 and 6: the category bar at 2 goes
    // forward to 4 and back to 0, and the timbre bar at 6 goes forward to the name bar at 8. Bars
    // from index 8 on step by one.
    if (p <= 6 && current != nullptr && dynamic_cast<TextBar*> (current) != nullptr)
        target = i + 2 * direction;

    // An index out of range returns current, so focus does not wrap at either end.
    if (target >= 0 && target < size && order[(size_t) target] != nullptr)
        return order[(size_t) target];

    return current;
}

juce::Component* KwJuce_ZUZ_Saving::Kw_FocusTraverser::getNextComponent (juce::Component* current)
{
    return step (current, 1);
}

juce::Component* KwJuce_ZUZ_Saving::Kw_FocusTraverser::getPreviousComponent (juce::Component* current)
{
    return step (current, -1);
}

std::vector<juce::Component*> KwJuce_ZUZ_Saving::Kw_FocusTraverser::getAllComponents (juce::Component*)
{
    return order;
}

//==============================================================================
KwJuce_ZUZ_Saving::KwJuce_ZUZ_Saving (juce::Array<juce::File>&, std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                      KwJuce_UniversalPatchManager& patchManagerToUse,
                                      KwJuce_ZUZ_AlertManager& alertManagerToUse)
    : alertManager (alertManagerToUse),
      patchManager (patchManagerToUse),
      mdlManager (&patchManagerToUse.getLibrary()),
      guiProperties (guiPropertiesToUse),
      ivt ("IVT"),
      colEditList (KwJuce_ZUZ_EditList::collectionListType, patchManagerToUse, mdlManager),
      catEditList (KwJuce_ZUZ_EditList::categoryListType, patchManagerToUse, mdlManager),
      typeEditList (KwJuce_ZUZ_EditList::typesListType, patchManagerToUse, mdlManager),
      timbreEditList (KwJuce_ZUZ_EditList::timbresListType, patchManagerToUse, mdlManager)
{
    whiteBorder.setInterceptsMouseClicks (false, false);
    // The chooser is reached through this replaceable function; the default opens the platform
    // dialog.
    launchFolderChooser = [this] (std::function<void (juce::File)> done) { launchNativeFolderChooser (std::move (done)); };

    mdlManager->addListener (this);

    // These steps run in this order so every list, field and button exists before
    // restoreSavedEntries writes into them; patchManager is heard only after that.
    setUpTagColumns();
    restoreSaveLocation();
    setUpAddNewFields();
    setUpMetadataFields();
    setUpFolderButtons();

    // Added after the columns, so it lies above them; because it ignores clicks, the lists under
    // it still receive them.
    addAndMakeVisible (whiteBorder);

    restoreSavedEntries();
    patchManager.addListener (this);
}

// The collection, category, types and timbres columns, each under its
// header and heard by this panel; types and timbres take several tags.
void KwJuce_ZUZ_Saving::setUpTagColumns()
{
    const std::pair<KwJuce_ZUZ_ListHeader*, KwJuce_ZUZ_EditList*> columns[] {
        { &collectionHeader, &colEditList }, { &categoryHeader, &catEditList },
        { &typesHeader, &typeEditList }, { &timbresHeader, &timbreEditList }
    };

    for (auto [header, list] : columns)
    {
        addAndMakeVisible (*header);
        addAndMakeVisible (*list);
        // Changes to the rows' flags in each list reach valueTreePropertyChanged and are mirrored
        // into the record.
        list->listTree.addListener (this);
    }

    // Types and timbres toggle rows on click and keep several chosen; collection and category keep
    // one.
    for (auto* list : { &typeEditList, &timbreEditList })
    {
        list->multiSelect = true;
        list->setMultipleSelectionEnabled (true);
        list->setClickingTogglesRowSelection (true);
    }

    colEditList.listPosition = -1;
    timbreEditList.listPosition = 1;

    addAndMakeVisible (metadataHeader);
}

// The folder the last save went to, when it is still a usable path.
void KwJuce_ZUZ_Saving::restoreSaveLocation()
{
    if (guiProperties != nullptr)
        saveLocation = juce::File::createFileWithoutCheckingPath ((*guiProperties)[BrowserGuiState::lastDirectorySavedID].toString());

    // An unusable path leaves no location: the save action then warns.
    if (! juce::File::isAbsolutePath (saveLocation.getFullPathName()))
        saveLocation = juce::File();
}

// The new-tag field and its add button under each column.
void KwJuce_ZUZ_Saving::setUpAddNewFields()
{
    initAddNewComp (colAddNew, colEditList, "Add Collection Tag");
    initAddNewComp (catAddNew, catEditList, "Add Category Tag");
    initAddNewComp (typeAddNew, typeEditList, "Add Type Tag");
    initAddNewComp (timbreAddNew, timbreEditList, "Add Timbre Tag");
}

// Name, author, notes and the four macro fields, each with its heading,
// writing what is typed into the panel's entries; the author's drop-down.
void KwJuce_ZUZ_Saving::setUpMetadataFields()
{
    const std::pair<TextBar*, juce::Identifier> fields[] {
        { &nameBar, nameID }, { &authorBar, authorID }, { &notesBar, notesID },
        { &macro1Bar, macroLabel1ID }, { &macro2Bar, macroLabel2ID }, { &macro3Bar, macroLabel3ID }, { &macro4Bar, macroLabel4ID }
    };
    // Placeholders pair with fields by index, so the two arrays must keep the same length and
    // order.
    const juce::String placeholders[] { "Add Patch Name", "Add Author", "Add Notes", "Add Macro", "Add Macro", "Add Macro", "Add Macro" };

    for (size_t i = 0; i < std::size (fields); ++i)
    {
        auto* bar = fields[i].first;
        const auto property = fields[i].second;
        // Each bar's callback refreshes its look and copies the bar's full text into the record
        // under that field's key.
        initTextBar (*bar, placeholders[i], [this, bar, property]
        {
            refreshBar (*bar);
            ivt.setProperty (property, bar->getText(), nullptr);
        });
    }

    for (auto* header : { &nameHeader, &authorHeader, &notesHeader, &macro1Header, &macro2Header, &macro3Header, &macro4Header })
        addAndMakeVisible (*header);

    // Only the author field has a drop-down.
    initAutoFillComponent (authorAutoFill, authorBar);
}

// The rescan and folder buttons.
void KwJuce_ZUZ_Saving::setUpFolderButtons()
{
    addAndMakeVisible (refreshButton);
    setIconButtonImages (refreshButton, juce::ImageCache::getFromMemory (BinaryData::refresh_icon_PNG, BinaryData::refresh_icon_PNGSize));
    addAndMakeVisible (folderButton);
    setIconButtonImages (folderButton, juce::ImageCache::getFromMemory (BinaryData::folder_icon_png, BinaryData::folder_icon_pngSize));
}

// The lists built from the library, then the tags and texts entered before,
// as the last panel left them.
void KwJuce_ZUZ_Saving::restoreSavedEntries()
{
    // Order matters: the lists are built from the library before stored choices are matched to
    // rows, and the record takes the stored state before the bars are refilled.
    const auto state = findSavedEntries();
    setSaveMenuVTs();
    ivt.copyPropertiesAndChildrenFrom (state, nullptr);

    for (auto* list : editLists())
        list->sortData();

    // Collection and category restore one choice each; types and timbres restore every stored
    // numbered key.
    setListboxState (false, collectionID.toString(), colEditList, state);
    setListboxState (false, categoryID.toString(), catEditList, state);
    setListboxState (true, typesID.toString(), typeEditList, state);
    setListboxState (true, timbresID.toString(), timbreEditList, state);

    for (auto* list : editLists())
        list->triggerAsyncUpdate();

    const juce::Identifier fieldKeys[] { nameID, authorID, notesID, macroLabel1ID, macroLabel2ID, macroLabel3ID, macroLabel4ID };
    auto bars = fieldBars();

    // Setting text with notification runs each bar's callback, which writes the same text back
    // into the record.
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i]->setText (state[fieldKeys[i]].toString(), true);
}

KwJuce_ZUZ_Saving::~KwJuce_ZUZ_Saving()
{
    mdlManager->removeListener (this);

    // Writes the record back into saveEntries so the next panel restores what this one held;
    // without that child, nothing is kept.
    auto state = findSavedEntries();

    if (state.isValid())
        state.copyPropertiesAndChildrenFrom (ivt, nullptr);

    patchManager.removeListener (this);

    for (auto* list : editLists())
        list->listTree.removeListener (this);

    for (auto* comp : { &colAddNew, &catAddNew, &typeAddNew, &timbreAddNew })
        comp->textBar.removeListener (this);
}

juce::ValueTree KwJuce_ZUZ_Saving::findSavedEntries() const
{
    // An invalid tree when there are no GUI properties or no saveEntries child.
    return guiProperties != nullptr ? guiProperties->getChildWithName (BrowserGuiState::saveEntriesID) : juce::ValueTree();
}

std::vector<KwJuce_ZUZ_EditList*> KwJuce_ZUZ_Saving::editLists()
{
    return { &colEditList, &catEditList, &typeEditList, &timbreEditList };
}

std::vector<TextBar*> KwJuce_ZUZ_Saving::fieldBars()
{
    return { &nameBar, &authorBar, &notesBar, &macro1Bar, &macro2Bar, &macro3Bar, &macro4Bar };
}

//==============================================================================
void KwJuce_ZUZ_Saving::initTextBar (TextBar& bar, juce::String placeholder, std::function<void()> onChange)
{
    addAndMakeVisible (bar);
    bar.setName ("textbar");
    bar.setWantsKeyboardFocus (true);
    // Placeholder text gets a leading space.
    bar.placeholderText = " " + placeholder;
    bar.onTextChange = std::move (onChange);
}

void KwJuce_ZUZ_Saving::initAddNewComp (AddNewComp& comp, KwJuce_ZUZ_EditList& list, juce::String placeholder)
{
    auto* bar = &comp.textBar;
    // Add fields only refresh their look; their text reaches a list only when it is added as a
    // tag.
    initTextBar (comp.textBar, placeholder, [bar] { refreshBar (*bar); });
    // This panel hears the field's Return key through textEditorReturnKeyPressed.
    comp.textBar.addListener (this);

    addAndMakeVisible (comp.addButton);
    setIconButtonImages (comp.addButton, juce::ImageCache::getFromMemory (BinaryData::plus_icon_PNG, BinaryData::plus_icon_PNGSize));
    // comp and list are members of this panel, so the captured references live as long as the
    // button.
    comp.addButton.onClick = [this, &comp, &list] { addNewTag (comp, list); };
}

void KwJuce_ZUZ_Saving::initAutoFillComponent (AutoFillComponent& autoFill, TextBar&)
{
    addAndMakeVisible (autoFill.button);
    autoFill.button.pointsDown = true;
    autoFill.button.updateShape();

    // The menu answers asynchronously; the SafePointer turns a choice that arrives after this
    // panel is gone into a no-op.
    juce::Component::SafePointer<KwJuce_ZUZ_Saving> self (this);
    autoFill.button.onClick = [this, self]
    {
        authorAutoFill.popup.showPopupMenu ([self] (int itemId)
        {
            if (self != nullptr)
                self->authorChosen (itemId);
        }, this);
    };
}

//==============================================================================
void KwJuce_ZUZ_Saving::lookAndFeelChanged()
{
    // Only the browser's own LookAndFeel supplies the custom font; any other leaves the fonts as
    // they are.
    auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel());

    if (lf == nullptr)
        return;

    const auto font = lf->getStyleSheet().getCustomFont();
    auto bars = fieldBars();

    // The four add fields join the seven metadata bars, eleven in all.
    for (auto* comp : { &typeAddNew, &timbreAddNew, &catAddNew, &colAddNew })
        bars.push_back (&comp->textBar);

    for (auto* bar : bars)
    {
        bar->setFont (font);
        bar->applyFontToAllText (font, true);
    }
}

std::unique_ptr<juce::ComponentTraverser> KwJuce_ZUZ_Saving::createKeyboardFocusTraverser()
{
    return std::make_unique<Kw_FocusTraverser> (this);
}

void KwJuce_ZUZ_Saving::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Falls back to black when no background colour is specified.
    const auto background = getLookAndFeel().isColourSpecified (juce::ResizableWindow::backgroundColourId)
                                ? findColour (juce::ResizableWindow::backgroundColourId)
                                : juce::Colours::black;

    g.setColour (background);
    g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);

    // Each colour channel is scaled to 80% and alpha is kept: (100, 50, 200) becomes (80, 40,
    // 160).
    const auto darker = juce::Colour ((juce::uint8) (background.getRed() * 0.8f), (juce::uint8) (background.getGreen() * 0.8f),
                                      (juce::uint8) (background.getBlue() * 0.8f), background.getAlpha());
    const auto h10 = 0.1f * height;
    // 0.2 * 3.7 is 0.74 of the width, where the four columns of resized end at 4 * 0.185 W; at
    // width 1000 both give 740.
    const auto tagsWidth = width * 0.2f * 3.7f;

    // The strip behind the new-tag entries and the metadata column.
    g.setColour (darker);
    // The bottom strip starts at 89% of the height and runs to the bottom, behind the add fields.
    g.fillRect (juce::Rectangle<float> (0.0f, 8.9f * h10, tagsWidth, 1.1f * h10));
    g.fillRect (juce::Rectangle<float> (tagsWidth, 0.0f, width - tagsWidth, height));
}

void KwJuce_ZUZ_Saving::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // Column width is 0.185 W, row height a tenth of H and list height 0.8 H: at 1000 by 500 that
    // is 185, 50 and 400.
    const auto cw = (int) (W * 0.2 * 0.925);
    const auto rh = (int) (H * 0.1);
    const auto lh = (int) (H - 2.0 * (H * 0.1));

    const std::tuple<KwJuce_ZUZ_ListHeader*, KwJuce_ZUZ_EditList*, AddNewComp*> columns[] {
        { &collectionHeader, &colEditList, &colAddNew }, { &categoryHeader, &catEditList, &catAddNew },
        { &typesHeader, &typeEditList, &typeAddNew }, { &timbresHeader, &timbreEditList, &timbreAddNew }
    };

    // Each text bar is inset by a twentieth of its height before this layout.
    const auto placeInset = [] (TextBar& bar, juce::Rectangle<int> area)
    {
        // Uses the bar's height before setBounds, so a bar still of zero size gets no inset on its
        // first layout.
        bar.setBounds (inset (area, (int) (0.05 * bar.getHeight())));
    };

    for (int c = 0; c < 4; ++c)
    {
        auto [header, list, entry] = columns[c];
        header->setBounds (c * cw, 0, cw, rh);
        list->setBounds (c * cw, rh, cw, lh);
        // At 500 high each add button sits at y 462, 25 high, at 0.8 of its column's width, and
        // each add field fills the bottom tenth from y 450.
        entry->addButton.setBounds ((int) ((c + 0.8) * cw), (int) (0.925 * H), (int) (0.04 * W), (int) (0.05 * H));
        placeInset (entry->textBar, { c * cw, (int) (0.9 * H), cw, rh });
    }

    // The metadata column takes all the width right of the four columns.
    const auto L = timbresHeader.getRight();
    const auto D = W - L;
    const auto row = [H] (double fraction) { return (int) (fraction * H); };

    metadataHeader.setBounds (L, 0, D, rh);
    nameHeader.setBounds (L, row (0.1), D, row (0.1));
    placeInset (nameBar, { L, row (0.2), D, row (0.1) });
    authorHeader.setBounds (L, row (0.3), D, row (0.1));
    placeInset (authorBar, { L, row (0.4), D, row (0.1) });
    notesHeader.setBounds (L, row (0.5), D, row (0.1));
    // Notes get three rows, down to 90% of the height.
    placeInset (notesBar, { L, row (0.6), D, (int) (3 * (0.1 * H)) });
    authorAutoFill.button.setBounds ((int) (L + 0.925 * D), row (0.3), (int) (0.05 * D), row (0.05));
    refreshButton.setBoundsRelative (0.124875f, 0.025f, 0.05f, 0.05f);
    folderButton.setBoundsRelative (0.00925f, 0.025f, 0.05f, 0.05f);
    // Covers the timbres column from under its header to the bottom (50 + 400 + 50 = 500 at height
    // 500), so its right-hand line divides the tags from the metadata column.
    whiteBorder.setBounds (3 * cw, rh, cw, lh + H / 10);
}

//==============================================================================
void KwJuce_ZUZ_Saving::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    listboxVTChanged (row, property);
}

void KwJuce_ZUZ_Saving::listboxVTChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    // Only changes to a row's selected flag are mirrored; changes to any other property are
    // ignored.
    if (property != selectedID)
        return;

    const auto isChosen = (int) row[property] != 0;
    const auto tag = row.getType().toString();
    const auto isNoTag = row.getType() == KwJuce_ZUZ_EditList::noTagID;
    const auto listType = row.getParent().getType();

    // Collection and category record only the choosing of a row, so a deselection leaves the
    // stored value. The no-tag row stores InitID for a collection and an empty category.
    if (listType == KwJuce_ZUZ_EditList::collectionListType)
    {
        if (isChosen)
            ivt.setProperty (collectionID, isNoTag ? InitID.toString() : tag, nullptr);
    }
    else if (listType == KwJuce_ZUZ_EditList::categoryListType)
    {
        if (isChosen)
            ivt.setProperty (categoryID, isNoTag ? juce::String() : tag, nullptr);
    }
    else if (listType == KwJuce_ZUZ_EditList::typesListType || listType == KwJuce_ZUZ_EditList::timbresListType)
    {
        const auto key = listType == KwJuce_ZUZ_EditList::typesListType ? typesID.toString() : timbresID.toString();

        // Types and timbres are rebuilt whole: every numbered key is emptied, then the selected
        // rows are written in list order with no gaps, so with A and C chosen from A, B and C the
        // record gets types0 = A and types1 = C.
        for (int i = 0; i < KwJuce_ZUZ_EditList::maxChosenTags; ++i)
            ivt.setProperty (indexedKey (key, i), juce::String(), nullptr);

        // Choosing the no-tag row leaves all the keys empty.
        if (isNoTag)
            return;

        int written = 0;

        for (const auto& child : row.getParent())
        {
            // Stops at maxChosenTags keys, however many rows are selected.
            if (written == KwJuce_ZUZ_EditList::maxChosenTags)
                break;

            if ((bool) child[selectedID])
                ivt.setProperty (indexedKey (key, written++), child.getType().toString(), nullptr);
        }
    }
}

void KwJuce_ZUZ_Saving::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return in an add field acts as a click on that field's add button.
    for (auto* comp : { &colAddNew, &catAddNew, &typeAddNew, &timbreAddNew })
        if (&editor == &comp->textBar)
            comp->addButton.triggerClick();
}

void KwJuce_ZUZ_Saving::nodeSelected (juce::ValueTree& node)
{
    // Deselection notifications are ignored.
    if ((bool) node[selectedID])
        patchSelected (node);
}

void KwJuce_ZUZ_Saving::nodeRemoved (juce::ValueTree&)
{
    // Rebuilds the lists and author options from the library and empties the fields, whichever
    // patch was removed.
    setSaveMenuVTs();
    clearTextBoxes();
}

//==============================================================================
void KwJuce_ZUZ_Saving::patchSelected (juce::ValueTree& node)
{
    for (auto* list : editLists())
        list->deselectAllRows();

    // Rows chosen by the last auto-fill carry no "selected" mark, so the
    // deselection above may not reach the record: the tags it leaves would be
    // saved although no list shows them any more.
    for (int i = 0; i < KwJuce_ZUZ_EditList::maxChosenTags; ++i)
    {
        ivt.setProperty (indexedKey (typesID.toString(), i), juce::String(), nullptr);
        ivt.setProperty (indexedKey (timbresID.toString(), i), juce::String(), nullptr);
    }

    clearTextBoxes();

    // For the init patch nothing more is copied: the fields stay empty and no list row is
    // restored.
    if (node[nameID].toString() == InitID.toString())
        return;

    const juce::Identifier fieldKeys[] { nameID, authorID, notesID, macroLabel1ID, macroLabel2ID, macroLabel3ID, macroLabel4ID };
    auto bars = fieldBars();

    // Fields are filled in fieldBars order, each from the node's matching key.
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i]->setText (node[fieldKeys[i]].toString(), true);

    for (const auto& key : { nameID, pathID, authorID, collectionID, categoryID, favID })
        ivt.setProperty (key, node[key], nullptr);

    // A negative alpha leaves no alpha key in the record; zero or above is copied.
    if ((int) node[alphaID] < 0)
        ivt.removeProperty (alphaID, nullptr);
    else
        ivt.setProperty (alphaID, node[alphaID], nullptr);

    for (int i = 0; i < KwJuce_ZUZ_EditList::maxChosenTags; ++i)
    {
        ivt.setProperty (indexedKey (typesID.toString(), i), node[indexedKey (typesID.toString(), i)], nullptr);
        ivt.setProperty (indexedKey (timbresID.toString(), i), node[indexedKey (timbresID.toString(), i)], nullptr);
    }

    for (const auto& key : { macroLabel1ID, macroLabel2ID, macroLabel3ID, macroLabel4ID })
        ivt.setProperty (key, node[key], nullptr);

    // The lists must not rewrite their flags here: that would rebuild the
    // record's tags from the half-restored choice.
    const auto restore = [] (KwJuce_ZUZ_EditList& list, const juce::String& tag)
    {
        const auto row = list.listTree.indexOf (list.listTree.getChildWithName (tag));

        // Tags that the list does not hold are skipped.
        if (tag.isEmpty() || row < 0)
            return;

        list.isRestoringSelection = true;
        list.selectRow (row, false, false);
        list.isRestoringSelection = false;
    };

    restore (colEditList, ivt[collectionID].toString());
    restore (catEditList, ivt[categoryID].toString());

    // Tries no more keys than the list has rows.
    for (int k = 0; k < juce::jmin (KwJuce_ZUZ_EditList::maxChosenTags, typeEditList.getNumRows()); ++k)
        restore (typeEditList, ivt[indexedKey (typesID.toString(), k)].toString());

    for (int k = 0; k < juce::jmin (KwJuce_ZUZ_EditList::maxChosenTags, timbreEditList.getNumRows()); ++k)
        restore (timbreEditList, ivt[indexedKey (timbresID.toString(), k)].toString());
}

void KwJuce_ZUZ_Saving::clearTextBoxes()
{
    // With notification, so the bars' callbacks also empty their keys in the record.
    for (auto* bar : fieldBars())
        bar->setText ({}, true);
}

void KwJuce_ZUZ_Saving::setSaveMenuVTs()
{
    const auto& library = mdlManager->getLibraryTree();

    colEditList.setDataList (library, collectionID.toString(), false);
    catEditList.setDataList (library, categoryID.toString(), false);
    // The last argument marks the lists that take several tags.
    typeEditList.setDataList (library, typesID.toString(), true);
    timbreEditList.setDataList (library, timbresID.toString(), true);

    for (auto* list : editLists())
        list->updatePaintedRows();

    auto& options = authorAutoFill.options;
    options.clear();
    authorAutoFill.popup.clear();

    // Author options are the distinct non-empty authors in library order; a repeated author is
    // listed once.
    for (const auto& patch : library)
    {
        const auto author = patch[authorID].toString();

        if (author.isNotEmpty() && std::find (options.begin(), options.end(), author) == options.end())
            options.push_back (author);
    }

    // Menu ids start at 1 because a menu result of 0 means nothing was chosen; authorChosen maps
    // id back to index id - 1.
    for (size_t i = 0; i < options.size(); ++i)
        authorAutoFill.popup.addItem ((int) i + 1, options[i], true, false);
}

void KwJuce_ZUZ_Saving::refreshListboxes()
{
    for (auto* list : editLists())
        list->triggerAsyncUpdate();
}

void KwJuce_ZUZ_Saving::setListboxState (bool multi, juce::String key, KwJuce_ZUZ_EditList& list, const juce::ValueTree& state)
{
    // Runs any pending list rebuild now, on the message thread only, so the row indices found
    // below match the current tree.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        list.handleUpdateNowIfNeeded();

    list.deselectAllRows();

    // Clears every row's flag in the tree as well as the visible selection.
    for (auto row : list.listTree)
        row.setProperty (selectedID, false, nullptr);

    const auto rowOf = [&list] (const juce::String& tag) { return list.listTree.indexOf (list.listTree.getChildWithName (tag)); };

    if (multi)
    {
        auto anyValue = false;

        // Each non-empty stored key whose tag the list holds goes to setToValue; stored tags the
        // list lacks are dropped.
        for (int j = 0; j < KwJuce_ZUZ_EditList::maxChosenTags; ++j)
        {
            const auto tag = state[indexedKey (key, j)].toString();

            if (tag.isEmpty())
                continue;

            anyValue = true;

            if (const auto row = rowOf (tag); row >= 0)
                list.setToValue (row, false);
        }

        // With no stored tag at all, row 0 goes to setToValue.
        if (! anyValue)
            list.setToValue (0, false);
    }
    else
    {
        const auto tag = state[juce::Identifier (key)].toString();

        // An empty or InitID value goes to row 0; a tag that the list lacks leaves no row chosen.
        if (tag.isEmpty() || tag == InitID.toString())
            list.setToValue (0, true);
        else if (const auto row = rowOf (tag); row >= 0)
            list.setToValue (row, true);
    }

    list.scrollToEnsureRowIsOnscreen (list.getLastRowSelected());
}

//==============================================================================
void KwJuce_ZUZ_Saving::authorChosen (int itemId)
{
    // itemId is the 1-based menu id from setSaveMenuVTs; ids of 0 or below, or past the options,
    // are ignored.
    const auto index = (size_t) (itemId - 1);

    if (itemId <= 0 || index >= authorAutoFill.options.size())
        return;

    const auto name = authorAutoFill.options[index];

    if (name.isEmpty())
        return;

    authorBar.setText (name, true);
    ivt.setProperty (authorID, name, nullptr);
}

void KwJuce_ZUZ_Saving::addNewTag (AddNewComp& comp, KwJuce_ZUZ_EditList& list)
{
    const auto text = comp.textBar.getText();

    // "ALL" would read as the first row of the library's filter lists.
    if (text.trim().isEmpty() || text.contains (",") || text.trim() == noFilterID.toString())
    {
        alertManager.createAndShowAlert ({}, "WARNING", invalidTagMessage, "OK", "", "", false, false);
        return;
    }

    // A tag already in the list is not added again and its text stays in the field; focus moves on
    // either way.
    if (! list.listTree.getChildWithName (text).isValid())
    {
        list.listTree.appendChild (juce::ValueTree (text), nullptr);
        list.sortData();

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            list.handleUpdateNowIfNeeded();

        // The list is sorted and flushed first, so the index found here is the new tag's current
        // row.
        list.setToValue (list.listTree.indexOf (list.listTree.getChildWithName (text)), false);
        comp.textBar.setText ({}, true);
    }

    comp.addButton.moveKeyboardFocusToSibling (false);
}

//==============================================================================
void KwJuce_ZUZ_Saving::chooseDirectory()
{
    juce::Component::SafePointer<KwJuce_ZUZ_Saving> self (this);
    // Goes through launchFolderChooser; the SafePointer drops a result that arrives after this
    // panel is deleted.
    launchFolderChooser ([self] (juce::File folder)
    {
        if (self != nullptr)
            self->folderChosen (folder);
    });
}

void KwJuce_ZUZ_Saving::launchNativeFolderChooser (std::function<void (juce::File)> done)
{
    // Kept as a member so the dialog lives until launchAsync calls back.
    folderChooser = std::make_unique<juce::FileChooser> ("Select a directory to save your patch...",
                                                         Paths::getUserFilesChooserFolder(),
                                                         juce::String(), true, false, nullptr);

    // Without a dialog program the framework shows its own browser, which
    // needs an open or save mode.
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [done] (const juce::FileChooser& chooser) { done (chooser.getResult()); });
}

void KwJuce_ZUZ_Saving::folderChosen (const juce::File& folder)
{
    // A cancelled dialog gives an empty path and changes nothing.
    if (folder.getFullPathName().isEmpty())
        return;

    saveLocation = folder;

    // Stored so that restoreSaveLocation finds it next time.
    if (guiProperties != nullptr)
        guiProperties->setProperty (BrowserGuiState::lastDirectorySavedID, saveLocation.getFullPathName(), nullptr);

    if (onSaveLocationChosen)
        onSaveLocationChosen (saveLocation.getFullPathName());
}

void KwJuce_ZUZ_Saving::showInvalidLocationWarning()
{
    alertManager.createAndShowAlert ({}, "WARNING", "Invalid save location!", "OK", "", "", false, false);
}
