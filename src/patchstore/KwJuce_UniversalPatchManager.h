#pragma once

#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/KwJuce_ZUZ_ProgChangeReciever.h"
#include "patchstore/PatchLibrary.h"
#include "patchstore/PublishedValueTree.h"
#include "patchstore/ReverseOrderListenerList.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

// Node and property names of patch trees and of the parameter state's
// "PARAM" children (one per host parameter, "id" and plain "value").
namespace PatchTreeIds
{
inline const juce::Identifier patch { "patch" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
}

// The one object through which patches reach the instrument: it owns the
// patch library, the browser settings kept in the user-settings file, the
// browser's GUI state and the current patch; it applies a patch file when the
// library selects it, and tells its listeners before and after the current
// patch changes. Message thread, except restoreState during a host state
// restore (see restoreState).
class KwJuce_UniversalPatchManager : public juce::AsyncUpdater,
                                     public PatchLibrary::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A patch is about to be applied; on the thread that applies it.
        virtual void prePatchChange (KwJuce_UniversalPatchManager*) {}
        // A patch has become the current patch; always on the message thread.
        virtual void patchChanged (KwJuce_UniversalPatchManager*) {}
        // A save rewrote the file of the current patch.
        virtual void patchOverwritten (KwJuce_UniversalPatchManager*) {}
        // Every parameter of the patch is set; on the thread that applied it,
        // before restoreState returns. Whatever prePatchChange held back may
        // go now: when the patch was applied off the message thread,
        // patchChanged comes only once a message loop runs, and an offline
        // render may have none.
        virtual void patchApplied (KwJuce_UniversalPatchManager*) {}
        // A save or overwrite could not write its file; nothing changed.
        virtual void patchSaveFailed (KwJuce_UniversalPatchManager*) {}
    };

    // Fills the metadata library from libraryFile, or, when that file is
    // missing or cannot be read as a library, by scanning folders.
    KwJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& state,
                                  juce::Array<juce::File> folders,
                                  juce::Array<juce::File> defaultFolders,
                                  juce::File userSettingsFile,
                                  juce::File libraryFile);
    ~KwJuce_UniversalPatchManager() override;

    //==============================================================================
    // Announces the current patch: patchChanged to every listener.
    void handleAsyncUpdate() override;

    virtual juce::StringArray getFactoryCollectionOrder();

    // Applies a whole patch tree: prePatchChange, its "parameter_data" to the
    // parameters, patchApplied, then it becomes the current patch. On the
    // message thread patchChanged follows before this returns; on any other
    // thread it follows on the message thread, unless a later load cancels it.
    virtual void restoreState (juce::ValueTree& patch);

    // Applies a "parameter_data" tree: each child's "value" taken as a
    // normalised value of the parameter named by its "id". Nothing while the
    // parameter state's undo manager is undoing or redoing.
    virtual void restoreParameters (juce::ValueTree parameterData);

    // Library listener: loads the file named by the node's "path".
    void nodeSelected (juce::ValueTree& node) override;

    // Loads the patch file at path. A missing file, a folder, a file that does
    // not parse and XML that is not a patch with "parameter_data" change
    // nothing: no listener is called and the current patch file stays.
    virtual void handlePatchLoad (juce::String path);

    virtual void setMdlWildCard();

    // Copies patch into the long-lived current-patch tree and announces it.
    // Any thread: it is published at once (see getPublishedPatch); when two
    // threads set a patch at the same time, one of them writes the node,
    // which ends up holding the patch published last.
    void setCurrentPatch (juce::ValueTree patch);

    // The current patch as a copy that nobody changes, for readers on any
    // thread without a lock (a host saving its project while a patch loads);
    // invalid until the first patch. The long-lived node itself belongs to
    // the thread that sets patches.
    juce::ValueTree getPublishedPatch() const { return publishedPatch.read(); }

    // After an edit made straight to the current patch's node (its metadata,
    // on the message thread): publishes the node as it now stands.
    void currentPatchEdited();

    // A patch tree with empty metadata and an empty "parameter_data".
    juce::ValueTree createPatchTemplate();

    // The parameter values a patch or a host chunk stores. This version: a
    // copy of the whole parameter-state tree with each named parameter's
    // "value" in normalised form; a product gives plain values instead.
    virtual juce::ValueTree getParameterDataFromTreeState();

    //==============================================================================
    // Saving. Each returns why it refused or failed; a save that does not
    // succeed changes nothing: no file, no current patch, no library node, no
    // listener call. A patch name becomes a file name only when PatchFileName
    // accepts it.

    // Writes folder/<input's "name">.xml from the current parameter values and
    // the save panel's input, makes it the current patch, enters it into the
    // library and loads it again. An existing file of that name is replaced
    // only when it is the current patch's file (a quick save) or, with
    // replaceSamePatch, when it holds the patch of that same name; anything
    // else there is never overwritten. When the current patch's file was
    // rewritten, listeners hear patchOverwritten after the reload.
    virtual juce::Result savePatch (juce::ValueTree input, juce::String folder, bool replaceSamePatch = false);

    // Quick save: rewrites the current patch's own file, whatever its file
    // name, from the current parameter values and input, whose "name" must be
    // the current patch's. Then as savePatch: the library node is replaced,
    // the patch loads again and listeners hear patchOverwritten. Refused when
    // no patch was loaded from a file or that file no longer holds a patch.
    juce::Result saveOverCurrentPatch (juce::ValueTree input);

    // Rewrites the metadata of the patch file at input's "path" from the input
    // (a library node or the save panel's input; "path" and the library's own
    // flags are not copied), keeping its parameter data, into
    // folder/<input's "name">.xml. Writes only over that same file or where
    // no file is: a file named unlike its patch gives a second file, and
    // another file of the patch's name refuses. Calls no listener and leaves
    // the current patch and the library alone.
    virtual juce::Result overwritePatch (juce::ValueTree input, juce::String folder);

    // Rewrites one patch file in place: edit changes its "metadata", the rest
    // of the file stays as it was. The file must exist and hold a "patch"
    // with "metadata"; it is replaced whole or not at all. Calls no listener
    // and leaves the current patch and the library alone.
    static juce::Result rewritePatchMetadata (const juce::File& file,
                                              const std::function<void (juce::ValueTree& metadata)>& edit);

    // Merges the save panel's input into patch's "metadata": the tag places
    // "types0".."types9" and "timbres0".."timbres9" become "a,b," lists, and
    // every non-empty property except "path" is set as text. Changes input
    // too, so callers pass a copy.
    void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree input);

    // Writes a patch tree as a patch file (XML with the default header, CR LF
    // line ends, attributes wrapped after 60 characters), whole or not at all.
    static bool writePatchFile (const juce::ValueTree& patch, const juce::File& file);

    //==============================================================================
    // Presets of the earlier version that the last library scan found.

    struct LegacyConversion
    {
        // The patch files written, in the order of the legacy list.
        juce::Array<juce::File> written;
        // One line per legacy file that gave no patch, saying why.
        juce::StringArray problems;
        // The task asked to stop before every file was converted.
        bool stopped = false;
    };

    // Writes one patch file into folder for each file of the library's legacy
    // list, then rescans the patch folders. task (may be null) hears the
    // progress and may ask to stop between files. This version converts
    // nothing: the product knows its earlier formats.
    virtual LegacyConversion convertLegacyPatches (PatchLibrary::ScanTask* task, juce::String folder)
    {
        juce::ignoreUnused (task, folder);
        return {};
    }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    KwJuce_ZUZ_MDL_Manager& getLibrary() noexcept { return *library; }

    //==============================================================================
    // Browser settings, stored in the user-settings file under "ZUZ_Props".
    juce::ValueTree progChangeSlots { "ProgChangeSlots" };
    juce::ValueTree andOrStates { "AndOrStates" };
    juce::ValueTree qsConfirmationState { "QsConfimationState" };
    juce::ValueTree progChangeOverwriteState { "ProgChangeOverwriteState" };
    juce::ValueTree patchSortState { "PatchSortState" };

    juce::UndoManager* undoManager = nullptr;

