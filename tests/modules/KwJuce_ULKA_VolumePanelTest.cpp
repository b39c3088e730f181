/*
 * Tests the lower and upper volume panels against a real UlkaAudioProcessor. It covers Alt+A group
 * editing and its key handling, the LOCK, SOLO and MUTE group buttons and their undo steps, the
 * muted look of LEVEL knobs, MIDI learn, layout at the base size, the LEVEL knob's own drawing,
 * and snapshots. The VolumePanels fixture builds both panels and the eight module front panels,
 * and hands each panel the other's LEVEL knobs. It fakes the A key's state with a flag that each
 * panel's isKeyDown callback reads. Tests drive the panels with host writes, clicks, drags and key
 * events, then read back host values, engine voice parameters and knob fields.
 */
#include "modules/KwJuce_ULKA_VolumePanel.h"

#include "controls/InstrumentKnobPixels.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"
#include "modules/ModulePanelTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using VolumePanel = KwJuce_ULKA_VolumePanel;
using ulka::test::mouseAt;
using ulka::test::near;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

// Both group panels on a real processor, wired as the editor wires them:
// upper panel first, each handed the other's LEVEL knobs, then each module's
// front panel pointed at its LEVEL knob. The keyboard is a flag the test sets.
// The front panels go first, as the editor's main view goes before the
// volume panels.
class VolumePanels : public ulka::test::PanelBank<VolumePanel>
{
public:
    // The optional hook runs on the processor before any panel is built, so a test can restore a
    // state that the panels must pick up when they are built.
    explicit VolumePanels (const std::function<void (UlkaAudioProcessor&)>& beforePanels = {})
    {
        // The look and feel becomes the default before any component exists.
        lookAndFeel.makeDefault();

        if (beforePanels)
            beforePanels (*processor);

        // Group 2 is pushed first, so panels[0] is the upper panel and panels[1] the lower,
        // matching upper() and lower().
        panels.push_back (std::make_unique<VolumePanel> (2, *processor));
        panels.push_back (std::make_unique<VolumePanel> (1, *processor));

        for (int m = 1; m <= 8; ++m)
            fronts.push_back (std::make_unique<KwJuce_ULKA_TAVOFrontPanel> (m, *processor, processor->getParameterState()));

        for (auto* p : { &upper(), &lower() })
        {
            // The other panel, whose LEVEL knobs this panel is given when it attaches its
            // parameters.
            auto& other = p == &upper() ? lower() : upper();
            p->undoManager = &processor->getUndoManager();
            p->textDisplay = display.get();
            p->attachParameters (processor->getParameterState(), levelKnobsOf (other));
            // Reports A as held, in either letter case, only while the test's aHeld flag is set;
            // any other key reads as up.
            p->isKeyDown = [this] (int key) { return aHeld && (key == 'A' || key == 'a'); };

            // Points the four front panels of this panel's modules at its LEVEL knobs, at index
            // firstModule - 1 + i. For the upper panel, which starts at module 5, that is indices
            // 4 to 7.
            for (int i = 0; i < 4; ++i)
                fronts[(size_t) (p->firstModule - 1 + i)]->setAmpKnob (&p->levelKnobs[(size_t) i]);

            // The editor's base size for one panel; two stacked panels fill 614 px.
            p->setSize (152, 307);
        }
    }

    // The front panels go first, while the LEVEL knobs they were pointed at still exist.
    ~VolumePanels() { fronts.clear(); }

    VolumePanel& upper() { return *panels[0]; }
    VolumePanel& lower() { return *panels[1]; }

    // The four LEVEL knobs as views, the form attachParameters takes for the other group's knobs.
    static std::array<KwJuce_View*, 4> levelKnobsOf (VolumePanel& p)
    {
        return { &p.levelKnobs[0], &p.levelKnobs[1], &p.levelKnobs[2], &p.levelKnobs[3] };
    }

    // A key event reaching both panels, as the editor passes them on.
    // X11 reports the letter as typed ('a'), other systems in capitals.
    void press (bool alt, int keyCode = 'A')
    {
        // The key code varies between 'A' and 'a', while the text character is always 'a'; Alt is
        // the only modifier ever set.
        const juce::KeyPress key (keyCode, alt ? juce::ModifierKeys::altModifier : 0, 'a');
        for (auto& p : panels)
            p->keyPressed (key, nullptr);
    }

    void keyStateChanged (bool down)
    {
        for (auto& p : panels)
            p->keyStateChanged (down, nullptr);
    }

    SimpleParam& engineLevel (int module)
    {
        // A module's engine-side level parameter, read from voice index module - 1 by its full ID.
        return *processor->getVoices()[(size_t) (module - 1)]->parametersById().at (id (module, "master"));
    }

