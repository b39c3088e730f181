#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"

#include "engine/framework/EngineFrameworkFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Stands in for the voice module that owns an envelope: holds the queue,
// applies queued parameter changes the way the audio block's drain does, and
// deletes the envelope's parameters, which the envelope itself does not.
struct EnvelopeFixture
{
    std::unique_ptr<EngineParameterQueue> queue = std::make_unique<EngineParameterQueue>();
    std::unique_ptr<EngineParameterDrainBuffer> scratch = std::make_unique<EngineParameterDrainBuffer>();
    std::unique_ptr<AnalogEnvelope> env;
    std::vector<SimpleParam*> params;

    explicit EnvelopeFixture (double rate = 48000.0, bool withVintage = true)
    {
        env = std::make_unique<AnalogEnvelope> ("1", 3, queue.get());
        params = env->parameters;
        env->setSampleRate (rate);
        drain(); // the construction entries: callbacks run at the rate in force
        if (withVintage)
            env->setVintage (0.0f, 0.0f, 0.0f);
    }

    ~EnvelopeFixture()
    {
        env.reset();
        for (auto* p : params)
            delete p;
    }

    void drain() { drainEngineParameterQueue (*queue, *scratch); }

    // A host change of one of the envelope's parameters, applied at block start.
    void set (SimpleParam* p, float value)
    {
        p->target = value;
        p->changeHook();
        drain();
    }

    double sample()
    {
        double out = -1.0;
        env->getSample (&out, nullptr);
        return out;
    }

    void run (int samples)
    {
        for (int i = 0; i < samples; ++i)
            sample();
    }

    // Time constant in seconds that a pole stands for.
    double secondsOf (double pole) const { return -1.0 / (std::log (pole) * env->sampleRate); }
};
}

TEST (AnalogEnvelope, ConstructionQueuesItsThreeHostParametersAndKeepsTheScaleInternal)
{
    auto queue = std::make_unique<EngineParameterQueue>();
    AnalogEnvelope env ("2", 3, queue.get());
    std::vector<SimpleParam*> params = env.parameters;

    struct Expect
    {
        const char* name;
        const char* id;
        float defaultValue, minimum, maximum;
        const char* unit;
    };
    const Expect expected[] {
        { "ENV2/Attack", "voice3env2attack", 0.0f, 0.0f, 2.2f, "ae" },
        { "ENV2/Decay", "voice3env2decay", 0.1f, 0.0f, 4.5f, "ae" },
        { "ENV2/Sustain", "voice3env2sustain", 1.0f, 0.0f, 1.0f, "%" },
        { "Scale", "", 0.0f, -1.0f, 1.0f, "" },
    };

    ASSERT_EQ (params.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (params[i]->name, expected[i].name);
        EXPECT_EQ (params[i]->parameterID, expected[i].id);
        EXPECT_EQ (params[i]->defaultValue, expected[i].defaultValue);
        EXPECT_EQ (params[i]->minimum, expected[i].minimum);
        EXPECT_EQ (params[i]->maximum, expected[i].maximum);
        EXPECT_EQ (params[i]->unit, expected[i].unit);
        EXPECT_EQ (params[i]->type, SimpleParamType::Float);
        EXPECT_FALSE (params[i]->smoothed);
        EXPECT_EQ (params[i]->owner, &env);
    }
    EXPECT_EQ (params[0], env.attackParam);
    EXPECT_EQ (params[3], env.scaleParam);
    EXPECT_FALSE (env.scaleParam->callback);
    EXPECT_FALSE (env.scaleParam->changeHook);

    EXPECT_EQ (ulka::test::takeQueued (*queue), (std::vector<SimpleParam*> { params[0], params[1], params[2] }));
    EXPECT_TRUE (env.isFinished());
    EXPECT_FALSE (env.isActive());
    EXPECT_EQ (env.outputGain, 0.0f);

    EXPECT_FALSE (env.appendChild (&env));
    EXPECT_TRUE (env.children.empty());

    for (auto* p : params)
        delete p;
}

