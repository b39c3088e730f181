#pragma once

#include "controls/KwJuce_View.h"

// The host gesture (and undo transaction) a press opened. The release ends
// exactly that gesture, on the attachment that began it, even when the
// control was locked, put into learn mode or switched to another parameter
// in between; a release after a press that opened nothing ends nothing.
class HeldGesture
{
public:
    // Opens a gesture on the view's attachment; without one, a view with an
    // undo manager only starts a new undo transaction.
    void begin (KwJuce_View& view)
    {
        end();

        if (view.parameterAttachment != nullptr)
        {
            attachment = view.parameterAttachment;
            attachment->beginGesture();
        }
        else if (view.undoManager != nullptr)
        {
            view.undoManager->beginNewTransaction();
        }
    }

    void end()
    {
        if (auto* open = std::exchange (attachment, nullptr))
            open->endGesture();
    }

    bool isOpen() const noexcept { return attachment != nullptr; }

private:
    juce::ParameterAttachment* attachment = nullptr;
};
