#include "controls/ControlsTestSupport.h"
#include "editor/strip/KwJuce_ULKA_Keyboard.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "processor/ProcessorTestSupport.h"
#include "support/PixelChecks.h"
#include "support/XErrors.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using ulka::test::mouseAt;
using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
namespace Keys = ParameterSuffix::Keyboard;

const juce::Colour gold { 0xffb59a32 };
const juce::Colour pageColour { 0xff31322d };

// The keyboard's page in the strip at the design size.
constexpr int pageWidth = 1714;
constexpr int pageHeight = 278;
constexpr int band = 27;   // the integer part of a tenth of the height

struct KeyboardFixture : ::testing::Test
{
    KeyboardFixture()
    {
        keyboard = std::make_unique<KwJuce_ULKA_Keyboard> (p.processor->getKeyboardState(), p.processor->getParameterState());
        keyboard->setBounds (0, 0, pageWidth, pageHeight);
        split = &p.bind (keyboard->splitSlider, Keys::KeyboardSplitPosition);
    }

    ~KeyboardFixture() override
    {
        p.attachments.clear();
        keyboard.reset();
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto& param = p.parameter (id);
        param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
        pumpMessages();
    }

    float splitPosition() const { return p.parameter (Keys::KeyboardSplitPosition).convertFrom0to1 (p.parameter (Keys::KeyboardSplitPosition).getValue()); }

    // The page as the strip shows it: the keyboard over the page colour.
    juce::Image renderOnPage()
    {
        juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);
        juce::Graphics g (image);
        g.fillAll (pageColour);
        keyboard->paintEntireComponent (g, true);
        return image;
    }

    ProcessorWithDisplay p;
    std::unique_ptr<KwJuce_ULKA_Keyboard> keyboard;
    GUIAttachment* split = nullptr;
};

// Where the pointer's tip sits: the brightness-weighted centre of the gold
// in the strip's bottom rows.
float tipCentre (const juce::Image& image)
{
    double weighted = 0.0, total = 0.0;

    for (int y = band - 3; y < band; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto r = image.getPixelAt (x, y).getRed();
            weighted += (x + 0.5) * r;
            total += r;
        }

    return total > 0.0 ? (float) (weighted / total) : -1.0f;
}

bool isGold (juce::Colour c) { return ulka::test::near (c, gold, 2); }
bool isWhite (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }
}

