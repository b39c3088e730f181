/*
 * Fills a panel of labels from whichever library node gets selected, and lays them out by
 * fractions of the panel's size. The library calls nodeSelected and nodeRemoved on this listener.
 * The first rewrites every label through setDisplay. The second checks by name whether the patch
 * shown is still in the library and empties the labels if it is not. shownName is the state the
 * two share. The notes label's hover callbacks swap the tag chips for a popup holding the full
 * notes, but only when the notes are wider than their label.
 */
#include "browser/panels/KwJuce_ZUZ_PatchInfo.h"

#include "browser/widgets/FractionPlacement.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "patchstore/BrowserIdentifiers.h"

#include <cmath>
#include <vector>

namespace
{
// How many numbered keys are read per prefix: types0 to types9 and timbres0 to timbres9.
constexpr int numberedTags = 10;
}

KwJuce_ZUZ_PatchInfo::KwJuce_ZUZ_PatchInfo (KwJuce_ZUZ_MDL_Manager* libraryToFollow)
    : library (libraryToFollow)
{
    initDisplay (nameHeading, nameValue, "Patch Name");
    initDisplay (authorHeading, authorValue, "Patch Author");
    initDisplay (notesHeading, notesValue, "Patch Notes");

    addAndMakeVisible (tagsHeading);
    tagsHeading.setText ("Patch Tags", juce::dontSendNotification);
    tagsHeading.setFont (ZUZ_StyleSheet::getOswaldFont());

    for (auto& tag : tagLabels)
    {
        addAndMakeVisible (tag);
        tag.setFont (ZUZ_StyleSheet::getRegularFont());
    }

    // Long notes are cut, never squeezed; the popup shows them whole.
    notesValue.hoverEnabled = true;
    // notesDoNotFit measures with the label's unscaled font, which matches what is drawn only
    // while this scale stays 1.
    notesValue.setMinimumHorizontalScale (1.0f);
    // Both callbacks test the width again on every enter and exit, so notes that fit never open
    // the popup.
    notesValue.onMouseEnter = [this]
    {
        if (notesDoNotFit())
            showNotesPopup (true);
    };
    notesValue.onMouseExit = [this]
    {
        if (notesDoNotFit())
            showNotesPopup (false);
    };

    // Added hidden; only showNotesPopup makes it visible.
    addChildComponent (notesPopup);
    notesPopup.setFont (ZUZ_StyleSheet::getRegularFont());
    // The pointer stays over the notes beneath, so the popup must not take
    // the mouse from them.
    notesPopup.setInterceptsMouseClicks (false, true);
    notesPopup.panelStyle = true;
    notesPopup.setJustificationType (juce::Justification::topLeft);
    notesPopup.setMinimumHorizontalScale (1.0f);

    // With no library the panel is still built, but selections never reach it.
    if (library != nullptr)
        library->addListener (this);
}

KwJuce_ZUZ_PatchInfo::~KwJuce_ZUZ_PatchInfo()
{
    // Drops any queued handleAsyncUpdate before the panel goes away.
    cancelPendingUpdate();

    if (library != nullptr)
        library->removeListener (this);
}

void KwJuce_ZUZ_PatchInfo::initDisplay (UnderlinedLabel& heading, InfoLabel& value, juce::String text)
{
    addAndMakeVisible (heading);
    heading.setText (text, juce::dontSendNotification);
    heading.setFont (ZUZ_StyleSheet::getOswaldFont());

    addAndMakeVisible (value);
    value.setFont (ZUZ_StyleSheet::getRegularFont());
}

void KwJuce_ZUZ_PatchInfo::setDisplay (const juce::ValueTree& node)
{
    using namespace BrowserIdentifiers;

    // Clearing first leaves nothing from the previous patch: a patch with 3 tags shown after one
    // with 8 would otherwise keep 5 old chips.
    clearDisplay();

    shownName = node.getProperty (nameID).toString();
    nameValue.setText (shownName, juce::dontSendNotification);
    authorValue.setText (node.getProperty (authorID).toString(), juce::dontSendNotification);
    notesValue.setText (node.getProperty (notesID).toString(), juce::dontSendNotification);
    notesPopup.setText (node.getProperty (notesID).toString(), juce::dontSendNotification);

    // Library nodes carry their tags as types0.. and timbres0..; a combined
    // "types" list is shown too should a node still have one (normally it
    // is empty and leaves a gap after the category).
    std::vector<juce::String> tags { node.getProperty (categoryID).toString(), node.getProperty (typesID).toString() };

    // After the category and the combined types come the numbered keys that exist, in order:
    // types0 to types9, then timbres0 to timbres9. Absent keys are skipped, so a node with only
    // types0 and types2 yields two adjacent chips.
    for (const auto* key : { "types", "timbres" })
    {
        for (int i = 0; i < numberedTags; ++i)
        {
            const juce::Identifier numbered (key + juce::String (i));

            if (node.hasProperty (numbered))
                tags.push_back (node.getProperty (numbered).toString());
        }
    }

    // Only the first 20 entries get a chip; with every numbered key present the list holds 22, and
    // timbres8 and timbres9 get none. Commas are stripped and spaces trimmed, so " Warm, " shows
    // as "Warm".
    for (size_t i = 0; i < tags.size() && i < tagLabels.size(); ++i)
        tagLabels[i].setText (tags[i].removeCharacters (",").trim(), juce::dontSendNotification);

    // Chip widths depend on the new text, so the row is laid out again.
    resized();
}

