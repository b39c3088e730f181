/*
 * Passes the three handled tree events to whichever callbacks are set and skips unset ones. It can
 * also replay a tree's current properties through the same property path that later changes take.
 */
#include "modules/ValueTreeListener.h"

namespace kestrow
{
namespace
{
void announceDescendants (juce::ValueTree& node)
{
    // A node's properties are announced before recursing into its children.
    // sendPropertyChangeMessage reaches every listener of the tree, not only this one.
    for (auto child : node)
    {
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));

        announceDescendants (child);
    }
}
}

ValueTreeListener::~ValueTreeListener()
{
    if (tree != nullptr)
        tree->removeListener (this);
}

void ValueTreeListener::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged (changed, property);
}

void ValueTreeListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded (parent, child);
}

void ValueTreeListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (onChildRemoved)
        onChildRemoved (parent, child, formerIndex);
}

void ValueTreeListener::sendInitialUpdate (bool recursive)
{
    if (tree == nullptr || ! tree->isValid())
        return;

    // The root's properties are replayed by a direct call, so only this object's callback hears
    // them.
    for (int i = 0; i < tree->getNumProperties(); ++i)
        valueTreePropertyChanged (*tree, tree->getPropertyName (i));

    if (recursive)
        announceDescendants (*tree);
}
}
