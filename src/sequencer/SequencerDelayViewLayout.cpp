// The sequencer page's layout and painting. Every size and position is a
// fraction of the page's width W or height H, worked out in floating point
// and cut to whole pixels; a control gets its size first and is then
// centred. Normal form: the three sections side by side. Zoomed form: the
// sequencer section alone, with larger controls.

#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include "controls/CentredPlacement.h"

namespace
{
struct CaptionFonts
{
    juce::Font title, large, medium, small;
};

CaptionFonts makeFonts (double H, double scale)
{
    const auto font = [&] (double factor) { return KwJuce_View::getOptimaFont().withHeight ((float) (factor * H * scale)); };
    return { font (0.09), font (0.065), font (0.055), font (0.05) };
}

using CentredPlacement::place;
using CentredPlacement::placeCaption;
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::resized()
{
    const auto W = getWidth();

    for (auto* section : { &sequencerSection, &delaySection, &reverbSection })
    {
        section->cornerSize = (int) (0.01f * (float) W);
        section->dashLength = (int) (0.005f * (float) W);
        section->dashGap = (int) (0.004333f * (float) W);
        section->dashThickness = 0.0002666f * (float) W;
    }

    if (sequencerZoomed)
        layOutZoomed();
    else
        layOutNormal();
}

void KwJuce_ULKA_SequencerDelayView::layOutNormal()
{
    const double W = getWidth();
    const double H = getHeight();

    delaySection.setVisible (true);
    reverbSection.setVisible (true);
    sequencerTitleLabel.setVisible (true);

    const auto Ws = (int) (0.66 * W);
    const auto Hs = (int) (0.9 * H);
    const auto Wf = (int) (0.16 * W);
    const auto top = (int) (0.05 * H);
    sequencerSection.setBounds ((int) (0.005 * W), top, Ws, Hs);
    delaySection.setBounds ((int) (0.67 * W), top, Wf, Hs);
    reverbSection.setBounds ((int) (0.835 * W), top, Wf, Hs);

    const auto fonts = makeFonts (H, 1.0);
    const auto boxW = (int) (0.1 * W);
    const auto boxH = (int) (0.1 * H);

    // Sizes.
    const auto K = (int) (0.275 * H);
    const auto switch3W = (int) (0.042 * W);
    const auto switch2W = (int) (0.042 * W * 0.66);
    const auto switchH = (int) (0.08 * H);
    const auto D = 0.032 * W;
    const auto displayW = (int) D;
    const auto displayH = (int) (0.125 * H);
    const auto led = (int) (0.11 * H);
    const auto button = (int) (0.1 * H);

    // Rows, shared by the three sections.
    const auto u = 0.16 * Hs;
    const auto y1 = 0.22 * Hs;
    const auto y2 = y1 + 0.85 * u;
    const auto y3 = y2 + 1.3 * u;
    const auto y4 = y3 + 1.9 * u;
    const auto ys = (int) (0.23 * Hs);

    // Step columns 0 to 8, and the right-hand block's columns 9 to 12.
    const auto cx = [&] (int i) { return (int) (0.2 * Ws + i * D + i * 0.27 * D); };
    const auto cxr = [&] (int j) { return (int) (0.2 * Ws * 1.1 + j * D + j * 0.27 * D); };

    //==========================================================================
    // Sequencer section.
    for (int k = 0; k < 8; ++k)
    {
        const auto i = (size_t) k;
        place (stepNoteDisplays[i], displayW, displayH, cx (k), (int) y1);
        place (stepLEDButtons[i], led, led, cx (k), (int) y2);
        place (gateKnobs[i], K, K, cx (k), (int) y3);
        place (veloKnobs[i], K, K, cx (k), (int) y4);
    }

    place (scaleDisplay, (int) (0.032 * W * 1.3), displayH, cx (8), (int) y1);
    place (gateResetButton, button, button, cx (8), (int) y3);
    place (veloResetButton, button, button, cx (8), (int) y4);

    const auto buttonRow = (int) (0.22 * Hs * 0.4);
    place (lockButton, button, button, cxr (9), buttonRow);
    place (zoomButton, button, button, cxr (11), buttonRow);

    {
        int j = 9;

        for (auto* b : std::initializer_list<juce::Component*> { &loadButton, &saveButton, &dawSyncButton, &midiDragButton })
            place (*b, button, button, cxr (j++), (int) y1);

        j = 9;

        for (auto* knob : { &modeKnob, &rhythmKnob, &octavesKnob, &startTavoKnob })
            place (*knob, K, K, cxr (j++), (int) y3);

        j = 9;

        for (auto* knob : { &stepsKnob, &startKnob, &rateKnob, &swingKnob })
            place (*knob, K, K, cxr (j++), (int) y4);
    }

    place (outputSwitch, switch2W, switchH, (int) (0.07 * Ws), (int) (0.96 * y2));
    place (noteInputSwitch, switch3W, switchH, (int) (0.07 * Ws), (int) (1.025 * y3));
    place (kbdTransposeSwitch, switch3W, switchH, (int) (0.07 * Ws), (int) y4);

    placeCaption (sequencerTitleLabel, fonts.title, (int) (0.3 * W), (int) (0.3 * H), (int) (0.5 * Ws), (int) (0.08 * Hs));

    const auto rowCaptionX = (int) (0.2 * Ws - 0.035 * W);
    const auto rowCaptionW = (int) (0.1 * W * 0.8);
    placeCaption (noteRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) y1);
    placeCaption (gateRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) y3);
    placeCaption (veloRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) y4);

    scaleLabel.setFont (fonts.large);
    lockLabel.setFont (fonts.medium);
    zoomLabel.setFont (fonts.medium);

    const auto b = lockButton.getBounds();
    place (lockLabel, boxW, boxH, b.getX() + 2 * b.getWidth(), (int) (b.getY() + 0.5 * b.getHeight()));
    const auto z = zoomButton.getBounds();
    place (zoomLabel, boxW, boxH, z.getX() + 2 * z.getWidth(), (int) (z.getY() + 0.5 * z.getHeight()));

    layOutSequencerCaptions (fonts.large, fonts.medium, fonts.small, boxW, boxH);

    //==========================================================================
    // Delay and reverb sections: four columns, the shared rows.
    const auto c1 = (int) (0.145f * (float) Wf);
    const auto c2 = (int) (0.3825f * (float) Wf);
    const auto c3 = (int) (0.6175f * (float) Wf);
    const auto c4 = (int) (0.855f * (float) Wf);

    place (delaySplitSwitch, switch3W, switchH, c2, ys);
    place (delaySyncSwitch, switch2W, switchH, c4, ys);
    place (delayTimeLeftKnob, K, K, c1, (int) y3);
    place (delayTimeRightKnob, K, K, c2, (int) y3);
    place (delayLfoDepthKnob, K, K, c3, (int) y3);
    place (delayLfoRateKnob, K, K, c4, (int) y3);
    place (delayCrossFeedSwitch, switch2W, switchH, c1, (int) y4);
    place (delayHiPassKnob, K, K, c2, (int) y4);
    place (delayFeedbackKnob, K, K, c3, (int) y4);
    place (delayMixKnob, K, K, c4, (int) y4);

    place (reverbSplitSwitch, switch3W, switchH, c2, ys);
    place (reverbPresetDisplay, displayW, displayH, c4, (int) y1);
    place (reverbPreDelayKnob, K, K, c1, (int) y3);
    place (reverbSizeKnob, K, K, c2, (int) y3);
    place (reverbDecayKnob, K, K, c3, (int) y3);
    place (reverbModFreqKnob, K, K, c1, (int) y4);
    place (reverbModDepthKnob, K, K, c2, (int) y4);
    place (reverbFilterKnob, K, K, c3, (int) y4);
    place (reverbMixKnob, K, K, c4, (int) y4);

    for (auto* title : { &delayTitleLabel, &reverbTitleLabel })
        placeCaption (*title, fonts.title, (int) (0.3 * W), (int) (0.3 * H), (int) (0.5 * Wf), (int) (0.08 * Hs));

    // Captions beside a control, from its final bounds.
    const auto beside = [&] (juce::Label& label, const juce::Font& captionFont, const juce::Component& anchor, double fx, double fy)
    {
        const auto a = anchor.getBounds();
        placeCaption (label, captionFont, boxW, boxH, (int) (a.getX() + fx * a.getWidth()), (int) (a.getY() + fy * a.getHeight()));
    };

    beside (delaySyncLabel, fonts.medium, delaySyncSwitch, 0.5, -0.25);
    beside (delaySyncOnLabel, fonts.medium, delaySyncSwitch, 0.7, 1.2);
    beside (delayCrossFeedLabel, fonts.medium, delayCrossFeedSwitch, 0.5, -0.725);

    for (const auto& [both, lower, upper, anchor] :
         { std::tuple { &delayBothLabel, &delayLowerLabel, &delayUpperLabel, &delaySplitSwitch },
           std::tuple { &reverbBothLabel, &reverbLowerLabel, &reverbUpperLabel, &reverbSplitSwitch } })
    {
        beside (*both, fonts.medium, *anchor, 0.5, -0.25);
        beside (*lower, fonts.medium, *anchor, -0.35, 0.5);
        beside (*upper, fonts.medium, *anchor, 1.28, 0.5);
    }

    // The headings over a knob pair sit between the two knobs.
    const auto heading = [&] (juce::Label& label, const juce::Component& a, const juce::Component& b2)
    {
        const auto A = a.getBounds();
        label.setFont (fonts.large);
        place (label, (int) (0.1 * W * 0.34), boxH, (int) (0.5 * A.getWidth() + (A.getX() + b2.getX()) / 2),
               (int) (A.getY() - 0.15 * A.getHeight()));
    };

    heading (delayTimeLabel, delayTimeLeftKnob, delayTimeRightKnob);
    heading (delayLfoLabel, delayLfoDepthKnob, delayLfoRateKnob);
    heading (reverbModLabel, reverbModFreqKnob, reverbModDepthKnob);

    const std::pair<juce::Label*, juce::Component*> knobCaptions[] {
        { &delayLeftLabel, &delayTimeLeftKnob }, { &delayRightLabel, &delayTimeRightKnob },
        { &delayDepthLabel, &delayLfoDepthKnob }, { &delayRateLabel, &delayLfoRateKnob },
        { &delayFeedbackLabel, &delayFeedbackKnob }, { &delayMixLabel, &delayMixKnob },
        { &delayHiPassLabel, &delayHiPassKnob }, { &reverbPreDelayLabel, &reverbPreDelayKnob },
        { &reverbSizeLabel, &reverbSizeKnob }, { &reverbDecayLabel, &reverbDecayKnob },
        { &reverbFreqLabel, &reverbModFreqKnob }, { &reverbDepthLabel, &reverbModDepthKnob },
        { &reverbFilterLabel, &reverbFilterKnob }, { &reverbMixLabel, &reverbMixKnob },
    };

    for (const auto& [label, knob] : knobCaptions)
        beside (*label, fonts.medium, *knob, 0.5, 0.06);

    beside (reverbPresetLabel, fonts.medium, reverbPresetDisplay, 0.5, 1.31);
    beside (reverbLpLabel, fonts.small, reverbFilterKnob, 0.25, 0.85);
    beside (reverbHpLabel, fonts.small, reverbFilterKnob, 0.75, 0.85);
}

