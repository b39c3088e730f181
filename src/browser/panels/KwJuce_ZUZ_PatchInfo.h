#pragma once

#include "browser/widgets/InfoLabel.h"
#include "browser/widgets/UnderlinedLabel.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include <array>

// Shows the metadata library's selected patch: name, author and notes under
// underlined headings, and up to twenty tags (category, types, timbres) as
// chips in one row; a chip that does not fit hides itself and every chip
// after it. Notes too long for their label appear in full in a popup while
// the pointer rests on them. The panel follows the library's selection by
// itself and empties when the patch it shows leaves the library; other
// patches leaving, or a delete that removed nothing, leave it as it is.
class KwJuce_ZUZ_PatchInfo : public juce::Component,
                             public juce::AsyncUpdater,
                             public KwJuce_ZUZ_MDL_Manager::Listener
{
public:
    explicit KwJuce_ZUZ_PatchInfo (KwJuce_ZUZ_MDL_Manager* library);
    ~KwJuce_ZUZ_PatchInfo() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Repaints and lays out again after a font-size change.
    void handleAsyncUpdate() override;
    void nodeSelected (juce::ValueTree& node) override;
    void nodeRemoved (juce::ValueTree& node) override;
    // Gives the notes popup an opaque box in the browser's colours, so that
    // the notes beneath do not show through it.
    void lookAndFeelChanged() override;

    void initDisplay (UnderlinedLabel& heading, InfoLabel& value, juce::String text);
    void setDisplay (const juce::ValueTree& node);
    // Empties the values and tags; the popup keeps its text.
    void clearDisplay();
    void refreshLabels();

    static constexpr size_t maxTags = 20;

    UnderlinedLabel nameHeading;
    InfoLabel nameValue;
    UnderlinedLabel authorHeading;
    InfoLabel authorValue;
    UnderlinedLabel notesHeading;
    InfoLabel notesValue;
    InfoLabel notesPopup;
    UnderlinedLabel tagsHeading;
    std::array<InfoLabel, maxTags> tagLabels;

protected:
    // True when the notes are wider than their label.
    bool notesDoNotFit();

    // Lays the tags out in one row from (x, y), each height high; a tag that
    // would end more than 10 pixels short of the panel's right edge hides.
    void placeTagRow (std::array<InfoLabel, maxTags>& tags, int x, int y, int height);

private:
    void showNotesPopup (bool show);

    KwJuce_ZUZ_MDL_Manager* library = nullptr;
    // The library name of the patch shown; empty while nothing is.
    juce::String shownName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_PatchInfo)
};
