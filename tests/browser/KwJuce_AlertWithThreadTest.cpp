/*
 * Tests for tasks that open a buttonless progress alert, run a body on a worker thread and call a
 * completion on the message thread once the alert has closed. Each test launches a task through
 * AlertStage, pumps the message loop until a condition holds, and reads the alert, the shown
 * progress or the logger. Progress bars are checked by painting the real bar and comparing it with
 * the look-and-feel drawing the expected value. ProbeTask writes its completions into a vector the
 * test owns, so they can still be read after the task is destroyed. The last test runs real
 * rescans against a scratch patch folder, with a timer racing the task's tick.
 */
#include "browser/AlertTestSupport.h"
#include "browser/tasks/ThreadTasks.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "support/HangGuard.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using ulka::test::AlertStage;
using ulka::test::pumpFor;
using ulka::test::pumpUntil;

namespace
{
// Run and completion bodies store this to show which thread called them.
bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

// A task with a time-out of its choosing that records its completions where
// the test can still read them after the task has gone.
struct ProbeTask : KwJuce_AlertWithThread
{
    // Forwards the caller's time-out to the base. The record must outlive the task, because one
    // test destroys the task while its worker is still running.
    ProbeTask (KwJuce_ZUZ_AlertManager& manager, int timeOutMs, std::vector<bool>& record)
        : KwJuce_AlertWithThread ("PROBING...", true, false, timeOutMs, {}, manager), completions (record) {}

    // Hands the base the body the test assigned before launch.
    std::function<void()> takeWorkerBody() override { return body; }

    void threadComplete (bool cancelled) override
    {
        // Written into the caller's vector, so an empty record after the task has been destroyed
        // proves no completion ran.
        completions.push_back (cancelled);
        completedOnMessageThread = onMessageThread();
    }

    std::function<void()> body;
    std::vector<bool>& completions;
    bool completedOnMessageThread = false;
};

// Becomes JUCE's current logger for its lifetime. A test declares it before the task so that it is
// destroyed after the task.
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    // Locked because a message can be logged from any thread, including while the test reads the
    // lines.
    void logMessage (const juce::String& message) override { const juce::ScopedLock l (lock); lines.add (message); }
    juce::CriticalSection lock;
    juce::StringArray lines;
};

// Waits on the worker for the test's go-ahead, giving up when asked to stop.
bool waitForRelease (juce::WaitableEvent& release, KwJuce_AlertWithThread& task)
{
    // Waits in 5 ms slices, so a stop request is seen soon even if the release never comes.
    while (! release.wait (5))
        if (task.threadShouldExit())
            return false;

    // True means the test released the worker; false means the worker was asked to stop.
    return true;
}

// Renders only the bar, at its own size on a transparent image, for a pixel comparison.
juce::Image paintBar (juce::ProgressBar& bar)
{
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    bar.paintEntireComponent (g, true);
    return image;
}

// How the look-and-feel draws a bar of this size at this value with its percentage.
juce::Image expectedBar (KwJuce_ZUZ_LookAndFeel& lf, juce::ProgressBar& bar, double value)
{
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    // Passes the text as a rounded percentage, so 0.25 is drawn as "25%". A match shows the bar
    // was drawn with exactly this value.
    lf.drawProgressBar (g, bar, bar.getWidth(), bar.getHeight(), value, juce::String (juce::roundToInt (value * 100.0)) + "%");
    return image;
}

struct TaskWindow : ::testing::Test
{
    // Declared before the stage, which takes it by reference, so member order matters here.
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    AlertStage stage { lf };

    // Counts modal components across the whole application; zero means the alert has left the
    // modal stack.
    int modalCount() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
};
}

