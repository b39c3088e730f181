/*
 * Drives the patch screen: a picture with one line of glowing text that normally shows the patch
 * name. A parameter change reported through setTextEditor swaps in a "Name: value" pair, and the
 * shared timer turns it back into the patch name after displayTime ms. Messages from the patch
 * manager use a separate restore timer. Text typed into the value label is parsed by the parameter
 * and written as one undo step inside one host gesture. While the processor has a patch name to
 * show, parameter reports are held off for holdMs.
 */
#include "controls/KwJuce_TextDisplay.h"

#include "params/StateIdentifiers.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cmath>

const juce::String KwJuce_TextDisplay::quickSavedText { "Patch Quick Saved" };
const juce::String KwJuce_TextDisplay::saveFailedText { "Patch Not Saved" };
const juce::String KwJuce_TextDisplay::welcomeText { "Welcome to Ulka" };

namespace
{
const juce::Identifier metadataType { "metadata" };
const juce::Identifier nameProperty { "name" };

juce::String nameOfCurrentPatch (const KwJuce_UniversalPatchManager& manager)
{
    // A patch without a metadata child or name gives an empty string, which the constructor
    // replaces with the welcome text.
    return manager.currentPatch.getChildWithName (metadataType).getProperty (nameProperty).toString();
}

// Typed text counts as a value only when it starts with a number; the
// parameter's own parser then reads it (units, "1/4" and the like).
bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '-' || *p == '+')
        ++p;

    if (*p == '.')
        ++p;

    // Accepts "-3", "+.5" and "4 dB"; rejects ".", "-x" and anything starting with a letter.
    return juce::CharacterFunctions::isDigit (*p);
}
}

KwJuce_TextDisplay::KwJuce_TextDisplay (UlkaAudioProcessor& owner)
    : patchManager (&owner.getPatchManager()),
      processor (owner)
{
    glow.setGlowProperties (1.0f, juce::Colours::whitesmoke);

    // All three labels share the one glow and start hidden; showPatchLabel below makes the patch
    // name visible.
    for (auto* label : { &patchNameLabel, &valueLabel, &nameLabel })
    {
        label->setComponentEffect (&glow);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        // No side margins: the value starts exactly where the name text ends.
        label->setBorderSize ({ 1, 0, 1, 0 });
        addChildComponent (label);
    }

    valueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentWhite);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentWhite);
    valueLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    valueLabel.setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha (0.25f));
    valueLabel.setEditable (true, false, false);
    valueLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setJustificationType (juce::Justification::topLeft);
    patchNameLabel.setJustificationType (juce::Justification::topLeft);

    screenImage = juce::ImageCache::getFromMemory (BinaryData::Ulka_screenv2_png, BinaryData::Ulka_screenv2_pngSize);

    // Only user edits reach writeTypedValue, because the code's own setText calls send no
    // notification.
    valueLabel.onTextChange = [this] { writeTypedValue(); };

    patchManager->addListener (this);

    const auto currentName = nameOfCurrentPatch (*patchManager);
    showPatchLabel (currentName.isNotEmpty() ? currentName : welcomeText);

    restoreTimer.setCallback ([this]
    {
        showPatchLabel (patchName);
        return true;
    });
}

KwJuce_TextDisplay::~KwJuce_TextDisplay()
{
    // Both timers stop before the listeners are removed, so no callback runs during teardown.
    stopTimer();
    restoreTimer.stopTimer();
    patchManager->removeListener (this);

    if (userSettings.isValid())
        userSettings.removeListener (this);

    for (auto* label : { &patchNameLabel, &valueLabel, &nameLabel })
        label->setComponentEffect (nullptr);
}

void KwJuce_TextDisplay::listenToUserSettings (juce::ValueTree settings)
{
    // The old tree loses its listener first, so one display never listens to two settings trees.
    if (userSettings.isValid())
        userSettings.removeListener (this);

    userSettings = settings;

    if (userSettings.isValid())
        userSettings.addListener (this);
}

//==============================================================================
void KwJuce_TextDisplay::showPatchLabel (const juce::String& message)
{
    patchNameLabel.setText (message, juce::dontSendNotification);
    patchNameLabel.setVisible (true);
    nameLabel.setVisible (false);
    valueLabel.setVisible (false);
}

void KwJuce_TextDisplay::showMessage (const juce::String& message)
{
    showPatchLabel (message);
    // The restore timer is separate from the read-out timer, so a message and a parameter read-out
    // each keep their own countdown.
    restoreTimer.startTimer (messageMs);
}

