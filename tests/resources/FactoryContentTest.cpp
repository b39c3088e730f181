/*
 * Guards the factory presets stored in the source tree. The generator's output must match the
 * committed files exactly, with no extra committed files. The four slot patches and two starting
 * patches must be valid library patches, and the reverb presets must carry eight in-range settings
 * in a fixed order. Each slot patch, loaded into a full processor, must play a chord loud enough
 * without clipping. LayoutState supplies the parameter tree used for range checks, and renderChord
 * drives the processor block by block.
 */
#include "FactoryContent.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <set>
#include <utility>

namespace
{
namespace BI = BrowserIdentifiers;
using ulka::factory::FactoryContent;

// A src folder beside the test data directory. Every generated relativePath is resolved against
// it.
const juce::File committedFolder = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src").getChildFile ("resources/factory");

// The four patch-slot defaults, in slot order.
const juce::StringArray slotPatchNames { "Standing On The Shoulders Of Giants V2", "Valdrenic Poly V2",
                                         "Distant Lights V2", "Beauty Gongs in C V2" };

const juce::StringArray reverbPresetFiles { "01 Reverb - Slapback.xml", "02 Reverb - Small.xml", "03 Reverb - Medium.xml",
                                            "04 Reverb - Large.xml", "05 Reverb - Fucking Large.xml" };

// Slot patches share one collection folder, and the file stem is the name the patch metadata must
// repeat.
juce::File slotPatchFile (const juce::String& name)
{
    return committedFolder.getChildFile ("Presets/Alpha Patches V2/" + name + ".xml");
}

// A missing or unparsable file yields an invalid ValueTree, so the caller's hasType check fails
// instead of crashing.
juce::ValueTree readTree (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// peak is the largest absolute sample on either channel; rms covers both channels together.
struct Level
{
    float peak = 0.0f;
    double rms = 0.0;
};

// Plays an eight-note chord at full velocity for two seconds and measures
// the output from the first note to the end.
Level renderChord (UlkaAudioProcessor& p)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // No inputs and two outputs must be set before prepareToPlay so the processor prepares for
    // stereo.
    p.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (const int note : { 48, 55, 60, 64, 67, 71, 74, 79 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (127)), 0);

    Level level;
    double sumOfSquares = 0.0;
    long samples = 0;

    // 96000 / 512 = 187.5, truncated to 187 blocks, so about 1.995 seconds are measured.
    for (int block = 0; block < static_cast<int> (2.0 * sampleRate) / blockSize; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = buffer.getSample (channel, i);
                level.peak = std::max (level.peak, std::abs (s));
                sumOfSquares += static_cast<double> (s) * static_cast<double> (s);
                ++samples;
            }
        }
    }

    // samples counts both channels: 187 * 512 * 2 = 191488 values.
    level.rms = std::sqrt (sumOfSquares / static_cast<double> (samples));
    return level;
}
}

//==============================================================================
TEST (FactoryContent, TheCommittedFilesAreWhatTheGeneratorWrites)
{
    // Paths the generator writes, used afterwards to find committed files it no longer produces.
    std::set<juce::String> generated;

    for (const auto& file : FactoryContent::generateAll())
    {
        generated.insert (file.relativePath);
        const auto committed = committedFolder.getChildFile (file.relativePath);
        // Each generated file must exist on disk and equal the generator's text exactly.
        ASSERT_TRUE (committed.existsAsFile()) << file.relativePath << " (run the ulka_regenerate_factory target)";
        EXPECT_EQ (committed.loadFileAsString(), file.text) << file.relativePath << " (run the ulka_regenerate_factory target)";
    }

    // Recursive scan: any committed file whose relative path was not generated fails the test.
    for (const auto& file : committedFolder.findChildFiles (juce::File::findFiles, true))
        EXPECT_EQ (generated.count (file.getRelativePathFrom (committedFolder)), 1u) << "not generated: " << file.getFullPathName();

    EXPECT_EQ (generated.size(), 11u);
}

