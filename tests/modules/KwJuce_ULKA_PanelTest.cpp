/*
 * Tests a module panel as EightPanels builds it: eight panels sharing one processor, each with
 * cutoff, VCO 1 and LFO rate knobs, a modulation-source switch, a mute button and a play LED. It
 * covers control lists and cross-module links, rebuilding attachments, how each edit mode sets
 * attachments and highlights, locking, MIDI learn, the play LED feeding the processor's module
 * note queue, and upward action messages. It also renders the panel in all three modes and
 * compares the images. Edits go through EightPanels::edit, and host values through setHost and
 * host.
 */
#include "modules/ModulePanelTestSupport.h"

#include "engine/voice/ulkavoice.h"
#include "modules/PassiveAttachment.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using ulka::test::EightPanels;
using ulka::test::TestPanel;

using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

// Records every message in arrival order, so duplicates or reordering show up in comparisons.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

//==============================================================================
TEST (ModulePanel, KnowsItsModuleAndListsKnobsBeforeSwitches)
{
    EightPanels bank;
    auto& panel = bank.panel (3);

    EXPECT_EQ (panel.idPrefix, "voice3");
    EXPECT_EQ (panel.voices, bank.processor->getVoices());
    EXPECT_EQ (panel.backgroundColour, juce::Colour (0xffeae2d6));
    EXPECT_EQ (panel.outlineColour, juce::Colour (0xff31322d));

    // getAllComponents puts knobs before switches and leaves out the mute button and play LED.
    const std::vector<KwJuce_View*> all { &panel.cutoffKnob, &panel.vco1Knob, &panel.lfoRateKnob, &panel.modSourceSwitch };
    EXPECT_EQ (panel.getAllComponents(), all);

    // Related as the main view relates them: the same control elsewhere, ascending.
    const std::array<KwJuce_View*, 7> related { &bank.panel (1).modSourceSwitch, &bank.panel (2).modSourceSwitch,
                                                &bank.panel (4).modSourceSwitch, &bank.panel (5).modSourceSwitch,
                                                &bank.panel (6).modSourceSwitch, &bank.panel (7).modSourceSwitch,
                                                &bank.panel (8).modSourceSwitch };
    // The switch's related list holds the same switch on the seven other panels in ascending
    // order, skipping panel 3.
    EXPECT_EQ (panel.switchAttachments.front()->relatedComponents, related);
}

