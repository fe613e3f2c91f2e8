/*
 * Carries out the firmware's drawing calls on a JUCE Graphics bound to an RGB image. Shape calls
 * resolve the state's palette index through DisplayColor, set it on the Graphics and draw in pixel
 * coordinates. Calls taking a rectangle skip empty ones after setting the colour. Text calls first
 * push the state's typeface, height, style and text colour into the Graphics through MakeFont,
 * which prefers the embedded sans faces, and convert the bytes with ToJuceString. Clip calls map
 * onto the Graphics' saved-state stack, so SaveClipRegion and RestoreSavedClipRegion must be
 * paired.
 */
#include "firmware/lcd/display/ADisplay.h"

#include <array>

#include "TandorBinaryData.h"
#include "firmware/lcd/display/AImage.h"

namespace
{
juce::Colour DisplayColor(int index)
{
    // Indexed by the state's DisplayColors value and built once, on the first call, as a
    // function-local static.
    static const std::array<juce::Colour, 20> kPalette = {
        juce::Colours::white,
        juce::Colours::black,
        juce::Colour::fromRGB(64, 64, 64),
        juce::Colour::fromRGB(203, 224, 241),
        juce::Colour::fromRGB(142, 212, 239),
        juce::Colour::fromRGB(99, 120, 155),
        juce::Colour::fromRGB(37, 60, 97),
        juce::Colour::fromRGB(33, 60, 96),
        juce::Colour::fromRGB(28, 45, 79),
        juce::Colour::fromRGB(77, 101, 134),
        juce::Colour::fromRGB(21, 23, 33),
        juce::Colour::fromRGB(102, 237, 96),
        juce::Colour::fromRGB(253, 229, 109),
        juce::Colour::fromRGB(255, 232, 98),
        juce::Colour::fromRGB(222, 41, 50),
        juce::Colour::fromRGB(110, 255, 103),
        juce::Colour::fromRGB(138, 228, 255),
        juce::Colour::fromRGB(138, 153, 167),
        juce::Colour::fromRGB(154, 165, 181),
        juce::Colour::fromRGB(145, 145, 145),
    };
    // Negative or too large indices fall back to white instead of reading outside the array.
    if (index < 0 || index >= static_cast<int>(kPalette.size()))
        return juce::Colours::white;
    return kPalette[static_cast<size_t>(index)];
}

// The LCD's "Arial" is Liberation Sans (metric-compatible), embedded in the
// program so that text lays out the same whatever fonts are installed.
struct EmbeddedSans
{
    EmbeddedSans()
        : fRegular(juce::Typeface::createSystemTypefaceFor(TandorBinaryData::LiberationSansRegular_ttf,
                                                          TandorBinaryData::LiberationSansRegular_ttfSize)),
          fBold(juce::Typeface::createSystemTypefaceFor(TandorBinaryData::LiberationSansBold_ttf,
                                                       TandorBinaryData::LiberationSansBold_ttfSize))
    {
    }

    static const EmbeddedSans& Get()
    {
        // Function-local static: both typefaces are made from the embedded font data on first use,
        // once per program, and are shared by every display.
        static const EmbeddedSans sFaces;
        return sFaces;
    }

