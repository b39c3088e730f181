#include "patchstore/ULKA_PatchManager.h"

#include "params/KwAudioParameters.h"
#include "params/ParameterSuffix.h"
#include "patchstore/BrowserIdentifiers.h"
#include "params/StateIdentifiers.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "patchstore/SafeXml.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_set>

ULKA_PatchManager::ULKA_PatchManager (juce::AudioProcessorValueTreeState& state, juce::ValueTree& instanceState,
                                      Locations locations)
    : KwJuce_UniversalPatchManager (state,
                                    std::move (locations.patchFolders),
                                    std::move (locations.defaultPatchFolders),
                                    std::move (locations.userSettingsFile),
                                    std::move (locations.libraryFile)),
      perInstanceState (instanceState),
      patchSlotFile (std::move (locations.patchSlotFile))
{
    collectStoredParameters();

    // Later scans also index presets of the earlier version.
    library->setWildcard ("*.xml;*.aupreset");

    // Presets of the earlier version go to the library's legacy list instead
    // of being read as patches.
    isLegacyFile = [] (juce::File file) { return isLegacyPresetFile (file); };

    readPatchSlotFile();

    perInstanceState.addListener (this);
    publishInstanceState();

    parameters.state.addListener (&sectionLocks);
}

ULKA_PatchManager::~ULKA_PatchManager()
{
    parameters.state.removeListener (&sectionLocks);
    perInstanceState.removeListener (this);
    writePatchSlotFile();
}

//==============================================================================
// The patch-slot file.

const juce::Identifier ULKA_PatchManager::patchSlotsType { "PresetBrowser" };

namespace
{
const juce::Identifier slotButtonType { "Button" };

// The factory patches the four slot buttons recall on a first start.
const char* const factorySlotPatches[] {
    "/Presets/Alpha Patches V2/Standing On The Shoulders Of Giants V2.xml",
    "/Presets/Alpha Patches V2/Valdrenic Poly V2.xml",
    "/Presets/Alpha Patches V2/Distant Lights V2.xml",
    "/Presets/Alpha Patches V2/Beauty Gongs in C V2.xml",
};
}

juce::ValueTree ULKA_PatchManager::createDefaultPatchSlots()
{
    juce::ValueTree slots (patchSlotsType);
    const auto factoryRoot = Paths::getPathToMasterPresetsFolder();
    int number = 1;

    for (const auto* suffix : factorySlotPatches)
    {
        juce::ValueTree button (slotButtonType);
        button.setProperty (BrowserIdentifiers::nameID, "m" + juce::String (number++), nullptr);
        button.setProperty (BrowserIdentifiers::pathID, factoryRoot + suffix, nullptr);
        slots.appendChild (button, nullptr);
    }

    return slots;
}

void ULKA_PatchManager::readPatchSlotFile()
{
    juce::ValueTree slots;

    if (patchSlotFile != juce::File() && patchSlotFile.existsAsFile())
    {
        // Only a slot node is taken. Anything else must not reach the
        // parameter state, where it would be saved inside every patch; the
        // file is then replaced by the factory slots when the manager closes.
        if (const auto xml = SafeXml::parseFile (patchSlotFile))
            if (xml->hasTagName (patchSlotsType.toString()))
                slots = juce::ValueTree::fromXml (*xml);
    }

    if (! slots.isValid())
        slots = createDefaultPatchSlots();

    // A node already present (none at construction) is refilled, never doubled.
    auto node = parameters.state.getOrCreateChildWithName (patchSlotsType, nullptr);
    node.copyPropertiesAndChildrenFrom (slots, nullptr);
}

void ULKA_PatchManager::writePatchSlotFile() const
{
    if (patchSlotFile == juce::File())
        return;

    const auto slots = parameters.state.getChildWithName (patchSlotsType);

    if (! slots.isValid())
        return;

    if (const auto xml = slots.createXml())
        AtomicFileWriter::write (patchSlotFile, [&xml] (juce::OutputStream& out)
        {
            xml->writeTo (out);
            return true;
        });
}

//==============================================================================
// Applying a patch with the module and section locks.

