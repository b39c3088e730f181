/*
 * Tests the base view KwJuce_View through its public fields and methods. They cover constructor
 * defaults, the mapping from value to position with integer rounding and cubic skew, the order of
 * listener notification and re-entrant removal or deletion, and double-click handling. They also
 * cover MIDI-learn lookups in a state tree of CC mappings, and painting of the body, outline,
 * dashed frame and learn overlay. The helpers at the top build double-click events, render a
 * component into a transparent ARGB image (optionally with the paintMIDICC overlay on top) and
 * build a savedParams tree holding Mapping nodes of ParameterID and CCNumber.
 */
#include "controls/KwJuce_View.h"
#include "controls/LearnNumberChecks.h"
#include "support/BareProcessor.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Records each view passed to either callback. When order is set it also appends id, so several
// listeners share one log of call order. onChange runs last, so a test can act from inside a
// notification, for example by removing a listener or deleting the view.
struct RecordingListener : KwJuce_View::Listener
{
    // Runs after recording, so changed already holds the view when the hook removes a listener or
    // destroys the view.
    std::function<void (KwJuce_View*)> onChange;
    std::vector<KwJuce_View*> changed;
    std::vector<KwJuce_View*> doubleClicked;
    std::vector<int>* order = nullptr;
    int id = 0;

    void componentValueChanged (KwJuce_View* view) override
    {
        changed.push_back (view);

        if (order != nullptr)
            order->push_back (id);

        if (onChange)
            onChange (view);
    }

    void componentDoubleClicked (KwJuce_View* view) override { doubleClicked.push_back (view); }
};

juce::MouseEvent doubleClickOn (KwJuce_View& view)
{
    // Static, so the main mouse source is fetched once and reused for every event built here.
    static auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where { 5.0f, 5.0f };
    // Both component arguments name the view, the position (5, 5) is repeated for the mouse-down
    // point, and the click count is 2.
    return { source, where, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &view, &view, juce::Time::getCurrentTime(), where, juce::Time::getCurrentTime(), 2, false };
}

juce::Image render (juce::Component& component, bool withOverlay = false)
{
    // The last argument clears the image to transparent, so any pixel the component leaves
    // unpainted reads with alpha 0; the shadow and empty-body checks rely on this.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);

    // The overlay is painted after the whole component, over it, and only for views; for other
    // components withOverlay does nothing.
    if (withOverlay)
        if (auto* view = dynamic_cast<KwJuce_View*> (&component))
            view->paintMIDICC (g);

    return image;
}

// A parameter-state tree with the CC mapping layout the processor keeps.
juce::ValueTree stateWithMapping (const juce::String& parameterID, int ccNumber)
{
    juce::ValueTree state ("savedParams");
    juce::ValueTree mappings ("MidiCCMappings");
    // A mapping for another parameter comes first, so a lookup must match by ParameterID rather
    // than take the first child.
    mappings.appendChild (juce::ValueTree ("Mapping").setProperty ("ParameterID", "voice2vcfcutoff", nullptr).setProperty ("CCNumber", 7, nullptr), nullptr);
    mappings.appendChild (juce::ValueTree ("Mapping").setProperty ("ParameterID", parameterID, nullptr).setProperty ("CCNumber", ccNumber, nullptr), nullptr);
    state.appendChild (mappings, nullptr);
    return state;
}

}

//==============================================================================
TEST (KwJuceView, ConstructorDefaults)
{
    KwJuce_View view;
    EXPECT_EQ (view.ccNumber, -1);
    EXPECT_EQ (view.index, -1);
    EXPECT_FLOAT_EQ (view.maximum, 1.0f);
    EXPECT_TRUE (view.continuous);
    EXPECT_FALSE (view.skewed);
    EXPECT_EQ (view.outlineThickness, 2);
    EXPECT_EQ (view.dashLength, 4);
    EXPECT_EQ (view.dashGap, 3);
    EXPECT_EQ (view.backgroundColour, juce::Colour (0xffeae2d6));
    EXPECT_EQ (view.outlineColour, juce::Colours::transparentWhite);
    EXPECT_EQ (view.offsetHighlightColour, juce::Colour (0xffffa500));
    EXPECT_EQ (view.groupHighlightColour, juce::Colour (0xff90ee90));
    // A non-null cached image shows that the constructor switched on buffering.
    EXPECT_NE (view.getCachedComponentImage(), nullptr) << "every view is buffered to an image";
}

