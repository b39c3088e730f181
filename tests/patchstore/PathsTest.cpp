/*
 * Checks that Paths builds every location from two roots. One is the machine-wide application data
 * folder, which tests redirect through setCommonApplicationDataFolderForTesting. The other is the
 * per-user folder, which follows XDG_CONFIG_HOME. It also checks the default patch name and the
 * folder that user-file choosers open in. CommonRoot redirects the machine-wide root for one scope
 * and puts the earlier root back when it ends, so tests do not leak their roots into one another.
 */
#include "patchstore/Paths.h"

#include "patchstore/PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Points the machine-wide root at a folder of the test's own for its lifetime.
struct CommonRoot
{
    // Sets the redirect; previous has already been captured by its default member initializer
    // before this body runs.
    explicit CommonRoot (const juce::File& folder) { Paths::setCommonApplicationDataFolderForTesting (folder); }
    ~CommonRoot() { Paths::setCommonApplicationDataFolderForTesting (previous); }

    // Initialised before the constructor body, so this is the root in force before the redirect.
    juce::File previous = Paths::getCommonApplicationDataFolder();
};

// Unset gives an empty string, which the test then rejects instead of comparing against an empty
// path.
juce::String configHome()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return config != nullptr ? juce::String (config) : juce::String();
}
}

TEST (Paths, EveryLocationIsBuiltOnItsRoot)
{
    // Only a path; the folder is never created.
    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("machine-wide");
    const CommonRoot root (shared);

    // The test main points HOME and XDG_CONFIG_HOME at a sandbox, and JUCE's
    // per-user application data is XDG_CONFIG_HOME's folder on this system.
    const auto user = configHome();
    ASSERT_TRUE (user.isNotEmpty());
    // The per-user root must be exactly the XDG config folder, or every user-side expectation
    // below would be measured from the wrong place.
    ASSERT_EQ (Paths::getUserApplicationDataFolder().getFullPathName(), juce::File (user).getFullPathName());

    const auto common = shared.getFullPathName();
    // Per-user product files live below the config home, under the same vendor and product folders
    // as the machine-wide ones.
    const auto userProduct = juce::File (user).getFullPathName() + "/Application Support/Kestrow/Ulka";

    EXPECT_EQ (Paths::getPathToMasterPresetsFolder(), common + "/Application Support/Kestrow/Ulka");
    EXPECT_EQ (Paths::getPathToPresetsFolder(), common + "/Application Support/Kestrow/Ulka/Presets");
    EXPECT_EQ (Paths::getPathToUserSettingsFile(), userProduct + "/data.kestrow");
    EXPECT_EQ (Paths::getPathToMidiCCXML(), userProduct + "/midicc.xml");
    EXPECT_EQ (Paths::getPathToMButtonPresetStateFile(), userProduct + "/presets.xml");
    EXPECT_EQ (Paths::getRescanMarkerFile().getFullPathName(), userProduct + "/.scan");

    const auto folders = Paths::getDefaultGlobalDirectoryList();
    ASSERT_EQ (folders.size(), 2);
    EXPECT_EQ (folders[0].getFullPathName(), common + "/Application Support/Kestrow/Ulka/Presets");
    // The second default folder hangs directly off the config home, not off the product's
    // Application Support folder.
    EXPECT_EQ (folders[1].getFullPathName(), juce::File (user).getFullPathName() + "/Audio/Presets/Kestrow/Ulka");
}

