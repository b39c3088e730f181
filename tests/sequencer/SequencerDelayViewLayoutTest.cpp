/*
 * Checks the sequencer page's layout and painting. It covers exact section and control bounds at
 * 1000×300 in normal and zoomed modes, font heights and the section frame style. It also checks
 * the bracket paths drawn around headings, caption clearance at the 1714×278 editor size, and that
 * tiny and empty sizes lay out and paint. Learn mode must visibly change learnable controls but
 * not the note displays. Rendered images are written as snapshots for a person to look at, while
 * pixel checks count dark drawing with isInk.
 */
#include "sequencer/SequencerPageTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace ulka::test;

namespace
{
// Where setCentrePosition put a component: its top-left plus its halved size.
juce::Point<int> centreOf (const juce::Component& c)
{
    // Integer halving: width 32 with a centre x of 132 means a left edge of 116. Points are in the
    // parent's coordinates, so controls inside a section are measured from that section.
    return { c.getX() + c.getWidth() / 2, c.getY() + c.getHeight() / 2 };
}

bool isInk (juce::Colour px)
{
    // A pixel darker than brightness 0.75 counts as drawn ink, which keeps the page colour out of
    // the counts.
    return px.getBrightness() < 0.75f;
}

juce::Image snapshotOf (KwJuce_ULKA_SequencerDelayView& page, const juce::String& name)
{
    // A failed snapshot write is reported, but the rendered image is still returned for the pixel
    // checks.
    const auto image = renderComponent (page);
    EXPECT_TRUE (writeSnapshot (image, name));
    return image;
}
}

TEST_F (SequencerPageTest, NormalLayoutAtThousandByThreeHundred)
{
    auto& p = *page;
    p.resized();

    // 5 + 660 + 5 + 160 + 5 + 160 + 5 = 1000 across, and 15 + 270 + 15 = 300 down.
    EXPECT_EQ (p.sequencerSection.getBounds(), juce::Rectangle<int> (5, 15, 660, 270));
    EXPECT_EQ (p.delaySection.getBounds(), juce::Rectangle<int> (670, 15, 160, 270));
    EXPECT_EQ (p.reverbSection.getBounds(), juce::Rectangle<int> (835, 15, 160, 270));

    EXPECT_EQ (p.stepNoteDisplays[0].getBounds().getWidth(), 32);
    EXPECT_EQ (p.stepNoteDisplays[0].getBounds().getHeight(), 37);
    EXPECT_EQ (centreOf (p.stepNoteDisplays[0]), juce::Point<int> (132, 59));
    // The first and last note centres are 284 pixels apart, about 40.6 per step over seven gaps,
    // so later centres depend on how positions round.
    EXPECT_EQ (centreOf (p.stepNoteDisplays[7]), juce::Point<int> (416, 59));
    EXPECT_EQ (p.scaleDisplay.getWidth(), 41);
    EXPECT_EQ (p.scaleDisplay.getHeight(), 37);
    EXPECT_EQ (centreOf (p.scaleDisplay), juce::Point<int> (457, 59));

    for (size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ (p.gateKnobs[k].getWidth(), 82);
        EXPECT_EQ (p.gateKnobs[k].getHeight(), 82);
        EXPECT_EQ (centreOf (p.gateKnobs[k]).y, 152);
        EXPECT_EQ (centreOf (p.veloKnobs[k]).y, 234);
        EXPECT_EQ (p.stepLEDButtons[k].getWidth(), 33);
        EXPECT_EQ (centreOf (p.stepLEDButtons[k]).y, 96);
        // Each step lamp shares its note display's centre x.
        EXPECT_EQ (centreOf (p.stepLEDButtons[k]).x, centreOf (p.stepNoteDisplays[k]).x);
    }

    EXPECT_EQ (p.lockButton.getWidth(), 30);
    EXPECT_EQ (centreOf (p.lockButton), juce::Point<int> (510, 23));
    EXPECT_EQ (centreOf (p.lockLabel), juce::Point<int> (555, 23));
    EXPECT_EQ (centreOf (p.zoomButton), juce::Point<int> (592, 23));

    // Third row of the right-hand block: MODE, RHYTHM, OCT, START TAVO.
    EXPECT_LT (p.rhythmKnob.getX(), p.octavesKnob.getX());
    EXPECT_LT (p.octavesKnob.getX(), p.startTavoKnob.getX());

    // All three sections share the same corner size, dash pattern and dash thickness.
    for (auto* section : { &p.sequencerSection, &p.delaySection, &p.reverbSection })
    {
        EXPECT_EQ (section->cornerSize, 10);
        EXPECT_EQ (section->dashLength, 5);
        EXPECT_EQ (section->dashGap, 4);
        EXPECT_NEAR (section->dashThickness, 0.2666f, 1.0e-4f);
    }

    const std::pair<juce::Label*, float> fonts[] {
        { &p.sequencerTitleLabel, 27.0f }, { &p.delayTitleLabel, 27.0f }, { &p.reverbTitleLabel, 27.0f },
        { &p.noteRowLabel, 19.5f }, { &p.outputLabel, 19.5f }, { &p.gateResetLabel, 19.5f }, { &p.scaleLabel, 19.5f },
        { &p.delayTimeLabel, 19.5f }, { &p.reverbModLabel, 19.5f },
        { &p.lockLabel, 16.5f }, { &p.swingLabel, 16.5f }, { &p.delayMixLabel, 16.5f }, { &p.reverbPresetLabel, 16.5f },
        { &p.outputTavo8Label, 15.0f }, { &p.kbdTransposeHoldLabel, 15.0f }, { &p.reverbLpLabel, 15.0f },
    };

    for (const auto& [label, height] : fonts)
        EXPECT_NEAR (label->getFont().getHeight(), height, 1.0e-3f) << label->getText();

    // The delay and reverb columns.
    EXPECT_EQ (centreOf (p.delayTimeLeftKnob), juce::Point<int> (23, 152));
    EXPECT_EQ (centreOf (p.delayMixKnob), juce::Point<int> (136, 234));
    EXPECT_EQ (centreOf (p.delaySplitSwitch), juce::Point<int> (61, 62));
    EXPECT_EQ (centreOf (p.reverbPresetDisplay), juce::Point<int> (136, 59));
}

