#include "browser/collections/KwJuce_ZUZ_ImpExp_Collection.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/CollectionPageParts.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/Paths.h"
#include "patchstore/UserTrash.h"
#include "patchstore/SafeXml.h"

#include <set>

namespace BI = BrowserIdentifiers;

namespace
{
const juce::String instrumentName { "Ulka" };
// The root of a patch file, and of each patch in a collection.
const juce::Identifier patchRootType { "patch" };

// The plug-in's four-character code, lower case: "zuka".
juce::String pluginCodeInLowerCase()
{
    const auto code = static_cast<juce::uint32> (JucePlugin_PluginCode);
    const char text[] { static_cast<char> ((code >> 24) & 0xff), static_cast<char> ((code >> 16) & 0xff),
                        static_cast<char> ((code >> 8) & 0xff), static_cast<char> (code & 0xff), 0 };
    return juce::String (text).toLowerCase();
}

// A child type for a collection name; the empty name (a patch without a
// collection) gets the null identifier, whose text is empty too.
juce::Identifier rowTypeFor (const juce::String& collection)
{
    return collection.isEmpty() ? juce::Identifier() : juce::Identifier (collection);
}

bool namesExistingFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

void removeAllChildrenLastFirst (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);
}

juce::String fileList (const juce::StringArray& paths)
{
    return paths.joinIntoString ("\n");
}
}
KwJuce_ZUZ_ImpExp_Collection::KwJuce_ZUZ_ImpExp_Collection (KwJuce_ZUZ_MDL_Manager* mdlManager, juce::String libraryPath,
                                                            juce::Array<juce::File>& patchFolders,
                                                            KwJuce_ZUZ_AlertManager& alertManager)
    : alerts (alertManager),
      library (mdlManager),
      libraryFilePath (std::move (libraryPath)),
      collectionExtension ("." + pluginCodeInLowerCase() + "Col"),
      folders (patchFolders)
{
    saveDialog = [this] (const juce::String& title, const juce::File& initialFile,
                         std::function<void (const juce::File&)> whenClosed)
    {
        exportChooser = std::make_unique<juce::FileChooser> (title, initialFile, juce::String(), true);

        const auto chooserFlags = juce::FileBrowserComponent::saveMode
                         | juce::FileBrowserComponent::canSelectDirectories
                         | juce::FileBrowserComponent::warnAboutOverwriting;

        exportChooser->launchAsync (chooserFlags, [whenClosed] (const juce::FileChooser& chooser)
        {
            whenClosed (chooser.getResult());
        });
    };

    openDialog = [this] (std::function<void (const juce::File&)> whenClosed)
    {
        CollectionPageParts::launchOpenChooser (importChooser, "Import a collection", "*" + collectionExtension,
                                                juce::FileBrowserComponent::canSelectFiles, std::move (whenClosed));
    };

    askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answered)
    {
        alerts.createAndShowAlert ([answered] (int button) { answered (button == 0); }, "WARNING",
                                   "\"" + existing.getFileName() + "\" already exists in \""
                                       + existing.getParentDirectory().getFullPathName() + "\".\nReplace it?",
                                   "Replace", "Cancel", {}, false, false);
    };

    exportFinished = [this] (const juce::Result& result)
    {
        if (result.failed())
            showError (result.getErrorMessage());
    };

    moveToTrash = UserTrash::moveToTrash;

    exportList.onCollectionClicked = [this] (juce::String name) { selectedCollection = name; };
    exportButton.onClick = [this] { exportCollection (false); };
    importButton.onClick = [this] { importCollection(); };
    deleteButton.onClick = [this] { deleteSelectedCollection(); };

    for (auto* child : std::initializer_list<juce::Component*> { &header, &footer, &exportList,
                                                                 &exportButton, &importButton, &deleteButton })
        addAndMakeVisible (child);

    exportList.triggerAsyncUpdate();
}

KwJuce_ZUZ_ImpExp_Collection::~KwJuce_ZUZ_ImpExp_Collection()
{
    aliveToken.reset();
}

void KwJuce_ZUZ_ImpExp_Collection::paint (juce::Graphics& g)
{
    CollectionPageParts::paintBackground (g, *this);
}

