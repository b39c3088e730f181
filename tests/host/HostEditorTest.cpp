#include "host/HostEditorWindow.h"
#include "host/HostFixture.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace ulka::test
{
namespace
{
juce::File userSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/Kestrow/Ulka/data.kestrow");
}

// The process's resident memory in bytes.
long long residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<long long> (sysconf (_SC_PAGESIZE));
}

bool isBlack (juce::Colour c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }

// The instrument as a person sees it at W x H: the module area on top
// (0.691 H), split in two rows of modules by a black keyboard-split strip
// (the split is off) across the whole width; below, the global panel on the
// left and the keyboard strip, whose on-screen keyboard shows white keys.
void expectInstrumentLayout (const juce::Image& shot)
{
    ASSERT_TRUE (shot.isValid());
    const int w = shot.getWidth(), h = shot.getHeight();
    const int top = static_cast<int> (0.691 * h);
    const int stripTop = top / 2;

    // The plug-in drew its own window: the host's black backing shows nowhere
    // in large areas.
    EXPECT_LT (countPixels (shot, shot.getBounds(), isBlack), w * h / 2);

    // The split strip: its first row black across the width.
    EXPECT_GE (countPixels (shot, { 0, stripTop, w, 1 }, isBlack), w - 2);
    // The modules' rows on both sides of it are not.
    EXPECT_LT (countPixels (shot, { 0, stripTop - 20, w, 1 }, isBlack), w / 2);
    EXPECT_LT (countPixels (shot, { 0, stripTop + 20, w, 1 }, isBlack), w / 2);

    // The lower row: the keyboard's white keys in the strip to the right of
    // the global panel.
    const int leftColumn = static_cast<int> (0.10439 * w);
    const int globalWidth = (w - leftColumn) / 4 + leftColumn;
    const auto strip = juce::Rectangle<int> (globalWidth, top, w - globalWidth, h - top);
    const auto whiteKeys = countPixels (shot, strip, [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getSaturation() < 0.1f; });
    EXPECT_GT (whiteKeys, strip.getWidth() * strip.getHeight() / 20);
}

// Renders and automates as a host does, on its own thread, until stopped.
class PlayingHost
{
public:
    explicit PlayingHost (juce::AudioPluginInstance& instance) : plugin (instance)
    {
        plugin.setPlayConfigDetails (0, 2, 48000.0, blockSize);
        plugin.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PlayingHost() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto& params = plugin.getParameters();

        for (int b = 0; running.load(); ++b)
        {
            buffer.clear();
            midi.clear();

            if (b % 64 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (b / 64) % 24, static_cast<juce::uint8> (100)), 0);
            else if (b % 64 == 32)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            // Automation of a few continuous parameters.
            for (int i : { 0, 100, 300, 500 })
                if (i < params.size())
                    params[i]->setValue (0.5f + 0.4f * std::sin (0.05f * static_cast<float> (b + i)));

            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite.store (false);

            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    static constexpr int blockSize = 256;
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};
}

TEST_F (HostFixture, EditorOpensAtTheFirstOpenSizeAndReopensAtTheStoredOne)
{
    userSettingsFile().deleteFile();
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    juce::Rectangle<int> smallestSize;

    {
        HostEditorWindow window (*plugin);
        ASSERT_NE (window.getEditor(), nullptr);
        HostEditorWindow::pump (600);

        // 70 % of the test display's 1080, at the base aspect ratio.
        EXPECT_EQ (window.editorSize(), juce::Rectangle<int> (1220, 756));
        const auto first = window.grab();
        EXPECT_TRUE (writeSnapshot (first, "host-editor-1220x756.png"));
        expectInstrumentLayout (first);

        // The smallest size. 891 / 552 is a little wider than the fixed
        // ratio, so the framework's VST3 client may settle one pixel higher.
        window.resizeEditor (891, 552);
        HostEditorWindow::pump (400);
        smallestSize = window.editorSize();
        EXPECT_EQ (smallestSize.getWidth(), 891);
        EXPECT_NEAR (smallestSize.getHeight(), 552, 1);
        const auto smallest = window.grab();
        EXPECT_TRUE (writeSnapshot (smallest, "host-editor-891x552.png"));
        expectInstrumentLayout (smallest);
    }

    {
        HostEditorWindow again (*plugin);
        HostEditorWindow::pump (200);
        EXPECT_EQ (again.editorSize(), smallestSize);
    }

    // The size reaches the settings file for the next instance.
    plugin = nullptr;
    auto next = load (48000.0, 512);
    ASSERT_NE (next, nullptr);
    {
        HostEditorWindow window (*next);
        HostEditorWindow::pump (200);
        EXPECT_EQ (window.editorSize(), smallestSize);
    }

    next = nullptr;
    userSettingsFile().deleteFile();
}

TEST_F (HostFixture, EditorOpenedResizedAndClosedWhilePlayingLeavesTheInstanceWhole)
{
    userSettingsFile().deleteFile();
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    long long afterFirst = 0;

    {
        PlayingHost host (*plugin);

        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE (round);
            HostEditorWindow window (*plugin);
            ASSERT_NE (window.getEditor(), nullptr);
            HostEditorWindow::pump (60);

            // The minimum, the first-open size, and a larger allowed one.
            for (const auto size : { juce::Rectangle<int> (891, 552), juce::Rectangle<int> (1220, 756),
                                     juce::Rectangle<int> (1500, 929) })
            {
                window.resizeEditor (size.getWidth(), size.getHeight());
                HostEditorWindow::pump (40);
                EXPECT_NEAR (window.editorSize().getWidth(), size.getWidth(), 1);
                EXPECT_NEAR (window.editorSize().getHeight(), size.getHeight(), 1);
            }

            window.setVisible (false);

            if (round == 0)
                afterFirst = residentBytes();
        }

        HostEditorWindow::pump (100);
        host.stop();
        EXPECT_GT (host.blocks.load(), 100);
        EXPECT_TRUE (host.allFinite.load());
    }

    const auto afterLast = residentBytes();
    EXPECT_LT (afterLast - afterFirst, 40LL * 1024 * 1024) << afterFirst << " then " << afterLast;

    // Still renders ...
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (110)), 0);
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, buffer.getMagnitude (0, 256));
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_TRUE (std::isfinite (peak));

    // ... and saves a state another instance takes.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    auto other = load (48000.0, 256);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock again;
    other->getStateInformation (again);
    EXPECT_EQ (state, again);

    plugin->releaseResources();
    userSettingsFile().deleteFile();
}
}