TEST_F (SequencerPageTest, PaintDrawsBracketsBehindTheHeadingsAndAGapUnderMod)
{
    auto& p = *page;
    p.resized();
    const auto image = snapshotOf (p, "SequencerPage-1000x300.png");

    // Page colour outside the sections.
    EXPECT_TRUE (near (image.getPixelAt (2, 150), juce::Colour (0xffeae2d6)));

    for (auto* path : { &p.timeBracketPath, &p.lfoBracketPath, &p.modBracketPath, &p.gateResetBracketPath, &p.veloResetBracketPath })
        EXPECT_FALSE (path->isEmpty());

    // The TIME bracket's left leg stands at 0.45 of the left knob, from 0.05
    // to 0.15 of its height above it.
    const auto a = p.getLocalArea (&p.delaySection, p.delayTimeLeftKnob.getBounds());
    const auto legX = (int) (a.getX() + 0.45f * a.getWidth());
    // A 3×4 probe centred on the leg's x starts 0.14 of the knob height above the knob, inside the
    // leg's 0.05 to 0.15 span.
    EXPECT_GT (countPixels (image, { legX - 1, (int) (a.getY() - 0.14f * a.getHeight()), 3, 4 }, isInk), 0);

    // The MOD bracket leaves its middle open for the caption: no segment
    // crosses the space between 0.6 of the left knob and 0.4 of the right.
    const auto m = p.getLocalArea (&p.reverbSection, p.reverbModFreqKnob.getBounds()).toFloat();
    const auto n = p.getLocalArea (&p.reverbSection, p.reverbModDepthKnob.getBounds()).toFloat();
    const auto gapStart = m.getX() + 0.6f * m.getWidth();
    const auto gapEnd = n.getX() + 0.4f * n.getWidth();
    ASSERT_LT (gapStart, gapEnd);
    // Flattening turns the bracket's curves into straight segments. A segment counts as crossing
    // if it reaches within half a pixel of both gap ends.
    juce::PathFlatteningIterator segments (p.modBracketPath);
    int crossing = 0, pieces = 0;

    while (segments.next())
    {
        pieces++;

        if (std::min (segments.x1, segments.x2) < gapStart + 0.5f && std::max (segments.x1, segments.x2) > gapEnd - 0.5f)
            ++crossing;
    }

    EXPECT_EQ (crossing, 0);
    // At least four segments means both halves of the bracket are drawn, not one open stroke.
    EXPECT_GE (pieces, 4);
    // The bracket's top sits 0.15 of the left knob's height above that knob.
    EXPECT_NEAR (p.modBracketPath.getBounds().getY(), m.getY() - 0.15f * m.getHeight(), 1.0e-3f);

    // The RESET bracket stands one button width left of the button.
    const auto r = p.getLocalArea (&p.sequencerSection, p.gateResetButton.getBounds());
    // The probe is 3 pixels wide, centred one button width left of the button's left edge, just
    // below its middle.
    EXPECT_GT (countPixels (image, { r.getX() - r.getWidth() - 1, r.getY() + r.getHeight() / 2 + 2, 3, 6 }, isInk), 0);
    // The bracket reaches 1.3 button widths left of the button and 1.3 button heights below its
    // top.
    EXPECT_NEAR (p.gateResetBracketPath.getBounds().getX(), r.getX() - 1.3f * r.getWidth(), 1.0e-3f);
    EXPECT_NEAR (p.gateResetBracketPath.getBounds().getBottom(), r.getY() + 1.3f * r.getHeight(), 1.0e-3f);
}