    juce::Typeface::Ptr fRegular;
    juce::Typeface::Ptr fBold;
};

bool IsEmbeddedFamily(const std::string& name)
{
    const juce::String family(name);
    return family.equalsIgnoreCase("Arial") || family.equalsIgnoreCase("Liberation Sans");
}

juce::Font MakeFont(const std::string& typeface, int height, int style)
{
    const auto h = static_cast<float>(height);
    const bool italic = (style & juce::Font::italic) != 0;
    // Italic requests skip the embedded faces because only regular and bold are embedded. A null
    // face also falls through to the family lookup below.
    if (IsEmbeddedFamily(typeface) && !italic)
    {
        const auto& faces = EmbeddedSans::Get();
        const auto& face = (style & juce::Font::bold) != 0 ? faces.fBold : faces.fRegular;
        if (face != nullptr)
        {
            juce::Font font(face);
            font.setHeight(h);
            font.setUnderline((style & juce::Font::underlined) != 0);
            return font;
        }
    }
    // No embedded italic: let JUCE find the family among the installed fonts.
    const juce::String family = IsEmbeddedFamily(typeface) ? juce::String("Liberation Sans") : juce::String(typeface);
    // Example: "Arial" italic becomes Liberation Sans italic, looked up among the installed fonts;
    // any other family name goes to JUCE as given.
    return juce::Font(family, h, style);
}

bool IsEmpty(const ARect& r)
{
    return r.Width() <= 0 || r.Height() <= 0;
}

juce::Rectangle<int> ToJuce(const ARect& r)
{
    return {r.Left(), r.Top(), r.Width(), r.Height()};
}

// Firmware strings are UTF-8; anything that is not valid UTF-8 (an old file
// name, say) is taken as Latin-1 rather than dropped.
juce::String ToJuceString(const std::string& text)
{
    if (juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    juce::String result;
    // Each byte above 0x7F becomes a two-byte UTF-8 sequence, hence the doubled reservation.
    result.preallocateBytes(text.size() * 2);
    for (unsigned char c : text)
        result += juce::String::charToString(static_cast<juce::juce_wchar>(c));
    return result;
}
} // namespace

ADisplay::ADisplay()
    : ADisplay(kBufferSize)
{
    // The sized constructor marks the display off-screen, so only the default main display clears
    // the flag here.
    fIsOffscreen = false;
}

// fGraphics is declared after fBuffer, so the buffer exists when the Graphics binds to it. jmax(1,
// …) keeps a zero or negative size from making an empty image, and the true argument clears the
// pixels at creation.
ADisplay::ADisplay(const ASize& size)
    : fIsOffscreen(true),
      fState(),
      fBuffer(juce::Image::RGB, juce::jmax(1, static_cast<int>(size.fWidth)), juce::jmax(1, static_cast<int>(size.fHeight)),
              true, juce::SoftwareImageType()),
      fGraphics(fBuffer)
{
}

ADisplay::~ADisplay() = default;

ASize ADisplay::Size() const
{
    return ASize(fBuffer.getWidth(), fBuffer.getHeight());
}

void ADisplay::InvertColors()
{
    // Swaps pen and erase colour; the text colour is left alone.
    std::swap(fState.fColor, fState.fEraseColor);
}

void ADisplay::LineTo(APoint p)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    const APoint& from = fState.fPenPosition;
    // Diagonal lines and any width other than 1 go through the float line call. Axis-aligned
    // one-pixel lines use JUCE's horizontal and vertical line calls instead. For example, (10,5)
    // to (20,5) fills x 10..19 of row 5.
    if ((from.fX != p.fX && from.fY != p.fY) || fState.fLineWidth != 1)
    {
        fGraphics.drawLine(static_cast<float>(from.fX), static_cast<float>(from.fY), static_cast<float>(p.fX),
                           static_cast<float>(p.fY), static_cast<float>(fState.fLineWidth));
        return;
    }
    // A zero-length line lands in this branch and draws nothing.
    if (from.fY == p.fY)
        fGraphics.drawHorizontalLine(p.fY, static_cast<float>(juce::jmin(from.fX, p.fX)),
                                     static_cast<float>(juce::jmax(from.fX, p.fX)));
    else
        fGraphics.drawVerticalLine(p.fX, static_cast<float>(juce::jmin(from.fY, p.fY)),
                                   static_cast<float>(juce::jmax(from.fY, p.fY)));
}

void ADisplay::FrameRect(const ARect& r)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    // The colour is set before the emptiness check, so even a skipped shape leaves the Graphics'
    // colour changed.
    if (IsEmpty(r))
        return;
    fGraphics.drawRect(ToJuce(r), fState.fLineWidth);
}

void ADisplay::FillRect(const ARect& r)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    if (IsEmpty(r))
        return;
    fGraphics.fillRect(ToJuce(r));
}