TEST (KwJuceView, SetValueNormalisedTable)
{
    struct Case
    {
        float minimum, maximum;
        bool continuous, skewed;
        float normalised;
        float value, position, skewedValue;
    };

    // Rows without continuous round to integers: 0.5 of 0..1 gives 0 and 0.375 of 0..4 gives 1.5,
    // which rounds to 2. In skewed rows the position is the cube root: 0.125 gives 0.5, so the
    // value is 50 on 0..100 and skewedValue is 0.125 * 100 = 12.5. On 20..120, 0.008 gives
    // position 0.2, value 20 + 0.2 * 100 = 40 and skewedValue 20 + 0.008 * 100 = 20.8.
    const Case cases[] {
        // Integer rounding sends halves to the even neighbour.
        { 0.0f, 1.0f, false, false, 0.5f, 0.0f, 0.5f, 0.0f },
        { 0.0f, 1.0f, false, false, 0.51f, 1.0f, 0.51f, 0.0f },
        { 0.0f, 4.0f, false, false, 0.375f, 2.0f, 0.375f, 0.0f },   // 1.5 -> 2
        { -1.0f, 1.0f, true, false, 0.25f, -0.5f, 0.25f, 0.0f },
        // Cubic skew: the screen position is the cube root of the parameter's.
        { 0.0f, 100.0f, true, true, 0.125f, 50.0f, 0.5f, 12.5f },
        { 0.0f, 100.0f, true, true, 1.0f, 100.0f, 1.0f, 100.0f },
        { 20.0f, 120.0f, true, true, 0.008f, 40.0f, 0.2f, 20.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " n=" + juce::String (c.normalised));
        KwJuce_View view;
        view.minimum = c.minimum;
        view.maximum = c.maximum;
        view.continuous = c.continuous;
        view.skewed = c.skewed;
        view.setValueNormalised (c.normalised);
        EXPECT_NEAR (view.value, c.value, 1e-4f);
        EXPECT_NEAR (view.position, c.position, 1e-5f);

        if (c.skewed)
        {
            EXPECT_NEAR (view.skewedValue, c.skewedValue, 1e-4f);
            // In skew mode the normalised input is kept as skewedPosition, and getEffectiveValue
            // returns skewedValue rather than value.
            EXPECT_NEAR (view.skewedPosition, c.normalised, 1e-6f);
            EXPECT_NEAR (view.getEffectiveValue(), c.skewedValue, 1e-4f);
        }
    }
}

TEST (KwJuceView, SetValueComputesPositionAndSkewAndSkipsTheCurrentValue)
{
    KwJuce_View view;
    view.maximum = 100.0f;
    view.skewed = true;
    // setValue(50) on a skewed 0..100 view gives position 0.5, skewedPosition 0.5 cubed = 0.125
    // and skewedValue 12.5.
    view.setValue (50.0f);
    EXPECT_FLOAT_EQ (view.position, 0.5f);
    EXPECT_FLOAT_EQ (view.skewedPosition, 0.125f);
    EXPECT_FLOAT_EQ (view.skewedValue, 12.5f);

    // The comparison is with the effective (skewed) value: 12.5 is "no change".
    view.setValue (12.5f);
    EXPECT_FLOAT_EQ (view.value, 50.0f);

    // Out-of-range values keep the position inside 0..1 and do not round.
    KwJuce_View plain;
    plain.minimum = 0.0f;
    plain.maximum = 10.0f;
    plain.continuous = false;
    // 12.3 is above the maximum of 10: value keeps 12.3 unrounded even though continuous is false,
    // while position is held at 1; -3 then gives position 0.
    plain.setValue (12.3f);
    EXPECT_FLOAT_EQ (plain.value, 12.3f);
    EXPECT_FLOAT_EQ (plain.position, 1.0f);
    plain.setValue (-3.0f);
    EXPECT_FLOAT_EQ (plain.position, 0.0f);

    // A degenerate range must not produce NaN positions.
    KwJuce_View flat;
    flat.minimum = flat.maximum = 1.0f;
    flat.setValue (2.0f);
    EXPECT_FALSE (std::isnan (flat.position));
}

