/*
 * Tests the TAVO module component by building eight modules over one real UlkaAudioProcessor and
 * driving them through clicks, drags, host parameter changes, lock-tree writes and edit-mode
 * switches. Most tests check the result at several layers at once: the visible tab page and flip
 * button, control values and locks, host parameter values, the processor's undo manager, and the
 * voice engine's per-parameter state after a rendered block. Action messages and several state
 * updates arrive on the message thread, so tests pump messages between an action and its checks.
 * The helpers at the end snapshot every host value by ID, so a test can assert that a copy, preset
 * save or state save changed no parameter.
 */
#include "modules/KwJuce_ULKA_TAVO.h"

#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "engine/voice/ulkavoice.h"
#include "modules/ModulePanelTestSupport.h"
#include "params/ParameterSuffix.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <thread>

namespace
{
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

// Collects every action message it hears, in arrival order, so a test can compare the sequence
// against an expected StringArray; tests attach it to a broadcaster and detach it before it goes
// out of scope.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Eight modules on one real processor, wired as the editor wires them: the
// pages shown in turn (front last), each panel related to the same panel of
// the other modules, then per module the undo manager, read-out, plain
// buttons, bindings and lock listener; the LEVEL knobs (stand-ins for the
// group volume panels) with their velocity links; a refresh. A hook runs on
// the processor before the modules are built.
class Modules : public ulka::test::PanelBank<KwJuce_ULKA_TAVO>
{
public:
    // The look and feel becomes the default before any module exists, and the hook runs before
    // building, so state it writes (such as a stored lock) is already there when the modules wire
    // up.
    explicit Modules (const std::function<void (UlkaAudioProcessor&)>& beforeBuilding = {})
    {
        lookAndFeel.makeDefault();

        if (beforeBuilding)
            beforeBuilding (*processor);

        // Modules are numbered 1 to 8, the same numbers used in parameter IDs such as
        // "voice3vcfcutoff" and in the lock nodes' "id" property.
        for (int m = 1; m <= 8; ++m)
        {
            panels.push_back (std::make_unique<KwJuce_ULKA_TAVO> (m, *processor, processor->getParameterState()));
            auto& module = *panels.back();
            module.setSize (326, 307);
            // Tab 0 and then tab 1 are made current once each, and the last call picks the page
            // from the flip button: a value of 0 gives the front panel and 1 gives the rear.
            module.setCurrentTabIndex (0);
            module.setCurrentTabIndex (1);
            module.setCurrentTabIndex (juce::roundToInt (module.flipButton.value));
        }

        // After these two calls, every front and rear control knows the same-position control of
        // each of the other seven modules.
        relate ([] (KwJuce_ULKA_TAVO& t) -> KwJuce_ULKA_Panel& { return t.frontPanel; });
        relate ([] (KwJuce_ULKA_TAVO& t) -> KwJuce_ULKA_Panel& { return t.rearPanel; });

        for (auto& module : panels)
        {
            for (KwJuce_ULKA_Panel* p : { (KwJuce_ULKA_Panel*) &module->frontPanel, (KwJuce_ULKA_Panel*) &module->rearPanel })
            {
                // Both panels share the processor's undo manager, which lets paste and lock clicks
                // land in one undo history that the tests step back through.
                p->undoManager = &processor->getUndoManager();
                p->textDisplay = display.get();
            }

            // Global parameters are attached on the front panel only; the rear panel gets only its
            // own attachments.
            module->frontPanel.attachGlobalParameters();
            module->frontPanel.createAttachments (true);
            module->rearPanel.createAttachments (true);
            // The lock listener starts only after both panels have their attachments.
            module->initTAVOLockListener();
        }

        for (auto& module : panels)
        {
            // The knobs are held by unique_ptr, so each knob's address stays fixed while the
            // vector grows; the module, its rear panel and its front panel all keep raw pointers
            // to it.
            auto& level = *levelKnobs.emplace_back (std::make_unique<KwJuce_ULKA_LargeKnob>());
            level.setBounds (0, 0, 80, 80);
            module->linkVelocityKnob (module->rearPanel.velocityAmpKnob, level, 10);
            module->rearPanel.pressureTargetKnobs[1] = &level;
            module->frontPanel.setAmpKnob (&level);
        }

        for (auto& module : panels)
        {
            // The refresh runs only after every module is fully wired, so the controls read the
            // current parameter values.
            module->frontPanel.refreshComponents();
            module->rearPanel.refreshComponents();
        }
    }

    // Members of a derived class are destroyed before the base class's members. Clearing the
    // inherited panels first means each module is gone before levelKnobs and lookAndFeel, which
    // the modules still point to.
    ~Modules() { panels.clear(); }

    // The module number is 1-based and is passed to the base class's lookup unchanged.
    KwJuce_ULKA_TAVO& module (int m) { return panel (m); }

    // The edit mode as the main view passes it on: engine, then both panels
    // of every module.
    void setEditMode (int mode)
    {
        // The int is cast straight to the processor's EditMode, so callers pass the processor's
        // edit mode constants.
        const auto editMode = static_cast<UlkaAudioProcessor::EditMode> (mode);
        processor->setTAVOEditMode (editMode);

        for (auto& m : panels)
        {
            m->frontPanel.setEditMode (editMode);
            m->rearPanel.setEditMode (editMode);
        }
    }

    // Finds the per-instance child whose "id" property equals the module number as a string; if no
    // child matches, the returned tree is invalid, which the lock test checks before using it.
    juce::ValueTree lockNode (int m) const
    {
        return processor->getPerInstanceState().getChildWithProperty ("id", juce::String (m));
    }

