/*
 * Lays out eight voice modules in a grid of four columns and two rows and keeps them in step.
 * During construction, each control on a module's front and rear panels is linked to the same
 * control on the seven other modules. Action messages from the modules are passed up unchanged,
 * except "tavo flipped", which becomes a verdict over all eight. Listeners on each module spread a
 * pressure destination to the other modules in group edit mode and, after a VCO 3 mode edit,
 * re-read every module's own mode.
 */
#include "modules/KwJuce_ULKA_TAVOView.h"

#include "params/ParameterSuffix.h"

#include <algorithm>

namespace PS = ParameterSuffix;

namespace
{
juce::String moduleParameter (int moduleNumber, const juce::String& suffix)
{
    // Module 3 gives "voice3" followed by the suffix.
    return "voice" + juce::String (moduleNumber) + suffix;
}

// Pairs controls by position: the i-th entry of every module's list counts as the same control, so
// all lists must be built in the same order.
template <typename PanelOf>
void relatePanels (KwJuce_ULKA_TAVOView& overview, PanelOf panelOf)
{
    std::array<std::vector<KwJuce_View*>, 8> lists;

    for (int n = 1; n <= 8; ++n)
        lists[(size_t) (n - 1)] = panelOf (overview.module (n)).getAllComponents();

    for (int n = 1; n <= 8; ++n)
    {
        const auto& own = lists[(size_t) (n - 1)];

        for (size_t i = 0; i < own.size(); ++i)
        {
            std::array<KwJuce_View*, 8> row {};

            // A module whose list is shorter gives null at the positions it lacks.
            for (size_t m = 0; m < 8; ++m)
                row[m] = i < lists[m].size() ? lists[m][i] : nullptr;

            auto* control = own[i];
            KwJuce_ULKA_TAVOView::setRelatedComponents (
                n, [control] (std::array<KwJuce_View*, 7> others) { control->relatedViews = others; }, row);
        }
    }
}
}

