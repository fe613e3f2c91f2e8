#pragma once

class APattern;

// What song mode offers pattern mode when it opens as pattern mode's quick song: the pattern
// that goes into the song's current entry.
class ASongSlotEditor
{
public:
    ASongSlotEditor() = default;

    // The pattern's file (or a copy of the pattern) goes into the current entry.
    virtual void SetPatternForCurrentSlot(APattern* pattern) = 0;

protected:
    // Never deleted through the interface.
    ~ASongSlotEditor() = default;
    ASongSlotEditor(const ASongSlotEditor&) = default;
    ASongSlotEditor& operator=(const ASongSlotEditor&) = default;
};
