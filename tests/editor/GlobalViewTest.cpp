/*
 * Tests the global panel built on a real processor with a text display and bound the way the
 * fixture does it, at the 837 x 489 design size. The fixture converts between plain and normalised
 * parameter values, reads what the parameter state's tree has stored and pumps the message loop so
 * that asynchronous updates arrive. Some tests check section and control geometry at design size
 * and at a scaled size; others check that captions fit and stay inside their parents. The
 * remaining tests compare rendered pixels against the panel and cream colours, drive every binding
 * from a host thread and by mouse, and cover the GROUP/OFFSET edit modes with undo, MIDI learn
 * over the ten learnable controls and flip messages.
 */
#include "controls/ButtonTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "editor/LayoutChecks.h"
#include "editor/global/KwJuce_ULKA_GlobalView.h"
#include "params/ParameterSuffix.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>

using ulka::test::click;
using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
namespace Global = ParameterSuffix::Global;

// Ink of the outline, the edit strip and the vibrato bracket, compared with a tolerance through
// isDark.
const juce::Colour panelDark { 0xff31322d };
// Plain ground of the sections; captions and outline rows are tested against it with a tolerance.
const juce::Colour cream { 0xffeae2d6 };

// The panel on a real processor, bound the way the editor binds it.
class GlobalViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<KwJuce_ULKA_GlobalView> (*fixture.processor);
        panel->undoManager = &fixture.processor->getUndoManager();
        panel->textDisplay = fixture.display.get();
        panel->attachParameters (fixture.processor->getParameterState());
        // Sizing the panel runs its layout, and LayoutAtDesignSize expects the geometry that
        // results from 837 x 489.
        panel->setSize (837, 489);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return fixture.parameter (id); }

    // Goes through setValueNotifyingHost, so the bound controls and the recorder see the change
    // the way host automation would; the plain value is mapped into the parameter's 0-1 range
    // first.
    void setPlain (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // Converts the parameter's normalised value back into its own units, so edit modes compare as
    // 0, 1 and 2.
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // What the parameter state's tree holds for a parameter; it catches up on
    // the state's flush timer.
    juce::var storedInTree (const juce::String& id)
    {
        // Finds the child whose "id" matches; when the child or its value is missing this returns
        // a void var.
        return fixture.processor->getParameterState().state.getChildWithProperty ("id", id).getProperty ("value");
    }

    // Checks up to 100 times and pumps messages between checks, returning false if the tree never
    // holds the value so that an ASSERT can stop the test.
    bool pumpUntilStored (const juce::String& id, float plainValue)
    {
        for (int i = 0; i < 100; ++i)
        {
            // The void test comes first because a void var converts to 0, which would falsely
            // match an edit mode of 0.
            if (! storedInTree (id).isVoid() && (float) storedInTree (id) == plainValue)
                return true;

            pumpMessages (20);
        }

        return false;
    }

    void expectEditButtons (bool groupLit, bool offsetLit)
    {
        // A lit button holds exactly 1 and a dark one exactly 0.
        EXPECT_EQ (panel->groupButton.value, groupLit ? 1.0f : 0.0f);
        EXPECT_EQ (panel->offsetButton.value, offsetLit ? 1.0f : 0.0f);
    }

    // VCO1, VCO2, portamento, vibrato, tune and the edit strip.
    void expectSections (const std::array<juce::Rectangle<int>, 6>& expected)
    {
        // This order has to match the order of the expected array that callers pass in.
        const KwJuce_View* sections[] { &panel->vco1Section, &panel->vco2Section, &panel->portamentoSection,
                                        &panel->vibratoSection, &panel->tuneSection, &panel->editStrip };

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (sections[i]->getBounds(), expected[i]) << "section " << i << " at " << panel->getWidth();
    }

    ulka::test::ProcessorWithDisplay fixture;
    std::unique_ptr<KwJuce_ULKA_GlobalView> panel;
};

// Every control and caption of the panel, at any depth.
std::vector<juce::Component*> descendants (juce::Component& root)
{
    // Depth first: each child comes right before its own descendants, and the root itself is left
    // out.
    std::vector<juce::Component*> all;

    for (auto* child : root.getChildren())
    {
        all.push_back (child);
        const auto below = descendants (*child);
        all.insert (all.end(), below.begin(), below.end());
    }

    return all;
}

bool isDark (juce::Colour c) { return ulka::test::near (c, panelDark, 2); }
}

