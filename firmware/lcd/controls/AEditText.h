#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/lcd/widgets/AScreenText.h"

// The LCD's character editor: a one-line field edited one character at a time. The content is
// kept as positions in kCharacterTable, so every edit stays inside the allowed set; the shown
// string is rebuilt from them before every draw and every Text().
//
// A text given to the field is a suggestion until the user first edits it or moves the cursor:
// the computer keyboard then replaces it whole (typing) or clears it (BackSpace, Delete), as a
// text field does with a text it offers selected.
class AEditText : public AScreenText
{
public:
    // NUL, '-', space, the letters as lower/upper-case pairs (a, A, b, B, ... z, Z), 0-9, '_'.
    static const char kCharacterTable[];
    static constexpr int kCharacterTableSize = 66;
    static constexpr int kEndOfData = 0;
    static constexpr int kCharReplacementIndex = 1;
    static constexpr int kInitialIndex = 3;

    // The text is taken whole, even beyond the maximum length.
    AEditText(const ARect& bounds, const std::string& text, DisplayJustify justification, AScreenWidget* parent,
              int maxLength);

    // The index of c among the letters, digits and '_'; 1 ('-') for any other character.
    static int Filter(char c);
    // The table entry at index; '-' for an index outside the table.
    static char LookUpChar(int index);

    void InitializeEditBufferFromText();
    // Index of the first kEndOfData in the buffer, else the end position.
    std::size_t EndOfData() const;
    void ConvertEditBufferToText();

    // The content, without one trailing blank.
    virtual const std::string& Text();
    // Cut to the maximum length; cursor on the first character; the text is a suggestion.
    virtual void SetText(const std::string& text);

    // True from SetText (or construction) until the first edit or cursor move.
    bool IsSuggestion() const { return fSuggestion; }

    void SelectFirstCharacter();
    void SelectLastCharacter();
    // Cursor behind the last character, where typing appends.
    void SelectEndPosition();
    bool SelectPreviousCharacter(bool wrap);
    bool SelectNextCharacter();
    // Inserts 'a' under the cursor while the content is shorter than the maximum.
    void InsertCharacter();
    // Appends a blank while the content is shorter than the maximum.
    void AddCharacter();
    bool DeleteCharacter();
    // Deletes the character before the cursor; false at the first position.
    bool DeletePreviousCharacter();
    // Empties the content.
    void Clear();
    // Steps the character under the cursor through the set; at the end position a blank is
    // appended first (nothing happens when the content is full).
    void UpSelectedCharacter();
    void DownSelectedCharacter();
    void KeyPress(char c);

    // The computer keyboard's editing keys. A suggestion is replaced by a typed character and
    // cleared by BackSpace or Delete; otherwise a typed character goes in as KeyPress puts it,
    // BackSpace deletes the character before the cursor and Delete the one under it.
    void TypeCharacter(char c);
    void BackSpace();
    void DeleteKey();

    void Draw(ADisplay& display) override;

    int MaxLength() const { return fMaxLength; }
    const std::vector<int32_t>& EditBuffer() const { return fEditBuffer; }
    // The cursor's index; equal to the buffer's size at the end position.
    std::size_t Cursor() const { return fCursor; }

private:
    bool HasRoom() const;
    bool AtEnd() const { return fCursor >= fEditBuffer.size(); }
    // Any edit or cursor move makes the content the user's own.
    void Edited() { fSuggestion = false; }

    int fMaxLength;
    std::vector<int32_t> fEditBuffer;
    std::size_t fCursor = 0;
    bool fSuggestion = true;
};
