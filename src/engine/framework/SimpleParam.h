#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SimpleObject;

// How an engine parameter's value is read. Int and Bool values are read
// truncated toward zero; the other types read as Float.
enum class SimpleParamType : std::int32_t
{
    Float = 0,
    Int = 1,
    Bool = 2,
    String = 3,
    Text = 4,
    NoInput = 5
};

// The engine side of one sound value. It listens to its host parameter, keeps
// the newest plain value as an atomic target and hands itself to the audio
// thread through its change hook; the audio thread reads it through a short
// linear ramp and runs its sound callback. A module parameter can pass its
// edits on to the same parameter of the other modules (group or offset links).
class SimpleParam : public juce::AudioProcessorParameter::Listener
{
public:
    // Values of linkMode (the editor's edit modes).
    static constexpr int groupLinkMode = 0;
    static constexpr int singleLinkMode = 1;
    static constexpr int offsetLinkMode = 2;

    SimpleParam (const char* paramName, float defaultVal, float minimumValue, float maximumValue,
                 SimpleParamType paramType, bool isSmoothed, const char* unitCode);

    // The parameter stays registered with its host parameter: engine
    // parameters die only with the whole engine, after the host parameters
    // (the processor's parameter state is destroyed before its engine-tree
    // base), so there is nothing left to unregister from.
    ~SimpleParam() override;

    // A host change, on whatever thread made it.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    virtual std::string getFullParamName() const;
    // "name:value" in the unit's own form; advances the ramp like getValue().
    virtual std::string getDisplayValue();
    // Sets the host parameter to a plain value and notifies its listeners
    // (this parameter among them, so links follow).
    virtual void setValue (float value);
    virtual void setUnit (std::string newUnit);
    virtual void setOffset (bool);

    // One ramp step: the reader's view of the value. Audio thread (the one
    // reader); Int and Bool values come back truncated toward zero.
    float getValue() noexcept
    {
        const float t = target.load();

        if (t != lastTarget) // also true when either is NaN
        {
            lastTarget = t;

            if (rampSteps < 1)
            {
                stepsRemaining = 0;
                currentValue = t;
            }
            else
            {
                stepIncrement = (t - currentValue) / static_cast<float> (rampSteps);
                stepsRemaining = rampSteps - 1;
                // Summed increments fall short of the target by rounding, which
                // truncated Int reads turn into a whole step; land on it.
                currentValue = stepsRemaining == 0 ? t : currentValue + stepIncrement;
            }
        }
        else if (stepsRemaining > 0)
        {
            --stepsRemaining;
            currentValue = stepsRemaining == 0 ? lastTarget : currentValue + stepIncrement;
        }

        if (type == SimpleParamType::Int || type == SimpleParamType::Bool)
            return std::trunc (currentValue);

        return currentValue;
    }

    // getValue() mapped to 0..1 over minimum..maximum; cube root for the
    // cubic time units "ae" and "s".
    float getValueNormalised() noexcept;

    void addOptionMenuText (std::string text);

    // Ramp length for a new rate; runs the change hook so the sound callback
    // sees the new rate. A running ramp keeps its remaining steps.
    void setSampleRate (float rate);

    // Stores the edit mode; entering offset mode restarts offset tracking
    // from the present value.
    void setLinkMode (int mode);

    // While one lives, announcements of this parameter made on the creating
    // thread only catch listeners up with a value the engine already holds
    // (one its links set silently): the engine parameter takes nothing from
    // them and passes nothing on to the other modules, as it would for an
    // edit. The mark is the creating thread's own, so scopes on other
    // threads, of this parameter or another, neither see nor end it.
    class ScopedCatchUp
    {
    public:
        explicit ScopedCatchUp (const SimpleParam* p) noexcept : previous (catchingUpOnThisThread)
        {
            catchingUpOnThisThread = p;
        }

        ~ScopedCatchUp() { catchingUpOnThisThread = previous; }

    private:
        const SimpleParam* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedCatchUp)
    };

    // True on the thread of a live ScopedCatchUp of this parameter.
    bool isCatchingUp() const noexcept { return catchingUpOnThisThread == this; }

    // Plain value <-> 0..1 through the host parameter's range (linear over
    // minimum..maximum for a parameter without host parameter).
    float toNormalised (float plainValue) const noexcept;
    float toPlain (float normalisedValue) const noexcept;

    std::function<void (float)> callback;
    std::function<void()> changeHook;
    juce::RangedAudioParameter* hostParameter = nullptr;
    juce::String parameterID;
    bool showOptionTexts = false;
    std::vector<std::string> optionTexts;
    float minimum;
    float maximum;
    SimpleParamType type;
    std::string name;
    std::string unit;
    SimpleObject* owner = nullptr;

    // Link state, written from whichever thread edits a module.
    std::atomic<float> linkOffset { 0.0f };
    std::atomic<int> linkMode { singleLinkMode };
    std::atomic<float> linkReference;
    std::vector<SimpleParam*> links;
    std::atomic<bool> disabled { false };
    // While set, host changes are taken but passed on to no other module: a
    // patch being applied sets every module's values itself.
    std::atomic<bool> linksHeld { false };

    float defaultValue;
    std::atomic<float> target;

    // Ramp state; belongs to the reader (the audio thread).
    float currentValue;
    float lastTarget;
    float rampSampleRate = 48000.0f;
    int stepsRemaining = 0;
    int rampSteps;
    float stepIncrement = 0.0f;
    float rampTime;
    bool smoothed;

protected:
    // Told of each host change the parameter takes, with its new plain
    // value, on the thread that made the change: once the target holds the
    // value and before the change hook queues the parameter, so that the
    // audio thread finds whatever is noted here when it takes the parameter
    // from the queue.
    virtual void changeTaken (float) noexcept {}

private:
    // The parameter the innermost live ScopedCatchUp of this thread names.
    static inline thread_local const SimpleParam* catchingUpOnThisThread = nullptr;

    // Writes a linked parameter's host value silently and queues it.
    static void writeLinked (SimpleParam& linked, float normalisedValue);

    JUCE_DECLARE_NON_COPYABLE (SimpleParam)
};