//==============================================================================
TEST_F (TaskWindow, AnImmediateWorkerClosesTheAlertAndCompletesOnceOnTheMessageThread)
{
    ThreadTasks::RefreshPatchesClass task (stage.manager);
    std::atomic<int> runs { 0 };
    std::atomic<bool> ranOnMessageThread { false };
    int completions = 0;
    bool completionOnMessageThread = false;
    // Set to 99 so a completion that never ran cannot pass for one that saw zero alerts.
    size_t alertsAtCompletion = 99;

    // Atomics are used because this body runs on the worker.
    task.runFunction = [&] { ++runs; ranOnMessageThread = onMessageThread(); };
    task.completionFunction = [&]
    {
        ++completions;
        completionOnMessageThread = onMessageThread();
        alertsAtCompletion = stage.manager.openAlerts.size();
    };

    // The hidden-parent pass checks that the alert shows its parent while it is up and restores
    // the parent's earlier visibility afterwards.
    for (const bool parentHidden : { false, true })
    {
        SCOPED_TRACE (parentHidden);
        stage.parent.setVisible (! parentHidden);
        completions = 0;
        const auto started = juce::Time::getMillisecondCounter();
        // An alert is already open when this returns, so the checks below run while the worker may
        // still be going.
        task.launchThread (5);

        // The task's alert: its title, no message, no button, a progress bar.
        ASSERT_EQ (stage.manager.openAlerts.size(), 1u);
        auto& alert = stage.newest();
        EXPECT_EQ (task.alert.getComponent(), &alert);
        EXPECT_EQ (alert.title, "REFRESHING...");
        EXPECT_TRUE (alert.message.isEmpty());
        EXPECT_EQ (alert.firstButton.getParentComponent(), nullptr);
        ASSERT_NE (alert.progressBar, nullptr);
        EXPECT_EQ (alert.progressBar->getParentComponent(), &alert);
        EXPECT_FALSE (alert.progressBar->getBounds().isEmpty());
        EXPECT_TRUE (stage.parent.isVisible());

        ASSERT_TRUE (pumpUntil ([&] { return completions > 0; }));
        const auto elapsed = juce::Time::getMillisecondCounter() - started;
        // Pumps on after the completion to show that no second completion arrives.
        pumpFor (250);

        EXPECT_EQ (completions, 1);
        // One or two ticks of the 100 ms timer on a quiet machine.
        EXPECT_LT (elapsed, ulka::test::hangLimitMs (200.0));
        EXPECT_TRUE (completionOnMessageThread);
        EXPECT_EQ (alertsAtCompletion, 0u) << "the completion runs after the alert has gone";
        EXPECT_EQ (stage.parent.isVisible(), ! parentHidden);
        EXPECT_EQ (modalCount(), 0);
        EXPECT_FALSE (task.isRunInProgress());
    }

    // One run per pass, and neither ran on the message thread.
    EXPECT_EQ (runs.load(), 2);
    EXPECT_FALSE (ranOnMessageThread.load());

    // An empty worker body makes a run that ends at once.
    task.runFunction = nullptr;
    // Completions is still 1 from the last pass, so reaching 2 means this run completed.
    task.launchThread (5);
    ASSERT_TRUE (pumpUntil ([&] { return completions == 2; }));
}

TEST_F (TaskWindow, TheBarShowsEachStepAndTheNextRunStartsAtTheLastValue)
{
    ThreadTasks::RenameCollectionTask task (stage.manager);
    juce::WaitableEvent release;
    std::atomic<int> runs { 0 };
    int completions = 0;
    task.completionFunction = [&] { ++completions; };

    // Four units, each setting the progress to the next quarter and then waiting for the test's
    // release. The test steps through them one at a time.
    task.runFunction = [&]
    {
        ++runs;
        for (int unit = 0; unit < 4; ++unit)
        {
            if (task.threadShouldExit())
                return;
            // Unit 0 gives 0.25 and unit 3 gives 1.0.
            task.progress = (unit + 1) / 4.0;
            if (! waitForRelease (release, task))
                return;
        }
    };

    task.launchThread (5);
    ASSERT_TRUE (stage.waitUntilShown());
    auto& bar = *stage.newest().progressBar;

    for (const double step : { 0.25, 0.5, 0.75, 1.0 })
    {
        SCOPED_TRACE (step);
        // The shown value trails task.progress until a tick copies it. Exact equality works
        // because quarters are exact doubles.
        ASSERT_TRUE (pumpUntil ([&] { return task.getShownProgress() == step; }));
        // Keeps pumping until the repaint that follows the tick has happened.
        EXPECT_TRUE (pumpUntil ([&] { return ulka::test::sameImages (paintBar (bar), expectedBar (lf, bar, step)); }));

        // A launch during the run does nothing: no second alert, no second worker.
        task.launchThread (5);
        EXPECT_EQ (stage.manager.openAlerts.size(), 1u);
        // Lets the worker into its next unit; after the fourth release the body returns.
        release.signal();
    }

    ASSERT_TRUE (pumpUntil ([&] { return completions == 1; }));
    // The launches made during the run never ran the body a second time.
    EXPECT_EQ (runs.load(), 1);

    // The next run's bar starts full until its worker writes.
    task.runFunction = [&] { waitForRelease (release, task); task.progress = 0.5; };
    task.launchThread (5);
    ASSERT_TRUE (stage.waitUntilShown());
    auto& second = *stage.newest().progressBar;
    // The shown value keeps the last run's 1.0 and is not reset to zero at launch.
    EXPECT_EQ (task.getShownProgress(), 1.0);
    // Waits longer than one 100 ms tick while the worker is still blocked, to show the bar stays
    // full.
    pumpFor (150);
    EXPECT_TRUE (ulka::test::sameImages (paintBar (second), expectedBar (lf, second, 1.0)));
    release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return completions == 2; }));
}

