/*
 * Drives the alert manager through a test stage. Each test creates alerts with createAndShowAlert
 * and reaches the newest one through stage.newest() or the manager's openAlerts. It waits until
 * the alert is shown, clicks its buttons or parts, and checks what reaches the result and text
 * callbacks and what is left in the parent and the modal stack. The AlertWindow fixture builds one
 * look-and-feel and a stage that uses it for every TEST_F. The layout and lifetime tests build
 * their own parent and manager, because they need fixed bounds or control over when the manager is
 * destroyed. A last test compares drawn snapshots of each kind of alert.
 */
#include "browser/AlertSnapshots.h"
#include "browser/AlertTestSupport.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

#include <vector>

using ulka::test::addTextField;
using ulka::test::AlertStage;
using ulka::test::pumpFor;
using ulka::test::pumpUntil;

namespace
{
using Rect = juce::Rectangle<int>;

// The stage is constructed from lf, so lf must be declared first; members are destroyed in reverse
// order, so the stage and its alerts go before the look-and-feel they draw with.
struct AlertWindow : ::testing::Test
{
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    AlertStage stage { lf };
};
}

//==============================================================================
TEST_F (AlertWindow, ButtonsAnswerWithTheirIndexAndAnUnknownNameWithMinusOne)
{
    // press is the index of the button clicked. rename, when not null, gives that button another
    // name first. expected is the value the result callback must get: the index 0 to 2 for a known
    // button, and -1 once the pressed button carries a name the alert does not know.
    struct Case { int press; const char* rename; int expected; };
    const Case cases[] { { 0, nullptr, 0 }, { 1, nullptr, 1 }, { 2, nullptr, 2 }, { 1, "other", -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // Collects every result, so a callback fired twice, or not at all, fails the comparison
        // with a one-element vector below.
        std::vector<int> results;
        stage.manager.createAndShowAlert ([&] (int r) { results.push_back (r); }, "WARNING", "Overwrite the patch?",
                                          "Yes", "No", "Cancel", false, false);
        // Taken before the click: once a button is pressed the alert leaves openAlerts and the
        // parent, so this reference is not used after the press.
        auto& alert = stage.newest();
        // Indexed by c.press, so the case table picks the button by number and the rename hits the
        // very button that is clicked.
        juce::TextButton* buttons[] { &alert.firstButton, &alert.secondButton, &alert.thirdButton };

        if (c.rename != nullptr)
            buttons[c.press]->setName (c.rename);

        // ASSERT ends the whole test, not only this iteration, when the alert never shows, because
        // later clicks would land on nothing.
        ASSERT_TRUE (stage.waitUntilShown());
        EXPECT_TRUE (alert.hasKeyboardFocus (true));

        // Modal inside the window: a click outside the alert's parent is swallowed.
        stage.click (stage.outside);
        // outsideClicks counts clicks that reached the window area outside the alert; zero shows
        // the modal alert kept this one from it.
        EXPECT_EQ (stage.outsideClicks, 0);

        stage.click (*buttons[c.press]);
        // Exactly one result with the expected value: the close path calls the callback once per
        // press.
        EXPECT_EQ (results, std::vector<int> { c.expected });
        // Together these three checks show the alert is fully gone: out of the manager, detached
        // from its parent, and no longer modal. The click after the loop depends on all three.
        EXPECT_TRUE (stage.manager.openAlerts.empty());
        EXPECT_EQ (stage.parent.getNumChildComponents(), 0);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    // With the alert gone the window takes clicks again.
    stage.click (stage.outside);
    // One click counted, where the same click inside the loop counted none.
    EXPECT_EQ (stage.outsideClicks, 1);
}

TEST_F (AlertWindow, TextArrivesBeforeTheResultWhicheverButtonIsPressed)
{
    // Both the confirm and the cancel button are pressed, because the entered text must be
    // reported first in either case.
    for (const int press : { 0, 1 })
    {
        SCOPED_TRACE (press);
        // One vector records both callbacks in the order they ran, which is what the comparison
        // below checks.
        std::vector<juce::String> events;
        stage.manager.createAndShowAlert ([&] (int r) { events.push_back ("result " + juce::String (r)); },
                                          "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", "", false, true);
        auto& alert = stage.newest();
        // Set after creation: createAndShowAlert takes only the result callback, and the text
        // callback is a member of the alert.
        alert.onTextEntered = [&] (juce::String text) { events.push_back ("text " + text); };
        // addTextField puts a field holding "Pads" into the alert; typing " 2" at its end gives
        // "Pads 2", the text expected below.
        auto& field = addTextField (alert, "Pads");
        ASSERT_TRUE (stage.waitUntilShown());

        // The field inside the modal alert takes clicks and keys.
        stage.click (field);
        // ASSERT because the typed keys below would go elsewhere if the click did not give the
        // field focus.
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        // Puts the caret after "Pads" so the typed characters are appended, wherever the click
        // left the caret.
        field.moveCaretToEnd();
        // Each character goes to the window's peer as a key press, so it reaches the field by the
        // same route as typing rather than being inserted directly.
        for (const auto c : juce::String (" 2"))
            stage.window.getPeer()->handleKeyPress (juce::KeyPress (c, {}, c));

        // Index 0 is Confirm and 1 is Cancel; the expected result string uses the same index.
        stage.click (press == 0 ? alert.firstButton : alert.secondButton);
        // Text first, then the result: for press 1 the list must be "text Pads 2", then "result
        // 1".
        EXPECT_EQ (events, (std::vector<juce::String> { "text Pads 2", "result " + juce::String (press) }));
    }

    // Without a text callback the answer still comes.
    int result = -2;
    // result starts at -2, which is neither a button index nor -1, so the check below shows the
    // callback really ran.
    stage.manager.createAndShowAlert ([&] (int r) { result = r; }, "RENAME COLLECTION", "Enter a new name.",
                                      "Confirm", "Cancel", "", false, true);
    addTextField (stage.newest(), "User");
    ASSERT_TRUE (stage.waitUntilShown());
    stage.click (stage.newest().firstButton);
    EXPECT_EQ (result, 0);
}

TEST_F (AlertWindow, AnAlertWithoutButtonTextsHasNoButtonAndTheOverloadMakesPlainAlerts)
{
    // All three button texts empty and progress mode on; the empty std::function means no result
    // callback at all.
    stage.manager.createAndShowAlert ({}, "REFRESHING...", "", "", "", "", true, false);
    auto& bare = stage.newest();
    // No button is attached, named or given a click handler, so an empty text yields no button and
    // nothing to press.
    for (auto* b : { &bare.firstButton, &bare.secondButton, &bare.thirdButton })
    {
        EXPECT_EQ (b->getParentComponent(), nullptr);
        EXPECT_TRUE (b->getName().isEmpty());
        EXPECT_FALSE (b->onClick);
    }
    // No children at all, so nothing else was added to the bare alert in place of the buttons.
    EXPECT_EQ (bare.getNumChildComponents(), 0);
    EXPECT_TRUE (bare.progressMode);

    // A look-and-feel built with colours of its own, so that the alert's look-and-feel can be told
    // apart from the parent's lf by address.
    KwJuce_ZUZ_LookAndFeel other { std::make_unique<ZUZ_StyleSheet> (juce::Colour (0xff00a0ff), juce::Colour (0xff101010),
                                                                     juce::Colour (0xff202020), juce::Colour (0xffe3e3e3)) };
    // This overload takes a look-and-feel pointer before the button texts. Although both trailing
    // flags are true, the alert it makes is in neither progress nor text mode.
    stage.manager.createAndShowAlert ({}, "WARNING", "Clear MIDI CC Mappings?", &other, "Yes", "No", "", true, true);
    auto& plain = stage.newest();
    EXPECT_FALSE (plain.progressMode);
    EXPECT_FALSE (plain.textInputMode);
    // The alert uses the look-and-feel passed to it, not the parent's.
    EXPECT_EQ (&plain.getLookAndFeel(), &other);
    EXPECT_EQ (plain.firstButton.getParentComponent(), &plain);
    EXPECT_EQ (plain.secondButton.getParentComponent(), &plain);

    // Without a look-and-feel the overload's alert draws with its parent's.
    stage.manager.createAndShowAlert ({}, "WARNING", "", static_cast<KwJuce_ZUZ_LookAndFeel*> (nullptr), "OK", "", "", false, false);
    // With a null pointer the newest alert reports the fixture's lf, the look-and-feel of its
    // parent.
    EXPECT_EQ (&stage.newest().getLookAndFeel(), &lf);

    // The plain alert still uses other, a local of this test, so the alerts are cleared before
    // other is destroyed at the closing brace.
    stage.manager.openAlerts.clear();
}

//==============================================================================
TEST (AlertLayout, BoxAndChildrenFollowTheParentAndTheFontSize)
{
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    // The parent is 1000 by 600 at the origin, and every expected rectangle below is in its
    // coordinates.
    ulka::test::ManagedAlertParent stage (&lf, { 0, 0, 1000, 600 });
    auto& parent = stage.parent;
    auto& manager = stage.manager;

    // box is the expected alertBounds and first to third are the expected button bounds; none, an
    // empty rectangle, marks a button that gets no place.
    struct Case
    {
        float multiplier;
        const char* b1; const char* b2; const char* b3;
        Rect box, first, second, third;
    };
    const Rect none;
    // The box is half the parent's width and height times the multiplier, centred: 500 by 300 at
    // (250,150) at 1.0, 600 by 360 at (200,120) at 1.2, 400 by 240 at (300,180) at 0.8. Buttons
    // are 37 high at 1.0, 45 at 1.2 and 30 at 0.8. A single button takes the middle of the three
    // slots at x 468, and the slots are 100 apart.
    const Case cases[] {
        { 1.0f, "OK", "", "", { 250, 150, 500, 300 }, { 468, 386, 62, 37 }, none, none },
        { 1.0f, "OK", "No", "Go", { 250, 150, 500, 300 }, { 368, 386, 62, 37 }, { 468, 386, 62, 37 }, { 568, 386, 62, 37 } },
        { 1.2f, "OK", "", "", { 200, 120, 600, 360 }, { 200 + 262, 120 + 283, 75, 45 }, none, none },
        { 0.8f, "OK", "", "", { 300, 180, 400, 240 }, { 300 + 175, 180 + 189, 50, 30 }, none, none },
        // A third button without a second places no button at all.
        { 1.0f, "OK", "", "Cancel", { 250, 150, 500, 300 }, none, none, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.multiplier) + " " + c.b1 + c.b2 + c.b3);
        // fontSizeMultiplier is static and shared, so each case sets it through a scoped holder
        // rather than assigning it for good.
        ulka::test::ScopedValue<float> scale (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        // Message and title fixed; only the button texts vary, so the rectangles depend on the
        // texts and the multiplier alone.
        manager.createAndShowAlert ({}, "WARNING", "", c.b1, c.b2, c.b3, false, false);
        // openAlerts.back() is the alert just created, since the list is cleared at the end of
        // each case.
        auto& alert = *manager.openAlerts.back();

        // The alert component covers its whole parent; alertBounds is the box drawn inside it.
        EXPECT_EQ (alert.getBounds(), parent.getLocalBounds());
        EXPECT_EQ (alert.alertBounds, c.box);
        EXPECT_EQ (alert.firstButton.getBounds(), c.first);
        EXPECT_EQ (alert.secondButton.getBounds(), c.second);
        EXPECT_EQ (alert.thirdButton.getBounds(), c.third);
        // Clearing here frees the alert before the next case changes the multiplier and keeps
        // back() pointing at the new alert.
        manager.openAlerts.clear();
    }

    // A pair is as wide as the first text needs: Oswald at 0.8 of the height plus the height.
    manager.createAndShowAlert ({}, "WARNING", "", "Yes", "No", "", false, false);
    auto& pair = *manager.openAlerts.back();
    // The first caption's width at 0.8 of the 37-pixel height, plus 37.
    const auto fitted = ZUZ_StyleSheet::getOswaldFont().withHeight (37 * 0.8f).getStringWidth ("Yes") + 37;
    // The pair sits halfway between the three-slot positions: 418 is halfway from 368 to 468, and
    // 518 halfway from 468 to 568.
    EXPECT_EQ (pair.firstButton.getBounds(), Rect (418, 386, fitted, 37));
    EXPECT_EQ (pair.secondButton.getBounds(), Rect (518, 386, fitted, 37));
    // Guards the two checks above: a fitted width of exactly 62, the slot width, could not tell a
    // fitted button from one sized to its slot.
    EXPECT_NE (fitted, 62);

    // A progress bar takes the place of the buttons; a text field sits above them.
    double progress = 0.5;
    // Progress and text mode are both set; progress takes precedence, so the field gets empty
    // bounds while the bar takes the row.
    pair.progressMode = true;
    pair.progressBar = std::make_unique<juce::ProgressBar> (progress);
    pair.textInputMode = true;
    pair.textEditor = std::make_unique<juce::TextEditor>();
    // Called by hand: changing the mode flags and the bar or field members does not lay the alert
    // out again.
    pair.resized();
    // The bar spans the whole three-slot row: 368 plus 262 is 630, the right edge of the third
    // slot at 568 plus 62.
    EXPECT_EQ (pair.progressBar->getBounds(), Rect (368, 281, 262, 37));
    EXPECT_TRUE (pair.textEditor->getBounds().isEmpty());

    pair.progressMode = false;
    pair.resized();
    // Without progress mode the field takes the same 262-pixel width at y 326, 45 pixels below
    // where the bar sat.
    EXPECT_EQ (pair.textEditor->getBounds(), Rect (368, 326, 262, 37));

    // The parent's layout follows a new size.
    parent.setSize (800, 400);
    // A new parent size lays the open alert out again: 400 by 200 is half of 800 by 400, centred
    // at (200,100).
    EXPECT_EQ (pair.alertBounds, Rect (200, 100, 400, 200));

    manager.openAlerts.clear();
    // Back to 1000 by 600, so the checks below use the same coordinates as the cases.
    parent.setSize (1000, 600);

    // A pair's second caption longer than its first ("Yes" and "Cancel"):
    // both as wide as the longer needs, and, wider than their slots, centred
    // with the slots' gap of 0.075 of the box between them.
    manager.createAndShowAlert ({}, "WARNING", "", "Yes", "Cancel", "", false, false);
    {
        auto& yesCancel = *manager.openAlerts.back();
        const auto font = ZUZ_StyleSheet::getOswaldFont().withHeight (37 * 0.8f);
        const auto width = font.getStringWidth ("Cancel") + 37;
        ASSERT_GT (width, 62);
        // The gap of 37 is 0.075 of the 500-pixel box, 37.5 truncated. x takes half of two widths
        // plus one gap from 500, the parent's centre.
        const auto x = 500 - (2 * width + 37) / 2;
        EXPECT_EQ (yesCancel.firstButton.getBounds(), Rect (x, 386, width, 37));
        EXPECT_EQ (yesCancel.secondButton.getBounds(), Rect (x + width + 37, 386, width, 37));
        // Run on both buttons of the pair after their bounds are checked.
        ulka::test::expectButtonsReadWhole (yesCancel);
        manager.openAlerts.clear();
    }

    // Three captions, some wider than their 62-pixel slots: each button as
    // wide as its slot or as its caption and the indents (0.6 of the font
    // height, at most 2 + a quarter of the height: 11) need, the row centred.
    manager.createAndShowAlert ({}, "WARNING", "", "Yes", "No", "Cancel", false, false);
    {
        auto& three = *manager.openAlerts.back();
        const auto font = ZUZ_StyleSheet::getOswaldFont().withHeight (37 * 0.8f);
        // The caption's width rounded up, plus 22 for an 11-pixel indent on each side, but never
        // under the 62-pixel slot.
        const auto need = [&font] (const char* text) { return juce::jmax (62, (int) std::ceil (font.getStringWidthFloat (text)) + 22); };
        const int widths[] { need ("Yes"), need ("No"), need ("Cancel") };
        ASSERT_GT (widths[2], 62);
        // The row is three widths plus two 37-pixel gaps; half of it taken from 500 centres the
        // row.
        auto x = 500 - (widths[0] + widths[1] + widths[2] + 2 * 37) / 2;
        int i = 0;

        for (auto* b : { &three.firstButton, &three.secondButton, &three.thirdButton })
        {
            EXPECT_EQ (b->getBounds(), Rect (x, 386, widths[i], 37)) << b->getButtonText();
            // Each next button starts one gap after the previous button's right edge.
            x += widths[i++] + 37;
        }

        ulka::test::expectButtonsReadWhole (three);
        manager.openAlerts.clear();
    }

    // Detaches lf from the parent before the end of the test.
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (AlertWindow, AHiddenParentIsShownForTheAlertAndHiddenAgainAfterTheLastOfAChain)
{
    // Parent visible: it stays visible.
    stage.manager.createAndShowAlert ({}, "SUCCESS", "Saved.", "OK", "", "", false, false);
    ASSERT_TRUE (stage.waitUntilShown());
    stage.click (stage.newest().firstButton);
    EXPECT_TRUE (stage.parent.isVisible());

    // Parent hidden: shown at once, even before the alert itself shows.
    stage.parent.setVisible (false);
    stage.manager.createAndShowAlert ({}, "SUCCESS", "Saved.", "OK", "", "", false, false);
    // Checked before waitUntilShown, so the parent must already be visible when createAndShowAlert
    // returns.
    EXPECT_TRUE (stage.parent.isVisible());
    ASSERT_TRUE (stage.waitUntilShown());
    stage.click (stage.newest().firstButton);
    // The parent was hidden when the alert came, so it is hidden again once that alert closes.
    EXPECT_FALSE (stage.parent.isVisible());

    // A chain: the first answer opens a second alert, under which the parent stays shown.
    for (const bool thirdLink : { false, true })
    {
        SCOPED_TRACE (thirdLink);
        std::vector<int> answers;
        // next opens the second alert from inside the first alert's result callback. With
        // thirdLink, the second's callback opens a third, so each link starts while the alert
        // before it is closing.
        auto next = [&] (int r)
        {
            answers.push_back (r);
            // The nested lambdas capture by reference; answers and thirdLink live to the end of
            // this iteration, past the last callback.
            stage.manager.createAndShowAlert ([&] (int r2)
            {
                answers.push_back (r2);
                if (thirdLink)
                    stage.manager.createAndShowAlert ([&] (int r3) { answers.push_back (r3); }, "ERROR", "Last.", "OK", "", "", false, false);
            }, "BACKUP?", "Back up first?", "Yes", "No", "", false, false);
        };

        stage.parent.setVisible (false);
        stage.manager.createAndShowAlert (next, "WARNING", "Convert?", "Yes", "No", "", false, false);
        ASSERT_TRUE (stage.waitUntilShown());
        stage.click (stage.newest().firstButton);

        // Exactly one alert is open: the first has closed and the second, opened from its
        // callback, remains.
        ASSERT_EQ (stage.manager.openAlerts.size(), 1u);
        EXPECT_TRUE (stage.parent.isVisible());
        ASSERT_TRUE (stage.waitUntilShown());
        // secondButton is "No", so the second answer is 1.
        stage.click (stage.newest().secondButton);

        if (thirdLink)
        {
            EXPECT_TRUE (stage.parent.isVisible());
            ASSERT_TRUE (stage.waitUntilShown());
            stage.click (stage.newest().firstButton);
        }

        // Yes on the first alert gives 0, No on the second gives 1, and OK on the third gives 0.
        EXPECT_EQ (answers, (thirdLink ? std::vector<int> { 0, 1, 0 } : std::vector<int> { 0, 1 }));
        EXPECT_TRUE (stage.manager.openAlerts.empty());
        // Hidden again only after the last link, since the parent was hidden before the first.
        EXPECT_FALSE (stage.parent.isVisible());
    }
}

TEST_F (AlertWindow, ClosingOneOfTwoAlertsLeavesTheOtherModal)
{
    for (const bool newestFirst : { true, false })
    {
        SCOPED_TRACE (newestFirst);
        int answers = 0;
        stage.manager.createAndShowAlert ([&] (int) { ++answers; }, "WARNING", "First", "OK", "", "", false, false);
        auto* first = &stage.newest();
        stage.manager.createAndShowAlert ([&] (int) { ++answers; }, "WARNING", "Second", "OK", "", "", false, false);
        auto* second = &stage.newest();
        // Both alerts must be shown before the modal check, or the order on the modal stack is not
        // yet settled.
        ASSERT_TRUE (pumpUntil ([&] { return AlertStage::isShown (*first) && AlertStage::isShown (*second); }));
        // The newer alert is the one on top of the modal stack.
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), second);

        if (newestFirst)
            stage.click (second->firstButton);
        else
            first->dismiss(); // as a finishing background task does

        // Whichever alert was not closed.
        auto* remaining = newestFirst ? first : second;
        ASSERT_EQ (stage.manager.openAlerts.size(), 1u);
        EXPECT_EQ (stage.manager.openAlerts.front().get(), remaining);
        // isCurrentlyModal(true) holds only for the topmost modal component. Clicking the top
        // alert must hand the modal place back to the first, and dismissing the first must leave
        // the second on top.
        EXPECT_TRUE (remaining->isCurrentlyModal (true));
        EXPECT_TRUE (remaining->isVisible());

        stage.click (stage.outside);
        EXPECT_EQ (stage.outsideClicks, 0);
        stage.click (remaining->firstButton);
        // A click runs the result callback and dismiss() does not: both answers come when the
        // newest is clicked first, only one when the first is dismissed.
        EXPECT_EQ (answers, newestFirst ? 2 : 1);
        EXPECT_TRUE (stage.manager.openAlerts.empty());
    }
}

TEST (AlertManagerLifetime, DestroyingTheManagerClosesItsAlertsWithoutCallbacks)
{
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    // An AlertParent is used instead of the stage, so the test owns the manager and can destroy it
    // while alerts are open.
    ulka::test::AlertParent parent;
    parent.setLookAndFeel (&lf);
    parent.setBounds (0, 0, 1000, 600);
    // parent.manager points back at the manager; it is cleared before the reset, so the parent
    // never holds a pointer to a destroyed manager.
    auto manager = std::make_unique<KwJuce_ZUZ_AlertManager> (&parent);
    parent.manager = manager.get();

    int calls = 0;
    manager->createAndShowAlert ([&] (int) { ++calls; }, "WARNING", "One", "OK", "", "", false, false);
    manager->createAndShowAlert ([&] (int) { ++calls; }, "WARNING", "Two", "Yes", "No", "", false, true);
    manager->openAlerts.back()->onTextEntered = [&] (juce::String) { ++calls; };
    manager->openAlerts.back()->onClose = [&] { ++calls; };
    // Both alerts must be modal before teardown, so the reset has two live alerts to close.
    ASSERT_TRUE (pumpUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 2; }));

    parent.manager = nullptr;
    manager.reset();
    // Messages are pumped after the reset, so any callback posted while the manager was torn down
    // would have run before calls is read.
    pumpFor (30);

    // None of the result, text or close callbacks ran, although both alerts were open and modal.
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (AlertSnapshots, EveryKindOfAlertInTheBrowserLook)
{
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    // The library alert style's areaFraction is handed to the snapshot check together with the
    // look-and-feel and the "browser" label.
    ulka::test::checkAlertSnapshots (lf, KwJuce_ZUZ_LookAndFeel::libraryAlertStyle.areaFraction, "browser");
}
