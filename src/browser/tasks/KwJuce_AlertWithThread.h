#pragma once

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "patchstore/PatchLibrary.h"

#include <atomic>
#include <functional>

// A long job of the browser run on its own worker thread behind a modal
// progress alert without buttons. A 100 ms timer on the message thread
// watches the worker; once it has ended (or the alert is no longer modal) the
// timer closes the alert and the completion, threadComplete, follows on the
// message thread. The same object is launched again for every run.
//
// The worker polls threadShouldExit (or shouldStopScanning) before each unit
// of work and writes progress after starting it. It touches no component and
// reads only what it was given when the run was launched.
//
// A worker is never killed: stopping (a lost modal state, the destructor)
// asks it to exit and waits until it has, logging a wait that passes
// timeOutMsWhenCancelling.
class KwJuce_AlertWithThread : public juce::Thread,
                               public PatchLibrary::ScanTask,
                               private juce::Timer
{
public:
    // hasCancelButton and cancelButtonText are accepted for the callers' sake:
    // no task alert has a button.
    KwJuce_AlertWithThread (const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                            int timeOutMsWhenCancelling, const juce::String& cancelButtonText,
                            KwJuce_ZUZ_AlertManager& alertManager);
    // Stops the worker (waiting for it) and drops the alert; no completion.
    ~KwJuce_AlertWithThread() override;

    // Starts a run at normal priority (the argument is ignored) and shows the
    // progress alert. Does nothing while a run is in progress, that is from
    // one launch until its completion has been called.
    void launchThread (int priority = 5);

    // Called on the message thread once a run has ended, after its alert has
    // gone; wasCancelled: the worker had to be stopped.
    virtual void threadComplete (bool wasCancelled);

    // Runs the worker body taken at the launch. Kept here rather than in a
    // subclass so that a task destroyed just after its launch never finds
    // its worker calling into a class that has already gone.
    void run() override;

    // The store's scans talk to the task through these, on the worker.
    bool shouldStopScanning() override { return threadShouldExit(); }
    void setScanProgress (double value) override { progress.store (value); }

    bool isRunInProgress() const noexcept { return runInProgress; }
    // The value the progress bar shows: the worker's progress as the message
    // thread last read it. Kept from one run to the next.
    double getShownProgress() const noexcept { return shownProgress; }

    KwJuce_ZUZ_AlertManager& alertManager;
    // 0..1, written by the worker.
    std::atomic<double> progress { 0.0 };
    // The alert of the current run; owned by the alert manager.
    juce::Component::SafePointer<KwJuce_ZUZ_Alert> alert;
    juce::String title;
    // Shown as the alert's message; guarded by messageLock.
    juce::String statusMessage;
    juce::CriticalSection messageLock;
    int timeOutMsWhenCancelling;
    bool wasCancelled = false;
    bool hasProgressBar;

    // Asks the worker to exit and waits until it has (never kills it). A
    // subclass that overrides run() calls this first in its destructor; an
    // owner calls it before tearing down what the worker reads.
    void stopWorker();

protected:
    // The worker's body for the next run, taken on the message thread at the
    // launch; the run keeps it whatever changes afterwards.
    virtual std::function<void()> takeWorkerBody() { return {}; }

private:
    void timerCallback() override;

    double shownProgress = 0.0;
    bool runInProgress = false;
    std::function<void()> workerBody;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KwJuce_AlertWithThread)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_AlertWithThread)
};
