/*
 * Tests SimpleObject, a tree node whose sample-rate, tempo, note-on, note-off, reset and sample
 * calls pass from each node to its children depth first. RecordingNode logs each call with its
 * parent's state at that moment, showing that a parent updates itself before forwarding.
 * RecordingTree builds a small tree of them under a plain root. Further tests cover removing and
 * deleting children and full names built from ancestors. Others cover how QueueingNode sets up
 * parameters and binds them to a juce::AudioProcessorValueTreeState without running callbacks.
 */
#include "engine/framework/EngineFrameworkFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulka::test::QueueingNode;

namespace
{
// Logs each protocol call it receives together with what its parent already
// holds at that moment, then lets the base class forward it.
class RecordingNode : public SimpleObject
{
public:
    RecordingNode (std::string nodeName, std::vector<std::string>& logTo, double sampleAmount, int* deletions = nullptr)
        : log (logTo), amount (sampleAmount), deleted (deletions)
    {
        // name is a SimpleObject member, so it is set in the body rather than in the initialiser
        // list.
        name = std::move (nodeName);
    }

    ~RecordingNode() override
    {
        // The shared counter lets tests tell which nodes a parent deleted.
        if (deleted != nullptr)
            ++*deleted;
    }

    void setSampleRate (double rate) override
    {
        record ("rate " + std::to_string (static_cast<int> (rate)));
        SimpleObject::setSampleRate (rate);
    }

    void setTempo (double bpm, double position) override
    {
        record ("tempo " + std::to_string (static_cast<int> (bpm)) + " " + std::to_string (static_cast<int> (position)));
        SimpleObject::setTempo (bpm, position);
    }

    void on (int n, int v, int d) override
    {
        record ("on " + std::to_string (n) + " " + std::to_string (v) + " " + std::to_string (d));
        SimpleObject::on (n, v, d);
    }

    void off (int n, int d) override
    {
        record ("off " + std::to_string (n) + " " + std::to_string (d));
        SimpleObject::off (n, d);
    }

    void reset() override
    {
        record ("reset");
        SimpleObject::reset();
    }

    void getSample (double* left, double* right) override
    {
        // The node adds its own amount, with twice as much on the right, before the base call
        // passes the sums on to its children.
        record ("sample");
        *left += amount;
        *right += 2.0 * amount;
        SimpleObject::getSample (left, right);
    }

private:
    void record (const std::string& what)
    {
        std::string parentState;
        // A node without a parent logs only its name and the call; the plain root never logs at
        // all.
        if (parent != nullptr)
            parentState = " | parent note=" + std::to_string (parent->note) + " vel=" + std::to_string (parent->velocity)
                          + " finished=" + std::to_string (parent->finished)
                          + " rate=" + std::to_string (static_cast<int> (parent->sampleRate));
        log.push_back (name + " " + what + parentState);
    }

    std::vector<std::string>& log;
    double amount;
    int* deleted;
};

// root (plain node) -> a -> a1, and root -> b
struct RecordingTree
{
    std::vector<std::string> log;
    int deletions = 0;
    // Once a, a1 and b are appended, root's destruction deletes them, so the tree needs no manual
    // cleanup.
    SimpleObject root;
    RecordingNode* a = new RecordingNode ("a", log, 1.0, &deletions);
    RecordingNode* a1 = new RecordingNode ("a1", log, 100.0, &deletions);
    RecordingNode* b = new RecordingNode ("b", log, 10.0, &deletions);

    RecordingTree()
    {
        root.name = "root";
        root.appendChild (a);
        a->appendChild (a1);
        root.appendChild (b);
    }
};
}

