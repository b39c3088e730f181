/*
 * Tests for the browser's bottom bar and two of its controls. The note slider is driven with
 * synthetic mouse events and rendered with and without the browser look-and-feel, which checks how
 * it names notes, drags relative to its value and resets to C3. The save button is checked for its
 * Command-driven caption. The bar itself is checked for which controls each mode shows under each
 * plugin wrapper type, where they sit at two sizes, and how the three modes paint at the browser's
 * own size. The last test also writes them to a snapshot sheet.
 */
#include "browser/PanelTestSupport.h"
#include "browser/panels/KwJuce_ZUZ_BottomBar.h"
#include "browser/panels/ULKA_PatchBrowser_BottomBar.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <set>

using ulka::test::commandLeftButton;
using ulka::test::leftButton;
using ulka::test::mouseOn;
using ulka::test::pumpBrowserMessages;
using ulka::test::ScopedValue;

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Sets the wrapper type that juce::PluginHostType reports for as long as the object lives and puts
// the old value back afterwards. Each test declares it before its bar, so the bar is built and
// used under the chosen type.
struct ScopedWrapper : ScopedValue<Wrapper>
{
    explicit ScopedWrapper (Wrapper type) : ScopedValue<Wrapper> (juce::PluginHostType::jucePlugInClientCurrentWrapperType, type) {}
};

// What a user sees on the bar: the captions of the visible buttons, and
// "note" for the note slider.
std::set<juce::String> shownControls (KwJuce_ZUZ_BottomBar& bar)
{
    // A set collapses duplicates, so two visible buttons with the same caption count once, and the
    // comparison ignores order.
    std::set<juce::String> shown;

    for (auto* child : bar.getChildren())
    {
        if (! child->isVisible())
            continue;

        // Any visible child that is neither a button nor the note slider becomes "?", so an
        // unexpected control makes the expected set differ instead of passing unseen.
        if (auto* button = dynamic_cast<juce::Button*> (child))
            shown.insert (button->getButtonText());
        else if (child == &bar.midiNoteSlider)
            shown.insert ("note");
        else
            shown.insert ("?");
    }

    return shown;
}

const juce::Colour accent { 0xfffe5000 };
// Within a tolerance of 40 of the accent, as ulka::test::near measures it, so anti-aliased edges
// of the outline still count.
bool isAccent (juce::Colour c) { return ulka::test::near (c, accent, 40); }
// White ink means all three channels are above 230; alpha is not looked at.
bool isWhiteInk (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230; }
}

// The range is 36 to 108, which gives 73 names with 36 as C1 and 60 as C3. Sharps are named for
// C#, F# and the flats for Eb, Ab, Bb, as the cases show.
TEST (MidiNoteSlider, NamesNotesAndHoldsOutOfRangeValuesAtTheEnds)
{
    MidiNoteSlider slider;
    const std::pair<double, const char*> cases[] {
        { 36.0, "C1" }, { 60.0, "C3" }, { 61.0, "C#3" }, { 63.0, "Eb3" }, { 66.0, "F#3" }, { 68.0, "Ab3" },
        { 70.0, "Bb3" }, { 71.0, "B3" }, { 72.0, "C4" }, { 108.0, "C7" },
        // Truncated toward zero, then held to the 73 names.
        { 60.9, "C3" }, { 35.0, "C1" }, { -5.0, "C1" }, { 109.0, "C7" }, { 1000.0, "C7" },
    };

    for (const auto& [value, name] : cases)
        EXPECT_EQ (slider.getTextFromValue (value), name) << value;

    // A new slider starts at its minimum, 36, uses the vertical bar style and does not snap to the
    // pointer.
    EXPECT_EQ (slider.getValue(), 36.0);
    EXPECT_EQ (slider.getMinimum(), 36.0);
    EXPECT_EQ (slider.getMaximum(), 108.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());
}

TEST (MidiNoteSlider, PlainPressKeepsTheValueAndDragsRelativeToIt)
{
    MidiNoteSlider slider;
    slider.setBounds (0, 0, 40, 20);
    slider.setValue (70.0);

    // A press far from where 70 would sit on the bar does not jump.
    slider.mouseDown (mouseOn (slider, 20.0f, 19.0f, leftButton));
    // The press lands near the bottom edge, where 70 would not sit on a vertical bar, yet the
    // value stays.
    EXPECT_EQ (slider.getValue(), 70.0);

    // The framework's default: 250 pixels cover the whole range of 72 notes.
    slider.mouseDrag (mouseOn (slider, 20.0f, -31.0f, leftButton, 1, { 20.0f, 19.0f }));
    // Worked: the drag goes 50 pixels up from y 19 to -31, and 50 / 250 x 72 = 14.4 notes, so 70 +
    // 14.4 = 84.4, which lands on the whole note 84.
    EXPECT_EQ (slider.getValue(), 84.0);
    slider.mouseDrag (mouseOn (slider, 20.0f, 69.0f, leftButton, 1, { 20.0f, 19.0f }));
    // Then 50 pixels below the press point gives 70 - 14.4 = 55.6, which lands on 56; the drag is
    // measured from the press, not from the last position.
    EXPECT_EQ (slider.getValue(), 56.0);
    slider.mouseUp (mouseOn (slider, 20.0f, 69.0f, leftButton, 1, { 20.0f, 19.0f }));
}

