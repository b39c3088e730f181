/*
 * Tests the `TextBar` search field: its placeholder, clear button, Return and Escape handling,
 * right-click behaviour and rounded field. It also tests its place and title layout inside
 * `KwJuce_ZUZ_ListHeader`, and its font size under the style sheet's font multiplier. The
 * `BarWindow` fixture puts a bar and a plain `TextEditor` in a real desktop window and drives keys
 * and mouse events through the window's peer. Appearance is checked by counting pixels of a given
 * colour in off-screen renders.
 */
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"
#include "browser/widgets/TextBar.h"
#include "support/PixelChecks.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

using ulka::test::countPixels;

namespace
{
// Runs the message loop for the given time, so that queued focus changes, repaints and listener
// calls have landed before a check.
void pump (int milliseconds = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The image starts fully transparent, so any pixel the component does not paint keeps an alpha of
// 0, which the rounded-corner check relies on.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// The half-white placeholder over the field's grey, as opposed to the
// typed text's pure white.
bool isPlaceholderInk (juce::Colour c) { return ulka::test::near (c, juce::Colour (0xffb3b3b3), 12); }
bool isTextInk (juce::Colour c) { return c == juce::Colours::white; }

// Counts the focus losses, which a late window-focus event from the X
// server cannot undo after the fact.
struct WatchedBar : TextBar
{
    // `true` gives the bar a clear button as a child, as the layout test shows.
    WatchedBar() : TextBar (true) {}

    void focusLost (FocusChangeType cause) override
    {
        ++losses;
        TextBar::focusLost (cause);
    }

    int losses = 0;
};

struct CountingListener : juce::TextEditor::Listener
{
    void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
    int changes = 0;
};

// A bar in a real window under the browser look-and-feel, so that focus and
// key presses go the framework's own way.
struct BarWindow : ::testing::Test
{
    BarWindow()
    {
        ulka::test::ignoreXErrors();
        window.setLookAndFeel (&lf);
        window.setBounds (100, 100, 400, 200);
        bar.placeholderText = " Search...";
        bar.setBounds (20, 20, 300, 44);
        window.addAndMakeVisible (bar);
        window.addAndMakeVisible (other);
        other.setBounds (20, 100, 300, 44);
        window.addToDesktop (0);
        window.setVisible (true);
        bar.addListener (&listener);
        // Let the new window take the X focus first, so that no late focus
        // event hands the keyboard focus back to the bar during a test.
        window.grabKeyboardFocus();
        // Up to 50 rounds of 20 ms wait for the peer's focus, then 100 ms more let late events
        // settle.
        for (int i = 0; i < 50 && ! (window.getPeer() != nullptr && window.getPeer()->isFocused()); ++i)
            pump (20);
        pump (100);
    }

    ~BarWindow() override
    {
        bar.removeListener (&listener);
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (window.getPeer(), nullptr);
        // Goes to whichever component holds the keyboard focus, as a real key press would.
        window.getPeer()->handleKeyPress (key);
        pump();
    }

    // `where` is in window coordinates: with the bar at (20, 20, 300, 44), (120, 40) falls on the
    // bar, and (120, 120) falls on `other` at (20, 100, 300, 44).
    void click (juce::Point<float> where, juce::ModifierKeys button)
    {
        auto* peer = window.getPeer();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, button, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time + 2);
        pump();
    }

    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    juce::Component window;
    WatchedBar bar;
    juce::TextEditor other;
    CountingListener listener;
};
}

TEST_F (BarWindow, PlaceholderShowsUntilTypingAndTheClearButtonBringsItBack)
{
    EXPECT_TRUE (bar.showPlaceholder);
    // The region lies inside the 300 by 44 bar and covers the text area.
    const auto placeholderInk = countPixels (render (bar), { 5, 5, 200, 34 }, isPlaceholderInk);
    EXPECT_GT (placeholderInk, 30);

    bar.grabKeyboardFocus();
    ASSERT_TRUE (bar.hasKeyboardFocus (false));
    press (juce::KeyPress ('W', {}, 'W'));

    EXPECT_EQ (bar.getText(), "W");
    EXPECT_FALSE (bar.showPlaceholder);
    const auto typed = render (bar);
    // Only the edges of the typed letter come near the placeholder's grey.
    EXPECT_LT (3 * countPixels (typed, { 5, 5, 200, 34 }, isPlaceholderInk), placeholderInk);
    EXPECT_GT (countPixels (typed, { 5, 5, 200, 34 }, isTextInk), 10);

    // The clear button empties the bar and tells the listeners.
    listener.changes = 0;
    bar.clearButton.triggerClick();
    pump();
    EXPECT_TRUE (bar.getText().isEmpty());
    EXPECT_TRUE (bar.showPlaceholder);
    // Clearing must notify the listeners exactly once.
    EXPECT_EQ (listener.changes, 1);
    EXPECT_GT (countPixels (render (bar), { 5, 5, 200, 34 }, isPlaceholderInk), 30);
}

