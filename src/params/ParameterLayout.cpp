/*
 * Builds the host parameter list by appending, in one fixed sequence, the global block, eight
 * per-module blocks, retired per-module slots, the sequencer and delay, per-module commands,
 * reverb and later globals, and finally the version-2 additions. A small builder owns the growing
 * vector and offers one helper per kind of parameter, so each block function is a flat run of
 * calls whose order alone fixes every parameter's position. Retired slots are filled with
 * placeholder parameters so that later positions do not shift. createParameterList checks the
 * total against 753 in debug builds and hands the vector over; createParameterLayout wraps the
 * same list for the value tree state.
 */
#include "params/ParameterLayout.h"

#include "params/KwAudioParameters.h"
#include "params/ParameterSuffix.h"
#include "params/ValueTexts.h"

#include <memory>
#include <utility>
#include <vector>

// The host order of the 753 parameters. A parameter's position here is its
// VST3 parameter ID (the client runs with legacy, index-based IDs), which host
// projects and automation store: never insert, remove or reorder a slot. A
// retired parameter keeps its position as a placeholder; newer parameters go
// to the end.

namespace
{
namespace PS = ParameterSuffix;
namespace VT = kestrow::ValueTexts;

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Module numbers run from 1 to numModules. Four passes in createParameterList loop over this same
// range (module blocks, lock placeholders, commands, curves), so changing it moves every later
// host position.
constexpr int numModules = 8;
// Both the reserve size and the final jassert use this count: 92 globals + 8×67 module slots + 8
// lock placeholders + 57 sequencer and delay + 32 commands + 19 reverb and later globals + 9
// version-2 additions = 753.
constexpr std::size_t numHostParameters = 753;

// Appends parameters in host order. Every parameter gets identifier version 1
// and an empty label unless said otherwise; units live in the value texts.
class LayoutBuilder
{
public:
    // Reserving the full count up front means the vector need not grow during a normal build.
    LayoutBuilder() { list.reserve (numHostParameters); }

    // Every helper goes through here, so the list's size before a call is the host position that
    // the new parameter takes.
    void add (std::unique_ptr<juce::RangedAudioParameter> p) { list.push_back (std::move (p)); }

    // The ID also serves as the display name. Placeholder IDs must still be unique, because the
    // value tree state looks parameters up by ID; this is why the per-module placeholders append
    // the module number.
    void placeholder (const juce::String& id)
    {
        add (std::make_unique<Kw_AudioParameterPlaceholder> (id, 1, id, false));
    }

    // Returns a reference to the new parameter so a caller can set Kw_AudioParameterInt fields on
    // it, as SequencerRhythm and GlobalZoomState do; version defaults to 1, and only the filter
    // tracking curves pass 2.
    Kw_AudioParameterInt& integer (const juce::String& id, const juce::String& name, int minValue, int maxValue,
                                   int defaultValue, int version = 1)
    {
        auto p = std::make_unique<Kw_AudioParameterInt> (id, version, name, minValue, maxValue, defaultValue);
        // The reference is taken before the move empties p. It stays valid if the vector later
        // grows, because the vector holds only the owning pointers, not the parameter objects.
        auto& ref = *p;
        add (std::move (p));
        return ref;
    }

