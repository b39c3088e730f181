/*
 * Tests per-module presets: saving one module as a 60-value comma-separated file, loading that
 * file or an XML file into any module, and the edit modes that link a module's parameters. The
 * helpers take a module's normalised values as a map, build preset text field by field and record
 * what a parameter's listeners are told. Tests compare the map before and after a load to see
 * whether the load changed anything. A load that succeeds from a comma-separated file also records
 * its folder, which `getLastTavoPresetFolder` reports.
 */
#include "processor/PresetFileTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/TavoPresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
namespace T = ParameterSuffix::TAVO;
using ulka::test::hostValue;
using ulka::test::makeProcessor;
using ulka::test::setHostValue;

// Joins a module number and a parameter suffix into the host parameter id, the key every lookup
// below uses.
juce::String moduleId (int module, const juce::String& suffix)
{
    return ParameterSuffix::moduleParameterId (module, suffix);
}

// The saving test counts the folder's children and expects exactly one, so each test relies on
// getting this folder without earlier files in it.
juce::File scratchFolder()
{
    return ulka::test::scratchFolder ("module-presets");
}

using ulka::test::writeFile;

// The normalised values of all parameters of a module, by suffix.
std::map<juce::String, float> moduleState (UlkaAudioProcessor& p, int module)
{
    // Suffixes with no parameter on the module are skipped, so two maps compare only parameters
    // that exist; `==` on the maps is exact float equality.
    std::map<juce::String, float> state;
    for (const auto& suffix : T::tavoParameterList)
        if (auto* param = p.getParameterState().getParameter (moduleId (module, suffix)))
            state[suffix] = param->getValue();
    // These four are added besides the list so that a load that moved a lock or zoom would also
    // show as a change.
    for (const auto& suffix : { T::copy, T::paste, T::lock, T::zoom })
        if (auto* param = p.getParameterState().getParameter (moduleId (module, suffix)))
            state[suffix] = param->getValue();
    return state;
}

// 60 comma-separated values, "0.5" where no field is given.
juce::String tavoText (const std::map<int, juce::String>& fields)
{
    // Every value, the last one too, is followed by a comma, which is the form a save writes;
    // positions are zero-based, and keys at or past `numValues` are never read.
    juce::String text;
    for (int i = 0; i < TavoPresetFile::numValues; ++i)
    {
        const auto found = fields.find (i);
        text << (found != fields.end() ? found->second : juce::String ("0.5")) << ",";
    }
    return text;
}

// One field at a zero-based position, every other field "0.5".
juce::String tavoTextWith (int position, const juce::String& field)
{
    return tavoText ({ { position, field } });
}

// Records what the listeners of one host parameter are told.
struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    // Values are kept in the order they arrive; gestures are ignored. The recorder must be removed
    // from its parameter before it is destroyed.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};
}

