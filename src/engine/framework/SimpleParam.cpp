/*
 * Implements an engine parameter driven by a host parameter. The host's normalised value arrives
 * through the listener callback and becomes a plain target. The change hook then queues the
 * parameter for the audio thread. Linked parameters follow an edit in one of two ways: in group
 * mode they take the same normalised value, and in offset mode they move by the same amount. They
 * are written without notifying listeners, so an edit does not spread from one parameter to the
 * next. Without a host parameter, conversions use the stored minimum and maximum. The file also
 * builds the display text for each unit code and works out the ramp length in samples.
 */
#include "engine/framework/SimpleParam.h"

#include "engine/framework/SimpleObject.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// NaN passes through unchanged, because both comparisons are false.
float clampTo (float value, float low, float high) noexcept
{
    return value < low ? low : (value > high ? high : value);
}

// Gives the whole number of samples in a ramp: 0.001 s at 44100 Hz gives floor(44.1) = 44 steps,
// and a product of zero or less gives 0.
int stepCount (float seconds, float rate) noexcept
{
    const double steps = std::floor (static_cast<double> (seconds) * static_cast<double> (rate));
    if (! (steps > 0.0)) // also catches NaN from a bad rate
        return 0;
    if (steps > static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int> (steps);
}

// Truncation toward zero that stays defined for NaN and huge values.
int wholePart (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    const float limit = 2147483520.0f; // largest float below INT_MAX
    return static_cast<int> (clampTo (value, -limit, limit));
}

// Shows the distance from the centre value 0.5 as a percentage: v = 0.25 gives 50 with belowText,
// and exactly 0.5 gives Off.
std::string balanceText (const std::string& label, float v, const char* belowText, const char* aboveText)
{
    if (v < 0.5f)
        return label + ":" + std::to_string (wholePart ((0.5f - v) * 200.0f)) + belowText;
    if (v > 0.5f)
        return label + ":" + std::to_string (wholePart ((v - 0.5f) * 200.0f)) + aboveText;
    return label + ":Off";
}
}

SimpleParam::SimpleParam (const char* paramName, float defaultVal, float minimumValue, float maximumValue,
                          SimpleParamType paramType, bool isSmoothed, const char* unitCode)
    : minimum (minimumValue),
      maximum (maximumValue),
      type (paramType),
      name (paramName != nullptr ? paramName : ""),
      unit (unitCode != nullptr ? unitCode : ""),
      linkReference (defaultVal),
      defaultValue (defaultVal),
      target (defaultVal),
      currentValue (defaultVal),
      lastTarget (defaultVal),
      rampSteps (0),
      rampTime (isSmoothed ? 0.001f : 0.0f),
      smoothed (isSmoothed)
{
    // This constructor does not set rampSampleRate, so setSampleRate recomputes the step count
    // once the real rate is known; an unsmoothed parameter has 0 steps and changes at once.
    rampSteps = stepCount (rampTime, rampSampleRate);
}

SimpleParam::~SimpleParam() = default;

float SimpleParam::toNormalised (float plainValue) const noexcept
{
    // With a host parameter, the host's own range and skew decide the mapping. Otherwise the map
    // is linear and clamped to 0..1, giving 0 for an empty or inverted range.
    if (hostParameter != nullptr)
        return hostParameter->convertTo0to1 (plainValue);

    const float range = maximum - minimum;
    return range > 0.0f ? clampTo ((plainValue - minimum) / range, 0.0f, 1.0f) : 0.0f;
}

float SimpleParam::toPlain (float normalisedValue) const noexcept
{
    if (hostParameter != nullptr)
        return hostParameter->convertFrom0to1 (normalisedValue);

    // For example, with minimum 0 and maximum 10, a normalised 1.3 is clamped to 1 and gives 10.
    return minimum + clampTo (normalisedValue, 0.0f, 1.0f) * (maximum - minimum);
}

