#pragma once

#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The export half of the browser's collection import/export panel: the list
// of collection names the panel offers, the save dialog, gathering the
// collection's patch files and writing the collection file.
//
// A collection file ("<name>.zukaCol") is a compressed value-tree file whose
// root "KESTROW_COLLECTION" has the properties "name" and "instrument"
// ("Ulka") and one child per exported patch, the patch file's XML converted to
// a tree (every property a string), in the order of the library file.
//
// The panel's list box and the native dialog reach this class only through
// the three function members below, so it can be used and tested without a
// window. Message thread.
class KwJuce_ZUZ_ImpExp_Collection
{
public:
    // Opens a save dialog with title and a proposed file; whenClosed gets the
    // chosen file, or an empty File when the dialog was cancelled.
    using SaveDialog = std::function<void (const juce::String& title, const juce::File& initialFile,
                                           std::function<void (const juce::File& chosen)> whenClosed)>;

    // library is the live metadata library (its in-memory tree decides which
    // patches still exist); libraryFilePath is its file, which decides which
    // patches belong to a collection.
    KwJuce_ZUZ_ImpExp_Collection (KwJuce_ZUZ_MDL_Manager* library, juce::String libraryFilePath);
    ~KwJuce_ZUZ_ImpExp_Collection();

    // Rebuilds the export list: one child per collection name, in the order
    // in which the library first mentions it (an empty name gives a child of
    // the empty type), then asks the list box to refresh.
    void populateList();

    // Starts an export of collectionName: nothing when it is empty, or when
    // skipSelectionCheck is false and no row of the list box is selected.
    // Otherwise opens the save dialog; once a file is chosen, writes
    // <its folder>/<its name without extension>.zukaCol and reports the
    // outcome to exportFinished; when that file exists and is not the one
    // chosen, only after askToReplace allowed it. A cancelled dialog, or a
    // refused replacement, reports nothing.
    void exportCollection (bool skipSelectionCheck);

    // Fills fileList with the collection's patch files: the library file's
    // nodes of collectionName, in order, whose name the live library still
    // holds and whose file exists.
    void scanAndStoreCollection();

    // Writes the collection file of fileList to file, whole or not at all
    // (an existing file is replaced only by a complete new one). Files that
    // do not parse are left out. Fails when the file could not be written.
    juce::Result writeExportFile (juce::File file);

    // The save dialog. Defaults to the operating system's dialog (save mode,
    // folders selectable, warning before an existing file is replaced).
    SaveDialog saveDialog;
    // Asks whether an existing file may be replaced; answered gets the
    // answer. The export asks it when the file it writes is not the one the
    // dialog warned about (the dialog sees "Pads", the export writes
    // "Pads.zukaCol"). Defaults to an alert window with "Replace" and "Cancel".
    using ReplaceQuestion = std::function<void (const juce::File& existing, std::function<void (bool replace)> answered)>;
    ReplaceQuestion askToReplace;
    // The number of rows selected in the export list box.
    std::function<int()> numSelectedRows;
    // The export list changed; the list box should refresh asynchronously.
    std::function<void()> exportListChanged;
    // The outcome of an export whose file was chosen.
    std::function<void (const juce::Result&)> exportFinished;

    KwJuce_ZUZ_MDL_Manager* const mdlManager;
    const juce::String libraryFilePath;

    // One child per collection name, the child's type being the name.
    juce::ValueTree exportList { "expVT" };
    // The base name of the file chosen for the last export.
    juce::String exportName;
    // The collection to export; the list box sets it to the selected row.
    juce::String collectionName;
    // The patch files gathered for the export.
    juce::Array<juce::File> fileList;

    const juce::Identifier collectionRootType { "KESTROW_COLLECTION" };
    // "." + the plug-in code in lower case + "Col".
    const juce::String extension;

    // Kept while the native dialog is open; replaced by each export.
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    void writeToChosenFile (const juce::File& chosen);
    void exportTo (const juce::File& file);

    // Lets a dialog that closes late find out whether this is still there.
    std::shared_ptr<KwJuce_ZUZ_ImpExp_Collection*> aliveToken { std::make_shared<KwJuce_ZUZ_ImpExp_Collection*> (this) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ImpExp_Collection)
};
