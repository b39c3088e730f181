#include "engine/framework/EngineParameterQueue.h"

#include "engine/framework/SimpleParam.h"

int drainEngineParameterQueue (EngineParameterQueue& queue, EngineParameterDrainBuffer& scratch)
{
    // Take a snapshot first: what the loop queues again belongs to the next block.
    const int count = queue.popAll (scratch);

    for (int i = 0; i < count; ++i)
    {
        auto* param = scratch[static_cast<std::size_t> (i)];

        if (param == nullptr)
            continue;

        if (param->callback)
            param->callback (param->getValue());

        if (param->stepsRemaining > 0 && param->changeHook)
            param->changeHook();
    }

    return count;
}
