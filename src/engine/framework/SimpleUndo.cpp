/*
 * Tracks whether edits are being batched, and keeps the newest batch in the list named after the
 * current user action.
 */
#include "engine/framework/SimpleUndo.h"

void SimpleUndo::setBatchMode (bool on, std::string name)
{
    batchMode = on;

    if (on)
    {
        if (! batches.empty() && batches.back().name == name && batches.back().edits.size() > 1)
            return;

        batches.push_back ({ {}, std::move (name) });
        return;
    }

    if (! batches.empty())
        batches.back().name = std::move (name);
}