KwJuce_ULKA_TAVOView::KwJuce_ULKA_TAVOView (UlkaAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
    : modules { KwJuce_ULKA_TAVO (1, processor, state), KwJuce_ULKA_TAVO (2, processor, state),
                KwJuce_ULKA_TAVO (3, processor, state), KwJuce_ULKA_TAVO (4, processor, state),
                KwJuce_ULKA_TAVO (5, processor, state), KwJuce_ULKA_TAVO (6, processor, state),
                KwJuce_ULKA_TAVO (7, processor, state), KwJuce_ULKA_TAVO (8, processor, state) },
      parameterState (state)
{
    // Runs before the modules are shown and before any listener is attached.
    setRelatedComponentsAcrossVoices();

    for (auto& m : modules)
    {
        m.addActionListener (this);
        addAndMakeVisible (m);
    }

    keyboardSplitListener.attachToParameter (parameterState.getParameter (PS::Keyboard::KeyboardSplit));
    keyboardSplitListener.setCallback ([this] { repaint(); });

    for (int k = 1; k <= 8; ++k)
    {
        auto& destination = pressureDestListeners[(size_t) (k - 1)];
        destination.attachToParameter (parameterState.getParameter (moduleParameter (k, PS::TAVO::PRESSUREDEST)));
        destination.setCallback ([this, k] { fanOutPressureDestination (k); });

        auto& vco3Mode = vco3ModeListeners[(size_t) (k - 1)];
        vco3Mode.attachToParameter (parameterState.getParameter (moduleParameter (k, PS::TAVO::VCO3LFOMODE)));
        // The engine passes the edit on to the other modules only after every
        // listener of the edited parameter has heard it: look once that is done.
        vco3Mode.setCallback ([this]
        {
            // The SafePointer makes the deferred call do nothing if the view has been deleted in
            // the meantime.
            juce::MessageManager::callAsync ([overview = juce::Component::SafePointer<KwJuce_ULKA_TAVOView> (this)]
            {
                if (overview != nullptr)
                    overview->lookAtOwnVco3Modes();
            });
        });
    }
}

KwJuce_ULKA_TAVOView::~KwJuce_ULKA_TAVOView()
{
    // Detaching in the body, before any member is destroyed, stops these callbacks from reaching
    // the modules while they are being torn down.
    keyboardSplitListener.attachToParameter (nullptr);

    for (auto& listener : pressureDestListeners)
        listener.attachToParameter (nullptr);
    for (auto& listener : vco3ModeListeners)
        listener.attachToParameter (nullptr);
    for (auto& m : modules)
        m.removeActionListener (this);
}

//==============================================================================
void KwJuce_ULKA_TAVOView::resized()
{
    // A width of 1003 gives w = 250, and the last column takes the remainder of 253; an odd height
    // gives its extra pixel to the lower row.
    const auto w = getWidth() / 4;
    const auto top = getHeight() / 2;
    const auto bottom = getHeight() - top;

    for (int column = 0; column < 4; ++column)
    {
        const auto x = column * w;
        const auto width = column == 3 ? getWidth() - 3 * w : w;
        // Modules 5 to 8 fill the upper row and 1 to 4 the lower one.
        module (column + 5).setBounds (x, 0, width, top);
        module (column + 1).setBounds (x, top, width, bottom);
    }
}

void KwJuce_ULKA_TAVOView::actionListenerCallback (const juce::String& message)
{
    if (message != "tavo flipped")
    {
        sendActionMessage (message);
        return;
    }

    // Tab index 0 counts as the front, so a single module still showing it makes the answer "not
    // all".
    const auto anyFront = std::any_of (modules.begin(), modules.end(),
                                       [] (const KwJuce_ULKA_TAVO& m) { return m.getCurrentTabIndex() == 0; });
    sendActionMessage (anyFront ? "not all tavos are flipped" : "all tavos are flipped");
}

//==============================================================================
void KwJuce_ULKA_TAVOView::setRelatedComponentsAcrossVoices()
{
    relatePanels (*this, [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.frontPanel; });
    relatePanels (*this, [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.rearPanel; });
}

void KwJuce_ULKA_TAVOView::setRelatedComponents (int moduleNumber,
                                                 std::function<void (std::array<KwJuce_View*, 7>)> store,
                                                 std::array<KwJuce_View*, 8>& sameControlOfAllModules)
{
    std::array<KwJuce_View*, 7> others {};
    size_t slot = 0;

    // For module 3, the slots get the entries of modules 1, 2 and 4 to 8, in that order.
    for (size_t m = 0; m < sameControlOfAllModules.size() && slot < others.size(); ++m)
        if ((int) m != moduleNumber - 1)
            others[slot++] = sameControlOfAllModules[m];

    store (others);
}

//==============================================================================
void KwJuce_ULKA_TAVOView::fanOutPressureDestination (int fromModule)
{
    // A locked module's engine ignores the change and passes nothing on.
    if (editMode != UlkaAudioProcessor::groupEditMode || module (fromModule).rearPanel.locked)
        return;

    // Read from the source module's own listener, then applied to every unlocked module, the
    // source included.
    const auto destination = (int) pressureDestListeners[(size_t) (fromModule - 1)].getValue();

    // A locked module kept its destination: its AMOUNT knob stays with what
    // its DEST screen shows.
    for (auto& m : modules)
        if (! m.rearPanel.locked)
            m.rearPanel.updatePolyPressureAmountAttachment (destination);
}

void KwJuce_ULKA_TAVOView::lookAtOwnVco3Modes()
{
    for (auto& m : modules)
        if (const auto* own = parameterState.getParameter (moduleParameter (m.moduleNumber, PS::TAVO::VCO3LFOMODE)))
            m.rearPanel.toggleVco3ModeAttachments ((int) own->convertFrom0to1 (own->getValue()));
}
