/*
 * Builds the overview and zoom pages, hands each module's panels to the zoom view, and listens to
 * both pages. Zoom messages become the GlobalZoomState parameter, other messages go up unchanged,
 * and each EditMode change is applied through applyEditMode.
 */
#include "modules/KwJuce_ULKA_MainView.h"

#include "params/ParameterSuffix.h"

namespace PS = ParameterSuffix;

KwJuce_ULKA_MainView::KwJuce_ULKA_MainView (UlkaAudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      tavoView (owner, state),
      zoomView (tavoView, state),
      processor (owner)
{
    for (int n = 1; n <= 8; ++n)
        zoomView.addTAVO (&tavoView.module (n));

    // false: the pages are members, so the tabs must not delete them.
    addTab ("Multi-TAVO", juce::Colours::transparentWhite, &tavoView, false);
    addTab ("Zoom-TAVO", juce::Colours::transparentWhite, &zoomView, false);

    zoomView.addActionListener (this);
    tavoView.addActionListener (this);

    setOutline (0);
    setCurrentTabIndex (0, true);
    // A tab bar depth of 0 hides the tabs; pages change only through setCurrentTabIndex.
    setTabBarDepth (0);

    for (auto& m : tavoView.modules)
        m.setCurrentTabIndex (1, true);

    editModeListener.attachToParameter (processor.getParameterState().getParameter (PS::Global::EditMode));
    editModeListener.setCallback ([this] { applyEditMode(); });
}

KwJuce_ULKA_MainView::~KwJuce_ULKA_MainView()
{
    // Detached first, so no edit-mode callback reaches members that are being destroyed.
    editModeListener.attachToParameter (nullptr);
    zoomView.removeActionListener (this);
    tavoView.removeActionListener (this);
    clearTabs();
}

void KwJuce_ULKA_MainView::actionListenerCallback (const juce::String& message)
{
    // For example, "zoom,1,3" gives flag "1" and module 3, and "zoom,0" gives 0; any other flag is
    // ignored.
    if (message.upToFirstOccurrenceOf (",", false, false) != "zoom")
    {
        sendActionMessage (message);
        return;
    }

    const auto flag = message.fromFirstOccurrenceOf (",", false, false).upToFirstOccurrenceOf (",", false, false);

    if (flag == "1")
        setZoomState (message.getTrailingIntValue());
    else if (flag == "0")
        setZoomState (0);
}

void KwJuce_ULKA_MainView::setZoomState (int moduleNumber)
{
    // Does nothing when the parameter is absent; the module number is converted to the parameter's
    // 0..1 range.
    if (auto* zoom = processor.getParameterState().getParameter (PS::Global::GlobalZoomState))
        zoom->setValueNotifyingHost (zoom->convertTo0to1 ((float) moduleNumber));
}

void KwJuce_ULKA_MainView::applyEditMode()
{
    const auto mode = static_cast<UlkaAudioProcessor::EditMode> ((int) editModeListener.getValue());
    processor.setTAVOEditMode (mode);
    tavoView.editMode = (int) mode;

    for (auto& m : tavoView.modules)
    {
        m.frontPanel.setEditMode (mode);
        m.rearPanel.setEditMode (mode);
    }
}
