// The sequencer page's layout and painting. Every size and position is a
// fraction of the page's width W or height H, worked out in floating point
// and cut to whole pixels; a control gets its size first and is then
// centred. Normal form: the three sections side by side. Zoomed form: the
// sequencer section alone, with larger controls. The two forms are two
// tables of numbers over one layout routine.

#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include "controls/LayoutTable.h"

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

// The rows of one form, in the page's pixels, from the top of the sequencer
// section: the step rows, the rows of the buttons and of the three switches.
struct FormRows
{
    double note, led, gate, velo;
    double topButtons, middleButtons;
    double output, noteInput, kbdTranspose;
};

// A button of the right-hand block: its column, as whole steps and gaps
// between steps past the block's start, and its row.
struct ButtonSpot
{
    double steps, gaps;
    double FormRows::*row;
};
}

// The numbers that tell the two forms apart; everything else is shared.
struct KwJuce_ULKA_SequencerDelayView::Form
{
    // Normal: the delay and reverb sections and the sequencer's title show.
    bool showsEffects;
    // The sequencer section's top, width and height, fractions of the page.
    double top, width, height;
    // Scales of the caption fonts, knobs, displays, buttons and switches.
    double fontScale, knobScale, displayScale, buttonScale, switchScale;
    // The first step column, a fraction of the section's width, and the
    // factor that moves the right-hand block's start.
    double columnStart, rightBlockShift;
    // The RESET buttons sit this many button heights below their rows.
    double resetDrop;
    // The row captions: left of the first column by this fraction of the
    // (scaled) page width; the gate and velocity captions at this fraction
    // of their rows.
    double rowCaptionInset, rowCaptionLift;
    // The switches' centres, a fraction of the section's width.
    double switchX;
    FormRows (*rows) (const Measures& m);
    // LOCK, ZOOM, LOAD, SAVE, DAW SYNC and MIDI, in that order.
    std::array<ButtonSpot, 6> buttons;
    // The LOCK and ZOOM captions' centres, fractions of their buttons.
    double lockCaptionX, lockCaptionY;
    juce::Font CaptionFonts::*scaleFont;
};

// The sizes one form works out from the page's size, in pixels.
struct KwJuce_ULKA_SequencerDelayView::Measures
{
    double W, H;
    int sectionW, sectionH;
    CaptionFonts fonts;
    int boxW, boxH;
    double knobExact;
    int knob;
    double D;
    int displayW, displayH, led, button, switch3W, switch2W, switchH;
    FormRows rows;

    // The x of a step column; the right-hand block's columns start further
    // right by the form's shift.
    int column (const Form& form, double steps, double gaps, bool rightBlock) const
    {
        const auto start = rightBlock ? form.columnStart * sectionW * form.rightBlockShift : form.columnStart * sectionW;
        return (int) (start + steps * D + gaps * 0.27 * D);
    }

    int column (const Form& form, int i, bool rightBlock = false) const { return column (form, i, i, rightBlock); }
};

// The three sections side by side; the rows follow the section's height.
const KwJuce_ULKA_SequencerDelayView::Form KwJuce_ULKA_SequencerDelayView::normalForm {
    true, 0.05, 0.66, 0.9,
    1.0, 1.0, 1.0, 1.0, 1.0,
    0.2, 1.1,
    0.0,
    0.035, 1.0,
    0.07,
    [] (const Measures& m) {
        FormRows r {};
        const auto u = 0.16 * m.sectionH;
        r.note = 0.22 * m.sectionH;
        r.led = r.note + 0.85 * u;
        r.gate = r.led + 1.3 * u;
        r.velo = r.gate + 1.9 * u;
        r.topButtons = 0.22 * m.sectionH * 0.4;
        r.middleButtons = r.note;
        r.output = 0.96 * r.led;
        r.noteInput = 1.025 * r.gate;
        r.kbdTranspose = r.velo;
        return r;
    },
    { { { 9, 9, &FormRows::topButtons }, { 11, 11, &FormRows::topButtons }, { 9, 9, &FormRows::note },
        { 10, 10, &FormRows::note }, { 11, 11, &FormRows::note }, { 12, 12, &FormRows::note } } },
    2.0, 0.5,
    &CaptionFonts::large,
};

