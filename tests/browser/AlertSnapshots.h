#pragma once

#include "browser/AlertTestSupport.h"
#include "browser/widgets/TextBar.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

namespace ulka::test
{
// Gives an alert a text bar as the collection-rename popup does.
inline TextBar& addTextField (KwJuce_ZUZ_Alert& alert, const juce::String& text)
{
    alert.textInputMode = true;
    alert.textEditor = std::make_unique<TextBar> (false);
    alert.addAndMakeVisible (*alert.textEditor);
    alert.textEditor->setFont (ZUZ_StyleSheet::getRegularFont());
    alert.textEditor->setText (text, true);
    alert.resized();
    return static_cast<TextBar&> (*alert.textEditor);
}

inline juce::Image renderOver (juce::Component& c, juce::Colour backdrop)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    c.paintEntireComponent (g, true);
    return image;
}

// Every kind of alert over a parent of the browser's own unlaid-out size
// (2551 x 1091; the editor scales it with a transform), each written as
// "<prefix>_alert_<kind>.png" and checked: the box's fill and outline where
// lf draws it (areaFraction of the parent), the title's ink, each shown
// button's outline and caption inside the box, the text field above the
// buttons and the progress bar filled to 0.4. With viaOverload the plain
// alerts are made through the overload that takes lf, on a parent without
// a look-and-feel of its own.
inline void checkAlertSnapshots (KwJuce_ZUZ_LookAndFeel& lf, float areaFraction, const juce::String& prefix,
                                 bool viaOverload = false, juce::Rectangle<int> parentArea = { 0, 0, 2551, 1091 })
{
    ManagedAlertParent stage (viaOverload ? nullptr : &lf, parentArea);
    auto& parent = stage.parent;
    auto& manager = stage.manager;

    const auto backdrop = juce::Colour (0xff1a1a1a);
    const auto accent = lf.getStyleSheet().getMainAccentColour();
    const auto boxFill = lf.findColour (juce::ResizableWindow::backgroundColourId);
    const auto isWhite = [] (juce::Colour c) { return c == juce::Colours::white; };
    const auto isInk = [&lf] (int colourId)
    {
        return [ink = lf.findColour (colourId)] (juce::Colour c) { return near (c, ink, 8); };
    };
    double progress = 0.4;

    enum Kind { buttons, text, bar };
    struct Shot { const char* name; const char* title; const char* message; const char* b1; const char* b2; const char* b3; Kind kind; };
    const Shot shots[] {
        { "one_button", "SUCCESS", "Your patch was saved.", "OK", "", "", buttons },
        { "two_buttons", "WARNING", "A patch with this name already exists. Overwrite it?", "Yes", "No", "", buttons },
        { "three_buttons", "Compatible Files Found", "Patches of the earlier version were found. Convert them now?",
          "Convert", "Backup", "Cancel", buttons },
        { "text_field", "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", "", text },
        { "progress", "REFRESHING...", "", "", "", "", bar },
    };

    for (const auto& s : shots)
    {
        if (viaOverload && s.kind != buttons)
            continue;

        SCOPED_TRACE (s.name);

        if (viaOverload)
            manager.createAndShowAlert ({}, s.title, s.message, &lf, s.b1, s.b2, s.b3, false, false);
        else
            manager.createAndShowAlert ({}, s.title, s.message, s.b1, s.b2, s.b3, s.kind == bar, s.kind == text);

        auto& alert = *manager.openAlerts.back();

        if (s.kind == text)
            addTextField (alert, "Alpha Patches V2");

        if (s.kind == bar)
        {
            alert.progressBar = std::make_unique<juce::ProgressBar> (progress);
            alert.addAndMakeVisible (*alert.progressBar);
            alert.resized();
        }

        ASSERT_TRUE (pumpUntil ([&] { return alert.isVisible() && alert.isCurrentlyModal (true); }));
        // A progress bar moves to its value on its own timer.
        if (s.kind == bar)
            pumpFor (800);

        const auto image = renderOver (parent, backdrop);
        EXPECT_TRUE (writeSnapshot (image, prefix + "_alert_" + s.name + ".png"));

        const auto box = KwJuce_ZUZ_LookAndFeel::alertBox (parent.getLocalBounds(), areaFraction, ZUZ_StyleSheet::fontSizeMultiplier);
        EXPECT_EQ (image.getPixelAt (box.getX() + box.getWidth() / 8, box.getBottom() - 8), boxFill);
        EXPECT_EQ (image.getPixelAt (box.getX(), box.getCentreY()), accent);
        EXPECT_EQ (image.getPixelAt (box.getRight() - 1, box.getCentreY()), accent);
        EXPECT_EQ (image.getPixelAt (box.getX() - 5, box.getY() - 5), backdrop);

        const auto titleBand = juce::Rectangle<int> (box.getX() + box.getWidth() / 4, box.getY(), box.getWidth() / 2, box.getHeight() / 5);
        EXPECT_GT (countPixels (image, titleBand, isWhite), 200);

        for (auto* b : { &alert.firstButton, &alert.secondButton, &alert.thirdButton })
        {
            if (! b->isVisible())
                continue;

            const auto area = b->getBounds();
            EXPECT_TRUE (box.contains (area)) << b->getButtonText();
            // The button's own edge stands out from the box, its caption in the button text colour.
            EXPECT_GT (countPixels (image, area.withHeight (area.getHeight() / 6), [&] (juce::Colour c) { return c != boxFill; }),
                       area.getWidth())
                << b->getButtonText();
            EXPECT_GT (countPixels (image, area.reduced (area.getHeight() / 6), isInk (juce::TextButton::textColourOffId)), 40)
                << b->getButtonText();
        }

        if (s.kind == text)
        {
            const auto field = alert.textEditor->getBounds();
            EXPECT_TRUE (box.contains (field));
            EXPECT_LT (field.getBottom(), alert.firstButton.getY());
            EXPECT_EQ (image.getPixelAt (field.getX() + 20, field.getY() + 3), lf.findColour (juce::TextEditor::backgroundColourId));
            EXPECT_GT (countPixels (image, field, isInk (juce::TextEditor::textColourId)), 100) << "the name in the field";
        }

        if (s.kind == bar)
        {
            const auto area = alert.progressBar->getBounds();
            const auto y = area.getY() + area.getHeight() / 4;
            EXPECT_EQ (image.getPixelAt (area.getX() + (int) (0.3 * area.getWidth()), y), accent);
            EXPECT_EQ (image.getPixelAt (area.getX() + (int) (0.8 * area.getWidth()), y), lf.findColour (juce::ProgressBar::backgroundColourId));
        }

        manager.openAlerts.clear();
    }

    parent.manager = nullptr;
    parent.setLookAndFeel (nullptr);
}
}
