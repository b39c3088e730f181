#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "modules/KwJuce_ULKA_TAVOView.h"
#include "modules/KwJuce_ULKA_ZoomView.h"
#include "processor/PluginProcessor.h"

// The module area of the editor: page 0 "Multi-TAVO" is the overview of the
// eight modules, page 1 "Zoom-TAVO" the zoom page of one; no tab bar shows.
// The editor switches the page when "GlobalZoomState" changes. The main view
// builds both pages (handing every module's panels to the zoom view too),
// turns a module's "zoom,<flag>,<module>" into "GlobalZoomState", and
// passes every change of "EditMode" on to the processor, the overview and
// all sixteen module panels. Every other message of its pages goes up
// unchanged.
//
// When built, all eight modules show their rear panel, and the zoom view
// holds no panel that a module needs: the editor then makes each module's
// pages 0 and 1 and its flip page current, which brings the panels home.
// Message thread only.
class KwJuce_ULKA_MainView : public juce::TabbedComponent,
                             public juce::ActionListener,
                             public juce::ActionBroadcaster
{
public:
    KwJuce_ULKA_MainView (UlkaAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_MainView() override;

    void actionListenerCallback (const juce::String& message) override;

    KwJuce_ULKA_TAVOView tavoView;
    KwJuce_ULKA_ZoomView zoomView;
    Kestrow::AsyncAudioParameterListener editModeListener;
    // The module on the zoom page, 0 for none; kept by the editor.
    int zoomedModule = 0;
    UlkaAudioProcessor& processor;

private:
    void applyEditMode();
    void setZoomState (int moduleNumber);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_MainView)
};
