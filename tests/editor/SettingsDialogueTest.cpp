#include "controls/ControlsTestSupport.h"
#include "controls/EmbeddedTypefaces.h"
#include "editor/links/WebLinks.h"
#include "editor/settings/PluginSettingsDialogue.h"
#include "editor/settings/SettingsDialogueLauncher.h"
#include "patchstore/Paths.h"
#include "params/StateIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <memory>

using kestrow::gui::KwDialogLF;
using kestrow::gui::PluginSettingsDialogue;
using ulka::test::countPixels;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
namespace Nodes = Constants::StateNodes;

const juce::Colour orange { 0xfffe5000 };
const juce::Colour darkGrey { 0xff1f201f };

// Records every address the editor asks to open; no browser starts.
struct OpenedAddresses
{
    OpenedAddresses()
    {
        previous = WebLinks::replaceOpener ([this] (const juce::URL& url) { addresses.add (url.toString (false)); });
    }

    ~OpenedAddresses() { WebLinks::replaceOpener (previous); }

    WebLinks::Opener previous;
    juce::StringArray addresses;
};

// Sees what the dialog writes into the settings tree, as it is written.
struct TreeWrites : juce::ValueTree::Listener
{
    explicit TreeWrites (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~TreeWrites() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        writes.add (property.toString() + "=" + changed[property].toString() + (changed[property].isInt() ? "" : "?"));
    }

    juce::ValueTree tree;
    juce::StringArray writes;
};

class SettingsDialogueTest : public ::testing::Test
{
protected:
    void SetUp() override { ulka::test::ignoreXErrors(); }

    // The dialogue at the size its window gives it for the three rows.
    std::unique_ptr<PluginSettingsDialogue> makeDialogue()
    {
        auto dialogue = std::make_unique<PluginSettingsDialogue> (settings(), SettingsDialogueLauncher::getSettingsLayout(),
                                                                  *fixture.processor);
        dialogue->setSize (600, 266);
        return dialogue;
    }

    std::shared_ptr<juce::ValueTree> settings() { return fixture.processor->getUserSettings(); }

    static juce::ComboBox& box (PluginSettingsDialogue& d, size_t row)
    {
        return d.settingsWindow.settingsComponent.getRows()[row]->comboBox;
    }

    static int dialogWindowsOnScreen()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    // Every test starts from the default user settings: the processor writes
    // the file when it goes, and the next one would read it back.
    struct FreshUserSettings
    {
        FreshUserSettings() { file().deleteFile(); }
        ~FreshUserSettings() { file().deleteFile(); }
        static juce::File file() { return juce::File (Paths::getPathToUserSettingsFile()); }
    };

    FreshUserSettings freshSettings;
    ulka::test::ProcessorWithDisplay fixture;
};

bool isInk (juce::Colour c) { return c.getBrightness() > 0.6f && c.getSaturation() < 0.2f; }
}

//==============================================================================
TEST_F (SettingsDialogueTest, LayoutAtItsWindowSize)
{
    auto d = makeDialogue();

    EXPECT_EQ (d->heading.getBounds(), juce::Rectangle<int> (218, 24, 358, 30));
    EXPECT_EQ (d->heading.getText(), "Ulka (Undefined) - v2.5.1");
    EXPECT_EQ (d->heading.getJustificationType(), juce::Justification::topRight);
    EXPECT_EQ (d->manualButton.getBounds(), juce::Rectangle<int> (487, 54, 89, 28));
    EXPECT_EQ (d->manualButton.getButtonText(), "Manual");
    EXPECT_EQ (d->settingsWindow.getBounds(), juce::Rectangle<int> (24, 134, 552, 108));
    EXPECT_EQ (d->settingsWindow.settingsComponent.getBounds(), juce::Rectangle<int> (0, 0, 552, 108));

    const auto& rows = d->settingsWindow.settingsComponent.getRows();
    ASSERT_EQ (rows.size(), 3u);
    const char* labels[] { "Allow tail-off on host transport stop:", "Patch browser font scale:",
                           "Parameter display timer (seconds):" };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i]->comboBox.getBounds(), juce::Rectangle<int> (276, 36 * (int) i, 248, 24)) << i;
        EXPECT_EQ (rows[i]->label.getText(), labels[i]);
        EXPECT_EQ (rows[i]->label.getRight(), 276) << i;
        EXPECT_EQ (rows[i]->label.getY(), 36 * (int) i);
        EXPECT_TRUE (rows[i]->label.isVisible());
        EXPECT_EQ (rows[i]->label.getParentComponent(), &d->settingsWindow.settingsComponent);
    }

    // The heading reads the plug-in client it runs in.
    EXPECT_EQ (PluginSettingsDialogue::headingText (juce::AudioProcessor::wrapperType_VST3), "Ulka (VST3) - v2.5.1");
}