TEST (AnalogEnvelope, TimelineFromRestAtFortyEightKilohertz)
{
    EnvelopeFixture fx;
    fx.set (fx.env->attackParam, 0.0f);
    fx.set (fx.env->sustainParam, 0.5f);
    EXPECT_NEAR (fx.secondsOf (fx.env->attackCoefficient), 0.002, 1e-9);
    EXPECT_NEAR (fx.secondsOf (fx.env->decayCoefficient), 0.005 + 2.2 * 0.1, 1e-8);

    fx.env->on (60, 100, 0);
    EXPECT_EQ (fx.env->retriggerCountdown, 48);

    // Expected from the pole law rather than from the loop: the 48-sample
    // retrigger countdown keeps samples 0..48 silent and turns to attack at
    // the end of sample 48; with the attack pole exp(-1/96) the level
    // 1.05 (1 - c^n) first reaches 0.99 after n = 275 steps, at sample 323;
    // the decay starts at sample 324 with the level set to exactly 0.99.
    std::vector<double> out, level;
    for (int n = 0; n < 330; ++n)
    {
        out.push_back (fx.sample());
        level.push_back (fx.env->level);
        EXPECT_FALSE (fx.env->isFinished()) << n; // a held note never finishes
    }

    for (int n = 0; n <= 48; ++n)
        ASSERT_EQ (out[static_cast<std::size_t> (n)], 0.0) << n;
    EXPECT_GT (out[49], 0.0);

    EXPECT_LT (level[322], 0.99);
    EXPECT_GE (level[323], 0.99);
    EXPECT_EQ (level[324], 0.99);
    EXPECT_EQ (out[324], static_cast<double> (static_cast<float> (std::pow (0.99, 4.0))));
    EXPECT_LT (level[325], 0.99);
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::decayStage);

    // The peak is the attack's last step, just past 0.99.
    const auto peak = std::max_element (out.begin(), out.end());
    EXPECT_EQ (peak - out.begin(), 323);
    EXPECT_NEAR (*peak, std::pow (level[323], 4.0), 1e-6);

    // Attack rises monotonically; decay falls monotonically towards sustain.
    for (std::size_t n = 50; n <= 323; ++n)
        ASSERT_GT (out[n], out[n - 1]) << n;
    for (std::size_t n = 325; n < out.size(); ++n)
        ASSERT_LT (out[n], out[n - 1]) << n;

    fx.run (48000 * 3); // 13 decay time constants
    EXPECT_NEAR (fx.sample(), 0.0625, 1e-6); // 0.5^4
    EXPECT_FALSE (fx.env->isFinished());

    // Released, it decays on the decay pole and finishes on the first sample
    // after the level has reached 0.0005.
    fx.env->off (60, 0);
    int samples = 0;
    double enteringLast = fx.env->level, enteringBeforeLast = fx.env->level;
    while (! fx.env->isFinished() && samples < 48000 * 10)
    {
        enteringBeforeLast = enteringLast;
        enteringLast = fx.env->level;
        fx.sample();
        ++samples;
    }

    ASSERT_TRUE (fx.env->isFinished());
    EXPECT_LE (enteringLast, 0.0005);
    EXPECT_GT (enteringBeforeLast, 0.0005);
    // 0.5 -> 0.0005 on a 0.225 s pole: ln(1000) x 10800 = 74604 steps, plus the finishing sample.
    EXPECT_NEAR (samples, 74605, 2);
    EXPECT_EQ (fx.env->level, 0.0);
    EXPECT_EQ (fx.sample(), 0.0);
}

TEST (AnalogEnvelope, HeldNoteAtZeroSustainNeverFinishes)
{
    EnvelopeFixture fx;
    fx.set (fx.env->sustainParam, 0.0f);
    fx.set (fx.env->decayParam, 0.0f); // 5 ms decay
    fx.env->on (60, 100, 0);
    fx.run (48000);

    EXPECT_LT (fx.env->level, 0.0005);
    EXPECT_FALSE (fx.env->isFinished());

    fx.env->off (60, 0);
    fx.sample();
    EXPECT_TRUE (fx.env->isFinished());
}

TEST (AnalogEnvelope, VelocityMinusOneChangesNothing)
{
    EnvelopeFixture fx;
    fx.env->on (60, 100, 0);
    fx.run (200);

    const double levelBefore = fx.env->level;
    const int stageBefore = fx.env->stage;
    fx.env->on (72, -1, 0);

    EXPECT_EQ (fx.env->note, 60);
    EXPECT_EQ (fx.env->velocity, 100);
    EXPECT_EQ (fx.env->stage, stageBefore);
    EXPECT_FALSE (fx.env->retriggerPending);
    EXPECT_EQ (fx.env->level, levelBefore);
}

