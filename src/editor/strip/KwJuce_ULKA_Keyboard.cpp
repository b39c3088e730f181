/*
 * The keyboard page: a strip carrying the split marker sits on top of a MIDI keyboard, and the
 * strip reads the keyboard's key positions to place its marker. resized sets the key width from
 * the view's width, which in turn moves the marker. A listener on the drum-mode parameter repaints
 * the view, and paint draws a flag and label over the drum keys whenever that parameter is 1.
 */
#include "editor/strip/KwJuce_ULKA_Keyboard.h"

#include "params/ParameterSuffix.h"

#include <cmath>

const juce::Colour KwJuce_ULKA_Keyboard::kboardSplit::markerColour { 0xffb59a32 };

//==============================================================================
KwJuce_ULKA_Keyboard::kboardSplit::kboardSplit (KwJuce_ULKA_Keyboard& owner)
    : keyboardView (owner)
{
    vertical = false;
    continuous = false;
    // The split runs from the keyboard's lowest note up to 85 and starts at 60. Stepped values
    // keep the marker on whole notes.
    minimum = (float) lowestNote;
    maximum = 85.0f;
    value = 60.0f;
}

KwJuce_ULKA_Keyboard::kboardSplit::~kboardSplit() = default;

void KwJuce_ULKA_Keyboard::kboardSplit::mouseDrag (const juce::MouseEvent& e)
{
    // The base drag may delete this slider, so the async update is only triggered if the slider
    // still exists.
    const juce::Component::BailOutChecker checker (this);
    KwJuce_Slider::mouseDrag (e);

    if (! checker.shouldBailOut())
        triggerAsyncUpdate();
}

float KwJuce_ULKA_Keyboard::kboardSplit::markerX() const
{
    const auto& keys = keyboardView.keyboardComponent;
    const auto note = (int) getEffectiveValue();

    // With note % 12 == 0 as C, these cases are D, E, G, A and B. For note 62, a D, the marker
    // goes to the start of key 61 plus 0.6 of a key width, the black-note width set in the
    // constructor. C, F and black keys use their own start position.
    switch (note % 12)
    {
        // A white key with a black key reaching into its left side: the
        // pointer goes to the right edge of that black key.
        case 2: case 4: case 7: case 9: case 11:
            return keys.getKeyStartPosition (note - 1) + keys.getKeyWidth() * keys.getBlackNoteWidthProportion();
        default:
            return keys.getKeyStartPosition (note);
    }
}

void KwJuce_ULKA_Keyboard::kboardSplit::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.fillAll (juce::Colours::black);

    const auto x = markerX();
    juce::Path marker;
    // A marker 0.5 h wide centred on x: a square in the top half and a downward triangle whose tip
    // touches the bottom edge.
    marker.addTriangle (x, h, x - 0.25f * h, 0.5f * h, x + 0.25f * h, 0.5f * h);
    marker.addRectangle (x - 0.25f * h, 0.0f, 0.5f * h, 0.5f * h);

    g.setColour (markerColour);
    g.fillPath (marker);
}

//==============================================================================
KwJuce_ULKA_Keyboard::KwJuce_ULKA_Keyboard (juce::MidiKeyboardState& keyboardState, juce::AudioProcessorValueTreeState& state)
    : splitSlider (*this),
      keyboardComponent (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard),
      parameterState (&state)
{
    using K = juce::MidiKeyboardComponent;
    keyboardComponent.setColour (K::textLabelColourId, juce::Colours::transparentWhite);
    keyboardComponent.setColour (K::keyDownOverlayColourId, juce::Colour (0xffd3d3d3));
    keyboardComponent.setColour (K::mouseOverKeyOverlayColourId, juce::Colours::transparentWhite);
    keyboardComponent.setAvailableRange (lowestNote, highestNote);
    keyboardComponent.setBlackNoteLengthProportion (0.6f);
    keyboardComponent.setBlackNoteWidthProportion (0.6f);
    keyboardComponent.setColour (K::keySeparatorLineColourId, juce::Colours::black);
    keyboardComponent.setColour (K::whiteNoteColourId, juce::Colour (0xfff2ede6));
    keyboardComponent.setMidiChannelsToDisplay (1);
    keyboardComponent.setMidiChannel (1);
    keyboardComponent.setOpaque (true);
    keyboardComponent.setWantsKeyboardFocus (false);
    keyboardComponent.setMouseClickGrabsKeyboardFocus (false);
    keyboardComponent.setScrollButtonsVisible (false);

    addAndMakeVisible (keyboardComponent);
    addAndMakeVisible (splitSlider);

    drumModeListener.setCallback ([this] { repaint(); });
    drumModeListener.attachToParameter (state.getParameter (ParameterSuffix::Keyboard::DrumMode));
}

// Members go in reverse: the drum-mode listener leaves its parameter first.
KwJuce_ULKA_Keyboard::~KwJuce_ULKA_Keyboard() = default;

void KwJuce_ULKA_Keyboard::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The split strip takes the top tenth of the height, and the keys fill the rest.
    const auto band = juce::jmin (h, (int) (0.1 * h));

    splitSlider.setBounds (0, 0, w, band);
    keyboardComponent.setBounds (0, band, w, h - band);

    // Whole pixels per note step before the factor, so the keys come out a
    // little narrower than the view rather than wider.
    const auto keyWidth = (float) (w / (highestNote - lowestNote)) * 1.69f;

    // A view narrower than the note range gives a key width of 0, which is skipped, and an
    // unchanged width is not set again.
    if (keyWidth > 0.0f && keyWidth != keyboardComponent.getKeyWidth())
        keyboardComponent.setKeyWidth (keyWidth);
}

void KwJuce_ULKA_Keyboard::paint (juce::Graphics& g)
{
    // Nothing is drawn over the keys unless the drum-mode parameter is exactly 1.
    if (drumModeListener.getValue() != 1.0f)
        return;

    const auto k = keyboardComponent.getKeyWidth();
    const auto h = (float) getHeight();
    const auto band = 0.1f * h;

    // Pointing down over the eight drum keys, notes 48 to 55.
    juce::Path flag;
    flag.startNewSubPath (6.75f * k, 0.0f);
    flag.lineTo (9.25f * k, 0.89285f * h);
    flag.lineTo (12.0f * k, 0.0f);

    g.setColour (kboardSplit::markerColour);
    g.strokePath (flag, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillPath (flag);

    g.setColour (juce::Colours::white);
    g.setFont (getOptimaFont().withHeight (0.8f * band));
    // The text box spans the same 6.75 k to 12 k as the flag, giving a width of 5.25 k, and is
    // limited to the split strip's height.
    g.drawText ("DRUM MODE", juce::Rectangle<float> (6.75f * k, 0.0f, 5.25f * k, band), juce::Justification::centred, true);
}
