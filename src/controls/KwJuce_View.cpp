/*
 * Implements the shared value model, listener dispatch, MIDI-learn mapping and default drawing for
 * every view. User edits change the value through setValue or setValueNormalised.
 * handleAsyncUpdate then tells the registered listeners, newest first, and stops if one of them
 * deletes the view. setMIDILearnFromStateTree finds the view's mapping node by parameter ID and
 * listens to it, and valueTreePropertyChanged keeps ccNumber in step with later edits to that
 * node. paint draws the framed body with an optional shadow, image and dashed outline, and
 * paintMIDICC dims it and shows the number.
 */
#include "controls/KwJuce_View.h"

#include "controls/EmbeddedTypefaces.h"
#include "controls/LearnNumberLabel.h"
#include "params/StateIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Identifiers for the state tree's mappings child and the two properties of each mapping that
// learn mode reads.
const auto& mappingsType = Constants::StateNodes::MidiCCMappings;
const auto& parameterIDProperty = Constants::StateNodes::MidiCCParameterID;
const auto& ccNumberProperty = Constants::StateNodes::MidiCCNumber;
}

KwJuce_View::KwJuce_View()
{
    // The drawing is cached in an image, so every change that affects it must call repaint, as the
    // setters here do.
    setBufferedToImage (true);
}

KwJuce_View::~KwJuce_View()
{
    // No queued update may reach the listeners once destruction starts, and the mapping node must
    // stop calling this view.
    cancelPendingUpdate();

    if (ccMappingNode.isValid())
        ccMappingNode.removeListener (this);
}

void KwJuce_View::addListener (Listener* listener)
{
    // Null and already-held listeners are ignored. A new listener goes at the end, which
    // callListeners visits first.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void KwJuce_View::removeListener (Listener* listener)
{
    // Removes every copy; a listener that is not held changes nothing.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

//==============================================================================
void KwJuce_View::setValue (float newValue)
{
    // The check is against the effective value, so in skew mode an equal skewedValue returns early
    // even when value differs.
    if (newValue == getEffectiveValue())
        return;

    value = newValue;
    const auto range = maximum - minimum;
    // A zero range puts the position at 0 instead of dividing by zero, and values outside the
    // range are clamped.
    position = juce::jlimit (0.0f, 1.0f, range != 0.0f ? (newValue - minimum) / range : 0.0f);

    if (skewed)
    {
        // Cubic skew: with range 0 to 10, newValue 5 gives position 0.5, skewedPosition 0.125 and
        // skewedValue 1.25. value keeps the unrounded input.
        skewedPosition = position * position * position;
        skewedValue = minimum + range * skewedPosition;
    }

    repaint();
}

void KwJuce_View::setValueNormalised (float normalised)
{
    const auto range = maximum - minimum;
    auto screenPosition = normalised;

    if (skewed)
    {
        // In skew mode the input is the parameter's position, and the screen position is its cube
        // root, the inverse of setValue: 0.125 gives 0.5.
        skewedPosition = normalised;
        skewedValue = minimum + normalised * range;
        screenPosition = std::cbrt (normalised);
    }

    // Position and skew fields are updated even when the value turns out unchanged below. The
    // input is not clamped here.
    position = screenPosition;

    auto candidate = minimum + screenPosition * range;

    // Range 0 to 2, non-continuous: 0.25 gives 0.5, which rounds to 0; 0.75 gives 1.5, which
    // rounds to 2.
    if (! continuous)
        candidate = std::nearbyint (candidate); // halves go to the even neighbour

    if (candidate == value)
        return;

    value = candidate;
    repaint();
}

//==============================================================================
bool KwJuce_View::callListeners (void (Listener::*callback) (KwJuce_View*))
{
    // A listener may remove others or delete this view: walk a copy, newest
    // first, skip listeners that left meanwhile and stop once the view is gone.
    const auto snapshot = listeners;
    const juce::Component::BailOutChecker checker (this);

    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    {
        if (checker.shouldBailOut())
            return false;

        if (std::find (listeners.begin(), listeners.end(), *it) != listeners.end())
            ((*it)->*callback) (this);
    }

    // Reports whether the view outlived the last callback.
    return ! checker.shouldBailOut();
}

void KwJuce_View::handleAsyncUpdate()
{
    // A direct call also consumes an update that was queued earlier.
    cancelPendingUpdate();
    callListeners (&Listener::componentValueChanged);
}

void KwJuce_View::mouseDoubleClick (const juce::MouseEvent&)
{
    // A locked view ignores double clicks entirely, in learn mode too.
    if (locked)
        return;

    if (learnMode)
    {
        // The binding removes the mapping; the number goes at once.
        if (! callListeners (&Listener::componentDoubleClicked))
            return;

        // The number is reset only when the view survived the listeners.
        ccNumber = -1;
    }
    else
    {
        if (! returnToDefaultNow())
            return;
    }

    repaint();
}

bool KwJuce_View::returnToDefaultNow()
{
    // setValue may do nothing when the value is already the default, but the listeners are told
    // either way.
    setValue (defaultValue);

    const juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();
    return ! checker.shouldBailOut();
}

//==============================================================================
void KwJuce_View::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    // state.state is the root ValueTree of the parameter state.
    setMIDILearnFromStateTree (learn, state.state);
}

void KwJuce_View::setMIDILearnFromStateTree (bool learn, const juce::ValueTree& parameterStateTree)
{
    // learnMode is set even for a view without a parameter ID; such a view only repaints.
    learnMode = learn;

    if (parameterID.isNotEmpty())
    {
        ccMappingsTree = parameterStateTree.getChildWithName (mappingsType);
        // The mapping child whose parameter ID matches, or an invalid tree when none does.
        auto node = ccMappingsTree.getChildWithProperty (parameterIDProperty, parameterID);

        if (node != ccMappingNode)
        {
            if (ccMappingNode.isValid())
                ccMappingNode.removeListener (this);

            ccMappingNode = node;
        }

        if (ccMappingNode.isValid())
        {
            // This runs on every refresh. ValueTree's listener list holds a listener only once, so
            // repeated calls do not register it twice.
            ccMappingNode.addListener (this);

            // -1 means "not mapped" and never hides a number shown earlier.
            const int mapped = ccMappingNode.getProperty (ccNumberProperty, -1);

            if (mapped != -1 && mapped != ccNumber)
                ccNumber = mapped;
        }
    }

    // Repaints even when nothing changed, so the overlay follows learnMode.
    repaint();
}

void KwJuce_View::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != ccMappingNode)
        return;

    // The changed property's value becomes the number. Unlike the refresh above, -1 here does
    // clear a number shown earlier.
    const int mapped = tree.getProperty (property);

    if (mapped != ccNumber)
    {
        ccNumber = mapped;
        repaint();
    }
}