TEST (AnalogEnvelope, LegatoIgnoresNotesWhileOneIsHeld)
{
    EnvelopeFixture fx;
    fx.env->legato = true;
    fx.env->on (60, 100, 0);
    fx.run (1000);
    ASSERT_EQ (fx.env->stage, AnalogEnvelope::decayStage);

    fx.env->on (64, 50, 0);
    EXPECT_EQ (fx.env->note, 60);
    EXPECT_EQ (fx.env->velocity, 100);
    EXPECT_FALSE (fx.env->retriggerPending);
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::decayStage);

    fx.env->off (60, 0);
    fx.env->on (64, 50, 0); // nothing held any more: retriggers
    EXPECT_EQ (fx.env->note, 64);
    EXPECT_TRUE (fx.env->retriggerPending);
}

TEST (AnalogEnvelope, SilentUntilTheVintageSetterHasRun)
{
    EnvelopeFixture fx (48000.0, false);
    fx.env->on (60, 127, 0);

    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ (fx.sample(), 0.0) << n;
    EXPECT_GT (fx.env->level, 0.5); // the contour runs, only the gain is 0

    fx.env->setVintage (0.0f, 0.0f, 0.0f);
    EXPECT_GT (fx.sample(), 0.1);
}

TEST (AnalogEnvelope, RetriggerFadesOnTheDecayPoleThenAttacksFromTheFadedLevel)
{
    EnvelopeFixture fx;
    fx.set (fx.env->sustainParam, 0.7f);
    fx.env->on (60, 100, 0);
    fx.run (48000 * 3);
    const double settled = fx.env->level;
    ASSERT_NEAR (settled, 0.7, 1e-4);

    const double pole = fx.env->decayCoefficient;
    double previous = fx.sample();
    fx.env->on (62, 90, 10); // due 10 samples into the block
    EXPECT_EQ (fx.env->retriggerCountdown, 58);

    // The fade: never a faster fall than the decay pole, raised to the
    // fourth power for the output, allows.
    const double fastestFall = 1.0 - std::pow (pole, 4.0);
    for (int n = 0; n < 59; ++n)
    {
        const double v = fx.sample();
        ASSERT_LE (v, previous + 1e-12) << n;
        ASSERT_LE (previous - v, previous * fastestFall + 1e-7) << n;
        previous = v;
    }
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::attackStage);
    EXPECT_NEAR (fx.env->level, settled * std::pow (pole, 59.0), 1e-9); // not restarted from 0

    // The attack continues from there without a jump.
    double largestStep = 0.0;
    while (fx.env->stage == AnalogEnvelope::attackStage)
    {
        const double v = fx.sample();
        largestStep = std::max (largestStep, std::abs (v - previous));
        previous = v;
    }
    EXPECT_LT (largestStep, 0.02);
}

TEST (AnalogEnvelope, OffDuringTheFadeCancelsTheRetrigger)
{
    EnvelopeFixture fx;
    fx.env->on (60, 100, 0);
    fx.run (2000);
    fx.env->on (61, 100, 0);
    fx.run (10);
    fx.env->off (61, 0);

    EXPECT_FALSE (fx.env->retriggerPending);
    fx.run (200);
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::releaseStage);
    EXPECT_EQ (fx.env->releaseCoefficient, fx.env->decayCoefficient);
}

TEST (AnalogEnvelope, KillReleasesOnATenMillisecondPoleUntilTheDecayChanges)
{
    EnvelopeFixture fx;
    fx.set (fx.env->decayParam, 2.0f); // a long decay, so the kill pole is clearly faster
    fx.env->on (60, 100, 0);
    fx.run (48000 * 20);
    const double before = fx.env->level;

    fx.env->off (-1, 0);
    EXPECT_NEAR (fx.secondsOf (fx.env->releaseCoefficient), 0.01, 1e-9);
    fx.run (480); // one time constant
    EXPECT_NEAR (fx.env->level, before * std::exp (-1.0), 1e-6);

    fx.set (fx.env->decayParam, 1.0f);
    EXPECT_EQ (fx.env->releaseCoefficient, fx.env->decayCoefficient);

    // reset() only zeroes the level.
    fx.env->reset();
    EXPECT_EQ (fx.env->level, 0.0);
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::releaseStage);
}