    juce::ValueTree moduleNode (int module)
    {
        // The module's node in the per-instance state, found by its id property written as text.
        return processor->getPerInstanceState().getChildWithProperty ("id", juce::String (module));
    }

    // A missing lock property reads as unlocked.
    bool isLocked (int module) { return static_cast<bool> (moduleNode (module).getProperty ("lock", false)); }

    // Writes the lock as a double 1.0 or 0.0 with no undo manager, so these writes never become
    // undo steps.
    void setLock (int module, bool locked) { moduleNode (module).setProperty ("lock", locked ? 1.0 : 0.0, nullptr); }

    int indexOf (const juce::String& parameterID) const { return parameter (parameterID).getParameterIndex(); }

    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<KwJuce_ULKA_TAVOFrontPanel>> fronts;
    // Whether the fake keyboard reports A as held; tests set it before sending the matching key
    // event.
    bool aHeld = false;
};

//==============================================================================
TEST (VolumePanel, AltAHoldsGroupEditingOnBothPanelsWhileAIsDown)
{
    struct Step
    {
        const char* what;
        std::function<void (VolumePanels&)> act;
        bool grouped;
    };

    // Enters group editing: A is reported as held, then Alt+A is sent.
    const auto pressAltA = [] (VolumePanels& b) { b.aHeld = true; b.press (true); };

    // Each row starts from single editing, optionally after pressing Alt+A.
    struct Case
    {
        const char* name;
        bool startGrouped;
        std::function<void (VolumePanels&)> act;
        bool grouped;
    };

    // The last two rows start grouped. Releasing A ends group editing even while Alt is held, but
    // a key-up with A still held keeps it.
    const Case cases[] {
        { "Alt+A with A held", false, pressAltA, true },
        { "Alt+a, as X11 reports it", false, [] (VolumePanels& b) { b.aHeld = true; b.press (true, 'a'); }, true },
        { "Alt+A without A reported held", false, [] (VolumePanels& b) { b.aHeld = false; b.press (true); }, false },
        { "A without Alt", false, [] (VolumePanels& b) { b.aHeld = true; b.press (false); }, false },
        { "A released, Alt still held", true, [] (VolumePanels& b) { b.aHeld = false; b.keyStateChanged (false); }, false },
        { "only Alt released", true, [] (VolumePanels& b) { b.keyStateChanged (false); }, true },
    };

    VolumePanels bank;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row first resets to single editing by reporting A as up and sending a key-state
        // change; the ASSERT confirms the reset worked.
        bank.aHeld = false;
        bank.keyStateChanged (false);
        ASSERT_EQ (bank.lower().editMode, 1);

        if (c.startGrouped)
            pressAltA (bank);

        c.act (bank);
        // Edit mode 0 is group editing, 1 is single.
        const auto expected = c.grouped ? 0 : 1;

        for (auto* p : { &bank.upper(), &bank.lower() })
        {
            EXPECT_EQ (p->editMode, expected);
            EXPECT_EQ (p->masterKnob.groupHighlight, c.grouped);

            for (size_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ (p->levelKnobs[i].groupHighlight, c.grouped);
                // Each module's engine level must carry the same mode in its link mode.
                EXPECT_EQ (bank.engineLevel (p->firstModule + (int) i).linkMode.load(), expected);
            }
        }
    }

    // Both handlers leave every key to the other listeners.
    EXPECT_FALSE (bank.lower().keyPressed (juce::KeyPress ('A', juce::ModifierKeys::altModifier, 'a'), nullptr));
    EXPECT_FALSE (bank.lower().keyStateChanged (false, nullptr));
}

// Under a real window: the editor registers both panels as key listeners of
// itself, so its window's key events reach both, and neither takes a key away.
TEST (VolumePanel, TheEditorsWindowPassesItsKeysToBothPanels)
{
    // Ignores X errors raised while the test opens a desktop window.
    ulka::test::ignoreXErrors();
    VolumePanels bank;
    // A component that turns down every key itself, so only its key listeners act on keys.
    struct Editor : juce::Component
    {
        bool keyPressed (const juce::KeyPress&) override { return false; }
    } editor;

    editor.setBounds (0, 0, 152, 614);
    editor.addAndMakeVisible (bank.upper());
    editor.addAndMakeVisible (bank.lower());
    bank.lower().setTopLeftPosition (0, 307);
    // Both panels listen to the editor's keys, as the editor registers them.
    editor.addKeyListener (&bank.upper());
    editor.addKeyListener (&bank.lower());
    editor.setWantsKeyboardFocus (true);
    // Putting the editor on the desktop gives it a peer, whose key path this test drives.
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    bank.aHeld = true;
    // Alt+A arrives through the window's key handling, and both panels must enter group editing.
    peer->handleKeyPress (juce::KeyPress ('A', juce::ModifierKeys::altModifier, 'a'));
    EXPECT_EQ (bank.upper().editMode, 0);
    EXPECT_EQ (bank.lower().editMode, 0);

    peer->handleKeyUpOrDown (false); // Alt let go, A still down
    EXPECT_EQ (bank.lower().editMode, 0);

    bank.aHeld = false;
    // With A now released, the next key-state change ends group editing on both panels.
    peer->handleKeyUpOrDown (false);
    EXPECT_EQ (bank.upper().editMode, 1);
    EXPECT_EQ (bank.lower().editMode, 1);

    // Listeners and children are removed so the editor no longer points at the bank's panels.
    editor.removeKeyListener (&bank.upper());
    editor.removeKeyListener (&bank.lower());
    editor.removeFromDesktop();
    editor.removeAllChildren();
}