TEST (ModulePanel, CreatingAttachmentsAgainReplacesEveryCrossModuleBinding)
{
    EightPanels bank;
    auto& panel = bank.panel (3);
    juce::UndoManager otherUndo;
    KwJuce_TextDisplay otherDisplay (*bank.processor);
    // The undo manager and read-out are swapped, and group mode is set, before the rebuild, to
    // show that createAttachments picks up whatever is current.
    panel.undoManager = &otherUndo;
    panel.textDisplay = &otherDisplay;
    panel.setEditMode (UlkaAudioProcessor::groupEditMode);

    panel.createAttachments (true);

    // Counts equal to a fresh build show the old bindings were replaced, not appended to. The two
    // one-to-many entries are the free and synced LFO rates.
    ASSERT_EQ (panel.knobAttachments.size(), 2u);
    ASSERT_EQ (panel.switchAttachments.size(), 1u);
    ASSERT_EQ (panel.oneToManyAttachments.size(), 2u);
    EXPECT_EQ (panel.plainAttachments.size(), 1u);

    // One binding per control (two on the knob that switches between rates).
    EXPECT_EQ (panel.cutoffKnob.listeners.size(), 1u);
    // One listener per control means the previous binding was removed from the control.
    EXPECT_EQ (panel.modSourceSwitch.listeners.size(), 1u);
    EXPECT_EQ (panel.lfoRateKnob.listeners.size(), 2u);

    // Passive bindings for the drifting suffixes only.
    EXPECT_EQ (dynamic_cast<PassiveAttachment*> (panel.knobAttachments[0].get()), nullptr);
    // Index 1 is the VCO 1 frequency binding, which is passive; the cutoff binding at index 0 is
    // not.
    EXPECT_NE (dynamic_cast<PassiveAttachment*> (panel.knobAttachments[1].get()), nullptr);
    EXPECT_NE (dynamic_cast<PassiveAttachment*> (panel.oneToManyAttachments.at ("lforate").get()), nullptr);
    EXPECT_EQ (dynamic_cast<PassiveAttachment*> (panel.oneToManyAttachments.at ("LFOSYNCRATE").get()), nullptr);

    // The new bindings are single-mode and use the current undo manager and read-out.
    for (auto* control : panel.getAllComponents())
    {
        EXPECT_EQ (control->undoManager, &otherUndo);
        // No group highlight, even though the panel was in group mode before the rebuild: new
        // bindings start in single mode.
        EXPECT_FALSE (control->groupHighlight);
    }

    // Group mode is set across the bank, so an edit on panel 3 reaches panel 8's switch and names
    // the parameter on the swapped display.
    bank.setEditMode (UlkaAudioProcessor::groupEditMode);
    EightPanels::edit (panel.modSourceSwitch, 1.0f);
    EXPECT_EQ (bank.host (3, "vcfmodsource"), 1.0f);
    EXPECT_EQ (bank.panel (8).modSourceSwitch.value, 1.0f);
    EXPECT_TRUE (otherDisplay.nameLabel.getText().contains ("Modulation Source")) << otherDisplay.nameLabel.getText();

    // A control whose ID names no parameter gets no binding.
    panel.textDisplay = bank.display.get();
    // An ID that names no parameter makes the rebuild skip the cutoff knob, leaving only the VCO 1
    // frequency binding.
    panel.cutoffKnob.parameterID = "voice3nothing";
    panel.createAttachments (true);
    ASSERT_EQ (panel.knobAttachments.size(), 1u);
    EXPECT_EQ (panel.knobAttachments.front()->getSuffix(), "vco1frequency");
    EXPECT_TRUE (panel.cutoffKnob.listeners.empty());
}

TEST (ModulePanel, OffsetModeEditsSwitchesSingly)
{
    EightPanels bank;
    auto& panel = bank.panel (4);

    struct Case
    {
        // Each case gives the mode to set, the expected knob and switch attachment modes, and the
        // expected highlights. In mode 2, switches drop to single mode (1) while knobs take the
        // offset highlight.
        int mode, knobMode, switchMode;
        bool knobGroup, knobOffset, switchGroup;
    };

    // 2 then 1 is the last step: no highlight may stay behind.
    for (const auto& c : { Case { 2, 2, 1, false, true, false }, Case { 0, 0, 0, true, false, true },
                           Case { 2, 2, 1, false, true, false }, Case { 1, 1, 1, false, false, false } })
    {
        panel.setEditMode (static_cast<UlkaAudioProcessor::EditMode> (c.mode));
        SCOPED_TRACE ("edit mode " + std::to_string (c.mode));

        for (auto& attachment : panel.knobAttachments)
            EXPECT_EQ (attachment->getEditMode(), c.knobMode);
        // The map holds both LFO rate bindings, and the unused one must follow the mode as well.
        for (auto& [suffix, attachment] : panel.oneToManyAttachments) // the inactive one too
            EXPECT_EQ (attachment->getEditMode(), c.knobMode) << suffix;
        EXPECT_EQ (panel.switchAttachments.front()->getEditMode(), c.switchMode);

        for (auto* knob : panel.knobs)
        {
            EXPECT_EQ (knob->groupHighlight, c.knobGroup);
            EXPECT_EQ (knob->offsetHighlight, c.knobOffset);
        }
        EXPECT_EQ (panel.modSourceSwitch.groupHighlight, c.switchGroup);
        EXPECT_FALSE (panel.modSourceSwitch.offsetHighlight);
    }
}