TEST (KwJuceView, ListenersAreToldNewestFirstOnceEach)
{
    KwJuce_View view;
    std::vector<int> order;
    RecordingListener a, b, c;
    a.id = 1; b.id = 2; c.id = 3;
    a.order = b.order = c.order = &order;

    // b is added twice but heard once, and the walk runs newest first, giving 3, 2, 1.
    view.addListener (&a);
    view.addListener (&b);
    view.addListener (&b);
    view.addListener (&c);
    // handleAsyncUpdate is called directly, so listeners are told at once without a message loop.
    view.handleAsyncUpdate();
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));

    // A listener that removes a later one in the walk: the removed one is skipped.
    order.clear();
    // c runs first and removes a, which would otherwise be told last.
    c.onChange = [&] (KwJuce_View* v) { v->removeListener (&a); };
    view.handleAsyncUpdate();
    EXPECT_EQ (order, (std::vector<int> { 3, 2 }));
}

TEST (KwJuceView, ListenerThatDeletesTheViewEndsTheLoop)
{
    auto view = std::make_unique<KwJuce_View>();
    RecordingListener first, deleter;
    view->addListener (&first);
    view->addListener (&deleter);
    // deleter is added last, so it runs first and destroys the view; first must never be called
    // after that.
    deleter.onChange = [&] (KwJuce_View*) { view.reset(); };

    view->handleAsyncUpdate();  // the sanitizer build catches any touch of freed memory
    EXPECT_EQ (view, nullptr);
    EXPECT_EQ (deleter.changed.size(), 1u);
    EXPECT_TRUE (first.changed.empty()) << "the loop must stop once the view is gone";
}

TEST (KwJuceView, DirectUpdateConsumesAQueuedOne)
{
    KwJuce_View view;
    RecordingListener listener;
    view.addListener (&listener);
    // triggerAsyncUpdate queues a notification and handleAsyncUpdate delivers one at once. Running
    // the loop for 30 ms then shows that the queued one was consumed, leaving a single change.
    view.triggerAsyncUpdate();
    view.handleAsyncUpdate();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (listener.changed.size(), 1u);
}

TEST (KwJuceView, DoubleClick)
{
    // Unlocked, outside learn mode: back to the default, listeners told once.
    {
        KwJuce_View view;
        view.setBounds (0, 0, 40, 40);
        view.maximum = 10.0f;
        view.defaultValue = 3.0f;
        view.setValue (7.0f);
        RecordingListener listener;
        view.addListener (&listener);
        view.mouseDoubleClick (doubleClickOn (view));
        EXPECT_FLOAT_EQ (view.value, 3.0f);
        EXPECT_EQ (listener.changed.size(), 1u);
        // Going back to the default counts as a value change, not as a double click.
        EXPECT_TRUE (listener.doubleClicked.empty());
    }
    // Locked: nothing at all.
    {
        KwJuce_View view;
        view.maximum = 10.0f;
        view.defaultValue = 3.0f;
        view.setValue (7.0f);
        // learnMode and a mapping are set as well, to show that locked takes precedence over both.
        view.locked = true;
        view.ccNumber = 12;
        view.learnMode = true;
        RecordingListener listener;
        view.addListener (&listener);
        view.mouseDoubleClick (doubleClickOn (view));
        EXPECT_FLOAT_EQ (view.value, 7.0f);
        EXPECT_EQ (view.ccNumber, 12);
        EXPECT_TRUE (listener.changed.empty());
        EXPECT_TRUE (listener.doubleClicked.empty());
    }
    // Learn mode: listeners remove the mapping; "--" shows even without one.
    {
        KwJuce_View view;
        view.maximum = 10.0f;
        view.setValue (7.0f);
        view.learnMode = true;
        view.ccNumber = 12;
        RecordingListener listener;
        view.addListener (&listener);
        view.mouseDoubleClick (doubleClickOn (view));
        // RecordingListener never touches ccNumber, so the view itself resets it to -1; the value
        // stays at 7 and only the double-click callback fires.
        EXPECT_EQ (view.ccNumber, -1);
        EXPECT_FLOAT_EQ (view.value, 7.0f);
        EXPECT_EQ (listener.doubleClicked.size(), 1u);
        EXPECT_TRUE (listener.changed.empty());
    }
}