    // Front-panel controls come first, then rear-panel ones, in each panel's own order.
    static std::vector<KwJuce_View*> knobsAndSwitches (KwJuce_ULKA_TAVO& t)
    {
        auto all = t.frontPanel.getAllComponents();
        const auto rear = t.rearPanel.getAllComponents();
        all.insert (all.end(), rear.begin(), rear.end());
        return all;
    }

    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<KwJuce_ULKA_LargeKnob>> levelKnobs;

private:
    // For each control position i and each module m, fills seven slots with the i-th control of
    // every other module in ascending module order; for m = 3 the slots hold modules 1, 2, 4, 5,
    // 6, 7 and 8. The count comes from module 1, so every module's panel has to list at least as
    // many controls, in the same order.
    template <typename PanelOf>
    void relate (PanelOf panelOf)
    {
        const auto count = panelOf (module (1)).getAllComponents().size();

        for (size_t i = 0; i < count; ++i)
            for (int m = 1; m <= 8; ++m)
            {
                std::array<KwJuce_View*, 7> others {};
                size_t slot = 0;

                for (int o = 1; o <= 8; ++o)
                    if (o != m)
                        others[slot++] = panelOf (module (o)).getAllComponents()[i];

                panelOf (module (m)).getAllComponents()[i]->relatedViews = others;
            }
    }
};

// A page counts as showing only when it is both a child of this module and visible; visibility
// alone would also be true for a page that sits under a different parent.
bool isShowing (KwJuce_ULKA_TAVO& module, juce::Component& page)
{
    return page.getParentComponent() == &module && page.isVisible();
}

//==============================================================================
TEST (Module, FlipButtonAndMessagesChooseThePageAndTravelUpWithTheModuleNumber)
{
    // Module 3 is used so the module number in the outgoing messages differs from 1.
    Modules bank;
    auto& module = bank.module (3);
    MessageLog upward;
    // Records what the module sends on to its own listeners, as opposed to what its buttons send
    // to it.
    module.addActionListener (&upward);

    ASSERT_EQ (module.getNumTabs(), 2);
    EXPECT_EQ (module.getTabNames(), juce::StringArray ({ "Front Panel", "Rear Panel" }));
    ASSERT_EQ (module.getCurrentTabIndex(), 0);
    EXPECT_TRUE (isShowing (module, module.frontPanel));

    // A click on the corner sends "flip tavo,1" to the module: the rear shows.
    MessageLog fromButton;
    module.flipButton.addActionListener (&fromButton);
    Modules::click (module.flipButton);
    // Action messages are delivered asynchronously on the message thread, so nothing is checked
    // until the queue has been pumped.
    pumpMessages();
    module.flipButton.removeActionListener (&fromButton);

    EXPECT_EQ (fromButton.messages, juce::StringArray ("flip tavo,1"));
    EXPECT_EQ (module.flipButton.value, 1.0f);
    EXPECT_EQ (module.getCurrentTabIndex(), 1);
    EXPECT_TRUE (isShowing (module, module.rearPanel));
    EXPECT_FALSE (module.frontPanel.isVisible());
    // The flip is reported upward as "tavo flipped", separately from the button's own "flip
    // tavo,1".
    EXPECT_EQ (upward.messages, juce::StringArray ("tavo flipped"));

    // leaving is the list of messages expected upward once gesture messages are filtered out;
    // pageAfter is the tab expected afterwards.
    struct Case
    {
        const char* what;
        std::function<void()> send;
        juce::StringArray leaving;
        int pageAfter;
    };

    // The cases run in order and each starts from the page the previous one left. "flip tavo,2"
    // keeps the rear page but is still reported upward; both ZOOM buttons send "zoom,1,3", whose
    // last field matches module 3; upper-case "ZOOM,1" is passed up unchanged; the second flip
    // click returns to page 0.
    const Case cases[] {
        { "flip to an unknown page", [&] { module.flipButton.sendActionMessage ("flip tavo,2"); }, { "tavo flipped" }, 1 },
        { "zoom from the rear panel's ZOOM button", [&] { Modules::click (module.rearPanel.rearZoomButton); },
          { "zoom,1,3" }, 1 },
        { "no zoom command in upper case", [&] { module.rearPanel.sendActionMessage ("ZOOM,1"); }, { "ZOOM,1" }, 1 },
        { "a second click turns back to the front", [&] { Modules::click (module.flipButton); }, { "tavo flipped" }, 0 },
        { "the front panel's ZOOM button", [&] { Modules::click (module.frontPanel.frontZoomButton); },
          { "zoom,1,3" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clearing before each case means only that case's messages are compared.
        upward.messages.clear();
        c.send();
        pumpMessages();

        // Gesture messages of the buttons travel up as they are.
        juce::StringArray commands;
        for (const auto& m : upward.messages)
            if (! m.startsWith ("bg,") && ! m.startsWith ("eg,") && ! m.startsWith ("cg,"))
                commands.add (m);

        EXPECT_EQ (commands, c.leaving);
        EXPECT_EQ (module.getCurrentTabIndex(), c.pageAfter);
    }

    // Four flip clicks in total, counting the one before the cases, bring the button back to 0 and
    // the front page.
    EXPECT_EQ (module.flipButton.value, 0.0f);
    EXPECT_TRUE (isShowing (module, module.frontPanel));
    module.removeActionListener (&upward);
}

TEST (Module, FlipButtonSitsInTheCornerInFrontAndLightsWhileTheRearShows)
{
    Modules bank;
    auto& module = bank.module (1);
    // At 800 by 500 the 60-pixel button centred at (764, 477) spans x 734 to 794 and y 447 to 507.
    module.setSize (800, 500);

    const auto box = module.flipButton.getBounds();
    EXPECT_EQ (box.getWidth(), 60);
    EXPECT_EQ (box.getHeight(), 60);
    EXPECT_EQ (box.getCentre(), juce::Point<int> (764, 477));

    // JUCE paints children in index order, so the last child is drawn on top of the pages.
    const auto inFront = [&module] { return module.getIndexOfChildComponent (&module.flipButton) == module.getNumChildComponents() - 1; };
    EXPECT_TRUE (inFront());
    EXPECT_EQ (module.frontPanel.getBounds(), module.getLocalBounds());

    const auto off = KwJuce_View::getColourFromHex ("A2999E");
    const auto lit = KwJuce_View::getColourFromHex ("FEFCD7");
    // Deep in the lower-right triangle, and in the upper-left half, which
    // shows the panel beneath.
    const auto fold = box.getPosition() + juce::Point<int> (45, 45);
    // At offset (45, 45), x + y = 90, which is more than the 60-pixel side, so the point lies in
    // the lower-right triangle; at (12, 12) the sum is 24, which puts it in the upper-left half.
    const auto beside = box.getPosition() + juce::Point<int> (12, 12);

    auto front = renderComponent (module);
    EXPECT_TRUE (ulka::test::near (front.getPixelAt (fold.x, fold.y), off)) << front.getPixelAt (fold.x, fold.y).toDisplayString (true);
    // A tolerance of 20 per channel makes sure the pixel beside the fold is clearly not the unlit
    // colour, not merely a little off.
    EXPECT_FALSE (ulka::test::near (front.getPixelAt (beside.x, beside.y), off, 20));
    EXPECT_TRUE (ulka::test::writeSnapshot (front, "module_front_800x500.png"));

    Modules::click (module.flipButton);
    pumpMessages();
    ASSERT_EQ (module.getCurrentTabIndex(), 1);
    EXPECT_EQ (module.rearPanel.getBounds(), module.getLocalBounds());
    // The page made current went in front; the corner is put back on top.
    EXPECT_TRUE (inFront());

    auto rear = renderComponent (module);
    EXPECT_TRUE (ulka::test::near (rear.getPixelAt (fold.x, fold.y), lit)) << rear.getPixelAt (fold.x, fold.y).toDisplayString (true);
    EXPECT_FALSE (ulka::test::near (rear.getPixelAt (beside.x, beside.y), lit, 20));
    EXPECT_FALSE (ulka::test::sameImages (front, rear));
    EXPECT_TRUE (ulka::test::writeSnapshot (rear, "module_rear_800x500.png"));

    // Both sides again at the size the overview gives a module.
    module.setSize (326, 307);
    // Before the loop the rear page shows, so the first click turns to the front (index 0) and the
    // second turns back to the rear (index 1).
    for (const auto* side : { "front", "rear" })
    {
        Modules::click (module.flipButton);
        pumpMessages();
        ASSERT_EQ (module.getCurrentTabIndex(), juce::String (side) == "front" ? 0 : 1);
        EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (module), "module_" + juce::String (side) + "_326x307.png"));
    }
}

//==============================================================================
TEST (Module, PasteSetsEveryCopiedParameterButLevelAndPanAsOneUndoStep)
{
    Modules bank;
    const auto& list = ParameterSuffix::TAVO::tavoParameterList;
    // The deactivated entry, LEVEL (master) and pan are the three suffixes a paste leaves alone.
    const auto isPasted = [] (const juce::String& s)
    {
        return s != ParameterSuffix::deactivated && s != ParameterSuffix::TAVO::master && s != ParameterSuffix::TAVO::pan;
    };

    // Module 2 away from its defaults everywhere, level and pan included.
    for (const auto& s : list)
        if (s != ParameterSuffix::deactivated)
        {
            auto& p = bank.parameter (Modules::id (2, s));
            // Each normalised value goes to the opposite half of the range from its default: a
            // default below 0.5 gets 0.8, any other default gets 0.2, so no parameter can stay at
            // its default.
            p.setValueNotifyingHost (p.getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        }

    // The parameter state files these host changes on its timer; that done,
    // later edits start from a clean undo history.
    pumpMessages (100);
    // Without this, the undo steps later in the test would include the host changes made above.
    bank.processor->getUndoManager().clearUndoHistory();

    const auto levelBefore = bank.host (5, ParameterSuffix::TAVO::master);
    const auto panBefore = bank.host (5, ParameterSuffix::TAVO::pan);

    for (const auto& s : list)
        if (isPasted (s))
        {
            // Module 5 has to differ from module 2 on every pasted parameter, or matching values
            // after the paste would prove nothing.
            ASSERT_NE (bank.host (5, s), bank.host (2, s)) << s;
        }

    Modules::click (bank.module (2).frontPanel.copyButton);
    const auto* clipboard = bank.processor->getModuleClipboard();
    ASSERT_NE (clipboard, nullptr);
    // 66 entries, then two empty ones.
    EXPECT_EQ ((*clipboard)[65].first, "VCO3LFOFREQ");
    // Slots 66 and 67 compare equal to default-constructed pairs, with an empty name and a value
    // of zero.
    EXPECT_EQ ((*clipboard)[66], (std::pair<std::string, float> {}));
    EXPECT_EQ ((*clipboard)[67], (std::pair<std::string, float> {}));

    // Module 5 is still at its defaults apart from nothing, so the later undo has a known state to
    // return to.
    Modules::click (bank.module (5).frontPanel.pasteButton);

    for (const auto& s : list)
        if (isPasted (s))
        {
            EXPECT_EQ (bank.host (5, s), bank.host (2, s)) << s;
        }

    EXPECT_EQ (bank.host (5, ParameterSuffix::TAVO::master), levelBefore);
    EXPECT_EQ (bank.host (5, ParameterSuffix::TAVO::pan), panBefore);
    // Single mode: no other module took anything.
    EXPECT_EQ (bank.host (6, "vcfcutoff"), bank.parameter (Modules::id (6, "vcfcutoff")).convertFrom0to1 (
                                                 bank.parameter (Modules::id (6, "vcfcutoff")).getDefaultValue()));

    // The panel shows what was pasted.
    EXPECT_FLOAT_EQ (bank.module (5).frontPanel.vcfResonanceKnob.getEffectiveValue(), bank.host (2, "vcfresonance"));

    // A knob drag right after the paste is undone on its own; the next undo
    // takes the paste back.
    const auto pastedCutoff = bank.host (5, "vcfcutoff");
    // A negative amount moves the cutoff away from the pasted value, and the assertion below
    // guards that it really moved.
    Modules::drag (bank.module (5).frontPanel.vcfFrequencyKnob, -40.0f);
    pumpMessages (100); // the parameter state files the drag on its timer
    ASSERT_NE (bank.host (5, "vcfcutoff"), pastedCutoff);

    // The first undo reverts only the drag: cutoff returns to the pasted value and the pasted
    // resonance remains.
    bank.processor->getUndoManager().undo();
    EXPECT_EQ (bank.host (5, "vcfcutoff"), pastedCutoff);
    EXPECT_EQ (bank.host (5, "vcfresonance"), bank.host (2, "vcfresonance"));

    // The second undo reverts the whole paste in one step. Module 5 was at its defaults before it,
    // so every pasted normalised value should equal its default.
    bank.processor->getUndoManager().undo();
    for (const auto& s : list)
        if (isPasted (s))
        {
            auto& p = bank.parameter (Modules::id (5, s));
            EXPECT_EQ (p.getValue(), p.getDefaultValue()) << s;
        }
}

TEST (Module, PasteBeforeAnyCopyChangesNothing)
{
    Modules bank;
    // Values are recorded by position in the processor's parameter list, so later they are
    // compared index by index.
    std::vector<float> before;
    for (auto* p : bank.processor->getParameters())
        before.push_back (p->getValue());

    Modules::click (bank.module (5).frontPanel.pasteButton);

    EXPECT_EQ (bank.processor->getModuleClipboard(), nullptr);
    // Only the button's own command parameter follows the click.
    const auto params = bank.processor->getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        // The paste button's own command parameter is skipped, because the click itself changes
        // it.
        if (dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID != "voice5paste")
        {
            EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << i;
        }
    }
    // A paste with an empty clipboard adds no undo step.
    EXPECT_FALSE (bank.processor->getUndoManager().canUndo());
}

//==============================================================================
TEST (Module, LockInTheInstanceTreeLocksTheWholeModuleAndItsEngine)
{
    Modules bank;
    auto& four = bank.module (4);
    auto& five = bank.module (5);
    // The lock node has to exist with a string id before the test can write to it.
    auto node = bank.lockNode (4);
    ASSERT_TRUE (node.isValid());
    ASSERT_TRUE (node.getProperty ("id").isString());

    four.setSize (800, 500);
    auto& lock = four.frontPanel.frontLockButton;
    // The lamp is sampled at the centre of the lock button in its own rendering.
    const juce::Point<int> lamp (lock.getWidth() / 2, lock.getHeight() / 2);
    const auto lampBefore = renderComponent (lock).getPixelAt (lamp.x, lamp.y);

    // Passing nullptr as the undo manager means this lock write does not become an undo step.
    node.setProperty ("lock", 1, nullptr);

    for (auto* control : Modules::knobsAndSwitches (four))
        EXPECT_TRUE (control->locked) << control->parameterID;
    for (auto* control : Modules::knobsAndSwitches (five))
        EXPECT_FALSE (control->locked) << control->parameterID;

    EXPECT_EQ (lock.value, 1.0f);
    EXPECT_EQ (five.frontPanel.frontLockButton.value, 0.0f);
    const auto lampLit = renderComponent (lock).getPixelAt (lamp.x, lamp.y);
    EXPECT_TRUE (ulka::test::near (lampLit, juce::Colours::white, 10)) << lampLit.toDisplayString (true);
    EXPECT_FALSE (ulka::test::near (lampBefore, juce::Colours::white, 10));

    // The engine-side disabled flag is checked only after a rendered block.
    bank.renderBlock();
    const auto engineDisabled = [&bank] (int m)
    {
        // Voices are stored 0-based, so module m is at index m - 1.
        auto* voice = bank.processor->getVoices()[(size_t) m - 1];
        return voice->parametersById().at (Modules::id (m, "vcfcutoff"))->disabled.load();
    };
    EXPECT_TRUE (engineDisabled (4));
    EXPECT_FALSE (engineDisabled (5));

    // A locked knob neither moves nor sets its parameter.
    const auto cutoff = bank.host (4, "vcfcutoff");
    Modules::drag (four.frontPanel.vcfFrequencyKnob, 40.0f);
    EXPECT_EQ (bank.host (4, "vcfcutoff"), cutoff);

    // The unlock is written as a double 0.0 while the lock was an int 1, so the listener has to
    // handle either type.
    node.setProperty ("lock", 0.0, nullptr);
    EXPECT_EQ (lock.value, 0.0f);
    for (auto* control : Modules::knobsAndSwitches (four))
        EXPECT_FALSE (control->locked) << control->parameterID;
}

TEST (Module, LockButtonWritesTheTreeAsItsOwnUndoStep)
{
    Modules bank;
    auto& four = bank.module (4);
    auto node = bank.lockNode (4);

    // An edit just before the click stays when the lock is undone.
    const auto cutoff = bank.host (4, "vcfcutoff");
    Modules::drag (four.frontPanel.vcfFrequencyKnob, 40.0f);
    pumpMessages (100);
    const auto dragged = bank.host (4, "vcfcutoff");
    ASSERT_NE (dragged, cutoff);

    // The click stores the lock as a double (checked below) and records it as an undo step
    // separate from the drag.
    Modules::click (four.frontPanel.frontLockButton);

    const auto stored = node.getProperty ("lock");
    EXPECT_TRUE (stored.isDouble());
    EXPECT_EQ ((double) stored, 1.0);
    EXPECT_EQ (four.frontPanel.frontLockButton.value, 1.0f);
    EXPECT_TRUE (four.frontPanel.vcfFrequencyKnob.locked);
    EXPECT_TRUE (four.rearPanel.velocityCutoffKnob.locked);

    // The first undo removes the lock and its lamp but keeps the dragged cutoff; the second undo
    // then reverts the drag.
    bank.processor->getUndoManager().undo();
    EXPECT_FALSE ((bool) node.getProperty ("lock"));
    EXPECT_EQ (four.frontPanel.frontLockButton.value, 0.0f);
    EXPECT_FALSE (four.frontPanel.vcfFrequencyKnob.locked);
    EXPECT_EQ (bank.host (4, "vcfcutoff"), dragged);

    bank.processor->getUndoManager().undo();
    EXPECT_EQ (bank.host (4, "vcfcutoff"), cutoff);
}

TEST (Module, TakesTheStoredLockWhenWired)
{
    // The zoom view stores the lock as an integer; any reader takes it.
    Modules bank ([] (UlkaAudioProcessor& p)
    {
        // The hook runs before any module exists, so module 7 has to pick up this stored lock
        // while it is being wired.
        p.getPerInstanceState().getChildWithProperty ("id", "7").setProperty ("lock", 1, nullptr);
    });

    EXPECT_EQ (bank.module (7).frontPanel.frontLockButton.value, 1.0f);
    EXPECT_TRUE (bank.module (7).rearPanel.vco3FrequencyKnob.locked);
    EXPECT_FALSE (bank.module (6).rearPanel.vco3FrequencyKnob.locked);
}

TEST (Module, PasteIntoALockedModuleReachesItsEngineOnUnlock)
{
    Modules bank;
    // Resonance is raised on module 2 only, so module 2 now differs from module 5 before the copy.
    bank.setHost (Modules::id (2, "vcfresonance"), bank.host (2, "vcfresonance") + 0.3f);
    Modules::click (bank.module (2).frontPanel.copyButton);

    bank.lockNode (5).setProperty ("lock", 1, nullptr);
    // A block is rendered so the lock is in effect before the paste arrives.
    bank.renderBlock();
    auto& knob = bank.module (5).frontPanel.vcfResonanceKnob;
    const auto shown = knob.getEffectiveValue();

    Modules::click (bank.module (5).frontPanel.pasteButton);
    EXPECT_EQ (bank.host (5, "vcfresonance"), bank.host (2, "vcfresonance"));
    // While locked, the host parameter takes the pasted value but the knob keeps showing its old
    // value.
    EXPECT_EQ (knob.getEffectiveValue(), shown);

    bank.lockNode (5).setProperty ("lock", 0, nullptr);
    // Unlocking brings the knob up to the pasted value.
    EXPECT_FLOAT_EQ (knob.getEffectiveValue(), bank.host (2, "vcfresonance"));
}

//==============================================================================
TEST (Module, LfoSyncFromAnyThreadMovesTheRateAndIntroKnobs)
{
    Modules bank;
    auto& three = bank.module (3);
    ASSERT_EQ (three.frontPanel.lfoRateKnob.parameterID, "voice3lforate");
    ASSERT_EQ (three.rearPanel.lfo1IntroKnob.parameterID, "voice3LFOINT");

    // The sync switch is set from a separate thread, as a host's automation might; the rebinding
    // is only checked after the thread has joined and the message queue has been pumped.
    std::thread automation ([&bank] { bank.setHost ("voice3lfosync", 1.0f); });
    automation.join();
    pumpMessages();

    EXPECT_EQ (three.frontPanel.lfoRateKnob.parameterID, "voice3LFOSYNCRATE");
    EXPECT_EQ (three.rearPanel.lfo1IntroKnob.parameterID, "voice3LFOSYNCINTRO");
    // Once synced, the rate knob is no longer continuous.
    EXPECT_FALSE (three.frontPanel.lfoRateKnob.continuous);
    EXPECT_EQ (bank.module (4).frontPanel.lfoRateKnob.parameterID, "voice4lforate");

    // Set on the message thread, the switch rebinds both knobs without any pumping.
    bank.setHost ("voice3lfosync", 0.0f);
    EXPECT_EQ (three.frontPanel.lfoRateKnob.parameterID, "voice3lforate");
    EXPECT_EQ (three.rearPanel.lfo1IntroKnob.parameterID, "voice3LFOINT");
}

TEST (Module, InGroupModeTheOtherModulesKnobsFollowTheLfoSyncSwitch)
{
    Modules bank;
    // This is the same sequence that the fixture's setEditMode runs: engine first, then both
    // panels of each module.
    bank.processor->setTAVOEditMode (UlkaAudioProcessor::groupEditMode);
    for (auto& m : bank.panels)
    {
        m->frontPanel.setEditMode (UlkaAudioProcessor::groupEditMode);
        m->rearPanel.setEditMode (UlkaAudioProcessor::groupEditMode);
    }
    // Module 6 is locked and a block is rendered before the group edit, so the engine sees the
    // lock first.
    bank.lockNode (6).setProperty ("lock", 1, nullptr);
    bank.renderBlock();

    Modules::edit (bank.module (3).frontPanel.lfoSyncSwitch, 1.0f);
    pumpMessages();

    // The engine set the unlocked modules' sync without a word; their
    // knobs go over to the synced rates all the same. The locked one stays.
    for (int m : { 1, 4, 8 })
    {
        SCOPED_TRACE (m);
        ASSERT_EQ (bank.host (m, "lfosync"), 1.0f);
        EXPECT_EQ (bank.module (m).frontPanel.lfoRateKnob.parameterID, Modules::id (m, "LFOSYNCRATE"));
        EXPECT_EQ (bank.module (m).rearPanel.lfo1IntroKnob.parameterID, Modules::id (m, "LFOSYNCINTRO"));
    }
    EXPECT_EQ (bank.host (6, "lfosync"), 0.0f);
    EXPECT_EQ (bank.module (6).frontPanel.lfoRateKnob.parameterID, "voice6lforate");
}

//==============================================================================
TEST (Module, VelocityAmountsShowAsRingsOnTheKnobsTheyScale)
{
    Modules bank;
    auto& one = bank.module (1);
    auto& f = one.frontPanel;
    auto& r = one.rearPanel;

    // A drag on the rear panel's CUTOFF velocity knob.
    Modules::drag (r.velocityCutoffKnob, 50.0f);
    const auto amount = bank.host (1, "vcfvelocity");
    ASSERT_NE (amount, 0.0f);
    EXPECT_FLOAT_EQ (f.vcfFrequencyKnob.velocityRingAmount, amount);
    // Module 2's ring stays at zero, so the ring does not come from the related views set up by
    // the fixture.
    EXPECT_EQ (bank.module (2).frontPanel.vcfFrequencyKnob.velocityRingAmount, 0.0f);

    // Every link, the LEVEL knob's included, follows a change from the host.
    const std::pair<const char*, KwJuce_Knob*> links[] {
        { "vcfvelocity", &f.vcfFrequencyKnob }, { "VCFMODEVEL", &f.vcfModeKnob }, { "VCFRESVEL", &f.vcfResonanceKnob },
        { "VCO1V", &f.vco1MixKnob },            { "VCO2V", &f.vco2MixKnob },      { "VCO3V", &f.vco3MixKnob },
        { "VCO1MODVEL", &f.vco1ModKnob },       { "VCO2MODVEL", &f.vco2ModKnob }, { "ENV1VEL", &f.env1AttackKnob },
        { "ENV2VEL", &f.env2AttackKnob },       { "AmpVelocity", bank.levelKnobs[0].get() },
    };

    for (const auto& [suffix, knob] : links)
    {
        SCOPED_TRACE (suffix);
        // Each host change comes from a separate thread and is joined and pumped before the ring
        // is read, so the ring's update has to reach the message thread.
        std::thread host ([&bank, s = juce::String (suffix)] { bank.parameter (Modules::id (1, s)).setValueNotifyingHost (0.75f); });
        host.join();
        pumpMessages();
        const auto expected = bank.host (1, suffix);
        // A zero value would match a ring that never moved, so it is ruled out first.
        ASSERT_NE (expected, 0.0f);
        EXPECT_FLOAT_EQ (knob->velocityRingAmount, expected);
    }
}

//==============================================================================
TEST (Module, ControlsCarryTheHostIndexOfTheirParameter)
{
    Modules bank;
    auto& three = bank.module (3);
    const auto params = bank.processor->getParameters();
    // 67 * 3 + 25 = 226; module 3's parameters are expected in the 67 slots starting there.
    const auto firstSlot = 67 * 3 + 25;

    const auto idAt = [&params] (int index)
    {
        // An index that does not hold a RangedAudioParameter gives an empty ID, which matches no
        // expected ID.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[index]);
        return p != nullptr ? p->paramID : juce::String();
    };

    // One-to-many knobs carry their first parameter's index.
    const std::pair<KwJuce_View*, const char*> firsts[] {
        { &three.frontPanel.lfoRateKnob, "voice3lforate" },        { &three.rearPanel.vco3FrequencyKnob, "voice3VCO3FQ" },
        { &three.rearPanel.vco3IntroKnob, "voice3VCO3Intro" },     { &three.rearPanel.lfo1IntroKnob, "voice3LFOINT" },
        { &three.rearPanel.aftertouchAmountKnob, "voice3PRESSUREAMOUNT" },
        { &three.frontPanel.muteButton, "voice3mute" },           { &three.frontPanel.soloButton, "voice3solo" },
        { &three.frontPanel.vcfFrequencyKnob, "voice3vcfcutoff" },  { &three.rearPanel.velocityVco3Knob, "voice3VCO3V" },
        { &three.rearPanel.aftertouchDestDisplay, "voice3PRESSUREDEST" },
    };
    // Each listed control's index must point at the ID given for it, including the knobs that can
    // switch to other parameters.
    for (const auto& [control, id] : firsts)
        EXPECT_EQ (idAt (control->index), id) << id;

    const KwJuce_View* unindexed[] { &three.rearPanel.filterTrackCentreDisplay, &three.rearPanel.lfo1WaveDisplay,
                                     &three.rearPanel.filterTrackCurveSwitch,   &three.frontPanel.copyButton,
                                     &three.frontPanel.pasteButton,             &three.frontPanel.frontZoomButton,
                                     &three.frontPanel.frontLockButton,         &three.rearPanel.rearZoomButton,
                                     &three.rearPanel.rearPlayLed,              &three.rearPanel.rearLoadButton,
                                     &three.rearPanel.rearSaveButton };
    // These displays, switches and buttons have no parameter index and carry -1.
    for (auto* control : unindexed)
        EXPECT_EQ (control->index, -1) << control->parameterID;

    // Every other knob and switch sits in the module's block, on its own parameter.
    for (auto* control : Modules::knobsAndSwitches (three))
    {
        // Controls from the list above are skipped because they have no index to check.
        if (std::find (std::begin (unindexed), std::end (unindexed), control) != std::end (unindexed))
            continue;

        // The bounds are strict because slot 226 belongs to the play LED's "tavo3", checked below;
        // with 67 slots, valid indexes for the other controls run from 227 to 292.
        EXPECT_GT (control->index, firstSlot) << control->parameterID;
        EXPECT_LT (control->index, firstSlot + 67) << control->parameterID;
        EXPECT_EQ (idAt (control->index), control->parameterID);
    }

    EXPECT_EQ (three.frontPanel.frontPlayLed.index, firstSlot);
    EXPECT_EQ (idAt (firstSlot), "tavo3");
}
}


