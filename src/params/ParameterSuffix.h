/*
 * Declares every parameter ID string as an inline constant grouped by section, plus fixed ordered
 * lists that map positions in stored data to those IDs. ParameterLayout.cpp passes the global
 * constants straight to its parameter helpers and joins the TAVO suffixes with a module number
 * through moduleParameterId, which is defined in ParameterSuffix.cpp. Each list keeps its own
 * sequence and may hold the marker, repeats or bare suffixes. So a position in one list says
 * nothing about the host position of the same ID, and code must not assume the lists and the host
 * order line up.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The parameter ID vocabulary: one constant per global parameter ID or
// module-parameter suffix, the marker "deactivated", and the six fixed ID lists.
//
// These texts are written into patch files, host state, presets and the MIDI
// CC map, so every value here is part of the stored-data format. Never change
// one; IDs are compared exactly and case-sensitively.
//
// Representation: every constant is an `inline const juce::String`, every list
// an `inline const std::array<juce::String, N>` defined below its constants.
// Inline variables are initialised in each unit in the order they appear, and
// before anything that a unit defines after including this header, so the
// constants and lists are ready even inside another unit's static initialiser.
// List entries are juce::String, so `entry == ParameterSuffix::deactivated`
// compares texts, never pointers.
//
// A global parameter's ID is the value of its constant ("GlobalTune").
// A module parameter's ID is "voice" + module number 1-8 + suffix: use
// ParameterSuffix::moduleParameterId (3, ParameterSuffix::TAVO::vcfcutoff)
// -> "voice3vcfcutoff".
namespace ParameterSuffix
{
// Stands in a list to keep a position that names no parameter. Readers that
// address parameters skip it; positional readers keep its position.
inline const juce::String deactivated { "deactivated" };

// Per-module suffixes. Values equal the names except vco1freq, vco2freq,
// LFOSYNC (lower case "lfosync"), Mute and Solo. vcavelocity, VCFType and
// VCFKEYFUNC name no parameter and stand in no list.
namespace TAVO
{
    // Host slot 1 of each module block; for module 4 the ID reads voice4vco1frequency, not
    // voice4vco1freq.
    inline const juce::String vco1freq { "vco1frequency" };
    inline const juce::String vco2freq { "vco2frequency" };
    // Slots 3 and 4, built by the percentage factory (0..1, default 0.5).
    inline const juce::String vco1pulse { "vco1pulse" };
    inline const juce::String vco2pulse { "vco2pulse" };
    // Slots 5..8 (the two mixes, then the two mods) all use the mix factory, each with its own
    // pair of side labels.
    inline const juce::String vco1mix { "vco1mix" };
    inline const juce::String vco2mix { "vco2mix" };
    inline const juce::String vco1mod { "vco1mod" };
    inline const juce::String vco2mod { "vco2mod" };
    // Slots 9 and 10, integers 0..2, default 0.
    inline const juce::String vco1modsource { "vco1modsource" };
    inline const juce::String vco2modsource { "vco2modsource" };
    // Slot 11, a plain toggle.
    inline const juce::String oscsync { "oscsync" };
    // Slot 12; module 1's cutoff is host position 104 and module 8's is 573.
    inline const juce::String vcfcutoff { "vcfcutoff" };
    inline const juce::String vcfresonance { "vcfresonance" };
    inline const juce::String vcfvelocity { "vcfvelocity" };
    inline const juce::String vcfkeyscale { "vcfkeyscale" };
    // Slot 46 in the host block and index 46 in tavoParameterList: the last position where the two
    // agree.
    inline const juce::String vcfkeyscalecentre { "vcfkeyscalecentre" };
    // Index 47 in tavoParameterList but absent from the 67-slot block. It is created last, with
    // identifier version 2, at host 743 + module number; e.g. voice1vcfkeyscalecurve is at 744.
    inline const juce::String vcfkeyscalecurve { "vcfkeyscalecurve" };
    // Slot 16, built with the pan factory at default 0.
    inline const juce::String vcfmode { "vcfmode" };
    inline const juce::String vcfmodsource { "vcfmodsource" };
    inline const juce::String vcfmoddepth { "vcfmoddepth" };
    // Envelope stages fill slots 19..24: attacks 0..2.2 s, decays 0..4.5 s, both with time base 3;
    // the sustains use the level factory at default 1.
    inline const juce::String env1attack { "env1attack" };
    inline const juce::String env1decay { "env1decay" };
    inline const juce::String env1sustain { "env1sustain" };
    inline const juce::String env2attack { "env2attack" };
    inline const juce::String env2decay { "env2decay" };
    inline const juce::String env2sustain { "env2sustain" };
    // Slot 25, free rate 0.1..12 Hz, default 2; the synced rate is LFOSYNCRATE.
    inline const juce::String lforate { "lforate" };
    inline const juce::String vcavelocity { "vcavelocity" };
    // Slot 27, pan factory at default 0.5; master is slot 28, level factory at default 0.7.
    inline const juce::String pan { "pan" };
    inline const juce::String master { "master" };
    // Slot 31, a plain toggle. It sits just before slot 32, which is a numbered placeholder in the
    // host block and the marker in tavoParameterList.
    inline const juce::String Bandpass { "Bandpass" };
    inline const juce::String VCFType { "VCFType" };
    // Slot 26. VCO2V is slot 33, after the placeholder, so the two velocities are not adjacent.
    inline const juce::String VCO1V { "VCO1V" };
    inline const juce::String VCO2V { "VCO2V" };
    // Slot 34, a mix between the VCO3 wave and noise.
    inline const juce::String VCO3MX { "VCO3MX" };
    inline const juce::String VCO3V { "VCO3V" };
    inline const juce::String VCO3FQ { "VCO3FQ" };
    // Slot 37, integer 0..1.
    inline const juce::String VCO3EXT { "VCO3EXT" };
    // Slot 38; stored as voice<n>lfosync, e.g. voice5lfosync.
    inline const juce::String LFOSYNC { "lfosync" };
    inline const juce::String LFOWV { "LFOWV" };
    inline const juce::String LFOINT { "LFOINT" };
    inline const juce::String LFORetrigger { "LFORetrigger" };
    inline const juce::String VCO3LFOMODE { "VCO3LFOMODE" };
    inline const juce::String VCO3ENVSOURCE { "VCO3ENVSOURCE" };
    inline const juce::String VCO3WAVEOUT { "VCO3WAVEOUT" };
    // Slot 45, stepped 0..17, default 9.
    inline const juce::String VCFVELFUNC { "VCFVELFUNC" };
    inline const juce::String VCFKEYFUNC { "VCFKEYFUNC" };
    // Slot 47 in the host block but index 48 in tavoParameterList; from here on, each host slot is
    // the list index minus one.
    inline const juce::String PRESSUREAMOUNT { "PRESSUREAMOUNT" };
    // Slot 48, integer 0..4, default 0.
    inline const juce::String PRESSUREDEST { "PRESSUREDEST" };
    inline const juce::String VCFRESVEL { "VCFRESVEL" };
    inline const juce::String VCFMODEVEL { "VCFMODEVEL" };
    inline const juce::String VCO1MODVEL { "VCO1MODVEL" };
    inline const juce::String VCO2MODVEL { "VCO2MODVEL" };
    inline const juce::String ENV1VEL { "ENV1VEL" };
    inline const juce::String ENV2VEL { "ENV2VEL" };
    // Slot 55, intro 0..10 s with time base 1; VCO3Retrigger at 56 is a toggle.
    inline const juce::String VCO3Intro { "VCO3Intro" };
    inline const juce::String VCO3Retrigger { "VCO3Retrigger" };
    inline const juce::String AmpVelocity { "AmpVelocity" };
    inline const juce::String AmpPressureTrim { "AmpPressureTrim" };
    inline const juce::String V1MPressureTrim { "V1MPressureTrim" };
    inline const juce::String V2MPressureTrim { "V2MPressureTrim" };
    inline const juce::String LFORatePressureTrim { "LFORatePressureTrim" };
    // Slots 62 and 64 (this and VCO3SYNCFREQ) use the sync-frequency factory; LFOSYNCINTRO and
    // VCO3SYNCINTRO at 63 and 65 use the intro factory.
    inline const juce::String LFOSYNCRATE { "LFOSYNCRATE" };
    inline const juce::String LFOSYNCINTRO { "LFOSYNCINTRO" };
    inline const juce::String VCO3SYNCFREQ { "VCO3SYNCFREQ" };
    inline const juce::String VCO3SYNCINTRO { "VCO3SYNCINTRO" };
    // Slot 66, the last of the block, and index 67, the last of tavoParameterList.
    inline const juce::String VCO3LFOFREQ { "VCO3LFOFREQ" };
    // Outside the 67-slot block: copy, paste, lock and zoom are created per module after the
    // delay, in that order, starting at host 693 + 4 × (n - 1).
    inline const juce::String copy { "copy" };
    inline const juce::String paste { "paste" };
    // Built as a meta toggle, unlike zoom, which is a plain toggle.
    inline const juce::String lock { "lock" };
    inline const juce::String zoom { "zoom" };
    // Slot 29; with Solo at slot 30, the lower-case value gives IDs such as voice1mute and
    // voice1solo.
    inline const juce::String Mute { "mute" };
    inline const juce::String Solo { "solo" };

    // The module parameters in the per-module order of older stored states,
    // with vcfkeyscalecurve added at 47; "deactivated" at 0 and 32.
    // copy, paste, lock and zoom are not in it.
    inline const std::array<juce::String, 68> tavoParameterList {
        deactivated, vco1freq, vco2freq, vco1pulse, vco2pulse, vco1mix, vco2mix, vco1mod, vco2mod,
        vco1modsource, vco2modsource, oscsync, vcfcutoff, vcfresonance, vcfvelocity, vcfkeyscale,
        vcfmode, vcfmodsource, vcfmoddepth, env1attack, env1decay, env1sustain, env2attack,
        env2decay, env2sustain, lforate, VCO1V, pan, master, Mute, Solo, Bandpass,
        deactivated, VCO2V, VCO3MX, VCO3V, VCO3FQ, VCO3EXT, LFOSYNC, LFOWV, LFOINT, LFORetrigger,
        VCO3LFOMODE, VCO3ENVSOURCE, VCO3WAVEOUT, VCFVELFUNC, vcfkeyscalecentre, vcfkeyscalecurve,
        PRESSUREAMOUNT, PRESSUREDEST, VCFRESVEL, VCFMODEVEL, VCO1MODVEL, VCO2MODVEL, ENV1VEL,
        ENV2VEL, VCO3Intro, VCO3Retrigger, AmpVelocity, AmpPressureTrim, V1MPressureTrim,
        V2MPressureTrim, LFORatePressureTrim, LFOSYNCRATE, LFOSYNCINTRO, VCO3SYNCFREQ,
        VCO3SYNCINTRO, VCO3LFOFREQ
    };
}

namespace Global
{
    // Host position 22 and presetParameterList entry 22; integer 0..2, default 1.
    inline const juce::String EditMode { "EditMode" };
    // Host positions 9 and 10 with VCO2GlobalFrequency, both integers 0..12.
    inline const juce::String VCO1GlobalFrequency { "VCO1GlobalFrequency" };
    inline const juce::String VCO2GlobalFrequency { "VCO2GlobalFrequency" };
    // Host 4, continuous 0..5 s with seconds texts, default 0.
    inline const juce::String GlobalPortamento { "GlobalPortamento" };
    inline const juce::String GlobalPortamentoSplit { "GlobalPortamentoSplit" };
    // Host 26, frequency factory 0.1..12 Hz, default 5.
    inline const juce::String GlobalVibratoRate { "GlobalVibratoRate" };
    inline const juce::String GlobalVibratoAmount { "GlobalVibratoAmount" };
    inline const juce::String GlobalVibratoSplit { "GlobalVibratoSplit" };
    // Host 25, stepped 0..1.
    inline const juce::String GlobalDetune { "GlobalDetune" };
    // Host 742, integer 0..1; it appears in none of the fixed lists.
    inline const juce::String GlobalReferenceTone { "GlobalReferenceTone" };
    // Host 55, range -1..1, made with the library's AudioParameterInt rather than the project's
    // integer type; it is also presetParameterList entry 55.
    inline const juce::String GlobalOctaveShift { "GlobalOctaveShift" };
    // Host 7, integer 0..48, default 2.
    inline const juce::String GlobalBendRange { "GlobalBendRange" };
    // Host 8, continuous 430..450 Hz, default 440.
    inline const juce::String GlobalTune { "GlobalTune" };
    // Hosts 736..739 take the solos, then the mutes, upper before lower; all four are meta
    // toggles.
    inline const juce::String UpperModuleSolo { "UpperModuleSolo" };
    inline const juce::String LowerModuleSolo { "LowerModuleSolo" };
    inline const juce::String UpperModuleMute { "UpperModuleMute" };
    inline const juce::String LowerModuleMute { "LowerModuleMute" };
    // Hosts 740 and 741, plain toggles; neither is in any fixed list.
    inline const juce::String UpperModuleLock { "UpperModuleLock" };
    inline const juce::String LowerModuleLock { "LowerModuleLock" };
    // Host 11, but entry 12 of presetParameterList; LowerModuleAmp is host 12 and entry 11.
    inline const juce::String UpperModuleAmp { "UpperModuleAmp" };
    inline const juce::String LowerModuleAmp { "LowerModuleAmp" };
    // Host 735, stepped 0..200, default 120; it is in no fixed list.
    inline const juce::String GlobalTempo { "GlobalTempo" };
    // Host 3, integer 0..7, default 1; entry 3 of presetParameterList is the marker instead.
    inline const juce::String GlobalCyclePosition { "GlobalCyclePosition" };
    // Host 733, integer 0..8, set as not automatable in the layout.
    inline const juce::String GlobalZoomState { "GlobalZoomState" };
    // Host 734, and the last entry of presetParameterList.
    inline const juce::String GlobalVintage { "GlobalVintage" };
    // The name lost a letter long ago; the stored ID is spelled in full.
    inline const juce::String GlobalLegatoPoramento { "GlobalLegatoPortamento" };
}

namespace Keyboard
{
    // Host 0, first in both presetParameterList and midiMappableParams; integer 0..2, default 1.
    inline const juce::String KeyboardVoiceMode { "KeyboardVoiceMode" };
    // Hosts 1 and 2 with KeyboardPolyCycle, both integers 0..1.
    inline const juce::String KeyboardUnison { "KeyboardUnison" };
    inline const juce::String KeyboardPolyCycle { "KeyboardPolyCycle" };
    // Host 20, a toggle; KeyboardSplitPosition at 21 ranges 36..84, default 60.
    inline const juce::String KeyboardSplit { "KeyboardSplit" };
    inline const juce::String KeyboardSplitPosition { "KeyboardSplitPosition" };
    // Host 23, a toggle.
    inline const juce::String DrumMode { "DrumMode" };
}

namespace Sequencer
{
    // Host 636, integer 0..1; first in seqParameterList and entry 100 of presetParameterList.
    inline const juce::String SequencerOn { "SequencerOn" };
    // Host 672, right after the retired slot at 671.
    inline const juce::String SequencerOutput { "SequencerOutput" };
    // Host 669, with SequencerHold at 670; both are integers 0..2.
    inline const juce::String SequencerSet { "SequencerSet" };
    inline const juce::String SequencerHold { "SequencerHold" };
    // Sequencer1..8 take hosts 638..645: note values 0..127, default 60.
    inline const juce::String Sequencer1 { "Sequencer1" };
    inline const juce::String Sequencer2 { "Sequencer2" };
    inline const juce::String Sequencer3 { "Sequencer3" };
    inline const juce::String Sequencer4 { "Sequencer4" };
    inline const juce::String Sequencer5 { "Sequencer5" };
    inline const juce::String Sequencer6 { "Sequencer6" };
    inline const juce::String Sequencer7 { "Sequencer7" };
    inline const juce::String Sequencer8 { "Sequencer8" };
    // Gates take hosts 646..653, stepped 0..1, default 0.5.
    inline const juce::String Sequencer1Gate { "Sequencer1Gate" };
    inline const juce::String Sequencer2Gate { "Sequencer2Gate" };
    inline const juce::String Sequencer3Gate { "Sequencer3Gate" };
    inline const juce::String Sequencer4Gate { "Sequencer4Gate" };
    inline const juce::String Sequencer5Gate { "Sequencer5Gate" };
    inline const juce::String Sequencer6Gate { "Sequencer6Gate" };
    inline const juce::String Sequencer7Gate { "Sequencer7Gate" };
    inline const juce::String Sequencer8Gate { "Sequencer8Gate" };
    // Velocities take hosts 654..661, integers 0..127, default 64.
    inline const juce::String Sequencer1Velo { "Sequencer1Velo" };
    inline const juce::String Sequencer2Velo { "Sequencer2Velo" };
    inline const juce::String Sequencer3Velo { "Sequencer3Velo" };
    inline const juce::String Sequencer4Velo { "Sequencer4Velo" };
    inline const juce::String Sequencer5Velo { "Sequencer5Velo" };
    inline const juce::String Sequencer6Velo { "Sequencer6Velo" };
    inline const juce::String Sequencer7Velo { "Sequencer7Velo" };
    inline const juce::String Sequencer8Velo { "Sequencer8Velo" };
    // The three resets take hosts 677..679, each a toggle.
    inline const juce::String SequencerGatesReset { "SequencerGatesReset" };
    inline const juce::String SequencerVelosReset { "SequencerVelosReset" };
    inline const juce::String SequencerSwingReset { "SequencerSwingReset" };
    // Host 743, among the later globals rather than in the sequencer block; presetParameterList
    // entry 157.
    inline const juce::String SequencerScale { "SequencerScale" };
    // Host 637, integer 0..1.
    inline const juce::String SequencerDawSync { "SequencerDawSync" };
    // Host 674, integer 0..4 with its own value texts.
    inline const juce::String SequencerMode { "SequencerMode" };
    // Host 675, integer 0..14 with metaFlag set; the marker replaces it in seqParameterList, yet
    // it stays in presetParameterList and midiMappableParams.
    inline const juce::String SequencerRhythm { "SequencerRhythm" };
    // Host 676, integer 1..6, default 1.
    inline const juce::String SequencerOctaves { "SequencerOctaves" };
    // Host 673, integer 1..8, default 1.
    inline const juce::String SequencerStartTavo { "SequencerStartTavo" };
    // Host 667 (1..8, default 8); SequencerStart at 668 is 1..8, default 1.
    inline const juce::String SequencerSteps { "SequencerSteps" };
    inline const juce::String SequencerStart { "SequencerStart" };
    // Host 666, a division index from the sequencer-rate factory.
    inline const juce::String SequencerRate { "SequencerRate" };
    // Swings take hosts 662..665, stepped 0..1, default 0.5; only Sequencer2Swing is in
    // midiMappableParams.
    inline const juce::String Sequencer2Swing { "Sequencer2Swing" };
    inline const juce::String Sequencer4Swing { "Sequencer4Swing" };
    inline const juce::String Sequencer6Swing { "Sequencer6Swing" };
    inline const juce::String Sequencer8Swing { "Sequencer8Swing" };

    // The sequencer section; "SequencerRhythm" is left out of section locks,
    // so position 34 holds the marker.
    inline const std::array<juce::String, 44> seqParameterList {
        SequencerOn, SequencerOutput, SequencerSet, SequencerHold,
        Sequencer1, Sequencer2, Sequencer3, Sequencer4, Sequencer5, Sequencer6, Sequencer7, Sequencer8,
        Sequencer1Gate, Sequencer2Gate, Sequencer3Gate, Sequencer4Gate,
        Sequencer5Gate, Sequencer6Gate, Sequencer7Gate, Sequencer8Gate,
        Sequencer1Velo, Sequencer2Velo, Sequencer3Velo, Sequencer4Velo,
        Sequencer5Velo, Sequencer6Velo, Sequencer7Velo, Sequencer8Velo,
        SequencerGatesReset, SequencerVelosReset, SequencerSwingReset, SequencerScale,
        SequencerDawSync, SequencerMode, deactivated, SequencerOctaves, SequencerStartTavo,
        SequencerSteps, SequencerStart, SequencerRate,
        Sequencer2Swing, Sequencer4Swing, Sequencer6Swing, Sequencer8Swing
    };
}

namespace Delay
{
    // Host 680, integer 0..1, with the display name "FX Bypass".
    inline const juce::String DelayBypass { "DelayBypass" };
    // Host 687; DelayCrossover at 688 is also 0..1, and DelaySplit at 689 is 0..2.
    inline const juce::String DelaySync { "DelaySync" };
    inline const juce::String DelayCrossover { "DelayCrossover" };
    inline const juce::String DelaySplit { "DelaySplit" };
    // Hosts 681 and 682 with DelayTimeRight, 0.01..1 s, default 0.2.
    inline const juce::String DelayTimeLeft { "DelayTimeLeft" };
    inline const juce::String DelayTimeRight { "DelayTimeRight" };
    // Hosts 690 and 691 with DelayTimeRightSynced, both division indices.
    inline const juce::String DelayTimeLeftSynced { "DelayTimeLeftSynced" };
    inline const juce::String DelayTimeRightSynced { "DelayTimeRightSynced" };
    // Host 685, stepped 0..0.25, default 0.2; DelayLFORate at 686 is 0.05..7, default 0.1.
    inline const juce::String DelayLFODepth { "DelayLFODepth" };
    inline const juce::String DelayLFORate { "DelayLFORate" };
    // Host 683, default 0.7; DelayMix at 684 defaults to 0.45.
    inline const juce::String DelayFeedback { "DelayFeedback" };
    inline const juce::String DelayMix { "DelayMix" };
    // Host 692, the last delay parameter.
    inline const juce::String DelayHighpass { "DelayHighpass" };

    // Lists the 13 delay IDs once each, with no marker, but in its own order: DelaySync is entry 1
    // here yet host 687, and DelayTimeLeft is entry 4 yet host 681.
    inline const std::array<juce::String, 13> delayParameterList {
        DelayBypass, DelaySync, DelayCrossover, DelaySplit, DelayTimeLeft, DelayTimeRight,
        DelayTimeLeftSynced, DelayTimeRightSynced, DelayLFODepth, DelayLFORate,
        DelayFeedback, DelayMix, DelayHighpass
    };
}

namespace Reverb
{
    // Host 725, integer 0..2, default 1.
    inline const juce::String MatrixReverbSplit { "MatrixReverbSplit" };
    // Host 726, continuous 0..1 s with seconds texts, default 0.1.
    inline const juce::String MatrixReverbPreDelay { "MatrixReverbPreDelay" };
    // Size through mix fill hosts 727..732, all stepped.
    inline const juce::String MatrixReverbSize { "MatrixReverbSize" };
    inline const juce::String MatrixReverbDecay { "MatrixReverbDecay" };
    inline const juce::String MatrixReverbModFrequency { "MatrixReverbModFrequency" };
    inline const juce::String MatrixReverbModDepth { "MatrixReverbModDepth" };
    // Ranges -1..1, default 0; it is the only reverb control centred on zero.
    inline const juce::String MatrixReverbDamping { "MatrixReverbDamping" };
    inline const juce::String MatrixReverbMix { "MatrixReverbMix" };

    // Entries 8-12 repeat entries 0-4: walkers visit all 13 and so see those
    // five IDs twice (eight distinct IDs).
    inline const std::array<juce::String, 13> reverbParameterList {
        MatrixReverbSplit, MatrixReverbPreDelay, MatrixReverbSize, MatrixReverbDecay,
        MatrixReverbModFrequency, MatrixReverbModDepth, MatrixReverbDamping, MatrixReverbMix,
        MatrixReverbSplit, MatrixReverbPreDelay, MatrixReverbSize, MatrixReverbDecay,
        MatrixReverbModFrequency
    };
}

// The global parameters in the key order of older stored states: entry k is
// key k for k = 0-91, entries 92-167 are keys 628-703 (see LegacyKeyLayout.h).
// Besides "deactivated", entries 13 and 14 hold the module suffixes "copy" and
// "paste", which name no global parameter.
inline const std::array<juce::String, 168> presetParameterList {
    // 0 - 28
    Keyboard::KeyboardVoiceMode, Keyboard::KeyboardUnison, Keyboard::KeyboardPolyCycle, deactivated,
    Global::GlobalPortamento, Global::GlobalPortamentoSplit, deactivated, Global::GlobalBendRange,
    Global::GlobalTune, Global::VCO1GlobalFrequency, Global::VCO2GlobalFrequency,
    Global::LowerModuleAmp, Global::UpperModuleAmp, TAVO::copy, TAVO::paste,
    deactivated, deactivated, deactivated, deactivated, deactivated,
    Keyboard::KeyboardSplit, Keyboard::KeyboardSplitPosition, Global::EditMode, Keyboard::DrumMode,
    deactivated, Global::GlobalDetune, Global::GlobalVibratoRate, Global::GlobalVibratoAmount,
    Global::GlobalVibratoSplit,
    // 29 - 54
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated,
    // 55
    Global::GlobalOctaveShift,
    // 56 - 99
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated, deactivated, deactivated, deactivated, deactivated, deactivated,
    deactivated, deactivated,
    // 100 - 143
    Sequencer::SequencerOn, Sequencer::SequencerDawSync,
    Sequencer::Sequencer1, Sequencer::Sequencer2, Sequencer::Sequencer3, Sequencer::Sequencer4,
    Sequencer::Sequencer5, Sequencer::Sequencer6, Sequencer::Sequencer7, Sequencer::Sequencer8,
    Sequencer::Sequencer1Gate, Sequencer::Sequencer2Gate, Sequencer::Sequencer3Gate, Sequencer::Sequencer4Gate,
    Sequencer::Sequencer5Gate, Sequencer::Sequencer6Gate, Sequencer::Sequencer7Gate, Sequencer::Sequencer8Gate,
    Sequencer::Sequencer1Velo, Sequencer::Sequencer2Velo, Sequencer::Sequencer3Velo, Sequencer::Sequencer4Velo,
    Sequencer::Sequencer5Velo, Sequencer::Sequencer6Velo, Sequencer::Sequencer7Velo, Sequencer::Sequencer8Velo,
    Sequencer::Sequencer2Swing, Sequencer::Sequencer4Swing, Sequencer::Sequencer6Swing, Sequencer::Sequencer8Swing,
    Sequencer::SequencerRate, Sequencer::SequencerSteps, Sequencer::SequencerStart, Sequencer::SequencerSet,
    Sequencer::SequencerHold, deactivated, Sequencer::SequencerOutput, Sequencer::SequencerStartTavo,
    Sequencer::SequencerMode, Sequencer::SequencerRhythm, Sequencer::SequencerOctaves,
    Sequencer::SequencerGatesReset, Sequencer::SequencerVelosReset, Sequencer::SequencerSwingReset,
    // 144 - 156
    Delay::DelayBypass, Delay::DelayTimeLeft, Delay::DelayTimeRight, Delay::DelayFeedback, Delay::DelayMix,
    Delay::DelayLFODepth, Delay::DelayLFORate, Delay::DelaySync, Delay::DelayCrossover, Delay::DelaySplit,
    Delay::DelayTimeLeftSynced, Delay::DelayTimeRightSynced, Delay::DelayHighpass,
    // 157 - 167
    Sequencer::SequencerScale, deactivated,
    Reverb::MatrixReverbSplit, Reverb::MatrixReverbPreDelay, Reverb::MatrixReverbSize,
    Reverb::MatrixReverbDecay, Reverb::MatrixReverbModFrequency, Reverb::MatrixReverbModDepth,
    Reverb::MatrixReverbDamping, Reverb::MatrixReverbMix, Global::GlobalVintage
};

// The global IDs the default MIDI CC map offers after the module entries.
inline const std::array<juce::String, 65> midiMappableParams {
    Keyboard::KeyboardVoiceMode, Keyboard::KeyboardSplit, Keyboard::KeyboardPolyCycle,
    Keyboard::KeyboardUnison, Sequencer::SequencerOn, Delay::DelayBypass, Sequencer::SequencerOutput,
    Sequencer::SequencerSet, Sequencer::SequencerHold,
    Sequencer::Sequencer1Gate, Sequencer::Sequencer2Gate, Sequencer::Sequencer3Gate, Sequencer::Sequencer4Gate,
    Sequencer::Sequencer5Gate, Sequencer::Sequencer6Gate, Sequencer::Sequencer7Gate, Sequencer::Sequencer8Gate,
    Sequencer::Sequencer1Velo, Sequencer::Sequencer2Velo, Sequencer::Sequencer3Velo, Sequencer::Sequencer4Velo,
    Sequencer::Sequencer5Velo, Sequencer::Sequencer6Velo, Sequencer::Sequencer7Velo, Sequencer::Sequencer8Velo,
    Sequencer::SequencerScale, Sequencer::SequencerGatesReset, Sequencer::SequencerVelosReset,
    Sequencer::SequencerDawSync, Sequencer::SequencerMode, Sequencer::SequencerRhythm,
    Sequencer::SequencerStartTavo, Sequencer::SequencerOctaves, Sequencer::SequencerSteps,
    Sequencer::SequencerStart, Sequencer::SequencerRate, Sequencer::Sequencer2Swing,
    Delay::DelaySync, Delay::DelayCrossover, Delay::DelaySplit, Delay::DelayTimeLeftSynced,
    Delay::DelayTimeRightSynced, Delay::DelayFeedback, Delay::DelayMix, Delay::DelayHighpass,
    Reverb::MatrixReverbSplit, Reverb::MatrixReverbPreDelay, Reverb::MatrixReverbSize,
    Reverb::MatrixReverbDecay, Reverb::MatrixReverbModFrequency, Reverb::MatrixReverbModDepth,
    Reverb::MatrixReverbDamping, Reverb::MatrixReverbMix,
    Global::VCO1GlobalFrequency, Global::VCO2GlobalFrequency, Global::GlobalPortamento,
    Global::GlobalPortamentoSplit, Global::GlobalVibratoRate, Global::GlobalVibratoAmount,
    Global::GlobalVibratoSplit, Global::GlobalVintage, Global::GlobalDetune, Global::GlobalOctaveShift,
    Global::LowerModuleAmp, Global::UpperModuleAmp
};

// The ID of a module parameter: "voice" + moduleNumber in decimal + suffix,
// e.g. (3, TAVO::vcfcutoff) -> "voice3vcfcutoff". The number is written as
// given; one outside 1-8 forms an ID that names no parameter, as does any
// suffix outside the module vocabulary ("deactivated", "vcavelocity").
juce::String moduleParameterId (int moduleNumber, const juce::String& suffix);
}
