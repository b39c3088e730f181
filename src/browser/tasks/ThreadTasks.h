#pragma once

#include "browser/tasks/KwJuce_AlertWithThread.h"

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
class RenameCollectionTask : public FunctionTask
{
public:
    explicit RenameCollectionTask (KwJuce_ZUZ_AlertManager& alertManager);

    // Set before each launch, while no run is in progress; read by the worker.
    juce::String newName, oldName;
    // Set by the worker at its start, read by the completion.
    juce::ValueTree treeCopy;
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