TEST_F (SettingsDialogueTest, PaintsAThinEvenOrangeFrameAroundDarkGrey)
{
    auto d = makeDialogue();
    const auto image = renderComponent (*d);

    // Three pixels of orange (0.5 % of 600) on every side, mid-edge.
    for (const auto& [x, y] : { std::pair (1, 133), std::pair (598, 133), std::pair (300, 1), std::pair (300, 264) })
        EXPECT_EQ (image.getPixelAt (x, y), orange) << x << "," << y;

    for (const auto& [x, y] : { std::pair (4, 133), std::pair (595, 133), std::pair (300, 4), std::pair (300, 261), std::pair (100, 200) })
        EXPECT_EQ (image.getPixelAt (x, y), darkGrey) << x << "," << y;

    // The fonts draw: the heading and the labels leave light ink.
    EXPECT_GT (countPixels (image, d->heading.getBounds(), isInk), 150);
    const auto firstLabel = d->settingsWindow.settingsComponent.getRows()[0]->label.getBounds() + d->settingsWindow.getPosition();
    EXPECT_GT (countPixels (image, firstLabel, isInk), 100);

    // The logo keeps its proportions inside (24, 24, 138, 100), top-aligned.
    const auto logoArea = juce::Rectangle<int> (24, 24, 138, 100);
    EXPECT_GT (countPixels (image, logoArea, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), 100);
    EXPECT_EQ (countPixels (image, logoArea.withTrimmedTop (60), [] (juce::Colour c) { return c != darkGrey; }), 0);

    EXPECT_TRUE (ulka::test::writeSnapshot (image, "settings_dialogue.png"));
}

TEST_F (SettingsDialogueTest, LookAndFeelColoursAndEmbeddedFonts)
{
    KwDialogLF lf;

    struct Case { int id; juce::uint32 colour; };
    const Case cases[] {
        { juce::ComboBox::backgroundColourId, 0xff1f201f },
        { juce::ListBox::backgroundColourId, 0xff1f201f },
        { juce::ComboBox::buttonColourId, 0xff1f201f },
        { juce::PopupMenu::backgroundColourId, 0xff252625 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff525352 },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0xff252625 },
        { juce::ScrollBar::thumbColourId, 0xfffe5000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id), juce::Colour (c.colour)) << std::hex << c.id;

    // Whatever the process-wide default look-and-feel is, the faces are ours.
    juce::LookAndFeel_V4 libraryDefault;
    juce::LookAndFeel::setDefaultLookAndFeel (&libraryDefault);

    juce::ComboBox combo;
    combo.setSize (248, 24);
    juce::Label label;
    juce::TextButton button;
    const auto oswald = kestrow::EmbeddedTypefaces::find ("Oswald", false);
    const auto sintony = kestrow::EmbeddedTypefaces::find ("Sintony", false);
    ASSERT_NE (oswald, nullptr);
    EXPECT_EQ (lf.getOswaldFont().getTypefacePtr(), oswald);
    EXPECT_EQ (lf.getOswaldFont().getHeight(), 24.0f);
    EXPECT_EQ (lf.getLabelFont (label).getTypefacePtr(), oswald);
    EXPECT_EQ (lf.getTextButtonFont (button, 28).getTypefacePtr(), oswald);
    EXPECT_EQ (lf.getComboBoxFont (combo).getTypefacePtr(), oswald);
    EXPECT_EQ (lf.getComboBoxFont (combo).getHeight(), 24.0f);
    EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), sintony);
    // The framework's default height (14) read too small: never below 17.
    EXPECT_EQ (lf.getPopupMenuFont().getHeight(), juce::jmax (17.0f, juce::Font().getHeight()));

    // A font asked for by family name only resolves the same way.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("Sintony", 14.0f, juce::Font::plain)), sintony);

    // And a popup item is drawn with it, ticked with an orange dot.
    juce::Image item (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (item);
        lf.drawPopupMenuItem (g, item.getBounds(), false, true, false, true, false, "130%", {}, nullptr, nullptr);
    }
    EXPECT_GT (countPixels (item, { 22, 0, 178, 24 }, [] (juce::Colour c) { return c.getAlpha() > 128; }), 30);
    EXPECT_TRUE (ulka::test::near (item.getPixelAt (12, 12), orange, 2));

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (SettingsDialogueTest, RowsReadAndWriteTheRealSettingsTree)
{
    KwJuce_TextDisplay readOut (*fixture.processor);
    readOut.listenToUserSettings (*settings());

    auto d = makeDialogue();
    EXPECT_EQ (box (*d, 0).getText(), "On");
    EXPECT_EQ (box (*d, 1).getText(), "100%");
    EXPECT_EQ (box (*d, 2).getText(), "4");
    EXPECT_EQ (box (*d, 0).getNumItems(), 2);
    EXPECT_EQ (box (*d, 1).getNumItems(), 6);
    EXPECT_EQ (box (*d, 2).getNumItems(), 14);

    // A choice is stored as its index, at once, while the dialog is open.
    TreeWrites writes (*settings());
    box (*d, 1).setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (writes.writes.joinIntoString ("|"), "zuzFontSize=3");
    EXPECT_EQ (d->settingsWindow.settingsComponent.getRows()[1]->lastSelection, 3);

    box (*d, 2).setSelectedItemIndex (13, juce::sendNotificationSync);
    EXPECT_EQ (box (*d, 2).getText(), "15");
    EXPECT_EQ ((int) (*settings())[Nodes::ParameterDisplayTimerLength], 13);
    EXPECT_EQ (readOut.displayTime, 15000);

    box (*d, 0).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (writes.writes.joinIntoString ("|"), "zuzFontSize=3|parameterDisplayTimerLength=13|allowTailOffOnTransportStop=0");
}