void KwJuce_ZUZ_ImpExp_Collection::resized()
{
    const auto place = [this] (juce::Component& c, float x, float y, float width, float height)
    {
        CollectionPageParts::placeByFraction (c, *this, x, y, width, height);
    };

    place (exportList, 0.0f, 0.1f, 1.0f, 0.8f);
    place (footer, 0.0f, 0.9f, 1.0f, 0.1f);
    place (header, 0.0f, 0.0f, 1.0f, 0.1f);
    place (exportButton, 0.1f, 0.915f, 0.2f, 0.07f);
    place (importButton, 0.4f, 0.915f, 0.2f, 0.07f);
    place (deleteButton, 0.7f, 0.915f, 0.2f, 0.07f);
}

void KwJuce_ZUZ_ImpExp_Collection::populateList()
{
    removeAllChildrenLastFirst (collectionsTree);

    if (library != nullptr)
    {
        for (const auto& node : library->getLibraryTree())
        {
            const auto type = rowTypeFor (node[BI::collectionID].toString());

            if (! collectionsTree.getChildWithName (type).isValid())
                collectionsTree.appendChild (juce::ValueTree (type), nullptr);
        }
    }

    // The rows are new: a remembered name could point at another row or at
    // none, and "Delete" must not act on a collection the user cannot see.
    selectedCollection.clear();
    exportList.deselectAllRows();
    exportList.triggerAsyncUpdate();
}

//==============================================================================
void KwJuce_ZUZ_ImpExp_Collection::exportCollection (bool skipSelectionCheck)
{
    if (selectedCollection.isEmpty())
        return;

    if (! skipSelectionCheck && exportList.getNumSelectedRows() <= 0)
        return;

    if (saveDialog == nullptr)
        return;

    // The collection name comes from patch files: it may propose a file in
    // the start folder, never one anywhere else, and only a name the export
    // would take as it is.
    const auto startFolder = Paths::getUserFilesChooserFolder();
    const auto named = PatchFileName::check (selectedCollection, "collection file", collectionExtension).wasOk()
                           ? PatchFileName::childOf (startFolder, selectedCollection)
                           : juce::File();
    const auto proposed = named != juce::File() ? named : startFolder;

    std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

    saveDialog ("Export your collection: " + selectedCollection, proposed, [alive] (const juce::File& chosen)
    {
        if (auto owner = alive.lock())
            (*owner)->writeToChosenFile (chosen);
    });
}

void KwJuce_ZUZ_ImpExp_Collection::writeToChosenFile (const juce::File& chosen)
{
    // Cancelled.
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto report = [this] (const juce::Result& result)
    {
        if (exportFinished != nullptr)
            exportFinished (result);
    };

    // Nothing is written into a folder that is gone, nor made of a folder
    // part typed with the name.
    if (const auto inFolder = PatchFileName::checkChosenFile (chosen, "collection file"); inFolder.failed())
    {
        report (inFolder);
        return;
    }

    // Only the collection extension is taken off: "Pads v1.2" stays whole.
    // Refused: a blank name (a file of nothing but spaces and the extension),
    // one that would make a hidden file, or one too long for a file name.
    const auto baseName = PatchFileName::withoutExtension (chosen.getFileName(), collectionExtension);

    if (const auto named = PatchFileName::check (baseName, "collection file", collectionExtension); named.failed())
    {
        report (named);
        return;
    }

    const auto file = PatchFileName::childOf (chosen.getParentDirectory(), baseName + collectionExtension);

    // The chooser warned only about the file chosen; another existing file
    // is replaced only when the user says so.
    if (file.exists() && file != chosen && askToReplace != nullptr)
    {
        std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

        askToReplace (file, [alive, file] (bool replace)
        {
            if (auto owner = alive.lock(); owner != nullptr && replace)
                (*owner)->exportTo (file);
        });
        return;
    }

    exportTo (file);
}

void KwJuce_ZUZ_ImpExp_Collection::exportTo (const juce::File& file)
{
    exportFilePath = file.getFullPathName();
    scanAndStoreCollection();
    const auto result = writeExportFile (file);

    if (exportFinished != nullptr)
        exportFinished (result);
}