TEST (KwJuceULKAKeyboard, KeyWidthIsWholePixelsPerStepTimesTheFactorAndNeverScrolls)
{
    ProcessorWithDisplay p;
    KwJuce_ULKA_Keyboard keyboard (p.processor->getKeyboardState(), p.processor->getParameterState());

    struct Case { int width; float keyWidth; };
    const Case cases[] {
        { 1714, 35 * 1.69f },   // 35.7 per step: the fraction is dropped
        { 1700, 35 * 1.69f },
        { 1728, 36 * 1.69f },   // an exact multiple of 48
        { 978, 20 * 1.69f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        keyboard.setBounds (0, 0, c.width, 278);
        EXPECT_FLOAT_EQ (keyboard.keyboardComponent.getKeyWidth(), c.keyWidth);
        EXPECT_LE (keyboard.keyboardComponent.getKeyWidth(), (float) c.width * 1.69f / 48.0f + 1.0e-3f);
        EXPECT_EQ (keyboard.keyboardComponent.getLowestVisibleKey(), 36);
        EXPECT_FLOAT_EQ (keyboard.keyboardComponent.getKeyStartPosition (36), 0.0f);
        // 29 white keys: about as wide as the view.
        EXPECT_NEAR (keyboard.keyboardComponent.getTotalKeyboardWidth(), 29 * c.keyWidth, 1.0e-2f);
    }

    // The split strip is the top tenth, the keys fill the rest.
    keyboard.setBounds (0, 0, 1714, 278);
    EXPECT_EQ (keyboard.splitSlider.getBounds(), juce::Rectangle<int> (0, 0, 1714, 27));
    EXPECT_EQ (keyboard.keyboardComponent.getBounds(), juce::Rectangle<int> (0, 27, 1714, 251));
    EXPECT_FALSE (keyboard.keyboardComponent.getWantsKeyboardFocus());
    EXPECT_EQ (keyboard.keyboardComponent.getMidiChannel(), 1);

    // A view too small for any key width keeps the keys as they were.
    keyboard.setBounds (0, 0, 40, 278);
    EXPECT_FLOAT_EQ (keyboard.keyboardComponent.getKeyWidth(), 35 * 1.69f);
}

TEST_F (KeyboardFixture, SplitMarkerTipSitsAtTheLeftEdgeOfTheSplitKey)
{
    const auto k = 35 * 1.69f;
    const auto& keys = keyboard->keyboardComponent;

    struct Case { float split; float tip; };
    const Case cases[] {
        { 60, 14 * k },                                                        // C: the white key's left edge
        { 61, keys.getKeyStartPosition (61) },                                 // C#: the black key's start
        { 62, keys.getKeyStartPosition (61) + 0.6f * k },                      // D: the right edge of C#
        { 36, 0.0f },
        { 84, 28 * k },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.split);
        setParameter (Keys::KeyboardSplitPosition, c.split);
        ASSERT_FLOAT_EQ (keyboard->splitSlider.value, c.split);

        const auto image = renderComponent (*keyboard);
        EXPECT_NEAR (keyboard->splitSlider.markerX(), c.tip, 0.01f);

        // The tip reaches the strip's bottom rows at that x ...
        if (c.split > 36)
        {
            EXPECT_NEAR (tipCentre (image), c.tip, 1.0f);
        }

        // ... under a solid gold bar half the strip's height wide.
        const auto x = juce::jlimit (0, pageWidth - 1, (int) c.tip);
        EXPECT_TRUE (isGold (image.getPixelAt (x, 4)));
        const auto barWidth = ulka::test::countPixels (image, { 0, 4, pageWidth, 1 }, isGold);
        if (c.split > 36)
        {
            EXPECT_GE (barWidth, 12);
            EXPECT_LE (barWidth, 14);
        }
        // The rest of the strip is black.
        EXPECT_EQ (image.getPixelAt ((x + pageWidth / 2) % pageWidth, 4), juce::Colours::black);
    }
}

TEST_F (KeyboardFixture, DraggingAcrossTheStripSetsTheSplitInWholeStepsLinearInX)
{
    auto& strip = keyboard->splitSlider;
    const auto w = (float) strip.getWidth();

    struct Case { float x; float split; };
    const Case cases[] {
        { 0.0f, 36 },
        { w, 84 },
        { w / 2, 60 },
        { w * 10.4f / 48, 46 },   // rounds down below the half
        { w * 10.6f / 48, 47 },   // and up above it
        { -50.0f, 36 },
        { w + 50, 84 },
    };

    // Both the drag and the update it posts reach the binding's side.
    struct Counter : KwJuce_View::Listener
    {
        void componentValueChanged (KwJuce_View*) override { ++count; }
        void componentDoubleClicked (KwJuce_View*) override {}
        int count = 0;
    } counter;
    strip.addListener (&counter);

    strip.mouseDown (mouseAt (strip, 0, 10));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        counter.count = 0;
        strip.mouseDrag (mouseAt (strip, c.x, 10));
        EXPECT_EQ (strip.value, c.split);
        EXPECT_EQ (splitPosition(), c.split);
        EXPECT_EQ (counter.count, 1);
        pumpMessages();
        EXPECT_EQ (counter.count, 2);

        // The marker jumps to the new key: note 60 lies 14 white keys in.
        if (c.split == 60)
        {
            EXPECT_NEAR (tipCentre (renderComponent (*keyboard)), 14 * 35 * 1.69f, 1.0f);
        }
    }

    strip.mouseUp (mouseAt (strip, w / 2, 10));
    strip.removeListener (&counter);
    EXPECT_EQ (splitPosition(), 60);
}