// Zoomed, the sequencer alone: the lamps between the gate and velocity
// knobs, whose rows follow the knobs' size; the six buttons stand in two
// columns right of the knobs, and LOCK and ZOOM are captioned below their
// buttons as the others.
const KwJuce_ULKA_SequencerDelayView::Form KwJuce_ULKA_SequencerDelayView::zoomedForm {
    false, 0.025, 0.99, 0.95,
    1.3, 1.5, 1.4, 1.25, 1.5,
    0.175, 1.0,
    0.1,
    0.032, 0.98,
    0.05,
    [] (const Measures& m) {
        FormRows r {};
        r.note = 0.12 * m.sectionH;
        r.gate = r.note + 0.675 * m.knobExact;
        r.led = r.gate + 0.16 * m.sectionH * 1.3;
        r.velo = r.led + 0.475 * m.knobExact;
        r.topButtons = r.note;
        r.middleButtons = (r.note + r.velo) * 0.5;
        r.output = 0.26 * m.sectionH;
        r.noteInput = 0.59 * m.sectionH;
        r.kbdTranspose = m.sectionH - 0.65 * 0.08 * m.H * 1.5;
        return r;
    },
    { { { 13, 13, &FormRows::note }, { 14, 13, &FormRows::note }, { 13, 13, &FormRows::middleButtons },
        { 14, 13, &FormRows::middleButtons }, { 13, 13, &FormRows::velo }, { 14, 13, &FormRows::velo } } },
    0.5, 1.35,
    &CaptionFonts::medium,
};

namespace
{
// A caption's place beside its anchor: its centre at fractions of the
// anchor's bounds, in the caption box.
struct Beside
{
    juce::Label* label;
    const juce::Component* anchor;
    double x, y;
};

void placeBeside (std::initializer_list<Beside> rows, const juce::Font& font, int boxW, int boxH)
{
    for (const auto& [label, anchor, x, y] : rows)
    {
        label->setFont (font);
        placeAll ({ { label, x, y, boxW, boxH } }, anchor->getBounds().toDouble());
    }
}

// Rows whose centres are already worked out in the parent's pixels.
const juce::Rectangle<double> inPixels { 0.0, 0.0, 1.0, 1.0 };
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

    layOut (sequencerZoomed ? zoomedForm : normalForm);
}

void KwJuce_ULKA_SequencerDelayView::layOut (const Form& form)
{
    Measures m {};
    m.W = getWidth();
    m.H = getHeight();
    m.sectionW = (int) (form.width * m.W);
    m.sectionH = (int) (form.height * m.H);
    m.fonts = makeFonts (m.H, form.fontScale);
    m.boxW = (int) (0.1 * m.W);
    m.boxH = (int) (0.1 * m.H);
    m.knobExact = 0.275 * m.H * form.knobScale;
    m.knob = (int) m.knobExact;
    m.D = 0.032 * m.W * form.displayScale;
    m.displayW = (int) m.D;
    m.displayH = (int) (0.125 * m.H * form.displayScale);
    m.led = (int) (0.11 * m.H);
    m.button = (int) (0.1 * m.H * form.buttonScale);
    m.switch3W = (int) (0.042 * m.W * form.switchScale);
    m.switch2W = (int) (0.042 * m.W * form.switchScale * 0.66);
    m.switchH = (int) (0.08 * m.H * form.switchScale);
    m.rows = form.rows (m);

    for (auto* c : std::initializer_list<juce::Component*> { &delaySection, &reverbSection, &sequencerTitleLabel })
        c->setVisible (form.showsEffects);

    sequencerSection.setBounds ((int) (0.005 * m.W), (int) (form.top * m.H), m.sectionW, m.sectionH);
    layOutSequencerSection (form, m);
    layOutSequencerCaptions (form, m);

    if (form.showsEffects)
    {
        layOutEffectSections (m);
        layOutEffectCaptions (m);
    }
}

