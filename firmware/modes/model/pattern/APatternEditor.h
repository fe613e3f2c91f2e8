#pragma once

class APattern;

// What pattern mode offers a mode that opens it as a child on a pattern of its own (kit
// mode's quick pattern, song mode's entry).
class APatternEditor
{
public:
    APatternEditor() = default;

    // Takes the pattern (and its ownership) as the one pattern mode edits.
    virtual void LockPattern(APattern* pattern) = 0;

protected:
    // Never deleted through the interface.
    ~APatternEditor() = default;
    APatternEditor(const APatternEditor&) = default;
    APatternEditor& operator=(const APatternEditor&) = default;
};