void KwJuce_ULKA_SequencerDelayView::layOutZoomed()
{
    const double W = getWidth();
    const double H = getHeight();

    delaySection.setVisible (false);
    reverbSection.setVisible (false);
    sequencerTitleLabel.setVisible (false);

    const auto Wz = (int) (0.99 * W);
    const auto Hz = (int) (0.95 * H);
    sequencerSection.setBounds ((int) (0.005 * W), (int) (0.025 * H), Wz, Hz);

    const auto fonts = makeFonts (H, 1.3);
    const auto boxW = (int) (0.1 * W);
    const auto boxH = (int) (0.1 * H);

    const auto Kexact = 0.275 * H * 1.5;
    const auto K = (int) Kexact;
    const auto Dz = 0.032 * W * 1.4;
    const auto displayH = (int) (0.125 * H * 1.4);
    const auto led = (int) (0.11 * H);
    const auto button = (int) (0.1 * H * 1.25);

    const auto z1 = 0.12 * Hz;
    const auto zg = z1 + 0.675 * Kexact;
    const auto zl = zg + 0.16 * Hz * 1.3;
    const auto zv = zl + 0.475 * Kexact;

    const auto cz = [&] (int i) { return (int) (0.175 * Wz + i * Dz + i * 0.27 * Dz); };
    const auto b1 = (int) (0.175 * Wz + 13 * Dz + 13 * 0.27 * Dz);
    const auto b2 = (int) (0.175 * Wz + 14 * Dz + 13 * 0.27 * Dz);

    for (int k = 0; k < 8; ++k)
    {
        const auto i = (size_t) k;
        place (stepNoteDisplays[i], (int) Dz, displayH, cz (k), (int) z1);
        place (gateKnobs[i], K, K, cz (k), (int) zg);
        place (stepLEDButtons[i], led, led, cz (k), (int) zl);
        place (veloKnobs[i], K, K, cz (k), (int) zv);
    }

    place (scaleDisplay, (int) (Dz * 1.3), displayH, cz (8), (int) z1);
    place (gateResetButton, button, button, cz (8), (int) (zg + 0.1 * button));
    place (veloResetButton, button, button, cz (8), (int) (zv + 0.1 * button));

    {
        int j = 9;

        for (auto* knob : { &modeKnob, &rhythmKnob, &octavesKnob, &startTavoKnob })
            place (*knob, K, K, cz (j++), (int) zg);

        j = 9;

        for (auto* knob : { &stepsKnob, &startKnob, &rateKnob, &swingKnob })
            place (*knob, K, K, cz (j++), (int) zv);
    }

    place (lockButton, button, button, b1, (int) z1);
    place (zoomButton, button, button, b2, (int) z1);
    place (loadButton, button, button, b1, (int) ((z1 + zv) * 0.5));
    place (saveButton, button, button, b2, (int) ((z1 + zv) * 0.5));
    place (dawSyncButton, button, button, b1, (int) zv);
    place (midiDragButton, button, button, b2, (int) zv);

    place (outputSwitch, (int) (0.042 * W * 1.5 * 0.66), (int) (0.08 * H * 1.5), (int) (0.05 * Wz), (int) (0.26 * Hz));
    place (noteInputSwitch, (int) (0.042 * W * 1.5), (int) (0.08 * H * 1.5), (int) (0.05 * Wz), (int) (0.59 * Hz));
    place (kbdTransposeSwitch, (int) (0.042 * W * 1.5), (int) (0.08 * H * 1.5), (int) (0.05 * Wz),
           (int) (Hz - 0.65 * 0.08 * H * 1.5));

    const auto rowCaptionX = (int) (0.175 * Wz - Dz);
    const auto rowCaptionW = (int) (0.1 * W * 0.8);
    placeCaption (noteRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) z1);
    placeCaption (gateRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) (0.98 * zg));
    placeCaption (veloRowLabel, fonts.large, rowCaptionW, boxH, rowCaptionX, (int) (0.98 * zv));

    // Zoomed, LOCK and ZOOM are captioned below their buttons as the others.
    scaleLabel.setFont (fonts.medium);

    for (const auto& [label, anchor] : { std::pair { &lockLabel, &lockButton }, std::pair { &zoomLabel, &zoomButton } })
    {
        const auto a = anchor->getBounds();
        placeCaption (*label, fonts.medium, boxW, boxH, (int) (a.getX() + 0.5 * a.getWidth()), (int) (a.getY() + 1.35 * a.getHeight()));
    }

    layOutSequencerCaptions (fonts.large, fonts.medium, fonts.small, boxW, boxH);
}