//==============================================================================
TEST_F (GlobalViewTest, LayoutAtDesignSize)
{
    auto& p = *panel;
    // Section bounds in panel coordinates at 837 x 489.
    expectSections ({ { { 41, 25, 196, 166 }, { 272, 25, 196, 166 }, { 518, 25, 282, 166 },
                      { 41, 207, 376, 166 }, { 447, 207, 351, 244 }, { 50, 383, 359, 66 } } });

    for (auto* section : { &p.vco1Section, &p.vco2Section, &p.portamentoSection, &p.vibratoSection, &p.tuneSection, &p.editStrip })
    {
        EXPECT_EQ (section->dashLength, 8);
        EXPECT_EQ (section->dashGap, 5);
        EXPECT_EQ (section->cornerSize, 13);
        // The dash thickness is fractional, while dash length, gap and corner are whole pixels.
        EXPECT_NEAR (section->dashThickness, 0.3557f, 0.001f);
    }

    for (auto* knob : std::initializer_list<KwJuce_View*> { &p.vco1FrequencyKnob, &p.vco2FrequencyKnob, &p.portamentoKnob,
                                                           &p.vibratoRateKnob, &p.vibratoAmountKnob, &p.detuneKnob, &p.vintageKnob })
        EXPECT_EQ (knob->getBounds().getWidth(), 127) << knob->getHeight();

    for (auto* lever : { &p.portamentoSplitSwitch, &p.vibratoSplitSwitch, &p.octaveSwitch })
        EXPECT_EQ (lever->getBounds().withZeroOrigin(), juce::Rectangle<int> (41, 112));

    for (auto* button : std::initializer_list<KwJuce_View*> { &p.undoButton, &p.redoButton, &p.flipButton, &p.groupButton, &p.offsetButton })
        EXPECT_EQ (button->getBounds().withZeroOrigin(), juce::Rectangle<int> (52, 52));

    EXPECT_EQ (p.referenceToneButton.getBounds().withZeroOrigin(), juce::Rectangle<int> (17, 17));
    EXPECT_EQ (p.bendRangeDisplay.getBounds().withZeroOrigin(), juce::Rectangle<int> (84, 48));
    EXPECT_EQ (p.masterTuneDisplay.getBounds().withZeroOrigin(), juce::Rectangle<int> (84, 48));

    // Placements inside the sections, worked out from the fractions.
    EXPECT_EQ (p.vco1FrequencyKnob.getBounds(), juce::Rectangle<int> (98 - 63, 102 - 63, 127, 127));
    // Placements are written as centre minus half the size and are relative to the section: a
    // centre of (98, 39) and a width of 167 give x 15 and y 30.
    EXPECT_EQ (p.vco1FrequencyCaption.getBounds(), juce::Rectangle<int> (98 - 83, 39 - 9, 167, 19));
    EXPECT_EQ (p.vco1Title.getBounds(), juce::Rectangle<int> (0, 18 - 16, 196, 33));
    EXPECT_EQ (p.portamentoSplitSwitch.getBounds(), juce::Rectangle<int> (183 - 20, 99 - 56, 41, 112));
    EXPECT_EQ (p.portamentoUpperCaption.getBounds(), juce::Rectangle<int> (238 - 41, 65 - 9, 83, 19));
    EXPECT_EQ (p.vibratoRateKnob.getBounds(), juce::Rectangle<int> (56 - 63, 105 - 63, 127, 127));
    EXPECT_EQ (p.vibratoAmountKnob.getBounds(), juce::Rectangle<int> (169 - 63, 105 - 63, 127, 127));
    EXPECT_EQ (p.masterTuneDisplay.getBounds(), juce::Rectangle<int> (280 - 42, 195 - 24, 84, 48));
    // The button's right edge sits at 322, and its top at 171 lines up with the display's top (195
    // − 24).
    EXPECT_EQ (p.referenceToneButton.getBounds(), juce::Rectangle<int> (322 - 17, 171, 17, 17));
    EXPECT_EQ (p.logo.getBounds(), juce::Rectangle<int> (175 - 47, 195 - 28, 94, 56));
    // The centre at (323, 33) is in edit-strip coordinates, not panel coordinates.
    EXPECT_EQ (p.offsetButton.getBounds(), juce::Rectangle<int> (323 - 26, 33 - 26, 52, 52));
    EXPECT_EQ (p.offsetCaption.getBounds(), juce::Rectangle<int> (373 - 83, 462 - 9, 167, 19));

    // UNDO and REDO light only while pressed; the mode buttons stay lit.
    EXPECT_FALSE (p.undoButton.toggle);
    // UNDO and REDO report no toggle, while GROUP does.
    EXPECT_FALSE (p.redoButton.toggle);
    EXPECT_TRUE (p.groupButton.toggle);
}