TEST (ModulePanel, LockHoldsKnobsAndSwitchesAndUnlockShowsWhatChanged)
{
    EightPanels bank;
    auto& panel = bank.panel (3);
    // Locking covers every listed control, but the mute button and play LED stay unlocked.
    panel.toggleTAVOLock (true);

    EXPECT_TRUE (panel.locked);
    for (auto* control : panel.getAllComponents())
        EXPECT_TRUE (control->locked);
    EXPECT_FALSE (panel.muteButton.locked);
    EXPECT_FALSE (panel.playLed.locked);

    // Locked controls neither follow their parameters nor set them.
    bank.setHost (EightPanels::id (3, "vcfcutoff"), 0.2f);
    bank.setHost (EightPanels::id (3, "vcfmodsource"), 2.0f);
    bank.setHost (EightPanels::id (3, "lforate"), 5.0f);
    // While locked, the cutoff keeps its earlier 0.7 although the host has set 0.2.
    EXPECT_NEAR (panel.cutoffKnob.value, 0.7f, 1.0e-6f);
    EXPECT_EQ (panel.modSourceSwitch.value, 0.0f);
    // A locked edit leaves the host value at 0, and setValue puts the knob's own value back to
    // that 0.
    EightPanels::edit (panel.vco1Knob, 12.0f);
    EXPECT_EQ (bank.host (3, "vco1frequency"), 0.0f);
    panel.vco1Knob.setValue (0.0f);

    // Unlocking reads every parameter again, so the values set while locked appear now.
    panel.toggleTAVOLock (false);

    EXPECT_FALSE (panel.locked);
    for (auto* control : panel.getAllComponents())
        EXPECT_FALSE (control->locked);
    EXPECT_NEAR (panel.cutoffKnob.value, 0.2f, 1.0e-6f);
    EXPECT_EQ (panel.modSourceSwitch.value, 2.0f);
    EXPECT_NEAR (panel.lfoRateKnob.value, 5.0f, 1.0e-5f);
}

TEST (ModulePanel, MidiLearnReachesKnobsAndSwitchesOnly)
{
    EightPanels bank;
    auto& panel = bank.panel (2);

    for (const bool learn : { true, false })
    {
        // Turns learn on, then off. Only the controls in getAllComponents follow it; the panel's
        // own flag stays false.
        panel.setMIDILearn (learn, bank.processor->getParameterState());

        for (auto* control : panel.getAllComponents())
            EXPECT_EQ (control->learnMode, learn);
        EXPECT_FALSE (panel.muteButton.learnMode);
        EXPECT_FALSE (panel.playLed.learnMode);
        EXPECT_FALSE (panel.learnMode);
    }
}

//==============================================================================
TEST (ModulePanel, PlayLedPlaysTheSequencerStepNoteOnItsModuleAlone)
{
    EightPanels bank;
    // Module 5 is given a different step note, so the LED on panel 3 must use its own step value
    // of 64.
    bank.setHost ("Sequencer3", 64.0f);
    bank.setHost ("Sequencer5", 40.0f);
    auto& led = bank.panel (3).playLed;
    auto& queue = bank.processor->getModuleNoteQueue();

    // Pops one entry from the queue and fails the test if the queue is empty.
    const auto popped = [&queue]
    {
        std::pair<int, juce::MidiMessage> entry;
        EXPECT_TRUE (queue.pop (entry));
        return entry;
    };
    const auto bytes = [] (const juce::MidiMessage& m)
    { return std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize()); };

    led.mouseDown (mouseAt (led, 10, 10));
    auto entry = popped();
    EXPECT_EQ (entry.first, 3);
    // Mouse down queues a note-on at note 64 with velocity 127, tagged with module 3 and
    // time-stamped near now, in seconds.
    EXPECT_EQ (bytes (entry.second), (std::vector<juce::uint8> { 0x90, 64, 127 }));
    EXPECT_NEAR (entry.second.getTimeStamp(), juce::Time::getMillisecondCounterHiRes() / 1000.0, 1.0);

    led.mouseUp (mouseAt (led, 10, 10));
    entry = popped();
    EXPECT_EQ (entry.first, 3);
    // Mouse up queues the matching note-off, and the queue is empty after that.
    EXPECT_EQ (bytes (entry.second), (std::vector<juce::uint8> { 0x80, 64, 0 }));
    EXPECT_EQ (queue.getNumReady(), 0);

    // Played by the next audio block on module 3 only.
    led.mouseDown (mouseAt (led, 10, 10));
    // The next audio block drains the queue: voice 3 plays note 64 and every other voice stays at
    // -1.
    bank.renderBlock();

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (bank.processor->getVoices()[static_cast<size_t> (m - 1)]->note, m == 3 ? 64 : -1) << "module " << m;
    EXPECT_EQ (queue.getNumReady(), 0);
}