    // min..max with step 0.01 and the library's two-decimal text.
    void stepped (const juce::String& id, const juce::String& name, float minValue, float maxValue, float defaultValue)
    {
        add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, minValue, maxValue, defaultValue));
    }

    // Continuous min..max with its own value texts.
    void continuous (const juce::String& id, const juce::String& name, float minValue, float maxValue,
                     float defaultValue, const VT::FloatTextPair& texts)
    {
        // A NormalisableRange built from only min and max has no interval, so the value is
        // continuous, unlike stepped().
        auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                              juce::NormalisableRange<float> (minValue, maxValue),
                                                              defaultValue,
                                                              juce::AudioParameterFloatAttributes()
                                                                  .withStringFromValueFunction (texts.toText)
                                                                  .withValueFromStringFunction (texts.fromText));
        // bindTo takes the finished parameter, so it can only run after construction and before
        // ownership moves into the list.
        texts.bindTo (*p);
        add (std::move (p));
    }

    // Every toggle defaults to off; version stays 1 except for GlobalLegatoPoramento, which passes
    // 2.
    void toggle (const juce::String& id, const juce::String& name, int version = 1)
    {
        add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, version }, name, false));
    }

    // Uses the project's Kw_AudioParameterBool with the default off; the module locks and the
    // upper/lower solo and mute globals are built this way.
    void metaToggle (const juce::String& id, const juce::String& name)
    {
        add (std::make_unique<Kw_AudioParameterBool> (id, name, false, true));
    }

    // Owned parameters in host order. createParameterList moves this out when it is done, so the
    // builder is not used afterwards.
    ParameterList list;
};

// Builds a module display name; label carries its own leading space, e.g. (3, " VCF Cutoff") gives
// "TAVO 3 VCF Cutoff".
juce::String moduleName (int module, const char* label)
{
    return "TAVO " + juce::String (module) + label;
}