TEST_F (GlobalViewTest, LayoutScalesWithThePanel)
{
    auto& p = *panel;
    // This is about 0.349 of the design size (292/837), so knobs go from 127 to 44.
    p.setSize (292, 171);

    expectSections ({ { { 14, 8, 68, 58 }, { 94, 8, 68, 58 }, { 181, 8, 98, 58 },
                      { 14, 72, 131, 58 }, { 156, 72, 122, 85 }, { 17, 134, 125, 23 } } });
    // Whole-pixel dash sizes come out truncated: 8 × 0.349 ≈ 2.79 gives 2 and 5 × 0.349 ≈ 1.74
    // gives 1, while the thickness 0.3557 scales to 0.1241.
    EXPECT_EQ (p.tuneSection.dashLength, 2);
    EXPECT_EQ (p.tuneSection.dashGap, 1);
    EXPECT_EQ (p.tuneSection.cornerSize, 4);
    EXPECT_NEAR (p.tuneSection.dashThickness, 0.1241f, 0.001f);
    EXPECT_EQ (p.detuneKnob.getWidth(), 44);
    EXPECT_EQ (p.octaveSwitch.getBounds().withZeroOrigin(), juce::Rectangle<int> (14, 39));
    EXPECT_EQ (p.groupButton.getWidth(), 18);
    EXPECT_EQ (p.referenceToneButton.getWidth(), 6);
    EXPECT_EQ (p.bendRangeDisplay.getBounds().withZeroOrigin(), juce::Rectangle<int> (29, 17));
    EXPECT_EQ (p.vco1Title.getBounds().withZeroOrigin(), juce::Rectangle<int> (68, 11));

    // boxesOutside lists each box that leaves its parent, so an empty joined string means none do.
    EXPECT_EQ (ulka::test::boxesOutside (p).joinIntoString ("\n"), "");

    // At no size nothing shows.
    p.setSize (0, 0);
    // At zero size every box is empty, and none may be reported.
    EXPECT_EQ (ulka::test::boxesOutside (p).joinIntoString ("\n"), "");

    // Painting at no size must not fail either.
    EXPECT_EQ (renderComponent (p).getWidth(), 0);
}

TEST_F (GlobalViewTest, CaptionsFitAndStayInsideTheirParents)
{
    // Both the design size and the smallest scaled size are checked.
    for (const auto size : { juce::Point<int> (837, 489), juce::Point<int> (292, 171) })
    {
        panel->setSize (size.x, size.y);

        for (auto* c : descendants (*panel))
        {
            // Only captions, meaning Labels, are checked; other descendants are skipped.
            auto* caption = dynamic_cast<juce::Label*> (c);

            if (caption == nullptr)
                continue;

            const auto label = caption->getText().replace ("\n", " / ") + " at " + size.toString();
            // The width the text can use once both border sides are taken off.
            const auto room = caption->getWidth() - caption->getBorderSize().getLeftAndRight();
            float widest = 0.0f;
            const auto lines = juce::StringArray::fromLines (caption->getText());

            for (const auto& line : lines)
                widest = juce::jmax (widest, caption->getFont().getStringWidthFloat (line));

            EXPECT_LE (widest, (float) room) << label;
            // The stacked line heights may exceed the caption's height by at most one pixel, which
            // covers rounding.
            EXPECT_LE ((float) lines.size() * caption->getFont().getHeight(), (float) caption->getHeight() + 1.0f) << label;

            // The box may overhang its section; the words it draws may not.
            const auto box = caption->getBounds().toFloat();
            // Left-justified text starts after the left border; any other justification is
            // measured as centred in the box.
            const auto left = caption->getJustificationType().testFlags (juce::Justification::left)
                                ? box.getX() + (float) caption->getBorderSize().getLeft()
                                : box.getCentreX() - 0.5f * widest;
            const auto textHeight = (float) lines.size() * caption->getFont().getHeight();
            const juce::Rectangle<float> words (left, box.getCentreY() - 0.5f * textHeight, widest, textHeight);
            // Half a pixel of slack lets fractional text edges touch the parent's edge.
            EXPECT_TRUE (caption->getParentComponent()->getLocalBounds().toFloat().expanded (0.5f).contains (words))
                << label << ": " << words.toString();
            bool self = true, children = true;
            // Fills self and children with the caption's click settings; self has to be false so
            // clicks go through to controls under an overhanging box.
            caption->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self) << label;
        }

        // The reference tone caption sits above the button, clear of it and
        // of the master-tune display.
        const auto refCaption = panel->referenceToneCaption.getBounds();
        // The caption's bottom edge meets the button's top edge exactly.
        EXPECT_EQ (refCaption.getBottom(), panel->referenceToneButton.getY());
        EXPECT_FALSE (refCaption.intersects (panel->masterTuneDisplay.getBounds()));
        EXPECT_FALSE (refCaption.intersects (panel->referenceToneButton.getBounds()));
    }
}

