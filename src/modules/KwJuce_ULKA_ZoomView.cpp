/*
 * Shows one module large, its front panel in the left half and its rear in the right, in two tab
 * holders without tab bars that borrow the modules' panels, with two centred strips of numbered
 * selectors. In single edit a selector click writes GlobalZoomState and calls setTavo; in group
 * edit it toggles that module's lock in the per-instance tree instead. A tree listener keeps each
 * selector's lock indicator in step, and an edit-mode listener its selection. setTavo takes module
 * n as tab n - 1, which matches only when addTAVO ran for modules 1 to 8 in order.
 */
#include "modules/KwJuce_ULKA_ZoomView.h"

#include "params/ParameterSuffix.h"

namespace PS = ParameterSuffix;

namespace
{
// Property names read from the per-instance tree's module nodes: the lock flag and the module
// number.
const juce::Identifier lockProperty { "lock" };
const juce::Identifier idProperty { "id" };
const juce::Colour stripColour { 0xff31322d };
}

// The per-instance tree comes from the state's processor; the reference dynamic_cast throws
// std::bad_cast when that processor is not a UlkaAudioProcessor.
KwJuce_ULKA_ZoomView::KwJuce_ULKA_ZoomView (KwJuce_ULKA_TAVOView& overviewPage, juce::AudioProcessorValueTreeState& state)
    : overview (overviewPage),
      parameterState (state),
      perInstanceTree (&dynamic_cast<UlkaAudioProcessor&> (state.processor).getPerInstanceState())
{
    outlineThickness = 2;
    backgroundColour = juce::Colour (0xffeae2d6);
    outlineColour = stripColour;

    // A tab bar depth of 0 hides the tabs, so each holder shows only its current page.
    for (auto* holder : { &frontTabs, &rearTabs })
    {
        holder->setTabBarDepth (0);
        holder->setOutline (0);
        addAndMakeVisible (holder);
    }

    // The lower strip holds modules 1 to 4 and the upper 5 to 8; moduleButtons is indexed by
    // module number - 1.
    for (auto [strip, buttons, first] : { std::make_tuple (&lowerStrip, &lowerButtons, 1),
                                          std::make_tuple (&upperStrip, &upperButtons, 5) })
    {
        strip->backgroundColour = stripColour;
        addAndMakeVisible (strip);

        for (int i = 0; i < 4; ++i)
        {
            auto& b = (*buttons)[(size_t) i];
            b.text = juce::String (first + i);
            b.showText = true;
            strip->addAndMakeVisible (b);
            moduleButtons[(size_t) (first + i - 1)] = &b;
        }
    }

    // Each selector's click calls select with itself; its action messages are passed on through
    // actionListenerCallback.
    for (int n = 1; n <= 8; ++n)
    {
        auto& b = button (n);
        b.addActionListener (this);
        b.moduleNumber = n;
        b.clickCallback = [this, &b] { select (b); };
    }

    lockListener.tree = perInstanceTree;
    perInstanceTree->addListener (&lockListener);
    lockListener.onPropertyChanged = [this] (juce::ValueTree& node, const juce::Identifier& property)
    {
        showLock (node, property);
    };
    lockListener.sendInitialUpdate (true);

    // The direct call sets selection and group mode before any change arrives.
    editModeListener.attachToParameter (parameterState.getParameter (PS::Global::EditMode));
    editModeListener.setCallback ([this] { showEditMode(); });
    showEditMode();
}

KwJuce_ULKA_ZoomView::~KwJuce_ULKA_ZoomView()
{
    editModeListener.attachToParameter (nullptr);

    if (lockListener.tree != nullptr)
        lockListener.tree->removeListener (&lockListener);
    lockListener.tree = nullptr;
    lockListener.onPropertyChanged = nullptr;

    for (auto* b : moduleButtons)
    {
        b->clickCallback = nullptr;
        b->removeActionListener (this);
    }

    // The panels belong to the modules.
    frontTabs.clearTabs();
    rearTabs.clearTabs();
}

//==============================================================================
void KwJuce_ULKA_ZoomView::resized()
{
    // With a width of 1000 and a height of 600, each holder is 500 wide, each strip 27 by 120, the
    // upper centred at (500, 225) and the lower at (500, 375).
    const auto w = getWidth();
    const auto h = getHeight();
    frontTabs.setBounds (0, 0, w / 2, h);
    rearTabs.setBounds (w / 2, 0, w / 2, h);

    const auto stripWidth = (int) ((float) w * 0.0275f);
    const auto stripHeight = (int) ((float) h * 0.2f);
    lowerStrip.setSize (stripWidth, stripHeight);
    lowerStrip.setCentrePosition (w / 2, (int) ((float) h * 0.625f));
    upperStrip.setSize (stripWidth, stripHeight);
    upperStrip.setCentrePosition (w / 2, (int) ((float) h * 0.375f));

    layOutStrip (lowerStrip, lowerButtons);
    layOutStrip (upperStrip, upperButtons);
}

