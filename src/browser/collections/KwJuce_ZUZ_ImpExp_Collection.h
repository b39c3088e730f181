#pragma once

#include "browser/collections/ExportListBox.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KwJuce_ZUZ_AlertManager;

// The import/export panel of the folder and collection page: the list of the
// library's collections and the buttons "Export", "Import" and "Delete".
//
// A collection file ("<name>.zukaCol") is a compressed value-tree file whose
// root "KESTROW_COLLECTION" has the properties "name" and "instrument"
// ("Ulka") and one child per patch, the patch file's XML converted to a tree.
//
// Import writes new patch files into the user folder (entry 1 of folders)
// and never replaces a file there; delete moves a collection's patch files to
// the trash and drops from the library only the nodes whose file went.
// The native choosers, the trash and the replace question are function
// members, so the flows can be driven without a window. Message thread only.
class KwJuce_ZUZ_ImpExp_Collection : public juce::Component
{
public:
    // The import's refusals, each shown by showErrorMessage.
    enum WarningMessage
    {
        otherInstrument = 0,
        corruptedFile = 1,
        noUserFolder = 2,
        collectionExists = 3
    };

    // library is the live metadata library (its in-memory tree decides which
    // patches still exist); libraryFilePath is its file, which decides which
    // patches belong to a collection.
    KwJuce_ZUZ_ImpExp_Collection (KwJuce_ZUZ_MDL_Manager* library, juce::String libraryFilePath,
                                  juce::Array<juce::File>& folders, KwJuce_ZUZ_AlertManager& alerts);
    ~KwJuce_ZUZ_ImpExp_Collection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Rebuilds the collection list: one child per collection name, in the
    // order in which the library first mentions it, then refreshes the list.
    // The selection is gone with the old rows.
    void populateList();

    // Starts an export of selectedCollection: nothing when it is empty, or
    // when skipSelectionCheck is false and no row of the list is selected.
    // Otherwise opens the save chooser; once a file is chosen, writes
    // <its folder>/<its name without extension>.zukaCol and reports the
    // outcome to exportFinished; when that file exists and is not the one
    // chosen, only after askToReplace allowed it. A cancelled chooser, or a
    // refused replacement, reports nothing.
    void exportCollection (bool skipSelectionCheck);

    // Fills collectionFiles with the collection's patch files: the library
    // file's nodes of selectedCollection, in order, whose name the live
    // library still holds and whose file exists.
    void scanAndStoreCollection();

    // Writes the collection file of collectionFiles to file, whole or not at
    // all. Files that do not parse are left out. Fails when the file could not
    // be written.
    juce::Result writeExportFile (juce::File file);

    // The "Import" button: asks for a collection file, then importFrom.
    void importCollection();
    // Imports the collection file: refuses it with a "WARNING" when it is no
    // collection, is another instrument's, names a collection the library
    // has, or when there is no user folder; otherwise writes every new, valid
    // patch into the user folder and reports (imported, invalid, duplicates)
    // to onImportFinished. Patches that could not be written follow in an
    // "ERROR" alert.
    void importFrom (const juce::File& collectionFile);

    // The "Delete" button: with a visible selection, asks whether the
    // collection's patches should go to the trash, then deleteCollection.
    void deleteSelectedCollection();
    // Moves the patch files of selectedCollection to the trash and removes the
    // nodes of the moved files from the library; files that stayed are listed
    // in an "ERROR" alert. Tells the library listeners and rebuilds the list.
    void deleteCollection();
    // The names of the library's patches in selectedCollection, by the
    // library file's order.
    juce::StringArray namesInSelectedCollection() const;

    // A "WARNING" with the code's message and "OK"; other codes show nothing.
    void showErrorMessage (WarningMessage code, juce::String first, juce::String second);

    // Opens a save chooser with title and a proposed file; whenClosed gets the
    // chosen file, or an empty File when cancelled.
    using SaveDialog = std::function<void (const juce::String& title, const juce::File& initialFile,
                                           std::function<void (const juce::File& chosen)> whenClosed)>;
    SaveDialog saveDialog;
    // Opens the import chooser; whenClosed gets the chosen file, or an empty
    // File when cancelled.
    std::function<void (std::function<void (const juce::File&)> whenClosed)> openDialog;
    // Asks whether an existing file may be replaced; answered gets the answer.
    using ReplaceQuestion = std::function<void (const juce::File& existing, std::function<void (bool replace)> answered)>;
    ReplaceQuestion askToReplace;
    // The outcome of an export whose file was chosen; a failure shows "ERROR".
    std::function<void (const juce::Result&)> exportFinished;
    // Moves a file to the user's trash, or says why it stayed.
    std::function<juce::Result (const juce::File&)> moveToTrash;

    // Imported, invalid and duplicate counts of an import.
    std::function<void (int, int, int)> onImportFinished;

    KwJuce_ZUZ_AlertManager& alerts;
    KwJuce_ZUZ_MDL_Manager* const library;
    const juce::String libraryFilePath;
    // One child per collection, the child's type being the name.
    juce::ValueTree collectionsTree { "expVT" };
    // The collection file the last export wrote.
    juce::String exportFilePath;
    // The collection last clicked in the list.
    juce::String selectedCollection;
    // The patch files gathered for the export.
    juce::StringArray collectionFiles;
    const juce::Identifier collectionRootType { "KESTROW_COLLECTION" };
    // "." + the plug-in code in lower case + "Col".
    const juce::String collectionExtension;
    juce::Array<juce::File>& folders;
    // Patch files the last import wrote.
    int importedCount = 0;
    // Kept while the native choosers are open; replaced by the next one.
    std::unique_ptr<juce::FileChooser> exportChooser, importChooser;

    ExportListBox exportList { &collectionsTree };
    KwJuce_ZUZ_ListHeader header { "IMPORT/EXPORT COLLECTION" };
    KwJuce_ZUZ_ListHeader footer { {} };
    juce::TextButton exportButton { "Export" }, importButton { "Import" }, deleteButton { "Delete" };

private:
    void writeToChosenFile (const juce::File& chosen);
    void exportTo (const juce::File& file);
    void showError (const juce::String& message);

    // Lets a chooser or alert that closes late find out whether this is still there.
    std::shared_ptr<KwJuce_ZUZ_ImpExp_Collection*> aliveToken { std::make_shared<KwJuce_ZUZ_ImpExp_Collection*> (this) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ImpExp_Collection)
};