// The TUNE section's captions at the panel sizes of the first-open window on a
// 1080p screen (1220 x 756), the smallest (891 x 552) and a large one
// (2551 x 1580): each caption's words show whole, on the section's plain
// ground, clear of every control: "UP OCT" and "DOWN OCT" outside the octave
// switch, "REFERENCE TONE" off the VINTAGE knob and its pointer.
TEST_F (GlobalViewTest, TuneCaptionsReadWholeOnThePlainSection)
{
    auto& p = *panel;
    // Turned to its end: the pointer at half past four, toward the caption.
    setPlain (Global::GlobalVintage, 1.0f);
    // Pumping lets the knob take up the new value before any render.
    pumpMessages (50);

    // The sizes include 400 x 234 as well as the smallest scaled size and the design size.
    for (const auto size : { juce::Point<int> (400, 234), juce::Point<int> (292, 171), juce::Point<int> (837, 489) })
    {
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        p.setSize (size.x, size.y);

        // "DOWN OCT" keeps its place on the switch's bottom edge: the lever's
        // drawing ends above it, and below it lies the logo.
        EXPECT_FALSE (p.octaveUpCaption.getBounds().intersects (p.octaveSwitch.getBounds()));
        EXPECT_FALSE (p.referenceToneCaption.getBounds().intersects (p.referenceToneButton.getBounds()));
        EXPECT_FALSE (p.referenceToneCaption.getBounds().intersects (p.masterTuneDisplay.getBounds()));

        const auto withCaptions = renderComponent (p.tuneSection);
        // Snapshots are written so a person can look at them; the test only needs the write to
        // succeed.
        EXPECT_TRUE (ulka::test::writeSnapshot (withCaptions, "global_view_tune_" + name + ".png"));

        for (auto* caption : { &p.octaveUpCaption, &p.octaveDownCaption, &p.referenceToneCaption, &p.detuneCaption,
                               &p.vintageCaption, &p.bendRangeCaption, &p.masterTuneCaption })
        {
            SCOPED_TRACE (caption->getText().replace ("\n", " "));

            // The caption's own ink, drawn alone.
            juce::Image alone (juce::Image::ARGB, caption->getWidth(), caption->getHeight(), true);
            {
                juce::Graphics g (alone);
                // The caption is painted onto a transparent image of its own size, so this ink is
                // all its own.
                caption->paintEntireComponent (g, true);
            }
            // Pixels with alpha above 96 count as ink, which leaves out faint antialiasing.
            const auto isInk = [] (juce::Colour c) { return c.getAlpha() > 96; };
            const auto ownInk = ulka::test::countPixels (alone, alone.getBounds(), isInk);
            // A caption with too little ink would make the ratios below meaningless.
            ASSERT_GT (ownInk, 4);

            // Where the section changes when the caption is taken away, and what lies there beneath it.
            caption->setVisible (false);
            const auto without = renderComponent (p.tuneSection);
            // The caption is made visible again at once so later captions render against the full
            // section.
            caption->setVisible (true);

            int shown = 0, onSomethingElse = 0;
            // Clipped to the section, so any part of the caption that overhangs it is ignored.
            const auto area = caption->getBounds().getIntersection (p.tuneSection.getLocalBounds());

            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    // The caption's own image is in caption coordinates, so section coordinates
                    // are shifted by the caption's position.
                    if (! isInk (alone.getPixelAt (x - caption->getX(), y - caption->getY())))
                        continue;

                    // A pixel counts as shown when removing the caption changes it.
                    if (withCaptions.getPixelAt (x, y) != without.getPixelAt (x, y))
                        ++shown;

                    // What lies under the caption with it removed has to be cream, within 6.
                    if (! ulka::test::near (without.getPixelAt (x, y), cream, 6))
                        ++onSomethingElse;
                }
            }

            // With 200 ink pixels, at least 180 must change when the caption goes.
            EXPECT_GE (shown, ownInk * 9 / 10) << "the words show whole, nothing drawn over them";
            // With 200 ink pixels, at most 4 may lie on something other than cream.
            EXPECT_LE (onSomethingElse, ownInk / 50) << "the words lie on the plain section";
        }
    }
}

