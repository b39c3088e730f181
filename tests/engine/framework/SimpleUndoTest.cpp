/*
 * Checks SimpleUndo's batch naming. Opening a batch adds a new named batch unless the newest one
 * has the same name and holds more than one edit. Closing leaves batch mode and renames the newest
 * batch, and it does nothing when there are no batches.
 */
#include "engine/framework/SimpleUndo.h"

#include <gtest/gtest.h>

namespace
{
// Lists the batch names in order, for whole-list comparison.
std::vector<std::string> names (const SimpleUndo& undo)
{
    std::vector<std::string> result;
    for (const auto& batch : undo.batches)
        result.push_back (batch.name);
    return result;
}
}

TEST (SimpleUndo, OpeningABatchOnlyReusesANamesakeThatHoldsSeveralEdits)
{
    SimpleUndo undo;
    EXPECT_FALSE (undo.batchMode);

    undo.setBatchMode (true, "Seq Reset Gate");
    EXPECT_TRUE (undo.batchMode);
    undo.setBatchMode (true, "Seq Reset Gate"); // empty batches are never reused
    EXPECT_EQ (names (undo), (std::vector<std::string> { "Seq Reset Gate", "Seq Reset Gate" }));

    // Edits are resized by hand to give the newest batch a number of edits without recording any.
    undo.batches.back().edits.resize (2);
    undo.setBatchMode (true, "Seq Reset Gate");
    EXPECT_EQ (undo.batches.size(), 2u);

    undo.batches.back().edits.resize (1);
    undo.setBatchMode (true, "Seq Reset Gate"); // one edit is not enough
    EXPECT_EQ (undo.batches.size(), 3u);

    undo.batches.back().edits.resize (5);
    undo.setBatchMode (true, "Seq Reset Vel"); // another name always opens a new one
    EXPECT_EQ (undo.batches.size(), 4u);
}

TEST (SimpleUndo, ClosingNamesTheNewestBatchAndToleratesNoBatch)
{
    SimpleUndo undo;
    undo.setBatchMode (false, "Seq Reset Swing"); // closing before any opening
    EXPECT_TRUE (undo.batches.empty());
    EXPECT_FALSE (undo.batchMode);

    undo.setBatchMode (true, "Seq Reset Vel");
    undo.setBatchMode (true, "Seq Reset Swing");
    // Closing renames the newest batch, so "Seq Reset Swing" becomes "Renamed".
    undo.setBatchMode (false, "Renamed");
    EXPECT_FALSE (undo.batchMode);
    EXPECT_EQ (names (undo), (std::vector<std::string> { "Seq Reset Vel", "Renamed" }));
}
