#include "controls/ControlsTestSupport.h"
#include "editor/main/KwJuce_ULKA_GUI.h"
#include "PatchFolderTestSupport.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::pumpMessages;

namespace
{
namespace SN = Constants::StateNodes;
namespace BI = BrowserIdentifiers;

void click (juce::Component& c)
{
    c.mouseDown (mouseAt (c, 3, 3));
    c.mouseUp (mouseAt (c, 3, 3));
}

struct PatchLoads : KwJuce_UniversalPatchManager::Listener
{
    void patchChanged (KwJuce_UniversalPatchManager* m) override { names.add (m->currentMetadata[BI::nameID].toString()); }
    void patchOverwritten (KwJuce_UniversalPatchManager*) override { ++overwritten; }
    juce::StringArray names;
    int overwritten = 0;
};

// The strip's patch row over the real browser, inside a main component on a
// real processor whose library holds four patches. The test shows and hides
// the browser from the "isBrowserVisible" setting, as the editor does.
class KeyPatchBrowserTest : public ::testing::Test,
                            private juce::ValueTree::Listener
{
protected:
    KeyPatchBrowserTest()
    {
        ulka::test::ignoreXErrors();
        EXPECT_TRUE (patches.allWritten);
        p = ulka::test::makeProcessor();
        gui = std::make_unique<KwJuce_ULKA_GUI> (*p);
        gui->setSize (1456, 902);
        gui->patchBrowser.setBounds (0, 0, 1456, 623);
        p->getUserSettings()->addListener (this);
        p->getPatchManager().addListener (&loads);
        pumpMessages();
    }

    ~KeyPatchBrowserTest() override
    {
        p->getPatchManager().removeListener (&loads);
        p->getUserSettings()->removeListener (this);
        gui.reset();
        p.reset();
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == SN::BrowserVisibility)
            gui->patchBrowser.setVisible ((bool) tree[property]);
    }

    bool browserSetting() const { return (bool) (*p->getUserSettings())[SN::BrowserVisibility]; }

    juce::String lights() const
    {
        const auto& strip = gui->keyPatchView;
        return juce::String ((int) strip.browseButton.value) + juce::String ((int) strip.saveButton.value);
    }

    // The patch names in the order the browser's list shows them.
    juce::StringArray listedNames() const
    {
        juce::StringArray names;

        for (const auto& row : gui->patchBrowser.patchLibrary.patchList.listTree)
            names.add (row.getType().toString());

        return names;
    }

    ulka::test::FactoryPatchFolder patches {
        { "Mono", { { ParameterSuffix::Keyboard::KeyboardVoiceMode, 1.0 } } },
        { "Poly", { { ParameterSuffix::Keyboard::KeyboardVoiceMode, 0.0 } } },
        { "Arp Lead", {} },
        { "Warm Pad", {} }
    };
    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<KwJuce_ULKA_GUI> gui;
    PatchLoads loads;
};

//==============================================================================
// The lights follow the real browser's panels, whoever switches them.
TEST_F (KeyPatchBrowserTest, LightsFollowTheBrowsersPanels)
{
    auto& browser = gui->patchBrowser;
    auto& strip = gui->keyPatchView;
    ASSERT_EQ (&strip.patchBrowser->browserComponent(), &browser);
    ASSERT_EQ (&strip.patchBrowser->savePanel(), &browser.savePanel);
    ASSERT_EQ (&strip.patchBrowser->libraryPanel(), &browser.patchLibrary);

    p->getUserSettings()->setProperty (SN::BrowserVisibility, true, nullptr);
    ASSERT_TRUE (browser.isVisible());

    // The save panel lies over the library, which stays visible beneath it.
    ASSERT_TRUE (browser.patchLibrary.isVisible());
    browser.savePanel.setVisible (true);
    EXPECT_EQ (lights(), "01");
    browser.savePanel.setVisible (false);
    EXPECT_EQ (lights(), "10");

    // Closed by other means: both go dark and the setting follows.
    browser.setVisible (false);
    EXPECT_EQ (lights(), "00");
    EXPECT_FALSE (browserSetting());

    // BROWSE from hidden opens the browser through the setting.
    click (strip.browseButton);
    EXPECT_TRUE (browserSetting());
    EXPECT_TRUE (browser.isVisible());

    // The split strip steps aside while the browser shows.
    gui->splitStrip.setStripColour (juce::Colour (0xffe0be40));
    const auto image = ulka::test::renderComponent (*gui);
    EXPECT_NE (image.getPixelAt (50, gui->splitStripTop).getARGB(), 0xffe0be40);
}

