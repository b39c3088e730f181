/*
 * Gives the expected legacy parameter name for any key, so tests can check the code under test
 * against an independent table. Keys 92 to 627 fall in eight equal per-voice blocks and are built
 * as "voice" + block number + entry name. Every other key is looked up in a fixed map of global
 * names. Both tables are function-local statics, built once on first call.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace ulka::test
{
// The earlier version's key layout, written out by hand from its description
// (not derived from the code under test): the entry that legacy key 0..703
// stands for, "deactivated" where no parameter was, empty outside the layout.
inline juce::String legacyEntryForKey (int key)
{
    constexpr int firstModuleKey = 92;
    constexpr int keysPerModule = 67;
    // 92 + 8 * 67 - 1 = 627, the last key of voice 8's block.
    constexpr int lastModuleKey = firstModuleKey + 8 * keysPerModule - 1; // 627

    // Its size must equal keysPerModule, because the modulo in the lookup indexes into it.
    static const std::array<const char*, keysPerModule> moduleBlock {
        "deactivated", "vco1frequency", "vco2frequency", "vco1pulse", "vco2pulse", "vco1mix", "vco2mix",
        "vco1mod", "vco2mod", "vco1modsource", "vco2modsource", "oscsync", "vcfcutoff", "vcfresonance",
        "vcfvelocity", "vcfkeyscale", "vcfmode", "vcfmodsource", "vcfmoddepth", "env1attack", "env1decay",
        "env1sustain", "env2attack", "env2decay", "env2sustain", "lforate", "VCO1V", "pan", "master",
        "mute", "solo", "Bandpass", "deactivated", "VCO2V", "VCO3MX", "VCO3V", "VCO3FQ", "VCO3EXT",
        "lfosync", "LFOWV", "LFOINT", "LFORetrigger", "VCO3LFOMODE", "VCO3ENVSOURCE", "VCO3WAVEOUT",
        "VCFVELFUNC", "vcfkeyscalecentre", "PRESSUREAMOUNT", "PRESSUREDEST", "VCFRESVEL", "VCFMODEVEL",
        "VCO1MODVEL", "VCO2MODVEL", "ENV1VEL", "ENV2VEL", "VCO3Intro", "VCO3Retrigger", "AmpVelocity",
        "AmpPressureTrim", "V1MPressureTrim", "V2MPressureTrim", "LFORatePressureTrim", "LFOSYNCRATE",
        "LFOSYNCINTRO", "VCO3SYNCFREQ", "VCO3SYNCINTRO", "VCO3LFOFREQ",
    };

    // Built by an immediately invoked lambda so that the repeated sequencer names can be added in
    // a loop.
    static const std::map<int, juce::String> globals = []
    {
        std::map<int, juce::String> g {
            { 0, "KeyboardVoiceMode" }, { 1, "KeyboardUnison" }, { 2, "KeyboardPolyCycle" },
            { 4, "GlobalPortamento" }, { 5, "GlobalPortamentoSplit" }, { 7, "GlobalBendRange" },
            { 8, "GlobalTune" }, { 9, "VCO1GlobalFrequency" }, { 10, "VCO2GlobalFrequency" },
            { 11, "LowerModuleAmp" }, { 12, "UpperModuleAmp" }, { 13, "copy" }, { 14, "paste" },
            { 20, "KeyboardSplit" }, { 21, "KeyboardSplitPosition" }, { 22, "EditMode" }, { 23, "DrumMode" },
            { 25, "GlobalDetune" }, { 26, "GlobalVibratoRate" }, { 27, "GlobalVibratoAmount" },
            { 28, "GlobalVibratoSplit" }, { 55, "GlobalOctaveShift" },
            { 636, "SequencerOn" }, { 637, "SequencerDawSync" },
            { 662, "Sequencer2Swing" }, { 663, "Sequencer4Swing" }, { 664, "Sequencer6Swing" }, { 665, "Sequencer8Swing" },
            { 666, "SequencerRate" }, { 667, "SequencerSteps" }, { 668, "SequencerStart" }, { 669, "SequencerSet" },
            { 670, "SequencerHold" }, { 672, "SequencerOutput" }, { 673, "SequencerStartTavo" },
            { 674, "SequencerMode" }, { 675, "SequencerRhythm" }, { 676, "SequencerOctaves" },
            { 677, "SequencerGatesReset" }, { 678, "SequencerVelosReset" }, { 679, "SequencerSwingReset" },
            { 680, "DelayBypass" }, { 681, "DelayTimeLeft" }, { 682, "DelayTimeRight" }, { 683, "DelayFeedback" },
            { 684, "DelayMix" }, { 685, "DelayLFODepth" }, { 686, "DelayLFORate" }, { 687, "DelaySync" },
            { 688, "DelayCrossover" }, { 689, "DelaySplit" }, { 690, "DelayTimeLeftSynced" },
            { 691, "DelayTimeRightSynced" }, { 692, "DelayHighpass" }, { 693, "SequencerScale" },
            { 695, "MatrixReverbSplit" }, { 696, "MatrixReverbPreDelay" }, { 697, "MatrixReverbSize" },
            { 698, "MatrixReverbDecay" }, { 699, "MatrixReverbModFrequency" }, { 700, "MatrixReverbModDepth" },
            { 701, "MatrixReverbDamping" }, { 702, "MatrixReverbMix" }, { 703, "GlobalVintage" },
        };

        // Fills keys 638 to 661 in three runs of eight, joining 637 and 662 from the literal
        // without overwriting any of its entries.
        for (int step = 1; step <= 8; ++step)
        {
            // For example, step 1 gives 638 "Sequencer1", 646 "Sequencer1Gate" and 654
            // "Sequencer1Velo".
            g[637 + step] = "Sequencer" + juce::String (step);
            g[645 + step] = "Sequencer" + juce::String (step) + "Gate";
            g[653 + step] = "Sequencer" + juce::String (step) + "Velo";
        }

        return g;
    }();

    // The range check comes first, so an out-of-layout key returns an empty string rather than
    // "deactivated".
    if (key < 0 || key > 703)
        return {};

    // For example, key 160 gives 68 / 67 + 1 = 2 and 68 % 67 = 1, which yields
    // "voice2vco1frequency". Key 627 gives block 8, entry 66, which yields "voice8VCO3LFOFREQ".
    if (key >= firstModuleKey && key <= lastModuleKey)
        return "voice" + juce::String ((key - firstModuleKey) / keysPerModule + 1)
               + moduleBlock[static_cast<size_t> ((key - firstModuleKey) % keysPerModule)];

    const auto named = globals.find (key);
    // Gaps inside the layout, such as 3, 628 to 635, 671 and 694, report "deactivated".
    return named != globals.end() ? named->second : juce::String ("deactivated");
}
}