void KwJuce_ZUZ_ImpExp_Collection::scanAndStoreCollection()
{
    collectionFiles.clear();

    if (library == nullptr || ! juce::File::isAbsolutePath (libraryFilePath))
        return;

    for (const auto& name : namesInSelectedCollection())
    {
        const auto path = library->getLibraryTree().getChildWithProperty (BI::nameID, name)[BI::pathID].toString();

        if (namesExistingFile (path))
            collectionFiles.add (path);
    }
}

juce::StringArray KwJuce_ZUZ_ImpExp_Collection::namesInSelectedCollection() const
{
    juce::StringArray names;

    if (library == nullptr || ! juce::File::isAbsolutePath (libraryFilePath))
        return names;

    // The library file, not the live tree, says which patches belong to the
    // collection, and in which order; the live tree says which still exist.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (juce::File (libraryFilePath));
    const auto& live = library->getLibraryTree();

    for (const auto& node : stored)
    {
        if (node[BI::collectionID].toString() != selectedCollection)
            continue;

        const auto liveNode = live.getChildWithProperty (BI::nameID, node[BI::nameID]);

        if (liveNode.isValid())
            names.addIfNotAlreadyThere (liveNode[BI::nameID].toString());
    }

    return names;
}

juce::Result KwJuce_ZUZ_ImpExp_Collection::writeExportFile (juce::File file)
{
    juce::ValueTree collection (collectionRootType);
    collection.setProperty (BI::nameID, PatchFileName::withoutExtension (file.getFileName(), collectionExtension), nullptr);
    collection.setProperty (BI::instrumentID, instrumentName, nullptr);

    for (const auto& path : collectionFiles)
        if (const auto xml = SafeXml::parseFile (juce::File (path)))
            collection.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

    return Kw_GzipHandler::writeValueTreeToFile (collection, file);
}

//==============================================================================
void KwJuce_ZUZ_ImpExp_Collection::importCollection()
{
    if (openDialog == nullptr)
        return;

    std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

    openDialog ([alive] (const juce::File& chosen)
    {
        if (auto owner = alive.lock(); owner != nullptr && chosen.getFileName().isNotEmpty())
            (*owner)->importFrom (chosen);
    });
}

void KwJuce_ZUZ_ImpExp_Collection::importFrom (const juce::File& collectionFile)
{
    auto collection = Kw_GzipHandler::getValueTreeFromFile (collectionFile);

    if (! collection.hasType (collectionRootType))
    {
        showErrorMessage (corruptedFile, {}, {});
        return;
    }

    const auto instrument = collection[BI::instrumentID].toString();

    if (instrument != instrumentName)
    {
        showErrorMessage (otherInstrument, instrument, {});
        return;
    }

    const auto name = collection[BI::nameID];

    if (library != nullptr && library->getLibraryTree().getChildWithProperty (BI::collectionID, name).isValid())
    {
        showErrorMessage (collectionExists, {}, name.toString());
        return;
    }

    const auto userFolder = folders.size() >= 2 ? folders.getReference (1) : juce::File();

    if (userFolder.getFullPathName().isEmpty() || ! userFolder.isDirectory())
    {
        showErrorMessage (noUserFolder, {}, {});
        return;
    }

    importedCount = 0;
    int invalid = 0, duplicates = 0;
    std::set<juce::String> namesSeen;
    juce::StringArray notWritten;
    juce::String firstReason;

    for (auto patch : collection)
    {
        auto metadata = patch.getChildWithName (BI::metaDataID);
        const auto patchName = metadata[BI::nameID].toString();
        juce::File target;

        // Only files directly in the user folder: a name that could climb
        // out of it, or name a sub-folder, makes the patch invalid.
        if (! patch.hasType (patchRootType) || KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, juce::File())
            || PatchFileName::resolve (userFolder.getFullPathName(), patchName, target).failed())
        {
            ++invalid;
            continue;
        }

        // Never replaces a file: whatever lies there under that name is the
        // user's, and a second patch of one name would overwrite the first.
        if ((library != nullptr && library->testForDuplicatePatch (metadata))
            || target.exists() || ! namesSeen.insert (patchName).second)
        {
            ++duplicates;
            continue;
        }

        const auto xml = patch.createXml();
        const auto written = xml != nullptr ? AtomicFileWriter::tryWriteText (target, xml->toString())
                                            : juce::Result::fail ("The patch \"" + patchName + "\" could not be made into a file.");

        if (written.wasOk())
        {
            ++importedCount;
            continue;
        }

        notWritten.add (target.getFullPathName());

        if (firstReason.isEmpty())
            firstReason = written.getErrorMessage();
    }

    if (onImportFinished != nullptr)
        onImportFinished (importedCount, invalid, duplicates);

    if (! notWritten.isEmpty())
        showError ("These patches could not be written to the User Directory:\n" + fileList (notWritten) + "\n\n" + firstReason);
}

