#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ulka::test
{
// One row of tests/params/golden/parameter_layout.tsv: the host parameter at
// one host index as it must be, typed in from the written layout, never
// produced from the code under test.
struct GoldenParameter
{
    int index = -1;
    juce::String id, name, className;
    double minValue = 0.0, maxValue = 0.0, step = 0.0, defaultValue = 0.0;
    int version = 0;
    bool automatable = false, meta = false;
    juce::String valueText;   // "library", "seconds", "mix:Saw|Square", "time:3", ...
    juce::String defaultText; // what the host shows at the default value
};

// Reads the table; a malformed row is returned with index -1 so that the
// caller's comparison fails loudly instead of silently skipping it.
inline std::vector<GoldenParameter> readGoldenLayout (const juce::File& file)
{
    std::vector<GoldenParameter> rows;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        juce::StringArray f;
        f.addTokens (line, "\t", {});
        GoldenParameter row;

        if (f.size() == 13)
        {
            row.index = f[0].getIntValue();
            row.id = f[1];
            row.name = f[2];
            row.className = f[3];
            row.minValue = f[4].getDoubleValue();
            row.maxValue = f[5].getDoubleValue();
            row.step = f[6].getDoubleValue();
            row.defaultValue = f[7].getDoubleValue();
            row.version = f[8].getIntValue();
            row.automatable = f[9] == "1";
            row.meta = f[10] == "1";
            row.valueText = f[11];
            row.defaultText = f[12];
        }

        rows.push_back (row);
    }

    return rows;
}

inline juce::File goldenLayoutFile (const juce::String& testDataDir)
{
    return juce::File (testDataDir).getChildFile ("params/golden/parameter_layout.tsv");
}
}
