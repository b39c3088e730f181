#pragma once

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"
#include "browser/widgets/TextBar.h"

#include <BinaryData.h>

namespace ulka::test
{
// Paints a component with its children at a place on a sheet.
inline void paintAt (juce::Graphics& g, juce::Component& component, int x, int y)
{
    const juce::Graphics::ScopedSaveState save (g);
    g.setOrigin (x, y);
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}

// Everything a browser look-and-feel draws, on one picture for a person to
// look at: list rows, buttons in three states, progress bars, knobs, the
// image-button tokens, the note slider, text bars, headers and two alert
// boxes at font-size multipliers 1 and 1.5.
inline juce::Image browserContactSheet (KwJuce_ZUZ_LookAndFeel& lf)
{
    juce::Image sheet (juce::Image::ARGB, 1500, 940, true);
    juce::Graphics g (sheet);
    g.fillAll (lf.findColour (juce::ResizableWindow::backgroundColourId));

    // Tag list and patch list under their headers.
    KwJuce_ZUZ_ListHeader tagHeader ("Collection");
    tagHeader.setLookAndFeel (&lf);
    tagHeader.setBounds (0, 0, 380, 50);
    paintAt (g, tagHeader, 20, 20);

    const char* tags[] { "ALL", "Factory", "User", "Alpha Patches V2", "Sound Design Week" };
    for (int row = 0; row < 5; ++row)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (20, 70 + 40 * row);
        g.reduceClipRegion (0, 0, 380, 40);
        lf.drawListboxRow (row, g, 380, 40, tags[row], row == 2);
    }

    KwJuce_ZUZ_ListHeader patchHeader ("Name");
    patchHeader.showSearchBar = true;
    patchHeader.setLookAndFeel (&lf);
    patchHeader.setBounds (0, 0, 560, 50);
    paintAt (g, patchHeader, 420, 20);

    const char* patches[] { "Beauty Gongs in C V2", "Distant Lights V2", "Standing On The Shoulders Of Giants V2",
                            "Valdrenic Poly V2", "Warm Brass" };
    for (int row = 0; row < 5; ++row)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (420, 70 + 44 * row);
        g.reduceClipRegion (0, 0, 560, 44);
        lf.drawPatchListboxRow (row, g, 560, 44, 480, patches[row], row == 1);
    }

    // Text buttons: normal, hovered, held.
    juce::TextButton button ("Save");
    button.setLookAndFeel (&lf);
    button.setBounds (0, 0, 200, 50);
    for (int state = 0; state < 3; ++state)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (1010, 20 + 64 * state);
        lf.drawButtonBackground (g, button, {}, state == 1, state == 2);
        lf.drawButtonText (g, button, state == 1, state == 2);
    }

    // Progress bars: empty, partly filled with text, full.
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lf);
    bar.setBounds (0, 0, 300, 30);
    const std::pair<double, const char*> bars[] { { 0.0, "" }, { 0.4, "REFRESHING..." }, { 1.0, "" } };
    for (int i = 0; i < 3; ++i)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (1010, 230 + 44 * i);
        lf.drawProgressBar (g, bar, 300, 30, bars[i].first, bars[i].second);
    }

    // Macro knobs at 0, 0.5 and 1.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lf);
    knob.setBounds (0, 0, 150, 150);
    for (int i = 0; i < 3; ++i)
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (20 + 170 * i, 420);
        lf.drawRotarySlider (g, 0, 0, 150, 150, 0.5f * (float) i, 0.0f, 0.0f, knob);
    }

    // The clear icon with the three overlay tokens.
    auto cross = juce::ImageCache::getFromMemory (BinaryData::exit_icon_png, BinaryData::exit_icon_pngSize);
    juce::ImageButton imageButton;
    const juce::Colour tokens[] { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    for (int i = 0; i < 3; ++i)
        lf.drawImageButton (g, &cross, 540 + 60 * i, 470, 40, 40, tokens[i], 1.0f, imageButton);

    // The audition-note slider showing C3.
    juce::Slider note (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    note.setRange (36.0, 108.0, 1.0);
    note.setValue (60.0, juce::dontSendNotification);
    note.textFromValueFunction = [] (double v) { return juce::MidiMessage::getMidiNoteName ((int) v, true, true, 3); };
    note.setBounds (0, 0, 300, 50);
    {
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (760, 465);
        lf.drawMidiNoteSlider (g, &note);
    }

    // Text bars, empty and filled.
    TextBar empty (true), filled (true);
    for (auto* textBar : { &empty, &filled })
    {
        textBar->setLookAndFeel (&lf);
        textBar->placeholderText = " Add Author";
        textBar->setBounds (0, 0, 300, 44);
    }
    filled.setText ("Kestrow", false);
    filled.handleAsyncUpdate();
    paintAt (g, empty, 1100, 420);
    paintAt (g, filled, 1100, 480);

    // Alert boxes at multipliers 1 and 1.5, each in an area of the browser's
    // own proportions (2551 x 1091).
    const float multipliers[] { 1.0f, 1.5f };
    for (int i = 0; i < 2; ++i)
    {
        const auto old = std::exchange (ZUZ_StyleSheet::fontSizeMultiplier, multipliers[i]);
        const juce::Rectangle<int> area { 20 + 740 * i, 600, 720, 308 };
        const juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (area);
        g.setColour (lf.getStyleSheet().getBackgroundColour());
        g.fillRect (area);
        lf.drawKw_Alert (g, area, "RENAME COLLECTION", "Do you really want to rename the collection \"User\" to \"Pads\"?");
        ZUZ_StyleSheet::fontSizeMultiplier = old;
    }

    for (auto* c : std::initializer_list<juce::Component*> { &tagHeader, &patchHeader, &button, &bar, &knob, &empty, &filled })
        c->setLookAndFeel (nullptr);

    return sheet;
}
}