TEST (VolumePanel, GroupEditingDrivesBothAmplitudesAndTheLevelsOfUnlockedModules)
{
    VolumePanels bank;
    auto& lower = bank.lower();
    // The two groups get different amplitudes, 0.8 lower and 0.3 upper, so the MASTER knob's
    // switch between them shows.
    bank.setHost ("LowerModuleAmp", 0.8f);
    bank.setHost ("UpperModuleAmp", 0.3f);

    // All eight module levels start at 0.5.
    for (int m = 1; m <= 8; ++m)
        bank.setHost (VolumePanels::id (m, "master"), 0.5f);

    ASSERT_NEAR (lower.masterKnob.value, 0.8f, 1.0e-6f);

    bank.aHeld = true;
    bank.press (true);

    // MASTER shows the other group's amplitude on entry, then sets both.
    EXPECT_NEAR (lower.masterKnob.value, 0.3f, 1.0e-6f);
    // From the 0.3 shown on entry, +0.2 sets both group amplitudes to 0.5.
    VolumePanels::drag (lower.masterKnob, 29.4f); // +0.2 of the range
    EXPECT_NEAR (bank.host ("LowerModuleAmp"), 0.5f, 1.0e-3f);
    EXPECT_NEAR (bank.host ("UpperModuleAmp"), 0.5f, 1.0e-3f);

    // A LEVEL edit: the engine carries it to the other modules (a module's
    // lock holds its sound, not its level), the binding moves their knobs.
    VolumePanels::edit (lower.levelKnobs[0], 0.7f);
    EXPECT_NEAR (bank.host (1, "master"), 0.7f, 1.0e-6f);

    for (int m : { 2, 3, 4, 5, 6, 7, 8 })
    {
        SCOPED_TRACE (m);
        EXPECT_NEAR (bank.engineLevel (m).target.load(), 0.7f, 1.0e-5f);
        // Modules 1 to 4 sit on the lower panel and 5 to 8 on the upper, at knob (m - 1) % 4; for
        // example, module 6 is upper knob 1.
        auto& panel = m <= 4 ? lower : bank.upper();
        EXPECT_NEAR (panel.levelKnobs[(size_t) ((m - 1) % 4)].value, 0.7f, 1.0e-6f);
    }


    // Afterwards MASTER is its own group's control: value and gestures.
    bank.aHeld = false;
    bank.keyStateChanged (false);
    // Back in single editing, MASTER shows the lower group's own 0.5, and a later upper write of
    // 0.25 does not move it.
    EXPECT_NEAR (lower.masterKnob.value, 0.5f, 1.0e-3f);
    bank.setHost ("UpperModuleAmp", 0.25f);
    EXPECT_NEAR (lower.masterKnob.value, 0.5f, 1.0e-3f);

    bank.recorder.gestures.clear();
    // Dragging down 0.2 from 0.5 gives 0.3 on the lower amplitude only. The recorder must hold one
    // gesture record of each kind for it and none for the upper amplitude.
    VolumePanels::drag (lower.masterKnob, -29.4f);
    EXPECT_NEAR (bank.host ("LowerModuleAmp"), 0.3f, 1.0e-3f);
    EXPECT_NEAR (bank.host ("UpperModuleAmp"), 0.25f, 1.0e-6f);
    EXPECT_EQ (bank.recorder.count (bank.indexOf ("LowerModuleAmp"), true), 1);
    EXPECT_EQ (bank.recorder.count (bank.indexOf ("LowerModuleAmp"), false), 1);
    EXPECT_EQ (bank.recorder.count (bank.indexOf ("UpperModuleAmp"), true), 0);
    EXPECT_EQ (lower.masterKnob.parameterID, "LowerModuleAmp");

    // A LEVEL edit stays with its own module again.
    VolumePanels::edit (lower.levelKnobs[1], 0.2f);
    // The 0.2 goes to module 2 alone, and module 3 keeps the 0.7 from the group edit in its engine
    // level and on its knob.
    EXPECT_NEAR (bank.engineLevel (3).target.load(), 0.7f, 1.0e-5f);
    EXPECT_NEAR (lower.levelKnobs[2].value, 0.7f, 1.0e-6f);
}

