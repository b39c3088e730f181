#pragma once

#include "browser/tasks/KwJuce_AlertWithThread.h"

#include <vector>

// The browser's background tasks. Each forwards its worker body and its
// completion to two function objects that its holder installs; a holder
// whose worker needs copies of what it reads (folder list, save location,
// names) installs, right before each launch, a body that captures them.
namespace ThreadTasks
{
// A task whose worker and completion are function objects: the worker body is
// taken at each launch, the completion runs whatever the cancel flag says.
class FunctionTask : public KwJuce_AlertWithThread
{
public:
    // A progress bar, no button, 3000 ms before a stop's wait is logged.
    FunctionTask (const juce::String& title, KwJuce_ZUZ_AlertManager& alertManager);

    void threadComplete (bool wasCancelled) override;

    std::function<void()> runFunction;
    std::function<void()> completionFunction;

protected:
    std::function<void()> takeWorkerBody() override { return runFunction; }
};

// "RENAMING...": rewrites the patch files of a renamed collection.
//
// Everything the worker reads is taken on the message thread when the run
// starts: the paths of the patch files of the old collection and a copy of
// the browser state. The worker only rewrites those files; the library's
// nodes, which the browser's lists watch, change in the completion, on the
// message thread, and only where the file was rewritten.
class RenameCollectionTask : public FunctionTask
{
public:
    explicit RenameCollectionTask (KwJuce_ZUZ_AlertManager& alertManager);

    // Message thread. Takes the nodes of library whose "collection" is
    // oldName (exactly, case and all) and a copy of guiProperties, then
    // launches the run. Does nothing, returning false, while a run is in
    // progress.
    bool start (const juce::ValueTree& library, const juce::ValueTree& guiProperties,
                const juce::String& newCollection, const juce::String& oldCollection);

    // Worker body: sets "collection" to newName in each file taken at the
    // start, in place; stops between files when the thread is asked to exit.
    void rewriteFiles();

    // Completion, message thread: gives every node whose file was rewritten
    // the new "collection" and returns the files that could not be rewritten
    // (their nodes keep the old name, as their files do). Nodes that have
    // left the library meanwhile are skipped.
    juce::StringArray applyToLibrary();

    // Set by start, while no run is in progress; read by the worker.
    juce::String newName, oldName;
    // The browser state as it was at the start; read by the completion.
    juce::ValueTree treeCopy;

private:
    // One per node of the old collection; the worker reads only the paths
    // and writes only the flags, the message thread reads the flags after
    // the worker has ended.
    std::vector<juce::String> paths;
    std::vector<char> rewritten;
    std::vector<juce::ValueTree> nodes;
};

// "REFRESHING...": rescans the patch folders.
class RefreshPatchesClass : public FunctionTask
{
public:
    explicit RefreshPatchesClass (KwJuce_ZUZ_AlertManager& alertManager);
};

// "CONVERTING...": converts the legacy patches the last rescan found.
class ScanLegacyPatchesClass : public FunctionTask
{
public:
    explicit ScanLegacyPatchesClass (KwJuce_ZUZ_AlertManager& alertManager);
};
}