TEST (SimpleObject, ForwardsEveryCallDepthFirstAfterUpdatingItsOwnState)
{
    RecordingTree tree;

    tree.root.setSampleRate (48000.0);
    tree.root.on (60, 100, 7);
    tree.root.setTempo (133.0, 16.0);
    tree.root.reset();
    tree.root.off (-1, 3);

    // Each parent state shows the parent had already changed: on sets note 60, vel 100, finished
    // 0; tempo and reset leave them; off(-1) sets note -1, vel 0, finished 1.
    const std::vector<std::string> expected {
        "a rate 48000 | parent note=-1 vel=0 finished=1 rate=48000",
        "a1 rate 48000 | parent note=-1 vel=0 finished=1 rate=48000",
        "b rate 48000 | parent note=-1 vel=0 finished=1 rate=48000",
        "a on 60 100 7 | parent note=60 vel=100 finished=0 rate=48000",
        "a1 on 60 100 7 | parent note=60 vel=100 finished=0 rate=48000",
        "b on 60 100 7 | parent note=60 vel=100 finished=0 rate=48000",
        "a tempo 133 16 | parent note=60 vel=100 finished=0 rate=48000",
        "a1 tempo 133 16 | parent note=60 vel=100 finished=0 rate=48000",
        "b tempo 133 16 | parent note=60 vel=100 finished=0 rate=48000",
        "a reset | parent note=60 vel=100 finished=0 rate=48000",
        "a1 reset | parent note=60 vel=100 finished=0 rate=48000",
        "b reset | parent note=60 vel=100 finished=0 rate=48000",
        "a off -1 3 | parent note=-1 vel=0 finished=1 rate=48000",
        "a1 off -1 3 | parent note=-1 vel=0 finished=1 rate=48000",
        "b off -1 3 | parent note=-1 vel=0 finished=1 rate=48000",
    };
    EXPECT_EQ (tree.log, expected);

    // Every node took the state it was given.
    for (const SimpleObject* node : { static_cast<const SimpleObject*> (&tree.root), static_cast<const SimpleObject*> (tree.a),
                                      static_cast<const SimpleObject*> (tree.a1), static_cast<const SimpleObject*> (tree.b) })
    {
        EXPECT_EQ (node->sampleRate, 48000.0);
        EXPECT_EQ (node->note, -1);
        EXPECT_EQ (node->velocity, 0);
        EXPECT_TRUE (node->isFinished());
        EXPECT_FALSE (node->isActive());
    }
}

TEST (SimpleObject, GetSampleAddsEveryNodesContributionToTheRunningSums)
{
    RecordingTree tree;
    double left = 0.5, right = -0.25;

    tree.root.getSample (&left, &right);

    // a, a1 and b add 1, 100 and 10, so left gains 111 and right, twice each, 222; the log also
    // shows the default sample rate of 44100.
    EXPECT_DOUBLE_EQ (left, 0.5 + 111.0);
    EXPECT_DOUBLE_EQ (right, -0.25 + 222.0);
    EXPECT_EQ (tree.log, (std::vector<std::string> { "a sample | parent note=-1 vel=0 finished=1 rate=44100",
                                                       "a1 sample | parent note=-1 vel=0 finished=1 rate=44100",
                                                       "b sample | parent note=-1 vel=0 finished=1 rate=44100" }));
}

TEST (SimpleObject, ALeafIgnoresTempoResetAndSample)
{
    SimpleObject leaf;
    double left = 1.0, right = 2.0;

    leaf.setTempo (90.0, 4.0);
    leaf.reset();
    // A leaf has no children to forward to, and neither tempo nor reset touches note or finished,
    // so everything stays at its defaults.
    leaf.getSample (&left, &right);

    EXPECT_EQ (left, 1.0);
    EXPECT_EQ (right, 2.0);
    EXPECT_TRUE (leaf.isFinished());
    EXPECT_EQ (leaf.note, -1);
}

TEST (SimpleObject, OnAndOffDriveActiveAndFinished)
{
    SimpleObject node;
    // A fresh node starts inactive and finished.
    EXPECT_FALSE (node.isActive());
    EXPECT_TRUE (node.isFinished());

    node.on (64, 90, 0);
    EXPECT_TRUE (node.isActive());
    EXPECT_FALSE (node.isFinished());

    node.off (12, 0); // any note releases; the number is not compared
    EXPECT_FALSE (node.isActive());
    EXPECT_TRUE (node.isFinished());
    EXPECT_EQ (node.velocity, 0);
}