void KwJuce_ULKA_SequencerDelayView::layOutSequencerSection (const Form& form, const Measures& m)
{
    const auto& r = m.rows;
    const auto K = m.knob;

    for (int k = 0; k < 8; ++k)
    {
        const auto i = (size_t) k;
        const double x = m.column (form, k);
        placeAll ({ { &stepNoteDisplays[i], x, r.note, m.displayW, m.displayH },
                    { &stepLEDButtons[i], x, r.led, m.led, m.led },
                    { &gateKnobs[i], x, r.gate, K, K },
                    { &veloKnobs[i], x, r.velo, K, K } },
                  inPixels);
    }

    const double x8 = m.column (form, 8);
    const auto resetDrop = form.resetDrop * m.button;
    placeAll ({ { &scaleDisplay, x8, r.note, (int) (m.D * 1.3), m.displayH },
                { &gateResetButton, x8, (double) (int) (r.gate + resetDrop), m.button, m.button },
                { &veloResetButton, x8, (double) (int) (r.velo + resetDrop), m.button, m.button } },
              inPixels);

    // The right-hand block: four columns of knobs under the buttons.
    const auto right = [&] (int j) { return (double) m.column (form, j, true); };
    placeAll ({ { &modeKnob, right (9), r.gate, K, K }, { &rhythmKnob, right (10), r.gate, K, K },
                { &octavesKnob, right (11), r.gate, K, K }, { &startTavoKnob, right (12), r.gate, K, K },
                { &stepsKnob, right (9), r.velo, K, K }, { &startKnob, right (10), r.velo, K, K },
                { &rateKnob, right (11), r.velo, K, K }, { &swingKnob, right (12), r.velo, K, K } },
              inPixels);

    juce::Component* const buttons[] { &lockButton, &zoomButton, &loadButton, &saveButton, &dawSyncButton, &midiDragButton };

    for (size_t i = 0; i < form.buttons.size(); ++i)
    {
        const auto& spot = form.buttons[i];
        placeAll ({ { buttons[i], (double) m.column (form, spot.steps, spot.gaps, true), (double) (int) (r.*spot.row),
                      m.button, m.button } },
                  inPixels);
    }

    const double switchX = (int) (form.switchX * m.sectionW);
    placeAll ({ { &outputSwitch, switchX, r.output, m.switch2W, m.switchH },
                { &noteInputSwitch, switchX, r.noteInput, m.switch3W, m.switchH },
                { &kbdTransposeSwitch, switchX, r.kbdTranspose, m.switch3W, m.switchH } },
              inPixels);
}

// The sequencer captions, from their anchors' final bounds.
void KwJuce_ULKA_SequencerDelayView::layOutSequencerCaptions (const Form& form, const Measures& m)
{
    const auto& fonts = m.fonts;
    const auto& r = m.rows;

    const auto rowCaptionX = (double) (int) (form.columnStart * m.sectionW - form.rowCaptionInset * m.W * form.displayScale);
    const auto rowCaptionW = (int) (0.1 * m.W * 0.8);

    for (auto* label : { &noteRowLabel, &gateRowLabel, &veloRowLabel })
        label->setFont (fonts.large);

    placeAll ({ { &noteRowLabel, rowCaptionX, (double) (int) r.note, rowCaptionW, m.boxH },
                { &gateRowLabel, rowCaptionX, (double) (int) (form.rowCaptionLift * r.gate), rowCaptionW, m.boxH },
                { &veloRowLabel, rowCaptionX, (double) (int) (form.rowCaptionLift * r.velo), rowCaptionW, m.boxH } },
              inPixels);

    scaleLabel.setFont (fonts.*form.scaleFont);
    placeBeside ({ { &lockLabel, &lockButton, form.lockCaptionX, form.lockCaptionY },
                   { &zoomLabel, &zoomButton, form.lockCaptionX, form.lockCaptionY } },
                 fonts.medium, m.boxW, m.boxH);

    placeBeside ({ { &outputLabel, &outputSwitch, 0.5, -1.0 }, { &noteInputLabel, &noteInputSwitch, 0.5, -1.0 },
                   { &kbdTransposeLabel, &kbdTransposeSwitch, 0.5, -1.0 },
                   { &gateResetLabel, &gateResetButton, 0.5, 1.4 }, { &veloResetLabel, &veloResetButton, 0.5, 1.4 } },
                 fonts.large, m.boxW, m.boxH);

    placeBeside ({ { &outputTavo8Label, &outputSwitch, -0.1, -0.2 }, { &outputAllLabel, &outputSwitch, 1.1, -0.2 },
                   { &noteInputSetLabel, &noteInputSwitch, -0.01, -0.2 }, { &noteInputOffLabel, &noteInputSwitch, 0.5, -0.2 },
                   { &noteInputAutoLabel, &noteInputSwitch, 1.05, -0.2 },
                   { &kbdTransposeOffLabel, &kbdTransposeSwitch, -0.01, -0.2 },
                   { &kbdTransposeOnLabel, &kbdTransposeSwitch, 0.5, -0.2 },
                   { &kbdTransposeHoldLabel, &kbdTransposeSwitch, 1.05, -0.2 } },
                 fonts.small, m.boxW, m.boxH);

    placeAll ({ { &scaleLabel, 0.5, 1.35, m.boxW, m.boxH } }, scaleDisplay.getBounds().toDouble());

    placeBeside ({ { &loadLabel, &loadButton, 0.5, 1.35 }, { &saveLabel, &saveButton, 0.5, 1.35 },
                   { &dawSyncLabel, &dawSyncButton, 0.5, 1.35 }, { &midiLabel, &midiDragButton, 0.5, 1.35 },
                   { &modeLabel, &modeKnob, 0.5, 0.06 }, { &rhythmLabel, &rhythmKnob, 0.5, 0.06 },
                   { &octavesLabel, &octavesKnob, 0.5, 0.06 }, { &startTavoLabel, &startTavoKnob, 0.5, 0.06 },
                   { &stepsLabel, &stepsKnob, 0.5, 0.06 }, { &startLabel, &startKnob, 0.5, 0.06 },
                   { &rateLabel, &rateKnob, 0.5, 0.06 }, { &swingLabel, &swingKnob, 0.5, 0.06 } },
                 fonts.medium, m.boxW, m.boxH);
}

