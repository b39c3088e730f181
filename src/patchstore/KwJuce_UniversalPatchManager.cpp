#include "patchstore/KwJuce_UniversalPatchManager.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/SafeXml.h"

namespace
{
const juce::Identifier stateProperty { "state" };
const juce::Identifier sortIdProperty { "id" };
const juce::Identifier typeFilterState { "typeAndFilterState" };
const juce::Identifier timbreFilterState { "timbreAndFilterState" };
const juce::String freeSlot { "Empty" };
}

KwJuce_UniversalPatchManager::KwJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& state,
                                                            juce::Array<juce::File> folders,
                                                            juce::Array<juce::File> defaultFolders,
                                                            juce::File settingsFile,
                                                            juce::File metadataLibraryFile)
    : undoManager (state.undoManager),
      library (std::make_unique<KwJuce_ZUZ_MDL_Manager> (state.undoManager, metadataLibraryFile)),
      userSettingsFile (std::move (settingsFile)),
      libraryFile (std::move (metadataLibraryFile)),
      parameters (state),
      patchFolders (std::move (folders)),
      defaultPatchFolders (std::move (defaultFolders))
{
    // Always this class's version here: a product's wildcard comes later.
    setMdlWildCard();

    readSettingsTrees();

    // A slot's patch is selected through the library, so it loads the way a
    // browser selection does; the patch already current is not loaded again.
    progChangeReceiver.patchCallback = [this] (juce::String name)
    {
        if (name.isEmpty() || name == currentMetadata.getProperty (BrowserIdentifiers::nameID).toString())
            return;

        library->selectPatch (name, true);
    };

    // Without a readable library file the index is rebuilt from the patch
    // folders: a damaged file must not cost the start-up patch.
    const bool haveLibraryFile = libraryFile != juce::File() && libraryFile.existsAsFile();

    if (! haveLibraryFile || ! library->populateFromFile())
        library->rescanFromPatchFiles (nullptr, patchFolders, scanList, isLegacyFile);

    // Browser panels register later, and library listeners are called
    // last-added first: every panel hears of a selection before this manager
    // loads the patch.
    library->addListener (this);
}

KwJuce_UniversalPatchManager::~KwJuce_UniversalPatchManager()
{
    cancelPendingUpdate();
    library->removeListener (this);
}

void KwJuce_UniversalPatchManager::readSettingsTrees()
{
    // One read serves all five trees: the file does not change in between.
    const auto settings = Kw_GzipHandler::getValueTreeFromFile (userSettingsFile);
    const auto props = settings.getChildWithName (BrowserIdentifiers::ZUZPropsID);

    // A tree the file holds is taken as it is, whatever it holds.
    const auto takeFromFile = [&props] (juce::ValueTree& member)
    {
        const auto stored = props.getChildWithName (member.getType());

        if (! stored.isValid())
            return false;

        member = stored.createCopy();
        return true;
    };

    if (! takeFromFile (andOrStates))
    {
        andOrStates.setProperty (typeFilterState, "or", nullptr);
        andOrStates.setProperty (timbreFilterState, "or", nullptr);
    }

    if (! takeFromFile (qsConfirmationState))
        qsConfirmationState.setProperty (stateProperty, true, nullptr);

    if (! takeFromFile (progChangeOverwriteState))
        progChangeOverwriteState.setProperty (stateProperty, true, nullptr);

    if (! takeFromFile (patchSortState))
        patchSortState.setProperty (sortIdProperty, 4, nullptr);

    if (! takeFromFile (progChangeSlots))
    {
        juce::ValueTree slots (progChangeSlots.getType());

        for (int slot = 1; slot <= numProgramChangeSlots; ++slot)
        {
            juce::ValueTree child ("Slot" + juce::String (slot));
            child.setProperty (BrowserIdentifiers::assignedPatchID, freeSlot, nullptr);
            child.setProperty (BrowserIdentifiers::pathID, juce::String(), nullptr);
            slots.appendChild (child, nullptr);
        }

        progChangeSlots = slots;
    }
}

//==============================================================================
void KwJuce_UniversalPatchManager::handleAsyncUpdate()
{
    cancelPendingUpdate();
    listeners.call ([this] (Listener& l) { l.patchChanged (this); });
}

juce::StringArray KwJuce_UniversalPatchManager::getFactoryCollectionOrder()
{
    return { BrowserIdentifiers::InitID.toString() };
}

void KwJuce_UniversalPatchManager::setMdlWildCard()
{
    library->setWildcard ("*.xml");
}

void KwJuce_UniversalPatchManager::nodeSelected (juce::ValueTree& node)
{
    handlePatchLoad (node.getProperty (BrowserIdentifiers::pathID).toString());
}