TEST (ModulePanel, ActionMessagesTravelUpOnceAndUnchanged)
{
    EightPanels bank;
    auto& panel = bank.panel (6);
    MessageLog log;
    panel.addActionListener (&log);
    const auto cutoffBefore = panel.cutoffKnob.value;

    // The LED's messages and those given straight to actionListenerCallback each reach the
    // listener exactly once, in order. They change neither the cutoff knob nor the lock.
    panel.playLed.mouseDown (mouseAt (panel.playLed, 10, 10));
    panel.playLed.mouseUp (mouseAt (panel.playLed, 10, 10));
    pumpMessages();
    panel.actionListenerCallback ("zoom,1");
    panel.actionListenerCallback ("flip tavo,0");
    pumpMessages();

    EXPECT_EQ (log.messages, juce::StringArray ({ "cg,1,7", "cg,0,7", "zoom,1", "flip tavo,0" }));
    EXPECT_EQ (panel.cutoffKnob.value, cutoffBefore);
    EXPECT_FALSE (panel.locked);
    panel.removeActionListener (&log);
}

//==============================================================================
// Knob and switch of one module in group, single and offset mode, side by
// side: the knobs glow green in group mode and orange in offset mode; the
// switch shows no glow.
TEST (ModulePanelSnapshot, KnobAndSwitchInTheThreeModes)
{
    EightPanels bank;
    auto& panel = bank.panel (2);
    // resized lays the panel out before any bounds are read.
    panel.resized();
    bank.setHost (EightPanels::id (2, "vcfmodsource"), 1.0f);
    bank.setHost (EightPanels::id (2, "vcfcutoff"), 0.45f);

    const int width = panel.getWidth();
    // The sheet is three panels wide and cleared to transparent, so each mode's render goes in its
    // own column.
    juce::Image sheet (juce::Image::ARGB, width * 3, panel.getHeight(), true);
    const auto knobCentre = panel.cutoffKnob.getBounds().getCentre();

    // An empty Colour is transparent, which means no glow: the knob's centre must then be dark,
    // below 0.2 brightness.
    const std::pair<int, juce::Colour> modes[] { { 0, juce::Colour (0xff90ee90) },
                                                 { 1, {} },
                                                 { 2, juce::Colour (0xffffa500) } };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto [mode, glow] = modes[i];
        bank.setEditMode (mode);
        const auto image = renderComponent (panel);

        {
            // The Graphics object is scoped so that drawing into the sheet ends before the next
            // checks.
            juce::Graphics g (sheet);
            g.drawImageAt (image, width * static_cast<int> (i), 0);
        }

        SCOPED_TRACE ("edit mode " + std::to_string (mode));
        const auto centre = image.getPixelAt (knobCentre.x, knobCentre.y);

        if (glow.isTransparent())
            EXPECT_LT (centre.getBrightness(), 0.2f) << centre.toDisplayString (true);
        else
            EXPECT_TRUE (ulka::test::near (centre, glow, 24)) << centre.toDisplayString (true);

        // The panel's own face around the controls.
        EXPECT_TRUE (ulka::test::near (image.getPixelAt (5, 80), juce::Colour (0xffeae2d6), 2));
        // The switch looks the same in every mode.
        if (i > 0)
        {
            // The first render sits at x 0 on the sheet, so clipping the sheet to the switch's
            // bounds gives mode 0's switch for comparison pixel by pixel.
            const auto area = panel.modSourceSwitch.getBounds();
            const auto first = sheet.getClippedImage (area);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    ASSERT_EQ (image.getPixelAt (area.getX() + x, area.getY() + y), first.getPixelAt (x, y)) << x << "," << y;
        }
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "module_panel_edit_modes.png"));
}
}
