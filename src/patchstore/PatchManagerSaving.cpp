// Saving patches: building patch trees from the save panel's input and the
// current parameter values, and writing patch files.

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/SafeXml.h"

namespace
{
// The save panel's tag lists: ten places each, "types0" to "types9".
constexpr int tagPlaces = 10;

juce::ValueTree readPatchTree (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    if (const auto xml = SafeXml::parseFile (file))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

juce::String patchNameOf (const juce::ValueTree& input)
{
    return input[BrowserIdentifiers::nameID].toString();
}

// A patch file written whole or not at all; a failure names the file and why.
juce::Result writePatch (const juce::ValueTree& patch, const juce::File& file)
{
    const auto xml = patch.createXml();

    return AtomicFileWriter::tryWrite (file, [&xml] (juce::OutputStream& out)
    {
        if (xml == nullptr)
            return false;

        // The default text form: UTF-8 header, CR LF, wrapping at 60.
        xml->writeTo (out);
        return true;
    });
}
}

bool KwJuce_UniversalPatchManager::writePatchFile (const juce::ValueTree& patch, const juce::File& file)
{
    return writePatch (patch, file).wasOk();
}

void KwJuce_UniversalPatchManager::parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree input)
{
    auto metadata = patch.getChildWithName (BrowserIdentifiers::metaDataID);

    if (! metadata.isValid())
    {
        metadata = juce::ValueTree (BrowserIdentifiers::metaDataID);
        patch.appendChild (metadata, nullptr);
    }

    // Every place is read: an empty place in the middle does not end a list.
    for (const auto* key : { &BrowserIdentifiers::typesID, &BrowserIdentifiers::timbresID })
    {
        juce::String list;

        for (int place = 0; place < tagPlaces; ++place)
        {
            const juce::Identifier placeKey (key->toString() + juce::String (place));

            if (const auto tag = input[placeKey].toString(); tag.isNotEmpty())
                list << tag << ",";

            input.removeProperty (placeKey, nullptr);
        }

        input.setProperty (*key, list, nullptr);
    }

    // Empty input leaves what the patch holds; new properties go at the end.
    for (int i = 0; i < input.getNumProperties(); ++i)
    {
        const auto name = input.getPropertyName (i);

        if (name == BrowserIdentifiers::pathID)
            continue;

        if (const auto text = input[name].toString(); text.isNotEmpty())
            metadata.setProperty (name, text, nullptr);
    }
}


juce::Result KwJuce_UniversalPatchManager::savePatch (juce::ValueTree input, juce::String folder, bool replaceSamePatch)
{
    const auto fileBeforeSave = currentPatchFile;
    const auto name = patchNameOf (input);

    juce::File file;

    if (auto resolved = PatchFileName::resolve (folder, name, file); resolved.failed())
        return resolved;

    if (file.isDirectory())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is a folder.");

    // Only the same patch's file may be replaced: the current patch's own
    // file, or on request a file that holds the patch of this name.
    if (file.exists() && file.getFullPathName() != fileBeforeSave)
    {
        if (! replaceSamePatch)
            return juce::Result::fail ("A patch named \"" + name + "\" already exists in " + folder + ".");

        const auto existing = readPatchTree (file);

        if (! existing.hasType (PatchTreeIds::patch)
            || existing.getChildWithName (BrowserIdentifiers::metaDataID)[BrowserIdentifiers::nameID].toString() != name)
            return juce::Result::fail ("\"" + file.getFullPathName() + "\" does not hold the patch \"" + name + "\"; it is left alone.");
    }

    auto patch = createPatchTemplate();
    parseUserInputtedMetadata (patch, input.createCopy());

    return writeSavedPatch (patch, file, name);
}

juce::Result KwJuce_UniversalPatchManager::saveOverCurrentPatch (juce::ValueTree input)
{
    const auto name = patchNameOf (input);

    if (currentPatchFile.isEmpty() || ! juce::File::isAbsolutePath (currentPatchFile) || ! juce::File (currentPatchFile).existsAsFile())
        return juce::Result::fail ("No patch file is loaded to save over.");

    if (auto checked = PatchFileName::check (name); checked.failed())
        return checked;

    if (name != currentMetadata[BrowserIdentifiers::nameID].toString())
        return juce::Result::fail ("\"" + name + "\" is not the name of the loaded patch \""
                                   + currentMetadata[BrowserIdentifiers::nameID].toString() + "\".");

    const juce::File file (currentPatchFile);

    // The file may have been replaced since it was loaded: only a patch file
    // is written over.
    if (! readPatchTree (file).hasType (PatchTreeIds::patch))
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" no longer holds a patch; it is left alone.");

    auto patch = createPatchTemplate();
    parseUserInputtedMetadata (patch, input.createCopy());

    return writeSavedPatch (patch, file, name);
}

