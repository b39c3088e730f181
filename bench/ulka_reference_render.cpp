// Renders the fixed reference scene and stores it in the reference-render
// format: `ulka_reference_render FILE`. bench/compare_with_baseline.sh builds
// it against the baseline commit to make the null test's reference.

#include "support/ReferenceRender.h"
#include "support/ReferenceScene.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: ulka_reference_render FILE\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto samples = ulka::test::ReferenceScene::render();
    const bool ok = ulka::test::ReferenceRender::write (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), samples);
    juce::DeletedAtShutdown::deleteAll();

    if (! ok)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    return 0;
}