void KwJuce_TextDisplay::setTextEditor (juce::String valueText, juce::RangedAudioParameter* parameter, KwJuce_View*)
{
    // While held, every parameter report is dropped until timerCallback clears hold.
    if (hold || parameter == nullptr)
        return;

    // A patch is loading: its many parameter changes are not read out.
    if (processor.isPatchNameToShow())
    {
        hold = true;
        // The hold runs on the same timer as the read-out, so timerCallback both ends the hold and
        // tells the processor the patch name was shown.
        startTimer (holdMs);
        return;
    }

    nameLabel.setText (parameter->getName (40) + ": ", juce::dontSendNotification);

    // Never while the user is typing into the label.
    if (! valueLabel.isBeingEdited())
        valueLabel.setText (valueText, juce::dontSendNotification);

    patchNameLabel.setVisible (false);
    nameLabel.setVisible (true);
    valueLabel.setVisible (true);
    layOutLabels();
    repaint();
    // Each change restarts the countdown, so the pair stays up until displayTime ms after the last
    // one.
    startTimer (displayTime);
}

void KwJuce_TextDisplay::timerCallback()
{
    patchNameLabel.setVisible (true);
    nameLabel.setVisible (false);
    valueLabel.setVisible (false);
    hold = false;
    // Called on every expiry, whether it ended a hold or a read-out.
    processor.patchNameShown();
    stopTimer();
}

void KwJuce_TextDisplay::patchChanged (KwJuce_UniversalPatchManager*)
{
    patchName = nameOfCurrentPatch (*patchManager);
    showPatchLabel (patchName);
}

void KwJuce_TextDisplay::patchOverwritten (KwJuce_UniversalPatchManager*)
{
    showMessage (quickSavedText);
}

void KwJuce_TextDisplay::patchSaveFailed (KwJuce_UniversalPatchManager*)
{
    showMessage (saveFailedText);
}

void KwJuce_TextDisplay::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (metadataType))
    {
        patchName = child.getProperty (nameProperty).toString();
        showPatchLabel (patchName);
    }
}

void KwJuce_TextDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The stored value is the index of the choice "2".."15" seconds.
    if (tree.hasType (Constants::StateNodes::UserStateNode) && property == Constants::StateNodes::ParameterDisplayTimerLength)
        displayTime = (int) tree.getProperty (property) * 1000 + 2000;
}

void KwJuce_TextDisplay::writeTypedValue()
{
    if (lastParameter == nullptr)
        return;

    const auto typed = valueLabel.getText().trim();

    // Text that does not start with a number leaves the parameter unchanged.
    if (! startsWithNumber (typed))
        return;

    const auto normalised = lastParameter->getValueForText (typed);

    // A finite result is clamped to 0..1 below; only a NaN or infinity is dropped.
    if (! std::isfinite (normalised))
        return;

    // One undo step and one host gesture for the typed value.
    processor.getUndoManager().beginNewTransaction();
    lastParameter->beginChangeGesture();
    lastParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    lastParameter->endChangeGesture();
}

//==============================================================================
void KwJuce_TextDisplay::applyFont()
{
    font = getMenloFont().withHeight ((float) getHeight() * fontHeightFactor);

    for (auto* label : { &patchNameLabel, &valueLabel, &nameLabel })
        label->setFont (font);
}

void KwJuce_TextDisplay::layOutLabels()
{
    nameWidth = (int) std::ceil (font.getStringWidthFloat (nameLabel.getText()));
    // Capped so the value label never gets a negative width: a 320-pixel name in a 300-pixel line
    // leaves the value zero wide.
    const auto m = juce::jmin (nameWidth, textWidth);
    nameLabel.setBounds (textX, textY, m, textHeight);
    // Example: a 120-pixel name in a 300-pixel line puts the value at textX + 120, 180 pixels
    // wide.
    valueLabel.setBounds (textX + m, textY, textWidth - m, textHeight);
    lastNameWidth = nameWidth;
}

void KwJuce_TextDisplay::resized()
{
    applyFont();

    const auto w = getWidth();
    const auto h = getHeight();
    textX = (int) (0.01 * w);
    // The line is the full height, its top at 65 % minus half the height: with h 40 it starts at y
    // 6.
    textY = (int) (0.65 * h) - h / 2;
    textWidth = (int) (0.99 * w);
    textHeight = h;

    patchNameLabel.setBounds (textX, textY, textWidth, textHeight);
    layOutLabels();
}

void KwJuce_TextDisplay::paint (juce::Graphics& g)
{
    // The screen picture is stretched over the whole bounds; the labels are child components drawn
    // on top.
    g.drawImage (screenImage, getLocalBounds().toFloat());
}
