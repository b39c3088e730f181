/*
 * Shows one rotary knob and label per macro, numbered from 1. When it is given a library manager,
 * it follows it as a listener until destruction. nodeSelected copies the macro captions from a
 * node only if the node is marked selected. handleAsyncUpdate repaints every knob on the message
 * thread. resized spreads the knobs evenly across the width, with each label centred under its
 * knob.
 */
#include "browser/panels/KwJuce_ZUZ_MacroSection.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"

KwJuce_ZUZ_MacroSection::KwJuce_ZUZ_MacroSection (KwJuce_ZUZ_MDL_Manager* libraryToFollow)
    : library (libraryToFollow)
{
    for (size_t i = 0; i < macros.size(); ++i)
    {
        // The same number names the knob, sets its ID and the label's ID, and forms the caption,
        // so knob and label share an ID.
        const auto number = juce::String ((int) i + 1);
        auto& [knob, label] = macros[i];

        addAndMakeVisible (knob);
        knob.setName ("Macro" + number);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // An interval of 0 leaves the value continuous between 0 and 1.
        knob.setRange (0.0, 1.0, 0.0);
        knob.setComponentID (number);

        addAndMakeVisible (label);
        label.setText ("MACRO " + number, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (ZUZ_StyleSheet::getOswaldFont());
        label.setComponentID (number);
    }

    // With a null manager the section follows nothing and keeps its initial captions.
    if (library != nullptr)
        library->addListener (this);
}

KwJuce_ZUZ_MacroSection::~KwJuce_ZUZ_MacroSection()
{
    // Cancels any queued update first, so no knob repaint runs while the section is being torn
    // down.
    cancelPendingUpdate();

    if (library != nullptr)
        library->removeListener (this);
}

void KwJuce_ZUZ_MacroSection::setLabels (const juce::ValueTree& node)
{
    // keys is indexed by i up to macros.size(), so macros must not hold more than these four
    // entries.
    const juce::Identifier keys[] { BrowserIdentifiers::macroLabel1ID, BrowserIdentifiers::macroLabel2ID,
                                    BrowserIdentifiers::macroLabel3ID, BrowserIdentifiers::macroLabel4ID };

    for (size_t i = 0; i < macros.size(); ++i)
    {
        const auto text = node.getProperty (keys[i]).toString();
        // A missing or empty property falls back to "Macro n", where n counts from 1.
        macros[i].label.setText (text.isNotEmpty() ? text : "Macro " + juce::String ((int) i + 1),
                                 juce::dontSendNotification);
    }
}

void KwJuce_ZUZ_MacroSection::nodeSelected (juce::ValueTree& node)
{
    // A node without the selected property reads as false and leaves the captions as they are.
    if ((bool) node.getProperty (BrowserIdentifiers::selectedID))
        setLabels (node);
}

void KwJuce_ZUZ_MacroSection::handleAsyncUpdate()
{
    for (auto& macro : macros)
        macro.knob.repaint();
}

void KwJuce_ZUZ_MacroSection::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void KwJuce_ZUZ_MacroSection::resized()
{
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    // Knobs at one, three, five and seven eighths of the width.
    const auto eighth = (int) (0.125 * w);
    const auto knobSize = (int) (0.8 * h);
    const auto knobCentreY = (int) (0.4 * h);
    const auto labelHeight = (int) (0.2 * h);
    const auto labelCentreY = (int) (0.875 * h);

    for (size_t i = 0; i < macros.size(); ++i)
    {
        // Width 800, height 100: eighth is 100, so the centres fall at 100, 300, 500 and 700.
        // Knobs are 80 square, centred at y 40. Labels are 80 x 20, centred at y 87, because 87.5
        // is truncated.
        const auto centreX = eighth * (2 * (int) i + 1);
        macros[i].knob.setBounds (juce::Rectangle<int> (knobSize, knobSize).withCentre ({ centreX, knobCentreY }));
        macros[i].label.setBounds (juce::Rectangle<int> (knobSize, labelHeight).withCentre ({ centreX, labelCentreY }));
    }
}