//==============================================================================
// Normal form only: the delay and reverb sections right of the sequencer,
// four columns each on the sequencer's rows.
void KwJuce_ULKA_SequencerDelayView::layOutEffectSections (const Measures& m)
{
    const auto Wf = (int) (0.16 * m.W);
    const auto top = (int) (0.05 * m.H);
    delaySection.setBounds ((int) (0.67 * m.W), top, Wf, m.sectionH);
    reverbSection.setBounds ((int) (0.835 * m.W), top, Wf, m.sectionH);

    const double c1 = (int) (0.145f * (float) Wf);
    const double c2 = (int) (0.3825f * (float) Wf);
    const double c3 = (int) (0.6175f * (float) Wf);
    const double c4 = (int) (0.855f * (float) Wf);
    const double ys = (int) (0.23 * m.sectionH);
    const auto y1 = m.rows.note;
    const auto y3 = m.rows.gate;
    const auto y4 = m.rows.velo;
    const auto K = m.knob;
    const auto s3 = m.switch3W;
    const auto s2 = m.switch2W;
    const auto sh = m.switchH;

    placeAll ({ { &delaySplitSwitch, c2, ys, s3, sh }, { &delaySyncSwitch, c4, ys, s2, sh },
                { &delayTimeLeftKnob, c1, y3, K, K }, { &delayTimeRightKnob, c2, y3, K, K },
                { &delayLfoDepthKnob, c3, y3, K, K }, { &delayLfoRateKnob, c4, y3, K, K },
                { &delayCrossFeedSwitch, c1, y4, s2, sh }, { &delayHiPassKnob, c2, y4, K, K },
                { &delayFeedbackKnob, c3, y4, K, K }, { &delayMixKnob, c4, y4, K, K },

                { &reverbSplitSwitch, c2, ys, s3, sh }, { &reverbPresetDisplay, c4, y1, m.displayW, m.displayH },
                { &reverbPreDelayKnob, c1, y3, K, K }, { &reverbSizeKnob, c2, y3, K, K },
                { &reverbDecayKnob, c3, y3, K, K },
                { &reverbModFreqKnob, c1, y4, K, K }, { &reverbModDepthKnob, c2, y4, K, K },
                { &reverbFilterKnob, c3, y4, K, K }, { &reverbMixKnob, c4, y4, K, K } },
              inPixels);
}