//==============================================================================
TEST_F (GlobalViewTest, EveryBindingFollowsTheHostAndWritesInOneGesture)
{
    auto& p = *panel;

    enum class Edit { knobDrag, leverTop, buttonClick, displayDrag };

    struct Case
    {
        // Refers to the ID strings in ParameterSuffix, which outlive the loop.
        const juce::String& id;
        KwJuce_View& control;
        float hostValue;
        Edit edit;
    };

    const Case cases[] {
        { Global::VCO1GlobalFrequency, p.vco1FrequencyKnob, 7.0f, Edit::knobDrag },
        { Global::VCO2GlobalFrequency, p.vco2FrequencyKnob, 5.0f, Edit::knobDrag },
        { Global::GlobalPortamento, p.portamentoKnob, 2.5f, Edit::knobDrag },
        { Global::GlobalPortamentoSplit, p.portamentoSplitSwitch, 0.0f, Edit::leverTop },
        { Global::GlobalVibratoRate, p.vibratoRateKnob, 6.0f, Edit::knobDrag },
        { Global::GlobalVibratoAmount, p.vibratoAmountKnob, 0.5f, Edit::knobDrag },
        { Global::GlobalVibratoSplit, p.vibratoSplitSwitch, 0.0f, Edit::leverTop },
        { Global::GlobalDetune, p.detuneKnob, 0.3f, Edit::knobDrag },
        { Global::GlobalVintage, p.vintageKnob, 0.7f, Edit::knobDrag },
        { Global::GlobalOctaveShift, p.octaveSwitch, -1.0f, Edit::leverTop },
        { Global::GlobalReferenceTone, p.referenceToneButton, 1.0f, Edit::buttonClick },
        { Global::GlobalBendRange, p.bendRangeDisplay, 12.0f, Edit::displayDrag },
        { Global::GlobalTune, p.masterTuneDisplay, 445.0f, Edit::displayDrag },
    };

    // Pairing the case count with numBindings makes a binding that has no case fail here.
    ASSERT_EQ (std::size (cases), (size_t) KwJuce_ULKA_GlobalView::numBindings);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toStdString());
        auto& param = parameter (c.id);
        // The index keys the recorder's count of gesture begins and ends.
        const auto index = param.getParameterIndex();

        // Host automation arrives on another thread.
        std::thread host ([&] { param.setValueNotifyingHost (param.convertTo0to1 (c.hostValue)); });
        // Joining before pumping guarantees the value was set before the message loop delivers it
        // to the control.
        host.join();
        pumpMessages();
        // 0.011 is the tolerance between the control and the host value.
        EXPECT_NEAR (c.control.getEffectiveValue(), c.hostValue, 0.011f);

        const auto before = plain (c.id);
        // Counting before the edit lets the checks below look at this edit's gestures alone.
        const auto beginsBefore = fixture.recorder.count (index, true);
        const auto endsBefore = fixture.recorder.count (index, false);
        auto& control = c.control;

        switch (c.edit)
        {
            case Edit::knobDrag:
            case Edit::displayDrag:
                // Drags up 30 pixels, from y 40 to y 10.
                control.mouseDown (mouseAt (control, 10, 40));
                control.mouseDrag (mouseAt (control, 10, 10));
                control.mouseUp (mouseAt (control, 10, 10));
                break;
            case Edit::leverTop:
                // Presses near the top of the lever, at (5, 2).
                control.mouseDown (mouseAt (control, 5, 2));
                control.mouseUp (mouseAt (control, 5, 2));
                break;
            case Edit::buttonClick:
                click (control);
                break;
        }

        EXPECT_NE (plain (c.id), before);
        // The parameter ends up holding the value the control shows.
        EXPECT_NEAR (plain (c.id), control.getEffectiveValue(), 0.011f);

        // Displays write without a gesture; everything else inside exactly one.
        const auto gestures = c.edit == Edit::displayDrag ? 0 : 1;
        EXPECT_EQ (fixture.recorder.count (index, true) - beginsBefore, gestures);
        EXPECT_EQ (fixture.recorder.count (index, false) - endsBefore, gestures);
    }
}

