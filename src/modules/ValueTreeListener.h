#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace kestrow
{
// A tree listener assembled from callbacks, so that an owner need not derive
// a class for the three events it cares about (property changed, child
// added, child removed); reorders, parent changes and redirections are
// ignored. It remembers its tree, which lets it leave the tree when it dies
// and replay the tree's current state through the same code that handles
// later changes.
//
// Use: set tree, register with it (tree->addListener (&listener)), install
// the callbacks, then sendInitialUpdate if wanted. Callbacks run on the
// thread that changes the tree.
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    // Leaves the tree it was set to, if any.
    ~ValueTreeListener() override;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    // Replays the tree's own properties, in order, to this listener's
    // property callback only. When recursive, then announces every
    // descendant's properties depth first (a node's properties before its
    // children's, a child before its next sibling) as real property-change
    // notifications, which every listener of the tree hears, so owners
    // filter. Nothing when tree is null or the tree is invalid.
    void sendInitialUpdate (bool recursive);

    std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;
    // The tree listened to; not owned.
    juce::ValueTree* tree = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};
}
