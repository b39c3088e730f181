#pragma once

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/shell/ULKA_PatchBrowser.h"
#include "controls/AsyncAudioParameterListener.h"
#include "editor/aftertouch/ULKA_ATCoronaHandler.h"
#include "editor/global/KwJuce_ULKA_GlobalView.h"
#include "editor/info/KwJuce_ULKA_InfoView.h"
#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "editor/lookandfeel/ULKA_ZUZ_LF.h"
#include "editor/main/KeyboardSplitStrip.h"
#include "editor/presets/PresetRequests.h"
#include "editor/strip/KwJuce_ULKA_KeyPatchView.h"
#include "editor/strip/ULKA_KeyPatchBrowser.h"
#include "engine/framework/LockFreeQueue.h"
#include "modules/KwJuce_ULKA_MainView.h"
#include "modules/KwJuce_ULKA_VolumePanel.h"
#include "processor/PluginProcessor.h"
#include "sequencer/midiexport/SequencerMidiExport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

// The component that fills the editor window: it owns every panel of the
// editor, wires them to the processor, installs the editor's look-and-feels,
// lays the panels out in proportion to its size, places the keyboard-split
// strip between the two rows of modules (under any open alert), and takes
// everything down again in a fixed order.
//
// It also installs the callbacks of the editor-wide buttons (settings cog,
// the CC learn switch with its CLEAR, UNDO and REDO) and follows
// "KeyboardSplit" and "GlobalZoomState". MIDI learn's armed state lives in
// the processor and outlives the editor; an editor built while learn is
// armed opens showing it.
//
// Message thread only. The processor, its parameter state and its queues
// outlive this component.
class KwJuce_ULKA_GUI : public juce::Component,
                        public juce::ActionListener,
                        public juce::ApplicationCommandTarget,
                        public juce::Timer,
                        public juce::ValueTree::Listener,
                        public juce::ComponentListener
{
public:
    explicit KwJuce_ULKA_GUI (UlkaAudioProcessor& processor);
    ~KwJuce_ULKA_GUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The split strip steps aside while the browser shows.
    void componentVisibilityChanged (juce::Component& component) override;

    void actionListenerCallback (const juce::String& message) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // Switches every learnable control of every panel into or out of the
    // MIDI-learn display: each module's front and rear knobs and switches
    // (modules 1 to 8), then the upper and lower volume panels, the global
    // panel, the strip and the sequencer page.
    void setMidiLearnModeAcrossAllComponents (bool learn);

    // Opens the settings window (at most one per editor).
    void launchSettingsDialogue();

    // Writes the sequencer pattern as "ulka.mid" into the temporary folder
    // and starts its outward drag; a file that could not be written is not
    // dragged.
    void createMidiFromSeq();

    // Where the editor's own alerts are laid: the component's bounds inset by
    // 5 % of its height on the left and right and 20 % of its height at the
    // top and bottom. Follows the current size.
    juce::Rectangle<int> getAlertArea() const;

    //==============================================================================
    // Members, in construction order; destroyed the other way round.
    UlkaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState* parameters;
    std::shared_ptr<juce::ValueTree> userSettings;
    std::unique_ptr<juce::DialogWindow> settingsWindow;
    ULKA_ZUZ_LF browserLookAndFeel;
    // Hidden until the user opens it; the editor window lays it out.
    ULKA_PatchBrowser patchBrowser;
    // The strip's view of the browser.
    ULKA_KeyPatchBrowser stripBrowser { patchBrowser };
    KwJuce_ULKA_VolumePanel lowerVolumePanel;
    KwJuce_ULKA_VolumePanel upperVolumePanel;
    KwJuce_ULKA_MainView mainView;
    KwJuce_ULKA_GlobalView globalView;
    KwJuce_ULKA_KeyPatchView keyPatchView;
    KwJuce_ULKA_InfoView infoView;
    juce::UndoManager* undoManager;
    Kestrow::AsyncAudioParameterListener splitListener;
    // Over the panels, under the patch browser, the info overlay and alerts.
    KeyboardSplitStrip splitStrip;
    int splitStripWidth = 0;
    int splitStripTop = 0;
    Kestrow::AsyncAudioParameterListener zoomListener;
    // The module that the zoom key command zooms to.
    int zoomCommandModule = 4;
    std::unique_ptr<juce::FileChooser> fileChooser;
    LockFreeQueue<int, UlkaAudioProcessor::queueCapacity>* seqEventQueue = nullptr;
    LockFreeQueue<std::pair<int, bool>, UlkaAudioProcessor::queueCapacity>* tavoUpdatesQueue = nullptr;
    KwJuce_ULKA_DefaultLookAndFeel defaultLookAndFeel;
    ULKA_ATCoronaHandler coronaHandler;
    KwJuce_ZUZ_AlertManager alertManager;
    KwJuce_ULKA_AlertLF alertLookAndFeel;
    // The four preset requests; their chooser lives in fileChooser. A load
    // into a module ends with every rear panel's aftertouch rings redrawn.
    PresetRequests presetRequests { processor, fileChooser,
                                    [self = juce::Component::SafePointer<KwJuce_ULKA_GUI> (this)]
                                    {
                                        if (self != nullptr)
                                            self->refreshPressureRings();
                                    } };
    // Hands the exported MIDI file to the platform's drag, from the MIDI drag
    // button (the drag on Linux starts from a component's window). Tests
    // record the file instead.
    SequencerMidiExport::DragStarter midiFileDragStarter { [this] (const juce::File& file)
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false,
                                                                    &keyPatchView.sequencerPage.midiDragButton);
    } };

    // Module 1 to 8 of the module view.
    KwJuce_ULKA_TAVO& module (int moduleNumber) { return mainView.tavoView.module (moduleNumber); }