//==============================================================================
TEST_F (GlobalViewTest, GroupAndOffsetSetTheEditModeAndUndoOneByOne)
{
    auto& p = *panel;
    int offsetCallbacks = 0;
    // The original callback is kept and called from the wrapper, so the button still behaves as
    // before while its calls are counted.
    auto offsetCallback = p.offsetButton.valueCallback;
    p.offsetButton.valueCallback = [&] (float v) {
        ++offsetCallbacks;
        offsetCallback (v);
    };

    // Mode 1 is neither button lit.
    ASSERT_EQ (plain (Global::EditMode), 1.0f);
    // Waits for the tree to hold the starting mode before any press.
    ASSERT_TRUE (pumpUntilStored (Global::EditMode, 1.0f));
    expectEditButtons (false, false);

    click (p.offsetButton);
    EXPECT_EQ (plain (Global::EditMode), 2.0f);
    expectEditButtons (false, true);
    ASSERT_TRUE (pumpUntilStored (Global::EditMode, 2.0f));

    // GROUP while OFFSET is lit: OFFSET goes dark on screen only.
    offsetCallbacks = 0;
    click (p.groupButton);
    EXPECT_EQ (plain (Global::EditMode), 0.0f);
    expectEditButtons (true, false);
    // Dimming OFFSET does not run its value callback, so only GROUP's press writes the mode.
    EXPECT_EQ (offsetCallbacks, 0);
    ASSERT_TRUE (pumpUntilStored (Global::EditMode, 0.0f));

    // Each press is its own undo step, and the buttons follow the undo.
    fixture.processor->getUndoManager().undo();
    pumpMessages();
    EXPECT_EQ (plain (Global::EditMode), 2.0f);
    expectEditButtons (false, true);

    fixture.processor->getUndoManager().undo();
    pumpMessages();
    EXPECT_EQ (plain (Global::EditMode), 1.0f);
    expectEditButtons (false, false);

    // Redo brings back OFFSET's press.
    fixture.processor->getUndoManager().redo();
    pumpMessages();
    EXPECT_EQ (plain (Global::EditMode), 2.0f);
    expectEditButtons (false, true);
}

TEST_F (GlobalViewTest, PressSequencesGiveTheEditModes)
{
    auto& p = *panel;

    struct Case
    {
        std::vector<KwJuce_ULKA_ImageButton*> presses;
        float mode;
        bool groupLit, offsetLit;
    };

    // Mode 0 lights GROUP and mode 2 lights OFFSET; pressing the lit button again gives 1, and
    // pressing the other button moves to its mode.
    const Case cases[] {
        { { &p.groupButton }, 0.0f, true, false },
        { { &p.groupButton, &p.groupButton }, 1.0f, false, false },
        { { &p.offsetButton, &p.offsetButton }, 1.0f, false, false },
        { { &p.offsetButton, &p.groupButton }, 0.0f, true, false },
        { { &p.groupButton, &p.offsetButton }, 2.0f, false, true },
    };

    for (const auto& c : cases)
    {
        // Set on the message thread, the buttons follow at once without any pumping.
        setPlain (Global::EditMode, 1.0f);
        expectEditButtons (false, false);

        for (auto* button : c.presses)
            click (*button);

        EXPECT_EQ (plain (Global::EditMode), c.mode);
        expectEditButtons (c.groupLit, c.offsetLit);
    }
}

TEST_F (GlobalViewTest, EditModeFromAnotherThreadReachesTheButtonsOnTheMessageThread)
{
    // Set from another thread, the buttons only change once the message loop runs.
    std::thread host ([this] { setPlain (Global::EditMode, 0.0f); });
    host.join();

    // Nothing touched the buttons off the message thread.
    expectEditButtons (false, false);
    // Pumping delivers the change, which lights GROUP for mode 0.
    pumpMessages();
    expectEditButtons (true, false);

    // Several changes before the loop runs: the newest wins.
    std::thread burst ([this] {
        setPlain (Global::EditMode, 1.0f);
        setPlain (Global::EditMode, 2.0f);
    });
    burst.join();
    pumpMessages();
    // Only the last value, 2, shows, so OFFSET is lit.
    expectEditButtons (false, true);
}