namespace
{
const juce::Identifier moduleSnapshotType { "TavoState" };
const juce::Identifier sequencerSnapshotType { "SequencerState" };
const juce::Identifier fxSnapshotType { "FXState" };

constexpr int numModules = 8;
constexpr int singleModuleEditMode = 1;

// Sets a parameter the way an edit does, without a gesture: every listener
// (engine parameter, editor, host) hears of it.
void setNotifying (juce::RangedAudioParameter& param, float normalisedValue)
{
    param.setValue (normalisedValue);
    param.sendValueChangedMessageToListeners (normalisedValue);
}

// A stored plain value; text that is no number, and non-finite numbers from a
// damaged file, read as 0.
float readPlainValue (const juce::var& value)
{
    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? static_cast<float> (number) : 0.0f;
}

template <size_t N>
void appendListed (juce::StringArray& ids, const std::array<juce::String, N>& list, const juce::String& prefix = {})
{
    for (const auto& entry : list)
        if (entry != ParameterSuffix::deactivated)
            ids.add (prefix + entry);
}

// "id" of a "voice" node matches module n as the text "n" or as the number n.
bool namesModule (const juce::var& id, int moduleNumber)
{
    if (id.isString())
        return id.toString() == juce::String (moduleNumber);

    if (id.isInt() || id.isInt64() || id.isDouble())
        return static_cast<double> (id) == static_cast<double> (moduleNumber);

    return false;
}
}

bool ULKA_PatchManager::isModuleLocked (int moduleNumber) const
{
    // The published copy: a host restore may replace the tree meanwhile.
    for (const auto& child : getPublishedInstanceState())
        if (namesModule (child.getProperty (PatchTreeIds::id), moduleNumber))
            return static_cast<bool> (child.getProperty (Constants::StateNodes::TavoLock));

    return false;
}

bool ULKA_PatchManager::isSectionLocked (const juce::Identifier& lockNode) const
{
    if (lockNode == Constants::StateNodes::SequencerLockState)
        return sectionLocks.sequencer.load();

    if (lockNode == Constants::StateNodes::FXLockState)
        return sectionLocks.effects.load();

    return false;
}

void ULKA_PatchManager::SectionLocks::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != Constants::StateNodes::LockState)
        return;

    if (node.hasType (Constants::StateNodes::SequencerLockState))
        sequencer.store (static_cast<bool> (node.getProperty (property)));
    else if (node.hasType (Constants::StateNodes::FXLockState))
        effects.store (static_cast<bool> (node.getProperty (property)));
}

juce::ValueTree ULKA_PatchManager::takeSnapshot (const juce::Identifier& type, const juce::StringArray& ids) const
{
    juce::ValueTree snapshot (type);

    for (const auto& id : ids)
    {
        if (auto* param = parameters.getParameter (id))
        {
            const auto plain = static_cast<double> (param->convertFrom0to1 (param->getValue()));
            snapshot.appendChild (juce::ValueTree (PatchTreeIds::param, { { PatchTreeIds::id, id }, { PatchTreeIds::value, plain } }), nullptr);
        }
    }

    return snapshot;
}

void ULKA_PatchManager::setParamValuesFromState (juce::ValueTree snapshot)
{
    for (const auto& child : snapshot)
        if (auto* param = parameters.getParameter (child.getProperty (PatchTreeIds::id).toString()))
            setNotifying (*param, param->convertTo0to1 (readPlainValue (child.getProperty (PatchTreeIds::value))));
}

