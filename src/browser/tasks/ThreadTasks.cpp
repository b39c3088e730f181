/*
 * Gathers a collection rename's work on the message thread, then splits it between a worker and a
 * completion. FunctionTask hands the worker body and completion to function objects its holder
 * installs. RenameCollectionTask::start records the matching nodes and their paths in parallel
 * vectors. rewriteFiles, on the worker, sets one flag per path. applyToLibrary later reads those
 * flags to update the nodes or report the paths.
 */
#include "browser/tasks/ThreadTasks.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

namespace ThreadTasks
{
FunctionTask::FunctionTask (const juce::String& taskTitle, KwJuce_ZUZ_AlertManager& manager)
    : KwJuce_AlertWithThread (taskTitle, true, false, 3000, {}, manager)
{
}

// The cancel flag is ignored: the completion runs after a finished run and after a stopped one
// alike, so a holder that cares reads wasCancelled.
void FunctionTask::threadComplete (bool)
{
    if (completionFunction)
        completionFunction();
}

RenameCollectionTask::RenameCollectionTask (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("RENAMING...", manager) {}

bool RenameCollectionTask::start (const juce::ValueTree& library, const juce::ValueTree& guiProperties,
                                  const juce::String& newCollection, const juce::String& oldCollection)
{
    if (isRunInProgress())
        return false;

    newName = newCollection;
    oldName = oldCollection;
    treeCopy = guiProperties.createCopy();

    paths.clear();
    nodes.clear();

    // Only the library's direct children are visited, and the match is an exact string comparison.
    for (const auto& node : library)
    {
        if (node[BrowserIdentifiers::collectionID].toString() == oldName)
        {
            nodes.push_back (node);
            paths.push_back (node[BrowserIdentifiers::pathID].toString());
        }
    }

    // All flags start at 0, so a file the worker never reaches (stopped early, relative path) is
    // reported as failed.
    rewritten.assign (paths.size(), 0);
    progress = 0.0;
    launchThread (5);
    return true;
}

void RenameCollectionTask::rewriteFiles()
{
    const auto total = paths.size();

    for (size_t i = 0; i < total; ++i)
    {
        if (threadShouldExit())
            return;

        // Only an absolute path names a file; anything else would be taken
        // relative to wherever the host happens to run.
        if (juce::File::isAbsolutePath (paths[i]))
        {
            const auto result = KwJuce_UniversalPatchManager::rewritePatchMetadata (
                juce::File (paths[i]),
                [this] (juce::ValueTree& metadata) { metadata.setProperty (BrowserIdentifiers::collectionID, newName, nullptr); });

            rewritten[i] = result.wasOk() ? 1 : 0;
        }

        // Counted for skipped files too: with 4 paths the bar reads 0.25, 0.5, 0.75, 1.0; total is
        // at least 1 inside the loop.
        progress = static_cast<double> (i + 1) / static_cast<double> (total);
    }
}

juce::StringArray RenameCollectionTask::applyToLibrary()
{
    juce::StringArray failed;

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = nodes[i];

        if (rewritten[i] != 0)
        {
            // A node removed meanwhile has no parent; it is left alone and not reported as failed.
            if (node.getParent().isValid())
                node.setProperty (BrowserIdentifiers::collectionID, newName, nullptr);
        }
        else
        {
            failed.add (paths[i]);
        }
    }

    return failed;
}

RefreshPatchesClass::RefreshPatchesClass (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("REFRESHING...", manager) {}

ScanLegacyPatchesClass::ScanLegacyPatchesClass (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("CONVERTING...", manager) {}
}