// The sequencer captions that both forms place alike, from their anchors'
// final bounds.
void KwJuce_ULKA_SequencerDelayView::layOutSequencerCaptions (const juce::Font& large, const juce::Font& medium,
                                                              const juce::Font& small, int boxW, int boxH)
{
    const auto beside = [&] (juce::Label& label, const juce::Font* captionFont, const juce::Component& anchor, double fx, double fy)
    {
        const auto a = anchor.getBounds();

        if (captionFont != nullptr)
            label.setFont (*captionFont);

        place (label, boxW, boxH, (int) (a.getX() + fx * a.getWidth()), (int) (a.getY() + fy * a.getHeight()));
    };

    {
        const auto o = outputSwitch.getBounds();
        outputLabel.setFont (large);
        place (outputLabel, boxW, boxH, (int) (o.getX() + 0.5 * o.getWidth()), o.getY() - o.getHeight());
    }

    for (const auto& [label, anchor] : { std::pair { &noteInputLabel, &noteInputSwitch }, std::pair { &kbdTransposeLabel, &kbdTransposeSwitch } })
    {
        const auto a = anchor->getBounds();
        label->setFont (large);
        place (*label, boxW, boxH, (int) (a.getX() + 0.5 * a.getWidth()), a.getY() - a.getHeight());
    }

    beside (outputTavo8Label, &small, outputSwitch, -0.1, -0.2);
    beside (outputAllLabel, &small, outputSwitch, 1.1, -0.2);

    for (const auto& [left, middle, right, anchor] :
         { std::tuple { &noteInputSetLabel, &noteInputOffLabel, &noteInputAutoLabel, &noteInputSwitch },
           std::tuple { &kbdTransposeOffLabel, &kbdTransposeOnLabel, &kbdTransposeHoldLabel, &kbdTransposeSwitch } })
    {
        beside (*left, &small, *anchor, -0.01, -0.2);
        beside (*middle, &small, *anchor, 0.5, -0.2);
        beside (*right, &small, *anchor, 1.05, -0.2);
    }

    beside (scaleLabel, nullptr, scaleDisplay, 0.5, 1.35);
    beside (gateResetLabel, &large, gateResetButton, 0.5, 1.4);
    beside (veloResetLabel, &large, veloResetButton, 0.5, 1.4);

    for (const auto& [label, anchor] : { std::pair { &loadLabel, &loadButton }, std::pair { &saveLabel, &saveButton },
                                         std::pair { &dawSyncLabel, &dawSyncButton },
                                         std::pair<juce::Label*, KwJuce_ULKA_Button*> { &midiLabel, &midiDragButton } })
        beside (*label, &medium, *anchor, 0.5, 1.35);

    for (const auto& [label, knob] : { std::pair { &modeLabel, &modeKnob }, std::pair { &rhythmLabel, &rhythmKnob },
                                       std::pair { &octavesLabel, &octavesKnob }, std::pair { &startTavoLabel, &startTavoKnob },
                                       std::pair { &stepsLabel, &stepsKnob }, std::pair { &startLabel, &startKnob },
                                       std::pair { &rateLabel, &rateKnob }, std::pair { &swingLabel, &swingKnob } })
        beside (*label, &medium, *knob, 0.5, 0.06);
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::paint (juce::Graphics& g)
{
    for (auto* path : { &timeBracketPath, &lfoBracketPath, &modBracketPath, &gateResetBracketPath, &veloResetBracketPath })
        path->clear();

    g.setColour (backgroundColour);
    g.fillRect (0, 0, getWidth(), getHeight());

    const juce::PathStrokeType line (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (juce::Colours::black);

    // Bounds on the page, as floats.
    const auto onPage = [this] (const juce::Component& c) { return getLocalArea (c.getParentComponent(), c.getBounds()).toFloat(); };

    if (! sequencerZoomed)
    {
        const auto overPair = [&] (juce::Path& path, const juce::Component& left, const juce::Component& right)
        {
            const auto a = onPage (left);
            const auto b = onPage (right);
            path.startNewSubPath (a.getX() + 0.45f * a.getWidth(), a.getY() - 0.05f * a.getHeight());
            path.lineTo (a.getX() + 0.45f * a.getWidth(), a.getY() - 0.15f * a.getHeight());
            path.lineTo (b.getX() + 0.55f * b.getWidth(), b.getY() - 0.15f * b.getHeight());
            path.lineTo (b.getX() + 0.55f * b.getWidth(), b.getY() - 0.05f * b.getHeight());
        };

        overPair (timeBracketPath, delayTimeLeftKnob, delayTimeRightKnob);
        overPair (lfoBracketPath, delayLfoDepthKnob, delayLfoRateKnob);

        // "MOD" has no background of its own: its bracket leaves it a gap.
        const auto a = onPage (reverbModFreqKnob);
        const auto b = onPage (reverbModDepthKnob);
        modBracketPath.startNewSubPath (a.getX() + 0.45f * a.getWidth(), a.getY() - 0.05f * a.getHeight());
        modBracketPath.lineTo (a.getX() + 0.45f * a.getWidth(), a.getY() - 0.15f * a.getHeight());
        modBracketPath.lineTo (a.getX() + 0.6f * a.getWidth(), a.getY() - 0.15f * a.getHeight());
        modBracketPath.startNewSubPath (b.getX() + b.getWidth() - 0.6f * b.getWidth(), b.getY() - 0.15f * b.getHeight());
        modBracketPath.lineTo (b.getX() + 0.55f * b.getWidth(), b.getY() - 0.15f * b.getHeight());
        modBracketPath.lineTo (b.getX() + 0.55f * b.getWidth(), b.getY() - 0.05f * b.getHeight());

        for (auto* path : { &timeBracketPath, &lfoBracketPath, &modBracketPath })
            g.strokePath (*path, line);
    }

    // A bracket opening to the left, one button width left of each RESET.
    for (const auto& [path, button] : { std::pair { &gateResetBracketPath, &gateResetButton },
                                        std::pair { &veloResetBracketPath, &veloResetButton } })
    {
        const auto r = onPage (*button);
        const auto x = r.getX();
        const auto y = r.getY();
        const auto w = r.getWidth();
        const auto h = r.getHeight();
        const auto middle = y + (float) (button->getHeight() / 2);

        path->startNewSubPath (x, middle);
        path->lineTo (x - w, middle);
        path->lineTo (x - w, y + 1.3f * h);
        path->lineTo (x - 1.3f * w, y + 1.3f * h);
        path->startNewSubPath (x - w, middle);
        path->lineTo (x - w, y - 0.3f * h);
        path->lineTo (x - 1.3f * w, y - 0.3f * h);
        g.strokePath (*path, line);
    }
}