TEST (MidiNoteSlider, CommandClickAndDoubleClickGoBackToMiddleC)
{
    MidiNoteSlider slider;
    slider.setBounds (0, 0, 40, 20);
    std::vector<double> heard;
    slider.onValueChange = [&] { heard.push_back (slider.getValue()); };

    // An ordinary drag first, so that the slider holds a press of its own.
    slider.mouseDown (mouseOn (slider, 20.0f, 10.0f, leftButton));
    slider.mouseDrag (mouseOn (slider, 20.0f, -40.0f, leftButton, 1, { 20.0f, 10.0f }));
    slider.mouseUp (mouseOn (slider, 20.0f, -40.0f, leftButton, 1, { 20.0f, 10.0f }));
    // From the default 36, the 50-pixel drag up gives 50.4, so 50, which is far enough from 60
    // that the reset below shows.
    ASSERT_NE (slider.getValue(), 60.0);
    heard.clear();

    // Command-click: back to C3, and dragging on afterwards changes nothing.
    slider.mouseDown (mouseOn (slider, 20.0f, 10.0f, commandLeftButton));
    EXPECT_EQ (slider.getValue(), 60.0);
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "C3");
    // Both drags move 100 pixels, with and without Command still held, and must not move the value
    // off the reset.
    slider.mouseDrag (mouseOn (slider, 20.0f, -90.0f, commandLeftButton, 1, { 20.0f, 10.0f }));
    slider.mouseDrag (mouseOn (slider, 20.0f, -90.0f, leftButton, 1, { 20.0f, 10.0f }));
    slider.mouseUp (mouseOn (slider, 20.0f, -90.0f, leftButton, 1, { 20.0f, 10.0f }));
    EXPECT_EQ (slider.getValue(), 60.0);

    // The change is told asynchronously, once.
    EXPECT_TRUE (heard.empty());
    // The change is heard only after the message loop runs, and only once, even though the drags
    // and release followed the Command press.
    pumpBrowserMessages();
    EXPECT_EQ (heard, std::vector<double> { 60.0 });

    // A later plain press drags again, from 60.
    slider.mouseDown (mouseOn (slider, 20.0f, 10.0f, leftButton));
    slider.mouseDrag (mouseOn (slider, 20.0f, -115.0f, leftButton, 1, { 20.0f, 10.0f }));
    slider.mouseUp (mouseOn (slider, 20.0f, -115.0f, leftButton, 1, { 20.0f, 10.0f }));
    // Worked: 125 pixels up from the press at y 10 to -115 gives 125 / 250 x 72 = 36 notes, and 60
    // + 36 = 96.
    EXPECT_EQ (slider.getValue(), 96.0);

    // A double-click anywhere on it.
    slider.mouseDoubleClick (mouseOn (slider, 35.0f, 2.0f, leftButton, 2));
    EXPECT_EQ (slider.getValue(), 60.0);
}

