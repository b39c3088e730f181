#include "browser/tasks/ThreadTasks.h"

namespace ThreadTasks
{
FunctionTask::FunctionTask (const juce::String& taskTitle, KwJuce_ZUZ_AlertManager& manager)
    : KwJuce_AlertWithThread (taskTitle, true, false, 3000, {}, manager)
{
}

void FunctionTask::threadComplete (bool)
{
    if (completionFunction)
        completionFunction();
}

RenameCollectionTask::RenameCollectionTask (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("RENAMING...", manager) {}

RefreshPatchesClass::RefreshPatchesClass (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("REFRESHING...", manager) {}

ScanLegacyPatchesClass::ScanLegacyPatchesClass (KwJuce_ZUZ_AlertManager& manager) : FunctionTask ("CONVERTING...", manager) {}
}
