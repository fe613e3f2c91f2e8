#pragma once

// The settings window and views on the test thread, which is also the GUI thread: the GUI
// toolkit plus the system settings fixture (temporary home, settings document, settings
// object, MIDI over an in-memory system with no devices, the host-driven engine).

#include "SystemTestSupport.h"
#include "ToolkitErrors.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>

namespace SettingsTest
{
    // The direct child of that component name, or null.
    template <class T = juce::Component>
    T* Child(juce::Component& parent, const juce::String& name)
    {
        for (juce::Component* child : parent.getChildren())
            if (child->getName() == name)
                return dynamic_cast<T*>(child);
        return nullptr;
    }

    template <class T = juce::Component>
    T& Must(juce::Component& parent, const juce::String& name)
    {
        T* child = Child<T>(parent, name);
        if (child == nullptr)
            throw std::runtime_error("no control " + name.toStdString());
        return *child;
    }

    // Selects the first item with that text as a user would, notifying at once.
    inline void Choose(juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == text)
            {
                box.setSelectedItemIndex(i, juce::sendNotificationSync);
                return;
            }
        ADD_FAILURE() << "no item " << text << " in " << box.getName();
    }

    inline juce::StringArray Items(const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add(box.getItemText(i));
        return items;
    }

    // One control of a settings view as the user sees it.
    struct Control
    {
        const char* name;
        juce::Rectangle<int> bounds;
        const char* text;    // a label's or button's text; null for the rest
        const char* tooltip; // null when not looked at
    };

    // Expects the view's name and size, and exactly these children, each visible at its bounds
    // with its text and tooltip.
    template <size_t N>
    void ExpectControls(juce::Component& view, const juce::String& name, juce::Rectangle<int> bounds,
                        const Control (&controls)[N])
    {
        EXPECT_EQ(name, view.getName());
        EXPECT_EQ(bounds, view.getLocalBounds());
        EXPECT_EQ(static_cast<int>(N), view.getNumChildComponents());
        for (const Control& control : controls)
        {
            SCOPED_TRACE(control.name);
            juce::Component* child = Child(view, control.name);
            ASSERT_NE(nullptr, child);
            EXPECT_TRUE(child->isVisible());
            EXPECT_EQ(control.bounds, child->getBounds());
            if (control.text != nullptr)
            {
                auto* label = dynamic_cast<juce::Label*>(child);
                const juce::String shown =
                    label != nullptr ? label->getText() : dynamic_cast<juce::Button&>(*child).getButtonText();
                EXPECT_EQ(juce::String(control.text), shown);
            }
            if (control.tooltip != nullptr)
            {
                EXPECT_EQ(juce::String(control.tooltip),
                          dynamic_cast<juce::SettableTooltipClient&>(*child).getTooltip());
            }
        }
    }

    // Expects every label, toggle, combo-box item and slider value of a view's direct children
    // to fit its room at its font: wider text is squeezed and then cut short ("Midi Input
    // Chan…", "T…"). Returns how many controls were looked at.
    inline int ExpectEveryTextFits(juce::Component& view)
    {
        auto room = [](const juce::Label& label) {
            return label.getBorderSize().subtractedFrom(label.getLocalBounds()).getWidth();
        };
        auto check = [](const juce::String& text, const juce::Font& font, int width, const juce::String& where) {
            EXPECT_LE(font.getStringWidthFloat(text), static_cast<float>(width))
                << '"' << text << "\" in " << where << " has " << width << " pixels";
        };
        auto innerLabel = [](juce::Component& parent) -> juce::Label* {
            for (juce::Component* child : parent.getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child))
                    return label;
            return nullptr;
        };
        int checked = 0;
        for (juce::Component* child : view.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*>(child))
                check(label->getText(), label->getFont(), room(*label), label->getName());
            else if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            {
                juce::Label* shown = innerLabel(*box);
                if (shown == nullptr)
                {
                    ADD_FAILURE() << "no text in " << box->getName();
                    continue;
                }
                const juce::Font font = view.getLookAndFeel().getComboBoxFont(*box);
                for (const juce::String& item : Items(*box))
                    check(item, font, room(*shown), box->getName());
            }
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(child))
            {
                // The toolkit's toggle: a tick box as wide as 1.1 times the font, then the text.
                const float size = std::min(15.0f, static_cast<float>(toggle->getHeight()) * 0.75f);
                const int width = toggle->getWidth() - juce::roundToInt(size * 1.1f) - 10 - 2;
                check(toggle->getButtonText(), juce::Font(size), width, toggle->getName());
            }
            else if (auto* slider = dynamic_cast<juce::Slider*>(child))
            {
                juce::Label* shown = innerLabel(*slider);
                if (shown == nullptr)
                {
                    ADD_FAILURE() << "no text in " << slider->getName();
                    continue;
                }
                check(slider->getTextFromValue(slider->getMaximum()), shown->getFont(), room(*shown),
                      slider->getName());
            }
            else
                continue;
            ++checked;
        }
        return checked;
    }

    class Fixture : public SystemTest::Fixture
    {
    protected:
        Fixture() { TestSupport::KeepXErrorsFromEndingTheProcess(); }

        static void Pump(int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

        juce::ScopedJuceInitialiser_GUI fJuce;
    };
}
