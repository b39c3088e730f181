#include "editor/aftertouch/ULKA_ATCoronaHandler.h"

#include "controls/InstrumentKnobPixels.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "engine/voice/ulkavoice.h"
#include "modules/ModulePanelTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
using ulka::test::pumpMessages;
using ulka::test::renderComponent;
namespace K = ulka::test::knobs;

const juce::String amp = "AmpPressureTrim", cutoff = "PRESSUREAMOUNT", vco1 = "V1MPressureTrim",
                   vco2 = "V2MPressureTrim", lfo = "LFORatePressureTrim";

constexpr int group = UlkaAudioProcessor::groupEditMode;
constexpr int single = UlkaAudioProcessor::singleEditMode;
constexpr int offset = UlkaAudioProcessor::offsetEditMode;

// A real processor with the eight modules and both group volume panels as
// the editor lays them out; the handler is built on demand, so a test can set
// the depths and the edit mode it opens with first.
class Rings : public ulka::test::PanelBank<KwJuce_ULKA_TAVO>
{
public:
    Rings()
    {
        lookAndFeel.makeDefault();

        volumePanels[0] = std::make_unique<KwJuce_ULKA_VolumePanel> (1, *processor);
        volumePanels[1] = std::make_unique<KwJuce_ULKA_VolumePanel> (2, *processor);

        for (auto& p : volumePanels)
            p->setSize (152, 307);

        for (int m = 1; m <= 8; ++m)
        {
            panels.push_back (std::make_unique<KwJuce_ULKA_TAVO> (m, *processor, processor->getParameterState()));
            panels.back()->setSize (326, 307);
            panels.back()->setCurrentTabIndex (0);
        }
    }

    ~Rings()
    {
        handler.reset();
        panels.clear();
        for (auto& p : volumePanels)
            p.reset();
    }

    void open()
    {
        std::array<KwJuce_ULKA_TAVO*, 8> modules {};
        for (size_t i = 0; i < 8; ++i)
            modules[i] = panels[i].get();

        handler = std::make_unique<ULKA_ATCoronaHandler> (processor->getParameterState(), modules,
                                                          std::array<KwJuce_ULKA_VolumePanel*, 2> {
                                                              volumePanels[0].get(), volumePanels[1].get() });
    }

    // Module 5 locked as the module component locks it: the engine through
    // the per-instance tree, the front panel's controls.
    void lockModule5()
    {
        processor->getPerInstanceState().getChild (4).setProperty ("lock", 1, nullptr);
        renderBlock();
        panel (5).frontPanel.toggleTAVOLock (true);
    }

    void setMode (int mode) { setHost ("EditMode", (float) mode); }
    void set (int module, const juce::String& suffix, float value) { setHost (id (module, suffix), value); }

    // The knob each depth belongs on, named here apart from the handler.
    KwJuce_Knob& knobOf (int module, const juce::String& suffix)
    {
        if (suffix == amp)
            return volumePanels[module <= 4 ? 0 : 1]->levelKnobs[(size_t) ((module - 1) % 4)];

        auto& front = panel (module).frontPanel;
        if (suffix == cutoff) return front.vcfFrequencyKnob;
        if (suffix == vco1) return front.vco1ModKnob;
        if (suffix == vco2) return front.vco2ModKnob;
        return front.lfoRateKnob;
    }

    float ring (int module, const juce::String& suffix) { return knobOf (module, suffix).aftertouchRingAmount; }

    // Every knob of every module and panel that can carry an aftertouch ring.
    std::vector<KwJuce_Knob*> allKnobs()
    {
        std::vector<KwJuce_Knob*> knobs;
        for (auto& module : panels)
            for (auto* view : module->frontPanel.getAllComponents())
                if (auto* k = dynamic_cast<KwJuce_Knob*> (view))
                    knobs.push_back (k);
        for (auto& p : volumePanels)
        {
            for (auto& k : p->levelKnobs)
                knobs.push_back (&k);
            knobs.push_back (&p->masterKnob);
            for (auto& k : p->panKnobs)
                knobs.push_back (&k);
        }
        return knobs;
    }

    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    std::array<std::unique_ptr<KwJuce_ULKA_VolumePanel>, 2> volumePanels;
    std::unique_ptr<ULKA_ATCoronaHandler> handler;
};

