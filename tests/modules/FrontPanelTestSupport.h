#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"
#include "modules/ModulePanelTestSupport.h"

#include <memory>
#include <vector>

namespace ulka::test
{
// The editor's wiring of the eight front panels, replayed: the editor's
// look-and-feel, then for each module the undo manager, the read-out, the
// plain buttons and the bindings; the LEVEL knobs (stand-ins until the group
// volume panels exist); a refresh. The module component's listener on the
// LFO sync switch is replayed as well.
class FrontPanels : public PanelBank<KwJuce_ULKA_TAVOFrontPanel>
{
public:
    FrontPanels()
    {
        lookAndFeel.makeDefault();

        for (int m = 1; m <= 8; ++m)
            panels.push_back (std::make_unique<KwJuce_ULKA_TAVOFrontPanel> (m, *processor, processor->getParameterState()));

        relateAcrossModules();
        attachAll ([] (KwJuce_ULKA_TAVOFrontPanel& p) { p.attachGlobalParameters(); });

        for (auto& p : panels)
        {
            levelKnobs.push_back (std::make_unique<KwJuce_ULKA_LargeKnob>());
            levelKnobs.back()->setBounds (0, 0, 80, 80);
            p->setAmpKnob (levelKnobs.back().get());

            auto& listener = *lfoSyncListeners.emplace_back (std::make_unique<Kestrow::AsyncAudioParameterListener>());
            listener.attachToParameter (&parameter (p->lfoSyncSwitch.parameterID));
            listener.setCallback ([&panel = *p, &listener] { panel.toggleLfoRateAttachment (listener.getValue() != 0.0f); });
        }

        for (auto& p : panels)
        {
            p->refreshComponents();
            p->setSize (326, 307);
        }
    }

    ~FrontPanels()
    {
        lfoSyncListeners.clear();
        panels.clear();
    }

    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<KwJuce_ULKA_LargeKnob>> levelKnobs;
    std::vector<std::unique_ptr<Kestrow::AsyncAudioParameterListener>> lfoSyncListeners;
};
}