void ADisplay::EraseRect(const ARect& r)
{
    fGraphics.setColour(DisplayColor(fState.fEraseColor));
    if (IsEmpty(r))
        return;
    fGraphics.fillRect(ToJuce(r));
}

void ADisplay::Ellipse(const ARect& r)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    if (IsEmpty(r))
        return;
    fGraphics.drawEllipse(ToJuce(r).toFloat(), static_cast<float>(fState.fLineWidth));
}

void ADisplay::FillEllipse(const ARect& r)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    if (IsEmpty(r))
        return;
    fGraphics.fillEllipse(ToJuce(r).toFloat());
}

void ADisplay::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    juce::Path triangle;
    triangle.addTriangle(x1, y1, x2, y2, x3, y3);
    // The identity transform keeps the triangle in display coordinates; float corners may give
    // partly covered edge pixels.
    fGraphics.fillPath(triangle, juce::AffineTransform());
}

void ADisplay::DrawPoint(APoint p)
{
    fGraphics.setColour(DisplayColor(fState.fColor));
    // A 1 x 1 fill rather than a line, so exactly one pixel is set.
    fGraphics.fillRect(p.fX, p.fY, 1, 1);
}

void ADisplay::Erase(int color)
{
    fGraphics.setColour(DisplayColor(color));
    fGraphics.fillAll();
}

void ADisplay::DrawImageAt(const AImage& image, const APoint& p)
{
    // A handle without an image draws nothing.
    if (const juce::Image* juceImage = image.GetImage())
        fGraphics.drawImageAt(*juceImage, p.fX, p.fY);
}

void ADisplay::DrawImage(const juce::Image* image, const ARect& source, const ARect& destination)
{
    if (image == nullptr)
        return;
    // JUCE scales the source area into the destination; note that the argument order is
    // destination first, then source.
    fGraphics.drawImage(*image, destination.Left(), destination.Top(), destination.Width(), destination.Height(),
                        source.Left(), source.Top(), source.Width(), source.Height());
}

void ADisplay::DrawImage(const AImage& image, const ARect& source, const ARect& destination)
{
    DrawImage(image.GetImage(), source, destination);
}

void ADisplay::DrawImage(const AImage& image, const ARect& destination)
{
    // The source is the whole image; a handle without an image passes null and draws nothing.
    DrawImage(image.GetImage(), ARect(APoint(0, 0), image.Size()), destination);
}

void ADisplay::ApplyTextStateToGraphics()
{
    fGraphics.setFont(MakeFont(fState.fTypeface, fState.fTextHeight, fState.fTextStyle));
    fGraphics.setColour(DisplayColor(fState.fTextColor));
}

void ADisplay::DrawText(const ARect& r, const std::string& text)
{
    ApplyTextStateToGraphics();
    // The final true lets JUCE shorten over-long text with an ellipsis.
    fGraphics.drawText(ToJuceString(text), ToJuce(r), juce::Justification(fState.fJustification), true);
}

void ADisplay::DrawMultilineText(const ARect& r, const std::string& text)
{
    ApplyTextStateToGraphics();
    fGraphics.drawFittedText(ToJuceString(text), ToJuce(r), juce::Justification(fState.fJustification), 10, 0.7f);
}

int ADisplay::StringWidth(const std::string& text)
{
    return fGraphics.getCurrentFont().getStringWidth(ToJuceString(text));
}

void ADisplay::SaveClipRegion()
{
    // Pushes the whole JUCE graphics state, so restoring also brings back the colour and font
    // current at the save.
    fGraphics.saveState();
}

void ADisplay::RestoreSavedClipRegion()
{
    fGraphics.restoreState();
}

void ADisplay::ReduceClipRegion(const ARect& r)
{
    // Intersects the current clip with r; only a restore widens it again.
    fGraphics.reduceClipRegion(ToJuce(r));
}

void ADisplay::ExcludeClipBounds(const ARect& r)
{
    fGraphics.excludeClipRegion(ToJuce(r));
}

ARect ADisplay::ClipBounds() const
{
    const auto bounds = fGraphics.getClipBounds();
    return ARect(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}