void SimpleParam::writeLinked (SimpleParam& linked, float normalisedValue)
{
    // Silently: the linked parameter's own listeners (and so its own links)
    // must not run, or edits would chain from module to module.
    if (linked.hostParameter != nullptr)
        linked.hostParameter->setValue (normalisedValue);

    // The target is stored even without a host parameter, and the hook queues the linked parameter
    // so that the audio thread applies it.
    linked.target.store (linked.toPlain (normalisedValue));

    if (linked.changeHook)
        linked.changeHook();
}

void SimpleParam::parameterValueChanged (int, float newValue)
{
    // Hosts and typed texts can deliver NaN or infinity; the engine keeps its
    // last value rather than carry it into filter states it would poison.
    if (disabled.load() || ! std::isfinite (newValue))
        return;

    // Not an edit: the engine holds the value already and the other modules
    // hold what the links gave them. The announced value may also be older
    // than one a host set since it was read; taking it would undo that.
    if (isCatchingUp())
        return;

    const float plainValue = toPlain (newValue);
    target.store (plainValue);
    changeTaken (plainValue);

    if (changeHook)
        changeHook();

    // While links are held, singleLinkMode is used in place of the stored linkMode.
    const int mode = linksHeld.load() ? singleLinkMode : linkMode.load();

    if (mode == groupLinkMode)
    {
        for (auto* linked : links)
        {
            if (linked == nullptr || linked->disabled.load())
                continue;

            writeLinked (*linked, newValue);
            // Each linked parameter's reference moves to the value it now holds, so a later offset
            // edit made on it measures from here.
            linked->linkReference.store (newValue);
        }
    }
    else if (mode == offsetLinkMode)
    {
        // This is the change since the last edit: a reference of 0.4 and a new value of 0.5 give
        // +0.1.
        const float change = newValue - linkReference.load();

        for (auto* linked : links)
        {
            if (linked == nullptr || linked->disabled.load())
                continue;

            const float current = linked->hostParameter != nullptr ? linked->hostParameter->getValue()
                                                                   : linked->toNormalised (linked->target.load());
            // For example, current 0.95, change +0.1 and offset 0 give wanted 1.05. The offset
            // becomes -0.1 and 1.0 is written. A move back of -0.1 then gives 1.0 - 0.1 + 0.1 =
            // 1.0, so the parameter stays at the top.
            const float wanted = current + change - linked->linkOffset.load();

            // The part of the change a module could not follow at either end
            // is kept, so that moving back first undoes the overshoot.
            if (wanted < 0.0f || wanted > 1.0f)
                linked->linkOffset.store (clampTo (current - wanted, -1.0f, 1.0f));
            else
                linked->linkOffset.store (0.0f);

            writeLinked (*linked, clampTo (wanted, 0.0f, 1.0f));
            // The reference keeps wanted unclamped, so it can lie outside 0..1.
            linked->linkReference.store (wanted);
        }
    }

    // The parameter's own reference moves in every mode, so the next offset edit measures from
    // this value.
    linkReference.store (newValue);
}

void SimpleParam::parameterGestureChanged (int, bool) {}

std::string SimpleParam::getFullParamName() const
{
    return owner != nullptr ? owner->getFullName() + name : name;
}

