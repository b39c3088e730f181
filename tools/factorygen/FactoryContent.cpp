#include "FactoryContent.h"

#include "params/ParameterSuffix.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/ULKA_PatchManager.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <map>

namespace ulka::factory
{
namespace
{
namespace BI = BrowserIdentifiers;
namespace PS = ParameterSuffix;
namespace T = ParameterSuffix::TAVO;

constexpr int numModules = 8;

// The values a sound sets, by parameter ID; everything else stays at its default.
using Values = std::map<juce::String, double>;

// Sets a module parameter in every module; perModule may vary it by module
// number (1-8).
void allModules (Values& values, const juce::String& suffix, double value,
                 const std::function<double (int, double)>& perModule = {})
{
    for (int n = 1; n <= numModules; ++n)
        values[PS::moduleParameterId (n, suffix)] = perModule ? perModule (n, value) : value;
}

// Spreads the modules across the stereo field, odd ones left, even ones right.
double spreadPan (int module, double width)
{
    const double side = (module % 2 == 1) ? -1.0 : 1.0;
    const double depth = 0.4 + 0.6 * static_cast<double> ((module - 1) / 2) / 3.0;
    return 0.5 + side * width * depth * 0.5;
}

// A few cents apart per module, as analogue modules never quite agree.
double drift (int module, double base)
{
    static constexpr double cents[] { 0.0, 3.0, -2.0, 4.0, -3.0, 2.0, -4.0, 1.0 };
    return base + cents[module - 1] / 100.0;
}

struct Sound
{
    juce::String name, category, types, timbres, notes, alpha;
    Values values;
    juce::String collection { "Alpha Patches V2" };
};

void effects (Values& v, double delayMix, double feedback, double timeLeft, double timeRight,
              double reverbMix, double size, double decay)
{
    v[PS::Delay::DelayBypass] = 1.0; // runs delay and reverb
    v[PS::Delay::DelayMix] = delayMix;
    v[PS::Delay::DelayFeedback] = feedback;
    v[PS::Delay::DelayTimeLeft] = timeLeft;
    v[PS::Delay::DelayTimeRight] = timeRight;
    v[PS::Delay::DelayHighpass] = 0.3;
    v[PS::Reverb::MatrixReverbMix] = reverbMix;
    v[PS::Reverb::MatrixReverbSize] = size;
    v[PS::Reverb::MatrixReverbDecay] = decay;
}

// A broad, warm brass-and-strings stack: two detuned saws an octave apart
// under a slowly opening filter, played polyphonically across all eight modules.
Sound standingOnTheShoulders()
{
    Sound s { "Standing On The Shoulders Of Giants V2", "Pad", "Poly,Stack,", "Warm,Wide,Bright,",
              "Two saws an octave apart per module, a filter that swells open, wide stereo, delay and hall.", "1", {} };
    auto& v = s.values;
    v[PS::Keyboard::KeyboardVoiceMode] = 0.0;
    v[PS::Global::GlobalDetune] = 0.25;
    v[PS::Global::GlobalVibratoAmount] = 0.05;
    v[PS::Global::GlobalVibratoRate] = 5.2;
    allModules (v, T::vco1mix, 0.0);                     // full saw
    allModules (v, T::vco2mix, 0.1);                     // saw, a little lower
    allModules (v, T::vco2freq, 12.0, drift);            // an octave up, slightly apart
    allModules (v, T::vcfcutoff, 0.5);
    allModules (v, T::vcfresonance, 0.15);
    allModules (v, T::vcfkeyscale, 0.4);
    allModules (v, T::vcfmoddepth, 0.72);                // envelope 2 opens the filter
    allModules (v, T::env1attack, 0.06);                 // times are in thirds of the displayed seconds
    allModules (v, T::env1decay, 1.2);
    allModules (v, T::env1sustain, 0.85);
    allModules (v, T::env2attack, 0.3);
    allModules (v, T::env2decay, 1.5);
    allModules (v, T::env2sustain, 0.55);
    allModules (v, T::vcfvelocity, 0.2);
    allModules (v, T::master, 0.5);
    allModules (v, T::pan, 0.7, spreadPan);
    effects (v, 0.2, 0.35, 0.36, 0.48, 0.3, 0.6, 0.6);
    return s;
}

// A punchy poly: saw against a narrowed pulse, a snappy filter envelope with
// some resonance, short room.
Sound valdrenicPoly()
{
    Sound s { "Valdrenic Poly V2", "Keys", "Poly,Stab,", "Punchy,Bright,",
              "Saw and narrow pulse, snappy filter envelope with resonance; velocity opens the filter.", "2", {} };
    auto& v = s.values;
    v[PS::Keyboard::KeyboardVoiceMode] = 0.0;
    v[PS::Global::GlobalDetune] = 0.15;
    allModules (v, T::vco1mix, 0.05);
    allModules (v, T::vco2mix, 0.92);                    // mostly pulse
    allModules (v, T::vco2pulse, 0.32);
    allModules (v, T::vco2freq, 0.0, drift);
    allModules (v, T::vcfcutoff, 0.38);
    allModules (v, T::vcfresonance, 0.35);
    allModules (v, T::vcfkeyscale, 0.5);
    allModules (v, T::vcfmoddepth, 0.85);
    allModules (v, T::vcfvelocity, 0.4);
    allModules (v, T::env1attack, 0.003);
    allModules (v, T::env1decay, 0.6);
    allModules (v, T::env1sustain, 0.6);
    allModules (v, T::env2attack, 0.0);
    allModules (v, T::env2decay, 0.3);
    allModules (v, T::env2sustain, 0.2);
    allModules (v, T::master, 0.5);
    allModules (v, T::pan, 0.5, spreadPan);
    effects (v, 0.12, 0.2, 0.18, 0.26, 0.18, 0.3, 0.35);
    return s;
}

// Slow, shimmering pulses an octave apart whose widths the LFO sweeps, far
// away in a long echo and a large hall.
Sound distantLights()
{
    Sound s { "Distant Lights V2", "Pad", "Poly,Evolving,", "Airy,Shimmer,Dark,",
              "Slow pulses swept by the LFO, an octave apart, in a long echo and a large hall.", "3", {} };
    auto& v = s.values;
    v[PS::Keyboard::KeyboardVoiceMode] = 0.0;
    v[PS::Global::GlobalDetune] = 0.3;
    allModules (v, T::vco1mix, 0.9);                     // pulse
    allModules (v, T::vco1pulse, 0.4);
    allModules (v, T::vco1mod, 0.75);                    // pulse-width modulation
    allModules (v, T::vco1modsource, 2.0);               // from the LFO
    allModules (v, T::vco2mix, 0.85);
    allModules (v, T::vco2freq, 12.0, drift);
    allModules (v, T::vco2mod, 0.7);
    allModules (v, T::vco2modsource, 2.0);
    allModules (v, T::lforate, 0.35, [] (int n, double base) { return base + 0.04 * (n - 1); });
    allModules (v, T::vcfcutoff, 0.52);
    allModules (v, T::vcfresonance, 0.1);
    allModules (v, T::vcfmoddepth, 0.65);
    allModules (v, T::env1attack, 0.35);
    allModules (v, T::env1decay, 1.5);
    allModules (v, T::env1sustain, 0.9);
    allModules (v, T::env2attack, 0.5);
    allModules (v, T::env2decay, 1.5);
    allModules (v, T::env2sustain, 0.4);
    allModules (v, T::master, 0.55);
    allModules (v, T::pan, 0.9, spreadPan);
    effects (v, 0.3, 0.5, 0.62, 0.81, 0.45, 0.9, 0.8);
    return s;
}

// Struck metal: the first oscillator's pitch modulated by a sine from the
// third oscillator at an inharmonic ratio, a fast attack and a long ring.
Sound beautyGongs()
{
    Sound s { "Beauty Gongs in C V2", "Percussion", "Poly,Mallet,", "Metallic,Bell,",
              "The third oscillator's sine frequency-modulates the first at an inharmonic ratio; long ringing decay.", "4", {} };
    auto& v = s.values;
    v[PS::Keyboard::KeyboardVoiceMode] = 0.0;
    allModules (v, T::vco1mix, 0.0);
    allModules (v, T::vco1mod, 0.2);                     // towards frequency
    allModules (v, T::vco1modsource, 1.0);               // from the third oscillator
    allModules (v, T::VCO3WAVEOUT, 1.0);                 // sine
    allModules (v, T::VCO3FQ, 17.0, drift);              // an inharmonic ratio
    allModules (v, T::vco2mix, 0.6);                     // a quiet square an octave and a fifth up
    allModules (v, T::vco2freq, 19.0);
    allModules (v, T::vcfcutoff, 0.6);
    allModules (v, T::vcfresonance, 0.05);
    allModules (v, T::vcfkeyscale, 0.6);
    allModules (v, T::vcfmoddepth, 0.7);
    allModules (v, T::vcfvelocity, 0.3);
    allModules (v, T::env1attack, 0.0);
    allModules (v, T::env1decay, 2.0);
    allModules (v, T::env1sustain, 0.0);
    allModules (v, T::env2attack, 0.0);
    allModules (v, T::env2decay, 0.6);
    allModules (v, T::env2sustain, 0.0);
    allModules (v, T::master, 0.6);
    allModules (v, T::pan, 0.6, spreadPan);
    effects (v, 0.18, 0.3, 0.3, 0.45, 0.35, 0.7, 0.7);
    return s;
}

// The two plain starting points that the strip's MONO and POLY buttons load
// by name: one saw per module through a half-open filter, no effects, only
// the keyboard mode apart.
Sound startingPoint (const juce::String& name, double voiceMode, const juce::String& notes)
{
    Sound s { name, "Init", voiceMode == 0.0 ? "Poly," : "Mono,", "Plain,", notes, "0", {}, startingPointsCollection };
    auto& v = s.values;
    v[PS::Keyboard::KeyboardVoiceMode] = voiceMode;
    allModules (v, T::vco1mix, 0.0);
    allModules (v, T::vcfcutoff, 0.6);
    allModules (v, T::master, 0.5);
    return s;
}

juce::String patchText (const Sound& sound, ULKA_PatchManager& manager)
{
    auto patch = manager.createPatchTemplateWithDefaultParameters();
    auto metadata = patch.getChildWithName (BI::metaDataID);

    metadata.setProperty (BI::nameID, sound.name, nullptr);
    metadata.setProperty (BI::authorID, "Kestrow", nullptr);
    metadata.setProperty (BI::collectionID, sound.collection, nullptr);
    metadata.setProperty (BI::notesID, sound.notes, nullptr);
    metadata.setProperty (BI::categoryID, sound.category, nullptr);
    metadata.setProperty (BI::typesID, sound.types, nullptr);
    metadata.setProperty (BI::timbresID, sound.timbres, nullptr);
    metadata.setProperty (BI::alphaID, sound.alpha, nullptr);

    auto data = patch.getChildWithName (BI::paramDataID);
    size_t applied = 0;

    for (auto param : data)
    {
        const auto found = sound.values.find (param.getProperty ("id").toString());

        if (found != sound.values.end())
        {
            param.setProperty ("value", found->second, nullptr);
            ++applied;
        }
    }

    // A design value whose parameter the layout lacks is a typing error.
    jassert (applied == sound.values.size());
    juce::ignoreUnused (applied);

    return patch.toXmlString();
}

struct ReverbPreset
{
    const char* fileName;
    double split, preDelay, size, decay, modFrequency, modDepth, damping, mix;
};

juce::String reverbText (const ReverbPreset& preset)
{
    juce::XmlElement root ("ReverbPreset");

    const std::pair<const juce::String*, double> values[] {
        { &PS::Reverb::MatrixReverbSplit, preset.split },
        { &PS::Reverb::MatrixReverbPreDelay, preset.preDelay },
        { &PS::Reverb::MatrixReverbSize, preset.size },
        { &PS::Reverb::MatrixReverbDecay, preset.decay },
        { &PS::Reverb::MatrixReverbModFrequency, preset.modFrequency },
        { &PS::Reverb::MatrixReverbModDepth, preset.modDepth },
        { &PS::Reverb::MatrixReverbDamping, preset.damping },
        { &PS::Reverb::MatrixReverbMix, preset.mix },
    };

    // The value is read as each element's second attribute.
    for (const auto& [id, value] : values)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", *id);
        child->setAttribute ("value", value);
    }

