/*
 * Fixture and readers for the save-panel tests. `SaveLibrary` builds a patch manager over empty
 * "Factory" and "User" folders in a scratch folder; `state` and `scratch` are declared before
 * `manager`, so they exist when the constructor body creates it. `addPatch` fills the manager's
 * live library tree. The free functions report a list's rows from the list tree (all rows, or only
 * those with the "selected" flag) or from the list box's own selection. Comparing the two kinds
 * shows whether the tree and the list box agree.
 */
#pragma once

#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchStoreTestSupport.h"

#include <memory>
#include <vector>

namespace ulka::test
{
using Names = std::vector<juce::String>;

// A patch manager over two empty scratch folders, with its browser state.
struct SaveLibrary
{
    SaveLibrary()
    {
        // The same list of folders is passed twice to the manager, and both folders are created
        // first.
        const juce::Array<juce::File> folders { scratch ("Factory"), scratch ("User") };
        for (auto& f : folders)
            f.createDirectory();
        manager = std::make_unique<KwJuce_UniversalPatchManager> (state.state, folders, folders, scratch ("settings.xml"),
                                                                  scratch ("ZUZ_md_lib.xml"));
    }

    // Appends a library node; tags are written as the numbered keys.
    juce::ValueTree addPatch (const juce::String& name, const juce::NamedValueSet& properties,
                              const Names& types = {}, const Names& timbres = {})
    {
        juce::ValueTree node (BrowserIdentifiers::MdlChildID);
        node.setProperty (BrowserIdentifiers::nameID, name, nullptr);
        for (const auto& p : properties)
            node.setProperty (p.name, p.value, nullptr);
        // Tags become indexed keys: for example, types {"Pad", "Bass"} set "types0" = "Pad" and
        // "types1" = "Bass".
        for (size_t i = 0; i < types.size(); ++i)
            node.setProperty ("types" + juce::String ((int) i), types[i], nullptr);
        for (size_t i = 0; i < timbres.size(); ++i)
            node.setProperty ("timbres" + juce::String ((int) i), timbres[i], nullptr);
        // The returned tree refers to the same node as the one in the library, so later property
        // changes made through it show in the library.
        library().appendChild (node, nullptr);
        return node;
    }

    juce::ValueTree& library() { return manager->getLibrary().getLibraryTree(); }

    SmallState state;
    ScratchFolder scratch;
    std::unique_ptr<KwJuce_UniversalPatchManager> manager;
};

// Each row of a list tree is a child whose type is the patch name.
inline Names rowNamesOf (const juce::ValueTree& listTree)
{
    Names names;
    for (const auto& child : listTree)
        names.push_back (child.getType().toString());
    return names;
}

// The rows whose "selected" flag is true.
inline Names flaggedRowsOf (const juce::ValueTree& listTree)
{
    Names names;
    for (const auto& child : listTree)
        if ((bool) child[BrowserIdentifiers::selectedID])
            names.push_back (child.getType().toString());
    return names;
}

// Reads the list box's own selection, which can differ from the tree flags that `flaggedRowsOf`
// reads.
inline std::vector<int> chosenRows (const juce::ListBox& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        rows.push_back (list.getSelectedRow (i));
    return rows;
}
}