//==============================================================================
TEST (ModulePresets, AModuleSavedAndLoadedIntoAnotherCarriesItsSoundButNotItsPlaceInTheMix)
{
    auto p = makeProcessor();
    const auto folder = scratchFolder();
    const auto& suffixes = TavoPresetFile::getParameterSuffixes();

    // Module 3: every value away from its default, some between steps.
    for (size_t i = 0; i < suffixes.size(); ++i)
    {
        auto* param = p->getParameterState().getParameter (moduleId (3, suffixes[i]));
        ASSERT_NE (param, nullptr) << suffixes[i];
        // `(i * 37) % 60` lies in 0..59, so values run from 0.1012345 (i = 0) to about 0.888; for
        // i = 1 it is 0.1 + 0.8 * 37 / 60 + 0.0012345 ≈ 0.5946. The small added term keeps stepped
        // parameters off their steps.
        const float normalised = 0.1f + 0.8f * static_cast<float> ((i * 37) % 60) / 60.0f + 0.0012345f;
        param->setValue (normalised);
        // `setValue` alone tells no listener, so the change is announced as well, for the
        // parameter state to see it.
        param->sendValueChangedMessageToListeners (normalised);
    }

    // Module 7's mix settings, which the preset must leave alone.
    const std::map<juce::String, float> mix {
        { T::pan, 0.2f }, { T::master, 0.3f }, { T::Mute, 1.0f }, { T::Solo, 1.0f },
        { T::VCFVELFUNC, 4.0f }, { T::vcfkeyscalecurve, 1.0f }, { T::lock, 1.0f },
    };
    for (const auto& [suffix, value] : mix)
        setHostValue (*p, moduleId (7, suffix), value);
    // The lock is set on the seventh child of the tree directly, a second place a load must not
    // touch.
    p->getPerInstanceState().getChild (6).setProperty (Constants::StateNodes::TavoLock, 1, nullptr);
    const auto before = moduleState (*p, 7);

    auto file = folder.getChildFile ("sub/Bright.tavo");
    // The file sits in a subfolder that does not exist yet, so the save must create it.
    ASSERT_TRUE (p->saveTAVOPreset (file, 3));

    const auto text = file.loadFileAsString();
    // The number of commas is the length lost by removing them.
    EXPECT_EQ (text.length() - text.removeCharacters (",").length(), 60);
    EXPECT_TRUE (text.endsWith (","));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // One byte per character means the file starts with no byte-order mark.
    EXPECT_EQ (file.getSize(), static_cast<juce::int64> (text.length())); // no byte-order mark

    // Each field holds its own parameter, in the layout's order, converted
    // through its range without snapping.
    const auto fields = juce::StringArray::fromTokens (text.dropLastCharacters (1), ",", "");
    ASSERT_EQ (fields.size(), 60);
    for (size_t i = 0; i < ulka::test::modulePresetFieldOrder.size(); ++i)
    {
        const auto* param = p->getParameterState().getParameter (moduleId (3, ulka::test::modulePresetFieldOrder[i]));
        ASSERT_NE (param, nullptr) << ulka::test::modulePresetFieldOrder[i];
        // The real value through the range, so the check fails if the save snapped a value that
        // lies between steps. The tolerance is relative above magnitude 1 and absolute below it.
        const double expected = param->getNormalisableRange().convertFrom0to1 (param->getValue());
        EXPECT_NEAR (fields[static_cast<int> (i)].getDoubleValue(), expected, 1.0e-5 * std::max (1.0, std::abs (expected)))
            << "field " << i + 1 << ", " << ulka::test::modulePresetFieldOrder[i];
    }

    p->loadTAVOPreset (file, 7);

    for (const auto& suffix : suffixes)
    {
        // Both sides are compared as host values, so module 7 must end up holding module 3's
        // sound.
        const double expected = hostValue (*p, moduleId (3, suffix));
        const double loaded = hostValue (*p, moduleId (7, suffix));
        EXPECT_NEAR (loaded, expected, 1.0e-5 * std::max (1.0, std::abs (expected))) << suffix;
    }

    const auto after = moduleState (*p, 7);
    // Only the keys matter here; each mix setting is compared as its normalised value before and
    // after the load.
    for (const auto& [suffix, value] : mix)
    {
        juce::ignoreUnused (value);
        EXPECT_EQ (after.at (suffix), before.at (suffix)) << suffix;
    }
    EXPECT_EQ (static_cast<int> (p->getPerInstanceState().getChild (6).getProperty (Constants::StateNodes::TavoLock)), 1);
    // The folder recorded is the file's own, the new "sub" folder.
    EXPECT_EQ (p->getLastTavoPresetFolder(), file.getParentDirectory().getFullPathName());
}

