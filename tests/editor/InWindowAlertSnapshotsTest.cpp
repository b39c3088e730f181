#include "browser/AlertSnapshots.h"
#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"

#include <gtest/gtest.h>

// The browser's alerts as the instrument draws them, and the editor's own
// confirmations, made through the overload that takes their look-and-feel.
TEST (InWindowAlertSnapshots, TheInstrumentsBrowserAndEditorAlerts)
{
    ULKA_ZUZ_LF browserLook { std::make_unique<ULKA_ZUZ_StyleSheet>() };
    ulka::test::checkAlertSnapshots (browserLook, ULKA_ZUZ_LF::alertStyle.areaFraction, "instrument_browser");

    KwJuce_ULKA_AlertLF editorLook;
    ulka::test::checkAlertSnapshots (editorLook, KwJuce_ULKA_AlertLF::areaFraction, "instrument_editor", true, { 0, 0, 2551, 1580 });
}

// The browser's questions with a long button caption ("OK & Hide"), laid out
// at the browser's one layout size and drawn scaled to the first-open,
// smallest and a large window, at font scale 100 % and 130 %: every button
// holds its caption on one line.
TEST (InWindowAlertSnapshots, LongButtonCaptionsReadOnOneLine)
{
    ULKA_ZUZ_LF browserLook { std::make_unique<ULKA_ZUZ_StyleSheet>() };
    ulka::test::ManagedAlertParent stage (&browserLook, { 0, 0, 2551, 1091 });
    auto& parent = stage.parent;
    auto& manager = stage.manager;

    struct Question { const char* name; const char* b1; const char* b2; const char* b3; };
    const Question questions[] { { "two", "OK", "OK & Hide", "" }, { "three", "OK", "OK & Hide", "Cancel" }, { "one", "OK & Hide", "", "" } };
    const auto isCaption = [ink = browserLook.findColour (juce::TextButton::textColourOffId)] (juce::Colour c)
    { return ulka::test::near (c, ink, 40); };

    for (const auto scale : { 1.0f, 1.3f })
    {
        ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, scale);

        for (const auto& q : questions)
        {
            SCOPED_TRACE (juce::String (q.name) + " at " + juce::String (scale));
            manager.createAndShowAlert ({}, "WARNING", "Press OK & Hide to not show this message again.", q.b1, q.b2, q.b3, false, false);
            auto& alert = *manager.openAlerts.back();
            ASSERT_TRUE (ulka::test::pumpUntil ([&] { return alert.isVisible(); }));
            ulka::test::expectButtonsReadWhole (alert);

            const auto image = ulka::test::renderOver (parent, juce::Colour (0xff1a1a1a));
            auto& hide = q.b2[0] != 0 ? alert.secondButton : alert.firstButton;
            ASSERT_EQ (hide.getButtonText(), "OK & Hide");
            // One line of ink: its rows span no more than the caption font's height.
            const auto inner = hide.getBounds().reduced (4);
            const auto ink = ulka::test::boundsOfPixels (image, inner, isCaption);
            const auto fontHeight = hide.getLookAndFeel().getTextButtonFont (hide, hide.getHeight()).getHeight();
            EXPECT_LE ((float) ink.getHeight(), fontHeight) << ink.toString();
            EXPECT_GT ((float) ink.getHeight(), 0.4f * fontHeight) << ink.toString();

            for (const auto width : { 1220, 891, 2551 })
            {
                const auto factor = (float) width / 2551.0f;
                juce::Image scaled (juce::Image::RGB, width, juce::roundToInt (1091.0f * factor), true);
                juce::Graphics g (scaled);
                g.addTransform (juce::AffineTransform::scale (factor));
                g.drawImageAt (image, 0, 0);
                EXPECT_TRUE (ulka::test::writeSnapshot (scaled, "instrument_browser_alert_ok_hide_" + juce::String (q.name) + "_"
                                                                    + juce::String (width) + "_" + juce::String (juce::roundToInt (scale * 100)) + ".png"));
            }

            manager.openAlerts.clear();
        }
    }

    parent.manager = nullptr;
    parent.setLookAndFeel (nullptr);
}