//==============================================================================
TEST (KwJuceView, LearnModeFollowsTheMappingNode)
{
    auto state = stateWithMapping ("voice1vco1frequency", -1);
    auto node = state.getChildWithName ("MidiCCMappings").getChildWithProperty ("ParameterID", "voice1vco1frequency");

    KwJuce_View view;
    view.setBounds (0, 0, 80, 80);
    view.parameterID = "voice1vco1frequency";
    // The view finds the Mapping node whose ParameterID matches and reads its CCNumber, here -1.
    view.setMIDILearnFromStateTree (true, state);
    EXPECT_TRUE (view.learnMode);
    EXPECT_EQ (view.ccMappingNode, node);
    EXPECT_EQ (view.ccNumber, -1);

    const auto dashes = render (view, true);

    // Setting the node's property updates ccNumber with no further call, so the view listens to
    // that node.
    node.setProperty ("CCNumber", 74, nullptr);
    EXPECT_EQ (view.ccNumber, 74);
    const auto mapped = render (view, true);

    // Mapping removed later: "--" again.
    node.setProperty ("CCNumber", -1, nullptr);
    EXPECT_EQ (view.ccNumber, -1);
    const auto dashesAgain = render (view, true);

    // The box for the number on an 80 x 80 view is (24, 32, 32, 16): 0.2w in from the middle and
    // 0.4w wide, 0.1h up from the middle and 0.2h high. Only these pixels are compared.
    const juce::Rectangle<int> textArea { 24, 32, 32, 16 };
    auto differs = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
            for (int x = textArea.getX(); x < textArea.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (dashes, mapped)) << "the number replaces the dashes";
    EXPECT_FALSE (differs (dashes, dashesAgain));

    // Leaving learn mode refreshes too, and a -1 on entry keeps the number shown earlier.
    node.setProperty ("CCNumber", 20, nullptr);
    // The new tree's node holds -1, and leaving learn mode with it keeps the 20 read from the
    // earlier node.
    view.setMIDILearnFromStateTree (false, stateWithMapping ("voice1vco1frequency", -1));
    EXPECT_FALSE (view.learnMode);
    EXPECT_EQ (view.ccNumber, 20);

    // The view listens to the node it found last, not the old one.
    node.setProperty ("CCNumber", 99, nullptr);
    // After the view rebinds, edits to the earlier tree's node no longer reach it.
    EXPECT_EQ (view.ccNumber, 20);
}

TEST (KwJuceView, LearnModeWithoutParameterOrMappingShowsDashes)
{
    auto state = stateWithMapping ("voice1vco1frequency", 5);

    // There are three ways to find no mapping: an empty parameterID, an ID with no Mapping node,
    // and a tree without MidiCCMappings. Each leaves ccNumber at -1; the first also confirms that
    // learn mode still turns on.
    KwJuce_View noID;
    noID.setMIDILearnFromStateTree (true, state);
    EXPECT_TRUE (noID.learnMode);
    EXPECT_EQ (noID.ccNumber, -1);
    EXPECT_FALSE (noID.ccMappingNode.isValid());

    KwJuce_View unknown;
    unknown.parameterID = "GlobalTune";
    unknown.setMIDILearnFromStateTree (true, state);
    EXPECT_EQ (unknown.ccNumber, -1);

    KwJuce_View noTree;
    noTree.parameterID = "voice1vco1frequency";
    noTree.setMIDILearnFromStateTree (true, juce::ValueTree ("savedParams"));
    EXPECT_EQ (noTree.ccNumber, -1);
    EXPECT_FALSE (noTree.ccMappingsTree.isValid());
}

