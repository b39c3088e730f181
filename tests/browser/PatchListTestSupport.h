#pragma once

#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/lists/KwJuce_ZUZ_PatchList.h"
#include "browser/lists/PatchListboxRowComponent.h"
#include "browser/lists/progchange/KwJuce_ZUZ_ProgramChangeList.h"
#include "browser/lists/progchange/ProgramChangeListRowComponent.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace ulka::test
{
// The editor window's part in a drag: the nearest drag container of the rows.
struct DragWindow : juce::Component,
                    juce::DragAndDropContainer
{
};

// A patch manager over a factory and a user folder in scratch, with its
// settings and library files there too.
inline std::unique_ptr<KwJuce_UniversalPatchManager> makeListManager (SmallState& state, ScratchFolder& scratch)
{
    const juce::Array<juce::File> folders { scratch ("Factory"), scratch ("User") };
    for (auto& f : folders)
        f.createDirectory();
    return std::make_unique<KwJuce_UniversalPatchManager> (state.state, folders, folders, scratch ("settings.xml"),
                                                           scratch ("ZUZ_md_lib.xml"));
}

struct FixturePatch
{
    juce::String name;
    float a;       // the value of parameter "A" the file stores
    int favourite;
    int alpha;     // negative: none
};

// A patch list and a slot list side by side in a drag-container window on the
// desktop, over an alert parent, with a patch manager whose library indexes
// fixture patch files. Loads are counted through the manager's listener.
struct ListStage : ::testing::Test,
                   KwJuce_UniversalPatchManager::Listener
{
    ListStage()
    {
        ignoreXErrors();
        window.setLookAndFeel (lf.get());
        window.setBounds (40, 40, 1100, 700);
        parent.setBounds (0, 0, 1000, 640);
        parent.manager = &alerts;
        window.addAndMakeVisible (parent);
        parent.addAndMakeVisible (patches);
        parent.addAndMakeVisible (slots);
        patches.setBounds (0, 0, 420, 600);
        patches.columnPosition = 1;
        slots.setBounds (440, 0, 420, 600);
        manager->addListener (this);
        // The display's real pointer rests outside the window, so that no
        // crossing event of the real (unpressed) pointer ends a drag that the
        // tests hold with synthesized events.
        juce::Desktop::setMousePosition ({ 1900, 1060 });
        window.addToDesktop (0);
        window.setVisible (true);
        window.grabKeyboardFocus();
        pumpUntil ([this] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 1000);
        pumpFor (30);
    }

    ~ListStage() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager->removeListener (this);
        pumpFor (20);
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    void patchChanged (KwJuce_UniversalPatchManager*) override { ++loads; }

    // Writes each patch file into the user folder, indexes it in the library
    // and lists it, then sorts the rows A to Z.
    void addPatches (const std::vector<FixturePatch>& fixture)
    {
        auto& library = manager->getLibrary().getLibraryTree();

        for (const auto& p : fixture)
        {
            juce::ValueTree patch ("patch");
            juce::ValueTree metadata (BrowserIdentifiers::metaDataID);
            metadata.setProperty (BrowserIdentifiers::nameID, p.name, nullptr);
            patch.appendChild (metadata, nullptr);
            juce::ValueTree data (BrowserIdentifiers::paramDataID);
            data.appendChild (juce::ValueTree ("PARAM", { { "id", "A" }, { "value", p.a } }), nullptr);
            patch.appendChild (data, nullptr);

            const auto file = scratch ("User/" + p.name + ".xml");
            file.replaceWithText (patch.toXmlString());

            juce::ValueTree node (BrowserIdentifiers::MdlChildID);
            node.setProperty (BrowserIdentifiers::nameID, p.name, nullptr);
            node.setProperty (BrowserIdentifiers::pathID, file.getFullPathName(), nullptr);
            node.setProperty (BrowserIdentifiers::favID, p.favourite, nullptr);
            if (p.alpha >= 0)
                node.setProperty (BrowserIdentifiers::alphaID, p.alpha, nullptr);
            library.appendChild (node, nullptr);

            patches.setPatchData (p.name, file.getFullPathName(), p.favourite, p.alpha);
        }

        patches.sortPatchData (1);
        pumpFor (30);
    }

    std::vector<juce::String> rowNames() const
    {
        std::vector<juce::String> names;
        for (const auto& row : patches.listTree)
            names.push_back (row.getType().toString());
        return names;
    }

    int rowOf (const juce::String& name) const
    {
        return patches.listTree.indexOf (patches.listTree.getChildWithName (name));
    }

    std::vector<juce::String> pickedNames() const
    {
        std::vector<juce::String> names;
        for (const auto& row : patches.listTree)
            if ((bool) row[BrowserIdentifiers::multidragID])
                names.push_back (row.getType().toString());
        return names;
    }

    PatchListboxRowComponent* patchRow (int row)
    {
        return dynamic_cast<PatchListboxRowComponent*> (patches.getComponentForRowNumber (row));
    }

    ProgramChangeListRowComponent* slotRow (int row)
    {
        return dynamic_cast<ProgramChangeListRowComponent*> (slots.getComponentForRowNumber (row));
    }

    // A real mouse gesture through the window's peer, at a point of target in
    // its own coordinates; mods are the keys held.
    void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonsAndKeys, juce::int64 time)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto where = window.getLocalPoint (&target, local).toFloat();
        juce::ModifierKeys::currentModifiers = buttonsAndKeys.withoutMouseButtons();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttonsAndKeys,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    // A click at a third of the row's width (clear of the heart and alpha
    // mark), far enough in time from the last that they make no double click.
    void clickRow (juce::ListBox& list, int row, juce::ModifierKeys keys = {}, bool rightButton = false, int gapMs = 1000)
    {
        const juce::Point<int> local { list.getWidth() / 3, list.getRowPosition (row, true).getCentreY() };
        const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        clickTime += gapMs;
        sendMouse (list, local, keys, clickTime);
        sendMouse (list, local, keys.withFlags (button), clickTime + 1);
        sendMouse (list, local, keys, clickTime + 2);
        juce::ModifierKeys::currentModifiers = {};
        pumpFor (20);
    }

    // A press on source and a drag of 30 px down and right, the button kept
    // down.
    void pressAndMove (juce::Component& source, juce::ModifierKeys keys = {})
    {
        const auto start = juce::Point<int> { source.getWidth() / 3, source.getHeight() / 2 };
        const auto held = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        clickTime += 1000;
        sendMouse (source, start, keys, clickTime);
        sendMouse (source, start, held, clickTime + 1);
        for (int step = 1; step <= 3; ++step)
            sendMouse (source, start + juce::Point<int> { 10 * step, 10 * step }, held, clickTime + 1 + 20 * step);
        pumpFor (20);
    }

    // Moves the held mouse to a point of target, then lets go there.
    void dropOn (juce::Component& target, juce::Point<int> local)
    {
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        for (int step = 0; step < 3; ++step)
        {
            sendMouse (target, local, held, clickTime + 100 + 20 * step);
            pumpFor (20);
        }
        sendMouse (target, local, {}, clickTime + 200);
        juce::ModifierKeys::currentModifiers = {};
        pumpUntil ([this] { return ! window.isDragAndDropActive(); }, 2000);
        pumpFor (20);
    }

    void releaseMouse (juce::Component& where) { dropOn (where, where.getLocalBounds().getCentre()); }

    // Waits for the newest alert and presses its button (0, 1 or 2) with a
    // real click.
    void answer (int button)
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! alerts.openAlerts.empty() && alerts.openAlerts.back()->isVisible(); }));
        auto& alert = *alerts.openAlerts.back();
        juce::TextButton* buttons[] { &alert.firstButton, &alert.secondButton, &alert.thirdButton };
        clickCentre (*buttons[button]);
    }

    // A real left click at the centre of target.
    void clickCentre (juce::Component& target)
    {
        clickTime += 1000;
        const auto centre = target.getLocalBounds().getCentre();
        sendMouse (target, centre, {}, clickTime);
        sendMouse (target, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clickTime + 1);
        sendMouse (target, centre, {}, clickTime + 2);
        pumpFor (30);
    }

    KwJuce_ZUZ_Alert* newestAlert()
    {
        pumpUntil ([this] { return ! alerts.openAlerts.empty() && alerts.openAlerts.back()->isVisible(); }, 1000);
        return alerts.openAlerts.empty() ? nullptr : alerts.openAlerts.back().get();
    }

    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = makeBrowserLookAndFeel();
    SmallState state;
    ScratchFolder scratch;
    std::unique_ptr<KwJuce_UniversalPatchManager> manager = makeListManager (state, scratch);
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*manager);
    DragWindow window;
    AlertParent parent;
    KwJuce_ZUZ_AlertManager alerts { &parent };
    KwJuce_ZUZ_PatchList patches { KwJuce_ZUZ_List::patchListType, gui, BrowserGuiState::patchLBStateID, *manager,
                                   &manager->getLibrary(), alerts };
    KwJuce_ZUZ_ProgramChangeList slots { manager->progChangeSlots, alerts, *manager };
    int loads = 0;
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};
}