TEST_F (SettingsDialogueTest, AStoredIndexWithoutAnOptionSelectsNothingAndStays)
{
    settings()->setProperty (Nodes::ZUZFontSize, 9, nullptr);
    settings()->removeProperty (Nodes::ParameterDisplayTimerLength, nullptr);

    auto d = makeDialogue();
    EXPECT_EQ (box (*d, 1).getSelectedItemIndex(), -1);
    EXPECT_EQ (box (*d, 1).getText(), "");
    EXPECT_EQ ((int) (*settings())[Nodes::ZUZFontSize], 9);

    // A missing key reads as the first option and writes nothing.
    EXPECT_EQ (box (*d, 2).getText(), "2");
    EXPECT_FALSE (settings()->hasProperty (Nodes::ParameterDisplayTimerLength));
}

TEST_F (SettingsDialogueTest, ManualOpensTheManualThroughTheOneOpener)
{
    OpenedAddresses opened;
    auto d = makeDialogue();
    d->manualButton.triggerClick();
    pumpMessages();

    ASSERT_EQ (opened.addresses.size(), 1);
    EXPECT_EQ (opened.addresses[0], WebLinks::manualAddress);
    EXPECT_TRUE (opened.addresses[0].endsWith ("Ulka"));
}

//==============================================================================
TEST_F (SettingsDialogueTest, LaunchKeepsOneFixedSizeWindowThatEscapeCloses)
{
    std::unique_ptr<juce::DialogWindow> slot;
    const auto before = dialogWindowsOnScreen();

    SettingsDialogueLauncher::launchSettingsDialogue (slot, settings(), *fixture.processor);
    auto* first = slot.get();
    ASSERT_NE (first, nullptr);
    SettingsDialogueLauncher::launchSettingsDialogue (slot, settings(), *fixture.processor);
    pumpMessages();

    EXPECT_NE (slot.get(), first);
    EXPECT_EQ (dialogWindowsOnScreen() - before, 1);
    EXPECT_TRUE (slot->isVisible());
    EXPECT_FALSE (slot->isResizable());
    EXPECT_FALSE (slot->isCurrentlyModal());
    EXPECT_EQ (slot->getName(), "Settings");

    auto* dialogue = dynamic_cast<PluginSettingsDialogue*> (slot->getContentComponent());
    ASSERT_NE (dialogue, nullptr);

    // One list open over the dialogue, for a person to look at.
    auto& fontBox = box (*dialogue, 1);
    // Built at once; a list whose window lost the focus would close on the
    // menu's timer, so it is looked at before the loop runs.
    fontBox.grabKeyboardFocus();
    fontBox.showPopup();
    juce::Component* popup = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != slot.get() && c->isShowing() && dynamic_cast<juce::DialogWindow*> (c) == nullptr)
            popup = c;

    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (fontBox.isPopupActive());

    // The list hangs below the dialogue: the sheet holds both.
    const auto dialogueArea = dialogue->getScreenBounds();
    const auto popupArea = popup->getScreenBounds();
    const auto sheetArea = dialogueArea.getUnion (popupArea);
    juce::Image sheet (juce::Image::ARGB, sheetArea.getWidth(), sheetArea.getHeight(), true);
    {
        const auto list = renderComponent (*popup);
        juce::Graphics g (sheet);
        g.drawImageAt (renderComponent (*dialogue), dialogueArea.getX() - sheetArea.getX(), dialogueArea.getY() - sheetArea.getY());
        g.drawImageAt (list, popupArea.getX() - sheetArea.getX(), popupArea.getY() - sheetArea.getY());

        // The open list: Sintony on the lighter popup grey, the chosen "100%"
        // marked with a small orange dot.
        const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 40 && c.getGreen() < 140 && c.getBlue() < 60; };
        EXPECT_GT (countPixels (list, list.getBounds(), [] (juce::Colour c) { return c == juce::Colour (0xff252625); }), 100);
        EXPECT_GE (countPixels (list, list.getBounds().removeFromTop (popup->getHeight() / 6), isOrange), 3);
        EXPECT_GT (countPixels (list, list.getBounds(), isInk), 100);
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "settings_dialogue_list_open.png"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);

    // Escape hides the window; it stays in the slot until the next launch.
    ASSERT_NE (slot->getPeer(), nullptr);
    slot->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (slot->isVisible());
    EXPECT_NE (slot.get(), nullptr);

    slot.reset();
    EXPECT_EQ (dialogWindowsOnScreen(), before);
}