void KwJuce_ULKA_ZoomView::layOutStrip (KwJuce_View& strip, std::array<KwJuce_ULKA_ZoomImageButton, 4>& buttons)
{
    const auto sw = (float) strip.getWidth();
    const auto sh = (float) strip.getHeight();
    // Square buttons of 20% of the strip height, 24 for a strip 120 high, centred across at the
    // row heights.
    const auto side = (int) (sh * 0.2f);
    constexpr float rows[] { 0.15f, 0.385f, 0.625f, 0.85f };

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i].setSize (side, side);
        buttons[i].setCentrePosition ((int) (sw * 0.5f), (int) (sh * rows[i]));
    }
}

void KwJuce_ULKA_ZoomView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_ZoomView::addTAVO (KwJuce_ULKA_TAVO* module)
{
    // Tab names count from the number of tabs already present; false leaves the panels undeleted
    // by the holders.
    if (module == nullptr)
        return;

    frontTabs.addTab ("Tavo " + juce::String (frontTabs.getNumTabs() + 1) + " Front", juce::Colours::transparentWhite,
                      &module->frontPanel, false);
    rearTabs.addTab ("Tavo " + juce::String (rearTabs.getNumTabs() + 1) + " Rear", juce::Colours::transparentWhite,
                     &module->rearPanel, false);
}

void KwJuce_ULKA_ZoomView::setTavo (int moduleNumber)
{
    // Numbers outside 1 to 8 are ignored.
    if (moduleNumber < 1 || moduleNumber > 8)
        return;

    const auto group = groupMode;

    // A holder moves a page's panel in only when its current page changes:
    // walking through every page makes the last step a real change, so the
    // module's panels come here even when they went back to their module.
    for (int i = 0; i < 8; ++i)
    {
        frontTabs.setCurrentTabIndex (i, true);
        rearTabs.setCurrentTabIndex (i, true);
        moduleButtons[(size_t) i]->selected = false;
        moduleButtons[(size_t) i]->repaint();
    }

    // In group mode every selector stays unselected.
    if (! group)
    {
        button (moduleNumber).selected = true;
        button (moduleNumber).repaint();
    }

    // The requested module becomes the current page of both holders.
    frontTabs.setCurrentTabIndex (moduleNumber - 1, true);
    rearTabs.setCurrentTabIndex (moduleNumber - 1, true);
}

//==============================================================================
void KwJuce_ULKA_ZoomView::select (KwJuce_ULKA_ZoomImageButton& clicked)
{
    const auto n = clicked.moduleNumber;

    // The selector's lock indicator serves as the current lock: a locked module is written 0, an
    // unlocked one 1, without an undo manager; with no matching node nothing changes.
    if (groupMode)
    {
        for (auto node : *perInstanceTree)
        {
            if (node.getProperty (idProperty) == juce::var (n))
            {
                node.setProperty (lockProperty, clicked.lockedIndicator ? 0 : 1, nullptr);
                return;
            }
        }

        return;
    }

    // The module number is stored normalised and reported to the host; a missing parameter is
    // skipped, but the view still changes.
    if (auto* zoom = parameterState.getParameter (PS::Global::GlobalZoomState))
        zoom->setValueNotifyingHost (zoom->convertTo0to1 ((float) n));

    setTavo (n);
}

void KwJuce_ULKA_ZoomView::showLock (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property != lockProperty)
        return;

    // Nodes without an id from 1 to 8 are ignored.
    const auto id = (int) node.getProperty (idProperty);

    if (id < 1 || id > 8)
        return;

    // Any non-zero lock value counts as locked.
    const auto isLocked = (int) node.getProperty (lockProperty) != 0;

    // The selectors are drawn on the message thread only: a change made
    // elsewhere is shown from there.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([zoom = juce::Component::SafePointer<KwJuce_ULKA_ZoomView> (this), id, isLocked]
        {
            if (zoom != nullptr)
                zoom->showModuleLock (id, isLocked);
        });
        return;
    }

    showModuleLock (id, isLocked);
}

void KwJuce_ULKA_ZoomView::showModuleLock (int moduleNumber, bool isLocked)
{
    auto& b = button (moduleNumber);
    b.lockedIndicator = isLocked;
    b.repaint();
}

void KwJuce_ULKA_ZoomView::showEditMode()
{
    // Group mode follows the edit-mode parameter; shown is the front holder's current page, that
    // is, the module on screen.
    groupMode = (int) editModeListener.getValue() == UlkaAudioProcessor::groupEditMode;
    const auto shown = frontTabs.getCurrentTabIndex();

    for (auto* b : moduleButtons)
    {
        b->allSelected = groupMode;

        // Entering group mode clears every selection; in single mode the selector of the module on
        // screen is marked, and the others keep their state.
        if (groupMode)
            b->selected = false;
        else if (b->moduleNumber - 1 == shown)
            b->selected = true;

        b->repaint();
    }
}
