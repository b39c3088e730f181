#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A popup menu that carries its own item height, so that the browser can
// scale its menus with the editor window and the font scale, and an optional
// item to show ticked. Owners add their items to the menu directly.
class TransformablePopup : public juce::PopupMenu
{
public:
    TransformablePopup();
    // Closes the menu this popup opened, if it is still open, and no other:
    // every instance of the plug-in in a host shares one copy of the
    // framework, so closing all menus would close another instance's.
    ~TransformablePopup();

    // Shows the menu asynchronously at the mouse position in the look of
    // component; callback gets the chosen item id, 0 when dismissed. It is
    // not called once this popup is gone.
    void showPopupMenu (std::function<void (int)> callback, juce::Component* component);

    // The options a showing uses: the standard item height is itemHeight
    // with the fraction dropped.
    juce::PopupMenu::Options getShowOptions (juce::Component* component) const;

    // The menu window of the last showing while it is open; null otherwise.
    juce::Component* getOpenMenuWindow() const noexcept { return openMenu.getComponent(); }

    float itemHeight = 30.0f;
    // 0: leave the ticks as the items were added.
    int tickedItemId = 0;

private:
    void applyTick();

    juce::Component::SafePointer<juce::Component> openMenu;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformablePopup)
};