void KwJuce_ZUZ_ImpExp_Collection::showErrorMessage (WarningMessage code, juce::String first, juce::String second)
{
    juce::String message;

    switch (code)
    {
        case otherInstrument:
            message = "The imported file belongs to a different instrument: " + first;
            break;
        case corruptedFile:
            message = "The imported file is corrupted and cannot be read.";
            break;
        case noUserFolder:
            message = "Could not place the imported patches in User Directory.\n"
                      "Please add a valid User Directory location and re-attempt the import.";
            break;
        case collectionExists:
            message = "A collection already exists with the name: " + second
                    + "\nTo avoid overwriting patches, please rename or remove the existing collection and try importing again.";
            break;
        default:
            return;
    }

    alerts.createAndShowAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}

void KwJuce_ZUZ_ImpExp_Collection::showError (const juce::String& message)
{
    alerts.createAndShowAlert ([] (int) {}, "ERROR", message, "OK", {}, {}, false, false);
}

//==============================================================================
void KwJuce_ZUZ_ImpExp_Collection::deleteSelectedCollection()
{
    // Only what the user sees selected is deleted.
    if (selectedCollection.isEmpty() || exportList.getNumSelectedRows() <= 0)
        return;

    const auto count = namesInSelectedCollection().size();
    std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

    alerts.createAndShowAlert ([alive] (int answer)
                               {
                                   if (auto owner = alive.lock(); owner != nullptr && answer == 0)
                                       (*owner)->deleteCollection();
                               },
                               "WARNING",
                               "Move the collection \"" + selectedCollection + "\" with its " + juce::String (count)
                                   + (count == 1 ? " patch" : " patches") + " to the trash?\nThis action cannot be undone.",
                               "Delete", "Cancel", {}, false, false);
}

void KwJuce_ZUZ_ImpExp_Collection::deleteCollection()
{
    if (library == nullptr)
        return;

    const auto names = namesInSelectedCollection();
    auto& live = library->getLibraryTree();
    const auto countBefore = live.getNumChildren();
    juce::StringArray stayed;
    juce::String firstReason;

    // The selection history may name nodes about to go.
    if (auto* undo = library->getUndoManager())
        undo->clearUndoHistory();

    for (const auto& name : names)
    {
        auto node = live.getChildWithProperty (BI::nameID, name);

        if (! node.isValid())
            continue;

        const auto path = node[BI::pathID].toString();

        // A patch whose file is gone outside the program keeps its node.
        if (! namesExistingFile (path))
            continue;

        const juce::File file (path);

        // The node goes only with its file, so the library never loses
        // track of a patch that is still on disk.
        const auto moved = moveToTrash != nullptr ? moveToTrash (file) : juce::Result::fail ({});

        if (moved.wasOk() && ! file.exists())
        {
            live.removeChild (node, nullptr);
            continue;
        }

        stayed.add (path);

        if (firstReason.isEmpty())
            firstReason = moved.getErrorMessage();
    }

    // Only a delete that took patches away is announced: the panels answer
    // a removal by reloading the library and emptying their fields, which
    // after a delete whose every move failed would only lose the user's view.
    if (live.getNumChildren() < countBefore)
    {
        auto last = names.isEmpty() ? juce::ValueTree() : live.getChildWithProperty (BI::nameID, names[names.size() - 1]);
        library->announceNodeRemoved (last);
    }

    populateList();

    if (! stayed.isEmpty())
        showError ("These patches could not be moved to the trash:\n" + fileList (stayed)
                   + (firstReason.isNotEmpty() ? "\n\n" + firstReason : juce::String()));
}