//==============================================================================
TEST (VolumePanel, LockLocksAllFourAndShowsOnlyWhenAllFourAreLocked)
{
    VolumePanels bank;
    auto& lower = bank.lower();
    auto& upper = bank.upper();
    auto& undo = bank.processor->getUndoManager();

    // With two of four modules locked LOCK stays off, because it lights only when all four are
    // locked.
    bank.setLock (1, true);
    bank.setLock (2, true);
    EXPECT_EQ (lower.groupLockButton.value, 0.0f);

    // A click locks all four lower modules, stored as doubles, and leaves the upper four unlocked.
    VolumePanels::click (lower.groupLockButton);
    EXPECT_EQ (lower.groupLockButton.value, 1.0f);

    for (int m = 1; m <= 4; ++m)
    {
        EXPECT_TRUE (bank.isLocked (m)) << m;
        EXPECT_TRUE (bank.moduleNode (m).getProperty ("lock").isDouble()) << m;
    }

    for (int m = 5; m <= 8; ++m)
        EXPECT_FALSE (bank.isLocked (m)) << m;

    // The write is one undoable step.
    undo.beginNewTransaction();
    // Closing the transaction first makes the click's write a step of its own. One undo restores
    // the earlier locks (2 locked, 3 not), and LOCK goes off.
    EXPECT_TRUE (undo.undo());
    EXPECT_TRUE (bank.isLocked (2));
    EXPECT_FALSE (bank.isLocked (3));
    EXPECT_EQ (lower.groupLockButton.value, 0.0f);
    EXPECT_TRUE (undo.redo());
    EXPECT_EQ (lower.groupLockButton.value, 1.0f);

    // A second click unlocks all four.
    VolumePanels::click (lower.groupLockButton);
    EXPECT_EQ (lower.groupLockButton.value, 0.0f);

    for (int m = 1; m <= 4; ++m)
        EXPECT_FALSE (bank.isLocked (m)) << m;

    // Locked one by one elsewhere, in either form; one module unlocked and relocked.
    for (int m = 5; m <= 8; ++m)
        bank.moduleNode (m).setProperty ("lock", m == 7 ? juce::var (1) : juce::var (1.0), nullptr);

    // Module 7 holds an int 1 and the others a double 1.0; LOCK lights with either form, and goes
    // off when any one module is unlocked.
    EXPECT_EQ (upper.groupLockButton.value, 1.0f);
    bank.setLock (6, false);
    EXPECT_EQ (upper.groupLockButton.value, 0.0f);
    bank.setLock (6, true);
    EXPECT_EQ (upper.groupLockButton.value, 1.0f);

    // The other group's locks leave it as it is.
    bank.setLock (2, true);
    bank.setLock (2, false);
    EXPECT_EQ (upper.groupLockButton.value, 1.0f);
    EXPECT_EQ (lower.groupLockButton.value, 0.0f);
}

// LOCK right after an edit is undone on its own: the edit stays.
TEST (VolumePanel, LockClickIsItsOwnUndoStep)
{
    VolumePanels bank;
    auto& lower = bank.lower();
    auto& undo = bank.processor->getUndoManager();

    const auto panBefore = bank.host (1, "pan");
    // The pan edit comes first, so the lock has an earlier undo step to stay apart from.
    VolumePanels::edit (lower.panKnobs[0], 0.636f);
    pumpMessages (100); // the parameter state files the edit on its timer
    ASSERT_FLOAT_EQ (bank.host (1, "pan"), 0.636f);
    ASSERT_NE (panBefore, 0.636f);

    VolumePanels::click (lower.groupLockButton);
    ASSERT_TRUE (bank.isLocked (1));

    // The first undo removes only the lock and leaves the pan at 0.636; the second undo restores
    // the pan.
    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE (bank.isLocked (1));
    EXPECT_EQ (lower.groupLockButton.value, 0.0f);
    EXPECT_FLOAT_EQ (bank.host (1, "pan"), 0.636f);

    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (bank.host (1, "pan"), panBefore);
}

