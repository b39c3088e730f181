#include "browser/tasks/KwJuce_AlertWithThread.h"

KwJuce_AlertWithThread::KwJuce_AlertWithThread (const juce::String& alertTitle, bool showProgressBar, bool,
                                                int timeOutMs, const juce::String&,
                                                KwJuce_ZUZ_AlertManager& manager)
    : juce::Thread ("KwJuce_AlertWithThread"),
      alertManager (manager),
      title (alertTitle),
      timeOutMsWhenCancelling (timeOutMs),
      hasProgressBar (showProgressBar)
{
}

KwJuce_AlertWithThread::~KwJuce_AlertWithThread()
{
    stopWorker();
    stopTimer();

    // A buttonless modal alert left behind would block the editor for good.
    // The parent's visibility is left alone: its owner may be going too.
    if (auto* leftOver = alert.getComponent())
    {
        leftOver->exitModalState (0);
        leftOver->closed = true;

        if (leftOver->onClose)
            leftOver->onClose();
    }
}

void KwJuce_AlertWithThread::launchThread (int)
{
    if (runInProgress)
        return;

    runInProgress = true;
    workerBody = takeWorkerBody();
    // Until the worker writes anew the bar shows the last run's value.
    shownProgress = progress.load();

    startThread (juce::Thread::Priority::normal);
    startTimer (100);

    alertManager.createAndShowAlert ({}, title, {}, {}, {}, {}, true, false);
    alert = alertManager.openAlerts.back().get();

    if (hasProgressBar)
    {
        alert->progressMode = true;
        alert->progressBar = std::make_unique<juce::ProgressBar> (shownProgress);
        alert->addAndMakeVisible (*alert->progressBar);
        alert->resized();
    }

    const juce::ScopedLock lock (messageLock);
    alert->message = statusMessage;
}

void KwJuce_AlertWithThread::run()
{
    if (workerBody)
        workerBody();
}

void KwJuce_AlertWithThread::threadComplete (bool) {}

void KwJuce_AlertWithThread::stopWorker()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    if (! waitForThreadToExit (timeOutMsWhenCancelling))
    {
        juce::Logger::writeToLog ("\"" + title + "\": waiting for the worker to finish its current step, "
                                  + juce::String (timeOutMsWhenCancelling) + " ms after asking it to stop");
        waitForThreadToExit (-1);
    }
}

void KwJuce_AlertWithThread::timerCallback()
{
    const bool workerRuns = isThreadRunning();
    auto* current = alert.getComponent();
    // The first tick may come before the alert's own update has made it modal.
    const bool alertHolds = current != nullptr && (current->isCurrentlyModal (false) || current->isUpdatePending());

    shownProgress = progress.load();

    if (workerRuns && alertHolds)
    {
        const juce::ScopedLock lock (messageLock);

        if (current->message != statusMessage)
        {
            current->message = statusMessage;
            current->repaint();
        }

        return;
    }

    stopTimer();
    stopWorker();
    shownProgress = progress.load();

    if (current != nullptr)
        current->dismiss();

    alert = nullptr;
    wasCancelled = workerRuns;

    // What a worker hands to the message thread (a rescan's new library) was
    // posted before the worker ended: posted behind it, the completion sees it.
    juce::MessageManager::callAsync ([task = juce::WeakReference<KwJuce_AlertWithThread> (this), cancelled = workerRuns]
    {
        if (auto* t = task.get())
        {
            t->runInProgress = false;
            t->threadComplete (cancelled);
        }
    });
}