TEST (SimpleObject, RemovingChildrenDetachesWithoutDeleting)
{
    std::vector<std::string> log;
    int deletions = 0;
    auto root = std::make_unique<SimpleObject>();
    std::vector<RecordingNode*> kids;

    for (int i = 0; i < 8; ++i)
    {
        kids.push_back (new RecordingNode ("k" + std::to_string (i), log, 0.0, &deletions));
        ASSERT_TRUE (root->appendChild (kids.back()));
        EXPECT_EQ (kids.back()->parent, root.get());
    }

    // Removing index 3 closes the gap, so kids[4] moves into slot 3; the removed node is detached,
    // not deleted.
    EXPECT_TRUE (root->removeChild (3u));
    ASSERT_EQ (root->children.size(), 7u);
    EXPECT_EQ (root->children[3], kids[4]);
    EXPECT_EQ (deletions, 0);

    // Seven children remain at indices 0 to 6, so index 7 fails and changes nothing.
    EXPECT_FALSE (root->removeChild (7u)); // one past the end now
    EXPECT_EQ (root->children.size(), 7u);

    EXPECT_TRUE (root->removeChild (kids[0]));
    EXPECT_FALSE (root->removeChild (kids[0])); // no longer a child
    EXPECT_FALSE (root->removeChild (kids[3])); // removed by index above
    EXPECT_EQ (root->children.size(), 6u);
    // appendChild refuses null and adds nothing.
    EXPECT_FALSE (root->appendChild (nullptr));
    EXPECT_EQ (root->children.size(), 6u);

    root.reset();
    // Of the 8 children, kids[3] and kids[0] were detached, so the root deletes the other 6; the
    // two detached ones are deleted by hand below.
    EXPECT_EQ (deletions, 6); // only the children still attached

    delete kids[0];
    delete kids[3];
}

TEST (SimpleObject, DeletingTheRootDeletesTheWholeTree)
{
    std::vector<std::string> log;
    int deletions = 0;
    auto* root = new SimpleObject();
    auto* mid = new RecordingNode ("mid", log, 0.0, &deletions);
    mid->appendChild (new RecordingNode ("leaf1", log, 0.0, &deletions));
    mid->appendChild (new RecordingNode ("leaf2", log, 0.0, &deletions));
    root->appendChild (mid);

    // Deleting root deletes mid, which deletes both leaves; root is a plain SimpleObject and does
    // not count.
    delete root;
    EXPECT_EQ (deletions, 3);
}