void KwJuce_ULKA_SequencerDelayView::layOutEffectCaptions (const Measures& m)
{
    const auto& fonts = m.fonts;
    const auto titleW = (int) (0.3 * m.W);
    const auto titleH = (int) (0.3 * m.H);
    const auto titleY = (double) (int) (0.08 * m.sectionH);

    for (auto* title : { &sequencerTitleLabel, &delayTitleLabel, &reverbTitleLabel })
        title->setFont (fonts.title);

    placeAll ({ { &sequencerTitleLabel, (double) (int) (0.5 * m.sectionW), titleY, titleW, titleH } }, inPixels);
    placeAll ({ { &delayTitleLabel, (double) (int) (0.5 * delaySection.getWidth()), titleY, titleW, titleH },
                { &reverbTitleLabel, (double) (int) (0.5 * reverbSection.getWidth()), titleY, titleW, titleH } },
              inPixels);

    placeBeside ({ { &delaySyncLabel, &delaySyncSwitch, 0.5, -0.25 }, { &delaySyncOnLabel, &delaySyncSwitch, 0.7, 1.2 },
                   { &delayCrossFeedLabel, &delayCrossFeedSwitch, 0.5, -0.725 },
                   { &delayBothLabel, &delaySplitSwitch, 0.5, -0.25 }, { &delayLowerLabel, &delaySplitSwitch, -0.35, 0.5 },
                   { &delayUpperLabel, &delaySplitSwitch, 1.28, 0.5 },
                   { &reverbBothLabel, &reverbSplitSwitch, 0.5, -0.25 }, { &reverbLowerLabel, &reverbSplitSwitch, -0.35, 0.5 },
                   { &reverbUpperLabel, &reverbSplitSwitch, 1.28, 0.5 },
                   { &delayLeftLabel, &delayTimeLeftKnob, 0.5, 0.06 }, { &delayRightLabel, &delayTimeRightKnob, 0.5, 0.06 },
                   { &delayDepthLabel, &delayLfoDepthKnob, 0.5, 0.06 }, { &delayRateLabel, &delayLfoRateKnob, 0.5, 0.06 },
                   { &delayFeedbackLabel, &delayFeedbackKnob, 0.5, 0.06 }, { &delayMixLabel, &delayMixKnob, 0.5, 0.06 },
                   { &delayHiPassLabel, &delayHiPassKnob, 0.5, 0.06 },
                   { &reverbPreDelayLabel, &reverbPreDelayKnob, 0.5, 0.06 }, { &reverbSizeLabel, &reverbSizeKnob, 0.5, 0.06 },
                   { &reverbDecayLabel, &reverbDecayKnob, 0.5, 0.06 }, { &reverbFreqLabel, &reverbModFreqKnob, 0.5, 0.06 },
                   { &reverbDepthLabel, &reverbModDepthKnob, 0.5, 0.06 }, { &reverbFilterLabel, &reverbFilterKnob, 0.5, 0.06 },
                   { &reverbMixLabel, &reverbMixKnob, 0.5, 0.06 }, { &reverbPresetLabel, &reverbPresetDisplay, 0.5, 1.31 } },
                 fonts.medium, m.boxW, m.boxH);

    placeBeside ({ { &reverbLpLabel, &reverbFilterKnob, 0.25, 0.85 }, { &reverbHpLabel, &reverbFilterKnob, 0.75, 0.85 } },
                 fonts.small, m.boxW, m.boxH);

    // The headings over a knob pair sit between the two knobs.
    for (const auto& [label, a, b] : { std::tuple { &delayTimeLabel, &delayTimeLeftKnob, &delayTimeRightKnob },
                                       std::tuple { &delayLfoLabel, &delayLfoDepthKnob, &delayLfoRateKnob },
                                       std::tuple { &reverbModLabel, &reverbModFreqKnob, &reverbModDepthKnob } })
    {
        const auto A = a->getBounds();
        label->setFont (fonts.large);
        placeAll ({ { label, 0.5 * A.getWidth() + (A.getX() + b->getX()) / 2, (double) (int) (A.getY() - 0.15 * A.getHeight()),
                      (int) (0.1 * m.W * 0.34), m.boxH } },
                  inPixels);
    }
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