TEST (FactoryContent, TheSlotPatchesAreCompleteLibraryPatches)
{
    // Owns a parameter layout whose IDs and ranges decide what a stored parameter may hold.
    ulka::factory::LayoutState layoutOwner;

    for (const auto& name : slotPatchNames)
    {
        const auto file = slotPatchFile (name);
        auto patch = readTree (file);
        ASSERT_TRUE (patch.hasType ("patch")) << name;
        EXPECT_FALSE (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, file)) << name;

        const auto metadata = patch.getChildWithName (BI::metaDataID);
        EXPECT_EQ (metadata[BI::nameID].toString(), name);
        EXPECT_EQ (metadata[BI::collectionID].toString(), "Alpha Patches V2") << name;
        EXPECT_EQ (metadata[BI::instrumentID].toString(), "Ulka") << name;
        EXPECT_EQ (metadata[BI::favID].toString(), "0") << name;
        for (const auto* id : { &BI::authorID, &BI::notesID, &BI::categoryID, &BI::typesID, &BI::timbresID, &BI::alphaID })
            EXPECT_TRUE (metadata[*id].toString().isNotEmpty()) << name << " " << id->toString();

        // Every stored parameter once, each a known, non-placeholder ID with a
        // value inside its range.
        const auto data = patch.getChildWithName (BI::paramDataID);
        // Pins the number of stored parameters; a parameter added to or dropped from the generator
        // changes it.
        EXPECT_EQ (data.getNumChildren(), 657) << name;
        std::set<juce::String> seen;

        for (const auto& param : data)
        {
            const auto id = param["id"].toString();
            // insert reports false for an ID it already holds, which flags a duplicate.
            EXPECT_TRUE (seen.insert (id).second) << name << " repeats " << id;
            auto* hostParam = layoutOwner.state.getParameter (id);
            ASSERT_NE (hostParam, nullptr) << name << " " << id;
            const auto range = hostParam->getNormalisableRange();
            // The value is read through double and compared with the range's start and end in
            // plain units, not normalised ones.
            const auto value = static_cast<float> (static_cast<double> (param["value"]));
            EXPECT_GE (value, range.start) << name << " " << id;
            EXPECT_LE (value, range.end) << name << " " << id;
        }
    }
}

// The keyboard strip's MONO and POLY buttons load these two by name.
TEST (FactoryContent, MonoAndPolyStartingPatchesSetTheirKeyboardMode)
{
    // KeyboardVoiceMode is stored as 1 for the mono patch and 0 for the poly patch.
    for (const auto& [name, voiceMode] : { std::pair { "Mono", 1.0 }, std::pair { "Poly", 0.0 } })
    {
        const auto file = committedFolder.getChildFile (juce::String ("Presets/Starting Points/") + name + ".xml");
        auto patch = readTree (file);
        ASSERT_TRUE (patch.hasType ("patch")) << name;
        EXPECT_FALSE (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, file)) << name;
        EXPECT_EQ (patch.getChildWithName (BI::metaDataID)[BI::nameID].toString(), name);

        const auto mode = patch.getChildWithName (BI::paramDataID).getChildWithProperty ("id", "KeyboardVoiceMode");
        EXPECT_EQ ((double) mode["value"], voiceMode) << name;
    }
}

TEST (FactoryContent, ReverbPresetsHoldTheEightReverbSettings)
{
    const juce::StringArray ids { "MatrixReverbSplit", "MatrixReverbPreDelay", "MatrixReverbSize", "MatrixReverbDecay",
                                  "MatrixReverbModFrequency", "MatrixReverbModDepth", "MatrixReverbDamping", "MatrixReverbMix" };
    ulka::factory::LayoutState layoutOwner;

    for (const auto& fileName : reverbPresetFiles)
    {
        const auto xml = juce::parseXML (committedFolder.getChildFile ("ReverbPresets/" + fileName));
        ASSERT_NE (xml, nullptr) << fileName;
        // The eight children are matched against ids by position, so their order in the file
        // matters.
        ASSERT_EQ (xml->getNumChildElements(), 8) << fileName;

        int index = 0;
        for (auto* child : xml->getChildIterator())
        {
            // The reader takes "id" and then the value as the second attribute.
            ASSERT_EQ (child->getNumAttributes(), 2) << fileName;
            EXPECT_EQ (child->getAttributeName (0), "id");
            EXPECT_EQ (child->getAttributeValue (0), ids[index]) << fileName;
            const auto value = child->getAttributeValue (1).getFloatValue();
            const auto range = layoutOwner.state.getParameter (ids[index])->getNormalisableRange();
            EXPECT_GE (value, range.start) << fileName << " " << ids[index];
            EXPECT_LE (value, range.end) << fileName << " " << ids[index];
            ++index;
        }
    }
}

TEST (FactoryContent, EverySlotPatchSoundsFullWithoutClippingUnderAFullVelocityChord)
{
    for (const auto& name : slotPatchNames)
    {
        // A fresh processor for each patch keeps state from one patch out of the next render.
        auto processor = std::make_unique<UlkaAudioProcessor>();
        processor->getPatchManager().handlePatchLoad (slotPatchFile (name).getFullPathName());
        ASSERT_EQ (processor->getPatchManager().currentMetadata[BI::nameID].toString(), name);

        // Converts the normalised host value back into the parameter's own units before comparing.
        auto plain = [&processor] (const char* id)
        {
            auto* param = processor->getParameterState().getParameter (id);
            return param->convertFrom0to1 (param->getValue());
        };
        EXPECT_EQ (plain ("KeyboardVoiceMode"), 0.0f) << name; // polyphonic
        EXPECT_EQ (plain ("DelayBypass"), 1.0f) << name;       // delay and reverb run

        const auto level = renderChord (*processor);
        // A peak below 1.0 means no sample reached full scale; an rms above 0.03 rules out a
        // near-silent patch.
        EXPECT_LT (level.peak, 1.0f) << name;
        EXPECT_GT (level.rms, 0.03) << name;
        // Prints the measured levels so margins can be read from the test output.
        std::cout << name << ": peak " << level.peak << ", rms " << level.rms << "\n";
    }
}
