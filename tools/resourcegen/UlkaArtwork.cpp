/*
 * Draws every bitmap the instrument ships and supplies two vector marks as SVG text, so the
 * resource tool can rebuild them from code. allPictures pairs each output file name and pixel size
 * with a painter that receives a Graphics and the width and height as floats. render looks the
 * painter up by file name and paints into a transparent software image, and encodePng turns that
 * image into PNG bytes. generateAll walks pictures() in table order and appends the two SVG files
 * last. Painters share the palette, the embedded typefaces and the text-to-path helpers, and draw
 * in fractions of the size they are given, so one painter serves several sizes.
 */
#include "UlkaArtwork.h"

#include <BinaryData.h>

#include <cmath>
#include <functional>

namespace ulka::artwork
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Path;
using juce::PathStrokeType;
using juce::Point;
using juce::Rectangle;

// Single-precision pi, used for the refresh icon's arc angles in radians.
constexpr float pi = juce::MathConstants<float>::pi;

// The instrument's palette: warm cream panels with charcoal ink, an orange
// brand accent and the dark read-out glass. (The buttons' amber is painted by
// the buttons themselves, under their translucent picture.)
namespace palette
{
// Namespace-scope constants in one translation unit are initialised in the order written, so
// stripInk below copies a cream that is already built.
const Colour ink { 0xff31322d };
const Colour cream { 0xffeae2d6 };
const Colour orange { 0xffe8672e };
const Colour glass { 0xff2f2d2e };
const Colour white { 0xffffffff };
const Colour ledRed { 0xffff3d24 };
// The keyboard strip that shows the product and brand logos is nearly black,
// so those two are drawn in the cream of the strip's captions.
const Colour stripInk = cream;
} // namespace palette

