#include "browser/widgets/TransformablePopup.h"

TransformablePopup::TransformablePopup() = default;

TransformablePopup::~TransformablePopup()
{
    if (auto* window = openMenu.getComponent())
    {
        // As the framework closes a menu: no look-and-feel that may be gone,
        // out of the modal state (which deletes the window), hidden meanwhile.
        window->setLookAndFeel (nullptr);
        window->exitModalState (0);
        window->setVisible (false);
    }

    setLookAndFeel (nullptr);
}

void TransformablePopup::applyTick()
{
    if (tickedItemId <= 0)
        return;

    bool hasItem = false;

    for (juce::PopupMenu::MenuItemIterator it (*this, true); it.next();)
        hasItem = hasItem || ! it.getItem().isSeparator;

    if (! hasItem)
        return;

    for (juce::PopupMenu::MenuItemIterator it (*this, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.itemID != 0)
            item.isTicked = item.itemID == tickedItemId;
    }
}

juce::PopupMenu::Options TransformablePopup::getShowOptions (juce::Component*) const
{
    return juce::PopupMenu::Options().withMousePosition().withStandardItemHeight ((int) itemHeight);
}

void TransformablePopup::showPopupMenu (std::function<void (int)> callback, juce::Component* component)
{
    applyTick();
    setLookAndFeel (component != nullptr ? &component->getLookAndFeel() : nullptr);

    auto* modal = juce::ModalComponentManager::getInstance();
    const auto modalBefore = modal->getNumModalComponents();

    std::weak_ptr<bool> stillHere = alive;
    showMenuAsync (getShowOptions (component), [stillHere, callback = std::move (callback)] (int result)
    {
        if (! stillHere.expired() && callback != nullptr)
            callback (result);
    });

    // The framework makes the new menu window the topmost modal component
    // before returning; an empty menu opens nothing.
    openMenu = modal->getNumModalComponents() > modalBefore ? modal->getModalComponent (0) : nullptr;
}
