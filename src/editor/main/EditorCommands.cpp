// KwJuce_ULKA_GUI as the editor's command target: the eleven key commands
// of KeyCommandTable, which the editor window registers with its command
// manager.

#include "editor/main/KwJuce_ULKA_GUI.h"

#include "editor/commands/KeyCommandTable.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"

juce::ApplicationCommandTarget* KwJuce_ULKA_GUI::getNextCommandTarget()
{
    return nullptr;
}

void KwJuce_ULKA_GUI::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    KeyCommandTable::appendAllCommandIDs (commands);
}

void KwJuce_ULKA_GUI::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    KeyCommandTable::fillCommandInfo (commandID, result);
}

bool KwJuce_ULKA_GUI::perform (const InvocationInfo& info)
{
    using C = KeyCommandTable;

    switch (info.commandID)
    {
        case C::offsetMode:
            toggleEditMode (UlkaAudioProcessor::offsetEditMode);
            break;

        case C::groupMode:
            toggleEditMode (UlkaAudioProcessor::groupEditMode);
            break;

        case C::midiLearnMode:
            toggleLearnFromKeyboard();
            break;

        case C::flip:
            flipFromKeyboard();
            break;

        case C::zoom:
            // The zoom page itself follows the parameter.
            setPlainValue (ParameterSuffix::Global::GlobalZoomState,
                           zoomListener.getValue() == 0.0f ? (float) zoomCommandModule : 0.0f);
            break;

        case C::drumMode:
            setPlainValue (ParameterSuffix::Keyboard::DrumMode,
                           getPlainValue (ParameterSuffix::Keyboard::DrumMode) == 0.0f ? 1.0f : 0.0f);
            break;

        case C::nextPatch:
            // The list does nothing past its last row or for a patch it
            // does not hold.
            stripBrowser.selectNext (false);
            break;

        case C::prevPatch:
            stripBrowser.selectPrev (false);
            break;

        case C::openPatchBrowser:
            toggleBrowserFromKeyboard();
            break;

        case C::openSettingsWindow:
            launchSettingsDialogue();
            break;

        // The group volume panels do grouped amp editing themselves while
        // the key is held; the command only makes the key known.
        case C::groupedAmpEdit:
        default:
            break;
    }

    return true;
}

void KwJuce_ULKA_GUI::setPlainValue (const juce::String& parameterID, float plainValue)
{
    if (auto* parameter = parameters->getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float KwJuce_ULKA_GUI::getPlainValue (const juce::String& parameterID) const
{
    const auto* parameter = parameters->getParameter (parameterID);
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

void KwJuce_ULKA_GUI::toggleEditMode (UlkaAudioProcessor::EditMode mode)
{
    const auto current = getPlainValue (ParameterSuffix::Global::EditMode);
    setPlainValue (ParameterSuffix::Global::EditMode,
                   current != (float) mode ? (float) mode : (float) UlkaAudioProcessor::singleEditMode);
}

void KwJuce_ULKA_GUI::toggleLearnFromKeyboard()
{
    // Exactly what a click on the CC switch does.
    auto& button = keyPatchView.learnButton;
    const float value = button.value != 1.0f ? 1.0f : 0.0f;
    button.setValue (value);

    if (button.valueCallback != nullptr)
        button.valueCallback (value);
}

void KwJuce_ULKA_GUI::flipFromKeyboard()
{
    // Flipping is for the overview; a zoomed module keeps its side.
    if (zoomListener.getValue() != 0.0f)
        return;

    auto& button = globalView.flipButton;
    const bool toRear = button.value == 0.0f;

    actionListenerCallback (juce::String ("global flip,") + (toRear ? "1" : "0"));
    showAllModulesFlipped (toRear);
}

void KwJuce_ULKA_GUI::toggleBrowserFromKeyboard()
{
    // Through the "isBrowserVisible" setting, as BROWSE and SAVE go: a
    // browser shown behind the setting's back could not be closed by them.
    auto& browser = stripBrowser.browserComponent();
    const auto show = ! browser.isVisible();

    if (userSettings != nullptr)
        userSettings->setProperty (Constants::StateNodes::BrowserVisibility, show, nullptr);

    // The editor follows the setting; this only covers a setting that
    // already held the value.
    browser.setVisible (show);

    if (! show)
        return;

    stripBrowser.showLoadMenu (true);
    browser.toFront (false);
}
