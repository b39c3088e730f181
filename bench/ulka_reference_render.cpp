// Renders the fixed reference scene and stores it in the reference-render
// format: `ulka_reference_render FILE`. bench/compare_with_baseline.sh builds
// it against the baseline commit to make the null test's reference.
//
// `ulka_reference_render FILE BLOCK raw` renders the scene in blocks of
// BLOCK frames and stores the output's floats as they are, for a comparison
// of two builds to the bit (compare_with_baseline.sh --identical);
// `ulka_reference_render FILE BLOCK raw seq` the same with the step
// sequencer running.

#include "support/ReferenceRender.h"
#include "support/ReferenceScene.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    const bool raw = (argc == 4 || argc == 5) && std::strcmp (argv[3], "raw") == 0;
    const bool sequencer = argc == 5 && std::strcmp (argv[4], "seq") == 0;
    if ((argc != 2 && ! raw) || (argc == 5 && ! sequencer))
    {
        std::fprintf (stderr, "usage: ulka_reference_render FILE [BLOCK raw [seq]]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    bool ok = false;

    if (raw)
    {
        const int block = std::atoi (argv[2]);
        const auto samples = ulka::test::ReferenceScene::render (block > 0 ? block : 256, sequencer);
        file.deleteFile();
        ok = file.replaceWithData (samples.data(), samples.size() * sizeof (float));
    }
    else
    {
        ok = ulka::test::ReferenceRender::write (file, ulka::test::ReferenceScene::render());
    }

    juce::DeletedAtShutdown::deleteAll();

    if (! ok)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    return 0;
}
