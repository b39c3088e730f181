#pragma once

#include "support/BareProcessor.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace ulka::test
{
// A parameter state of two 0..1 parameters; the base manager applies patch
// values as normalised values.
struct SmallState
{
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> ("A", "A", 0.0f, 1.0f, 0.5f));
        l.add (std::make_unique<juce::AudioParameterFloat> ("B", "B", 0.0f, 1.0f, 0.5f));
        return l;
    }

    float value (const char* id) const { return state.getParameter (id)->getValue(); }

    ulka::test::BareProcessor processor;
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState state { processor, &undo, "savedParams", layout() };
};

// A fresh folder under the test run's temporary folder, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("patchstore", "", false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    juce::File operator() (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    const juce::File folder;
};

// Points HOME at an empty folder of its own for its lifetime: an account made
// a moment ago, with no desktop or documents folder and no XDG user-dirs
// file yet.
class FreshHome
{
public:
    FreshHome()
    {
        const char* home = std::getenv ("HOME");
        previous = home != nullptr ? home : "";
        ::setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome() { ::setenv ("HOME", previous.c_str(), 1); }

    // A folder or file below the home folder.
    juce::File operator() (const juce::String& relativePath) const { return scratch (relativePath); }

    const juce::File& folder() const { return scratch.folder; }

    // Names the XDG desktop or documents folder in ~/.config/user-dirs.dirs,
    // as xdg-user-dirs-update writes it.
    void nameUserDir (const char* key, const juce::String& pathBelowHome) const
    {
        const auto dirs = scratch (".config/user-dirs.dirs");
        dirs.getParentDirectory().createDirectory();
        dirs.appendText (juce::String (key) + "=\"$HOME/" + pathBelowHome + "\"\n");
    }

private:
    ScratchFolder scratch;
    std::string previous;
};

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Presets of the earlier version.
using Records = std::vector<std::pair<int, float>>;

inline void appendBigEndian (std::vector<unsigned char>& bytes, uint32_t bits)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((unsigned char) (bits >> shift));
}

// An older payload: a header nothing reads, then (key, value) records.
inline std::vector<unsigned char> makePayload (const Records& records)
{
    std::vector<unsigned char> bytes { 'H', 'D', 'R', '!' };
    for (const auto& [key, value] : records)
    {
        uint32_t keyBits, valueBits;
        std::memcpy (&keyBits, &key, 4);
        std::memcpy (&valueBits, &value, 4);
        appendBigEndian (bytes, keyBits);
        appendBigEndian (bytes, valueBits);
    }
    return bytes;
}

inline std::string toBase64 (const std::vector<unsigned char>& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
}

// The property-list text an older preset file wraps its payload in.
inline std::string presetText (const std::string& base64Text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>data</key>\n\t<data>\n\t" + base64Text + "\n\t</data>\n\t<key>name</key>\n"
           "\t<string>Pad</string>\n</dict>\n</plist>\n";
}

// The save panel's input for a patch.
inline juce::ValueTree saveInput (const juce::String& name, const juce::String& collection = "User")
{
    return juce::ValueTree ("IVT", { { "name", name }, { "author", "Kestrow" }, { "collection", collection },
                                     { "notes", "" }, { "category", "Pad" } });
}

// A parameter of the plug-in's own state, set and read in its plain units.
template <typename Processor>
void setPlain (Processor& p, const juce::String& id, float plain)
{
    auto* param = p.getParameterState().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

template <typename Processor>
float plainValue (Processor& p, const juce::String& id)
{
    auto* param = p.getParameterState().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}
}
