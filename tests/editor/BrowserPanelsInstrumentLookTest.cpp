#include "browser/PanelTestSupport.h"
#include "browser/panels/KwJuce_ZUZ_MacroSection.h"
#include "browser/panels/ULKA_PatchBrowser_BottomBar.h"
#include "browser/panels/ULKA_PatchBrowser_PatchInfoDisplay.h"
#include "editor/lookandfeel/ULKA_ZUZ_LF.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace BrowserIdentifiers;

// The browser's foot, patch info and macro labels as the instrument shows
// them: under its own look-and-feel and palette, at the browser's size.
TEST (BrowserPanelsInInstrumentLook, FootAndPatchInfoTakeTheInstrumentPalette)
{
    const ulka::test::ScopedValue<juce::AudioProcessor::WrapperType> vst3 (
        juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_VST3);
    ULKA_ZUZ_LF lf (std::make_unique<ULKA_ZUZ_StyleSheet>());

    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library (&undo, juce::File());
    juce::ValueTree node (MdlChildID);
    node.setProperty (nameID, "Dusk Choir", nullptr)
        .setProperty (authorID, "Kestrow", nullptr)
        .setProperty (notesID, "Slow strings and a breathy choir; the mod wheel opens the filter and the "
                               "aftertouch adds vibrato.", nullptr)
        .setProperty (categoryID, "Pad", nullptr)
        .setProperty (macroLabel1ID, "Bright", nullptr);
    const char* tags[] { "types0", "Choir", "types1", "Strings", "types2", "Ambient", "timbres0", "Warm",
                         "timbres1", "Breathy", "timbres2", "Wide", "timbres3", "Evolving", "timbres4", "Dark" };
    for (size_t i = 0; i < std::size (tags); i += 2)
        node.setProperty (tags[i], tags[i + 1], nullptr);
    library.getLibraryTree().appendChild (node, nullptr);

    ULKA_PatchBrowser_BottomBar bar;
    ULKA_PatchBrowser_PatchInfoDisplay info (&library);
    KwJuce_ZUZ_MacroSection macros (&library);
    library.selectPatch ("Dusk Choir", true);

    bar.setLookAndFeel (&lf);
    info.setLookAndFeel (&lf);
    macros.setLookAndFeel (&lf);
    bar.setBounds (0, 0, 2551, 109);
    info.setBounds (0, 0, 2233, 164);
    macros.setBounds (0, 0, 400, 100);
    bar.midiNoteSlider.setValue (61.0);
    bar.showLoadMenuBar();

    const auto barImage = ulka::test::renderWhole (bar);
    const auto infoImage = ulka::test::renderWhole (info);
    info.notesValue.mouseEnter (ulka::test::mouseOn (info.notesValue, 5.0f, 5.0f, {}));
    const auto infoWithPopup = ulka::test::renderWhole (info);
    const auto macroImage = ulka::test::renderWhole (macros);

    for (auto* c : std::initializer_list<juce::Component*> { &bar, &info, &macros })
        c->setLookAndFeel (nullptr);

    juce::Image sheet (juce::Image::ARGB, 2551, 109 + 2 * 164 + 100 + 30, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff232320));
        g.drawImageAt (barImage, 0, 0);
        g.drawImageAt (infoImage, 0, 119);
        g.drawImageAt (infoWithPopup, 0, 293);
        g.drawImageAt (macroImage, 0, 467);
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "BrowserFootAndInfoInstrumentLook.png"));

    // The bar: the instrument's dark background 0xff232320 darkened by a
    // fifth, each channel truncated.
    EXPECT_EQ (barImage.getPixelAt (1000, 5), juce::Colour (0xff1c1c19));
    // The panel's ground is the dark background itself.
    EXPECT_EQ (infoImage.getPixelAt (5, 80), juce::Colour (0xff232320));

    // A chip's highlight: the background 0xff31322d brightened by a tenth.
    const auto chip = info.tagLabels[0].getBounds();
    EXPECT_EQ (infoImage.getPixelAt (chip.getX() + 2, chip.getCentreY()), juce::Colour (0xff434440));

    // The note slider names C#3 in the instrument's text colour or white.
    const auto note = bar.midiNoteSlider.getBounds();
    EXPECT_GT (ulka::test::countPixels (barImage, note.reduced (note.getWidth() / 4, 8),
                                        [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200; }),
               20);

    // The popup is an opaque box in the instrument's background.
    const auto popup = info.notesPopup.getBounds();
    EXPECT_EQ (infoWithPopup.getPixelAt (popup.getRight() - 3, popup.getBottom() - 3), juce::Colour (0xff31322d));
}
