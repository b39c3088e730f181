/*
 * Tests how the processor takes its user settings, then runs whole instances against the settings
 * file and the patch-slot file. Changes to a "user" tree reach the engine: flags at once on the
 * message thread, a MIDI channel change on the next audio block, while layout settings leave
 * sounding modules alone. The UserSettingsFiles fixture removes both files before and after each
 * test. An instance writes the files only when it is destroyed or when a save runs, and the next
 * instance reads them back. The cases cover damaged files falling back to defaults, the settings
 * and the folder list falling back separately, saves posted from a host thread, and creating the
 * user patch folder.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/Paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;

// One 64-sample stereo block with the given MIDI; the buffer is taken by value, so processBlock
// works on a copy and the caller's events stay as they were.
void renderWithMidi (UlkaAudioProcessor& p, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer (2, 64);
    p.processBlock (buffer, midi);
}

// True while any voice has not yet reported isFinished, which is how these tests tell that a note
// is still sounding.
bool anyModuleSounding (const UlkaAudioProcessor& p)
{
    for (auto* voice : p.getVoices())
        if (! voice->isFinished())
            return true;
    return false;
}

// Changes a property of a "user" tree the processor listens to.
void changeSetting (UlkaAudioProcessor& p, juce::ValueTree& user, const juce::Identifier& property, const juce::var& value)
{
    // The tree here is a free one that no listener is attached to, so the callback is called by
    // hand, after the property is set, because the callback passes only the tree and the
    // property's name and the value must be read from the tree.
    user.setProperty (property, value, nullptr);
    p.valueTreePropertyChanged (user, property);
}
}

TEST (ProcessorUserSettings, FlagSettingsReachTheEngine)
{
    auto p = makeProcessor();
    juce::ValueTree user ("user");

    // Each flag is set and cleared in turn, so a processor that only ever turned it on would fail
    // the second check.
    changeSetting (*p, user, "allowTailOffOnTransportStop", true);
    EXPECT_TRUE (p->isTailOffOnTransportStop());
    changeSetting (*p, user, "allowTailOffOnTransportStop", false);
    EXPECT_FALSE (p->isTailOffOnTransportStop());

    changeSetting (*p, user, "legatoPortamentoState", true);
    EXPECT_TRUE (p->getVoiceAllocator()->legatoPortamento.load());

    // filterTracking switches each voice's keyscale curve at once but leaves the change marked
    // pending for the audio thread to pick up.
    changeSetting (*p, user, "filterTracking", true);
    for (auto* voice : p->getVoices())
    {
        EXPECT_TRUE (voice->keyscaleCurveIsOn());
        EXPECT_TRUE (voice->keyscaleCurveChangePending());
    }

    // The next block takes the change.
    prepare (*p, 48000.0, 64);
    // Preparing only here is enough, since the checks above need no audio; this one block must
    // clear every voice's pending curve change.
    ulka::test::renderBlocks (*p, 1);
    for (auto* voice : p->getVoices())
        EXPECT_FALSE (voice->keyscaleCurveChangePending());

    // The same property in another tree is not a user setting.
    juce::ValueTree other ("somethingElse");
    // Tail-off was left false above, so it turning true here would show that the tree's type was
    // not checked.
    other.setProperty ("allowTailOffOnTransportStop", true, nullptr);
    p->valueTreePropertyChanged (other, "allowTailOffOnTransportStop");
    EXPECT_FALSE (p->isTailOffOnTransportStop());
}

TEST (ProcessorUserSettings, AMidiChannelChangeSilencesTheVoicesOnTheAudioThread)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);
    // Two empty blocks first, so the notes start on an instance whose queued changes have been
    // applied.
    ulka::test::renderBlocks (*p, 2);

    juce::MidiBuffer notes;
    // Two notes on channel 1, to fill lowerHeldNotes before the channel changes.
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    renderWithMidi (*p, notes);
    ASSERT_TRUE (anyModuleSounding (*p));
    ASSERT_FALSE (p->getVoiceAllocator()->lowerHeldNotes.empty());

    juce::ValueTree user ("user");
    // On the message thread the new channel is only recorded: it reads 5 at once, no change is
    // reported as in progress, and the held notes are still there until a block runs.
    changeSetting (*p, user, "activeMidiChannel", 5);
    EXPECT_EQ (p->getActiveMidiChannel(), 5);
    EXPECT_FALSE (p->isMidiChannelChanging());
    // The message thread left the allocator alone.
    EXPECT_FALSE (p->getVoiceAllocator()->lowerHeldNotes.empty());

    // The first block after the change clears both held-note lists and silences every module.
    ulka::test::renderBlocks (*p, 1);
    EXPECT_TRUE (p->getVoiceAllocator()->lowerHeldNotes.empty());
    EXPECT_TRUE (p->getVoiceAllocator()->upperHeldNotes.empty());
    EXPECT_FALSE (anyModuleSounding (*p));
}

TEST (ProcessorUserSettings, OtherSettingsLeaveTheEngineAlone)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    renderWithMidi (*p, notes);
    ASSERT_TRUE (anyModuleSounding (*p));

    juce::ValueTree user ("user");
    // Five settings that the engine does not follow, each set to 1; none of them may stop the
    // note, clear the held notes or raise a module lock slot.
    for (const char* property : { "isBrowserVisible", "width", "height", "zuzFontSize", "parameterDisplayTimerLength" })
        changeSetting (*p, user, property, 1);

    ulka::test::renderBlocks (*p, 1);
    EXPECT_TRUE (anyModuleSounding (*p));
    EXPECT_FALSE (p->getVoiceAllocator()->lowerHeldNotes.empty());
    for (const auto& slot : p->getModuleLockSlots())
        EXPECT_FALSE (slot.flag.load());
}

//==============================================================================
// The user-settings file and the patch-slot file, through whole instances.

namespace
{
// The path tails of the four factory slots m1 to m4; the first-start test appends each one to the
// master presets folder.
const char* const factorySlotSuffixes[] {
    "/Presets/Alpha Patches V2/Standing On The Shoulders Of Giants V2.xml",
    "/Presets/Alpha Patches V2/Valdrenic Poly V2.xml",
    "/Presets/Alpha Patches V2/Distant Lights V2.xml",
    "/Presets/Alpha Patches V2/Beauty Gongs in C V2.xml",
};

// Every instance of the test run shares the sandbox's user folder: each test
// starts and ends without the files an instance reads.
class UserSettingsFiles : public ::testing::Test
{
protected:
    // Leftovers from an earlier test are removed first; the settings file's parent folder is made
    // so that writes into it can succeed.
    void SetUp() override
    {
        removeFiles();
        settingsFile().getParentDirectory().createDirectory();
    }
    void TearDown() override { removeFiles(); }

    static void removeFiles()
    {
        // Either path may be a folder after the "a folder" case, and deleteFile alone does not
        // remove a folder.
        for (const auto& file : { settingsFile(), slotFile() })
            file.isDirectory() ? file.deleteRecursively() : file.deleteFile();
    }

    static juce::File settingsFile() { return juce::File (Paths::getPathToUserSettingsFile()); }
    static juce::File slotFile() { return juce::File (Paths::getPathToMButtonPresetStateFile()); }

    // Reads the settings file back through Kw_GzipHandler, to check what an instance wrote.
    static juce::ValueTree storedSettings() { return Kw_GzipHandler::getValueTreeFromFile (settingsFile()); }

    static void writeSettings (juce::ValueTree props)
    {
        // ASSERT inside a void helper returns only from the helper; the failure is still recorded
        // for the calling test.
        ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (props, settingsFile()));
    }

    // Builds the GlobalDirectoryList layout: one property per path, named Dir0, Dir1 and so on in
    // order.
    static juce::ValueTree folderList (const juce::StringArray& paths)
    {
        juce::ValueTree list ("GlobalDirectoryList");
        for (int i = 0; i < paths.size(); ++i)
            list.setProperty ("Dir" + juce::String (i), paths[i], nullptr);
        return list;
    }

    // Builds a file's root: the user tree first when it is valid, then ZUZ_Props, which is always
    // present and holds the folder list only when that is valid. Passing an invalid tree leaves
    // that part out, which the fallback cases use.
    static juce::ValueTree propsWith (juce::ValueTree user, juce::ValueTree list)
    {
        juce::ValueTree props ("props");
        if (user.isValid())
            props.appendChild (user, nullptr);
        juce::ValueTree browser ("ZUZ_Props");
        if (list.isValid())
            browser.appendChild (list, nullptr);
        props.appendChild (browser, nullptr);
        return props;
    }

    // Full path names, so that folder lists compare as strings in EXPECT_EQ.
    static juce::StringArray pathsOf (const juce::Array<juce::File>& folders)
    {
        juce::StringArray paths;
        for (const auto& folder : folders)
            paths.add (folder.getFullPathName());
        return paths;
    }
};
}

TEST_F (UserSettingsFiles, AFirstStartUsesTheDefaultsAndWritesBothFilesOnClosing)
{
    // Copies outlive the instance, so they can be compared with what its closing wrote.
    juce::ValueTree settingsSeen, slotsSeen;

    {
        auto p = makeProcessor();
        ASSERT_NE (p->getUserSettings(), nullptr);
        const auto& user = *p->getUserSettings();

        // The seven defaults in the order in which they are stored; the loop checks the names by
        // index, so the order is part of the check.
        const std::pair<const char*, juce::var> expected[] {
            { "width", 0 }, { "height", 0 }, { "isBrowserVisible", false }, { "allowTailOffOnTransportStop", true },
            { "zuzFontSize", 0 }, { "parameterDisplayTimerLength", 2 }, { "activeMidiChannel", 0 },
        };
        EXPECT_TRUE (user.hasType ("user"));
        ASSERT_EQ (user.getNumProperties(), 7);
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ (user.getPropertyName (i).toString(), expected[i].first);
            EXPECT_EQ (user[expected[i].first], expected[i].second) << expected[i].first;
        }

        // Replayed into the engine before construction ends.
        EXPECT_TRUE (p->isTailOffOnTransportStop());

        // With no file present, both the live folder list and its defaults are the default global
        // directory list.
        EXPECT_EQ (pathsOf (p->getPatchManager().patchFolders), pathsOf (Paths::getDefaultGlobalDirectoryList()));
        EXPECT_EQ (pathsOf (p->getPatchManager().defaultPatchFolders), pathsOf (Paths::getDefaultGlobalDirectoryList()));
        EXPECT_EQ (p->getPatchManager().userSettingsFile, settingsFile());
        EXPECT_EQ (p->getPatchManager().libraryFile.getFullPathName(),
                   settingsFile().getParentDirectory().getFullPathName() + "/ZUZ_md_lib.xml");

        // The slot tree holds m1 to m4, each pointing at one factory patch.
        const auto slots = p->getParameterState().state.getChildWithName ("PresetBrowser");
        ASSERT_EQ (slots.getNumChildren(), 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (slots.getChild (i)["name"].toString(), "m" + juce::String (i + 1));
            EXPECT_EQ (slots.getChild (i)["path"].toString(), Paths::getPathToMasterPresetsFolder() + factorySlotSuffixes[i]);
        }

        // Nothing is written while the instance lives; both files appear only when the scope ends
        // and the instance is destroyed.
        EXPECT_FALSE (settingsFile().exists());
        EXPECT_FALSE (slotFile().exists());

        settingsSeen = user.createCopy();
        slotsSeen = slots.createCopy();
    }

    // The file's layout, which other versions read.
    const auto props = storedSettings();
    // The root carries no properties and exactly two children: the user tree and ZUZ_Props.
    ASSERT_TRUE (props.hasType ("props"));
    EXPECT_EQ (props.getNumProperties(), 0);
    ASSERT_EQ (props.getNumChildren(), 2);
    EXPECT_TRUE (props.getChild (0).isEquivalentTo (settingsSeen));
    const auto browser = props.getChild (1);
    EXPECT_TRUE (browser.hasType ("ZUZ_Props"));
    juce::StringArray types;
    for (const auto& child : browser)
        types.add (child.getType().toString());
    // The six browser children, which must appear in this order.
    EXPECT_EQ (types, juce::StringArray ({ "GlobalDirectoryList", "ProgChangeSlots", "AndOrStates", "QsConfimationState",
                                           "ProgChangeOverwriteState", "PatchSortState" }));
    EXPECT_TRUE (browser.getChild (0).isEquivalentTo (folderList (pathsOf (Paths::getDefaultGlobalDirectoryList()))));
    // ProgChangeSlots is written with 128 children.
    EXPECT_EQ (browser.getChild (1).getNumChildren(), 128);
    ASSERT_TRUE (slotFile().existsAsFile());

    // A second instance reads both files back into trees equivalent to the ones the first instance
    // held.
    auto again = makeProcessor();
    EXPECT_TRUE (again->getUserSettings()->isEquivalentTo (settingsSeen));
    EXPECT_TRUE (again->getParameterState().state.getChildWithName ("PresetBrowser").isEquivalentTo (slotsSeen));
}

TEST_F (UserSettingsFiles, SettingsAndFoldersRoundTripAndTheBrowserIsStoredHidden)
{
    const juce::StringArray folders { "/music/Factory", "/music/Mine", "/music/Shared Patches" };

    {
        auto p = makeProcessor();
        auto& user = *p->getUserSettings();
        // Edits go straight into the live tree without a listener call, so only the save and the
        // next instance see them.
        user.setProperty ("width", 1200, nullptr);
        user.setProperty ("height", 743, nullptr);
        user.setProperty ("isBrowserVisible", true, nullptr);
        user.setProperty ("allowTailOffOnTransportStop", false, nullptr);
        user.setProperty ("zuzFontSize", 3, nullptr);
        user.setProperty ("parameterDisplayTimerLength", 5, nullptr);
        user.setProperty ("activeMidiChannel", 4, nullptr);
        user.setProperty ("legatoPortamentoState", true, nullptr);
        // Three folders replace the list; one name has a space, so paths are stored whole.
        p->getPatchManager().patchFolders.clear();
        for (const auto& folder : folders)
            p->getPatchManager().patchFolders.add (juce::File (folder));
        p->getPatchManager().patchSortState.setProperty ("id", 2, nullptr);

        // A save while the instance lives leaves the live tree as it is.
        p->writeUserSettingsToFile();
        // The save stores the browser as hidden but leaves the live value true.
        EXPECT_TRUE (static_cast<bool> (user["isBrowserVisible"]));
        EXPECT_FALSE (static_cast<bool> (storedSettings().getChild (0)["isBrowserVisible"]));
    }

    const auto list = storedSettings().getChildWithName ("ZUZ_Props").getChildWithName ("GlobalDirectoryList");
    EXPECT_TRUE (list.isEquivalentTo (folderList (folders)));

    auto p = makeProcessor();
    const auto& user = *p->getUserSettings();
    // Eight properties: the seven defaults plus legatoPortamentoState, which was added above.
    ASSERT_EQ (user.getNumProperties(), 8);
    EXPECT_EQ (static_cast<int> (user["width"]), 1200);
    EXPECT_EQ (static_cast<int> (user["height"]), 743);
    EXPECT_FALSE (static_cast<bool> (user["isBrowserVisible"]));
    EXPECT_EQ (static_cast<int> (user["zuzFontSize"]), 3);
    EXPECT_EQ (static_cast<int> (user["parameterDisplayTimerLength"]), 5);
    EXPECT_EQ (pathsOf (p->getPatchManager().patchFolders), folders);
    EXPECT_EQ (static_cast<int> (p->getPatchManager().patchSortState["id"]), 2);

    // The stored settings the engine follows reach it at construction.
    EXPECT_FALSE (p->isTailOffOnTransportStop());
    EXPECT_TRUE (p->getVoiceAllocator()->legatoPortamento.load());
    EXPECT_EQ (p->getActiveMidiChannel(), 4);
}

TEST_F (UserSettingsFiles, SettingsAndFoldersFallBackIndependently)
{
    // A stored user tree with only two properties; the "settings without folders" case expects it
    // back as it stands, without defaults added.
    juce::ValueTree storedUser ("user");
    storedUser.setProperty ("allowTailOffOnTransportStop", false, nullptr);
    storedUser.setProperty ("width", 900, nullptr);

    // A valid file cut short.
    juce::MemoryBlock truncated;
    {
        // A valid file is written and its bytes are read; keeping the first half gives a file that
        // starts correctly but ends early. Each case then removes the file before writing its own.
        writeSettings (propsWith (storedUser, folderList ({ "/a", "/b" })));
        settingsFile().loadFileAsData (truncated);
        truncated.setSize (truncated.getSize() / 2);
    }

    const auto defaults = Constants::createDefaultUserSettings();
    const auto defaultFolders = pathsOf (Paths::getDefaultGlobalDirectoryList());

    struct Case
    {
        const char* what;
        std::function<void()> makeFile;
        juce::ValueTree expectedUser;
        juce::StringArray expectedFolders;
    };

    // Each case gives the file to write, the user tree expected back and the folder list expected
    // back.
    const Case cases[] {
        { "empty file", [] { settingsFile().create(); }, defaults, defaultFolders },
        { "garbage", [] {
              // A zlib header followed by bytes that are no deflate data.
              const unsigned char bytes[] { 0x78, 0x9c, 0xff, 0x00, 0x13, 0x37, 0x42 };
              settingsFile().replaceWithData (bytes, sizeof (bytes));
          }, defaults, defaultFolders },
        { "truncated", [&truncated] { settingsFile().replaceWithData (truncated.getData(), truncated.getSize()); },
          defaults, defaultFolders },
        { "plain XML", [] { settingsFile().replaceWithText ("<props><user width=\"5\"/></props>"); }, defaults, defaultFolders },
        { "a folder", [] { settingsFile().createDirectory(); }, defaults, defaultFolders },
        { "settings without folders", [&storedUser] { writeSettings (propsWith (storedUser, {})); }, storedUser, defaultFolders },
        { "folders without settings", [] { writeSettings (propsWith ({}, folderList ({ "/only/one" }))); },
          defaults, { "/only/one" } },
        { "an empty folder list", [] { writeSettings (propsWith (juce::ValueTree ("user"), folderList ({}))); },
          juce::ValueTree ("user"), {} },
        // Entries are read by index up to the number of properties: a
        // relative path and a missing index give folders without a path
        // (not folders under the host's working folder), and "Dir3" lies
        // beyond the three properties.
        { "gaps and relative paths", [] {
              juce::ValueTree list ("GlobalDirectoryList");
              list.setProperty ("Dir0", "/first", nullptr);
              list.setProperty ("Dir1", "relative/folder", nullptr);
              list.setProperty ("Dir3", "/fourth", nullptr);
              writeSettings (propsWith ({}, list));
          }, defaults, { "/first", "", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts without either file, so an instance sees only what makeFile left.
        removeFiles();
        c.makeFile();

        auto p = makeProcessor();
        EXPECT_TRUE (p->getUserSettings()->isEquivalentTo (c.expectedUser));
        EXPECT_EQ (pathsOf (p->getPatchManager().patchFolders), c.expectedFolders);
        // Tail-off follows the expected tree and is false when the property is absent, as in "an
        // empty folder list"; the defaults carry true.
        EXPECT_EQ (p->isTailOffOnTransportStop(),
                   ! c.expectedUser.hasProperty ("allowTailOffOnTransportStop")
                       ? false
                       : static_cast<bool> (c.expectedUser["allowTailOffOnTransportStop"]));
    }
}

TEST_F (UserSettingsFiles, AHostSaveOffTheMessageThreadCopiesTheTreesOnTheMessageThread)
{
    auto p = makeProcessor();

    // Saving from a thread other than the message thread returns without writing; the file is
    // still absent after the join.
    std::thread host ([&p] { p->writeUserSettingsToFile(); });
    host.join();
    EXPECT_FALSE (settingsFile().exists()) << "the host's thread read the trees";

    // The message thread changes the tree before it gets to the write: the
    // copy is taken after that change, never half way through it.
    p->getUserSettings()->setProperty ("width", 1234, nullptr);
    // Fifty milliseconds of dispatching let the posted save run; it copies the tree with width
    // 1234.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (static_cast<int> (storedSettings().getChild (0)["width"]), 1234);

    // A save still waiting when the instance closes is written by the close.
    std::thread again ([&p] { p->writeUserSettingsToFile(); });
    // The second save is posted but not dispatched before width becomes 777 and the instance is
    // destroyed; the file must then hold 777.
    again.join();
    p->getUserSettings()->setProperty ("width", 777, nullptr);
    p.reset();
    EXPECT_EQ (static_cast<int> (storedSettings().getChild (0)["width"]), 777);
    // Runs anything still queued after the instance is gone, before TearDown removes the files.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST_F (UserSettingsFiles, AFirstStartMakesTheUserPatchFolderWhereverItCan)
{
    // The user patch folder lies under Audio in the application data folder; deleting Audio makes
    // a first start create the whole path.
    const auto userPatches = Paths::getUserPatchFolder();
    const auto audio = Paths::getUserApplicationDataFolder().getChildFile ("Audio");
    ASSERT_TRUE (userPatches.isAChildOf (audio));
    audio.deleteRecursively();

    {
        auto p = makeProcessor();
        EXPECT_TRUE (userPatches.isDirectory());
        EXPECT_EQ (pathsOf (p->getPatchManager().patchFolders), pathsOf (Paths::getDefaultGlobalDirectoryList()));
    }

    // A file where a folder of the path belongs: the instance starts all the
    // same, with the same folder list; the save there reports the problem.
    audio.deleteRecursively();
    // A plain file named Audio stands where the folder belongs, so the folder cannot be made.
    ASSERT_TRUE (audio.replaceWithText ("not a folder"));
    {
        auto p = makeProcessor();
        EXPECT_FALSE (userPatches.exists());
        EXPECT_EQ (pathsOf (p->getPatchManager().patchFolders), pathsOf (Paths::getDefaultGlobalDirectoryList()));
    }
    // The instance leaves the blocking file as it found it.
    EXPECT_EQ (audio.loadFileAsString(), "not a folder");
    audio.deleteFile();
}