juce::Result KwJuce_UniversalPatchManager::writeSavedPatch (juce::ValueTree patch, const juce::File& file, const juce::String& name)
{
    const auto fileBeforeSave = currentPatchFile;

    const auto data = getParameterDataFromTreeState();
    patch.getChildWithName (BrowserIdentifiers::paramDataID).copyPropertiesAndChildrenFrom (data, nullptr);

    if (const auto written = writePatch (patch, file); written.failed())
    {
        listeners.call ([this] (Listener& l) { l.patchSaveFailed (this); });
        return juce::Result::fail ("The patch \"" + name + "\" was not saved. " + written.getErrorMessage());
    }

    setCurrentPatch (patch);

    // Enter the file as written into the library and load it again, so the
    // instrument and the library show exactly what is on disk.
    const auto saved = readPatchTree (file);

    if (saved.hasType (PatchTreeIds::patch) && saved.getChildWithName (BrowserIdentifiers::metaDataID).isValid())
    {
        auto node = library->createNodeForPatch (saved, file.getFullPathName());

        // The library shares the parameter state's undo manager: nothing from
        // before the save may be undone into the new library.
        if (undoManager != nullptr)
            undoManager->clearUndoHistory();

        library->addPatchNode (node);
        library->selectPatch (node[BrowserIdentifiers::nameID].toString(), true);

        // A save leaves no history at all: the selection above is itself an
        // undoable library transaction, and undoing it would load the patch
        // that was current before the save.
        if (undoManager != nullptr)
            undoManager->clearUndoHistory();
    }

    if (file.getFullPathName() == fileBeforeSave)
    {
        cancelPendingUpdate();
        listeners.call ([this] (Listener& l) { l.patchOverwritten (this); });
    }
    else
    {
        currentPatchFile = file.getFullPathName();
    }

    return juce::Result::ok();
}

juce::Result KwJuce_UniversalPatchManager::overwritePatch (juce::ValueTree input, juce::String folder)
{
    const auto sourcePath = input[BrowserIdentifiers::pathID].toString();

    if (sourcePath.isEmpty() || ! juce::File::isAbsolutePath (sourcePath) || ! juce::File (sourcePath).existsAsFile())
        return juce::Result::fail ("There is no patch file at \"" + sourcePath + "\".");

    const juce::File source (sourcePath);
    auto patch = readPatchTree (source);

    // Only a patch is rewritten: "path" could name any file.
    if (! patch.hasType (PatchTreeIds::patch) || ! patch.getChildWithName (BrowserIdentifiers::metaDataID).isValid())
        return juce::Result::fail ("\"" + sourcePath + "\" is not a patch file.");

    const auto name = patchNameOf (input);
    juce::File target;

    if (auto resolved = PatchFileName::resolve (folder, name, target); resolved.failed())
        return resolved;

    // A renamed patch must not land on another patch's file.
    if (target.exists() && target != source)
        return juce::Result::fail ("A patch named \"" + name + "\" already exists in " + folder + ".");

    // A library node also carries the lists' own flags, which no patch file
    // keeps.
    auto metadataInput = input.createCopy();
    metadataInput.removeProperty (BrowserIdentifiers::selectedID, nullptr);
    metadataInput.removeProperty (BrowserIdentifiers::multidragID, nullptr);
    parseUserInputtedMetadata (patch, metadataInput);

    if (const auto written = writePatch (patch, target); written.failed())
    {
        listeners.call ([this] (Listener& l) { l.patchSaveFailed (this); });
        return juce::Result::fail ("The patch \"" + name + "\" was not saved. " + written.getErrorMessage());
    }

    return juce::Result::ok();
}

juce::Result KwJuce_UniversalPatchManager::rewritePatchMetadata (const juce::File& file,
                                                                 const std::function<void (juce::ValueTree& metadata)>& edit)
{
    if (file == juce::File() || ! file.existsAsFile())
        return juce::Result::fail ("There is no patch file at \"" + file.getFullPathName() + "\".");

    auto patch = readPatchTree (file);
    auto metadata = patch.getChildWithName (BrowserIdentifiers::metaDataID);

    if (! patch.hasType (PatchTreeIds::patch) || ! metadata.isValid())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is not a patch file.");

    edit (metadata);

    if (const auto written = writePatch (patch, file); written.failed())
        return written;

    return juce::Result::ok();
}