TEST (MidiNoteSlider, PaintsOnlyUnderTheBrowserLookAndFeel)
{
    MidiNoteSlider slider;
    slider.setBounds (0, 0, 128, 55);
    slider.setValue (61.0);

    const auto plain = ulka::test::renderWhole (slider);
    // Without the browser look-and-feel not a single pixel is drawn: every pixel keeps alpha zero.
    EXPECT_EQ (ulka::test::countPixels (plain, plain.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    auto lf = ulka::test::makeBrowserLookAndFeel();
    slider.setLookAndFeel (lf.get());
    const auto drawn = ulka::test::renderWhole (slider);
    slider.setLookAndFeel (nullptr);

    // The accent outline shows at the left edge, halfway down the 55-pixel height.
    EXPECT_TRUE (isAccent (drawn.getPixelAt (4, 27)));
    // The note name in white, in the middle half.
    EXPECT_GT (ulka::test::countPixels (drawn, { 32, 0, 64, 55 }, isWhiteInk), 20);
    // The left band, from x 8 to 28, holds no white ink, so the name is drawn centred, not
    // left-aligned.
    EXPECT_EQ (ulka::test::countPixels (drawn, { 8, 8, 20, 39 }, isWhiteInk), 0);
}

TEST (AltButton, CommandOverTheButtonMeansQuickSaveUntilThePointerLeaves)
{
    AltButton save;
    save.setButtonText ("Save");
    save.setBounds (0, 0, 60, 20);
    bool clickedAsQuickSave = false;
    int clicks = 0;
    save.onClick = [&] { clickedAsQuickSave = save.isQuickSave; ++clicks; };

    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    // A move with Command held over the button switches it to quick save; no press is needed.
    save.mouseMove (mouseOn (save, 10.0f, 10.0f, command));
    EXPECT_EQ (save.getButtonText(), "Quick Save");
    EXPECT_TRUE (save.isQuickSave);

    // triggerClick delivers the click through the message queue, so messages are pumped before the
    // count is read.
    save.triggerClick();
    pumpBrowserMessages();
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (clickedAsQuickSave);

    // Releasing Command over the button.
    save.mouseMove (mouseOn (save, 12.0f, 10.0f, {}));
    EXPECT_EQ (save.getButtonText(), "Save");
    EXPECT_FALSE (save.isQuickSave);

    // Leaving restores "Save" even with Command still held.
    save.mouseMove (mouseOn (save, 10.0f, 10.0f, command));
    // The exit event still carries Command, so only leaving the button, not the key, undoes quick
    // save here.
    save.mouseExit (mouseOn (save, 70.0f, 10.0f, command));
    EXPECT_EQ (save.getButtonText(), "Save");
    EXPECT_FALSE (save.isQuickSave);

    save.triggerClick();
    pumpBrowserMessages();
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (clickedAsQuickSave);
}

TEST (BottomBar, ModesUnderTheVst3Wrapper)
{
    const ScopedWrapper vst3 (Wrapper::wrapperType_VST3);
    ULKA_PatchBrowser_BottomBar bar;

    // Under VST3 the program-change button never becomes a child and has no caption, and Init
    // Patch is not a child of this bar at all.
    EXPECT_EQ (bar.progChangeButton.getParentComponent(), nullptr);
    EXPECT_EQ (bar.progChangeButton.getButtonText(), "");
    EXPECT_EQ (bar.initPatchButton.getParentComponent(), nullptr);

    using Shown = std::set<juce::String>;
    // The sequence ends back on the load mode, which checks that the controls hidden by the save
    // and add-collection modes come back.
    bar.showLoadMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Prev", "Next", "Random", "Audition", "note", "Close" }));
    bar.showSaveMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Prev", "Next", "Save", "Clear Boxes", "Close" }));
    bar.showAddColMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Close" }));
    bar.showLoadMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Prev", "Next", "Random", "Audition", "note", "Close" }));
}

TEST (BottomBar, ProgChangeOnlyUnderAnUndefinedWrapper)
{
    const ScopedWrapper undefined (Wrapper::wrapperType_Undefined);
    ULKA_PatchBrowser_BottomBar bar;
    // The library's base bar, built under the same wrapper type, is kept for comparison with the
    // browser's subclass.
    KwJuce_ZUZ_BottomBar base;

    using Shown = std::set<juce::String>;
    bar.showLoadMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Prev", "Next", "Random", "Audition", "note", "Prog Change", "Close" }));
    bar.showSaveMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Prev", "Next", "Save", "Clear Boxes", "Close" }));
    bar.showAddColMenuBar();
    EXPECT_EQ (shownControls (bar), (Shown { "Close" }));

    // The library's own bar keeps "Init Patch" in both stepping modes.
    base.showLoadMenuBar();
    // Unlike the subclass, the base bar also shows Init Patch in the load and save modes.
    EXPECT_EQ (shownControls (base),
               (Shown { "Prev", "Next", "Init Patch", "Random", "Audition", "note", "Prog Change", "Close" }));
    base.showSaveMenuBar();
    EXPECT_EQ (shownControls (base), (Shown { "Prev", "Next", "Init Patch", "Save", "Clear Boxes", "Close" }));
}

TEST (BottomBar, LaysOutBothBarsByShareOfTheWidth)
{
    const ScopedWrapper undefined (Wrapper::wrapperType_Undefined);
    ULKA_PatchBrowser_BottomBar bar;
    bar.setBounds (0, 0, 800, 40);

    using R = juce::Rectangle<int>;
    // Positions and sizes are shares of the bar. At 800 x 40, x 20 is 2.5 % of the width, width 30
    // is 3.75 % and width 60 is 7.5 %. y 10 is a quarter of the height and height 20 is half of
    // it.
    EXPECT_EQ (bar.prevButton.getBounds(), R (20, 10, 30, 20));
    EXPECT_EQ (bar.nextButton.getBounds(), R (50, 10, 30, 20));
    EXPECT_EQ (bar.closeButton.getBounds(), R (370, 10, 60, 20));
    EXPECT_EQ (bar.auditionButton.getBounds(), R (520, 10, 60, 20));
    EXPECT_EQ (bar.midiNoteSlider.getBounds(), R (580, 10, 40, 20));
    EXPECT_EQ (bar.randomButton.getBounds(), R (640, 10, 60, 20));
    // Clear Boxes and Random share one place, as do Save and Prog Change; the modes never show
    // both of a pair at once.
    EXPECT_EQ (bar.clearBoxesButton.getBounds(), R (640, 10, 60, 20));
    EXPECT_EQ (bar.saveButton.getBounds(), R (720, 10, 60, 20));
    EXPECT_EQ (bar.progChangeButton.getBounds(), R (720, 10, 60, 20));

    KwJuce_ZUZ_BottomBar base;
    base.setBounds (0, 0, 800, 40);
    // In the base bar, Init Patch takes the first slot and pushes Prev and Next 60 pixels to the
    // right.
    EXPECT_EQ (base.initPatchButton.getBounds(), R (20, 10, 60, 20));
    EXPECT_EQ (base.prevButton.getBounds(), R (80, 10, 30, 20));
    EXPECT_EQ (base.nextButton.getBounds(), R (110, 10, 30, 20));
    EXPECT_EQ (base.saveButton.getBounds(), R (720, 10, 60, 20));

    // The browser's own size rounds to the nearest pixel: 0.0375 x 2551 = 95.66.
    bar.setBounds (0, 0, 2551, 109);
    // Worked at 2551 x 109: x = 0.025 x 2551 = 63.8, rounded to 64, and y = 0.25 x 109 = 27.25,
    // rounded to 27. The heights are zeroed so that only position and width are compared.
    EXPECT_EQ (bar.prevButton.getBounds().withHeight (0), R (64, 27, 96, 0));
    EXPECT_EQ (bar.midiNoteSlider.getBounds().withHeight (0), R (1849, 27, 128, 0));
}

TEST (BottomBar, PaintsThreeModesAtTheBrowserSize)
{
    const ScopedWrapper vst3 (Wrapper::wrapperType_VST3);
    auto lf = ulka::test::makeBrowserLookAndFeel();
    ULKA_PatchBrowser_BottomBar bar;
    bar.setLookAndFeel (lf.get());
    bar.setBounds (0, 0, 2551, 109);
    bar.midiNoteSlider.setValue (60.0);

    // The sheet stacks the three modes 109 pixels apart, one render per band, for the snapshot
    // file.
    juce::Image sheet (juce::Image::ARGB, 2551, 3 * 109, true);
    std::array<juce::Image, 3> modes;

    for (int mode = 0; mode < 3; ++mode)
    {
        if (mode == 0)
            bar.showLoadMenuBar();
        else if (mode == 1)
            bar.showSaveMenuBar();
        else
            bar.showAddColMenuBar();

        // Each mode's render is kept apart from the sheet so the pixel checks below read that mode
        // alone.
        modes[(size_t) mode] = ulka::test::renderWhole (bar);
        juce::Graphics g (sheet);
        g.drawImageAt (modes[(size_t) mode], 0, 109 * mode);
    }

    // The look-and-feel is detached before the checks, after the last render.
    bar.setLookAndFeel (nullptr);
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "BottomBarModes.png"));

    // The bar: the dark background darkened by a fifth (0x2b x 0.8 = 0x22).
    EXPECT_EQ (modes[0].getPixelAt (1000, 5), juce::Colour (0xff222222));
    EXPECT_EQ (modes[2].getPixelAt (2540, 100), juce::Colour (0xff222222));

    // Where each control sits, whether its accent outline is painted.
    const juce::Rectangle<int> prev (64, 27, 96, 55), random (2041, 27, 191, 55), save (2296, 27, 191, 55),
        close (1180, 27, 191, 55), note (1849, 27, 128, 55);
    // A control counts as outlined when more than 50 accent pixels fall in its area, enough to
    // ignore stray anti-aliasing. The areas come from the same shares as the layout: for example,
    // close at 0.4625 x 2551 = 1180, and 191 = 0.075 x 2551.
    const auto outlined = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return ulka::test::countPixels (image, area, isAccent) > 50; };

    EXPECT_TRUE (outlined (modes[0], prev));
    EXPECT_TRUE (outlined (modes[0], random));
    EXPECT_TRUE (outlined (modes[0], note));
    EXPECT_FALSE (outlined (modes[0], save));
    EXPECT_TRUE (outlined (modes[1], save));
    EXPECT_FALSE (outlined (modes[1], note));
    EXPECT_FALSE (outlined (modes[2], prev));
    EXPECT_TRUE (outlined (modes[2], close));

    // The note slider names its note in white.
    EXPECT_GT (ulka::test::countPixels (modes[0], note.reduced (32, 8), isWhiteInk), 30);
}