TEST (VolumePanel, LockStartsFromTheRestoredLocks)
{
    juce::MemoryBlock saved;
    {
        // In an inner scope, the lower four and module 5 are locked, the state is saved, and this
        // bank is destroyed.
        VolumePanels before;

        for (int m = 1; m <= 4; ++m)
            before.setLock (m, true);

        before.setLock (5, true);
        before.processor->getStateInformation (saved);
    }

    // State is restored before the panels exist. LOCK lights for the lower group only, since only
    // module 5 of the upper group is locked.
    VolumePanels bank ([&saved] (UlkaAudioProcessor& p) { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
    EXPECT_EQ (bank.lower().groupLockButton.value, 1.0f);
    EXPECT_EQ (bank.upper().groupLockButton.value, 0.0f);

    // A host restoring another state while the panels are open.
    VolumePanels other;
    // The same state is restored into a processor whose panels already exist. The lower LOCK must
    // update, and the upper group (2) must not count as all locked.
    other.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.lower().groupLockButton.value, 1.0f);
    EXPECT_FALSE (other.lower().areAllTAVOsLocked (2));
}

//==============================================================================
TEST (VolumePanel, LevelKnobsLookMutedWhileTheModuleIsMutedOrTheGroupSilent)
{
    VolumePanels bank;
    auto& lower = bank.lower();
    // Module numbers, 1 to 4, whose lower-panel LEVEL knob shows the muted look.
    const auto mutedLevels = [&lower]
    {
        std::vector<int> muted;
        for (int i = 0; i < 4; ++i)
            if (lower.levelKnobs[(size_t) i].mutedHighlight)
                muted.push_back (i + 1);
        return muted;
    };

    bank.setHost ("voice2mute", 1.0f);
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 2 }));

    // Lower amplitude 0 silences the group: all four of its knobs look muted, and none on the
    // upper panel.
    bank.setHost ("LowerModuleAmp", 0.0f);
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 1, 2, 3, 4 }));

    for (auto& knob : bank.upper().levelKnobs)
        EXPECT_FALSE (knob.mutedHighlight);

    // Unmuting a module of a silent group leaves it silent.
    bank.setHost ("voice2mute", 0.0f);
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 1, 2, 3, 4 }));
    // Module 3 is muted while the group is silent.
    bank.setHost ("voice3mute", 1.0f);

    // Any nonzero amplitude, 0.6 or 0.4, ends the silence, leaving only module 3's own mute.
    bank.setHost ("LowerModuleAmp", 0.6f);
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 3 }));
    bank.setHost ("LowerModuleAmp", 0.4f);
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 3 }));

    // From another thread: once the message loop has run.
    std::thread ([&bank] { bank.setHost ("voice2mute", 1.0f); }).join();
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 3 }));
    pumpMessages();
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 2, 3 }));

    // A silencing write from another thread also shows once the loop has run.
    std::thread ([&bank] { bank.setHost ("LowerModuleAmp", 0.0f); }).join();
    pumpMessages();
    EXPECT_EQ (mutedLevels(), std::vector<int> ({ 1, 2, 3, 4 }));
}

//==============================================================================
TEST (VolumePanel, SoloAndMuteShowTheFourModulesAndEveryClickTakesEffect)
{
    struct Case
    {
        const char* suffix;
        const char* groupID;
        // Pointer to the panel's button member, so one loop body tests both buttons.
        Kw_ModuleStateButton VolumePanel::*button;
    };

    for (const auto& c : { Case { "solo", "LowerModuleSolo", &VolumePanel::groupSoloButton },
                           Case { "mute", "LowerModuleMute", &VolumePanel::groupMuteButton } })
    {
        SCOPED_TRACE (c.suffix);
        VolumePanels bank;
        auto& button = bank.lower().*(c.button);
        const auto moduleValues = [&]
        {
            std::vector<float> v;
            for (int m = 1; m <= 4; ++m)
                v.push_back (bank.host (m, c.suffix));
            return v;
        };
        const std::vector<float> allOn { 1, 1, 1, 1 }, allOff { 0, 0, 0, 0 };

        // One by one on the modules' own panels: on with the fourth.
        for (int m = 1; m <= 4; ++m)
        {
            // Each module's own parameter is set in turn. The button stays off until the fourth is
            // on, while the group parameter stays 0 and the upper button off.
            EXPECT_EQ (button.value, 0.0f) << m;
            bank.setHost (VolumePanels::id (m, c.suffix), 1.0f);
        }

        EXPECT_EQ (button.value, 1.0f);
        EXPECT_EQ (bank.host (c.groupID), 0.0f);
        EXPECT_EQ ((bank.upper().*(c.button)).value, 0.0f);

        // Any one module off turns the button off.
        bank.setHost (VolumePanels::id (3, c.suffix), 0.0f);
        EXPECT_EQ (button.value, 0.0f);

        // A click sets the group parameter; the processor passes it on.
        VolumePanels::click (button);
        EXPECT_EQ (bank.host (c.groupID), 1.0f);
        // The modules take the group value only once an audio block has been processed.
        bank.renderBlock();
        EXPECT_EQ (moduleValues(), allOn);
        EXPECT_EQ (button.value, 1.0f);

        // The group already holds the clicked value: the click still reaches the modules.
        bank.setHost (VolumePanels::id (3, c.suffix), 0.0f);
        ASSERT_EQ (button.value, 0.0f);
        VolumePanels::click (button);
        bank.renderBlock();
        EXPECT_EQ (moduleValues(), allOn);
        EXPECT_EQ (button.value, 1.0f);

        // Lit from the modules while the group holds 0: a click turns all four off.
        bank.setHost (c.groupID, 0.0f);
        bank.renderBlock();
        for (int m = 1; m <= 4; ++m)
            bank.setHost (VolumePanels::id (m, c.suffix), 1.0f);
        ASSERT_EQ (button.value, 1.0f);
        VolumePanels::click (button);
        bank.renderBlock();
        EXPECT_EQ (moduleValues(), allOff);
        EXPECT_EQ (button.value, 0.0f);
    }
}