    return root.toString();
}
}

std::vector<FactoryFile> FactoryContent::generateAll()
{
    std::vector<FactoryFile> files;

    {
        LayoutState holder;
        juce::ValueTree perInstanceState ("perInstanceState");
        // No locations: the manager reads and writes no file of its own.
        ULKA_PatchManager manager (holder.state, perInstanceState, ULKA_PatchManager::Locations {});

        for (const auto& sound : { standingOnTheShoulders(), valdrenicPoly(), distantLights(), beautyGongs() })
            files.push_back ({ alphaCollectionFolder + "/" + sound.name + ".xml", patchText (sound, manager) });

        for (const auto& sound : { startingPoint ("Mono", 1.0, "One voice at a time: a plain saw to start a lead or bass from."),
                                   startingPoint ("Poly", 0.0, "All eight modules polyphonic: a plain saw to start a patch from.") })
            files.push_back ({ startingPointsFolder + "/" + sound.name + ".xml", patchText (sound, manager) });
    }

    static constexpr ReverbPreset reverbs[] {
        { "01 Reverb - Slapback.xml", 1, 0.05, 0.1, 0.15, 1.0, 0.1, 0.3, 0.2 },
        { "02 Reverb - Small.xml", 1, 0.02, 0.25, 0.35, 0.8, 0.2, 0.2, 0.22 },
        { "03 Reverb - Medium.xml", 1, 0.05, 0.5, 0.55, 0.6, 0.3, 0.0, 0.28 },
        { "04 Reverb - Large.xml", 1, 0.1, 0.75, 0.75, 0.5, 0.35, -0.2, 0.32 },
        { "05 Reverb - Fucking Large.xml", 1, 0.15, 1.0, 0.92, 0.3, 0.45, -0.4, 0.4 },
    };

    for (const auto& preset : reverbs)
        files.push_back ({ juce::String ("ReverbPresets/") + preset.fileName, reverbText (preset) });

    return files;
}

int FactoryContent::writeAll (const juce::File& masterFolder)
{
    int written = 0;

    for (const auto& file : generateAll())
    {
        const auto target = masterFolder.getChildFile (file.relativePath);

        if (target.existsAsFile() && target.loadFileAsString() == file.text)
            continue;

        if (! AtomicFileWriter::writeText (target, file.text))
            return -1;

        ++written;
    }

    return written;
}
}
