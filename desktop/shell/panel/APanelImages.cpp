/*
 * Loads the panel's embedded PNG pictures by name through the image cache and provides the plain
 * key drawing used when a picture is absent. It also provides an alpha-based hit test and a helper
 * that sets up an image button's three pictures.
 */
#include "desktop/shell/panel/APanelImages.h"

#include "TandorBinaryData.h"

juce::Image APanelImages::Get(const char* name)
{
    // Embedded resources carry a "_png" suffix in place of the ".png" extension, so "pad0_off" is
    // looked up as "pad0_off_png".
    const juce::String resource = juce::String(name) + "_png";
    int size = 0;
    const char* data = TandorBinaryData::getNamedResource(resource.toRawUTF8(), size);
    // A missing resource, or one with no bytes, gives a default-constructed image, which isValid()
    // reports as false.
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

void APanelImages::DrawPlainKey(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label,
                                bool lit, bool down)
{
    const auto face = area.reduced(1.5f);
    g.setColour(juce::Colour(0xff0c0c0f));
    g.fillRoundedRectangle(face, 4.0f);
    // Pressing swaps both gradient stops for darker ones, so a held key looks sunken.
    g.setGradientFill(juce::ColourGradient(juce::Colour(down ? 0xff2e3036 : 0xff4a4d55), face.getX(), face.getY(),
                                           juce::Colour(down ? 0xff202126 : 0xff282a30), face.getX(),
                                           face.getBottom(), false));
    g.fillRoundedRectangle(face.reduced(1.0f), 3.5f);
    if (lit)
    {
        g.setColour(juce::Colour(0xffffaa28));
        g.fillRoundedRectangle(face.getCentreX() - 8.0f, face.getY() + 3.0f, 16.0f, 2.5f, 1.2f);
    }
    g.setColour(juce::Colour(0xffebeef4));
    // The label font is 40 % of the face height, capped at 11 pt; a 20 px face gets 8 pt.
    g.setFont(juce::Font(juce::jmin(11.0f, face.getHeight() * 0.4f), juce::Font::bold));
    g.drawFittedText(label, face.toNearestInt().reduced(2), juce::Justification::centred, 2);
}

bool APanelImages::HitsOpaquePixel(const juce::Image& image, int x, int y)
{
    // With no picture to test, every point counts as a hit, so a control that fell back to plain
    // drawing stays clickable everywhere.
    if (!image.isValid())
        return true;
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return false;
    return image.getPixelAt(x, y).getAlpha() > 0;
}

void APanelImages::SetButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& over,
                                   const juce::Image& down)
{
    const juce::Colour none(0x00000000);
    // The trailing 0.0f alpha threshold makes the whole rectangle clickable, not only the opaque
    // pixels.
    button.setImages(false, true, true, normal, 1.0f, none, over, 1.0f, none, down, 1.0f, none, 0.0f);
}