TEST (AnalogEnvelope, VintageSpreadsGainAndTimesWithinTheirFloors)
{
    EnvelopeFixture fx;
    fx.set (fx.env->attackParam, 1.1f); // half the range: 0.5 after cubing the normalised value
    fx.set (fx.env->decayParam, 0.0f);

    fx.env->setVintage (0.25f, 0.4f, 1.0f);
    EXPECT_EQ (fx.env->outputGain, 1.25f);
    EXPECT_NEAR (fx.env->vintageAttackOffset, 0.2f, 1e-6f);
    EXPECT_NEAR (fx.secondsOf (fx.env->attackCoefficient), 0.002 + 2.2 * 1.3, 1e-6);
    // A zero decay ignores the spread (its offset is 0 here anyway: nD is 0).
    EXPECT_NEAR (fx.secondsOf (fx.env->decayCoefficient), 0.005, 1e-9);

    // Negative offsets cannot push the attack below its base time.
    fx.set (fx.env->attackParam, 0.0f);
    fx.env->velocityTimeOffset = -1.0f;
    fx.env->attackCallback (fx.env->attackParam->getValue());
    EXPECT_NEAR (fx.secondsOf (fx.env->attackCoefficient), 0.002, 1e-9);

    // A zero decay keeps its base time even with a negative spread pending.
    fx.env->vintageDecayOffset = -3.0f;
    fx.env->decayCallback (0.0f);
    EXPECT_NEAR (fx.secondsOf (fx.env->decayCoefficient), 0.005, 1e-9);
    fx.env->vintageDecayOffset = 0.5f;
    fx.env->decayCallback (0.0f);
    EXPECT_NEAR (fx.secondsOf (fx.env->decayCoefficient), 0.005, 1e-9);
    fx.env->decayCallback (1.0f);
    EXPECT_NEAR (fx.secondsOf (fx.env->decayCoefficient), 0.005 + 2.2 * 1.5, 1e-6);
    EXPECT_EQ (fx.env->releaseCoefficient, fx.env->decayCoefficient);

    // The output never leaves 0..1, whatever the gain.
    fx.env->velocityTimeOffset = 0.0f;
    fx.env->setVintage (1.5f, 0.0f, 0.0f);
    fx.env->on (60, 100, 0);
    double highest = 0.0;
    for (int n = 0; n < 4000; ++n)
        highest = std::max (highest, fx.sample());
    EXPECT_EQ (highest, 1.0);
}

TEST (AnalogEnvelope, NegativeDelayStillReachesTheAttack)
{
    EnvelopeFixture fx;
    fx.env->on (60, 100, -500);
    EXPECT_EQ (fx.env->retriggerCountdown, 0);
    fx.run (2);
    EXPECT_EQ (fx.env->stage, AnalogEnvelope::attackStage);
}

TEST (AnalogEnvelope, RenderingAllocatesNothing)
{
    EnvelopeFixture fx;
    ulka::test::AllocationCounter counter;

    fx.env->on (60, 100, 0);
    fx.run (5000);
    fx.env->off (-1, 0);
    fx.run (5000);
    fx.env->setVintage (0.1f, 0.2f, 0.3f);

    EXPECT_EQ (counter.count(), 0u);
}

