#pragma once

// The settings window and views on the test thread, which is also the GUI thread: the GUI
// toolkit plus the system settings fixture (temporary home, settings document, settings
// object, MIDI over an in-memory system with no devices, the host-driven engine).

#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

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

    class Fixture : public SystemTest::Fixture
    {
    protected:
        // As in the program, the toolkit then keeps X errors (Xvfb has no window manager) from
        // ending the process.
        Fixture()
        {
            juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*>(nullptr); };
        }

        static void Pump(int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

        juce::ScopedJuceInitialiser_GUI fJuce;
    };
}