//==============================================================================
namespace
{
// Every parameter's host value, by ID.
std::map<juce::String, float> hostValues (Modules& bank)
{
    // Normalised values keyed by parameter ID; parameters that are not RangedAudioParameter are
    // skipped.
    std::map<juce::String, float> values;

    for (auto* p : bank.processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->getValue();

    return values;
}

// The IDs whose host value differs between two readings.
std::vector<juce::String> changedIds (const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
{
    // Both readings come from the same processor, so the ID sets match and at() finds each one.
    // The result follows the map's sorted ID order.
    std::vector<juce::String> changed;

    for (const auto& [id, value] : before)
        if (after.at (id) != value)
            changed.push_back (id);

    return changed;
}

float engineTarget (Modules& bank, int m, const juce::String& suffix)
{
    // Reads the voice's target for the given parameter, which is what the engine is heading for,
    // not what the host holds.
    return bank.processor->getVoices()[(size_t) m - 1]->parametersById().at (Modules::id (m, suffix))->target.load();
}
}

// Module 1's group edit reaches the others silently, module 2 then differs
// by a single edit; the flush before a copy or a module-preset save must
// bring module 3's stale state up to date without passing it on as an edit.
TEST (Module, CopyAndPresetSaveChangeNoParameterInAnyEditMode)
{
    // modeAtFlush is the edit mode in force when the copy or save happens; save chooses a preset
    // save over a copy click.
    struct Case
    {
        const char* name;
        int modeAtFlush;
        bool save;
    };

    const Case cases[] { { "copy in group mode", UlkaAudioProcessor::groupEditMode, false },
                         { "preset save in group mode", UlkaAudioProcessor::groupEditMode, true },
                         { "copy in offset mode", UlkaAudioProcessor::offsetEditMode, false },
                         { "preset save in offset mode", UlkaAudioProcessor::offsetEditMode, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Modules bank;

        // Module 1's group edit sets every module's cutoff to 0.972, then a single edit moves only
        // module 2 to 0.836.
        bank.setEditMode (UlkaAudioProcessor::groupEditMode);
        Modules::edit (bank.module (1).frontPanel.vcfFrequencyKnob, 0.972f);
        bank.setEditMode (UlkaAudioProcessor::singleEditMode);
        Modules::edit (bank.module (2).frontPanel.vcfFrequencyKnob, 0.836f);
        bank.setEditMode (c.modeAtFlush);
        pumpMessages (100);

        // Module 3's host value already shows the group edit, while its parameter state, checked
        // next, still does not.
        ASSERT_FLOAT_EQ (bank.host (3, "vcfcutoff"), 0.972f);
        ASSERT_FLOAT_EQ (bank.host (2, "vcfcutoff"), 0.836f);
        // Module 3's state has not heard of the linked edit yet.
        ASSERT_NE (bank.processor->getParameterState().getRawParameterValue ("voice3vcfcutoff")->load(), 0.972f);

        // The snapshot is taken after the setup edits, so only changes made by the copy or save
        // show up.
        const auto before = hostValues (bank);

        if (c.save)
            bank.processor->createTAVOPresetText (3);
        else
            Modules::click (bank.module (3).frontPanel.copyButton);

        pumpMessages (100);
        bank.renderBlock();

        // The copy button's own command parameter follows the click.
        auto changed = changedIds (before, hostValues (bank));
        // Erase-remove drops the copy command's ID; in the save cases it is simply absent.
        changed.erase (std::remove (changed.begin(), changed.end(), "voice3copy"), changed.end());
        EXPECT_TRUE (changed.empty()) << changed.front();

        EXPECT_FLOAT_EQ (bank.host (2, "vcfcutoff"), 0.836f);
        // Module 2's single edit has to survive in the host, engine and knob; a flush that
        // replayed module 3 as a group edit would have set it back to 0.972.
        EXPECT_FLOAT_EQ (engineTarget (bank, 2, "vcfcutoff"), 0.836f);
        EXPECT_FLOAT_EQ (bank.module (2).frontPanel.vcfFrequencyKnob.getEffectiveValue(), 0.836f);
        EXPECT_FLOAT_EQ (engineTarget (bank, 1, "vcfcutoff"), 0.972f);

        // The flush did catch module 3's state up.
        EXPECT_FLOAT_EQ (bank.processor->getParameterState().getRawParameterValue ("voice3vcfcutoff")->load(), 0.972f);
        EXPECT_FLOAT_EQ (bank.module (3).frontPanel.vcfFrequencyKnob.getEffectiveValue(), 0.972f);
    }
}

// Group edits reach the other modules' host values silently; a lock and an
// unlock later, each one-to-many knob edits what the module's own switch holds.
TEST (Module, UnlockBindsOneToManyKnobsToTheParametersTheSwitchesHold)
{
    Modules bank;
    bank.setEditMode (UlkaAudioProcessor::groupEditMode);

    auto& three = bank.module (3);
    // In group mode these three switch edits on module 3 reach the other modules' host values as
    // well.
    Modules::edit (three.frontPanel.lfoSyncSwitch, 1.0f);
    Modules::edit (three.rearPanel.vco3LfoRateSwitch, 2.0f);
    Modules::edit (three.rearPanel.aftertouchDestDisplay, 3.0f);
    pumpMessages (100);

    ASSERT_EQ (bank.host (2, "lfosync"), 1.0f);
    ASSERT_EQ (bank.host (2, "VCO3LFOMODE"), 2.0f);
    ASSERT_EQ (bank.host (2, "PRESSUREDEST"), 3.0f);

    auto node = bank.lockNode (2);
    // Each write is followed by a rendered block, so the engine processes the lock and the unlock
    // one at a time.
    node.setProperty ("lock", 1.0, nullptr);
    bank.renderBlock();
    node.setProperty ("lock", 0.0, nullptr);
    bank.renderBlock();

    auto& two = bank.module (2);
    // After unlocking, module 2's knobs follow its own switches: sync on gives the synced LFO
    // parameters, VCO3 LFO mode 2 gives the VCO3 sync parameters, and pressure destination 3 gives
    // the V2MPressureTrim parameter with module 2's VCO2 mod knob as the corona target.
    EXPECT_EQ (two.frontPanel.lfoRateKnob.parameterID, "voice2LFOSYNCRATE");
    EXPECT_EQ (two.rearPanel.lfo1IntroKnob.parameterID, "voice2LFOSYNCINTRO");
    EXPECT_EQ (two.rearPanel.vco3FrequencyKnob.parameterID, "voice2VCO3SYNCFREQ");
    EXPECT_EQ (two.rearPanel.vco3IntroKnob.parameterID, "voice2VCO3SYNCINTRO");
    EXPECT_EQ (two.rearPanel.aftertouchAmountKnob.parameterID, "voice2V2MPressureTrim");
    EXPECT_EQ (two.rearPanel.pressureCoronaTarget, &two.frontPanel.vco2ModKnob);
}

// A host saving its state, here or on a thread of its own, after module 2
// was edited alone (group mode) or an offset edit clamped module 3 (offset
// mode), moves no knob and no parameter.
TEST (Module, AHostSaveMovesNoKnobInGroupOrOffsetMode)
{
    struct Case
    {
        const char* name;
        bool offset;
        bool hostThread;
    };

    const Case cases[] { { "group mode", false, false }, { "group mode, host thread", false, true },
                         { "offset mode", true, false }, { "offset mode, host thread", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Modules bank;

        if (c.offset)
        {
            // Module 3 starts at 0.9 and the others at 0.5. The offset edit moves module 1 from
            // 0.5 to 0.7, adding 0.2 to every module: 0.7 for most, while module 3's 0.9 + 0.2 =
            // 1.1 is held at 1.0.
            for (int m = 1; m <= 8; ++m)
                Modules::edit (bank.module (m).frontPanel.vcfFrequencyKnob, m == 3 ? 0.9f : 0.5f);
            bank.setEditMode (UlkaAudioProcessor::offsetEditMode);
            Modules::edit (bank.module (1).frontPanel.vcfFrequencyKnob, 0.7f);
        }
        else
        {
            bank.setEditMode (UlkaAudioProcessor::groupEditMode);
            // Group mode sets 0.972 everywhere, then a single edit moves only module 2 to 0.836
            // before group mode returns.
            Modules::edit (bank.module (1).frontPanel.vcfFrequencyKnob, 0.972f);
            bank.setEditMode (UlkaAudioProcessor::singleEditMode);
            Modules::edit (bank.module (2).frontPanel.vcfFrequencyKnob, 0.836f);
            bank.setEditMode (UlkaAudioProcessor::groupEditMode);
        }

        pumpMessages (100);

        const std::array<float, 8> expected = c.offset ? std::array<float, 8> { 0.7f, 0.7f, 1.0f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f }
                                                       : std::array<float, 8> { 0.972f, 0.836f, 0.972f, 0.972f, 0.972f, 0.972f, 0.972f, 0.972f };

        // The setup must have produced exactly these knob values, or the checks after the save
        // would prove nothing.
        for (int m = 1; m <= 8; ++m)
            ASSERT_NEAR (bank.module (m).frontPanel.vcfFrequencyKnob.getEffectiveValue(), expected[(size_t) m - 1], 1.0e-6f) << m;

        const auto before = hostValues (bank);
        juce::MemoryBlock chunk;

        if (c.hostThread)
        {
            // In the host-thread cases the save runs on a separate thread, joined before pumping
            // and rendering.
            std::thread host ([&] { bank.processor->getStateInformation (chunk); });
            host.join();
        }
        else
        {
            bank.processor->getStateInformation (chunk);
        }

        pumpMessages (100);
        bank.renderBlock();

        const auto changed = changedIds (before, hostValues (bank));
        EXPECT_TRUE (changed.empty()) << changed.size() << " changed, first " << changed.front();

        for (int m = 1; m <= 8; ++m)
        {
            EXPECT_NEAR (bank.module (m).frontPanel.vcfFrequencyKnob.getEffectiveValue(), expected[(size_t) m - 1], 1.0e-6f) << m;
            // The knob and the engine target have to match the values from before the save.
            EXPECT_NEAR (engineTarget (bank, m, "vcfcutoff"), expected[(size_t) m - 1], 1.0e-6f) << m;
        }
    }
}

// The LOCK lamp and the locked controls show what the host lock parameter
// set, as they show a LOCK click; and a host unlock after a click unlocks.
TEST (Module, HostLockParametersLightTheLockLampAndUnlockAfterAClick)
{
    Modules bank;
    // Three rounds of rendering and pumping let a change pass between the engine and the panels in
    // both directions before anything is read.
    const auto settle = [&bank]
    {
        for (int round = 0; round < 3; ++round)
        {
            bank.renderBlock();
            pumpMessages (50);
        }
    };
    const auto lamp = [&bank] (int m) { return bank.module (m).frontPanel.frontLockButton.value; };
    const auto engineLocked = [&bank] (int m) { return bank.processor->getVoices()[(size_t) m - 1]->isLocked(); };

    // Module 2 is locked only through its host parameter, never by a click.
    bank.setHost (Modules::id (2, "lock"), 1.0f);
    settle();
    EXPECT_EQ (lamp (2), 1.0f);
    EXPECT_TRUE (bank.module (2).frontPanel.vcfFrequencyKnob.locked);
    EXPECT_TRUE (engineLocked (2));

    // A click on module 3's LOCK button also sets module 3's host lock parameter to 1.
    Modules::click (bank.module (3).frontPanel.frontLockButton);
    settle();
    ASSERT_EQ (lamp (3), 1.0f);
    ASSERT_TRUE (engineLocked (3));
    EXPECT_EQ (bank.host (3, "lock"), 1.0f);

    // Clearing the host parameter after a click has to unlock the lamp, the controls and the
    // engine.
    bank.setHost (Modules::id (3, "lock"), 0.0f);
    settle();
    EXPECT_EQ (lamp (3), 0.0f);
    EXPECT_FALSE (bank.module (3).frontPanel.vcfFrequencyKnob.locked);
    EXPECT_FALSE (engineLocked (3));
    // Module 2's host-set lock is not touched by what happens on module 3.
    EXPECT_EQ (lamp (2), 1.0f);
}
