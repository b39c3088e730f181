#pragma once

#include <string>
#include <vector>

class SimpleParam;

// One recorded parameter edit.
struct ParamEdit
{
    SimpleParam* param = nullptr;
    float previousValue = 0.0f;
    float newValue = 0.0f;
};

// A named group of edits made as one user action.
struct ParamEditBatch
{
    std::vector<ParamEdit> edits;
    std::string name;
};

// Groups parameter edits into named batches, oldest first.
class SimpleUndo
{
public:
    // on: opens a batch named name, unless the newest batch has that name and
    // already holds more than one edit, which then goes on collecting.
    // off: gives the newest batch that name (nothing to name when no batch
    // was ever opened).
    void setBatchMode (bool on, std::string name);

    std::vector<ParamEditBatch> batches;
    bool batchMode = false;
};