protected:
    std::unique_ptr<KwJuce_ZUZ_MDL_Manager> library;

public:
    // Created by the browser the first time it opens; never saved.
    std::shared_ptr<juce::ValueTree> browserGuiState;
    juce::File userSettingsFile;
    juce::File libraryFile;
    juce::MidiKeyboardState auditionKeyboardState;
    int auditionNote = 60;

    // Loads the patch a program-change slot names; nothing triggers it yet.
    KwJuce_ZUZ_ProgChangeReciever progChangeReceiver { progChangeSlots };

protected:
    ReverseOrderListenerList<Listener> listeners;
    juce::AudioProcessorValueTreeState& parameters;
    // Held while a patch's values go into the parameters, from prePatchChange
    // to patchApplied: loads and restores on different threads take turns
    // instead of mixing their values. The listeners it is held over may
    // reach a host, so a thread other than the message thread waits for it
    // only a short time.
    std::recursive_timed_mutex applyLock;

public:
    // Folders that library scans search; the folder panel edits it.
    juce::Array<juce::File> patchFolders;
    // The factory folder, then the user folder.
    juce::Array<juce::File> defaultPatchFolders;
    // Files found by the last library scan.
    juce::Array<juce::File> scanList;

    // Invalid until the first patch; afterwards always the same node.
    juce::ValueTree currentPatch;
    juce::ValueTree currentMetadata;
    // Absolute path of the patch file loaded or saved last.
    juce::String currentPatchFile;

    PatchLibrary::LegacyFileTest isLegacyFile;

    // "ProgChangeSlots" holds this many slots when the settings give none.
    static constexpr int numProgramChangeSlots = 128;

private:
    void readSettingsTrees();

    // Brings the long-lived node up to the patch published last.
    void takeUpPublishedPatch();

    PublishedValueTree publishedPatch;
    // Threads that asked for the node to be brought up to date and have not
    // been served yet; the first of them writes, for all.
    std::atomic<int> pendingNodeUpdates { 0 };

    // Writes patch to file, makes it the current patch and enters the file
    // as written into the library; the common end of both saves.
    juce::Result writeSavedPatch (juce::ValueTree patch, const juce::File& file, const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_UniversalPatchManager)
};
