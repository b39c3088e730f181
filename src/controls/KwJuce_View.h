#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <vector>

// The base of every control and panel of the editor: one value model (plain
// value, 0..1 screen position, optional cubic skew between screen and
// parameter), the listeners told of user edits, the MIDI-learn state with its
// overlay, and the shared look properties.
//
// A control never writes its parameter: it changes its own value and calls
// handleAsyncUpdate(), which tells the listeners (the parameter binding).
class KwJuce_View : public juce::Component,
                    public juce::AsyncUpdater,
                    public juce::ActionBroadcaster,
                    public juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void componentValueChanged (KwJuce_View* view) = 0;
        virtual void componentDoubleClicked (KwJuce_View* view) = 0;
    };

    KwJuce_View();
    ~KwJuce_View() override;

    virtual void paintMIDICC (juce::Graphics& g);
    virtual void setValue (float newValue);
    virtual void setValueNormalised (float normalised);
    virtual void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state);
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    // The learn refresh of setMIDILearn, given the parameter state's tree
    // itself (the tree that holds the "MidiCCMappings" child).
    void setMIDILearnFromStateTree (bool learn, const juce::ValueTree& parameterStateTree);

    // Registration: a listener is held once; the most recently added is told first.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The value the parameter sees: skewedValue in skew mode, else value.
    float getEffectiveValue() const noexcept { return skewed ? skewedValue : value; }

    // Returns to the default value and tells the listeners at once; false
    // when a listener deleted the view meanwhile.
    bool returnToDefaultNow();

    static juce::Colour getColourFromHex (std::string hex);
    static juce::Font getOptimaFont();
    static juce::Font getMenloFont();

    std::vector<Listener*> listeners;
    juce::ValueTree ccMappingsTree;
    juce::ValueTree ccMappingNode;
    int ccNumber = -1;
    bool learnMode = false;
    bool learnSelected = false;
    int index = -1;
    float value = 0.0f;
    float position = 0.0f;
    float skewedValue = 0.0f;
    float skewedPosition = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool continuous = true;
    bool skewed = false;
    bool locked = false;
    int outlineThickness = 2;
    int shadowSize = 0;
    int cornerSize = 0;
    bool dashedOutline = false;
    float dashThickness = 0.5f;
    int dashLength = 4;
    int dashGap = 3;
    bool groupHighlight = false;
    bool offsetHighlight = false;
    bool mutedHighlight = false;
    juce::Colour offsetHighlightColour = juce::Colours::orange;
    juce::Colour groupHighlightColour = juce::Colours::lightgreen;
    juce::Colour mutedHighlightColour = juce::Colours::red;
    juce::Colour backgroundColour = juce::Colour (0xffeae2d6);
    juce::Colour outlineColour = juce::Colours::transparentWhite;
    juce::Colour foregroundColour = juce::Colours::white;
    juce::Colour textColour = juce::Colours::white;
    juce::Image backgroundImage;
    juce::String text;
    juce::Font font;
    bool showText = false;
    juce::Colour learnSelectedColour = juce::Colours::orange;
    juce::Colour learnColour = juce::Colours::white;
    float dragStart = 0.0f;
    juce::String parameterID;
    juce::ParameterAttachment* parameterAttachment = nullptr;
    juce::UndoManager* undoManager = nullptr;
    std::array<KwJuce_View*, 7> relatedViews {};

private:
    // Tells every listener, newest first; false when a listener deleted the view.
    bool callListeners (void (Listener::*callback) (KwJuce_View*));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_View)
};