TEST_F (BarWindow, ReturnAndEscapeInsertNothingAndGiveTheFocusAway)
{
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key);
        bar.setText ("Pad", false);
        bar.grabKeyboardFocus();
        pump();
        ASSERT_TRUE (bar.hasKeyboardFocus (false));

        const auto lossesBefore = bar.losses;
        press (juce::KeyPress (key));
        EXPECT_EQ (bar.getText(), "Pad");
        // Each key gives up the focus exactly once.
        EXPECT_EQ (bar.losses, lossesBefore + 1);
    }
}

TEST_F (BarWindow, ARightClickOpensNoMenu)
{
    auto* modal = juce::ModalComponentManager::getInstance();
    const auto before = modal->getNumModalComponents();

    click ({ 120.0f, 40.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // No popup menu was added as a modal component.
    EXPECT_EQ (modal->getNumModalComponents(), before);

    // The plain editor beside it does open its menu: the click really arrives.
    click ({ 120.0f, 120.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (modal->getNumModalComponents(), before + 1);
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
}

TEST_F (BarWindow, OnlyTextBarsGetTheRoundedFieldAndNoEditorAnOutline)
{
    const auto field = lf.findColour (juce::TextEditor::backgroundColourId);
    other.setText ("Warm Brass", false);

    const auto plain = render (other);
    EXPECT_EQ (plain.getPixelAt (0, 0), field) << "the framework's square background";
    EXPECT_EQ (plain.getPixelAt (150, 1), field) << "no outline";

    bar.setText ("Warm Brass", false);
    const auto rounded = render (bar);
    // The rounded field leaves the corner unpainted, so the corner stays transparent.
    EXPECT_EQ (rounded.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (rounded.getPixelAt (150, 1), field);
}

TEST (TextBarLayout, ClearButtonAndHeaderSearchBarPositions)
{
    TextBar bar (true);
    bar.setBounds (0, 0, 200, 40);
    // For a 200 by 40 bar, the button is 20 wide and ends 10 px from the right edge; at height 24
    // it leaves 8 px above and below.
    EXPECT_EQ (bar.clearButton.getBounds(), juce::Rectangle<int> (170, 8, 20, 24));
    EXPECT_EQ (bar.clearButton.getParentComponent(), &bar);

    TextBar plain (false);
    EXPECT_EQ (plain.clearButton.getParentComponent(), nullptr);

    KwJuce_ZUZ_ListHeader header ("Name");
    header.setBounds (0, 0, 300, 50);
    EXPECT_TRUE (header.searchBar.getBounds().isEmpty());
    EXPECT_EQ (header.searchBar.placeholderText, " Search...");

    header.showSearchBar = true;
    // A change of size and back makes the header lay out again with the search bar shown; setting
    // unchanged bounds would not lay it out again.
    header.setBounds (0, 0, 300, 51);
    header.setBounds (0, 0, 300, 50);
    // Centred: 75 + 150 + 75 = 300 across, and 10 + 30 + 10 = 50 down.
    EXPECT_EQ (header.searchBar.getBounds(), juce::Rectangle<int> (75, 10, 150, 30));
}

TEST (TextBarLayout, HeaderTitleCentredOrAtTheLeftBesideTheSearchBar)
{
    KwJuce_ZUZ_LookAndFeel lf (std::make_unique<ZUZ_StyleSheet>());
    const auto fill = juce::Colour (0xff2b2b2b).darker (0.25f);
    const auto isInk = [] (juce::Colour c) { return c.getBrightness() > 0.8f; };

    for (const auto withSearch : { false, true })
    {
        SCOPED_TRACE (withSearch);
        KwJuce_ZUZ_ListHeader header ("Timbres");
        header.setLookAndFeel (&lf);
        header.showSearchBar = withSearch;
        header.setBounds (0, 0, 300, 50);

        juce::Image image (juce::Image::ARGB, 300, 50, true);
        {
            juce::Graphics g (image);
            header.paint (g);
        }
        // The bottom-right pixel shows the header's own background fill.
        EXPECT_EQ (image.getPixelAt (299, 49), fill);

        // Three blanks in front of the title at the left; else centred.
        const auto first = ulka::test::leftmostColumn (image, image.getBounds(), isInk);
        int last = -1;
        // `last` ends as the rightmost column that has any ink, or -1 if there is none.
        for (int x = 0; x < 300; ++x)
            if (countPixels (image, { x, 0, 1, 50 }, isInk) > 0)
                last = x;

        ASSERT_GE (first, 0);
        if (withSearch)
        {
            EXPECT_GT (first, 10);
            EXPECT_LT (first, 40);
        }
        else
        {
            // A centred title has its first and last columns summing to about 299, the header's
            // width minus one.
            EXPECT_NEAR (first + last, 299, 4) << first << " .. " << last;
        }
        header.setLookAndFeel (nullptr);
    }

    // At a font scale of 1.5 a new bar's font is 43.5 high.
    ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.5f);
    // 43.5 / 1.5 means the unscaled font is 29 high.
    TextBar bar (false);
    EXPECT_FLOAT_EQ (bar.getFont().getHeight(), 43.5f);
}