TEST (SimpleObject, FullNameRunsTheAncestorsNamesTogether)
{
    SimpleObject root;
    root.name = "Ulka";
    auto* voice = new SimpleObject();
    voice->name = "Voice3";
    auto* envelope = new SimpleObject();
    envelope->name = "ENV1";
    root.appendChild (voice);
    voice->appendChild (envelope);

    // Names join from the root down with no separator.
    EXPECT_EQ (envelope->getFullName(), "UlkaVoice3ENV1");
    EXPECT_EQ (root.getFullName(), "Ulka");

    SimpleParam p ("Attack", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    // A parameter with no owner gives just its own name; appendParameter sets owner, and the
    // owner's full name becomes the prefix.
    EXPECT_EQ (p.getFullParamName(), "Attack");
    envelope->appendParameter (&p);
    EXPECT_EQ (p.owner, envelope);
    EXPECT_EQ (p.getFullParamName(), "UlkaVoice3ENV1Attack");
}

TEST (SimpleObject, QueueingInitialisationQueuesButNeverCallsBack)
{
    auto queue = std::make_unique<EngineParameterQueue>();
    QueueingNode node (queue.get());
    int calls = 0;

    auto* queued = new SimpleParam ("A", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    auto* quiet = new SimpleParam ("B", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    // callNow true only queues the parameter without running its callback; callNow false neither
    // queues nor calls.
    node.initialiseParameter (queued, [&] (float) { ++calls; }, "gain", true);
    node.initialiseParameter (quiet, [&] (float) { ++calls; }, "", false);

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (node.parameters, (std::vector<SimpleParam*> { queued, quiet }));
    EXPECT_EQ (queued->owner, &node);
    EXPECT_EQ (queued->parameterID, "gain");
    EXPECT_TRUE (quiet->parameterID.isEmpty());
    ASSERT_TRUE (queued->callback);
    // takeQueued pops without running anything, so the queue is empty again for the next check.
    EXPECT_EQ (ulka::test::takeQueued (*queue), (std::vector<SimpleParam*> { queued }));

    // The installed hook queues its own parameter, whatever later happens to
    // the variable it was set up through.
    SimpleParam* const keep = quiet;
    quiet = nullptr;
    keep->changeHook();
    EXPECT_EQ (ulka::test::takeQueued (*queue), (std::vector<SimpleParam*> { keep }));

    delete queued;
    delete keep;
}

TEST (SimpleObject, BindingCopiesHostRangeAndValueWithoutRunningAnything)
{
    ulka::test::ParameterStateFixture fx;
    QueueingNode node (fx.queue.get());
    int calls = 0;
    const auto count = [&] (float) { ++calls; };

    // Setting the host gain to 1.5 before binding shows that binding copies the current host
    // value, not the default 0.5.
    fx.host ("gain").setValueNotifyingHost (fx.host ("gain").convertTo0to1 (1.5f));

    auto* gain = new SimpleParam ("Gain", 0.1f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    auto* steps = new SimpleParam ("Steps", 0.0f, 0.0f, 1.0f, SimpleParamType::Int, false, "");
    auto* toggle = new SimpleParam ("Toggle", 0.0f, 0.0f, 1.0f, SimpleParamType::Bool, false, "");
    auto* internal = new SimpleParam ("Scale", 0.0f, -1.0f, 1.0f, SimpleParamType::Float, false, "");
    auto* unknown = new SimpleParam ("Ghost", 0.3f, 0.0f, 5.0f, SimpleParamType::Float, false, "");
    node.initialiseParameter (gain, count, "gain", false);
    node.initialiseParameter (steps, count, "steps", false);
    node.initialiseParameter (toggle, count, "toggle", false);
    // appendParameter gives internal no parameter ID, so binding has nothing to look up for it.
    node.appendParameter (internal);
    node.initialiseParameter (unknown, count, "noSuchParameter", false);

    // Each parameter ID is looked up in the state; a match takes the host's range and current
    // value, and the Bool's true becomes 1.
    node.attachJuceParameters (fx.state);

    EXPECT_EQ (gain->hostParameter, &fx.host ("gain"));
    EXPECT_EQ (gain->minimum, 0.0f);
    EXPECT_EQ (gain->maximum, 2.0f);
    EXPECT_FLOAT_EQ (gain->target.load(), 1.5f);
    EXPECT_EQ (steps->minimum, 0.0f);
    EXPECT_EQ (steps->maximum, 10.0f);
    EXPECT_EQ (steps->target.load(), 3.0f);
    EXPECT_EQ (toggle->target.load(), 1.0f);

    // Internal and unknown IDs are left exactly as constructed.
    EXPECT_EQ (internal->hostParameter, nullptr);
    EXPECT_EQ (internal->minimum, -1.0f);
    EXPECT_EQ (internal->maximum, 1.0f);
    EXPECT_EQ (unknown->hostParameter, nullptr);
    EXPECT_EQ (unknown->maximum, 5.0f);
    EXPECT_EQ (unknown->target.load(), 0.3f);

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (ulka::test::takeQueued (*fx.queue).empty());

    // From now on a host change reaches the bound parameter and queues it.
    fx.host ("steps").setValueNotifyingHost (fx.host ("steps").convertTo0to1 (7.0f));
    EXPECT_EQ (steps->target.load(), 7.0f);
    EXPECT_EQ (ulka::test::takeQueued (*fx.queue), (std::vector<SimpleParam*> { steps }));
    // The callback still has not run: queuing only schedules it for a later drain.
    EXPECT_EQ (calls, 0);

    // Bound parameters are removed as listeners before being deleted, because fx.state outlives
    // them and its host parameters would otherwise keep pointers to freed objects.
    for (auto* p : node.parameters)
    {
        if (p->hostParameter != nullptr)
            p->hostParameter->removeListener (p);
        delete p;
    }
}
