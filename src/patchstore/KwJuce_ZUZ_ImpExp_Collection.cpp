/*
 * Exports one collection of the patch library as a single file that holds every patch of that
 * collection. populateList fills exportList with one row per collection found in the live library.
 * exportCollection asks saveDialog for a location, and writeToChosenFile turns the answer into a
 * file name, asking askToReplace when needed. exportTo then collects the collection's patch files
 * from the stored library file and writes them, reporting through exportFinished. Dialog callbacks
 * run later and reach the object only through a weak pointer to aliveToken, so they do nothing
 * once it is gone.
 */
#include "patchstore/KwJuce_ZUZ_ImpExp_Collection.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/SafeXml.h"

namespace BI = BrowserIdentifiers;

namespace
{
// Stamped on every exported collection.
const juce::String instrumentName { "Ulka" };

// The plug-in's four-character code, lower case: "zuka".
juce::String pluginCodeInLowerCase()
{
    // The code is read as unsigned, so the shifts take its four bytes from high to low; the
    // trailing 0 ends the text.
    const auto code = static_cast<juce::uint32> (JucePlugin_PluginCode);
    const char text[] { static_cast<char> ((code >> 24) & 0xff), static_cast<char> ((code >> 16) & 0xff),
                        static_cast<char> ((code >> 8) & 0xff), static_cast<char> (code & 0xff), 0 };
    return juce::String (text).toLowerCase();
}

// A child type for a collection name; the empty name (a patch without a
// collection) gets the null identifier, whose text is empty too.
juce::Identifier rowTypeFor (const juce::String& collection)
{
    // juce::Identifier must not be built from an empty string, so the empty name maps to the null
    // identifier. Equal names give equal types, which populateList relies on to drop duplicates.
    return collection.isEmpty() ? juce::Identifier() : juce::Identifier (collection);
}

bool namesExistingFile (const juce::String& path)
{
    // The absolute-path test comes first because juce::File expects an absolute path.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

void removeAllChildrenLastFirst (juce::ValueTree& tree)
{
    // Removing from the end keeps the indices still to be visited valid.
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);
}
}

// The extension is "." plus the lower-case plugin code plus "Col". The two dialogs set below are
// defaults; callers can replace them.
KwJuce_ZUZ_ImpExp_Collection::KwJuce_ZUZ_ImpExp_Collection (KwJuce_ZUZ_MDL_Manager* library, juce::String libraryPath)
    : mdlManager (library),
      libraryFilePath (std::move (libraryPath)),
      extension ("." + pluginCodeInLowerCase() + "Col")
{
    saveDialog = [this] (const juce::String& title, const juce::File& initialFile,
                         std::function<void (const juce::File&)> whenClosed)
    {
        // Kept as a member because an async chooser must outlive launchAsync until its callback
        // runs.
        fileChooser = std::make_unique<juce::FileChooser> (title, initialFile, juce::String(), true);

        const auto flags = juce::FileBrowserComponent::saveMode
                         | juce::FileBrowserComponent::canSelectDirectories
                         | juce::FileBrowserComponent::warnAboutOverwriting;

        // On cancel the result is an empty File, which writeToChosenFile treats as cancelled.
        fileChooser->launchAsync (flags, [whenClosed] (const juce::FileChooser& chooser)
        {
            whenClosed (chooser.getResult());
        });
    };

    askToReplace = [] (const juce::File& existing, std::function<void (bool)> answered)
    {
        // The OK button ("Replace") reports 1 and Cancel reports 0, so only Replace answers true.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Replace the collection file?",
                                            "\"" + existing.getFileName() + "\" already exists in \""
                                                + existing.getParentDirectory().getFullPathName() + "\". Replace it?",
                                            "Replace", "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([answered] (int button) { answered (button != 0); }));
    };
}

KwJuce_ZUZ_ImpExp_Collection::~KwJuce_ZUZ_ImpExp_Collection()
{
    // Expires every weak pointer held by pending dialog callbacks, so a later answer does nothing.
    aliveToken.reset();
}

// The list is rebuilt from scratch, and exportListChanged is called even when there is no library.
void KwJuce_ZUZ_ImpExp_Collection::populateList()
{
    removeAllChildrenLastFirst (exportList);

    if (mdlManager != nullptr)
    {
        for (const auto& node : mdlManager->getLibraryTree())
        {
            const auto type = rowTypeFor (node[BI::collectionID].toString());

            // Rows appear in the order their collection is first met; patches without a collection
            // share one row.
            if (! exportList.getChildWithName (type).isValid())
                exportList.appendChild (juce::ValueTree (type), nullptr);
        }
    }

    if (exportListChanged != nullptr)
        exportListChanged();
}