TEST_F (SequencerPageTest, ZoomedLayoutFillsThePageWithTheSequencer)
{
    auto& p = *page;
    p.sequencerZoomed = true;
    p.resized();

    // Zoomed, the section spans 5 + 990 + 5 = 1000 across and starts at y 7, with 285 of the 300
    // pixels in height.
    EXPECT_EQ (p.sequencerSection.getBounds(), juce::Rectangle<int> (5, 7, 990, 285));
    EXPECT_EQ (p.stepNoteDisplays[0].getWidth(), 44);
    EXPECT_EQ (p.stepNoteDisplays[0].getHeight(), 52);
    EXPECT_EQ (centreOf (p.stepNoteDisplays[0]), juce::Point<int> (173, 34));
    EXPECT_EQ (p.gateKnobs[3].getWidth(), 123);
    EXPECT_EQ (centreOf (p.gateKnobs[3]).y, 117);
    EXPECT_EQ (centreOf (p.stepLEDButtons[3]).y, 177);
    EXPECT_EQ (centreOf (p.veloKnobs[3]).y, 235);
    EXPECT_EQ (p.lockButton.getWidth(), 37);
    EXPECT_EQ (centreOf (p.lockButton), juce::Point<int> (912, 34));
    EXPECT_EQ (centreOf (p.zoomButton), juce::Point<int> (957, 34));
    EXPECT_FALSE (p.delaySection.isVisible());
    EXPECT_FALSE (p.reverbSection.isVisible());
    EXPECT_FALSE (p.sequencerTitleLabel.isVisible());
    // Zoomed fonts are the normal heights scaled by 1.3.
    EXPECT_NEAR (p.noteRowLabel.getFont().getHeight(), 19.5f * 1.3f, 1.0e-3f);
    EXPECT_NEAR (p.scaleLabel.getFont().getHeight(), 16.5f * 1.3f, 1.0e-3f);

    // Zoomed, LOCK is captioned below its button.
    EXPECT_GT (p.lockLabel.getY(), p.lockButton.getY());
    EXPECT_EQ (centreOf (p.lockLabel).x, centreOf (p.lockButton).x);

    snapshotOf (p, "SequencerPage-1000x300-zoomed.png");
    // The TIME, LFO and MOD brackets belong to the hidden effects sections and are empty; the two
    // RESET brackets stay.
    EXPECT_TRUE (p.timeBracketPath.isEmpty());
    EXPECT_TRUE (p.lfoBracketPath.isEmpty());
    EXPECT_TRUE (p.modBracketPath.isEmpty());
    EXPECT_FALSE (p.gateResetBracketPath.isEmpty());
    EXPECT_FALSE (p.veloResetBracketPath.isEmpty());

    // Zoom off: the normal page again.
    p.sequencerZoomed = false;
    // Turning zoom off must give exactly the normal bounds again, so the layout cannot depend on
    // the previous zoom state.
    p.resized();
    EXPECT_TRUE (p.delaySection.isVisible());
    EXPECT_TRUE (p.reverbSection.isVisible());
    EXPECT_TRUE (p.sequencerTitleLabel.isVisible());
    EXPECT_EQ (p.sequencerSection.getBounds(), juce::Rectangle<int> (5, 15, 660, 270));
    EXPECT_EQ (centreOf (p.stepNoteDisplays[0]), juce::Point<int> (132, 59));
}