//==============================================================================
TEST (VolumePanel, NineControlsLearnAndResetToNoNumber)
{
    VolumePanels bank;
    auto& p = bank.lower();
    // Nine learnable views, four LEVEL, four PAN and MASTER, in the order checked below.
    ASSERT_EQ (p.midiLearnViews.size(), 9u);

    const std::vector<juce::String> ids { "voice1master", "voice2master", "voice3master", "voice4master", "voice1pan",
                                          "voice2pan",    "voice3pan",    "voice4pan",    "LowerModuleAmp" };

    p.setMIDILearn (true, bank.processor->getParameterState());

    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (p.midiLearnViews[i]->parameterID, ids[i]);
        EXPECT_TRUE (p.midiLearnViews[i]->learnMode) << i;
        // Distinct CC numbers 20 to 28, so that the reset visibly clears each one.
        p.midiLearnViews[i]->ccNumber = 20 + (int) i;
    }

    // The three group buttons take no part in learn mode.
    for (auto* b : std::initializer_list<KwJuce_View*> { &p.groupLockButton, &p.groupSoloButton, &p.groupMuteButton })
        EXPECT_FALSE (b->learnMode);

    // After the reset every learnable view holds -1.
    p.resetMidiCCNumbers();

    for (auto* view : p.midiLearnViews)
        EXPECT_EQ (view->ccNumber, -1);

    // Learn mode leaves the buttons working: a click still locks the group.
    VolumePanels::click (p.groupLockButton);
    EXPECT_EQ (p.groupLockButton.value, 1.0f);
}

//==============================================================================
TEST (VolumePanel, LayoutAtTheEditorsBaseSize)
{
    VolumePanels bank;
    auto& p = bank.lower();
    p.setSize (152, 307);
    // resized is called directly because setSize at an unchanged size does not run the layout
    // again.
    p.resized();

    // Title centred at x 76, half of the 152 px width, and spanning the full width.
    EXPECT_EQ (p.titleLabel.getBounds().getCentre(), juce::Point<int> (76, 11));
    EXPECT_EQ (p.titleLabel.getWidth(), 152);
    EXPECT_EQ (p.titleLabel.getHeight(), 61);
    // Both boxes are 122 wide, inset 15 px on each side of 152.
    EXPECT_EQ (p.levelsBox.getBounds(), juce::Rectangle<int> (15, 25, 122, 181));
    EXPECT_EQ (p.masterBox.getBounds(), juce::Rectangle<int> (15, 212, 122, 61));

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.levelKnobs[i].getBounds().getWidth(), 45);
        EXPECT_EQ (p.levelKnobs[i].getBounds().getHeight(), 45);
        EXPECT_EQ (p.panKnobs[i].getWidth(), 45);
    }

    EXPECT_EQ (p.masterKnob.getWidth(), 45);
    // getBounds is relative to each control's parent, so these centres are not all panel
    // coordinates.
    EXPECT_EQ (p.levelKnobs[0].getBounds().getCentre(), juce::Point<int> (36, 27));
    EXPECT_EQ (p.panKnobs[3].getBounds().getCentre(), juce::Point<int> (85, 153));
    EXPECT_EQ (p.moduleNumberLabels[1].getBounds().getCentre(), juce::Point<int> (61, 68));
    EXPECT_EQ (p.masterKnob.getBounds().getCentre(), juce::Point<int> (61, 33));

    const std::pair<KwJuce_View*, juce::Point<int>> buttons[] { { &p.groupLockButton, { 38, 288 } },
                                                               { &p.groupSoloButton, { 76, 288 } },
                                                               { &p.groupMuteButton, { 114, 288 } } };
    for (const auto& [button, centre] : buttons)
    {
        // Each button is 19 x 19, centred on y 288 at x 38, 76 and 114, which are a quarter, half
        // and three quarters of 152.
        EXPECT_EQ (button->getWidth(), 19);
        EXPECT_EQ (button->getHeight(), 19);
        EXPECT_EQ (button->getBounds().getCentre(), centre);
    }

    // Captions under their buttons; the title reads by group.
    EXPECT_EQ (p.soloCaption.getBounds().getCentre(), juce::Point<int> (76, 301));
    EXPECT_EQ (p.titleLabel.getText(), "LOWER MODULE");
    EXPECT_EQ (bank.upper().titleLabel.getText(), "UPPER MODULE");
    // The upper panel numbers its modules from 5.
    EXPECT_EQ (bank.upper().moduleNumberLabels[0].getText(), "5");

    // The boxes' dashed frames scale with the width.
    EXPECT_EQ (p.levelsBox.cornerSize, 9);
    EXPECT_EQ (p.levelsBox.dashLength, 4);
    EXPECT_EQ (p.levelsBox.dashGap, 2);
}