TEST (Paths, AnEmptyRedirectRestoresTheSystemFolder)
{
    const CommonRoot root (juce::File ("/tmp/elsewhere"));
    EXPECT_EQ (Paths::getCommonApplicationDataFolder(), juce::File ("/tmp/elsewhere"));

    // An empty File drops the redirect rather than pointing the root at nothing.
    Paths::setCommonApplicationDataFolderForTesting ({});
    EXPECT_EQ (Paths::getCommonApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
}

TEST (Paths, DefaultPatchNameIgnoresDotsInTheFactoryFolder)
{
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The third entry names a nested folder whose parent has a dot as well. The name must come
    // from the first factory patch's file name, however many dots the path above it holds.
    for (const auto* folder : { "plain", "with.dots.v2", "odd.folder/x.y" })
    {
        const CommonRoot root (tmp.getChildFile (folder));
        EXPECT_EQ (Paths::getDefaultPatchName(), "Standing On The Shoulders Of Giants V2") << folder;
    }
}

TEST (Paths, PresetFoldersHaveOneSeparatorBetweenPartsAndAreNeverCreated)
{
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The filesystem root is the edge case: joining "/" with "/Application Support" must not give
    // a doubled separator.
    for (const auto& base : { tmp.getChildFile ("shared root"), juce::File ("/") })
    {
        const CommonRoot root (base);
        // For "/" the expected paths begin with the separator alone, so prefix is empty.
        const auto prefix = base.getFullPathName() == "/" ? juce::String() : base.getFullPathName();
        const auto master = prefix + "/Application Support/Kestrow/Ulka";

        EXPECT_EQ (Paths::getPathToMasterPresetsFolder(), master);
        EXPECT_EQ (Paths::getPathToPresetsFolder(), master + "/Presets");

        // The folders that choosers start in and reverb presets come from,
        // built the way their callers build them.
        const juce::String folders[] {
            Paths::getPathToMasterPresetsFolder(),
            Paths::getPathToPresetsFolder(),
            Paths::getPathToMasterPresetsFolder() + "/TAVOPresets",
            Paths::getPathToMasterPresetsFolder() + "/SEQPresets",
            Paths::getPathToMasterPresetsFolder() + "/ReverbPresets",
            Paths::getPathToPresetsFolder() + "/TAVOPresets/User",
            Paths::getPathToPresetsFolder() + "/SEQPresets/User",
        };

        for (const auto& folder : folders)
        {
            EXPECT_FALSE (folder.contains ("//")) << folder;
            EXPECT_FALSE (folder.endsWith ("/")) << folder;
            // Constructing a File from the string changes nothing, so the path has no trailing
            // separator or redundant parts.
            EXPECT_EQ (juce::File (folder).getFullPathName(), folder) << "already in its plain form: " << folder;
        }
    }

    // The redirected root was only ever asked about, so nothing may have been created there.
    EXPECT_FALSE (tmp.getChildFile ("shared root").exists()) << "asking for a folder creates nothing";
}

// Choosers of the user's own files start in a folder that exists: the
// desktop, else the documents folder, as the XDG user dirs name them or by
// their usual names, else the home folder itself.
TEST (Paths, TheUserFilesChooserStartsInAFolderThatExists)
{
    // Each case sets up a fresh home: folders to create, user-dirs entries to write, and the
    // folder the chooser should pick.
    struct Case
    {
        const char* what;
        std::vector<const char*> folders;
        std::vector<std::pair<const char*, const char*>> userDirs;
        const char* expected; // below home; "" for home itself
    };
    // The cases run from no folders at all, through desktop before documents, to XDG names winning
    // over the usual ones but only while their folders exist.
    const Case cases[] {
        { "a new account: nothing yet", {}, {}, "" },
        { "a desktop", { "Desktop", "Documents" }, {}, "Desktop" },
        { "documents but no desktop", { "Documents" }, {}, "Documents" },
        { "named by the user dirs", { "Schreibtisch", "Dokumente" },
          { { "XDG_DESKTOP_DIR", "Schreibtisch" }, { "XDG_DOCUMENTS_DIR", "Dokumente" } }, "Schreibtisch" },
        { "a named desktop that is gone", { "Dokumente" },
          { { "XDG_DESKTOP_DIR", "Schreibtisch" }, { "XDG_DOCUMENTS_DIR", "Dokumente" } }, "Dokumente" },
        { "named folders that are gone", {}, { { "XDG_DESKTOP_DIR", "Schreibtisch" }, { "XDG_DOCUMENTS_DIR", "Dokumente" } }, "" },
        { "a file where the desktop should be", {}, {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new FreshHome per case, so folders and the user-dirs file from one case never reach
        // the next.
        const ulka::test::FreshHome home;

        for (const auto* folder : c.folders)
            ASSERT_TRUE (home (folder).createDirectory().wasOk());

        for (const auto& [key, folder] : c.userDirs)
            home.nameUserDir (key, folder);

        // Only the last case is picked out by its label: a plain file named Desktop must not count
        // as the desktop, so the home folder is expected.
        if (juce::String (c.what).startsWith ("a file"))
        {
            ASSERT_TRUE (home ("Desktop").replaceWithText ("not a folder"));
        }

        // An empty expected entry stands for the home folder itself.
        const auto expected = juce::String (c.expected).isEmpty() ? home.folder() : home (c.expected);
        EXPECT_EQ (Paths::getUserFilesChooserFolder(), expected);
    }
}