TEST (ModulePresets, SavingReplacesTheFileWholeAndRefusesWithoutAModule)
{
    auto p = makeProcessor();
    const auto folder = scratchFolder();
    // The old content is longer than any preset, so a save that kept the old length would leave a
    // tail behind.
    auto file = writeFile (folder, "Old.tavo", "old content that is much longer than a preset, or so it pretends");

    // vco1freq is the first field, so host value 7 is written first as "7".
    setHostValue (*p, moduleId (2, T::vco1freq), 7.0f);
    ASSERT_TRUE (p->saveTAVOPreset (file, 2));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("7,"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left

    const auto kept = file.loadFileAsString();
    // Modules are numbered 1 to 8; 0 and 9 are refused and the file keeps its bytes.
    EXPECT_FALSE (p->saveTAVOPreset (file, 0));
    EXPECT_FALSE (p->saveTAVOPreset (file, 9));
    EXPECT_EQ (file.loadFileAsString(), kept);

    // A default-constructed File has an empty path, and saving to it is refused.
    juce::File none;
    EXPECT_FALSE (p->saveTAVOPreset (none, 2));
}

TEST (ModulePresets, CommaSeparatedValuesAreReadAllOrNothing)
{
    const auto folder = scratchFolder();
    // Zero-based positions: vco1freq is the first field, lforate the thirteenth, AmpVelocity the
    // sixtieth and last.
    const int vco1freqAt = 0, lforateAt = 12, ampVelocityAt = 59;

    struct Case
    {
        const char* what;
        juce::String text;
        bool applied;
    };

    // Sixty good values and a sixty-first "0.9"; the case is applied, so values past the sixtieth
    // are ignored.
    juce::String sixtyOne = tavoTextWith (ampVelocityAt, "0.75") + "0.9,";
    juce::String fiftyNine;
    for (int i = 0; i < 59; ++i)
        fiftyNine << "0.5,";

    const Case cases[] {
        { "61 values", sixtyOne, true },
        { "59 values", fiftyNine, false },
        { "letters in a field", tavoTextWith (lforateAt, "abc"), false },
        { "an empty field", tavoTextWith (lforateAt, ""), false },
        { "a patch file", "<?xml version=\"1.0\"?>\r\n<patch><metadata name=\"x\"/></patch>", false },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        // -5 differs from the 0.5 an applied load would give vco1freq, so an applied load shows.
        setHostValue (*p, moduleId (4, T::vco1freq), -5.0f);
        const auto before = moduleState (*p, 4);

        auto file = writeFile (folder, "case.tavo", c.text);
        p->loadTAVOPreset (file, 4);

        if (c.applied)
        {
            // Field 60 gives 0.75; vco1freq comes from its "0.5" field, which proves the whole
            // file was applied.
            EXPECT_FLOAT_EQ (hostValue (*p, moduleId (4, T::AmpVelocity)), 0.75f) << c.what;
            EXPECT_FLOAT_EQ (hostValue (*p, moduleId (4, T::vco1freq)), 0.5f) << c.what;
            EXPECT_EQ (p->getLastTavoPresetFolder(), folder.getFullPathName()) << c.what;
        }
        else
        {
            // A refused file leaves every value as it was and records no folder.
            EXPECT_EQ (moduleState (*p, 4), before) << c.what;
            EXPECT_TRUE (p->getLastTavoPresetFolder().isEmpty()) << c.what;
        }
    }

    // Numbers are read as written, and the range clamps them.
    auto p = makeProcessor();
    const int vco1modAt = 1, vco1pulseAt = 3;
    auto file = writeFile (folder, "numbers.tavo",
                           tavoText ({ { vco1freqAt, "30" }, { vco1modAt, "1e-3" }, { vco1pulseAt, " 0.25" } }));
    p->loadTAVOPreset (file, 1);
    // "30" is past the range's top and is clamped to 24; "1e-3" is read with its exponent, and "
    // 0.25" despite its leading space.
    EXPECT_FLOAT_EQ (hostValue (*p, moduleId (1, T::vco1freq)), 24.0f);
    EXPECT_FLOAT_EQ (hostValue (*p, moduleId (1, T::vco1mod)), 0.001f);
    EXPECT_FLOAT_EQ (hostValue (*p, moduleId (1, T::vco1pulse)), 0.25f);
}

TEST (ModulePresets, CommaSeparatedValuesGoInUnsnappedAndXmlValuesSnapped)
{
    const auto folder = scratchFolder();
    // On 0..2, a normalised value is the real value divided by 2.
    const int modSourceAt = 2; // vco1modsource, whole steps 0..2

    const auto csv = writeFile (folder, "step.tavo", tavoTextWith (modSourceAt, "1.4"));
    const auto xml = writeFile (folder, "step.xml",
                                "<preset><metadata><instrument>TAVO</instrument></metadata>"
                                "<parameter_data><vco1modsource>1.4</vco1modsource></parameter_data></preset>");

    // Both files give 1.4; the comma-separated one passes it on as it is and the XML one snaps it
    // to a whole step.
    for (const auto& [file, snapped] : { std::pair { csv, false }, std::pair { xml, true } })
    {
        auto p = makeProcessor();
        auto* param = p->getParameterState().getParameter (moduleId (5, T::vco1modsource));
        ValueRecorder recorder;
        param->addListener (&recorder);

        // The loop's binding is const, so a copy is passed, as the other tests do with folders and
        // presets.
        auto toLoad = file;
        p->loadTAVOPreset (toLoad, 5);
        param->removeListener (&recorder);

        // A load announces this parameter exactly once, so the value told can be checked.
        ASSERT_EQ (recorder.values.size(), 1u) << file.getFileName();
        // Snapped, 1 / 2 = 0.5; unsnapped, 1.4 / 2 = 0.7.
        const float expected = snapped ? 0.5f : 0.7f; // 1 or 1.4 on 0..2
        EXPECT_NEAR (recorder.values.front(), expected, 1.0e-6f) << file.getFileName();
        // Either way the host value reads the whole step 1, so the two loads differ only in what
        // listeners were told.
        EXPECT_FLOAT_EQ (hostValue (*p, moduleId (5, T::vco1modsource)), 1.0f);
    }
}

TEST (ModulePresets, XmlLayoutsApplyTheirValuesAndAnythingElseChangesNothing)
{
    const auto folder = scratchFolder();

    struct Case
    {
        const char* what;
        const char* xml;
        bool applied;
    };

    // XML names are long forms such as vco1frequency, not the parameter suffixes. Element and tag
    // names match in any case in the element layout, but the attribute layout needs
    // "parameter_data" in lower case. The instrument must be exactly "TAVO", and ids must not
    // carry the voice prefix.
    const Case cases[] {
        { "element layout, names in other case",
          "<Root><METADATA><Instrument>TAVO</Instrument></METADATA>"
          "<Parameter_Data><VCO1FREQUENCY>-12</VCO1FREQUENCY><lforate>5</lforate></Parameter_Data></Root>", true },
        { "attribute layout",
          "<Root><metadata instrument=\"TAVO\"/><parameter_data>"
          "<PARAM id=\"vco1frequency\" value=\"-12\"/><PARAM id=\"lforate\" value=\"5\"/></parameter_data></Root>", true },
        { "element layout, space around the instrument",
          "<Root><metadata><instrument> TAVO</instrument></metadata>"
          "<parameter_data><vco1frequency>-12</vco1frequency></parameter_data></Root>", false },
        { "element layout, another instrument",
          "<Root><metadata><instrument>Ulka</instrument></metadata>"
          "<parameter_data><vco1frequency>-12</vco1frequency></parameter_data></Root>", false },
        { "element layout without values",
          "<Root><metadata><instrument>TAVO</instrument></metadata></Root>", false },
        { "attribute layout with full parameter ids",
          "<Root><metadata instrument=\"TAVO\"/><parameter_data>"
          "<PARAM id=\"voice1vco1frequency\" value=\"-12\"/></parameter_data></Root>", false },
        { "attribute layout, parameter_data in other case",
          "<Root><metadata instrument=\"TAVO\"/><Parameter_Data>"
          "<PARAM id=\"vco1frequency\" value=\"-12\"/></Parameter_Data></Root>", false },
        { "a whole-instrument patch",
          "<patch><metadata name=\"Init\" instrument=\"Ulka\"/><parameter_data>"
          "<PARAM id=\"voice1vco1frequency\" value=\"-12\"/></parameter_data></patch>", false },
        { "not well-formed", "<Root><metadata>", false },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        const auto before = moduleState (*p, 6);

        // The upper-case extension still loads as XML in the applied cases.
        auto file = writeFile (folder, "preset.XML", c.xml);
        p->loadTAVOPreset (file, 6);

        if (c.applied)
        {
            EXPECT_FLOAT_EQ (hostValue (*p, moduleId (6, T::vco1freq)), -12.0f) << c.what;
            // lforate is checked with a tolerance rather than for exact equality.
            EXPECT_NEAR (hostValue (*p, moduleId (6, T::lforate)), 5.0f, 1.0e-4f) << c.what;
            // Entries the file lacks keep their values.
            EXPECT_EQ (p->getParameterState().getParameter (moduleId (6, T::vcfcutoff))->getValue(), before.at (T::vcfcutoff)) << c.what;
        }
        else
        {
            EXPECT_EQ (moduleState (*p, 6), before) << c.what;
        }

        // Unlike a comma-separated load, an XML load records no folder, even when it applies.
        EXPECT_TRUE (p->getLastTavoPresetFolder().isEmpty()) << c.what;
    }
}

TEST (ModulePresets, NoFileOrNoModuleChangesNoValue)
{
    const auto folder = scratchFolder();
    // Field 0 is vco1freq, set to 12.
    const auto preset = writeFile (folder, "good.tavo", tavoTextWith (0, "12"));
    auto p = makeProcessor();

    std::vector<std::map<juce::String, float>> before;
    for (int m = 1; m <= 8; ++m)
        before.push_back (moduleState (*p, m));
    // All eight modules are compared, so a value landing in the wrong module would also fail the
    // check.
    const auto unchanged = [&]
    {
        for (int m = 1; m <= 8; ++m)
            if (moduleState (*p, m) != before[(size_t) m - 1])
                return false;
        return true;
    };

    // An empty path, a missing file and a folder each load nothing and record no folder.
    juce::File empty;
    p->loadTAVOPreset (empty, 1);
    auto missing = folder.getChildFile ("missing.tavo");
    p->loadTAVOPreset (missing, 1);
    auto directory = folder;
    p->loadTAVOPreset (directory, 1);
    EXPECT_TRUE (unchanged());
    EXPECT_TRUE (p->getLastTavoPresetFolder().isEmpty());

    // A module outside 1-8 takes nothing, but the folder counts as visited.
    auto good = preset;
    p->loadTAVOPreset (good, 9);
    p->loadTAVOPreset (good, 0);
    EXPECT_TRUE (unchanged());
    EXPECT_EQ (p->getLastTavoPresetFolder(), folder.getFullPathName());
}

//==============================================================================
TEST (ModulePresets, FlushAnnouncesOnlyWhatTheParameterStateMissed)
{
    auto p = makeProcessor();
    p->setTAVOEditMode (UlkaAudioProcessor::groupEditMode);

    // Group editing sets module 3's host parameter silently.
    setHostValue (*p, moduleId (1, T::vcfcutoff), 0.3f);
    const auto id = moduleId (3, T::vcfcutoff);
    auto* param = p->getParameterState().getParameter (id);
    ASSERT_FLOAT_EQ (hostValue (*p, id), 0.3f);
    // The raw value the parameter state keeps still differs, which shows that the state missed the
    // change.
    ASSERT_NE (p->getParameterState().getRawParameterValue (id)->load(), 0.3f);

    // The recorders are held through unique_ptr so their addresses, given to the listeners, stay
    // fixed while the vector grows.
    std::vector<std::unique_ptr<ValueRecorder>> recorders;
    std::vector<juce::AudioProcessorParameter*> watched;
    for (const auto& suffix : T::tavoParameterList)
    {
        if (auto* watchedParam = p->getParameterState().getParameter (moduleId (3, suffix)))
        {
            recorders.push_back (std::make_unique<ValueRecorder>());
            watchedParam->addListener (recorders.back().get());
            watched.push_back (watchedParam);
        }
    }
    const auto announcements = [&]
    {
        size_t n = 0;
        for (auto& r : recorders)
            n += r->values.size();
        return n;
    };

    // Only the missed cutoff is announced, once; afterwards the raw value matches the host value.
    p->flushTavoParamChangesToValueTreeState (3);
    EXPECT_EQ (announcements(), 1u);
    EXPECT_FLOAT_EQ (p->getParameterState().getRawParameterValue (id)->load(), 0.3f);
    EXPECT_FLOAT_EQ (param->getValue(), 0.3f); // nothing set, only announced

    // With nothing left out of step, a second flush announces nothing.
    p->flushTavoParamChangesToValueTreeState (3);
    EXPECT_EQ (announcements(), 1u);

    for (size_t i = 0; i < watched.size(); ++i)
        watched[i]->removeListener (recorders[i].get());
}

TEST (ModulePresets, EditModeReachesEveryModuleParameterButTheAmplitudeAndOffsetChoices)
{
    auto p = makeProcessor();
    // Known host values for module 2, whose link references are checked after the switch.
    setHostValue (*p, moduleId (2, T::vcfcutoff), 0.4f);
    setHostValue (*p, moduleId (2, T::vco1freq), 6.0f);

    // Every offset and reference gets a mark, so that it shows which ones a mode switch resets.
    const auto scribble = [&p]
    {
        for (auto* voice : p->getVoices())
            for (auto& [id, param] : voice->parametersById())
            {
                param->linkOffset.store (0.3f);
                param->linkReference.store (0.9f);
            }
    };
    scribble();

    p->setTAVOEditMode (UlkaAudioProcessor::offsetEditMode);
    EXPECT_EQ (p->getEditMode(), UlkaAudioProcessor::offsetEditMode);

    for (auto* voice : p->getVoices())
    {
        // The voice reports offset mode as 2.
        EXPECT_EQ (voice->getEditMode(), 2);
        const auto amplitude = moduleId (voice->moduleNumber(), T::master);
        ASSERT_NE (voice->parametersById().count (amplitude), 0u);

        // The choices shown as switches stay unlinked: an offset of a choice
        // means nothing, and the panels edit them singly.
        std::vector<juce::String> unlinked { amplitude };
        for (const char* choice : { "vco1modsource", "vco2modsource", "vcfmodsource", "Bandpass", "lfosync",
                                    "oscsync", "VCO3WAVEOUT", "VCO3EXT", "VCO3ENVSOURCE", "VCO3LFOMODE",
                                    "VCO3Retrigger", "LFORetrigger", "PRESSUREDEST", "vcfkeyscalecurve" })
        {
            unlinked.push_back (moduleId (voice->moduleNumber(), choice));
            EXPECT_NE (voice->parametersById().count (unlinked.back()), 0u) << unlinked.back();
        }

        // Every other parameter links by offset, with the offset reset to 0 and the reference
        // taken from its host parameter's normalised value.
        for (auto& [id, param] : voice->parametersById())
        {
            if (std::find (unlinked.begin(), unlinked.end(), id) != unlinked.end())
            {
                EXPECT_EQ (param->linkMode.load(), SimpleParam::singleLinkMode) << id;
                EXPECT_FLOAT_EQ (param->linkOffset.load(), 0.3f) << id;
                EXPECT_FLOAT_EQ (param->linkReference.load(), 0.9f) << id;
                continue;
            }

            EXPECT_EQ (param->linkMode.load(), SimpleParam::offsetLinkMode) << id;
            EXPECT_FLOAT_EQ (param->linkOffset.load(), 0.0f) << id;
            if (param->hostParameter != nullptr)
            {
                EXPECT_FLOAT_EQ (param->linkReference.load(), param->hostParameter->getValue()) << id;
            }
        }
    }

    // Voice index 1 is module 2; a cutoff of host value 0.4 has a normalised value of 0.4.
    EXPECT_FLOAT_EQ (p->getVoices()[1]->parametersById().at (moduleId (2, T::vcfcutoff))->linkReference.load(), 0.4f);
    // Host value 6 on the range -24..24 is (6 + 24) / 48 = 30 / 48.
    EXPECT_FLOAT_EQ (p->getVoices()[1]->parametersById().at (moduleId (2, T::vco1freq))->linkReference.load(), 30.0f / 48.0f);

    // Single mode keeps whatever offset tracking there was.
    scribble();
    p->setTAVOEditMode (UlkaAudioProcessor::singleEditMode);
    EXPECT_EQ (p->getEditMode(), UlkaAudioProcessor::singleEditMode);

    for (auto* voice : p->getVoices())
    {
        // The voice reports single mode as 1; the marks set just before survive on every
        // parameter.
        EXPECT_EQ (voice->getEditMode(), 1);
        for (auto& [id, param] : voice->parametersById())
        {
            EXPECT_EQ (param->linkMode.load(), SimpleParam::singleLinkMode) << id;
            EXPECT_FLOAT_EQ (param->linkOffset.load(), 0.3f) << id;
            EXPECT_FLOAT_EQ (param->linkReference.load(), 0.9f) << id;
        }
    }
}