void KwJuce_UniversalPatchManager::handlePatchLoad (juce::String path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (! file.existsAsFile())
        return;

    const auto xml = SafeXml::parseFile (file);

    if (xml == nullptr)
        return;

    // Only a patch is applied and remembered: recording anything else as the
    // current patch file would let a later quick save overwrite a file the
    // user never loaded.
    auto patch = juce::ValueTree::fromXml (*xml);

    if (! patch.hasType (PatchTreeIds::patch) || ! patch.getChildWithName (BrowserIdentifiers::paramDataID).isValid())
        return;

    restoreState (patch);
    currentPatchFile = file.getFullPathName();
}

void KwJuce_UniversalPatchManager::restoreState (juce::ValueTree& patch)
{
    // This load announces for itself.
    cancelPendingUpdate();

    {
        const std::lock_guard<std::recursive_timed_mutex> applying (applyLock);

        listeners.call ([this] (Listener& l) { l.prePatchChange (this); });

        restoreParameters (patch.getChildWithName (BrowserIdentifiers::paramDataID));

        listeners.call ([this] (Listener& l) { l.patchApplied (this); });
    }

    setCurrentPatch (patch);
}

void KwJuce_UniversalPatchManager::setCurrentPatch (juce::ValueTree patch)
{
    // What the node is about to hold, published first: a host may ask for
    // its project on another thread while the node is being rewritten.
    juce::ValueTree next (PatchTreeIds::patch);
    next.copyPropertiesAndChildrenFrom (patch, nullptr);
    publishedPatch.publish (next);

    takeUpPublishedPatch();

    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void KwJuce_UniversalPatchManager::takeUpPublishedPatch()
{
    // Two threads rewriting the node at once would free its children under
    // each other. Without a lock: the first thread to ask writes, and goes
    // round again for whoever asked meanwhile, whose patch was published
    // before it asked; the others leave at once.
    if (pendingNodeUpdates.fetch_add (1) != 0)
        return;

    for (;;)
    {
        const int served = pendingNodeUpdates.load();
        const auto latest = publishedPatch.read();

        if (! currentPatch.isValid())
            currentPatch = createPatchTemplate();

        // The node itself stays: listeners may hold on to it.
        currentPatch.copyPropertiesAndChildrenFrom (latest, nullptr);
        currentMetadata = currentPatch.getChildWithName (BrowserIdentifiers::metaDataID);

        if (pendingNodeUpdates.fetch_sub (served) == served)
            return;
    }
}

void KwJuce_UniversalPatchManager::currentPatchEdited()
{
    if (currentPatch.isValid())
        publishedPatch.publish (currentPatch);
}

juce::ValueTree KwJuce_UniversalPatchManager::createPatchTemplate()
{
    juce::ValueTree metadata (BrowserIdentifiers::metaDataID);

    for (const auto* id : { &BrowserIdentifiers::nameID, &BrowserIdentifiers::authorID,
                            &BrowserIdentifiers::collectionID, &BrowserIdentifiers::notesID,
                            &BrowserIdentifiers::categoryID, &BrowserIdentifiers::typesID,
                            &BrowserIdentifiers::timbresID })
        metadata.setProperty (*id, juce::String(), nullptr);

    metadata.setProperty (BrowserIdentifiers::favID, "0", nullptr);
    metadata.setProperty (BrowserIdentifiers::instrumentID, "Ulka", nullptr);

    juce::ValueTree patch (PatchTreeIds::patch);
    patch.appendChild (metadata, nullptr);
    patch.appendChild (juce::ValueTree (BrowserIdentifiers::paramDataID), nullptr);
    return patch;
}

juce::ValueTree KwJuce_UniversalPatchManager::getParameterDataFromTreeState()
{
    // Taken under the state's lock, with pending values written in.
    auto data = parameters.copyState();

    for (auto child : data)
    {
        if (auto* param = parameters.getParameter (child.getProperty (PatchTreeIds::id).toString()))
        {
            const auto plain = static_cast<float> (static_cast<double> (child.getProperty (PatchTreeIds::value)));
            child.setProperty (PatchTreeIds::value, static_cast<double> (param->convertTo0to1 (plain)), nullptr);
        }
    }

    return data;
}

void KwJuce_UniversalPatchManager::restoreParameters (juce::ValueTree parameterData)
{
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;

    for (const auto child : parameterData)
    {
        auto* param = parameters.getParameter (child.getProperty (PatchTreeIds::id).toString());

        if (param == nullptr)
            continue;

        const auto value = static_cast<float> (static_cast<double> (child.getProperty (PatchTreeIds::value)));
        param->setValue (value);
        param->sendValueChangedMessageToListeners (value);
    }
}
