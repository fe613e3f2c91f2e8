#pragma once

#include <string>

// Base of the engine's classes. It carries a class name, which only the audio drivers
// set; the engine tells driver kinds apart by it. Every other object keeps it empty.
class Object
{
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    void set_class_name(const std::string& name) { m_sClassName = name; }
    const std::string& get_class_name() const { return m_sClassName; }

private:
    std::string m_sClassName;
};
