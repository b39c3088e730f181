#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace ulka::test
{
// The fields of a module preset file, in file order, as the instrument's
// module preset layout lists them; every ".tavo" file depends on it.
inline const std::array<const char*, 60> modulePresetFieldOrder {
    "vco1frequency", "vco1mod", "vco1modsource", "vco1pulse", "oscsync",
    "vco2frequency", "vco2mod", "vco2modsource", "vco2pulse", "env1attack",
    "env1decay", "env1sustain", "lforate", "LFOSYNCRATE", "vcfcutoff",
    "vcfresonance", "vcfvelocity", "vcfkeyscale", "VCO1V", "VCO2V",
    "vcfmode", "vcfmoddepth", "vcfmodsource", "vco1mix", "vco2mix",
    "env2attack", "env2decay", "env2sustain", "Bandpass", "VCO3MX",
    "VCO3V", "VCO3FQ", "VCO3LFOFREQ", "VCO3SYNCFREQ", "VCO3EXT",
    "lfosync", "LFOWV", "LFOINT", "LFOSYNCINTRO", "LFORetrigger",
    "VCO3LFOMODE", "VCO3ENVSOURCE", "VCO3WAVEOUT", "vcfkeyscalecentre", "PRESSUREAMOUNT",
    "AmpPressureTrim", "V1MPressureTrim", "V2MPressureTrim", "LFORatePressureTrim", "PRESSUREDEST",
    "VCFRESVEL", "VCFMODEVEL", "VCO1MODVEL", "VCO2MODVEL", "ENV1VEL",
    "ENV2VEL", "VCO3Intro", "VCO3SYNCINTRO", "VCO3Retrigger", "AmpVelocity",
};

// A fresh, empty folder under the test's temporary folder.
inline juce::File scratchFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (prefix + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

// Writes text (no byte-order mark) to folder/name and returns the file.
inline juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    auto file = folder.getChildFile (name);
    file.replaceWithText (text, false, false, nullptr);
    return file;
}
}
