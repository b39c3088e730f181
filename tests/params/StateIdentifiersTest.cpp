/*
 * Checks the identifiers under Constants::StateNodes against their stored texts, and checks the
 * tree that Constants::createDefaultUserSettings builds. The first test also checks that each
 * identifier shares its characters with any identifier made from the same text, and that the lock
 * identifier matches the module parameter suffix. The second test checks the default tree's type
 * and that it has no children. It then checks its property names in order, their values, whether
 * each is a bool or an int, and that each call returns a separate tree.
 */
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"

#include <gtest/gtest.h>

namespace SN = Constants::StateNodes;

TEST (StateIdentifiers, TextsAreTheStoredOnes)
{
    // Holds a reference to the constant, not a copy, so the address check below compares the
    // constant's own characters.
    struct Case { const juce::Identifier& id; const char* text; };
    const Case cases[] = {
        { SN::EntireStateNode, "STATE" },
        { SN::UserStateNode, "user" },
        { SN::TailOffOnTransportStop, "allowTailOffOnTransportStop" },
        { SN::ActiveMIDIChannel, "activeMidiChannel" },
        { SN::ZUZFontSize, "zuzFontSize" },
        { SN::ParameterDisplayTimerLength, "parameterDisplayTimerLength" },
        { SN::BrowserVisibility, "isBrowserVisible" },
        { SN::LegatoPortamentoState, "legatoPortamentoState" },
        { SN::PerInstanceState, "perInstanceState" },
        { SN::TavoLock, "lock" },
        { SN::FilterTracking, "filterTracking" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.id.toString(), juce::String (c.text));
        // Pooled: an identifier made elsewhere from the same text shares the
        // same characters, so listeners can compare by identity.
        const juce::Identifier madeElsewhere { juce::String (c.text) };
        EXPECT_EQ (madeElsewhere, c.id);
        EXPECT_EQ (madeElsewhere.getCharPointer().getAddress(), c.id.getCharPointer().getAddress()) << c.text;
    }

    // The lock property shares its text with the module parameter suffix.
    EXPECT_EQ (SN::TavoLock.toString(), ParameterSuffix::TAVO::lock);
}

TEST (StateIdentifiers, DefaultUserSettingsInOrder)
{
    const auto user = Constants::createDefaultUserSettings();
    ASSERT_TRUE (user.isValid());
    EXPECT_TRUE (user.hasType (SN::UserStateNode));
    EXPECT_EQ (user.getNumChildren(), 0);

    struct Expected { const char* name; juce::var value; bool isBool; };
    const Expected expected[] = {
        { "width", 0, false },
        { "height", 0, false },
        { "isBrowserVisible", false, true },
        { "allowTailOffOnTransportStop", true, true },
        { "zuzFontSize", 0, false },
        { "parameterDisplayTimerLength", 2, false },
        { "activeMidiChannel", 0, false },
    };
    // ASSERT rather than EXPECT: with a different property count, the loop below would index past
    // the end of expected.
    ASSERT_EQ (user.getNumProperties(), (int) std::size (expected));
    for (int i = 0; i < user.getNumProperties(); ++i)
    {
        const auto& e = expected[(size_t) i];
        const auto name = user.getPropertyName (i);
        EXPECT_EQ (name.toString(), juce::String (e.name)) << i;
        const auto& value = user[name];
        EXPECT_EQ (value, e.value) << e.name;
        // Checks the stored type as well as the value, so each default must be stored as a bool or
        // an int exactly as listed.
        EXPECT_EQ (value.isBool(), e.isBool) << e.name;
        EXPECT_EQ (value.isInt(), ! e.isBool) << e.name;
    }

    // Settings that only a file can bring are absent by default.
    EXPECT_FALSE (user.hasProperty (SN::LegatoPortamentoState));
    EXPECT_FALSE (user.hasProperty (SN::FilterTracking));

    // Each call builds a tree of its own.
    auto other = Constants::createDefaultUserSettings();
    // No undo manager is passed; changing the second tree must leave the first tree's font size at
    // its default of 0.
    other.setProperty (SN::ZUZFontSize, 5, nullptr);
    EXPECT_EQ ((int) user[SN::ZUZFontSize], 0);
}