TEST_F (TaskWindow, DestroyingATaskMidUnitWaitsForTheWorkerAndCallsNoCompletion)
{
    CapturingLogger log;
    std::vector<bool> completions;
    // A 50 ms time-out, far shorter than each 400 ms unit.
    auto task = std::make_unique<ProbeTask> (stage.manager, 50, completions);
    std::atomic<bool> entered { false }, unitFinished { false }, nextUnitStarted { false };

    // Captures a raw pointer because the test resets the unique_ptr while this body is running.
    task->body = [&, t = task.get()]
    {
        for (int unit = 0; unit < 3; ++unit)
        {
            if (t->threadShouldExit())
                return;
            nextUnitStarted = unit > 0;
            entered = true;
            // A unit that does not look at the stop request, longer than the time-out.
            juce::Thread::sleep (400);
            unitFinished = unit == 0;
        }
    };

    task->launchThread (5);
    ASSERT_TRUE (stage.waitUntilShown());
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));

    const auto started = juce::Time::getMillisecondCounter();
    // Destroying the task blocks until the worker returns. The worker lets unit 0's sleep run out
    // and then sees the stop request before starting unit 1.
    task.reset();
    const auto waited = juce::Time::getMillisecondCounter() - started;

    EXPECT_TRUE (unitFinished.load()) << "the worker ran its unit to the end";
    EXPECT_FALSE (nextUnitStarted.load());
    // Entered is set just before the 400 ms sleep, so at least 200 ms of it is still left when the
    // reset begins.
    EXPECT_GE (waited, 200u);
    EXPECT_EQ (log.lines.size(), 1) << "a wait past the time-out is logged once";

    // No completion comes, later either; the buttonless alert is gone.
    pumpFor (300);
    EXPECT_TRUE (completions.empty());
    EXPECT_TRUE (stage.manager.openAlerts.empty());
    EXPECT_EQ (modalCount(), 0);
}

TEST_F (TaskWindow, ALostModalStateStopsTheWorkerAndCompletesTheRun)
{
    std::vector<bool> completions;
    // A long time-out, so only the lost modal state can end this run.
    ProbeTask task (stage.manager, 3000, completions);
    std::atomic<bool> askedToStop { false };
    task.body = [&]
    {
        {
            // The status text is shared with the message thread, so it is written under the task's
            // message lock.
            const juce::ScopedLock lock (task.messageLock);
            task.statusMessage = "Reading Factory";
        }
        while (! task.threadShouldExit())
            juce::Thread::sleep (5);
        askedToStop = true;
    };

    // The parent is hidden before launch; the last check expects it to be hidden again after the
    // run.
    stage.parent.setVisible (false);
    task.launchThread (5);
    ASSERT_TRUE (stage.waitUntilShown());
    // The worker's status text reaches the alert on a tick.
    EXPECT_TRUE (pumpUntil ([&] { return stage.newest().message == "Reading Factory"; }));
    pumpFor (150);
    EXPECT_TRUE (completions.empty()) << "a running worker keeps the alert up";

    // Drops the modal state from outside the task, as losing focus would. The task answers by
    // asking its worker to stop.
    stage.newest().exitModalState (0);
    ASSERT_TRUE (pumpUntil ([&] { return ! task.completions.empty(); }));

    // Exactly one completion, flagged as cancelled.
    EXPECT_EQ (completions, std::vector<bool> { true });
    EXPECT_TRUE (task.wasCancelled);
    EXPECT_TRUE (task.completedOnMessageThread);
    EXPECT_TRUE (askedToStop.load());
    EXPECT_FALSE (task.isThreadRunning());
    EXPECT_TRUE (stage.manager.openAlerts.empty());
    EXPECT_FALSE (stage.parent.isVisible());
}