TEST (KwJuceView, LearnThroughTheParameterState)
{
    ulka::test::BareProcessor processor;

    juce::AudioProcessorValueTreeState state (processor, nullptr, "savedParams",
        { std::make_unique<juce::AudioParameterFloat> ("GlobalTune", "Tune", 430.0f, 450.0f, 440.0f) });
    // The mapping child is copied into the parameter state's tree, so setMIDILearn, which takes
    // the state object, finds CC 33 for GlobalTune.
    state.state.appendChild (stateWithMapping ("GlobalTune", 33).getChildWithName ("MidiCCMappings").createCopy(), nullptr);

    KwJuce_View view;
    view.parameterID = "GlobalTune";
    view.setMIDILearn (true, state);
    EXPECT_EQ (view.ccNumber, 33);
}

TEST (KwJuceView, LearnOverlayGeometryAndColours)
{
    KwJuce_View view;
    view.setBounds (0, 0, 100, 80);
    // shadowSize 6 puts the veil at (3, 3, 94, 74), so (3, 3) and (96, 76) lie inside it, while x
    // 2, x 97 and y 77 lie just outside.
    view.shadowSize = 6;
    view.ccNumber = 64;

    juce::Image image (juce::Image::ARGB, 100, 80, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        view.paintMIDICC (g);
    }

    // The veil covers (s/2, s/2, w - s, h - s): half-transparent black over white.
    EXPECT_TRUE (ulka::test::near (image.getPixelAt (3, 3), juce::Colour (0xff7f7f7f)));
    EXPECT_TRUE (ulka::test::near (image.getPixelAt (96, 76), juce::Colour (0xff7f7f7f)));
    EXPECT_EQ (image.getPixelAt (2, 40), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (97, 40), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (50, 77), juce::Colours::white);

    // The number is drawn in the box (w/2 - 0.2w, h/2 - 0.1h, 0.4w, 0.2h) only;
    // white for a control that is not the learn target.
    auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.9f; };
    // On 100 x 80 the box for the number is (30, 32, 40, 16); the strips above it (y 3..31) and
    // below it (y 48..76) must hold no bright pixel.
    EXPECT_GT (ulka::test::countPixels (image, { 30, 32, 40, 16 }, bright), 20);
    EXPECT_EQ (ulka::test::countPixels (image, { 3, 3, 94, 29 }, bright), 0);
    EXPECT_EQ (ulka::test::countPixels (image, { 3, 48, 94, 29 }, bright), 0);

    // Orange for the learn target.
    view.learnSelected = true;
    juce::Image selected (juce::Image::ARGB, 100, 80, true);
    {
        juce::Graphics g (selected);
        g.fillAll (juce::Colours::black);
        view.paintMIDICC (g);
    }
    // More than five pixels within 3 of the target colour must appear in the same box; the black
    // ground keeps the veil from producing bright pixels.
    EXPECT_GT (ulka::test::countPixels (selected, { 30, 32, 40, 16 }, [] (juce::Colour c) { return ulka::test::near (c, juce::Colour (0xffffa500), 3); }), 5);
}