TEST_F (SequencerPageTest, EditorSizeAndTinyPagesLayOutAndPaint)
{
    auto& p = *page;
    p.setBounds (0, 0, 1714, 278);
    const auto image = snapshotOf (p, "SequencerPage-1714x278.png");

    // Close-ups of the three sections for a person to judge.
    for (const auto& [section, name] : { std::pair { &p.sequencerSection, "sequencer" }, std::pair { &p.delaySection, "delay" },
                                         std::pair { &p.reverbSection, "reverb" } })
    {
        // Each crop is the section grown by 4 pixels and clipped to the image, then written at
        // twice its size.
        const auto area = section->getBounds().expanded (4).getIntersection (image.getBounds());
        const auto crop = image.getClippedImage (area);
        EXPECT_TRUE (writeSnapshot (crop.rescaled (2 * crop.getWidth(), 2 * crop.getHeight()),
                                    juce::String ("SequencerPage-1714x278-") + name + ".png"));
    }

    EXPECT_EQ (p.scaleDisplay.getWidth(), 71);
    EXPECT_EQ (p.scaleDisplay.getHeight(), 34);

    // Captions stay clear of the knobs they name: the caption's text ends
    // above the knob's body (0.24 of its width around its centre).
    const std::pair<juce::Label*, juce::Component*> captions[] {
        { &p.modeLabel, &p.modeKnob }, { &p.swingLabel, &p.swingKnob }, { &p.delayLeftLabel, &p.delayTimeLeftKnob },
        { &p.delayHiPassLabel, &p.delayHiPassKnob }, { &p.reverbFilterLabel, &p.reverbFilterKnob },
        { &p.reverbMixLabel, &p.reverbMixKnob },
    };

    for (const auto& [label, knob] : captions)
    {
        // The knob body's top is its centre y minus 0.24 of its width. The caption's text bottom,
        // estimated as its centre plus half the font height, must lie above it.
        const auto body = (float) knob->getBounds().getCentreY() - 0.24f * (float) knob->getWidth();
        EXPECT_LT ((float) label->getBounds().getCentreY() + 0.5f * label->getFont().getHeight(), body) << label->getText();
    }

    // 40×12, 3×2 and 0×0, in both modes, must lay out and render without failing.
    for (const auto size : { juce::Point<int> (40, 12), juce::Point<int> (3, 2), juce::Point<int> (0, 0) })
    {
        p.setBounds (0, 0, size.x, size.y);

        for (const auto zoomed : { false, true })
        {
            p.sequencerZoomed = zoomed;
            p.resized();
            renderComponent (p);
        }
    }

    p.sequencerZoomed = true;
    // The zoomed flag is set before setBounds, so the resize at editor size lays out the zoomed
    // page.
    p.setBounds (0, 0, 1714, 278);
    snapshotOf (p, "SequencerPage-1714x278-zoomed.png");
}

TEST_F (SequencerPageTest, PageInUseAndInLearnModeAtEditorSize)
{
    auto& p = *page;
    p.setBounds (0, 0, 1714, 278);

    // The last note, 127, is the top of the MIDI range.
    const float notes[] { 60, 64, 67, 72, 71, 67, 64, 127 };

    for (int k = 0; k < 8; ++k)
        setPlain ("Sequencer" + juce::String (k + 1), notes[k]);

    setPlain ("SequencerScale", 23);
    setPlain ("DelaySync", 1);
    pumpMessages();

    // As the editor's timer leaves the lamps while step 3 plays.
    p.currentStep = 2;
    p.stepLEDs[2]->setValue (1.0f);
    p.lockButton.setValue (1.0f);

    const auto playing = snapshotOf (p, "SequencerPage-1714x278-playing.png");
    const auto lampCentre = [&] (int k) {
        return p.getLocalPoint (&p.sequencerSection, p.stepLEDs[(size_t) k]->getBounds().getCentre());
    };
    // The lit lamp must be at least 0.2 brighter than the unlit lamp of step 4.
    EXPECT_GT (playing.getPixelAt (lampCentre (2).x, lampCentre (2).y).getBrightness(),
               playing.getPixelAt (lampCentre (3).x, lampCentre (3).y).getBrightness() + 0.2f);

    // Learn mode veils every learnable control and leaves the notes alone.
    p.setMIDILearn (true, env.processor->getParameterState());
    const auto learning = snapshotOf (p, "SequencerPage-1714x278-learn.png");

    // The casts give the braced list one element type so it can be iterated.
    for (auto* v : { (KwJuce_View*) &p.swingKnob, (KwJuce_View*) &p.delayMixKnob, (KwJuce_View*) &p.reverbSplitSwitch })
    {
        const auto at = p.getLocalPoint (v->getParentComponent(), v->getBounds().getCentre());
        EXPECT_NE (learning.getPixelAt (at.x, at.y), playing.getPixelAt (at.x, at.y)) << v->parameterID;
    }

    const auto note = p.getLocalPoint (&p.sequencerSection, p.stepNoteDisplays[0].getBounds().getCentre());
    // The first note display's centre pixel must not change when learn mode is on.
    EXPECT_EQ (learning.getPixelAt (note.x, note.y), playing.getPixelAt (note.x, note.y));
    p.setMIDILearn (false, env.processor->getParameterState());
}
