#pragma once

#include "browser/ShellTestSupport.h"
#include "patchstore/PatchStoreTestSupport.h"

#include <map>

namespace ulka::test
{
// The shell over a real processor, with user patches written as the test
// needs them and the library rescanned from the folders.
struct CallbackStage : ShellStage
{
    static juce::String patchText (const juce::String& name, const juce::String& collection,
                                   const juce::String& category = "Pad", const juce::String& favourite = "0")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<patch><metadata name=\"" + name + "\" author=\"Tester\" collection=\""
               + collection + "\" notes=\"\" category=\"" + category + "\" types=\"Poly,\" timbres=\"Warm,\" favourite=\""
               + favourite + "\" instrument=\"Ulka\"/><parameter_data/></patch>";
    }

    static juce::File userFolder() { return InstalledFactoryContent::userPatchFolder(); }

    static juce::File writeUserPatch (const juce::String& name, const juce::String& collection,
                                      const juce::String& fileName = {}, const juce::String& category = "Pad")
    {
        const auto file = userFolder().getChildFile (fileName.isNotEmpty() ? fileName : name + ".xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (patchText (name, collection, category));
        return file;
    }

    // The library as the folders are now, on the message thread.
    void rescan()
    {
        auto& m = manager();
        m.getLibrary().rescanFromPatchFiles (nullptr, m.patchFolders, m.scanList, m.isLegacyFile);
    }

    // The browser the editor would show, laid out at the editor's size.
    ULKA_PatchBrowser& shownBrowser()
    {
        auto& b = makeBrowser();
        b.setBounds (0, 0, 2551, 1091);
        b.setVisible (true);
        pumpFor (60);
        return b;
    }

    juce::ValueTree libraryNode (const juce::String& name)
    {
        return manager().getLibrary().getLibraryTree().getChildWithProperty (BrowserIdentifiers::nameID, name);
    }

    static juce::ValueTree fileMetadata (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml).getChildWithName (BrowserIdentifiers::metaDataID)
                              : juce::ValueTree();
    }

    // Chooses the row named name alone, as a click does.
    static void chooseRow (KwJuce_ZUZ_List& list, const juce::String& name)
    {
        const auto row = list.listTree.indexOf (list.listTree.getChildWithName (name));
        ASSERT_GT (row, 0) << name;
        list.setToValue (row, true);
        pumpFor (30);
    }

    // The newest open alert of the browser, or null.
    KwJuce_ZUZ_Alert* newestAlert() const
    {
        return browser == nullptr || browser->alertManager.openAlerts.empty() ? nullptr
                                                                              : browser->alertManager.openAlerts.back().get();
    }

    std::vector<juce::String> alertTitles() const
    {
        std::vector<juce::String> titles;
        for (auto& alert : browser->alertManager.openAlerts)
            titles.push_back (alert->title);
        return titles;
    }

    // Presses button 0, 1 or 2 of the newest alert and lets it close.
    void answer (int button)
    {
        auto* alert = newestAlert();
        ASSERT_NE (alert, nullptr);
        juce::TextButton* buttons[] { &alert->firstButton, &alert->secondButton, &alert->thirdButton };
        pumpFor (20); // the alert turns modal one turn after it was made
        buttons[button]->triggerClick();
        pumpFor (40);
    }

    // Every file under the factory and user folders with its bytes.
    std::map<juce::String, juce::MemoryBlock> allPatchFiles() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& folder : { juce::File (Paths::getPathToPresetsFolder()), userFolder() })
            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                files[entry.getFile().getFullPathName()] = fileBytes (entry.getFile());
        return files;
    }
};
}
