/*
 * Implements the character editor on a buffer of indices into kCharacterTable: Filter turns
 * characters into indices, LookUpChar turns them back, and ConvertEditBufferToText rebuilds fText
 * up to the first index 0. fCursor runs from 0 to the buffer size, and the size itself is the end
 * position, where Up, Down and KeyPress first add a character. Each edit and cursor move passes
 * through Edited, which ends the suggestion state that TypeCharacter, BackSpace and DeleteKey
 * check. Most edits also mark the widget dirty, so Draw repaints the text and the cursor block.
 */
#include "firmware/lcd/controls/AEditText.h"

#include <algorithm>

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // What AddCharacter appends: the blank.
    constexpr int kInsertedCharIndex = 2;
}

const char AEditText::kCharacterTable[] = {
    '\0', '-', ' ',
    'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', 'j', 'J', 'k', 'K',
    'l', 'L', 'm', 'M', 'n', 'N', 'o', 'O', 'p', 'P', 'q', 'Q', 'r', 'R', 's', 'S', 't', 'T', 'u', 'U', 'v', 'V',
    'w', 'W', 'x', 'X', 'y', 'Y', 'z', 'Z',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '_'};

static_assert(sizeof(AEditText::kCharacterTable) == AEditText::kCharacterTableSize, "character table size");

AEditText::AEditText(const ARect& bounds, const std::string& text, DisplayJustify justification,
                     AScreenWidget* parent, int maxLength)
    : AScreenText(bounds, text, justification, parent), fMaxLength(maxLength)
{
    SetErase(true);
    // Filtering and then converting back turns every character outside the set into '-', so fText
    // shows what the buffer holds; "a b" becomes "a-b".
    InitializeEditBufferFromText();
    ConvertEditBufferToText();
    // Needed because SelectFirstCharacter, reached through InitializeEditBufferFromText, has just
    // cleared the flag.
    fSuggestion = true;
}

int AEditText::Filter(char c)
{
    // The search starts past NUL, '-' and blank, so a space also maps to index 1 ('-'), and Filter
    // never yields the end marker 0.
    for (int index = 3; index < kCharacterTableSize; ++index)
        if (kCharacterTable[index] == c)
            return index;
    return kCharReplacementIndex;
}

char AEditText::LookUpChar(int index)
{
    if (index < 0 || index >= kCharacterTableSize)
        return kCharacterTable[kCharReplacementIndex];
    return kCharacterTable[index];
}

void AEditText::InitializeEditBufferFromText()
{
    fEditBuffer.clear();
    // One index per character, so the buffer is as long as fText; SetText has cut it to the
    // maximum, but the constructor has not.
    for (char c : fText)
        fEditBuffer.push_back(Filter(c));
    SelectFirstCharacter();
}

std::size_t AEditText::EndOfData() const
{
    // The shown edits never store 0, so this is normally the buffer size; anything after a 0 would
    // be left out of fText.
    auto found = std::find(fEditBuffer.begin(), fEditBuffer.end(), kEndOfData);
    return static_cast<std::size_t>(found - fEditBuffer.begin());
}

void AEditText::ConvertEditBufferToText()
{
    const std::size_t end = EndOfData();
    fText.clear();
    for (std::size_t i = 0; i < end; ++i)
        fText.push_back(LookUpChar(fEditBuffer[i]));
}

const std::string& AEditText::Text()
{
    ConvertEditBufferToText();
    // Only one blank is dropped, the one AddCharacter appends. The buffer keeps it, and the next
    // conversion in Draw brings it back.
    if (!fText.empty() && fText.back() == ' ')
        fText.pop_back();
    return fText;
}

void AEditText::SetText(const std::string& text)
{
    fText = text;
    // A negative maximum counts as 0 and gives an empty text; with limit 4, "abcdef" becomes
    // "abcd".
    const long limit = std::max(fMaxLength, 0);
    if (static_cast<long>(fText.size()) > limit)
        fText.resize(static_cast<std::size_t>(limit));
    InitializeEditBufferFromText();
    SelectFirstCharacter();
    // Set after the selection, which would otherwise leave the flag cleared.
    fSuggestion = true;
    SetDirty();
}

void AEditText::SelectFirstCharacter()
{
    Edited();
    fCursor = 0;
    SetDirty();
}

void AEditText::SelectLastCharacter()
{
    Edited();
    // An empty content has no last character: the cursor stays at the end position.
    if (fEditBuffer.empty())
        return;
    fCursor = fEditBuffer.size() - 1;
    SetDirty();
}

void AEditText::SelectEndPosition()
{
    Edited();
    fCursor = fEditBuffer.size();
    SetDirty();
}

bool AEditText::SelectPreviousCharacter(bool wrap)
{
    Edited();
    if (fCursor > 0)
    {
        --fCursor;
        SetDirty();
        return true;
    }
    // With wrap, the first position jumps to the last character, not to the end position; an empty
    // buffer has nowhere to go, so the answer is false.
    if (wrap && !fEditBuffer.empty())
    {
        SelectLastCharacter();
        return true;
    }
    return false;
}