TEST (KwJuceView, DefaultPaint)
{
    KwJuce_View view;
    view.setBounds (0, 0, 60, 40);
    view.outlineColour = juce::Colours::red;
    view.outlineThickness = 4;
    auto image = render (view);
    // Without a shadow the body fills the bounds, and the 4-pixel outline lies on its edge at x 0
    // and y 0.
    EXPECT_EQ (image.getPixelAt (30, 20), juce::Colour (0xffeae2d6));
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colours::red) << "outline on the body edge";
    EXPECT_EQ (image.getPixelAt (30, 0), juce::Colours::red);

    // With a shadow the body moves to (s, s, w - s, h - s) and the margin holds the shadow.
    view.shadowSize = 5;
    view.outlineColour = juce::Colours::transparentWhite;
    image = render (view);
    // shadowSize 5 on a 60 x 40 view starts the body at (5, 5); x 4 is therefore not fully opaque,
    // and x 2 holds some shadow.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffeae2d6));
    EXPECT_EQ (image.getPixelAt (4, 20).getAlpha() < 255, true);
    EXPECT_GT (image.getPixelAt (2, 20).getAlpha(), 0) << "drop shadow in the margin";

    // A background image is stretched over the body.
    juce::Image picture (juce::Image::ARGB, 2, 2, false);
    picture.clear (picture.getBounds(), juce::Colours::blue);
    view.shadowSize = 0;
    view.backgroundImage = picture;
    image = render (view);
    EXPECT_EQ (image.getPixelAt (30, 20), juce::Colours::blue);

    // A body of zero size draws nothing.
    KwJuce_View empty;
    empty.setBounds (0, 0, 8, 8);
    // shadowSize 8 on an 8 x 8 view leaves a body of 8 - 8 = 0 pixels, so no pixel may be opaque.
    empty.shadowSize = 8;
    image = render (empty);
    EXPECT_EQ (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() == 255; }), 0);
}

namespace
{
// A black 60 x 40 view in a white dashed frame, 2 pixels thick, painted.
juce::Image renderDashedFrame (int dash, int gap)
{
    KwJuce_View view;
    view.setBounds (0, 0, 60, 40);
    view.backgroundColour = juce::Colours::black;
    view.outlineColour = juce::Colours::white;
    view.dashedOutline = true;
    view.dashThickness = 2.0f;
    view.dashLength = dash;
    view.dashGap = gap;
    return render (view);
}

// Counts the pixels in row 0 brighter than 0.5, which are the white frame's dashes against the
// black body.
int litPixelsOfTopEdge (const juce::Image& image)
{
    int lit = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        lit += image.getPixelAt (x, 0).getBrightness() > 0.5f ? 1 : 0;

    return lit;
}
}

TEST (KwJuceView, DashedOutlineLeavesGaps)
{
    const auto lit = litPixelsOfTopEdge (renderDashedFrame (4, 4));
    // Dash 4 and gap 4 must give more than 10 lit and more than 10 unlit pixels along the 60-pixel
    // top edge.
    EXPECT_GT (lit, 10);
    EXPECT_GT (60 - lit, 10);
}

TEST (KwJuceView, DashPatternWithoutLengthDrawsASolidFrame)
{
    // A dashed frame scaled down until dash and gap are both 0 once stalled
    // the stroking; it is drawn solid at the dash thickness instead.
    const auto image = renderDashedFrame (0, 0);
    // All 60 pixels of the top edge are lit and the centre stays dark, so the frame is solid and
    // the body is still filled black.
    EXPECT_EQ (litPixelsOfTopEdge (image), 60);
    EXPECT_LT (image.getPixelAt (30, 20).getBrightness(), 0.1f);
}

TEST (KwJuceView, ColourFromHex)
{
    struct Case { const char* hex; juce::uint32 argb; };
    // Six-digit hex strings become opaque colours, and lowercase digits are read the same as
    // uppercase.
    for (const auto& c : { Case { "EAE2D6", 0xffeae2d6 }, Case { "31322D", 0xff31322d }, Case { "2f2d2e", 0xff2f2d2e },
                           Case { "000000", 0xff000000 }, Case { "FFFFFF", 0xffffffff } })
        EXPECT_EQ (KwJuce_View::getColourFromHex (c.hex), juce::Colour (c.argb)) << c.hex;
}