//==============================================================================
TEST_F (GlobalViewTest, MidiLearnReachesExactlyTheTenLearnableControls)
{
    auto& p = *panel;
    const std::vector<KwJuce_View*> learnable { &p.vco1FrequencyKnob, &p.vco2FrequencyKnob, &p.portamentoKnob,
                                                &p.portamentoSplitSwitch, &p.vibratoRateKnob, &p.vibratoAmountKnob,
                                                &p.vibratoSplitSwitch, &p.detuneKnob, &p.vintageKnob, &p.octaveSwitch };
    // Both the order and the membership have to match exactly.
    EXPECT_EQ (p.learnableControls, learnable);

    // MIDI learn finds each by its parameter.
    for (size_t i = 0; i < learnable.size(); ++i)
        EXPECT_EQ (learnable[i]->parameterID, KwJuce_ULKA_GlobalView::boundParameterIDs()[i]);

    p.setMIDILearn (true, fixture.processor->getParameterState());
    // The panel's own learn flag stays off; only its controls are targets.
    EXPECT_FALSE (p.learnMode);

    // Every view at any depth is checked, so no other control may turn on learn mode.
    for (auto* c : descendants (p))
        if (auto* view = dynamic_cast<KwJuce_View*> (c))
        {
            const auto expected = std::find (learnable.begin(), learnable.end(), view) != learnable.end();
            EXPECT_EQ (view->learnMode, expected) << view->getBounds().toString();
        }

    // In learn mode a drag edits nothing.
    const auto before = plain (Global::GlobalDetune);
    // A 40-pixel upward drag would change the value outside learn mode.
    p.detuneKnob.mouseDown (mouseAt (p.detuneKnob, 10, 40));
    p.detuneKnob.mouseDrag (mouseAt (p.detuneKnob, 10, 0));
    p.detuneKnob.mouseUp (mouseAt (p.detuneKnob, 10, 0));
    EXPECT_EQ (plain (Global::GlobalDetune), before);

    // Learn mode is turned off again to show each control clears its flag.
    p.setMIDILearn (false, fixture.processor->getParameterState());

    for (auto* view : learnable)
        EXPECT_FALSE (view->learnMode);
}

TEST_F (GlobalViewTest, FlipMessagesLeaveThroughThePanel)
{
    ulka::test::MessageLog log (*panel);
    // Two clicks toggle the flip on and then off; the log joins the messages with "|".
    click (panel->flipButton);
    click (panel->flipButton);
    EXPECT_EQ (log.take(), "global flip,1|global flip,0");
}

//==============================================================================
TEST_F (GlobalViewTest, PaintsFrameStripAndVibratoBracket)
{
    const auto image = renderComponent (*panel);

    // The panel's one-pixel outline and the filled edit strip.
    EXPECT_TRUE (isDark (image.getPixelAt (400, 0)));
    // Column 836 and row 488 are the last ones of the 837 x 489 panel.
    EXPECT_TRUE (isDark (image.getPixelAt (0, 300)));
    EXPECT_TRUE (isDark (image.getPixelAt (836, 300)));
    EXPECT_TRUE (isDark (image.getPixelAt (400, 488)));
    // Row 1 is cream, so the outline is a single pixel.
    EXPECT_TRUE (ulka::test::near (image.getPixelAt (400, 1), cream, 2));
    // (55, 388) falls inside the edit strip at (50, 383).
    EXPECT_TRUE (isDark (image.getPixelAt (55, 388)));

    // The bracket: the RATE knob is 127 pixels at (-7, 42) and AMOUNT at
    // (106, 42) in the vibrato section (41, 207), so the legs stand on the
    // knob centres 97.5 and 210.5 and run from 264.9 up to 257.3.
    for (int y = 258; y <= 263; ++y)
    {
        // The centre 41 − 7 + 63.5 = 97.5 puts the left leg in column 97, and the same sum for
        // AMOUNT gives 210.5 and column 210.
        EXPECT_TRUE (isDark (image.getPixelAt (97, y))) << y;
        EXPECT_TRUE (isDark (image.getPixelAt (210, y))) << y;
        // The columns beside each leg and the middle of the bracket are not dark, so the legs are
        // one pixel wide.
        EXPECT_FALSE (isDark (image.getPixelAt (96, y))) << y;
        EXPECT_FALSE (isDark (image.getPixelAt (211, y))) << y;
        EXPECT_FALSE (isDark (image.getPixelAt (150, y))) << y;
    }

    // The top bar covers three quarters of row 257 and a quarter of row 256.
    for (int x = 100; x < 208; x += 9)
    {
        // Samples every ninth column between the legs.
        const auto bar = image.getPixelAt (x, 257);
        const auto above = image.getPixelAt (x, 256);
        EXPECT_LT (bar.getBrightness(), 0.45f) << x;
        EXPECT_GT (above.getBrightness(), bar.getBrightness() + 0.2f) << x;
        // Row 253 is plain ground, above the bar.
        EXPECT_TRUE (ulka::test::near (image.getPixelAt (x, 253), cream, 2)) << x;
    }

    // Row 266 lies below the legs' lower end at 264.9.
    EXPECT_FALSE (isDark (image.getPixelAt (97, 266)));
}

