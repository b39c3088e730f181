// Console tool that writes the factory content (the slot patches and the
// reverb presets) into a master folder, normally src/resources/factory:
//     ulka_factorygen <output folder>
// Files whose text is already right are left untouched.

#include "FactoryContent.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ulka_factorygen <output folder>\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // The instrument's classes look for the user's settings; give them an
    // empty home so that generating never reads or writes a user's files.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int written = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        written = ulka::factory::FactoryContent::writeAll (folder);
    }

    home.deleteRecursively();

    if (written < 0)
    {
        std::cerr << "cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << written << " file(s) changed in " << folder.getFullPathName() << "\n";
    return 0;
}
