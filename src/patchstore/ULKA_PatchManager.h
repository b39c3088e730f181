#pragma once

#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/LegacyStateConverter.h"

#include <atomic>
#include <vector>

// Ulka's patch manager: applies patches with the module and section locks
// respected. Holds a reference to the processor's per-instance tree, whose
// "voice" nodes carry the module locks; the tree must outlive the manager.
class ULKA_PatchManager : public KwJuce_UniversalPatchManager,
                          private juce::ValueTree::Listener
{
public:
    // Where the manager's files and folders are. Empty files are never read:
    // the settings trees then take their defaults and the library starts
    // from the (possibly empty) patch folders.
    struct Locations
    {
        juce::Array<juce::File> patchFolders;
        juce::Array<juce::File> defaultPatchFolders;
        juce::File userSettingsFile;
        juce::File libraryFile;
        // The patch-slot file "presets.xml": read at construction (the four
        // factory slots when it has no path, is missing or holds no slots),
        // written at destruction.
        juce::File patchSlotFile;
    };

    ULKA_PatchManager (juce::AudioProcessorValueTreeState& state, juce::ValueTree& perInstanceState,
                       Locations locations);
    ~ULKA_PatchManager() override;

    // Applies a patch's "parameter_data" (plain values) with the locks
    // respected: locked modules, the two group lock switches and locked
    // sequencer or effect sections end with the values they had before;
    // parameters the patch lacks go to their defaults, except "GlobalTune"
    // and the meta parameters, which a patch never changes; "EditMode" is
    // set from the patch last. Runs on the caller's thread.
    void restoreParameters (juce::ValueTree parameterData) override;

    // A host state restore's values: restoreParameters, but exact.
    // "GlobalTune", the meta parameters and the two group lock switches take
    // the data's values too (or their defaults when it lacks them). Locked
    // modules and locked sections still keep their values. Of the listeners
    // only owner hears prePatchChange and patchApplied: the others belong to
    // the message thread, and the patch node is not touched (the caller
    // makes the patch current where that node's readers are). Any thread.
    // False, with nothing changed, when a load on another thread does not
    // end within waitMs (it may be waiting for a host that waits for this
    // thread); the message thread always applies.
    bool restoreHostParameters (const juce::ValueTree& parameterData, KwJuce_UniversalPatchManager::Listener& owner, int waitMs);
    // True while restoreHostParameters applies its values on the calling
    // thread: listeners called meanwhile can tell a host restore from a patch
    // load. False on every other thread, also while this manager restores on
    // one of them, so a change made meanwhile elsewhere is never taken for
    // the restore's.
    bool isRestoringHostState() const noexcept { return hostStateRestoredOnThisThread == this; }

    // Sets every parameter named by a child's "id" to the child's plain
    // "value", with notification. Unknown ids are skipped.
    void setParamValuesFromState (juce::ValueTree snapshot);

    // A "parameter_data" tree of one "PARAM" ("id", then the plain "value" as
    // a double) per parameter that is not a placeholder, in the order of the
    // parameter state's children, taken from the parameters themselves, so
    // that values the engine's links set without notification are included.
    // Only reads: no listener hears of it and no parameter or module changes,
    // whatever the edit mode. Any thread; the host's state writer calls it
    // on the host's.
    juce::ValueTree getParameterDataFromTreeState() override;

    // A patch template whose "parameter_data" holds every such parameter at
    // its default (plain) value. Any thread; reads no parameter's value.
    juce::ValueTree createPatchTemplateWithDefaultParameters();

    // True for a preset of the earlier version: an ".aupreset" file (any
    // letter case) holding at least one readable record, or an ".xml" file
    // whose root is exactly "savedParams" with 9 or more child elements.
    // Installed as the library scans' legacy-file test. Any thread.
    static bool isLegacyPresetFile (const juce::File& file);

    // Each legacy file becomes a patch of the default values with the
    // file's values in place, named after the file (without its extension)
    // in the collection "User". A name the library already holds, or whose
    // file already exists in folder, gets " (1)", " (2)", ... until both are
    // free; the file is named after that final name, so no file is ever
    // written over. A name that could not be a file name leaves its file
    // unconverted. An empty folder means the default user patch folder. The
    // closing rescan always runs to its end, a stop request notwithstanding,
    // so the library ends up matching the folders.
    LegacyConversion convertLegacyPatches (PatchLibrary::ScanTask* task, juce::String folder) override;

    juce::ValueTree& perInstanceState;
    const juce::File patchSlotFile;

    // The per-instance tree as a copy that nobody changes, for readers on any
    // thread without a lock: republished after every change of the tree, its
    // replacement by a host restore included. Invalid while the tree is.
    juce::ValueTree getPublishedInstanceState() const { return publishedInstanceState.read(); }

    // Type of the parameter state's child that holds the slot buttons.
    static const juce::Identifier patchSlotsType;

    // The four factory slots "m1".."m4", in that order.
    static juce::ValueTree createDefaultPatchSlots();

private:
    // Whatever changes in the per-instance tree, on the thread that changes it.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { publishInstanceState(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { publishInstanceState(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { publishInstanceState(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { publishInstanceState(); }
    void valueTreeRedirected (juce::ValueTree&) override { publishInstanceState(); }
    void publishInstanceState() { publishedInstanceState.publish (perInstanceState); }

    PublishedValueTree publishedInstanceState;

    // The manager whose restoreHostParameters runs on this thread, if any.
    static inline thread_local const ULKA_PatchManager* hostStateRestoredOnThisThread = nullptr;

    // The sequencer and effect sections' locks as the parameter state's lock
    // nodes hold them, for restores on any thread: the nodes themselves are
    // the message thread's.
    struct SectionLocks : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
        std::atomic<bool> sequencer { false }, effects { false };
    };

    SectionLocks sectionLocks;

    // Reads the earlier version's presets; the same one for every thread.
    const LegacyStateConverter legacyConverter { parameters };

    // The "savedParams" tree of a legacy file; invalid for anything else.
    juce::ValueTree readLegacyTree (const juce::File& file) const;
    // Sets metadata's "name" to the first free variant of name and gives its
    // file in folder, or says why no such file can be made.
    juce::Result findFreePatchName (juce::ValueTree& metadata, const juce::String& folder,
                                    const juce::String& name, juce::File& target);

    // The parameters a patch stores. Taken once: the state's "PARAM" children
    // never change after the parameter state is built, and walking the tree
    // itself from a host's thread would race with the message thread.
    std::vector<juce::RangedAudioParameter*> storedParameters;
    // Every parameter of a "PARAM" child, placeholders too, in the same order.
    std::vector<juce::RangedAudioParameter*> everyParameter;

    void readPatchSlotFile();
    void writePatchSlotFile() const;

    // The plain values of the named parameters, as "PARAM" children of a tree
    // of the given type.
    juce::ValueTree takeSnapshot (const juce::Identifier& type, const juce::StringArray& ids) const;
    bool isModuleLocked (int moduleNumber) const;
    bool isSectionLocked (const juce::Identifier& lockNode) const;
    void collectStoredParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchManager)
};