private:
    // Opens the info overlay on a click on the global panel's logo.
    struct LogoClickOpensInfo : juce::MouseListener
    {
        explicit LogoClickOpensInfo (KwJuce_ULKA_GUI& o) : owner (o) {}
        void mouseUp (const juce::MouseEvent& e) override;
        KwJuce_ULKA_GUI& owner;
    };

    // Construction, in the order the constructor runs them.
    void placeChildren();
    void wireModules();
    void wireVolumePanel (KwJuce_ULKA_VolumePanel& panel, KwJuce_ULKA_VolumePanel& otherPanel, int firstModule);
    void wireGlobalPanelAndStrip();
    void applyStoredSectionLocks();
    void applyStoredEditMode();
    void refreshAllBindings();
    void attachSplitAndZoomListeners();
    void installButtonCallbacks();
    void makeFirstLearnTarget();
    void showArmedLearn();

    // Whether control is a control of this editor, on screen or not.
    bool ownsControl (const juce::Component& control);

    // Every module shows the side its flip button names again: tab 0, tab 1,
    // then the flip button's tab, each announced.
    void reflipModules();

    // The CC switch: arms or disarms learning and shows it everywhere.
    void midiLearnSwitched (float value);
    // CLEAR: asks before forgetting every controller assignment.
    void confirmClearMappings();
    // "ERROR" with message, over the editor, for a save the user started.
    void showSaveError (const juce::String& message);
    void clearAllMappings();
    void showKeyboardSplit();
    void showZoomState();
    // The strip lies across the whole width at the top of the lower module
    // row, or over the volume column only while a module is zoomed.
    void placeSplitStrip();

    // Action messages (EditorActions.cpp).
    // "global flip": side "1" shows every module's rear panel, "0" its front.
    void flipAllModules (const juce::String& side);
    // The FLIP button follows the modules without flipping them again.
    void showAllModulesFlipped (bool flipped);
    // Imports a whole-instrument preset of the earlier version.
    void importPatchFile (const juce::String& path);
    void refreshPressureRings();

    // Key commands (EditorCommands.cpp).
    // Sets a parameter to a plain value, listeners and host told, no gesture.
    void setPlainValue (const juce::String& parameterID, float plainValue);
    float getPlainValue (const juce::String& parameterID) const;
    // Offset and group keys: into the mode, or back to single-module editing.
    void toggleEditMode (UlkaAudioProcessor::EditMode mode);
    void toggleLearnFromKeyboard();
    void flipFromKeyboard();
    void toggleBrowserFromKeyboard();

    LogoClickOpensInfo logoClickOpensInfo { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_GUI)
};
