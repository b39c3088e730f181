#include "controls/LayoutTable.h"

#include <gtest/gtest.h>

namespace
{
TEST (LayoutTable, PlacesEachRowsCentreAtItsFractionsOfTheAreaWithTheSizeFirst)
{
    juce::Component a, b, c;

    // Area (10, 20, 100, 50). a: centre (10 + 25, 20 + 25) = (35, 45), an odd
    // size keeps the extra pixel right and below: top-left (35 - 5, 45 - 3).
    // b: centre beyond the area's right end and above its top, (120, 15).
    // c: centre (10 + 33.3, 20 + 49.5) truncated to (43, 69).
    placeAll ({ { &a, 0.25, 0.5, 11, 7 }, { &b, 1.1, -0.1, 4, 4 }, { &c, 0.333, 0.99, 0, 0 } },
              juce::Rectangle<double> (10.0, 20.0, 100.0, 50.0));

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (30, 42, 11, 7));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (118, 13, 4, 4));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (43, 69, 0, 0));
}

TEST (LayoutTable, WorksTheCentreOutInTheAreasNumberType)
{
    // 0.24f is 0.2399999946...; times 300 that is 71.9999984 exactly, which
    // single precision rounds up to 72 and double precision keeps below it.
    juce::Component single, twice;
    const LayoutRow<float> singleRows[] { { &single, 0.24f, 0.0f, 2, 2 } };
    const LayoutRow<double> doubleRows[] { { &twice, static_cast<double> (0.24f), 0.0, 2, 2 } };

    placeAll (singleRows, 1, juce::Rectangle<float> (0.0f, 0.0f, 300.0f, 10.0f));
    placeAll (doubleRows, 1, juce::Rectangle<double> (0.0, 0.0, 300.0, 10.0));

    EXPECT_EQ (single.getBounds().getCentreX(), 72);
    EXPECT_EQ (twice.getBounds().getCentreX(), 71);
}
}