void KwJuce_ZUZ_PatchInfo::clearDisplay()
{
    // Forgets which patch is shown along with its texts.
    shownName.clear();

    for (auto* value : { &nameValue, &authorValue, &notesValue })
        value->setText ({}, juce::dontSendNotification);

    for (auto& tag : tagLabels)
        tag.setText ({}, juce::dontSendNotification);
}

void KwJuce_ZUZ_PatchInfo::refreshLabels()
{
    // Every label is repainted, the hidden popup included, so a new font takes effect; resized
    // then rebuilds the tag row, whose chip widths follow the font.
    for (auto* label : std::initializer_list<juce::Label*> { &nameHeading, &nameValue, &authorHeading, &authorValue,
                                                            &notesHeading, &notesValue, &notesPopup, &tagsHeading })
        label->repaint();

    for (auto& tag : tagLabels)
        tag.repaint();

    resized();
}

void KwJuce_ZUZ_PatchInfo::handleAsyncUpdate()
{
    refreshLabels();
}

void KwJuce_ZUZ_PatchInfo::nodeSelected (juce::ValueTree& node)
{
    // The library reports deselections too; only a node whose selected flag is true replaces the
    // display.
    if ((bool) node.getProperty (BrowserIdentifiers::selectedID))
        setDisplay (node);
}

void KwJuce_ZUZ_PatchInfo::nodeRemoved (juce::ValueTree&)
{
    // The node handed over is often invalid (a collection delete names one
    // already gone, or none when every move failed), so the library itself
    // says whether the patch shown has left; names are its keys.
    if (library == nullptr || ! library->getLibraryTree().getChildWithProperty (BrowserIdentifiers::nameID, shownName).isValid())
        clearDisplay();
}

void KwJuce_ZUZ_PatchInfo::lookAndFeelChanged()
{
    // Any other LookAndFeel leaves the popup's colours unchanged.
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
    {
        auto& sheet = lf->getStyleSheet();
        notesPopup.setColour (juce::Label::backgroundColourId, sheet.getBackgroundColour());
        notesPopup.setColour (juce::Label::outlineColourId, sheet.getMainAccentColour());
    }
}

bool KwJuce_ZUZ_PatchInfo::notesDoNotFit()
{
    // Rounded up so a fractional overhang counts: text 200.3 pixels wide in a 200-pixel label
    // measures 201 and opens the popup, while exactly 200 does not.
    const auto textWidth = std::ceil (notesValue.getFont().getStringWidthFloat (notesValue.getText()));
    return (float) notesValue.getWidth() < textWidth;
}

void KwJuce_ZUZ_PatchInfo::showNotesPopup (bool show)
{
    // The popup covers the tag area, so the tag heading and every chip hide while it shows and
    // come back when it closes.
    notesPopup.setVisible (show);
    tagsHeading.setVisible (! show);

    for (auto& tag : tagLabels)
        tag.setVisible (! show);
}

void KwJuce_ZUZ_PatchInfo::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void KwJuce_ZUZ_PatchInfo::placeTagRow (std::array<InfoLabel, maxTags>& tags, int x, int y, int height)
{
    const auto panelWidth = getWidth();
    // Far outside the panel: also makes every later tag fail the width test.
    const auto hiddenAt = juce::Point<int> (juce::roundToInt (2.0f * (float) panelWidth),
                                            juce::roundToInt (2.0f * (float) getHeight()));

    // The first tag is placed at its background width with no width check; each later tag gets 10
    // extra pixels as its gap.
    tags[0].setBounds (x, y, (int) tags[0].returnBackgroundWidth(), height);

    for (size_t k = 1; k < tags.size(); ++k)
    {
        const auto right = tags[k - 1].getRight();
        const auto width = tags[k].returnBackgroundWidth();

        // In a 400-pixel panel with the previous chip ending at 330, a 70-wide chip needs 70 + 330
        // + 10 = 410 > 400 and is parked; a 50-wide chip fits at x 330 and is 60 wide.
        if (width + (float) right + 10.0f > (float) panelWidth)
            tags[k].setBounds (juce::Rectangle<int> (hiddenAt.x, hiddenAt.y, 0, 0));
        else
            tags[k].setBounds (right, y, (int) (width + 10.0f), height);
    }
}

void KwJuce_ZUZ_PatchInfo::resized()
{
    // Every child is placed through FractionPlacement by fractions of the current size, so the
    // layout scales with the panel.
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    const FractionPlacement<double> place { w, h };

    place (nameHeading, 0.025, 0.0, 0.275, 0.2);
    place (nameValue, 0.025, 0.2, 0.275, 0.25);
    place (notesHeading, 0.3, 0.0, 0.4, 0.2);
    place (notesValue, 0.3, 0.2, 0.55, 0.25);
    place (notesPopup, 0.3, 0.1, 0.55, 0.95);
    place (authorHeading, 0.025, 0.5, 0.275, 0.2);
    place (authorValue, 0.025, 0.7, 0.275, 0.25);
    place (tagsHeading, 0.3, 0.5, 0.4, 0.2);

    // For a 400 by 100 panel the tag row starts at (120, 70) with chips 25 high.
    placeTagRow (tagLabels, (int) (0.3 * w), (int) (0.7 * h), (int) (0.25 * h));
}