// Builds the typeface from font bytes embedded in the binary, so the drawing does not depend on
// the fonts installed where the tool runs.
juce::Typeface::Ptr loadFace (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::Font heavyFace (float height)
{
    // The typeface is loaded on the first call only and shared by every later call; each call
    // returns a Font of the requested height on it.
    static const auto face = loadFace (BinaryData::Optima_Medium_ttf, BinaryData::Optima_Medium_ttfSize);
    return juce::Font (face).withHeight (height);
}

juce::Font symbolFace (float height)
{
    // Same scheme as heavyFace; only the alpha icon uses this face.
    static const auto face = loadFace (BinaryData::OswaldBold_ttf, BinaryData::OswaldBold_ttfSize);
    return juce::Font (face).withHeight (height);
}

// The outline of a line of text, with extra space between the letters given
// as a fraction of the font height.
Path textOutline (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    // Tracking is passed as JUCE's extra kerning factor, a fraction of the font height; for
    // example, 0.16 at height 100 adds about 16 units of spacing per letter.
    glyphs.addLineOfText (font.withExtraKerningFactor (tracking), text, 0.0f, 0.0f);
    Path p;
    // Laying the text at the origin is enough, since callers rescale the outline with fitted or
    // with a transform of their own.
    glyphs.createPath (p);
    return p;
}

// Scales a path to fit an area, keeping its proportions, centred.
Path fitted (Path p, Rectangle<float> area, juce::Justification justification = juce::Justification::centred)
{
    // With proportions kept, the path scales by the smaller of the two area-to-bounds ratios, and
    // justification places it in the space left over.
    p.applyTransform (p.getTransformToScaleToFit (area, true, justification));
    return p;
}

juce::Image blankImage (int width, int height)
{
    // The true argument clears the pixels to transparent, so anything a painter leaves undrawn
    // stays see-through in the PNG.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// ---------------------------------------------------------------------------
// Icons: white shapes on transparent ground. The browser tints them by
// filling their alpha, so only the shape matters.

PathStrokeType roundStroke (float width)
{
    // Every stroked icon uses this, so all their strokes have rounded ends and corners.
    return PathStrokeType (width, PathStrokeType::curved, PathStrokeType::rounded);
}

// Icons are square, so their painters use only the first size, s, and ignore the height; every
// coordinate is a fraction of s, so at 256 pixels the disc's edge starts 15.36 pixels in.
void drawExitIcon (Graphics& g, float s, float)
{
    Path disc;
    disc.addEllipse (0.06f * s, 0.06f * s, 0.88f * s, 0.88f * s);
    Path cross;
    const float a = 0.33f * s, b = 0.67f * s;
    cross.startNewSubPath (a, a);
    cross.lineTo (b, b);
    cross.startNewSubPath (b, a);
    cross.lineTo (a, b);
    Path crossOutline;
    // The cross is first stroked into an outline, because even-odd filling works on areas, not on
    // lines.
    roundStroke (0.1f * s).createStrokedPath (crossOutline, cross);
    // This is switched before the cross is added, so the combined path fills by the even-odd rule
    // and the cross outline is cut out of the white disc instead of painted on it.
    disc.setUsingNonZeroWinding (false);
    disc.addPath (crossOutline);
    g.setColour (palette::white);
    g.fillPath (disc);
}

void drawAlphaIcon (Graphics& g, float s, float)
{
    // The Greek small alpha is laid out at height 100 and then fitted into the middle 72 percent
    // of the icon, so only the glyph's shape matters, not the height chosen here.
    const auto glyph = fitted (textOutline (symbolFace (100.0f), juce::String::charToString (0x03b1), 0.0f),
                               { 0.14f * s, 0.14f * s, 0.72f * s, 0.72f * s });
    g.setColour (palette::white);
    g.fillPath (glyph);
}

void drawDeleteIcon (Graphics& g, float s, float)
{
    g.setColour (palette::white);
    Path lid;
    // Two overlapping rounded rectangles: the wide lid and the narrow handle above it. Under the
    // default non-zero rule, their overlap fills once.
    lid.addRoundedRectangle (0.16f * s, 0.19f * s, 0.68f * s, 0.08f * s, 0.03f * s);
    lid.addRoundedRectangle (0.39f * s, 0.1f * s, 0.22f * s, 0.12f * s, 0.04f * s);
    g.fillPath (lid);

    Path can;
    can.startNewSubPath (0.22f * s, 0.32f * s);
    can.lineTo (0.78f * s, 0.32f * s);
    can.lineTo (0.73f * s, 0.9f * s);
    can.lineTo (0.27f * s, 0.9f * s);
    can.closeSubPath();
    // Rounding replaces each corner of the trapezoid with a curve of radius 0.04s.
    can = can.createPathWithRoundedCorners (0.04f * s);
    // From here on, even-odd filling makes the three slots added below into holes in the can.
    can.setUsingNonZeroWinding (false);
    // Slots are centred at 0.39, 0.5 and 0.61 of the width, each 0.05s wide, with fully round ends
    // because the corner radius is half that width.
    for (const float x : { 0.39f, 0.5f, 0.61f })
        can.addRoundedRectangle ((x - 0.025f) * s, 0.42f * s, 0.05f * s, 0.38f * s, 0.025f * s);
    g.fillPath (can);
}

void drawFolderIcon (Graphics& g, float s, float)
{
    g.setColour (palette::white);
    // The back leaf has a raised tab on the left from 0.08s to 0.38s, which slopes down to the
    // body at 0.46s.
    Path back;
    back.startNewSubPath (0.08f * s, 0.22f * s);
    back.lineTo (0.38f * s, 0.22f * s);
    back.lineTo (0.46f * s, 0.3f * s);
    back.lineTo (0.92f * s, 0.3f * s);
    back.lineTo (0.92f * s, 0.8f * s);
    back.lineTo (0.08f * s, 0.8f * s);
    back.closeSubPath();
    back = back.createPathWithRoundedCorners (0.04f * s);

    // The front leaf covers the body from 0.4s downwards, over the lower part of the back leaf.
    Path front;
    front.startNewSubPath (0.08f * s, 0.4f * s);
    front.lineTo (0.92f * s, 0.4f * s);
    front.lineTo (0.92f * s, 0.8f * s);
    front.lineTo (0.08f * s, 0.8f * s);
    front.closeSubPath();
    front = front.createPathWithRoundedCorners (0.04f * s);

    // A thin gap between the tab and the front leaf keeps the folder legible
    // once tinted a single colour.
    Path gap;
    // For s of 256 the gap runs from 90.88 to 99.84 pixels down, just above the front leaf's top
    // edge at 102.4.
    gap.addRectangle (0.08f * s, 0.355f * s, 0.84f * s, 0.035f * s);
    // Even-odd filling makes the gap rectangle a hole in the back leaf; the front is filled
    // separately, so the gap does not touch it.
    back.setUsingNonZeroWinding (false);
    back.addPath (gap);
    g.fillPath (back);
    g.fillPath (front);
}

// Shared by the filled and the outlined heart: six cubic segments, mirrored about x = 0.5s, run
// from the bottom point up over two lobes that meet in a dip at 0.26s.
Path heartPath (float s)
{
    Path heart;
    const float cx = 0.5f * s;
    heart.startNewSubPath (cx, 0.86f * s);
    heart.cubicTo (0.36f * s, 0.74f * s, 0.09f * s, 0.56f * s, 0.09f * s, 0.36f * s);
    heart.cubicTo (0.09f * s, 0.22f * s, 0.2f * s, 0.13f * s, 0.31f * s, 0.13f * s);
    heart.cubicTo (0.4f * s, 0.13f * s, 0.46f * s, 0.18f * s, cx, 0.26f * s);
    heart.cubicTo (0.54f * s, 0.18f * s, 0.6f * s, 0.13f * s, 0.69f * s, 0.13f * s);
    heart.cubicTo (0.8f * s, 0.13f * s, 0.91f * s, 0.22f * s, 0.91f * s, 0.36f * s);
    heart.cubicTo (0.91f * s, 0.56f * s, 0.64f * s, 0.74f * s, cx, 0.86f * s);
    heart.closeSubPath();
    return heart;
}

void drawHeartIcon (Graphics& g, float s, float)
{
    g.setColour (palette::white);
    g.fillPath (heartPath (s));
}

void drawHeartOutlineIcon (Graphics& g, float s, float)
{
    g.setColour (palette::white);
    const auto heart = heartPath (s);
    // Scaling to 0.9 about the centre moves the heart's sides from 0.09s and 0.91s to 0.131s and
    // 0.869s, leaving room inside the square for the outer half of the stroke.
    g.strokePath (heart, roundStroke (0.075f * s),
                  juce::AffineTransform::scale (0.9f, 0.9f, 0.5f * s, 0.5f * s));
}

// Minus and plus differ only in the vertical stroke; both strokes go into one path, so their width
// and round caps match.
void drawBarIcon (Graphics& g, float s, bool plus)
{
    Path p;
    p.startNewSubPath (0.2f * s, 0.5f * s);
    p.lineTo (0.8f * s, 0.5f * s);
    if (plus)
    {
        p.startNewSubPath (0.5f * s, 0.2f * s);
        p.lineTo (0.5f * s, 0.8f * s);
    }
    g.setColour (palette::white);
    g.strokePath (p, roundStroke (0.13f * s));
}

void drawRefreshIcon (Graphics& g, float s, float)
{
    const float r = 0.3f * s, c = 0.5f * s;
    // JUCE measures arc angles clockwise from twelve o'clock, so the arc sweeps 1.5 pi, three
    // quarters of a turn, from 0.35 pi to 1.85 pi, leaving a gap near the top.
    const float start = 0.35f * pi, end = 1.85f * pi;
    Path arc;
    arc.addCentredArc (c, c, r, r, 0.0f, start, end, true);
    g.setColour (palette::white);
    // Butt caps end the arc squarely at the angle where the arrow head takes over.
    g.strokePath (arc, PathStrokeType (0.1f * s, PathStrokeType::curved, PathStrokeType::butt));

    // Arrow head at the end of the arc, pointing along it.
    const Point<float> tip { c + r * std::sin (end), c - r * std::cos (end) };
    // along is the derivative of the tip's position with respect to the angle, which is the
    // tangent in the direction the arc runs; outward is the radial direction. Both have unit
    // length, so h sets the head's size directly.
    const Point<float> along { std::cos (end), std::sin (end) };
    const Point<float> outward { std::sin (end), -std::cos (end) };
    const float h = 0.16f * s;
    Path head;
    // The head is a triangle: its apex lies h ahead of the tip and its base spans 2h across the
    // arc, 0.32s, which is wider than the 0.1s stroke.
    head.startNewSubPath (tip + along * h);
    head.lineTo (tip + outward * h);
    head.lineTo (tip - outward * h);
    head.closeSubPath();
    g.fillPath (head);
}

void drawSortIcon (Graphics& g, float s, float)
{
    g.setColour (palette::white);
    // Bars sit at 0.27s, 0.5s and 0.73s, all starting from the same left edge and growing shorter
    // downwards.
    const float widths[] = { 0.66f, 0.48f, 0.3f };
    for (int i = 0; i < 3; ++i)
    {
        const float y = (0.27f + 0.23f * static_cast<float> (i)) * s;
        Path bar;
        bar.startNewSubPath (0.16f * s, y);
        bar.lineTo ((0.16f + widths[i]) * s, y);
        g.strokePath (bar, roundStroke (0.11f * s));
    }
}

void drawMinusIcon (Graphics& g, float s, float)
{
    drawBarIcon (g, s, false);
}

void drawPlusIcon (Graphics& g, float s, float)
{
    drawBarIcon (g, s, true);
}

// ---------------------------------------------------------------------------
// The emblem: a heavy ring around a bold V, with the brand's orange dot
// resting in its fork.

void drawEmblem (Graphics& g, Rectangle<float> area, Colour ink, Colour accent, bool simplified)
{
    // The emblem is sized from the shorter side of the area and centred in it, so a non-square
    // area leaves a margin on its longer sides.
    const float size = juce::jmin (area.getWidth(), area.getHeight());
    const auto c = area.getCentre();
    const float outer = 0.5f * size;

    // Small renditions get heavier strokes so that they stay crisp at a few
    // dozen pixels.
    const float ringWidth = (simplified ? 0.15f : 0.11f) * outer;
    // Pulling the radius in by half the stroke width keeps the ring's outer edge on the area's
    // edge. For the 30 pixel lined icon, outer is 11.1, the width 1.665 and the radius about
    // 10.27.
    const float ringRadius = outer - 0.5f * ringWidth;
    g.setColour (ink);
    Path ring;
    ring.addEllipse (c.x - ringRadius, c.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius);
    g.strokePath (ring, PathStrokeType (ringWidth));

    // The V's arms reach 0.78 vr to each side and run from 0.6 vr above the centre to 0.72 vr
    // below it; mitered joins give the V a sharp point.
    const float vr = 0.56f * outer;
    const float stroke = (simplified ? 0.25f : 0.2f) * outer;
    Path v;
    v.startNewSubPath (c.x - 0.78f * vr, c.y - 0.6f * vr);
    v.lineTo (c.x, c.y + 0.72f * vr);
    v.lineTo (c.x + 0.78f * vr, c.y - 0.6f * vr);
    g.strokePath (v, PathStrokeType (stroke, PathStrokeType::mitered, PathStrokeType::butt));

    g.setColour (accent);
    const float dot = (simplified ? 0.2f : 0.16f) * outer;
    // The dot's centre sits 0.42 vr above the area's centre, in the fork between the V's arms.
    g.fillEllipse (c.x - dot, c.y - 0.42f * vr - dot, 2.0f * dot, 2.0f * dot);
}

// The lined variant: the emblem inside a fine engraved outer ring.
void drawEmblemWithRules (Graphics& g, float w, float h)
{
    const float size = juce::jmin (w, h);
    const auto bounds = Rectangle<float> (w, h);
    // The simplified form is used when the shorter side is under 48 pixels, as for the 30 pixel
    // pictures; the 65 pixel ones get the finer strokes.
    drawEmblem (g, bounds.withSizeKeepingCentre (0.74f * size, 0.74f * size), palette::ink, palette::orange,
                size < 48.0f);
    // The rule is never thinner than one pixel: at 30 pixels, 0.018 of the size is 0.54, so the
    // rule is 1 pixel; at 65 pixels it is 1.17.
    const float line = juce::jmax (1.0f, 0.018f * size);
    // Shrinking by the line width on each side keeps the whole stroke, which straddles the
    // ellipse, inside the picture.
    const auto ringArea = bounds.withSizeKeepingCentre (size - 2.0f * line, size - 2.0f * line);
    g.setColour (palette::ink.withAlpha (0.7f));
    g.drawEllipse (ringArea, line);
}

// The emblem alone, filling its picture.
void drawEmblemGraphic (Graphics& g, float w, float h)
{
    // Unlike the lined variant, only the width decides whether the simplified form is drawn.
    drawEmblem (g, Rectangle<float> (w, h).reduced (0.02f * w), palette::ink, palette::orange, w < 48.0f);
}

// ---------------------------------------------------------------------------
// Wordmarks.

void drawProductLogo (Graphics& g, float w, float h)
{
    const auto letters = fitted (textOutline (heavyFace (100.0f), "ULKA", 0.16f),
                                 { 0.04f * w, 0.14f * h, 0.92f * w, 0.6f * h });
    g.setColour (palette::stripInk);
    g.fillPath (letters);
    const auto bounds = letters.getBounds();
    g.setColour (palette::orange);
    const float line = juce::jmax (1.5f, 0.05f * h);
    // The orange underline spans exactly the letters' width, and its bottom sits at 0.86h. Its
    // thickness is 0.05h but never under 1.5 pixels: 1.85 for the 37 pixel logo and 3.7 for the 74
    // pixel one.
    g.fillRoundedRectangle (bounds.getX(), 0.86f * h - line, bounds.getWidth(), line, 0.5f * line);
}

void drawBrandLogo (Graphics& g, float w, float h)
{
    // The emblem takes a square of side h at the left edge, reduced by 0.08h all round; the name
    // starts at 1.12h, past that square.
    const auto emblemArea = Rectangle<float> (0.0f, 0.0f, h, h).reduced (0.08f * h);
    drawEmblem (g, emblemArea, palette::stripInk, palette::orange, h < 48.0f);
    // Left-justified so that the name begins right after the emblem; at 392 by 74, the text area
    // starts at 82.88 and is 306.16 wide.
    const auto letters = fitted (textOutline (heavyFace (100.0f), "VALDREN", 0.26f),
                                 { 1.12f * h, 0.24f * h, w - 1.16f * h, 0.52f * h },
                                 juce::Justification::centredLeft);
    g.setColour (palette::stripInk);
    g.fillPath (letters);
}

// The maker's wordmark: "kestrow" with the orange dot.
void drawMakerLogo (Graphics& g, Rectangle<float> area, Colour ink)
{
    auto letters = textOutline (heavyFace (100.0f), "kestrow", 0.02f);
    const auto raw = letters.getBounds();
    // The dot's size and place are measured on the untransformed letters: it is 0.32 of their
    // height across, its bottom is on theirs, and it sits 0.12 of their height past their right
    // edge.
    const float dotSize = 0.32f * raw.getHeight();
    Path whole (letters);
    whole.addEllipse (raw.getRight() + 0.12f * raw.getHeight(), raw.getBottom() - dotSize, dotSize, dotSize);
    // One transform is taken from the letters and dot together, so both scale by the same factor
    // and keep their relative places. The dot is then rebuilt with the same transform, so it can
    // be filled in orange while the letters take the ink.
    const auto transform = whole.getTransformToScaleToFit (area, true, juce::Justification::centred);
    letters.applyTransform (transform);
    g.setColour (ink);
    g.fillPath (letters);
    Path dot;
    dot.addEllipse (raw.getRight() + 0.12f * raw.getHeight(), raw.getBottom() - dotSize, dotSize, dotSize);
    dot.applyTransform (transform);
    g.setColour (palette::orange);
    g.fillPath (dot);
}

void drawMakerLogoInk (Graphics& g, float w, float h)
{
    // The two colour variants share this layout and differ only in the letters' colour; the dot is
    // orange in both.
    drawMakerLogo (g, Rectangle<float> (w, h).reduced (0.04f * w), palette::ink);
}

void drawMakerLogoWhite (Graphics& g, float w, float h)
{
    drawMakerLogo (g, Rectangle<float> (w, h).reduced (0.04f * w), palette::white);
}

void drawPanelLogo (Graphics& g, float w, float h)
{
    // The maker's mark, with its orange dot, runs across the upper part of the picture, and the
    // product name fills the lower half.
    drawMakerLogo (g, { 0.18f * w, 0.06f * h, 0.64f * w, 0.3f * h }, palette::ink);
    const auto letters = fitted (textOutline (heavyFace (100.0f), "ULKA", 0.2f),
                                 { 0.06f * w, 0.42f * h, 0.88f * w, 0.5f * h });
    g.setColour (palette::ink);
    g.fillPath (letters);
}

// ---------------------------------------------------------------------------
// The LED: a lamp in a dark bezel, unlit on the left, lit on the right.

void drawLedFrame (Graphics& g, Rectangle<float> frame, bool lit)
{
    const auto c = frame.getCentre();
    const float s = frame.getWidth();
    // The halo spans the full frame width, the bezel 0.64 of it and the lamp 0.47. In the 176 by
    // 88 picture each frame is 88 wide, so the bezel radius is 28.16 and the lamp radius 20.68.
    const float bezel = 0.32f * s, lamp = 0.235f * s;

    if (lit)
    {
        // Radial from the centre out to half the width, fading to transparent at the frame's edge;
        // only the lit frame gets it.
        ColourGradient halo (palette::ledRed.withAlpha (0.55f), c, palette::ledRed.withAlpha (0.0f),
                             c.translated (0.5f * s, 0.0f), true);
        g.setGradientFill (halo);
        g.fillEllipse (frame);
    }

    // A top-to-bottom light-to-dark gradient across the bezel; the darker disc drawn next leaves
    // only a 0.055s rim of it visible.
    ColourGradient ring (Colour (0xff8a8b84), c.translated (0.0f, -bezel), Colour (0xff1c1c19),
                         c.translated (0.0f, bezel), false);
    g.setGradientFill (ring);
    g.fillEllipse (c.x - bezel, c.y - bezel, 2.0f * bezel, 2.0f * bezel);
    g.setColour (Colour (0xff141412));
    const float inner = 0.265f * s;
    g.fillEllipse (c.x - inner, c.y - inner, 2.0f * inner, 2.0f * inner);

    const Colour core = lit ? Colour (0xffffe0b8) : Colour (0xff6e2219);
    const Colour edge = lit ? palette::ledRed : Colour (0xff2e0d0a);
    // Radial from a point a little above the centre, so the lamp is brightest high up, fading to
    // the edge colour at radius lamp.
    ColourGradient body (core, c.translated (0.0f, -0.2f * lamp), edge, c.translated (0.0f, lamp), true);
    g.setGradientFill (body);
    g.fillEllipse (c.x - lamp, c.y - lamp, 2.0f * lamp, 2.0f * lamp);

    // Specular reflection on the dome.
    ColourGradient shine (palette::white.withAlpha (lit ? 0.7f : 0.45f), c.translated (0.0f, -0.6f * lamp),
                          palette::white.withAlpha (0.0f), c.translated (0.0f, 0.05f * lamp), false);
    g.setGradientFill (shine);
    // An ellipse over the upper part of the lamp, fading out downwards, brighter when the lamp is
    // lit.
    g.fillEllipse (c.x - 0.62f * lamp, c.y - 0.88f * lamp, 1.24f * lamp, 0.8f * lamp);
}

void drawLed (Graphics& g, float w, float h)
{
    // Each state takes half the picture. The frames are square only when the picture is twice as
    // wide as it is tall, as both LED sizes in the table are.
    drawLedFrame (g, { 0.0f, 0.0f, 0.5f * w, h }, false);
    drawLedFrame (g, { 0.5f * w, 0.0f, 0.5f * w, h }, true);
}

// ---------------------------------------------------------------------------
// The backlit button: two square frames of translucent shading that the
// button's fill colour shows through, off on the left, lit on the right.

void drawButtonFrame (Graphics& g, Rectangle<float> frame, bool lit)
{
    const float s = frame.getWidth();

    // Rim: a dark, nearly opaque hairline, so the square keeps a crisp edge
    // at any size.
    const float rimWidth = 0.025f * s;
    // For a 1024 pixel frame, half of the 2048 by 1024 picture, the rim is 25.6 pixels and the
    // bevel inside it another 56.32.
    g.setColour (Colour (0xff1e1f1b).withAlpha (0.8f));
    Path rim;
    rim.addRectangle (frame);
    // Even-odd filling makes the inner rectangle a hole, leaving a frame-shaped rim around the
    // face.
    rim.setUsingNonZeroWinding (false);
    rim.addRectangle (frame.reduced (rimWidth));
    g.fillPath (rim);

    // Bevel: light from above, each edge fading towards the face.
    const auto o = frame.reduced (rimWidth);
    const auto i = o.reduced (0.055f * s);
    // Each bevel edge is a trapezoid between the outer and inner squares, filled from its colour
    // at the outer side down to 35 percent of that alpha at the inner side.
    const auto edge = [&g] (Path p, Point<float> from, Point<float> to, Colour colour)
    {
        g.setGradientFill (ColourGradient (colour, from, colour.withMultipliedAlpha (0.35f), to, false));
        g.fillPath (p);
    };
    Path top, left, bottom, right;
    top.addQuadrilateral (o.getX(), o.getY(), o.getRight(), o.getY(), i.getRight(), i.getY(), i.getX(), i.getY());
    left.addQuadrilateral (o.getX(), o.getY(), i.getX(), i.getY(), i.getX(), i.getBottom(), o.getX(), o.getBottom());
    bottom.addQuadrilateral (o.getX(), o.getBottom(), i.getX(), i.getBottom(), i.getRight(), i.getBottom(),
                             o.getRight(), o.getBottom());
    right.addQuadrilateral (o.getRight(), o.getY(), o.getRight(), o.getBottom(), i.getRight(), i.getBottom(),
                            i.getRight(), i.getY());
    // Top and left catch light in white and bottom and right are shaded in black, with the top and
    // bottom edges strongest.
    edge (top, o.getTopLeft(), { o.getX(), i.getY() }, palette::white.withAlpha (0.45f));
    edge (left, o.getTopLeft(), { i.getX(), o.getY() }, palette::white.withAlpha (0.22f));
    edge (bottom, o.getBottomLeft(), { o.getX(), i.getBottom() }, Colour (0xff000000).withAlpha (0.34f));
    edge (right, o.getTopRight(), { i.getRight(), o.getY() }, Colour (0xff000000).withAlpha (0.22f));

    // Face: a soft vertical shading so the cap reads as slightly domed.
    ColourGradient shade (palette::white.withAlpha (0.14f), i.getX(), i.getY(), Colour (0xff000000).withAlpha (0.1f),
                          i.getX(), i.getBottom(), false);
    g.setGradientFill (shade);
    g.fillRect (i);

    // Lit: the lamp behind the cap shines through it, brightest in the
    // middle. Unlit: the cap is a shade duller than its colour.
    if (lit)
    {
        // A radial glow from the face's centre out to 0.6 of its width, with a stop at the halfway
        // point, so it falls off gradually.
        ColourGradient glow (palette::white.withAlpha (0.6f), i.getCentre(), palette::white.withAlpha (0.12f),
                             i.getCentre().translated (0.6f * i.getWidth(), 0.0f), true);
        glow.addColour (0.5, palette::white.withAlpha (0.3f));
        g.setGradientFill (glow);
        g.fillRect (i);
    }
    else
    {
        g.setColour (Colour (0xff000000).withAlpha (0.08f));
        g.fillRect (i);
    }
}

void drawButton (Graphics& g, float w, float h)
{
    // Same split as the LED: the 2048 by 1024 table entry gives two 1024 pixel squares.
    drawButtonFrame (g, { 0.0f, 0.0f, 0.5f * w, h }, false);
    drawButtonFrame (g, { 0.5f * w, 0.0f, 0.5f * w, h }, true);
}

// ---------------------------------------------------------------------------
// Read-out screens: dark glass in a recessed bezel.

void drawScreen (Graphics& g, float w, float h)
{
    const auto area = Rectangle<float> (w, h);
    // The corner radius scales with the height; the inset glass uses 0.6 of it.
    const float corner = 0.06f * h;
    // Dark at the top and lighter at the bottom, so the glass inside looks recessed.
    ColourGradient bezel (Colour (0xff121210), 0.0f, 0.0f, Colour (0xff4a4a44), 0.0f, h, false);
    g.setGradientFill (bezel);
    g.fillRoundedRectangle (area, corner);

    const auto glassArea = area.reduced (0.05f * h);
    ColourGradient body (palette::glass.brighter (0.2f), 0.0f, glassArea.getY(), palette::glass.darker (0.35f), 0.0f,
                         glassArea.getBottom(), false);
    g.setGradientFill (body);
    g.fillRoundedRectangle (glassArea, 0.6f * corner);

    // Faint horizontal raster, as on a real display.
    g.setColour (Colour (0xff000000).withAlpha (0.12f));
    // Dark lines one pixel high every three pixels, inset two pixels from the sides. For a 136
    // pixel screen the glass starts at 6.8, so the lines run from 8.8 to 125.8, forty in all.
    for (float y = glassArea.getY() + 2.0f; y < glassArea.getBottom() - 1.0f; y += 3.0f)
        g.fillRect (glassArea.getX() + 2.0f, y, glassArea.getWidth() - 4.0f, 1.0f);

    // Reflection across the upper glass.
    ColourGradient reflection (palette::white.withAlpha (0.1f), 0.0f, glassArea.getY(),
                               palette::white.withAlpha (0.0f), 0.0f, glassArea.getY() + 0.45f * glassArea.getHeight(),
                               false);
    g.setGradientFill (reflection);
    g.fillRoundedRectangle (glassArea.withHeight (0.45f * glassArea.getHeight()), 0.6f * corner);
}

// ---------------------------------------------------------------------------
// Application icons: the emblem in cream on an ink tile.

void drawAppIcon (Graphics& g, float w, float h)
{
    // The tile leaves a 0.04w margin. For the 16 pixel icon that is 0.64 pixels, with a corner
    // radius of 3.2 and the emblem inset a further 2.56 and drawn simplified.
    const auto tile = Rectangle<float> (w, h).reduced (0.04f * w);
    ColourGradient body (Colour (0xff3d3e38), tile.getX(), tile.getY(), Colour (0xff24251f), tile.getX(),
                         tile.getBottom(), false);
    g.setGradientFill (body);
    g.fillRoundedRectangle (tile, 0.2f * w);
    drawEmblem (g, tile.reduced (0.16f * w), palette::cream, palette::orange, w < 48.0f);
}

using Painter = std::function<void (Graphics&, float, float)>;

// Pairs a picture's file name and size with the painter that draws it.
struct Picture
{
    PictureSpec spec;
    Painter paint;
};

// Every picture with its size and how it is drawn.
const std::vector<Picture>& allPictures()
{
    // Built once, on first use. Table order is the output order, and the same painter can appear
    // under several sizes because painters scale to the size they are passed.
    static const std::vector<Picture> all {
        { { "exit_icon.png", 256, 256 }, drawExitIcon },
        { { "alpha_icon_small.png", 64, 64 }, drawAlphaIcon },
        { { "alpha_icon.png", 256, 256 }, drawAlphaIcon },
        { { "delete_icon.png", 256, 256 }, drawDeleteIcon },
        { { "folder_icon.png", 256, 256 }, drawFolderIcon },
        { { "Kw-logo-orange-dot.png", 400, 160 }, drawMakerLogoInk },
        { { "Kw-logo-white-orange-dot.png", 400, 160 }, drawMakerLogoWhite },
        { { "heart_icon.png", 256, 256 }, drawHeartIcon },
        { { "heart_outline_icon.png", 256, 256 }, drawHeartOutlineIcon },
        { { "minus_icon.png", 256, 256 }, drawMinusIcon },
        { { "plus_icon.PNG", 256, 256 }, drawPlusIcon },
        { { "refresh_icon.PNG", 256, 256 }, drawRefreshIcon },
        { { "sort_icon.png", 256, 256 }, drawSortIcon },
        { { "ULKA_LED_LG.png", 176, 88 }, drawLed },
        { { "ULKA_LOGO_LG.png", 214, 74 }, drawProductLogo },
        { { "VALDREN_LOGO_GRAPHIC_LG.png", 332, 308 }, drawEmblemGraphic },
        { { "VALDREN_LOGO_LG.png", 392, 74 }, drawBrandLogo },
        { { "ULKA_LED_SM.png", 88, 44 }, drawLed },
        { { "ULKA_LOGO_SM.png", 107, 37 }, drawProductLogo },
        { { "VALDREN_LOGO_GRAPHIC_SM.png", 166, 154 }, drawEmblemGraphic },
        { { "VALDREN_LOGO_SM.png", 196, 37 }, drawBrandLogo },
        { { "small_8tavo.png", 30, 30 }, drawEmblemWithRules },
        { { "small_8tavo_nolines.png", 30, 30 }, drawEmblemGraphic },
        { { "Small_Zoom.png", 65, 65 }, drawEmblemWithRules },
        { { "Small_Zoom_nolines.png", 65, 65 }, drawEmblemGraphic },
        { { "Ulka_Standalone2_128x128x32.png", 128, 128 }, drawAppIcon },
        { { "Ulka_Standalone2_16x16x32.png", 16, 16 }, drawAppIcon },
        { { "Ulka_Standalone2_32x32x32.png", 32, 32 }, drawAppIcon },
        { { "Ulka_Standalone2_256x256x32.png", 256, 256 }, drawAppIcon },
        { { "Ulka_Standalone2_512x512x32.png", 512, 512 }, drawAppIcon },
        { { "Ulka BPM screen.png", 200, 136 }, drawScreen },
        { { "Ulka screen-v2.png", 1082, 136 }, drawScreen },
        { { "Ulka-Btn_trans.png", 2048, 1024 }, drawButton },
        { { "Kw Ulka Logo.png", 166, 65 }, drawPanelLogo },
    };
    return all;
}
} // namespace

const std::vector<PictureSpec>& UlkaArtwork::pictures()
{
    // The specs are copied out of the table once and kept, so callers always get the same stable
    // reference.
    static const std::vector<PictureSpec> specs = []
    {
        std::vector<PictureSpec> result;
        for (const auto& picture : allPictures())
            result.push_back (picture.spec);
        return result;
    }();
    return specs;
}

juce::Image UlkaArtwork::render (const PictureSpec& picture)
{
    // The image takes the size of the spec passed in, not the table's, and stays fully transparent
    // if no table entry has that file name.
    auto image = blankImage (picture.width, picture.height);
    for (const auto& known : allPictures())
    {
        // Matching is by exact, case-sensitive file name.
        if (juce::String (known.spec.fileName) == picture.fileName)
        {
            // The Graphics context lives only inside this block, so painting is finished before
            // the image is returned.
            Graphics g (image);
            known.paint (g, static_cast<float> (picture.width), static_cast<float> (picture.height));
        }
    }
    return image;
}

juce::MemoryBlock UlkaArtwork::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The evenodd fill rule turns the second subpath, a circle of radius 16 about the centre, into the
// bore.
juce::String UlkaArtwork::cogGlyphSvg()
{
    // Eight teeth on a 35-unit root circle, with a round bore. Black, so that
    // the settings button can recolour it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">\n"
           "  <path fill=\"#000000\" fill-rule=\"evenodd\" d=\""
           "M42.36 15.84 L42.22 4.66 L57.78 4.66 L57.64 15.84 A35 35 0 0 1 68.75 20.45 "
           "L76.56 12.44 L87.56 23.44 L79.55 31.25 A35 35 0 0 1 84.16 42.36 "
           "L95.34 42.22 L95.34 57.78 L84.16 57.64 A35 35 0 0 1 79.55 68.75 "
           "L87.56 76.56 L76.56 87.56 L68.75 79.55 A35 35 0 0 1 57.64 84.16 "
           "L57.78 95.34 L42.22 95.34 L42.36 84.16 A35 35 0 0 1 31.25 79.55 "
           "L23.44 87.56 L12.44 76.56 L20.45 68.75 A35 35 0 0 1 15.84 57.64 "
           "L4.66 57.78 L4.66 42.22 L15.84 42.36 A35 35 0 0 1 20.45 31.25 "
           "L12.44 23.44 L23.44 12.44 L31.25 20.45 A35 35 0 0 1 42.36 15.84 Z "
           "M50 34 A16 16 0 1 0 50 66 A16 16 0 1 0 50 34 Z\"/>\n"
           "</svg>\n";
}

// The first path holds two circles, of radius 48 and 42, which evenodd filling leaves as a ring 6
// units wide; the letter and the dot are separate shapes, all black here.
juce::String UlkaArtwork::brandMarkSvg()
{
    // The maker's monogram: a K in a ring, its lower leg ending in the dot
    // that the coloured logos draw in orange.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">\n"
           "  <path fill=\"#000000\" fill-rule=\"evenodd\" d=\""
           "M50 2 A48 48 0 1 1 50 98 A48 48 0 1 1 50 2 Z "
           "M50 8 A42 42 0 1 0 50 92 A42 42 0 1 0 50 8 Z\"/>\n"
           "  <path fill=\"#000000\" d=\""
           "M30 24 L40 24 L40 47 L60 24 L73 24 L50 50 L60 60 L53 67 L44 57 L40 61 L40 76 L30 76 Z\"/>\n"
           "  <circle fill=\"#000000\" cx=\"65\" cy=\"72\" r=\"5.5\"/>\n"
           "</svg>\n";
}

std::vector<GeneratedFile> UlkaArtwork::generateAll()
{
    std::vector<GeneratedFile> files;
    // The PNG pictures come first, in table order, followed by the two SVG files.
    for (const auto& picture : pictures())
        files.push_back ({ picture.fileName, encodePng (render (picture)) });

    // Copies the text's UTF-8 bytes without a terminating zero, so each file holds the text and
    // nothing after it.
    const auto text = [] (const juce::String& s)
    { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    files.push_back ({ "cogglyph.svg", text (cogGlyphSvg()) });
    files.push_back ({ "kwlogoblack.svg", text (brandMarkSvg()) });
    return files;
}
} // namespace ulka::artwork
