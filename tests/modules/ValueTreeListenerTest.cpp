/*
 * Checks a listener that hands value tree property changes, child additions and child removals to
 * optional callbacks, replays a tree's existing properties on request, and comes off its tree when
 * destroyed. Each test builds small trees with the helpers below, points the listener's tree
 * member at a local tree and registers it on that tree by hand. It then compares what the
 * callbacks, or a second plain listener, record against expected lists of "type.property" strings.
 */
#include "modules/ValueTreeListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Records "<node type>.<property>" for every property change it hears.
struct PropertyLog : juce::ValueTree::Listener
{
    // Appending rather than collecting into a set keeps the order and count of events, so the
    // expected arrays check both.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        entries.add (node.getType().toString() + "." + property.toString());
    }

    juce::StringArray entries;
};

// Every named property is set to 1, so only the names and their order matter to the logs.
juce::ValueTree node (const char* type, std::initializer_list<const char*> properties)
{
    juce::ValueTree tree (type);
    for (auto* p : properties)
        tree.setProperty (p, 1, nullptr);
    return tree;
}

// A root with one property, two module nodes with "id" and "lock", and a
// grandchild under the first.
juce::ValueTree moduleTree()
{
    auto root = node ("root", { "version" });
    auto first = node ("first", { "id", "lock" });
    first.appendChild (node ("grand", { "g" }), nullptr);
    root.appendChild (first, nullptr);
    root.appendChild (node ("second", { "id", "lock" }), nullptr);
    return root;
}

// The expected lists show the split: the root's own properties reach only the callback, while a
// recursive replay also covers the descendants depth first (first, grand, then second), and those
// reach every listener on the tree, the plain one included.
TEST (ValueTreeListener, InitialUpdateReplaysOwnPropertiesPrivatelyAndDescendantsToEveryone)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        bool recursive;
        juce::StringArray heardBySelf, heardByOther;
    };

    // Depth first order: first's properties, then its grandchild's, then second's.
    const juce::StringArray descendants { "first.id", "first.lock", "grand.g", "second.id", "second.lock" };
    auto ownAndDescendants = juce::StringArray ("root.version");
    ownAndDescendants.addArray (descendants);

    const Case cases[] {
        { "flat, shallow", node ("root", { "a", "b" }), false, { "root.a", "root.b" }, {} },
        { "flat, recursive", node ("root", { "a", "b" }), true, { "root.a", "root.b" }, {} },
        { "nested, shallow", moduleTree(), false, { "root.version" }, {} },
        { "nested, recursive", moduleTree(), true, ownAndDescendants, descendants },
        { "invalid tree", juce::ValueTree(), true, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy of a value tree handle refers to the same node, so the const case stays untouched
        // while this handle takes the listeners.
        auto tree = c.tree;
        PropertyLog self, other;

        // Declared after tree, so it is destroyed before the tree its pointer refers to.
        kestrow::ValueTreeListener listener;
        listener.tree = &tree;
        tree.addListener (&listener);
        // other hears only what goes through the tree's listener list, which tells a private
        // replay apart from a broadcast one.
        tree.addListener (&other);
        listener.onPropertyChanged = [&self] (juce::ValueTree& n, const juce::Identifier& p)
        { self.valueTreePropertyChanged (n, p); };

        listener.sendInitialUpdate (c.recursive);

        EXPECT_EQ (self.entries, c.heardBySelf);
        EXPECT_EQ (other.entries, c.heardByOther);
        // other dies at the end of the iteration, so it must come off the tree first; the kestrow
        // listener is left to leave on its own.
        tree.removeListener (&other);
    }

    // No tree set: nothing to replay, nothing to fail.
    kestrow::ValueTreeListener unset;
    int calls = 0;
    unset.onPropertyChanged = [&calls] (juce::ValueTree&, const juce::Identifier&) { ++calls; };
    // With tree left unset the replay has to return without calling back.
    unset.sendInitialUpdate (true);
    EXPECT_EQ (calls, 0);
}

TEST (ValueTreeListener, PassesOnTheThreeEventsItHasCallbacksForAndNoOthers)
{
    auto tree = moduleTree();
    juce::StringArray heard;

    kestrow::ValueTreeListener listener;
    listener.tree = &tree;
    tree.addListener (&listener);

    // Without callbacks every event passes unheard.
    tree.setProperty ("version", 2, nullptr);
    // Appending third at index 2 and removing it again leaves the tree as built, all while no
    // callback is set.
    tree.appendChild (node ("third", {}), nullptr);
    tree.removeChild (2, nullptr);

    listener.onPropertyChanged = [&] (juce::ValueTree& n, const juce::Identifier& p)
    { heard.add ("property " + n.getType().toString() + "." + p.toString()); };
    listener.onChildAdded = [&] (juce::ValueTree& parent, juce::ValueTree& child)
    { heard.add ("added " + child.getType().toString() + " to " + parent.getType().toString()); };
    listener.onChildRemoved = [&] (juce::ValueTree& parent, juce::ValueTree& child, int index)
    { heard.add ("removed " + child.getType().toString() + " from " + parent.getType().toString() + " at " + juce::String (index)); };

    // Child 1 is second, so this is logged as second.lock.
    tree.getChild (1).setProperty ("lock", 0, nullptr);
    tree.appendChild (node ("third", {}), nullptr);
    // Removing index 0 takes first out; the callback gets the parent, the removed child and its
    // old index 0.
    tree.removeChild (0, nullptr);

    EXPECT_EQ (heard, juce::StringArray ({ "property second.lock", "added third to root", "removed first from root at 0" }));

    // Reordering, a redirection and a new parent reach no callback.
    heard.clear();
    tree.moveChild (0, 1, nullptr);
    // Assigning another node to a handle with listeners sends a redirection event, for which there
    // is no callback.
    tree = node ("elsewhere", { "x" });

    juce::ValueTree parent ("parent");
    auto child = node ("child", {});
    parent.appendChild (child, nullptr);
    kestrow::ValueTreeListener childListener;
    childListener.tree = &child;
    child.addListener (&childListener);
    childListener.onPropertyChanged = listener.onPropertyChanged;
    childListener.onChildAdded = listener.onChildAdded;
    childListener.onChildRemoved = listener.onChildRemoved;
    // Removing child tells the child's listeners only that its parent changed; the removal itself
    // goes to parent's listeners, and parent has none.
    parent.removeChild (child, nullptr);

    EXPECT_TRUE (heard.isEmpty()) << heard.joinIntoString ("; ").toStdString();
}

TEST (ValueTreeListener, DestructionLeavesTheTree)
{
    auto tree = node ("root", { "a" });
    int calls = 0;

    {
        // Held by a unique pointer so that the closing brace ends its life at a known point.
        auto listener = std::make_unique<kestrow::ValueTreeListener>();
        listener->tree = &tree;
        tree.addListener (listener.get());
        listener->onPropertyChanged = [&calls] (juce::ValueTree&, const juce::Identifier&) { ++calls; };
        tree.setProperty ("a", 2, nullptr);
        ASSERT_EQ (calls, 1);
    }

    // A listener still registered would be called here, after its death.
    tree.setProperty ("a", 3, nullptr);
    EXPECT_EQ (calls, 1);

    // One that never had a tree leaves no trace either.
    { kestrow::ValueTreeListener neverSet; }
    // A listener that never registered must not touch the tree on destruction; the count staying
    // at 1 shows no stray callback ran.
    tree.setProperty ("a", 4, nullptr);
    EXPECT_EQ (calls, 1);
}
}