TEST_F (KeyboardFixture, ClickingAKeyPlaysItOnChannelOneWithoutTakingFocus)
{
    ulka::test::prepare (*p.processor, 48000.0, 64);

    // A real window, so the click goes through the framework's own focus rules.
    ulka::test::ignoreXErrors();
    keyboard->addToDesktop (0);
    keyboard->setVisible (true);
    auto* peer = keyboard->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto k = keyboard->keyboardComponent.getKeyWidth();
    const juce::Point<float> middleC { 14.5f * k, 250.0f };   // below the black keys
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, middleC, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    send ({});
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

    EXPECT_TRUE (p.processor->getKeyboardState().isNoteOn (1, 60));
    for (int channel = 2; channel <= 16; ++channel)
        EXPECT_FALSE (p.processor->getKeyboardState().isNoteOn (channel, 60)) << channel;

    EXPECT_FALSE (keyboard->keyboardComponent.hasKeyboardFocus (true));
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &keyboard->keyboardComponent);

    ulka::test::renderBlocks (*p.processor, 1);
    const auto playing = std::count_if (p.processor->getVoices().begin(), p.processor->getVoices().end(),
                                        [] (const ulkavoice* v) { return v->note == 60; });
    EXPECT_EQ (playing, 1);

    send ({});
    EXPECT_FALSE (p.processor->getKeyboardState().isNoteOn (1, 60));
    keyboard->removeFromDesktop();
}

TEST_F (KeyboardFixture, DrumModeFlagShowsInTheTopBandOnlyWhileTheSplitIsHidden)
{
    const auto k = keyboard->keyboardComponent.getKeyWidth();
    const juce::Rectangle<int> flagArea ((int) (6.75f * k), 0, (int) (5.25f * k), band);
    setParameter (Keys::KeyboardSplitPosition, 72);   // its marker lies right of the flag

    struct Case { const char* name; bool drumMode, splitShown; int minGold, minWhite; };
    const Case cases[] {
        { "drum on, split off", true, false, 1500, 40 },
        { "drum on, split on", true, true, 0, 0 },
        { "drum off, split off", false, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Turned on from another thread: the view repaints from the message loop.
        std::thread automation ([&]
        {
            auto& drum = p.parameter (Keys::DrumMode);
            drum.setValueNotifyingHost (drum.convertTo0to1 (c.drumMode ? 1.0f : 0.0f));
        });
        automation.join();
        pumpMessages();
        keyboard->splitSlider.setVisible (c.splitShown);

        const auto image = renderComponent (*keyboard);
        const auto gold = ulka::test::countPixels (image, flagArea, isGold);
        const auto white = ulka::test::countPixels (image, flagArea, isWhite);

        if (c.minGold > 0)
        {
            EXPECT_GT (gold, c.minGold);
            EXPECT_GT (white, c.minWhite);
            // Text in the middle, gold all along the top edge of the flag.
            EXPECT_TRUE (isGold (image.getPixelAt ((int) (7.0f * k), 1)));
            EXPECT_TRUE (isGold (image.getPixelAt ((int) (11.8f * k), 1)));
        }
        else
        {
            EXPECT_EQ (gold, 0);
            EXPECT_EQ (white, 0);
            // Under a shown strip the band is black; else this view leaves it empty.
            const auto expected = c.splitShown ? juce::Colours::black : juce::Colours::transparentBlack;
            EXPECT_EQ (ulka::test::countPixels (image, flagArea, [&] (juce::Colour px) { return px == expected; }),
                       flagArea.getWidth() * flagArea.getHeight());
        }

        // Below the band the keys hide the flag's point whatever the state.
        EXPECT_EQ (ulka::test::countPixels (image, { 0, band, pageWidth, pageHeight - band }, isGold), 0);
    }
}

TEST_F (KeyboardFixture, Snapshots)
{
    // Split on at middle C, a chord held.
    setParameter (Keys::KeyboardSplitPosition, 60);
    for (const auto note : { 48, 52, 55, 64 })
        p.processor->getKeyboardState().noteOn (1, note, 1.0f);
    pumpMessages (60);
    EXPECT_TRUE (ulka::test::writeSnapshot (renderOnPage(), "keyboard_split_on.png"));

    for (const auto note : { 48, 52, 55, 64 })
        p.processor->getKeyboardState().noteOff (1, note, 0.0f);

    setParameter (Keys::DrumMode, 1.0f);
    keyboard->splitSlider.setVisible (false);
    pumpMessages (60);
    const auto drum = renderOnPage();
    EXPECT_GT (ulka::test::countPixels (drum, { 0, 0, pageWidth, band }, isGold), 1500);
    EXPECT_TRUE (ulka::test::writeSnapshot (drum, "keyboard_drum_mode.png"));
}