// The voice module renders its two envelopes together over runs of samples.
// That must give exactly what getSample gives sample by sample, through the
// retrigger fade with a delay, the attack's turn, decay, release and a kill,
// and stop on the sample on which the first envelope finishes, with the
// second left where it was then.
TEST (AnalogEnvelope, PairOverRunsMatchesSingleSamplesAndStopsWhenTheLeaderFinishes)
{
    EnvelopeFixture singleLeader, singleFollower, runLeader, runFollower;

    for (auto* fx : { &singleLeader, &runLeader })
        fx->set (fx->env->sustainParam, 0.3f);

    for (auto* fx : { &singleFollower, &runFollower })
    {
        fx->set (fx->env->attackParam, 0.05f);
        fx->set (fx->env->decayParam, 0.8f);
        fx->env->setVintage (0.1f, 0.0f, 0.0f);
    }

    // Note changes arrive between runs, as the module receives them.
    const auto events = [] (AnalogEnvelope& e, int sample)
    {
        switch (sample)
        {
            case 0: e.on (60, 100, 0); break;
            case 4000: e.on (62, 90, 25); break;
            case 20000: e.off (62, 0); break;
            case 26000: e.on (64, 100, 0); break;
            case 30000: e.off (-1, 0); break;
            default: break;
        }
    };
    const std::vector<int> eventTimes { 0, 4000, 20000, 26000, 30000 };
    const int total = 60000;

    std::vector<double> singleA, singleB;
    for (int i = 0; i < total; ++i)
    {
        events (*singleLeader.env, i);
        events (*singleFollower.env, i);
        double a = 0.0, b = 0.0;
        singleLeader.env->getSample (&a, nullptr);
        singleFollower.env->getSample (&b, nullptr);
        singleA.push_back (a);
        singleB.push_back (b);
        if (singleLeader.env->finished)
            break;
    }

    ASSERT_LT (singleA.size(), static_cast<std::size_t> (total)); // the leader did finish
    EXPECT_FALSE (singleFollower.env->finished);

    std::vector<double> runA, runB;
    const std::array<int, 5> lengths { 1, 77, 256, 13, 200 };
    std::array<double, 256> outA {}, outB {};

    for (int i = 0, r = 0; i < total; ++r)
    {
        int n = lengths[static_cast<std::size_t> (r) % lengths.size()];
        for (const int t : eventTimes)
            if (t > i && t < i + n)
                n = t - i;

        events (*runLeader.env, i);
        events (*runFollower.env, i);
        const int rendered = AnalogEnvelope::renderPair (*runLeader.env, *runFollower.env, outA.data(), outB.data(), n);
        runA.insert (runA.end(), outA.begin(), outA.begin() + rendered);
        runB.insert (runB.end(), outB.begin(), outB.begin() + rendered);
        i += rendered;

        if (rendered < n)
            break;
    }

    EXPECT_EQ (runA, singleA);
    EXPECT_EQ (runB, singleB);
    EXPECT_TRUE (runLeader.env->finished);
    EXPECT_EQ (runFollower.env->level, singleFollower.env->level);
    EXPECT_EQ (runFollower.env->stage, singleFollower.env->stage);

    // A finished leader stays finished: each further run is one sample long.
    EXPECT_EQ (AnalogEnvelope::renderPair (*runLeader.env, *runFollower.env, outA.data(), outB.data(), 50), 1);
    EXPECT_EQ (outA[0], 0.0);
}

