#include "editor/strip/KwJuce_ULKA_PatchRecallButton.h"

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::Identifier currentPatchType { "Patch" };
const juce::Identifier initProperty { "init" };

ULKA_PatchManager* patchManagerOf (juce::AudioProcessorValueTreeState& state)
{
    auto* processor = dynamic_cast<UlkaAudioProcessor*> (&state.processor);
    return processor != nullptr ? &processor->getPatchManager() : nullptr;
}
}

KwJuce_ULKA_PatchRecallButton::KwJuce_ULKA_PatchRecallButton (juce::AudioProcessorValueTreeState& state, juce::String slot)
    : parameterState (state),
      patchManager (patchManagerOf (state)),
      slotID (std::move (slot)),
      stateTree (state.state)
{
    toggle = false;
    slotsNode = stateTree.getChildWithName (ULKA_PatchManager::patchSlotsType);
    slotNode = slotsNode.getChildWithProperty (BrowserIdentifiers::nameID, slotID);
    setMappedPatch (slotNode[BrowserIdentifiers::pathID].toString());
}

KwJuce_ULKA_PatchRecallButton::~KwJuce_ULKA_PatchRecallButton() = default;

void KwJuce_ULKA_PatchRecallButton::setMappedPatch (juce::String path)
{
    mappedPatchPath = std::move (path);
    const auto fileName = mappedPatchPath.fromLastOccurrenceOf ("/", false, false);
    const auto extension = fileName.indexOfIgnoreCase (".xml");
    mappedPatchName = extension < 0 ? fileName : fileName.substring (0, extension);
}

void KwJuce_ULKA_PatchRecallButton::mouseDown (const juce::MouseEvent&)
{
    if (locked || learnMode)
        return;

    pressed = true;
    repaint();
}

void KwJuce_ULKA_PatchRecallButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;

    if (e.mods.isAltDown())
    {
        storeCurrentPatch();
    }
    else if (! learnMode)
    {
        setValue (value == 1.0f ? 0.0f : 1.0f);

        const juce::Component::BailOutChecker checker (this);

        if (valueCallback)
            valueCallback (value);

        if (checker.shouldBailOut())
            return;

        // Loading the patch may tear the editor down (a host can replace it).
        if (patchManager != nullptr)
            patchManager->getLibrary().selectPatch (mappedPatchName, true);

        if (checker.shouldBailOut())
            return;

        handleAsyncUpdate();

        if (checker.shouldBailOut())
            return;
    }

    repaint();
}

void KwJuce_ULKA_PatchRecallButton::storeCurrentPatch()
{
    // With no current patch there is nothing to store; overwriting the slot
    // with an empty path would only lose what the user put there.
    if (patchManager == nullptr || patchManager->currentPatchFile.isEmpty())
        return;

    setMappedPatch (patchManager->currentPatchFile);

    // Looked up afresh: a restored slot file replaces the slot nodes.
    slotsNode = stateTree.getChildWithName (ULKA_PatchManager::patchSlotsType);
    slotNode = slotsNode.getChildWithProperty (BrowserIdentifiers::nameID, slotID);

    if (slotNode.isValid())
        slotNode.setProperty (BrowserIdentifiers::pathID, mappedPatchPath, nullptr);

    if (const auto written = writePatchSlotFile(); written.failed() && onStoreFailed != nullptr)
        onStoreFailed (written.getErrorMessage());
}

juce::Result KwJuce_ULKA_PatchRecallButton::writePatchSlotFile() const
{
    if (! slotsNode.isValid())
        return juce::Result::ok();

    auto copy = slotsNode.createCopy();
    auto current = copy.getChildWithName (currentPatchType);

    if (current.isValid())
        current.removeProperty (initProperty, nullptr);

    const auto xml = copy.createXml();

    // A failed write leaves the old file whole; the slot itself has changed
    // and the patch manager writes the file again when it closes.
    return AtomicFileWriter::tryWrite (patchManager->patchSlotFile, [&xml] (juce::OutputStream& out)
    {
        if (xml == nullptr)
            return false;

        xml->writeTo (out);
        return true;
    });
}