bool ULKA_PatchManager::restoreHostParameters (const juce::ValueTree& parameterData, KwJuce_UniversalPatchManager::Listener& owner, int waitMs)
{
    std::unique_lock<std::recursive_timed_mutex> applying (applyLock, std::defer_lock);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applying.lock();
    }
    else
    {
        // Tried in short steps rather than with try_lock_for: this
        // toolchain's thread sanitizer misses a lock taken by the timed wait
        // and reports its release.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs);

        while (! applying.try_lock())
        {
            if (std::chrono::steady_clock::now() >= due)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const juce::ScopedValueSetter<const ULKA_PatchManager*> exact (hostStateRestoredOnThisThread, this);
    owner.prePatchChange (this);
    restoreParameters (parameterData);
    owner.patchApplied (this);
    return true;
}

void ULKA_PatchManager::restoreParameters (juce::ValueTree parameterData)
{
    namespace PS = ParameterSuffix;

    // A host restore brings back the project as it was saved; a patch keeps
    // what belongs to the instance.
    const bool exact = isRestoringHostState();

    // Single-module editing while the values go in: no group or offset link
    // may carry one module's value to the others.
    auto* editMode = parameters.getParameter (PS::Global::EditMode);

    if (editMode != nullptr)
        setNotifying (*editMode, editMode->convertTo0to1 (static_cast<float> (singleModuleEditMode)));

    // Everything the locks keep, taken before anything changes.
    std::vector<juce::ValueTree> kept;

    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
    {
        if (! isModuleLocked (moduleNumber))
            continue;

        juce::StringArray ids;
        appendListed (ids, PS::TAVO::tavoParameterList, "voice" + juce::String (moduleNumber));
        kept.push_back (takeSnapshot (moduleSnapshotType, ids));
    }

    if (! exact)
        kept.push_back (takeSnapshot (PatchTreeIds::param, { PS::Global::UpperModuleLock, PS::Global::LowerModuleLock }));

    if (isSectionLocked (Constants::StateNodes::SequencerLockState))
    {
        juce::StringArray ids;
        appendListed (ids, PS::Sequencer::seqParameterList);
        kept.push_back (takeSnapshot (sequencerSnapshotType, ids));
    }

    if (isSectionLocked (Constants::StateNodes::FXLockState))
    {
        juce::StringArray ids;
        appendListed (ids, PS::Delay::delayParameterList);
        appendListed (ids, PS::Reverb::reverbParameterList);
        kept.push_back (takeSnapshot (fxSnapshotType, ids));
    }

    // The user's tuning and the meta parameters (module locks, group solo
    // and mute) belong to the instance, not to the patch: neither the reset
    // nor the patch touches them. A project restore brings them back too.
    const auto patchLeavesAlone = [exact] (const juce::RangedAudioParameter& param)
    {
        return ! exact && (param.isMetaParameter() || param.paramID == PS::Global::GlobalTune);
    };

    // Parameters the patch does not name go to their defaults.
    std::unordered_set<juce::String> named;

    for (const auto& child : parameterData)
        named.insert (child.getProperty (PatchTreeIds::id).toString());

    for (auto* param : everyParameter)
        if (named.count (param->paramID) == 0 && ! patchLeavesAlone (*param))
            setNotifying (*param, param->getDefaultValue());

    // The patch, in its own order; a repeated id is applied again and the
    // last one wins.
    juce::RangedAudioParameter* patchEditMode = nullptr;
    int patchEditModeValue = 0;

    for (const auto& child : parameterData)
    {
        auto* param = parameters.getParameter (child.getProperty (PatchTreeIds::id).toString());

        if (param == nullptr || patchLeavesAlone (*param))
            continue;

        if (param == editMode)
        {
            patchEditMode = param;
            // Clamped before the conversion: a damaged or older file may hold
            // any number here, and one outside int's range has no int value.
            const auto& range = param->getNormalisableRange();
            patchEditModeValue = static_cast<int> (juce::jlimit (range.start, range.end,
                                                                 readPlainValue (child.getProperty (PatchTreeIds::value))));
            continue;
        }

        if (! child.hasProperty (PatchTreeIds::value))
            continue;

        setNotifying (*param, param->convertTo0to1 (readPlainValue (child.getProperty (PatchTreeIds::value))));
    }

    for (auto& snapshot : kept)
        setParamValuesFromState (snapshot);

    // Last, so that no module value above went through an offset link.
    if (patchEditMode != nullptr)
        setNotifying (*patchEditMode, patchEditMode->convertTo0to1 (static_cast<float> (patchEditModeValue)));
}

//==============================================================================
// Capturing the parameter values.

void ULKA_PatchManager::collectStoredParameters()
{
    for (const auto& child : parameters.state)
    {
        if (! child.hasType (PatchTreeIds::param))
            continue;

        auto* param = parameters.getParameter (child.getProperty (PatchTreeIds::id).toString());

        if (param == nullptr)
            continue;

        everyParameter.push_back (param);

        if (dynamic_cast<Kw_AudioParameterPlaceholder*> (param) == nullptr)
            storedParameters.push_back (param);
    }
}

juce::ValueTree ULKA_PatchManager::getParameterDataFromTreeState()
{
    // Nothing is announced here. An announcement of a value the links set
    // silently would reach the module's engine parameter as an edit and, in
    // group or offset mode, move the other modules; and on a host's thread
    // it could overtake a newer automation value.
    juce::ValueTree data (BrowserIdentifiers::paramDataID);

    for (auto* param : storedParameters)
    {
        const auto plain = static_cast<double> (param->convertFrom0to1 (param->getValue()));
        data.appendChild (juce::ValueTree (PatchTreeIds::param, { { PatchTreeIds::id, param->paramID },
                                                                  { PatchTreeIds::value, plain } }),
                          nullptr);
    }

    return data;
}

juce::ValueTree ULKA_PatchManager::createPatchTemplateWithDefaultParameters()
{
    auto patch = createPatchTemplate();
    auto data = patch.getChildWithName (BrowserIdentifiers::paramDataID);

    for (auto* param : storedParameters)
    {
        const auto plain = static_cast<double> (param->convertFrom0to1 (param->getDefaultValue()));
        data.appendChild (juce::ValueTree (PatchTreeIds::param, { { PatchTreeIds::id, param->paramID },
                                                                  { PatchTreeIds::value, plain } }),
                          nullptr);
    }

    return patch;
}
