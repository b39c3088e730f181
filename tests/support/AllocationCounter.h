#pragma once

#include <cstddef>

namespace ulka::test
{
// Counts heap allocations made on the calling thread while an instance is alive.
// Used to show that real-time code paths never allocate.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
}