// Runs take a loop without choices per sample while neither contour can
// change its stage (decaying, or releasing with no retrigger pending), and
// the general loop otherwise. Each case puts a run's first or last sample,
// or the one after it, on the sample where something changes: the attack
// turning to decay, a retrigger's fade ending, a release finishing. The run
// must give, to the bit, what getSample gives, and leave the same state.
// Sustained long enough, both levels settle for good, and the rest of the
// run repeats them.
TEST (AnalogEnvelope, PairRunsMatchSingleSamplesAtEveryEdgeOfTheSteadyLoop)
{
    using Events = void (*) (AnalogEnvelope&, AnalogEnvelope&, int);
    // Which change a case aims at, seen on the state after a sample.
    enum class Edge { none, leaderDecays, followerDecays, leaderRetriggers, leaderFinishes, followerFinishes, bothSettle };

    struct Case
    {
        const char* name;
        Events events;
        Edge edge;
        int from; // the change is looked for after this sample; for Edge::none, the run's start
    };

    const Case cases[] {
        { "both sustaining", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) { if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); } },
          Edge::none, 30000 },
        { "leader's attack turns, follower decaying", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); } },
          Edge::leaderDecays, 0 },
        { "follower's attack turns, leader decaying", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) l.on (60, 100, 0);
              if (i == 15000) f.on (60, 100, 0); },
          Edge::followerDecays, 15000 },
        { "retrigger fade ends while sustaining", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); }
              if (i == 20000) l.on (62, 90, 40); },
          Edge::leaderRetriggers, 20000 },
        { "leader's release finishes", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); }
              if (i == 20000) { l.off (60, 0); f.off (60, 0); } },
          Edge::leaderFinishes, 20000 },
        { "leader's kill finishes while the follower sustains", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); }
              if (i == 20000) l.off (-1, 0); },
          Edge::leaderFinishes, 20000 },
        { "both levels settle on the sustain", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); } },
          Edge::bothSettle, 20000 },
        { "follower's release finishes while the leader sustains", [] (AnalogEnvelope& l, AnalogEnvelope& f, int i) {
              if (i == 0) { l.on (60, 100, 0); f.on (60, 100, 0); }
              if (i == 20000) f.off (60, 0); },
          Edge::followerFinishes, 20000 },
    };

    // Two envelopes that differ in every pole and level.
    struct Pair
    {
        EnvelopeFixture leader, follower;

        Pair()
        {
            // The leader's attack is the slower one.
            leader.set (leader.env->attackParam, 0.03f);
            leader.set (leader.env->sustainParam, 0.4f);
            leader.set (leader.env->decayParam, 0.05f);
            follower.set (follower.env->attackParam, 0.005f);
            follower.set (follower.env->decayParam, 0.02f);
            follower.set (follower.env->sustainParam, 0.7f);
            follower.env->setVintage (0.1f, 0.0f, 0.0f);
        }

        void sample (Events events, int i, double& a, double& b)
        {
            events (*leader.env, *follower.env, i);
            leader.env->getSample (&a, nullptr);
            follower.env->getSample (&b, nullptr);
        }
    };

    // lBefore and fBefore: the levels before the sample.
    const auto reached = [] (Edge edge, const AnalogEnvelope& l, const AnalogEnvelope& f, double lBefore, double fBefore)
    {
        switch (edge)
        {
            case Edge::bothSettle: return l.level == lBefore && f.level == fBefore && l.stage == AnalogEnvelope::decayStage;
            case Edge::leaderDecays: return l.stage == AnalogEnvelope::decayStage;
            case Edge::followerDecays: return f.stage == AnalogEnvelope::decayStage;
            case Edge::leaderRetriggers: return l.stage == AnalogEnvelope::attackStage;
            case Edge::leaderFinishes: return l.finished;
            case Edge::followerFinishes: return f.finished;
            case Edge::none: break;
        }
        return false;
    };

    const auto bits = [] (const std::vector<double>& values)
    {
        std::vector<std::uint64_t> out (values.size());
        std::memcpy (out.data(), values.data(), values.size() * sizeof (double));
        return out;
    };

    constexpr int runLength = 64;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The sample on which the change happens, found sample by sample.
        std::vector<int> starts { c.from };
        if (c.edge != Edge::none)
        {
            Pair probe;
            int at = -1;
            for (int i = 0; i < 400000 && at < 0; ++i)
            {
                const double lBefore = probe.leader.env->level, fBefore = probe.follower.env->level;
                double a = 0.0, b = 0.0;
                probe.sample (c.events, i, a, b);
                if (i > c.from && reached (c.edge, *probe.leader.env, *probe.follower.env, lBefore, fBefore))
                    at = i;
            }
            ASSERT_GE (at, c.from + runLength) << "the change never came, or came too soon";
            starts = { at - runLength + 1, at, at + 1 };
        }

        for (const int start : starts)
        {
            SCOPED_TRACE (start);
            Pair single, run;
            double a = 0.0, b = 0.0;
            for (int i = 0; i < start; ++i)
            {
                single.sample (c.events, i, a, b);
                run.sample (c.events, i, a, b);
            }

            std::vector<double> singleA, singleB;
            for (int i = start; i < start + runLength; ++i)
            {
                single.sample (c.events, i, a, b);
                singleA.push_back (a);
                singleB.push_back (b);
                if (single.leader.env->finished)
                    break;
            }

            c.events (*run.leader.env, *run.follower.env, start);
            std::vector<double> runA (runLength, -1.0), runB (runLength, -1.0);
            const int rendered = AnalogEnvelope::renderPair (*run.leader.env, *run.follower.env, runA.data(), runB.data(), runLength);
            runA.resize (static_cast<std::size_t> (rendered));
            runB.resize (static_cast<std::size_t> (rendered));

            EXPECT_EQ (bits (runA), bits (singleA));
            EXPECT_EQ (bits (runB), bits (singleB));
            for (const auto& [r, s] : { std::pair { run.leader.env.get(), single.leader.env.get() },
                                        std::pair { run.follower.env.get(), single.follower.env.get() } })
            {
                EXPECT_EQ (r->level, s->level);
                EXPECT_EQ (r->stage, s->stage);
                EXPECT_EQ (r->retriggerPending, s->retriggerPending);
                EXPECT_EQ (r->retriggerCountdown, s->retriggerCountdown);
                EXPECT_EQ (r->finished, s->finished);
            }
        }
    }
}