// Returns silently, with no exportFinished call, when there is no name, no selection unless
// skipped, or no dialog.
void KwJuce_ZUZ_ImpExp_Collection::exportCollection (bool skipSelectionCheck)
{
    if (collectionName.isEmpty())
        return;

    if (! skipSelectionCheck && (numSelectedRows == nullptr || numSelectedRows() <= 0))
        return;

    if (saveDialog == nullptr)
        return;

    // The collection name comes from patch files: it may propose a file on
    // the desktop, never one anywhere else.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // A name that PatchFileName accepts proposes Desktop/<name>; any other name proposes the
    // desktop itself.
    const auto proposed = PatchFileName::check (collectionName).wasOk()
                              ? juce::File (desktop.getFullPathName() + juce::File::getSeparatorString() + collectionName)
                              : desktop;

    // The dialog may close after this panel has gone.
    std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

    saveDialog ("Export your collection: " + collectionName, proposed, [alive] (const juce::File& chosen)
    {
        if (auto owner = alive.lock())
            (*owner)->writeToChosenFile (chosen);
    });
}

void KwJuce_ZUZ_ImpExp_Collection::writeToChosenFile (const juce::File& chosen)
{
    // exportName is set before the cancel check, so a cancel leaves it empty.
    exportName = chosen.getFileNameWithoutExtension();

    const auto path = chosen.getFullPathName();
    // Text up to the last separator: "/home/u/Desktop/Pads.txt" gives the folder "/home/u/Desktop"
    // and the name "Pads". An empty path gives an empty folder.
    const auto folder = path.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);

    // Cancelled.
    if (folder.isEmpty())
        return;

    const auto report = [this] (const juce::Result& result)
    {
        if (exportFinished != nullptr)
            exportFinished (result);
    };

    // A blank name would make a file of nothing but spaces and the extension.
    if (exportName.trim().isEmpty())
    {
        report (juce::Result::fail ("A collection file needs a name."));
        return;
    }

    // The collection extension always replaces the chosen one: the example above becomes
    // "/home/u/Desktop/Pads" plus the extension, which may differ from the file chosen.
    const juce::File file (folder + juce::File::getSeparatorString() + exportName + extension);

    // The dialog warned only about the file chosen; another existing file
    // is replaced only when the user says so.
    if (file.exists() && file != chosen && askToReplace != nullptr)
    {
        // The box answers asynchronously, so the answer goes through the weak token as well.
        std::weak_ptr<KwJuce_ZUZ_ImpExp_Collection*> alive = aliveToken;

        // Declining writes nothing and reports nothing.
        askToReplace (file, [alive, file] (bool replace)
        {
            if (auto owner = alive.lock(); owner != nullptr && replace)
                (*owner)->exportTo (file);
        });
        return;
    }

    // Reached when no other file is there, when the file is the one the dialog already warned
    // about, or when there is no way to ask.
    exportTo (file);
}

void KwJuce_ZUZ_ImpExp_Collection::exportTo (const juce::File& file)
{
    // The file list is rebuilt right before writing, so it matches the library file as it is now.
    scanAndStoreCollection();
    const auto result = writeExportFile (file);

    if (exportFinished != nullptr)
        exportFinished (result);
}

void KwJuce_ZUZ_ImpExp_Collection::scanAndStoreCollection()
{
    // Cleared first, so any early return leaves a collection with no patches.
    fileList.clear();

    if (mdlManager == nullptr || ! juce::File::isAbsolutePath (libraryFilePath))
        return;

    // The library file, not the live tree, says which patches belong to the
    // collection, and in which order.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (juce::File (libraryFilePath));
    // A stored entry whose name is no longer in the live library is skipped, as is one whose path
    // names no existing file.
    const auto& live = mdlManager->getLibraryTree();

    for (const auto& node : stored)
    {
        if (node[BI::collectionID].toString() != collectionName)
            continue;

        if (! live.getChildWithProperty (BI::nameID, node[BI::nameID]).isValid())
            continue;

        const auto path = node[BI::pathID].toString();

        if (namesExistingFile (path))
            fileList.add (juce::File (path));
    }
}

juce::Result KwJuce_ZUZ_ImpExp_Collection::writeExportFile (juce::File file)
{
    juce::ValueTree collection (collectionRootType);
    // The collection's name comes from the file name, not from collectionName: "Pads.<extension>"
    // is named "Pads".
    collection.setProperty (BI::nameID, file.getFileNameWithoutExtension(), nullptr);
    collection.setProperty (BI::instrumentID, instrumentName, nullptr);

    // A patch file that fails to parse is left out without any report.
    for (const auto& patchFile : fileList)
        if (const auto xml = SafeXml::parseFile (patchFile))
            collection.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

    // A failed write returns a failure that names the full path.
    if (! Kw_GzipHandler::writeValueTreeToFile (collection, file))
        return juce::Result::fail ("The collection could not be written to \"" + file.getFullPathName() + "\".");

    return juce::Result::ok();
}