// The row labels read whole at their size, not squeezed sideways: they share
// one Oswald height, shrunk from 24 only as far as the longest needs to fit
// left of its box. The drop-down rows are tall enough for a popup font of at
// least 17 pixels, and an item drawn in one shows its words that tall.
TEST_F (SettingsDialogueTest, RowLabelsAndDropDownItemsReadWhole)
{
    auto d = makeDialogue();
    auto& lf = d->lookAndFeel;
    const auto& rows = d->settingsWindow.settingsComponent.getRows();
    const auto shared = lf.getLabelFont (rows.front()->label);

    for (const auto& row : rows)
    {
        auto& label = row->label;
        SCOPED_TRACE (label.getText());
        const auto font = lf.getLabelFont (label);
        EXPECT_EQ (font, shared);
        EXPECT_EQ (font.getTypefaceName(), lf.getOswaldFont().getTypefaceName());
        EXPECT_LE (font.getHeight(), 24.0f);
        EXPECT_GE (font.getHeight(), 18.0f);
        const auto room = label.getWidth() - lf.getLabelBorderSize (label).getLeftAndRight();
        EXPECT_LE (font.getStringWidthFloat (label.getText()), (float) room);
        EXPECT_EQ (label.getRight(), row->comboBox.getX());
    }

    // The longest label needs the shrink at 24: the fit is no accident of sizes.
    EXPECT_GT (lf.getOswaldFont().getStringWidthFloat (rows.back()->label.getText()) + 10.0f, (float) rows.back()->comboBox.getX());

    auto& fontScale = box (*d, 1);
    juce::Label* shownText = nullptr;

    for (auto* child : fontScale.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            shownText = l;

    ASSERT_NE (shownText, nullptr);
    const auto itemHeight = lf.getOptionsForComboBoxPopupMenu (fontScale, *shownText).getStandardItemHeight();
    EXPECT_GE (itemHeight, 24);
    EXPECT_GE (lf.getPopupMenuFont().getHeight(), 17.0f);

    // The list as it opens: one item per option, the words' ink measured.
    const auto width = fontScale.getWidth();
    juce::Image list (juce::Image::RGB, width, itemHeight * fontScale.getNumItems(), true);
    {
        juce::Graphics g (list);
        g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));

        for (int i = 0; i < fontScale.getNumItems(); ++i)
            lf.drawPopupMenuItem (g, { 0, i * itemHeight, width, itemHeight }, false, true, i == 2, i == 0, false,
                                  fontScale.getItemText (i), {}, nullptr, nullptr);
    }

    // The first item's words: Sintony's figures stand about 0.53 of the font
    // height, 9 pixels at 17 (7 at the framework's 14).
    const auto isWord = [] (juce::Colour c) { return c.getBrightness() > 0.35f && c.getSaturation() < 0.2f; };
    const auto words = ulka::test::boundsOfPixels (list, juce::Rectangle<int> (0, 0, width, itemHeight), isWord);
    EXPECT_GE (words.getHeight(), 9) << words.toString();
    EXPECT_TRUE (ulka::test::writeSnapshot (list, "settings_dropdown_items.png"));
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (*d), "settings_dialog_rows.png"));
}