constexpr float tolerance = 1.0e-4f;

// The small knobs' rings are a pixel thin at their size in the panel:
// read them from a drawing magnified four times.
constexpr float magnification = 4.0f;

juce::Image renderMagnified (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, (int) magnification * c.getWidth(), (int) magnification * c.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (magnification));
    c.paintEntireComponent (g, true);
    return image;
}

//==============================================================================
// Edits under the three edit modes, starting from every ring at 0. Each case
// is a list of steps (a mode switch when module is 0) and the eight rings of
// one depth afterwards.
TEST (ATCoronaHandler, EditModesSpreadAnEditAsTheEngineDoes)
{
    struct Step
    {
        int module; // 0: switch to mode
        int modeOrUnused;
        float value;
    };

    struct Case
    {
        const char* name;
        juce::String suffix;
        std::vector<Step> steps;
        std::array<float, 8> expected;
    };

    const auto all = [] (const juce::String&, float v) { std::vector<Step> s; for (int m = 1; m <= 8; ++m) s.push_back ({ m, 0, v }); return s; };
    const auto join = [] (std::vector<Step> a, std::initializer_list<Step> b) { a.insert (a.end(), b); return a; };

    const Case cases[] {
        { "single: module 3 only", cutoff, { { 0, single, 0 }, { 3, 0, 0.5f } }, { 0, 0, 0.5f, 0, 0, 0, 0, 0 } },
        { "group: every module, locked 5 included", cutoff, { { 0, group, 0 }, { 3, 0, 0.5f } },
          { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "group: LEVEL rings on both panels", amp, { { 0, group, 0 }, { 7, 0, -0.25f } },
          { -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f } },
        { "offset cutoff: 0.2 -> 0.5 on module 3", cutoff, join (all (cutoff, 0.2f), { { 0, offset, 0 }, { 3, 0, 0.5f } }),
          { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "offset VCO1: 0.2 -> 0.5 on module 3", vco1, join (all (vco1, 0.2f), { { 0, offset, 0 }, { 3, 0, 0.5f } }),
          { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
        // Module 1 moves first, so module 3's ring (0.4) is no longer its own
        // depth (0.2): the cutoff ring of the edited module takes the value,
        // the trims add the change to it.
        { "offset cutoff: edited module takes its value", cutoff,
          join (all (cutoff, 0.2f), { { 0, offset, 0 }, { 1, 0, 0.4f }, { 3, 0, 0.5f } }),
          { 0.7f, 0.7f, 0.5f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f } },
        { "offset VCO1: edited module adds the change too", vco1,
          join (all (vco1, 0.2f), { { 0, offset, 0 }, { 1, 0, 0.4f }, { 3, 0, 0.5f } }),
          { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f } },
        { "offset LEVEL: 0.9 + 0.3 is not clamped", amp, { { 1, 0, 0.9f }, { 0, offset, 0 }, { 2, 0, 0.3f } },
          { 1.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f } },
    };

    for (const auto& c : cases)
    {
        Rings r;
        r.lockModule5();
        r.open();

        for (const auto& step : c.steps)
        {
            if (step.module == 0)
                r.setMode (step.modeOrUnused);
            else
                r.set (step.module, c.suffix, step.value);
        }

        for (int m = 1; m <= 8; ++m)
            EXPECT_NEAR (r.ring (m, c.suffix), c.expected[(size_t) (m - 1)], tolerance) << c.name << ", module " << m;

        // The other four depths' rings stay untouched.
        for (const auto& other : { amp, cutoff, vco1, vco2, lfo })
        {
            if (other == c.suffix)
                continue;

            for (int m = 1; m <= 8; ++m)
                EXPECT_EQ (r.ring (m, other), 0.0f) << c.name << ", " << other << " of module " << m;
        }
    }
}

// An offset edit of module 1's VCO1 depth moves every ring once, as the
// engine moves every module; the flush before a module's copy or preset
// save catches the parameter state up with those values and moves no ring.
TEST (ATCoronaHandler, AFlushAfterAnOffsetEditLeavesTheRingsOnTheEnginesValues)
{
    Rings r;
    r.open();
    r.processor->setTAVOEditMode (UlkaAudioProcessor::offsetEditMode);
    r.setMode (offset);
    r.set (1, vco1, 0.3f);

    const auto ringsAt = [&r] (float expected, const char* when)
    {
        for (int m = 1; m <= 8; ++m)
        {
            SCOPED_TRACE (juce::String (when) + ", module " + juce::String (m));
            const auto* engine = r.processor->getVoices()[(size_t) m - 1]->parametersById().at (Rings::id (m, vco1));
            EXPECT_NEAR (engine->target.load(), expected, tolerance);
            EXPECT_NEAR (r.ring (m, vco1), expected, tolerance);
        }
    };
    ringsAt (0.3f, "after the edit");

    r.processor->flushTavoParamChangesToValueTreeState (2);
    pumpMessages();
    ringsAt (0.3f, "after module 2's flush");

    r.processor->createTAVOPresetText (5);
    pumpMessages();
    ringsAt (0.3f, "after module 5's preset text");
}

// Each depth shows on its own knob and on no other knob of the editor; the
// amplitude depth of modules 4 and 5 on the lower and the upper panel.
TEST (ATCoronaHandler, EachDepthLandsOnItsOwnKnobOnly)
{
    for (const int module : { 4, 5 })
    {
        for (const auto& suffix : { amp, cutoff, vco1, vco2, lfo })
        {
            Rings r;
            r.open();
            r.set (module, suffix, -0.6f);

            auto& target = r.knobOf (module, suffix);
            EXPECT_NEAR (target.aftertouchRingAmount, -0.6f, tolerance) << suffix << " of module " << module;

            for (auto* k : r.allKnobs())
            {
                if (k == &target)
                    continue;

                EXPECT_EQ (k->aftertouchRingAmount, 0.0f) << suffix << " of module " << module << " also on " << k->parameterID;
            }
        }
    }

    Rings r;
    r.open();
    EXPECT_EQ (&r.knobOf (4, amp), &r.volumePanels[0]->levelKnobs[3]);
    EXPECT_EQ (&r.knobOf (5, amp), &r.volumePanels[1]->levelKnobs[0]);
}

// Whatever mode the editor opens in, each ring shows its own module's depth.
TEST (ATCoronaHandler, OpeningInAnyModeDrawsEveryRingFromItsOwnDepth)
{
    const juce::String suffixes[] { amp, cutoff, vco1, vco2, lfo };

    for (const int mode : { group, single, offset })
    {
        Rings r;
        for (int s = 0; s < 5; ++s)
            for (int m = 1; m <= 8; ++m)
                r.set (m, suffixes[s], -0.9f + 0.04f * (float) (s * 8 + m));
        r.setMode (mode);

        r.open();
        EXPECT_EQ (r.handler->getEditMode(), mode);

        for (int s = 0; s < 5; ++s)
            for (int m = 1; m <= 8; ++m)
                EXPECT_NEAR (r.ring (m, suffixes[s]), -0.9f + 0.04f * (float) (s * 8 + m), tolerance)
                    << "mode " << mode << ", " << suffixes[s] << " of module " << m;
    }
}

//==============================================================================
// Changes from other threads only reach the rings through the message loop;
// a burst collapses into its last value and, in offset mode, into the whole
// change.
TEST (ATCoronaHandler, ChangesFromOtherThreadsWaitForTheMessageLoop)
{
    Rings r;
    r.open();
    r.setMode (offset);

    std::thread automation ([&r]
    {
        for (int i = 1; i <= 1000; ++i)
            r.set (2, vco1, 0.3f * (float) i / 1000.0f);
    });
    automation.join();

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (r.ring (m, vco1), 0.0f) << "module " << m << " touched before the message loop ran";

    pumpMessages (150);

    for (int m = 1; m <= 8; ++m)
        EXPECT_NEAR (r.ring (m, vco1), 0.3f, tolerance) << "module " << m;
}

TEST (ATCoronaHandler, AMappedControllerOnTheAudioThreadShowsAfterTheMessageLoop)
{
    Rings r;
    r.open();
    auto& depth = r.parameter (Rings::id (6, vco2));
    r.processor->getMidiCCHandler().emplaceMappingAndUpdateTreeState (depth.paramID, { 20, &depth });
    r.processor->getVoices()[5]->midiChannel = 1;

    std::thread audio ([&r]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
        r.processor->processBlock (buffer, midi);
    });
    audio.join();

    ASSERT_NEAR (r.host (6, vco2), 1.0f, tolerance) << "the controller reached the depth";
    EXPECT_EQ (r.ring (6, vco2), 0.0f) << "touched on the audio thread";

    pumpMessages (150);
    EXPECT_NEAR (r.ring (6, vco2), 1.0f, tolerance);
}

// What a mapped controller or automation pays for a ring: no allocation.
TEST (ATCoronaHandler, AChangeOffTheMessageThreadDoesNotAllocate)
{
    Rings r;
    r.open();
    const auto depthId = Rings::id (8, lfo);
    std::size_t allocations = 1;

    std::thread audio ([&]
    {
        ulka::test::AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            r.handler->parameterChanged (depthId, 0.01f * (float) i);
        allocations = counter.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    pumpMessages (150);
    EXPECT_NEAR (r.ring (8, lfo), 0.99f, tolerance);
}

TEST (ATCoronaHandler, AHandlerGoneWithChangesPendingTouchesNoKnob)
{
    Rings r;
    r.open();

    std::thread automation ([&r] { r.set (1, cutoff, 0.8f); });
    automation.join();
    r.handler.reset();

    pumpMessages (150);
    EXPECT_EQ (r.ring (1, cutoff), 0.0f);
}

//==============================================================================
// A front panel and a volume panel as the user sees them: 0.5 on the cutoff
// knob, -0.3 on VCO 1 MOD, and LEVEL 1 pushed to 1.2 by an offset edit,
// which fills the whole travel from the pointer on.
TEST (ATCoronaHandler, RingsReadOnTheKnobs)
{
    Rings r;
    // The panels are not bound here: turn VCO 1 MOD up, as a patch would,
    // so that its negative ring has room below the pointer.
    r.knobOf (1, vco1).setValueNormalised (0.6f);
    r.open();
    r.set (1, cutoff, 0.5f);
    r.set (1, vco1, -0.3f);
    r.set (1, amp, 0.9f);
    r.setMode (offset);
    r.set (2, amp, 0.3f);
    ASSERT_NEAR (r.ring (1, amp), 1.2f, tolerance);

    struct Probe
    {
        const char* name;
        KwJuce_Knob& knob;
        float insetOfWidth; // the ring's radius is h / 2 less this times w, in whole pixels
        float amount;
    };

    // Small knobs carry the ring at 0.38 w in from the edge, large ones at 0.2 w.
    const Probe probes[] {
        { "cutoff", r.knobOf (1, cutoff), 0.2f, 0.5f },
        { "VCO 1 MOD", r.knobOf (1, vco1), 0.38f, -0.3f },
        { "LEVEL 1", r.knobOf (1, amp), 0.2f, 1.2f },
    };

    for (const auto& p : probes)
    {
        const auto image = renderMagnified (p.knob);
        const auto radius = magnification * ((float) p.knob.getHeight() / 2.0f
                                             - (float) (int) (p.insetOfWidth * (float) p.knob.getWidth()));
        const auto from = p.knob.position;
        const auto to = juce::jlimit (0.0f, 1.0f, from + p.amount);
        ASSERT_GT (std::abs (to - from), 0.05f) << p.name;

        EXPECT_TRUE (K::isBlue (K::pixelAt (image, radius, K::degreesOf ((from + to) / 2.0f))))
            << p.name << ": " << K::ringName (K::pixelAt (image, radius, K::degreesOf ((from + to) / 2.0f)));

        // Past the end of the ring (when the travel leaves room) nothing blue.
        const auto beyond = to + (to > from ? 0.08f : -0.08f);
        if (beyond > 0.0f && beyond < 1.0f)
        {
            EXPECT_FALSE (K::isBlue (K::pixelAt (image, radius, K::degreesOf (beyond)))) << p.name;
        }
    }

    // Module 2's cutoff knob has no ring.
    auto& bare = r.knobOf (2, cutoff);
    const auto bareImage = renderComponent (bare);
    EXPECT_EQ (K::countMatching (bareImage, K::isBlue), 0);

    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (r.panel (1).frontPanel), "aftertouch_rings_front_panel.png"));
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (*r.volumePanels[0]), "aftertouch_rings_volume_panel.png"));
}
}