//==============================================================================
// The LEVEL knob's own drawing, read on a large knob: rings at radius
// h/2 - floor(0.2 w), the red glow at the centre.
TEST (LevelKnob, RingsAndGlowAtPoints)
{
    using namespace ulka::test::knobs;

    KwJuce_ULKA_LargeAmpKnob knob;
    knob.setBounds (0, 0, 120, 120);
    Panel holder (knob);
    // 60 - floor(0.2 x 120) = 36, plus half a pixel to sample the middle of the ring.
    const auto ringRadius = 60.0f - 24.0f + 0.5f;

    struct Sample
    {
        float position;
        const char* colour;
    };

    struct Case
    {
        const char* name;
        float position, first, second;
        std::vector<Sample> samples;
    };

    // Each row sets the position and the velocity (first) and aftertouch (second) ring amounts,
    // then names the colour expected at sampled knob positions. degreesOf turns each position into
    // an angle, and "none" means no ring colour there.
    const Case cases[] {
        { "same way: blue to 0.9, the overlap to 0.7 over it", 0.4f, 0.3f, 0.5f,
          { { 0.5f, "green" }, { 0.65f, "green" }, { 0.75f, "blue" }, { 0.88f, "blue" }, { 0.95f, "none" } } },
        { "opposite ways: yellow up, blue down", 0.4f, 0.3f, -0.2f,
          { { 0.5f, "yellow" }, { 0.68f, "yellow" }, { 0.3f, "blue" }, { 0.22f, "blue" }, { 0.15f, "none" } } },
        { "clamped at the end stop", 0.9f, 0.5f, 0.0f, { { 0.98f, "yellow" }, { 1.03f, "none" }, { 0.85f, "none" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        knob.setValueNormalised (c.position);
        knob.velocityRingAmount = c.first;
        knob.aftertouchRingAmount = c.second;
        // repaint before render so the changed amounts are drawn.
        knob.repaint();
        const auto image = holder.render();

        for (const auto& s : c.samples)
        {
            const auto pixel = pixelAt (image, ringRadius, degreesOf (s.position));
            EXPECT_STREQ (ringName (pixel), s.colour) << s.position << " " << pixel.toDisplayString (true);
        }
    }

    knob.velocityRingAmount = knob.aftertouchRingAmount = 0.0f;
    // Strong red means red above 150, with green and blue below 60.
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60; };

    struct Glow
    {
        const char* name;
        float value;
        bool muted, locked, red;
    };

    // The centre glows red at level 0 or with the muted look, but not while playing normally and
    // not while locked.
    for (const auto& g : { Glow { "level 0", 0.0f, false, false, true }, Glow { "muted look", 0.5f, true, false, true },
                           Glow { "playing", 0.5f, false, false, false }, Glow { "level 0, locked", 0.0f, false, true, false },
                           Glow { "muted, locked", 0.5f, true, true, false } })
    {
        SCOPED_TRACE (g.name);
        knob.setValue (g.value);
        knob.mutedHighlight = g.muted;
        knob.locked = g.locked;
        knob.repaint();
        // The centre pixel of the 120 x 120 knob.
        const auto centre = holder.render().getPixelAt (60, 60);
        EXPECT_EQ (isRed (centre), g.red) << centre.toDisplayString (true);
    }
}

//==============================================================================
// What a musician sees: both strips at the editor's base size and at a
// large size, the lower group soloed with a muted module, a module at level
// 0 and rings on two LEVEL knobs, the upper group locked and then in group
// editing; and one LEVEL knob in each of its looks.
TEST (VolumePanelSnapshot, BothPanelsAtTwoSizesAndTheLevelKnobsLooks)
{
    VolumePanels bank;

    // The lower group is soloed through all four module solos.
    for (int m = 1; m <= 4; ++m)
        bank.setHost (VolumePanels::id (m, "solo"), 1.0f);

    bank.setHost ("voice2mute", 1.0f);
    bank.setHost ("voice3master", 0.0f);
    bank.setHost ("voice1pan", 0.2f);
    bank.setHost ("voice4pan", 0.8f);
    // Rings on LEVEL knobs 1 and 4 of the lower panel, the second with a negative amount.
    bank.lower().levelKnobs[0].velocityRingAmount = 0.25f;
    bank.lower().levelKnobs[3].aftertouchRingAmount = -0.3f;
    // The upper group is locked module by module.
    for (int m = 5; m <= 8; ++m)
        bank.setLock (m, true);

    // Panel background and edge ink colours.
    const auto background = juce::Colour (0xffeae2d6);
    const auto ink = juce::Colour (0xff31322d);

    // The base size and a larger 266 x 545, about 1.75 times it.
    for (const auto& [w, h] : { std::pair<int, int> { 152, 307 }, std::pair<int, int> { 266, 545 } })
    {
        for (auto* p : { &bank.upper(), &bank.lower() })
        {
            const auto name = juce::String (p->group == 1 ? "volume_panel_lower_" : "volume_panel_upper_") + juce::String (w)
                            + "x" + juce::String (h) + ".png";
            SCOPED_TRACE (name);
            p->setSize (w, h);
            p->resized();
            const auto image = renderComponent (*p);
            EXPECT_TRUE (ulka::test::writeSnapshot (image, name));

            // At mid height, 4 px in shows background, while the first column shows the darker
            // edge ink.
            EXPECT_TRUE (near (image.getPixelAt (4, h / 2), background, 2));
            EXPECT_TRUE (near (image.getPixelAt (0, h / 2), ink, 40));
            // More than 20 dark pixels in the title area show that the title was drawn.
            EXPECT_GT (ulka::test::countPixels (image, p->titleLabel.getBounds(),
                                                [] (juce::Colour c) { return c.getBrightness() < 0.3f; }),
                       20);
            // SOLO lit green on the soloed group only; LOCK lit on the locked one only.
            const auto solo = p->groupSoloButton.getBounds().getCentre();
            // The pixel just above the SOLO centre is read as the lamp; green must lead red and
            // blue by over 30 on the lower panel only.
            const auto lamp = image.getPixelAt (solo.x, solo.y - 1);
            EXPECT_EQ (lamp.getGreen() > lamp.getRed() + 30 && lamp.getGreen() > lamp.getBlue() + 30, p->group == 1)
                << lamp.toDisplayString (true);
            // LOCK is on only for the upper, locked group.
            EXPECT_EQ (p->groupLockButton.value, p->group == 2 ? 1.0f : 0.0f);
        }
    }

    // The upper strip in group editing, for a look at the green glows.
    bank.aHeld = true;
    bank.press (true);
    // The large size is set again before this render.
    bank.upper().setSize (266, 545);
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (bank.upper()), "volume_panel_upper_group_editing.png"));
    bank.aHeld = false;
    bank.keyStateChanged (false);

    // One LEVEL knob in each look, side by side.
    struct Look
    {
        float position, first, second;
        bool muted, group, locked;
    };

    // Seven looks: the three ring rows of the LevelKnob test, then level 0, muted, group
    // highlight, and locked at level 0.
    const Look looks[] { { 0.4f, 0.3f, 0.5f, false, false, false }, { 0.4f, 0.3f, -0.2f, false, false, false },
                         { 0.9f, 0.5f, 0.0f, false, false, false }, { 0.0f, 0.0f, 0.0f, false, false, false },
                         { 0.6f, 0.0f, 0.0f, true, false, false },  { 0.6f, 0.0f, 0.0f, false, true, false },
                         { 0.0f, 0.0f, 0.0f, false, false, true } };
    constexpr int size = 90;
    // One 90 x 90 cell per look, cleared to transparent and then filled with the background.
    juce::Image strip (juce::Image::ARGB, size * (int) std::size (looks), size, true);
    {
        juce::Graphics g (strip);
        g.fillAll (background);

        for (size_t i = 0; i < std::size (looks); ++i)
        {
            const auto& l = looks[i];
            KwJuce_ULKA_LargeAmpKnob knob;
            knob.setBounds (0, 0, size, size);
            knob.setValueNormalised (l.position);
            knob.velocityRingAmount = l.first;
            knob.aftertouchRingAmount = l.second;
            knob.mutedHighlight = l.muted;
            knob.groupHighlight = l.group;
            knob.locked = l.locked;
            // Saving the graphics state undoes each knob's origin shift before the next knob.
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ((int) i * size, 0);
            // Each knob paints straight into the strip without being added to a parent.
            knob.paintEntireComponent (g, true);
        }
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (strip, "level_knob_looks.png"));
    // The fourth, at level 0, glows red at its centre; the last, locked, does not.
    EXPECT_GT (strip.getPixelAt (3 * size + size / 2, size / 2).getRed(), 150);
    EXPECT_LT (strip.getPixelAt (6 * size + size / 2, size / 2).getRed(), 100);
}
}
