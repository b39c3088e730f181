#pragma once

#include <algorithm>
#include <vector>

// Listeners called last-added first. A listener may remove itself, or others,
// during a call: the walk then goes on with the listeners that remain and
// were not yet called, as the framework's own list does. (The framework's
// list keeps an iterator's address in the list, which GCC 12 reports as a
// dangling pointer under -Werror.) One thread adds, removes and calls.
template <typename ListenerType>
class ReverseOrderListenerList
{
public:
    // Adds listener unless it is already there.
    void add (ListenerType* listener)
    {
        if (listener != nullptr && std::find (items.begin(), items.end(), listener) == items.end())
            items.push_back (listener);
    }

    void remove (ListenerType* listener)
    {
        items.erase (std::remove (items.begin(), items.end(), listener), items.end());
    }

    int size() const noexcept { return static_cast<int> (items.size()); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        for (int index = size() - 1; index >= 0; --index)
        {
            // Removals during an earlier call shortened the list.
            index = std::min (index, size() - 1);

            if (index < 0)
                break;

            callback (*items[static_cast<size_t> (index)]);
        }
    }

private:
    std::vector<ListenerType*> items;
};