//==============================================================================
// Host indices 0..91. Where older states held a retired global, a placeholder
// keeps the position.
void addGlobalBlock (LayoutBuilder& b)
{
    // Each call takes the next position, so this integer (0..2, default 1) is position 0 and
    // GlobalTune below is position 8.
    b.integer (PS::Keyboard::KeyboardVoiceMode, "Keyboard Voice Mode", 0, 2, 1);
    b.integer (PS::Keyboard::KeyboardUnison, "Keyboard Unison", 0, 1, 0);
    b.integer (PS::Keyboard::KeyboardPolyCycle, "Keyboard Poly Cycle", 0, 1, 0);
    // Position 3, integer 0..7; presetParameterList holds the marker at its entry 3 instead of
    // this ID.
    b.integer (PS::Global::GlobalCyclePosition, "Global Cycle Position", 0, 7, 1);
    b.continuous (PS::Global::GlobalPortamento, "Global Portamento", 0.0f, 5.0f, 0.0f, VT::secondsTexts (0.0f));
    b.integer (PS::Global::GlobalPortamentoSplit, "Global Portamento Split", 0, 2, 1);
    // Position 6 keeps the slot of a retired parameter. The string is only a unique ID and is not
    // interpreted.
    b.placeholder ("fqpo");
    b.integer (PS::Global::GlobalBendRange, "Global Bend Range", 0, 48, 2);
    // Continuous 430..450 Hz, default 440, via the static factory on ParameterLayout.
    b.add (ParameterLayout::createFrequencyParameter (PS::Global::GlobalTune, "Global Tune", 430.0f, 450.0f, 440.0f));
    b.integer (PS::Global::VCO1GlobalFrequency, "VCO1 Global Frequency", 0, 12, 0);
    b.integer (PS::Global::VCO2GlobalFrequency, "VCO2 Global Frequency", 0, 12, 0);
    // Upper amp is position 11 and lower amp position 12; both are stepped 0..1 and default to
    // full.
    b.stepped (PS::Global::UpperModuleAmp, "Upper Module Amp", 0.0f, 1.0f, 1.0f);
    b.stepped (PS::Global::LowerModuleAmp, "Lower Module Amp", 0.0f, 1.0f, 1.0f);

    // Seven placeholders at positions 13..19; the order of the loop is the order of the slots.
    for (const char* id : { "tavoCopy", "tavoPaste", "undo", "redo", "uiScale", "zoom", "zoomedTavo" })
        b.placeholder (id);

    b.toggle (PS::Keyboard::KeyboardSplit, "Keyboard Split");
    // Range 36..84, default 60.
    b.integer (PS::Keyboard::KeyboardSplitPosition, "Keyboard Split Position", 36, 84, 60);
    b.integer (PS::Global::EditMode, "Edit Mode", 0, 2, 1);
    b.toggle (PS::Keyboard::DrumMode, "Drum Mode");
    // Position 24, another retired slot.
    b.placeholder ("oscTune");
    b.stepped (PS::Global::GlobalDetune, "Global Detune", 0.0f, 1.0f, 0.0f);
    b.add (ParameterLayout::createFrequencyParameter (PS::Global::GlobalVibratoRate, "Global Vibrato Rate", 0.1f, 12.0f, 5.0f));
    b.stepped (PS::Global::GlobalVibratoAmount, "Global Vibrato Amount", 0.0f, 1.0f, 0.0f);
    b.integer (PS::Global::GlobalVibratoSplit, "Global Vibrato Split", 0, 2, 1);

    // Retired globals; their slots keep the numbering of older projects.
    for (const char* id : { "kP_GlobalVCO1Freq", "kP_GlobalVCO2Freq", "kP_GlobalVCFCutoff", "kP_GlobalVCFRes",
                            "kP_GlobalVCFVel", "kP_GlobalVCFKey", "kP_GlobalVCO1PW", "kP_GlobalVCO2PW",
                            "kP_GlobalVCO1Mix", "kP_GlobalVCO2Mix", "kP_GlobalVCO1Mod", "kP_GlobalVCO2Mod",
                            "kP_GlobalVCO1ModSource", "kP_GlobalVCO2ModSource", "kP_GlobalSync", "kP_GlobalVCFMode",
                            "kP_GlobalVCFModSource", "kP_GlobalVCFModDepth", "kP_GlobalENV1A", "kP_GlobalENV1D",
                            "kP_GlobalENV1S", "kP_GlobalENV2A", "kP_GlobalENV2D", "kP_GlobalENV2S",
                            "kP_GlobalLFORate", "kP_GlobalVCAVelocity" })
        b.placeholder (id);

    // Position 55, between the two retired runs (29..54 and 56..91). It is the only global here
    // built with the library's AudioParameterInt directly rather than integer(), and its range
    // -1..1 lets it go negative.
    b.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { PS::Global::GlobalOctaveShift, 1 },
                                                      "Global Octave Shift", -1, 1, 0));

    // 36 placeholders at positions 56..91, closing the global block.
    for (const char* id : { "kP_GlobalBandpass", "kP_GlobalVCFType", "kP_GlobalVCO2V", "kP_GlobalVCO3MX",
                            "kP_GlobalVCO3V", "kP_GlobalVCO3FQ", "kP_GlobalVCO3EXT", "kP_GlobalLFOSY",
                            "kP_GlobalLFOWV", "kP_GlobalLFOINT", "kP_GlobalLFOPH", "kP_GlobalVCO3LFOMODE",
                            "kP_GlobalVCO3ENVSOURCE", "kP_GlobalVCO3WAVEOUT", "kP_GlobalVCFVELFUNC", "kP_GlobalVCFKEYFUNC",
                            "kP_GlobalPressureAmount", "kP_GlobalPressureDest", "kP_GlobalVCFRESVEL", "kP_GlobalVCFMODEVEL",
                            "kP_GlobalVCO1MODVEL", "kP_GlobalVCO2MODVEL", "kP_GlobalENV1VEL", "kP_GlobalENV2VEL",
                            "kP_GlobalVCO3Intro", "kP_GlobalVCO3Retrigger", "kP_GlobalAmpVelocity", "kP_GlobalAmpPressureTrim",
                            "kP_GlobalV1MPressureTrim", "kP_GlobalV2MPressureTrim", "kP_GlobalLFORatePressureTrim",
                            "kP_GLOBALLFOSYNCRATE", "kP_GLOBALLFOSYNCINTRO", "kP_GLOBALVCO3SYNCFREQ",
                            "kP_GLOBALVCO3SYNCINTRO", "kP_GLOBALVCO3LFOFREQ" })
        b.placeholder (id);
}