bool AEditText::SelectNextCharacter()
{
    Edited();
    if (AtEnd())
        return false;
    ++fCursor;
    SetDirty();
    return true;
}

bool AEditText::HasRoom() const
{
    // With a maximum of 0 or less, nothing can ever be added.
    return static_cast<long>(fEditBuffer.size()) < static_cast<long>(fMaxLength);
}

void AEditText::InsertCharacter()
{
    Edited();
    if (!HasRoom())
        return;
    // Inserting at fCursor equal to the size appends; either way the cursor stays on the new 'a'.
    fEditBuffer.insert(fEditBuffer.begin() + static_cast<std::ptrdiff_t>(fCursor), kInitialIndex);
    SetDirty();
}

void AEditText::AddCharacter()
{
    Edited();
    if (!HasRoom())
        return;
    // Appends whatever the cursor, which is why Up and Down call it only at the end position.
    fEditBuffer.push_back(kInsertedCharIndex);
    SetDirty();
}

bool AEditText::DeleteCharacter()
{
    Edited();
    if (AtEnd())
        return false;
    // After the erase, fCursor points at the following character, or becomes the end position when
    // the last one went.
    fEditBuffer.erase(fEditBuffer.begin() + static_cast<std::ptrdiff_t>(fCursor));
    SetDirty();
    return true;
}

bool AEditText::DeletePreviousCharacter()
{
    // Short-circuit: at the first position nothing is deleted and the cursor stays; otherwise the
    // cursor ends where the deleted character was.
    return SelectPreviousCharacter(false) && DeleteCharacter();
}

void AEditText::Clear()
{
    Edited();
    fEditBuffer.clear();
    fCursor = 0;
    SetDirty();
}

void AEditText::UpSelectedCharacter()
{
    Edited();
    if (AtEnd())
        AddCharacter();
    // Still at the end only when the content was full, so there is no character to step.
    if (AtEnd())
        return;
    int32_t& index = fEditBuffer[fCursor];
    // Cycles through 1 to 65 and never reaches 0, so stepping cannot end the text early: '_' (65)
    // goes to '-' (1), and blank (2) goes to 'a' (3).
    index = index >= kCharacterTableSize - 1 ? 1 : index + 1;
    SetDirty();
}

void AEditText::DownSelectedCharacter()
{
    Edited();
    if (AtEnd())
        AddCharacter();
    if (AtEnd())
        return;
    int32_t& index = fEditBuffer[fCursor];
    // '-' (1) wraps to '_' (65); a 0 would wrap the same way.
    index = index <= 1 ? kCharacterTableSize - 1 : index - 1;
    SetDirty();
}

void AEditText::KeyPress(char c)
{
    Edited();
    // A blank from AddCharacter is overwritten in place; before any other character a new one is
    // inserted. When the content is full the insert does nothing, so with maximum 3, "abc" and
    // cursor 1, typing 'x' gives "axc".
    if (AtEnd() || fEditBuffer[fCursor] != kInsertedCharIndex)
        InsertCharacter();
    // Reached only at the end of a full content: the character is dropped.
    if (AtEnd())
        return;
    fEditBuffer[fCursor] = Filter(c);
    SelectNextCharacter();
}

void AEditText::TypeCharacter(char c)
{
    if (fSuggestion)
        Clear();
    KeyPress(c);
}

void AEditText::BackSpace()
{
    if (fSuggestion)
        Clear();
    else
        DeletePreviousCharacter();
}

void AEditText::DeleteKey()
{
    if (fSuggestion)
        Clear();
    else
        DeleteCharacter();
}

void AEditText::Draw(ADisplay& display)
{
    // Nothing is drawn until an edit or a cursor move has marked the field dirty.
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    ApplyTextSettings(display);
    ConvertEditBufferToText();
    const ADisplayState saved = display.State();

    ARect area = Bounds();
    // A selected field is inset by the line width as well as by the 4 pixels below.
    if (Selected())
        area.Contract(saved.fLineWidth);
    area.Contract(4);
    display.DrawText(area, fText);

    // The cursor may be the end position, past the last character; clamping keeps substr in range.
    const std::size_t cursor = std::min(fCursor, fText.size());
    const int before = display.StringWidth(fText.substr(0, cursor));
    const int under = cursor < fText.size() ? display.StringWidth(fText.substr(cursor, 1)) : 0;
    if (Selected())
    {
        const int top = area.Top() + saved.fTextHeight;
        const int height = std::min(saved.fTextHeight, Bounds().Bottom() - top);
        display.SetColor(TextColor());
        // At the end position there is no character under the cursor, so the block is 8 pixels
        // wide. It starts one text height below the area's top and is cut off at the bottom of the
        // bounds.
        display.FillRect(ARect(area.Left() + before, top, under == 0 ? 8 : under, height));
    }

    display.SetState(saved);
    ClearDirty();
}
