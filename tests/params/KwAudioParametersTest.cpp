/*
 * Checks the plug-in's own int, bool and placeholder parameter classes against the flags,
 * construction arguments and text conversions a host reads through juce::RangedAudioParameter. It
 * also checks the value-text helpers that are handed to a parameter at construction and bound to
 * it afterwards. A flag matrix compares each class, set up through its constructor or public
 * flags, with the library's own int class. The text tests show that an unreadable text leaves a
 * bound parameter at its current value, while before binding it gives the default the helper was
 * made with.
 */
#include "params/KwAudioParameters.h"
#include "params/ValueTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// One expected row per parameter. make builds a fresh parameter each time, so a flag set in one
// case cannot leak into another. numSteps is the count of distinct values, e.g. 0 to 15 gives 16,
// and version is the ID's version hint.
struct FlagCase
{
    const char* name;
    std::function<std::unique_ptr<juce::RangedAudioParameter>()> make;
    bool discrete, boolean, automatable, meta;
    int numSteps;
    int version;
};
} // namespace

TEST (KwAudioParameters, FlagMatrix)
{
    // The int rows differ from the library int in reporting discrete, so a host steps through
    // values; the placeholder reports boolean and is not automatable, whatever its last argument.
    const std::vector<FlagCase> cases {
        { "int as made", [] { return std::make_unique<Kw_AudioParameterInt> ("seqRate", 1, "Rate", 0, 15, 10); },
          true, false, true, false, 16, 1 },
        { "int made meta",
          [] {
              auto p = std::make_unique<Kw_AudioParameterInt> ("SequencerRhythm", 1, "Sequencer Rhythm", 0, 14, 0);
              // Set after construction and still seen by isMetaParameter, as the expected row
              // shows.
              p->metaFlag = true;
              return p;
          },
          true, false, true, true, 15, 1 },
        { "int made not automatable",
          [] {
              auto p = std::make_unique<Kw_AudioParameterInt> ("GlobalZoomState", 1, "Global Zoom State", 0, 8, 0);
              p->automatableFlag = false;
              return p;
          },
          true, false, false, false, 9, 1 },
        { "int with version 2", [] { return std::make_unique<Kw_AudioParameterInt> ("curve", 2, "Curve", 0, 1, 0); },
          true, false, true, false, 2, 2 },
        { "bool meta", [] { return std::make_unique<Kw_AudioParameterBool> ("UpperModuleSolo", "Upper Module Solo", false, true); },
          true, true, true, true, 2, 1 },
        { "bool not meta", [] { return std::make_unique<Kw_AudioParameterBool> ("b", "B", true, false); },
          true, true, true, false, 2, 1 },
        { "placeholder", [] { return std::make_unique<Kw_AudioParameterPlaceholder> ("tavo1", 1, "tavo1", false); },
          true, true, false, false, 2, 1 },
        { "placeholder with version 2", [] { return std::make_unique<Kw_AudioParameterPlaceholder> ("old", 2, "old", true); },
          true, true, false, false, 2, 2 },
        // The library's own int class, for contrast: the host would sweep it as continuous.
        { "library int", [] { return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "i", 1 }, "I", 0, 15, 10); },
          false, false, true, false, 16, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = c.make();
        EXPECT_EQ (p->isDiscrete(), c.discrete);
        EXPECT_EQ (p->isBoolean(), c.boolean);
        EXPECT_EQ (p->isAutomatable(), c.automatable);
        EXPECT_EQ (p->isMetaParameter(), c.meta);
        EXPECT_EQ (p->getNumSteps(), c.numSteps);
        EXPECT_EQ (p->getVersionHint(), c.version);
        // Every class leaves the label empty and the category generic.
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST (KwAudioParameters, ConstructionArguments)
{
    Kw_AudioParameterInt i ("SequencerSteps", 1, "Sequencer Steps", 1, 8, 8);
    EXPECT_EQ (i.getParameterID(), "SequencerSteps");
    EXPECT_EQ (i.getName (100), "Sequencer Steps");
    EXPECT_EQ (i.getRange(), juce::Range<int> (1, 8));
    EXPECT_EQ (i.get(), 8);
    // The default 8 is the top of the range 1 to 8, so its normalised value is (8 - 1) / (8 - 1) =
    // 1.
    EXPECT_FLOAT_EQ (static_cast<juce::RangedAudioParameter&> (i).getDefaultValue(), 1.0f);

    // Names written as literals stay exactly as given, leading blank included.
    Kw_AudioParameterInt named ("voice1LFOWV", 1, " LFO Shape", 0, 5, 0);
    EXPECT_EQ (named.getName (100), " LFO Shape");

    // The third argument is the default (true here, so get() is true) and the fourth is the meta
    // flag, as the flag matrix rows show.
    Kw_AudioParameterBool b ("voice3lock", " Lock", true, true);
    EXPECT_EQ (b.getParameterID(), "voice3lock");
    EXPECT_EQ (b.getName (100), " Lock");
    EXPECT_TRUE (b.get());

    Kw_AudioParameterPlaceholder placeholder ("vcfTypePlaceholder2", 1, "vcfTypePlaceholder2", false);
    EXPECT_EQ (placeholder.getParameterID(), "vcfTypePlaceholder2");
    EXPECT_EQ (placeholder.getName (100), "vcfTypePlaceholder2");
    // Constructed with false, so it starts off.
    EXPECT_FALSE (placeholder.get());
}

TEST (KwAudioParameters, TextsAreTheLibrarysUnlessGiven)
{
    // Through the host's view of a parameter, as the plug-in client calls it.
    Kw_AudioParameterInt plainInt ("VCO3LFOMODE", 1, " VCO3 LFO Mode", 0, 2, 0);
    juce::RangedAudioParameter& plain = plainInt;
    // Without own texts the library's are used: 0.5 of the range 0 to 2 shows as "1", and "2"
    // reads back as normalised 1.
    EXPECT_EQ (plain.getText (0.5f, 0), "1");
    EXPECT_FLOAT_EQ (plain.getValueForText ("2"), 1.0f);

    // The argument is the fallback the reader gives for unreadable text before it is bound.
    const auto modes = kestrow::ValueTexts::sequencerModeTexts (0);
    Kw_AudioParameterInt modeInt ("SequencerMode", 1, "Sequencer Mode", 0, 4, 0, {}, modes.toText, modes.fromText);
    juce::RangedAudioParameter& mode = modeInt;
    // Binding needs the finished parameter, so it comes after construction.
    modes.bindTo (mode);
    // Normalised 0.5 of 0 to 4 is mode 2, shown with that mode's own text; "Chord" reads back as
    // mode 4, normalised 1.
    EXPECT_EQ (mode.getText (0.5f, 0), "-><-");
    EXPECT_FLOAT_EQ (mode.getValueForText ("Chord"), 1.0f);

    Kw_AudioParameterPlaceholder placeholderSwitch ("tavo4", 1, "tavo4", false);
    juce::RangedAudioParameter& placeholder = placeholderSwitch;
    EXPECT_EQ (placeholder.getCurrentValueAsText(), "Off");
    placeholder.setValue (1.0f);
    EXPECT_EQ (placeholder.getCurrentValueAsText(), "On");
    // The placeholder reads words, not just numbers: "off" as 0 and "yes" as 1.
    EXPECT_FLOAT_EQ (placeholder.getValueForText ("off"), 0.0f);
    EXPECT_FLOAT_EQ (placeholder.getValueForText ("yes"), 1.0f);

    Kw_AudioParameterBool lock ("voice1lock", " Lock", false, true);
    EXPECT_EQ (lock.getCurrentValueAsText(), "Off");

    // The copy and paste switches' constant text.
    const auto on = kestrow::ValueTexts::constantOnTexts();
    Kw_AudioParameterBool copySwitch ("voice1copy", " Copy", false, false, {}, on.toText, on.fromText);
    juce::RangedAudioParameter& copy = copySwitch;
    // The shown text stays "On" with the value at its default false, and even "off" reads as 1.
    EXPECT_EQ (copy.getCurrentValueAsText(), "On");
    EXPECT_FLOAT_EQ (copy.getValueForText ("off"), 1.0f);
}

TEST (KwAudioParameters, ReadersFallBackOnTheBoundParametersCurrentValue)
{
    // Before binding an unreadable text gives the default handed to the maker;
    // once bound it gives the parameter's current value, so it changes nothing.
    const auto texts = kestrow::ValueTexts::sequencerModeTexts (2);
    EXPECT_EQ (texts.fromText (""), 2);

    Kw_AudioParameterInt modeInt ("SequencerMode", 1, "Sequencer Mode", 0, 4, 0, {}, texts.toText, texts.fromText);
    juce::RangedAudioParameter& mode = modeInt;
    texts.bindTo (mode);
    // Plain 3 in the range 0 to 4 is normalised 0.75, the value each unreadable text must give
    // back.
    mode.setValue (mode.convertTo0to1 (3.0f));

    for (const auto* text : { "", "  ", "nan" })
        EXPECT_FLOAT_EQ (mode.getValueForText (text), mode.getValue()) << text;

    const auto seconds = kestrow::ValueTexts::secondsTexts (0.1f);
    // Unbound, an unreadable text gives the 0.1 the helper was made with.
    EXPECT_FLOAT_EQ (seconds.fromText ("nan"), 0.1f);

    juce::AudioParameterFloat preDelayFloat (juce::ParameterID { "MatrixReverbPreDelay", 1 }, "Matrix Reverb Pre Delay",
                                        juce::NormalisableRange<float> (0.0f, 1.0f), 0.1f,
                                        juce::AudioParameterFloatAttributes()
                                            .withStringFromValueFunction (seconds.toText)
                                            .withValueFromStringFunction (seconds.fromText));
    juce::RangedAudioParameter& preDelay = preDelayFloat;
    seconds.bindTo (preDelay);
    // The range is 0 to 1, so plain and normalised values match: 0.6 is kept, shown as "0.6s",
    // while "0.25s" reads as 0.25.
    preDelay.setValue (0.6f);
    EXPECT_FLOAT_EQ (preDelay.getValueForText ("NaN"), 0.6f);
    EXPECT_FLOAT_EQ (preDelay.getValueForText (""), 0.6f);
    EXPECT_EQ (preDelay.getCurrentValueAsText(), "0.6s");
    EXPECT_FLOAT_EQ (preDelay.getValueForText ("0.25s"), 0.25f);
}