//==============================================================================
namespace
{
// Writes a patch file with full metadata and an empty parameter-data child, creating its folder
// first if needed.
juce::File writeValidPatch (const juce::File& file, const juce::String& name)
{
    namespace BI = BrowserIdentifiers;
    juce::ValueTree patch ("patch");
    juce::ValueTree metadata (BI::metaDataID);
    metadata.setProperty (BI::nameID, name, nullptr)
        .setProperty (BI::authorID, "Kestrow", nullptr)
        .setProperty (BI::collectionID, "User", nullptr)
        .setProperty (BI::notesID, "", nullptr)
        .setProperty (BI::categoryID, "Pad", nullptr)
        .setProperty (BI::favID, "0", nullptr)
        .setProperty (BI::instrumentID, "Ulka", nullptr)
        .setProperty (BI::typesID, "Warm,", nullptr)
        .setProperty (BI::timbresID, "", nullptr);
    patch.appendChild (metadata, nullptr);
    patch.appendChild (juce::ValueTree (BI::paramDataID), nullptr);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (patch.toXmlString());
    return file;
}
}

TEST_F (TaskWindow, ARescanCompletionAlwaysFindsTheNewLibrary)
{
    ulka::test::SmallState state;
    ulka::test::ScratchFolder scratch;
    const auto patches = scratch ("Patches");
    writeValidPatch (patches.getChildFile ("Patch 0.xml"), "Patch 0");
    // Building the manager already lists Patch 0, as the assert below checks.
    KwJuce_UniversalPatchManager manager (state.state, { patches }, { patches }, scratch ("settings.xml"), scratch ("ZUZ_md_lib.xml"));
    auto& library = manager.getLibrary();
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 1);

    // The alert comes from the stage, while the library being rescanned belongs to the local
    // manager.
    ThreadTasks::RefreshPatchesClass task (stage.manager);
    std::vector<int> found;
    // Records how many patches the library holds at each completion; each entry must already
    // include that run's new file.
    task.completionFunction = [&] { found.push_back (library.getLibraryTree().getNumChildren()); };

    // Ends the worker from a timer that fires in the same pass as the task's
    // first tick, just before it: the tick then finds the worker ended while
    // the library the worker handed over still waits in the queue.
    struct WorkerEnder : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            // Releases a worker blocked at the start of its body.
            finish.signal();
            // Blocks the message thread until the worker has ended, so the task's next tick finds
            // it finished.
            task->waitForThreadToExit (5000);
        }

        KwJuce_AlertWithThread* task = nullptr;
        juce::WaitableEvent finish;
    } ender;
    ender.task = &task;

    std::vector<int> expected;

    for (int run = 1; run <= 30; ++run)
    {
        SCOPED_TRACE (run);
        writeValidPatch (patches.getChildFile ("Patch " + juce::String (run) + ".xml"), "Patch " + juce::String (run));
        // Run n expects n + 1 patches: Patch 0 plus Patches 1 to n, so run 1 expects 2.
        expected.push_back (run + 1);
        // Every other run lets the worker end by itself.
        const bool endedByTimer = run % 2 == 0;

        // The folder list and the legacy check are copied into the body by value.
        task.runFunction = [&task, &library, &ender, endedByTimer, folders = manager.patchFolders, legacy = manager.isLegacyFile]
        {
            if (endedByTimer)
                ender.finish.wait (5000);
            juce::Array<juce::File> scanned;
            library.rescanFromPatchFiles (&task, folders, scanned, legacy);
        };

        if (endedByTimer)
            ender.startTimer (100);

        task.launchThread (5);
        // Waits up to 5000 ms for this run's completion.
        ASSERT_TRUE (pumpUntil ([&] { return found.size() == (size_t) run; }, 5000));
    }

    EXPECT_EQ (found, expected);
    // After the full rescans, the last shown value is 1.0.
    EXPECT_EQ (task.getShownProgress(), 1.0);
}