// The BROWSE and SAVE table over the real browser: each opens its panel from
// hidden, switches from the other's panel without touching the setting, and
// closes its own panel.
TEST_F (KeyPatchBrowserTest, BrowseAndSaveOpenSwitchAndCloseTheBrowser)
{
    auto& strip = gui->keyPatchView;
    auto& browser = gui->patchBrowser;

    // What shows: "-" hidden, "L" the library, "S" the save panel.
    const auto showing = [&browser]
    {
        if (! browser.isVisible())
            return juce::String ("-");

        return juce::String (browser.savePanel.isVisible() ? "S" : "L");
    };

    struct Step
    {
        KwJuce_View* button;
        const char* shows;
        bool setting;
        const char* lights;
    };

    const Step steps[] {
        { &strip.browseButton, "L", true, "10" },
        { &strip.saveButton, "S", true, "01" },
        { &strip.browseButton, "L", true, "10" },
        { &strip.browseButton, "-", false, "00" },
        { &strip.saveButton, "S", true, "01" },
        { &strip.browseButton, "L", true, "10" },
        { &strip.saveButton, "S", true, "01" },
        { &strip.saveButton, "-", false, "00" },
    };

    int n = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (n++);
        click (*step.button);
        EXPECT_EQ (showing(), step.shows);
        EXPECT_EQ (browserSetting(), step.setting);
        EXPECT_EQ (lights(), step.lights);
    }
}

// Command-click on SAVE saves over the loaded patch's file and leaves SAVE
// lit as it was and the browser as it was.
TEST_F (KeyPatchBrowserTest, CommandClickOnSaveQuickSaves)
{
    auto& strip = gui->keyPatchView;
    strip.currentModifiers = [] { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier); };
    p->getPatchManager().qsConfirmationState.setProperty ("state", false, nullptr);
    p->getPatchManager().getLibrary().selectPatch ("Warm Pad", true);
    pumpMessages();

    for (const auto lit : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (lit);
        const auto before = loads.overwritten;
        strip.saveButton.setValue (lit);
        click (strip.saveButton);
        pumpMessages();

        EXPECT_EQ (loads.overwritten, before + 1);
        EXPECT_EQ (strip.saveButton.value, lit);
        EXPECT_FALSE (gui->patchBrowser.isVisible());
        EXPECT_FALSE (browserSetting());
    }
}

TEST_F (KeyPatchBrowserTest, MonoAndPolyLoadTheirLibraryPatches)
{
    auto& strip = gui->keyPatchView;

    click (strip.monoButton);
    click (strip.monoButton);
    click (strip.polyButton);
    pumpMessages();

    EXPECT_EQ (loads.names, juce::StringArray ({ "Mono", "Mono", "Poly" }));
    EXPECT_EQ (p->getParameterState().getParameter (ParameterSuffix::Keyboard::KeyboardVoiceMode)->getValue(), 0.0f);
}

// PREV and NEXT load the neighbours of the loaded patch in the browser's list,
// and nothing past either end, whether or not the browser shows.
TEST_F (KeyPatchBrowserTest, PrevAndNextWalkTheBrowsersList)
{
    auto& strip = gui->keyPatchView;
    const auto names = listedNames();
    ASSERT_EQ (names.size(), 4) << names.joinIntoString (", ");

    p->getPatchManager().getLibrary().selectPatch (names[0], true);
    pumpMessages();
    loads.names.clear();

    click (strip.prevButton);
    pumpMessages();
    EXPECT_TRUE (loads.names.isEmpty());

    click (strip.nextButton);
    click (strip.nextButton);
    pumpMessages();
    EXPECT_EQ (loads.names, juce::StringArray (names[1], names[2]));

    click (strip.prevButton);
    pumpMessages();
    EXPECT_EQ (loads.names, juce::StringArray (names[1], names[2], names[1]));

    p->getPatchManager().getLibrary().selectPatch (names[3], true);
    pumpMessages();
    loads.names.clear();
    click (strip.nextButton);
    pumpMessages();
    EXPECT_TRUE (loads.names.isEmpty());
    EXPECT_FALSE (gui->patchBrowser.isVisible());
}
}