//==============================================================================
void KwJuce_View::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = shadowSize;

    juce::Rectangle<int> body (0, 0, w, h);

    if (s > 0)
    {
        // The shadow spans the whole component, offset one pixel right and down. The body then
        // starts s in from the top left and keeps its right and bottom edges at the component's
        // edges.
        juce::DropShadow (juce::Colour (0x90000000), s, { 1, 1 }).drawForRectangle (g, { 0, 0, w, h });
        body = { s, s, w - s, h - s };
    }

    // A component no larger than the shadow has no body and draws nothing more.
    if (body.getWidth() <= 0 || body.getHeight() <= 0)
        return;

    g.setColour (backgroundColour);
    g.fillRect (body);

    // The image is stretched to the body and lies under the outline.
    if (backgroundImage.isValid() && backgroundImage.getWidth() > 0 && backgroundImage.getHeight() > 0)
        g.drawImage (backgroundImage, body.toFloat());

    juce::Path outline;
    outline.addRoundedRectangle (body.toFloat(), (float) cornerSize);
    g.setColour (outlineColour);

    // A pattern without length (a frame scaled down to nothing) would never
    // end: it is drawn solid.
    if (dashedOutline && dashLength + dashGap > 0)
    {
        // Negative lengths are clamped to 0. Dash 4 and gap 3, for example, give 4 pixels on and 3
        // off.
        const float pattern[] { (float) std::max (0, dashLength), (float) std::max (0, dashGap) };
        juce::Path dashed;
        juce::PathStrokeType (dashThickness).createDashedStroke (dashed, outline, pattern, 2);
        g.strokePath (dashed, juce::PathStrokeType (dashThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        // With dashing on but no pattern length, the dash thickness still applies.
        const auto thickness = dashedOutline ? dashThickness : (float) outlineThickness;
        g.strokePath (outline, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void KwJuce_View::paintMIDICC (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = shadowSize;

    g.setColour (juce::Colour (0x80000000));
    // Dims the area inset by half the shadow on each side; the same area bounds the label.
    g.fillRect (s / 2, s / 2, w - s, h - s);

    g.setColour (learnSelected ? learnSelectedColour : learnColour);
    // The label first tries a box 0.4 w by 0.2 h around the centre, with a font a quarter of the
    // width high. LearnNumberLabel::draw shrinks it into the dimmed area when it does not fit.
    LearnNumberLabel::draw (g, LearnNumberLabel::textFor (ccNumber), getOptimaFont().withHeight (0.25f * (float) w),
                            { (int) ((float) (w / 2) - 0.2f * (float) w), (int) ((float) (h / 2) - 0.1f * (float) h),
                              (int) (0.4f * (float) w), (int) (0.2f * (float) h) },
                            { s / 2, s / 2, w - s, h - s });
}

//==============================================================================
juce::Colour KwJuce_View::getColourFromHex (std::string hex)
{
    // Expects six hex digits, RRGGBB, without a prefix: FF8000 gives 255, 128, 0, fully opaque. A
    // string of fewer than five characters makes substr or std::stoi throw.
    const auto red = (juce::uint8) std::stoi (hex.substr (0, 2), nullptr, 16);
    const auto green = (juce::uint8) std::stoi (hex.substr (2, 2), nullptr, 16);
    const auto blue = (juce::uint8) std::stoi (hex.substr (4, 2), nullptr, 16);
    return juce::Colour (red, green, blue);
}

juce::Font KwJuce_View::getOptimaFont()
{
    // The font is built once, on the first call. Each caller gets its own copy, so calling
    // withHeight on it leaves the cached font alone.
    static const juce::Font optima (kestrow::EmbeddedTypefaces::optima());
    return optima;
}

juce::Font KwJuce_View::getMenloFont()
{
    static const juce::Font menlo (kestrow::EmbeddedTypefaces::menlo());
    return menlo;
}