TEST_F (GlobalViewTest, SnapshotsForAPerson)
{
    auto& p = *panel;
    const auto plainRender = renderComponent (p);
    EXPECT_TRUE (ulka::test::writeSnapshot (plainRender, "global_view_837x489.png"));

    // GROUP lit: its face turns green, OFFSET stays dark.
    const auto groupCentre = p.groupButton.getBounds().getCentre() + p.editStrip.getPosition();
    // The button is a child of the edit strip, so the strip's position is added to get panel
    // coordinates.
    const auto unlitGroup = plainRender.getPixelAt (groupCentre.x, groupCentre.y);
    click (p.groupButton);
    const auto groupRender = renderComponent (p);
    const auto litGroup = groupRender.getPixelAt (groupCentre.x, groupCentre.y);
    // Green exceeds red by more than 30 on the lit face.
    EXPECT_GT (litGroup.getGreen(), litGroup.getRed() + 30);
    EXPECT_GT (litGroup.getBrightness(), unlitGroup.getBrightness() + 0.2f);
    EXPECT_TRUE (ulka::test::writeSnapshot (groupRender, "global_view_group.png"));

    // Learn mode darkens the learnable knobs, not the displays.
    p.setMIDILearn (true, fixture.processor->getParameterState());
    const auto learnRender = renderComponent (p);
    // A point 2 pixels inside the lever's corner, in panel coordinates.
    const auto leverCorner = p.portamentoSection.getPosition() + p.portamentoSplitSwitch.getPosition() + juce::Point<int> (2, 2);
    EXPECT_LT (learnRender.getPixelAt (leverCorner.x, leverCorner.y).getBrightness(),
               plainRender.getPixelAt (leverCorner.x, leverCorner.y).getBrightness() - 0.2f);
    const auto knobCap = (p.vco1FrequencyKnob.getBounds() + p.vco1Section.getPosition()).withSizeKeepingCentre (30, 30);
    const auto isBright = [] (juce::Colour c) { return c.getBrightness() > 0.8f; };
    // A 30 x 30 square at the knob's centre must gain more than 10 pixels brighter than 0.8.
    EXPECT_GT (ulka::test::countPixels (learnRender, knobCap, isBright), ulka::test::countPixels (plainRender, knobCap, isBright) + 10);
    const auto displayPoint = p.tuneSection.getPosition() + p.bendRangeDisplay.getBounds().getCentre();
    // The display's centre pixel is identical in both renders.
    EXPECT_EQ (learnRender.getPixelAt (displayPoint.x, displayPoint.y), plainRender.getPixelAt (displayPoint.x, displayPoint.y));
    EXPECT_TRUE (ulka::test::writeSnapshot (learnRender, "global_view_learn.png"));
    // Learn mode is turned off before resizing, so the small snapshot shows the plain panel.
    p.setMIDILearn (false, fixture.processor->getParameterState());

    p.setSize (292, 171);
    const auto small = renderComponent (p);
    // The outline still marks the top edge at the small size.
    EXPECT_TRUE (isDark (small.getPixelAt (150, 0)));
    EXPECT_TRUE (ulka::test::writeSnapshot (small, "global_view_292x171.png"));
}