//==============================================================================
// The 67 slots of one module, in the per-module order of older stored states
// (without the filter tracking curve, which came later and sits at the end).
void addModuleBlock (LayoutBuilder& b, int n)
{
    namespace T = PS::TAVO;
    using P = ParameterLayout;
    // Module IDs come out as voice<n><suffix>; e.g. n = 2 with LFOSYNC gives voice2lfosync.
    const auto id = [n] (const juce::String& suffix) { return PS::moduleParameterId (n, suffix); };
    const auto name = [n] (const char* label) { return moduleName (n, label); };
    // Module n's 67 slots start at host position 92 + 67 × (n - 1): module 1 at 92, module 8 at
    // 561, ending at 627.
    const auto number = juce::String (n);

    // Slot 0 of the block; the module number keeps the placeholder ID unique across the eight
    // blocks.
    b.placeholder ("tavo" + number);
    b.stepped (id (T::vco1freq), name (" VCO1 Frequency"), -24.0f, 24.0f, 0.0f);
    b.stepped (id (T::vco2freq), name (" VCO2 Frequency"), -24.0f, 24.0f, 0.0f);
    b.add (P::createPercentageParameter (id (T::vco1pulse), name (" VCO1 Pulse Width")));
    b.add (P::createPercentageParameter (id (T::vco2pulse), name (" VCO2 Pulse Width")));
    b.add (P::createMixParameter (id (T::vco1mix), name (" VCO1 Mix"), "Saw", "Square"));
    b.add (P::createMixParameter (id (T::vco2mix), name (" VCO2 Mix"), "Saw", "Square"));
    b.add (P::createMixParameter (id (T::vco1mod), name (" VCO1 Modulation"), "Frequency", "Pulse Width"));
    b.add (P::createMixParameter (id (T::vco2mod), name (" VCO2 Modulation"), "Frequency", "Pulse Width"));
    b.integer (id (T::vco1modsource), name (" VCO1 Modulation Source"), 0, 2, 0);
    b.integer (id (T::vco2modsource), name (" VCO2 Modulation Source"), 0, 2, 0);
    b.toggle (id (T::oscsync), name (" VCO Sync"));
    // Slot 12, so module 3's cutoff is host position 92 + 134 + 12 = 238.
    b.add (P::createFilterCutoffParameter (id (T::vcfcutoff), name (" VCF Cutoff")));
    b.stepped (id (T::vcfresonance), name (" VCF Resonance"), 0.0f, 1.0f, 0.0f);
    b.stepped (id (T::vcfvelocity), name (" VCF Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::vcfkeyscale), name (" VCF Keyscale"), -1.0f, 1.0f, 0.0f);
    b.add (P::createPanParameter (id (T::vcfmode), name (" VCF Mode"), 0.0f));
    b.integer (id (T::vcfmodsource), name (" VCF Modulation Source"), 0, 2, 0);
    b.add (P::createMixParameter (id (T::vcfmoddepth), name (" VCF Modulation Depth"), "Negative", "Positive"));
    b.add (P::createTimeBaseParameter (id (T::env1attack), name (" ENV1 Attack"), 0.0f, 2.2f, 0.0f, 3));
    b.add (P::createTimeBaseParameter (id (T::env1decay), name (" ENV1 Decay"), 0.0f, 4.5f, 0.0f, 3));
    b.add (P::createLevelParameter (id (T::env1sustain), name (" ENV1 Sustain"), 1.0f));
    b.add (P::createTimeBaseParameter (id (T::env2attack), name (" ENV2 Attack"), 0.0f, 2.2f, 0.0f, 3));
    b.add (P::createTimeBaseParameter (id (T::env2decay), name (" ENV2 Decay"), 0.0f, 4.5f, 0.0f, 3));
    b.add (P::createLevelParameter (id (T::env2sustain), name (" ENV2 Sustain"), 1.0f));
    b.add (P::createFrequencyParameter (id (T::lforate), name (" LFO Rate"), 0.1f, 12.0f, 2.0f));
    b.stepped (id (T::VCO1V), name (" VCO1 Velocity"), -1.0f, 1.0f, 0.0f);
    b.add (P::createPanParameter (id (T::pan), name (" Pan"), 0.5f));
    b.add (P::createLevelParameter (id (T::master), name (" Amp"), 0.7f));
    b.toggle (id (T::Mute), name (" Mute"));
    b.toggle (id (T::Solo), name (" Solo"));
    b.toggle (id (T::Bandpass), name (" Bandpass"));
    // Slot 32 keeps a retired per-module position; like slot 0, it is numbered per module.
    b.placeholder ("vcfTypePlaceholder" + number);
    b.stepped (id (T::VCO2V), name (" VCO2 Velocity"), -1.0f, 1.0f, 0.0f);
    b.add (P::createMixParameter (id (T::VCO3MX), name (" VCO3 Mix"), "VCO3 Wave", "Noise"));
    b.stepped (id (T::VCO3V), name (" VCO3 Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::VCO3FQ), name (" VCO3 Frequency"), -24.0f, 24.0f, 0.0f);
    b.integer (id (T::VCO3EXT), name (" VCO3 Modulation Source"), 0, 1, 0);
    b.toggle (id (T::LFOSYNC), name (" LFO Sync"));
    b.integer (id (T::LFOWV), name (" LFO Shape"), 0, 5, 0);
    // Intro times take time base 1 and 0..10 s, while the envelope stages above take time base 3.
    b.add (P::createTimeBaseParameter (id (T::LFOINT), name (" LFO Intro"), 0.0f, 10.0f, 0.0f, 1));
    b.toggle (id (T::LFORetrigger), name (" LFO Retrigger"));
    b.integer (id (T::VCO3LFOMODE), name (" VCO3 LFO Mode"), 0, 2, 0);
    b.integer (id (T::VCO3ENVSOURCE), name (" VCO3 Modulation Source"), 0, 2, 1);
    b.integer (id (T::VCO3WAVEOUT), name (" VCO3 Wave Shape"), 0, 2, 0);
    b.stepped (id (T::VCFVELFUNC), name (" Filter Cutoff Velocity Function"), 0.0f, 17.0f, 9.0f);
    // Slot 46 is the last slot before the index where tavoParameterList inserts vcfkeyscalecurve.
    // From the next call on, a parameter's slot here is its list index minus one.
    b.integer (id (T::vcfkeyscalecentre), name (" VCF Filter Track Centre"), 0, 127, 64);
    // Slot 47, matching index 48 of tavoParameterList.
    b.stepped (id (T::PRESSUREAMOUNT), name (" Aftertouch VCF Cutoff"), -1.0f, 1.0f, 0.0f);
    b.integer (id (T::PRESSUREDEST), name (" Aftertouch Destination"), 0, 4, 0);
    b.stepped (id (T::VCFRESVEL), name (" Filter Resonance Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::VCFMODEVEL), name (" Filter Mode Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::VCO1MODVEL), name (" VCO1 Mod Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::VCO2MODVEL), name (" VCO2 Mod Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::ENV1VEL), name (" Env 1 Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::ENV2VEL), name (" Env 2 Velocity"), -1.0f, 1.0f, 0.0f);
    b.add (P::createTimeBaseParameter (id (T::VCO3Intro), name (" VCO3 Intro"), 0.0f, 10.0f, 0.0f, 1));
    b.toggle (id (T::VCO3Retrigger), name (" VCO3 Retrigger"));
    b.stepped (id (T::AmpVelocity), name (" Amp Velocity"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::AmpPressureTrim), name (" Aftertouch Amp"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::V1MPressureTrim), name (" Aftertouch VCO1 Mod"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::V2MPressureTrim), name (" Aftertouch VCO2 Mod"), -1.0f, 1.0f, 0.0f);
    b.stepped (id (T::LFORatePressureTrim), name (" Aftertouch LFO Rate"), -1.0f, 1.0f, 0.0f);
    b.add (P::createSyncFrequencyParameter (id (T::LFOSYNCRATE), name (" LFO Rate")));
    b.add (P::createSyncLfoIntroParameter (id (T::LFOSYNCINTRO), name (" LFO Intro Sync")));
    b.add (P::createSyncFrequencyParameter (id (T::VCO3SYNCFREQ), name (" VCO3 Frequency Sync")));
    b.add (P::createSyncLfoIntroParameter (id (T::VCO3SYNCINTRO), name (" VCO3 LFO Intro")));
    // Slot 66, the last. A new per-module parameter goes at the end of createParameterList
    // instead, as the filter tracking curve does.
    b.add (P::createFrequencyParameter (id (T::VCO3LFOFREQ), name (" VCO3 LFO Frequency"), 0.1f, 12.0f, 2.0f));
}

//==============================================================================
void addSequencerAndDelay (LayoutBuilder& b)
{
    namespace S = PS::Sequencer;
    namespace D = PS::Delay;

    // The sequencer starts at host 636; SequencerOn and SequencerDawSync are integers 0..1 rather
    // than toggles.
    b.integer (S::SequencerOn, "Sequencer On", 0, 1, 0);
    b.integer (S::SequencerDawSync, "Sequencer Daw Sync", 0, 1, 0);

    // The pointer tables let the loops below pick step k's constant by index. The steps are
    // grouped by kind, so notes take 638..645, gates 646..653 and velocities 654..661.
    const juce::String* const notes[] { &S::Sequencer1, &S::Sequencer2, &S::Sequencer3, &S::Sequencer4,
                                        &S::Sequencer5, &S::Sequencer6, &S::Sequencer7, &S::Sequencer8 };
    const juce::String* const gates[] { &S::Sequencer1Gate, &S::Sequencer2Gate, &S::Sequencer3Gate, &S::Sequencer4Gate,
                                        &S::Sequencer5Gate, &S::Sequencer6Gate, &S::Sequencer7Gate, &S::Sequencer8Gate };
    const juce::String* const velos[] { &S::Sequencer1Velo, &S::Sequencer2Velo, &S::Sequencer3Velo, &S::Sequencer4Velo,
                                        &S::Sequencer5Velo, &S::Sequencer6Velo, &S::Sequencer7Velo, &S::Sequencer8Velo };

    // Notes 0..127, default 60; the names run from Sequencer 1 to 8 because step starts at zero.
    for (int step = 0; step < 8; ++step)
        b.integer (*notes[step], "Sequencer " + juce::String (step + 1), 0, 127, 60);

    for (int step = 0; step < 8; ++step)
        b.stepped (*gates[step], "Sequencer " + juce::String (step + 1) + " Gate", 0.0f, 1.0f, 0.5f);

    for (int step = 0; step < 8; ++step)
        b.integer (*velos[step], "Sequencer " + juce::String (step + 1) + " Velo", 0, 127, 64);

    // Swing exists only for the even steps, at hosts 662..665.
    b.stepped (S::Sequencer2Swing, "Sequencer 2 Swing", 0.0f, 1.0f, 0.5f);
    b.stepped (S::Sequencer4Swing, "Sequencer 4 Swing", 0.0f, 1.0f, 0.5f);
    b.stepped (S::Sequencer6Swing, "Sequencer 6 Swing", 0.0f, 1.0f, 0.5f);
    b.stepped (S::Sequencer8Swing, "Sequencer 8 Swing", 0.0f, 1.0f, 0.5f);
    b.add (ParameterLayout::createSequencerRateParameter (S::SequencerRate, "Sequencer Rate"));
    b.integer (S::SequencerSteps, "Sequencer Steps", 1, 8, 8);
    b.integer (S::SequencerStart, "Sequencer Start", 1, 8, 1);
    b.integer (S::SequencerSet, "Sequencer Set", 0, 2, 1);
    b.integer (S::SequencerHold, "Sequencer Hold", 0, 2, 0);
    // Position 671 keeps a retired sequencer slot.
    b.placeholder ("seqGate");
    b.integer (S::SequencerOutput, "Sequencer Output", 0, 1, 0);
    b.integer (S::SequencerStartTavo, "Sequencer Start Tavo", 1, 8, 1);

    {
        // Built by hand because integer() takes no value texts; the texts are bound after
        // construction, as in continuous().
        const auto texts = VT::sequencerModeTexts (0);
        auto p = std::make_unique<Kw_AudioParameterInt> (S::SequencerMode, 1, "Sequencer Mode", 0, 4, 0,
                                                         juce::String(), texts.toText, texts.fromText);
        texts.bindTo (*p);
        b.add (std::move (p));
    }

    // Position 675, integer 0..14. In the layout, metaFlag is set on this parameter alone.
    b.integer (S::SequencerRhythm, "Sequencer Rhythm", 0, 14, 0).metaFlag = true;
    b.integer (S::SequencerOctaves, "Sequencer Octaves", 1, 6, 1);
    b.toggle (S::SequencerGatesReset, "Sequencer Gates Reset");
    b.toggle (S::SequencerVelosReset, "Sequencer Velos Reset");
    b.toggle (S::SequencerSwingReset, "Sequencer Swing Reset");

    // The delay occupies 680..692, in the same order as presetParameterList entries 144..156.
    b.integer (D::DelayBypass, "FX Bypass", 0, 1, 0);
    // Free times run 0.01..1 s, default 0.2, with time base 1.
    b.add (ParameterLayout::createTimeBaseParameter (D::DelayTimeLeft, "Delay Time Left", 0.01f, 1.0f, 0.2f, 1));
    b.add (ParameterLayout::createTimeBaseParameter (D::DelayTimeRight, "Delay Time Right", 0.01f, 1.0f, 0.2f, 1));
    b.stepped (D::DelayFeedback, "Delay Feedback", 0.0f, 1.0f, 0.7f);
    b.stepped (D::DelayMix, "Delay Mix", 0.0f, 1.0f, 0.45f);
    b.stepped (D::DelayLFODepth, "Delay LFO Depth", 0.0f, 0.25f, 0.2f);
    b.stepped (D::DelayLFORate, "Delay LFO Rate", 0.05f, 7.0f, 0.1f);
    b.integer (D::DelaySync, "Delay Sync", 0, 1, 0);
    b.integer (D::DelayCrossover, "Delay Crossover", 0, 1, 0);
    b.integer (D::DelaySplit, "Delay Split", 0, 2, 1);
    b.add (ParameterLayout::createSyncDelayTimeParameter (D::DelayTimeLeftSynced, "Delay Time Left Synced"));
    b.add (ParameterLayout::createSyncDelayTimeParameter (D::DelayTimeRightSynced, "Delay Time Right Synced"));
    b.stepped (D::DelayHighpass, "Delay Highpass", 0.0f, 1.0f, 0.0f);
}

// Copy and paste are commands rather than states, so their text always reads "On".
void addModuleCommands (LayoutBuilder& b, int n)
{
    namespace T = PS::TAVO;

    // Captures the builder by reference and n by copy; each call fetches fresh constant texts for
    // its own parameter.
    const auto command = [&b, n] (const juce::String& suffix, const char* label)
    {
        const auto texts = VT::constantOnTexts();
        // A library bool with default off, so copy and paste still take a position and an ID like
        // any state parameter.
        b.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { PS::moduleParameterId (n, suffix), 1 },
                                                           moduleName (n, label), false, juce::String(),
                                                           texts.toText, texts.fromText));
    };

    // Per module the order is copy, paste, lock, zoom, so module n's copy sits at host 693 + 4 ×
    // (n - 1); e.g. module 2's copy is at 697.
    command (T::copy, " Copy");
    command (T::paste, " Paste");
    b.metaToggle (PS::moduleParameterId (n, T::lock), moduleName (n, " Lock"));
    b.toggle (PS::moduleParameterId (n, T::zoom), moduleName (n, " Zoom"));
}

void addReverbAndLaterGlobals (LayoutBuilder& b)
{
    namespace R = PS::Reverb;
    namespace G = PS::Global;

    // The reverb fills 725..732.
    b.integer (R::MatrixReverbSplit, "Matrix Reverb Split", 0, 2, 1);
    b.continuous (R::MatrixReverbPreDelay, "Matrix Reverb Pre Delay", 0.0f, 1.0f, 0.1f, VT::secondsTexts (0.1f));
    b.stepped (R::MatrixReverbSize, "Matrix Reverb Size", 0.0f, 1.0f, 0.2f);
    b.stepped (R::MatrixReverbDecay, "Matrix Reverb Decay", 0.0f, 1.0f, 0.5f);
    b.stepped (R::MatrixReverbModFrequency, "Matrix Reverb Mod Frequency", 0.05f, 5.0f, 1.0f);
    b.stepped (R::MatrixReverbModDepth, "Matrix Reverb Mod Depth", 0.0f, 1.0f, 0.3f);
    b.stepped (R::MatrixReverbDamping, "Matrix Reverb Damping", -1.0f, 1.0f, 0.0f);
    b.stepped (R::MatrixReverbMix, "Matrix Reverb Mix", 0.0f, 1.0f, 0.2f);

    // Which module the editor shows zoomed: view state, not for automation.
    b.integer (G::GlobalZoomState, "Global Zoom State", 0, 8, 0).automatableFlag = false;
    // Positions 734 onward; GlobalZoomState above is 733.
    b.stepped (G::GlobalVintage, "Global Vintage", 0.0f, 1.0f, 0.0f);
    // Stepped 0..200, default 120.
    b.stepped (G::GlobalTempo, "Global Tempo", 0.0f, 200.0f, 120.0f);
    // Positions 736..739 are meta toggles; the two locks after them, at 740 and 741, are plain
    // toggles.
    b.metaToggle (G::UpperModuleSolo, "Upper Module Solo");
    b.metaToggle (G::LowerModuleSolo, "Lower Module Solo");
    b.metaToggle (G::UpperModuleMute, "Upper Module Mute");
    b.metaToggle (G::LowerModuleMute, "Lower Module Mute");
    b.toggle (G::UpperModuleLock, "Upper Module Lock");
    b.toggle (G::LowerModuleLock, "Lower Module Lock");
    b.integer (G::GlobalReferenceTone, "Global Reference Tone", 0, 1, 0);
    // Position 743. It is a sequencer ID but sits here, after the later globals.
    b.integer (PS::Sequencer::SequencerScale, "Sequencer Scale", 0, 48, 0);
}
} // namespace

// The value tree state's layout constructor takes ownership by moving each pointer out of list,
// which is then discarded.
juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::createParameterLayout()
{
    auto list = createParameterList();
    return { list.begin(), list.end() };
}

// The call order below is the host order, and createParameterLayout relies on it.
std::vector<std::unique_ptr<juce::RangedAudioParameter>> ParameterLayout::createParameterList()
{
    LayoutBuilder b;

    // Positions 0..91.
    addGlobalBlock (b);

    // Positions 92..627; the lock placeholders that follow take 628..635.
    for (int n = 1; n <= numModules; ++n)
        addModuleBlock (b, n);

    // Retired per-module slots, kept for the numbering.
    for (int n = 1; n <= numModules; ++n)
        b.placeholder ("kP_lock" + juce::String (n));

    // Positions 636..692.
    addSequencerAndDelay (b);

    // Positions 693..724.
    for (int n = 1; n <= numModules; ++n)
        addModuleCommands (b, n);

    // Positions 725..743.
    addReverbAndLaterGlobals (b);

    // Version 2: added after the first release.
    for (int n = 1; n <= numModules; ++n)
        b.integer (PS::moduleParameterId (n, PS::TAVO::vcfkeyscalecurve), "Filter Tracking Curve", 0, 1, 0, 2);

    // Position 752, the last slot. The eight curves before it, with identifier version 2, are
    // 744..751 (module n at 743 + n).
    b.toggle (PS::Global::GlobalLegatoPoramento, "Legato Portamento", 2);

    // jassert fires only in debug builds, so a debug run is the only check that the count still
    // matches after a layout change.
    jassert (b.list.size() == numHostParameters);
    // std::move is needed here: b.list is a member, not a local, so a plain return would try to
    // copy a vector of unique_ptr, which does not compile.
    return std::move (b.list);
}
