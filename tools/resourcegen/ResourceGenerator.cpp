// Console tool that draws the instrument's pictures and vector marks and
// writes them into a folder, normally src/resources/images:
//     ulka_resourcegen <output folder>
// Files whose bytes are already right are left untouched.

#include "UlkaArtwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ulka_resourcegen <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int written = 0;
    for (const auto& file : ulka::artwork::UlkaArtwork::generateAll())
    {
        const auto target = folder.getChildFile (file.fileName);
        juce::MemoryBlock existing;
        if (target.loadFileAsData (existing) && existing == file.bytes)
            continue;

        if (! target.replaceWithData (file.bytes.getData(), file.bytes.getSize()))
        {
            std::cerr << "cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
        ++written;
        std::cout << "wrote " << target.getFileName() << "\n";
    }
    std::cout << written << " file(s) changed in " << folder.getFullPathName() << "\n";
    return 0;
}