std::string SimpleParam::getDisplayValue()
{
    const float v = getValue();

    switch (type)
    {
        case SimpleParamType::String:
        case SimpleParamType::Text:
        case SimpleParamType::NoInput:
            return {};

        case SimpleParamType::Int:
        case SimpleParamType::Bool:
        {
            // The value is truncated toward zero, so 2.9 selects option 2.
            const int index = wholePart (v);

            // A value outside the option list shows as its number instead.
            if (showOptionTexts && index >= 0 && static_cast<std::size_t> (index) < optionTexts.size())
                return name + ":" + optionTexts[static_cast<std::size_t> (index)];

            return name + ":" + std::to_string (index) + unit;
        }

        case SimpleParamType::Float:
            break;
    }

    // For example, 0.256 shows as 25%, because the percentage is truncated.
    if (unit == "%")
        return name + ":" + std::to_string (wholePart (v * 100.0f)) + "%";
    if (unit == "cf")
        return name + ":" + std::to_string (wholePart (v * v * v * v * 21960.0f + 40.0f)) + "Hz";
    if (unit == "wx")
        return balanceText (name, v, "% Saw", "% Square");
    if (unit == "3x")
        return balanceText (name, v, "% VCO3 Wave", "% Noise");
    if (unit == "mx")
        return balanceText (name, v, "% Freq", "% Pulse");
    if (unit == "fm")
    {
        if (v < 0.5f)
            return name + ":-" + std::to_string (wholePart ((0.5f - v) * 200.0f)) + "%";
        if (v > 0.5f)
            return name + ":+" + std::to_string (wholePart ((v - 0.5f) * 200.0f)) + "%";
        return name + ":Off";
    }
    if (unit == "pn")
    {
        // The two shares always add up to 100: v = 0.25 shows 75/25.
        const int right = wholePart (v * 100.0f);
        return name + ":" + std::to_string (100 - right) + "/" + std::to_string (right);
    }
    // A full-scale value shows as 3000 ms; v = 0.5 gives 1500ms.
    if (unit == "ae")
        return name + ":" + std::to_string (wholePart (v * 3.0f * 1000.0f)) + "ms";
    if (unit == "ms")
        return name + ":" + std::to_string (wholePart (v * 1000.0f)) + "ms";

    // Any other unit, the empty one included, shows four decimals followed by the unit text.
    char number[64];
    std::snprintf (number, sizeof (number), "%.4f", static_cast<double> (v));
    return name + ":" + number + unit;
}

void SimpleParam::setValue (float value)
{
    if (disabled.load())
        return;

    // Without a host parameter, the value is stored unclamped and no change hook runs.
    if (hostParameter == nullptr)
    {
        target.store (value);
        return;
    }

    // An inverted range skips the clamp. The host then calls its listeners, parameterValueChanged
    // among them, which updates the target and the links.
    const float plain = minimum <= maximum ? clampTo (value, minimum, maximum) : value;
    hostParameter->setValueNotifyingHost (hostParameter->convertTo0to1 (plain));
}

void SimpleParam::setUnit (std::string newUnit)
{
    unit = std::move (newUnit);

    // The owner is told so it can react to the new unit; the base node's parameterChanged does
    // nothing.
    if (owner != nullptr)
        owner->parameterChanged (this);
}

void SimpleParam::setOffset (bool) {}

float SimpleParam::getValueNormalised() noexcept
{
    const float value = getValue();
    // The stored minimum and maximum are used here even when a host parameter is bound.
    const float range = maximum - minimum;
    const float n = range != 0.0f ? (value - minimum) / range : 0.0f;

    // For these units the cube root is returned: n = 0.125 gives 0.5.
    if (unit == "ae" || unit == "s")
        return std::cbrt (n);

    return n;
}

void SimpleParam::addOptionMenuText (std::string text)
{
    // Order matters, because the value's whole part indexes this list in getDisplayValue.
    optionTexts.push_back (std::move (text));
}

void SimpleParam::setSampleRate (float rate)
{
    rampSampleRate = rate;
    rampSteps = stepCount (rampTime, rate);

    // Queuing the parameter makes the next drain run its callback again after the ramp length
    // changes.
    if (changeHook)
        changeHook();
}

void SimpleParam::setLinkMode (int mode)
{
    linkMode.store (mode);

    // Offset mode starts with no overshoot held, and it measures the next change from the current
    // normalised value.
    if (mode == offsetLinkMode)
    {
        linkOffset.store (0.0f);
        linkReference.store (toNormalised (target.load()));
    }
}
