#pragma once

#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_View.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <functional>
#include <vector>

namespace ulka::test
{
// Collects the action messages a control sends (they are posted, so pump
// messages before reading).
struct MessageLog : juce::ActionListener
{
    explicit MessageLog (juce::ActionBroadcaster& sender) : source (sender) { source.addActionListener (this); }
    ~MessageLog() override { source.removeActionListener (this); }

    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    juce::String take()
    {
        pumpMessages();
        const auto all = messages.joinIntoString ("|");
        messages.clear();
        return all;
    }

    juce::ActionBroadcaster& source;
    juce::StringArray messages;
};

// A press and release at one place, without movement.
inline void click (juce::Component& component)
{
    component.mouseDown (mouseAt (component, 5, 5));
    component.mouseUp (mouseAt (component, 5, 5));
}

// Counts what a control tells its listeners.
struct ListenerCount : KwJuce_View::Listener
{
    void componentValueChanged (KwJuce_View*) override { ++changes; }
    void componentDoubleClicked (KwJuce_View*) override { ++doubleClicks; }
    int changes = 0;
    int doubleClicks = 0;
};

// A two-frame picture whose frames are flat, opaque and easy to tell apart.
inline juce::Image twoFramePicture (juce::Colour off = juce::Colours::red, juce::Colour on = juce::Colours::blue)
{
    juce::Image picture (juce::Image::ARGB, 8, 4, true);
    picture.clear ({ 0, 0, 4, 4 }, off);
    picture.clear ({ 4, 0, 4, 4 }, on);
    return picture;
}

// Calls the component's own paint on a canvas of the given size, so that a
// control of zero size can be shown to draw nothing anywhere.
inline juce::Image paintOnCanvas (juce::Component& component, int width, int height)
{
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    juce::Graphics g (canvas);
    component.paint (g);
    return canvas;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Places renders side by side on a panel-coloured sheet for a person to look at.
class ContactSheet
{
public:
    ContactSheet (int cellWidth, int cellHeight, int columns, int rows)
        : cell (cellWidth, cellHeight),
          sheet (juce::Image::ARGB, columns * cellWidth, rows * cellHeight, true)
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff31322d));
    }

    // Renders the component into its cell and returns the render, for the
    // test to check what it shows.
    juce::Image place (int column, int row, juce::Component& component)
    {
        juce::Graphics g (sheet);
        const auto origin = juce::Point<int> (column * cell.x, row * cell.y)
                          + (cell - juce::Point<int> (component.getWidth(), component.getHeight())) / 2;
        const auto render = renderComponent (component);
        g.drawImageAt (render, origin.x, origin.y);
        return render;
    }

    // Written at twice the size, pixel for pixel, so that edges can be judged.
    bool write (const juce::String& fileName) const
    {
        return writeSnapshot (sheet.rescaled (2 * sheet.getWidth(), 2 * sheet.getHeight(), juce::Graphics::lowResamplingQuality), fileName);
    }

private:
    juce::Point<int> cell;
    juce::Image sheet;
};
}