TEST (KwJuceView, EmbeddedFonts)
{
    auto optima = KwJuce_View::getOptimaFont();
    auto menlo = KwJuce_View::getMenloFont();

    // Both come from the embedded faces, not from whatever the machine has.
    EXPECT_EQ (optima.getTypefaceName(), "Linux Biolinum O");
    EXPECT_EQ (menlo.getTypefaceName(), "DejaVu Sans Mono");

    // Callers resize their copy; the shared font keeps its face.
    auto big = optima.withHeight (40.0f);
    // withHeight returns a resized copy that shares the typeface pointer; the wider string
    // confirms that the new height took effect.
    EXPECT_EQ (big.getTypefacePtr(), optima.getTypefacePtr());
    EXPECT_GT (big.getStringWidthFloat ("ULKA"), optima.getStringWidthFloat ("ULKA"));

    // Menlo is monospaced, Optima is not.
    menlo.setHeight (20.0f);
    // Equal widths for narrow and wide letters show that this face is monospaced.
    EXPECT_FLOAT_EQ (menlo.getStringWidthFloat ("iiii"), menlo.getStringWidthFloat ("WWWW"));
    EXPECT_LT (big.getStringWidthFloat ("iiii"), big.getStringWidthFloat ("WWWW"));
}

// Learn overlays on a plain panel body: "--" and a number in the learn
// colour, a number in the target colour, and a number on a wide, low view
// (a caption button's shape) where the overlay's own box is too low for the
// font and the number is fitted into the view instead. Each number sits
// whole inside the veil; the sheet is written for a person as well.
TEST (KwJuceView, LearnOverlaysShowTheirNumberWholeInTheirColour)
{
    juce::Image sheet (juce::Image::ARGB, 560, 120, true);
    juce::Graphics g (sheet);
    g.fillAll (KwJuce_View::getColourFromHex ("31322D"));

    const std::function<bool (juce::Colour)> white = [] (juce::Colour c)
    { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; };
    const std::function<bool (juce::Colour)> orange = [] (juce::Colour c)
    { return c.getRed() > 200 && c.getGreen() > 100 && c.getGreen() < 200 && c.getBlue() < 80; };

    struct Case { int w, h, ccNumber; bool selected; };
    // The cases are dashes, a mapped number, the learn target, and a 160 x 22 view. shadowSize is
    // 6 for the three tall views and 2 for the 22-pixel one.
    const Case cases[] { { 100, 100, -1, false }, { 100, 100, 74, false }, { 100, 100, 11, true }, { 160, 22, 74, false } };
    int x = 10;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " " + juce::String (c.ccNumber));
        KwJuce_View view;
        view.setBounds (0, 0, c.w, c.h);
        view.shadowSize = c.h > 50 ? 6 : 2;
        view.cornerSize = 6;
        view.outlineColour = KwJuce_View::getColourFromHex ("212123");
        view.ccNumber = c.ccNumber;
        view.learnSelected = c.selected;

        juce::Image image (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics ig (image);
            view.paintEntireComponent (ig, true);
            view.paintMIDICC (ig);
        }
        const auto s = view.shadowSize;
        const juce::Rectangle<int> veil { s / 2, s / 2, c.w - s, c.h - s };
        const auto& textColour = c.selected ? orange : white;
        // No pixel anywhere in the image may have the colour of the other learn state.
        EXPECT_EQ (ulka::test::countPixels (image, image.getBounds(), c.selected ? white : orange), 0)
            << "only the colour of its learn state";

        if (c.ccNumber == -1)
        {
            // Two dashes side by side on the middle line.
            const auto dashes = ulka::test::boundsOfPixels (image, image.getBounds(), white);
            ASSERT_FALSE (dashes.isEmpty());
            EXPECT_TRUE (veil.contains (dashes));
            // The dashes are more than three times as wide as they are high, and centred within
            // h/10 of the middle line.
            EXPECT_GT (dashes.getWidth(), 3 * dashes.getHeight());
            EXPECT_NEAR (dashes.getCentreY(), c.h / 2, c.h / 10);
        }
        else
        {
            ulka::test::expectLearnNumberReads (image, veil, textColour, juce::jmin (10, c.h / 2));
        }

        g.drawImageAt (image, x, 10);
        // Images sit left to right with 16-pixel gaps: 10 + 100 + 16 + 100 + 16 + 100 + 16 + 160 =
        // 518, which fits the 560-wide sheet.
        x += c.w + 16;
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "controls_view_learn_overlay.png"));
}
