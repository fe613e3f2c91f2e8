#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

#include <mutex>

class AStepEditHost;
class AStepEditPatternScreen;

// Pattern mode's step editing: moves the selected cell of the step-edit grid with the cursor
// and data controls, the arrow keys and the seek keys, pages the shown stretch of the track a
// beat at a time, puts a note into the selected cell or takes the selected pad's notes out of
// it, shows the selected step's bar and beat, and refreshes the window. Rows are the 13 pads of
// the current bank (pad 12 on top), columns steps of the track's step division.
//
// Pattern mode creates no step-edit screen: until one is installed every operation returns at
// its guard. Threads: the firmware thread, and the engine tick's refresh on the port-timer
// thread; one lock keeps the two from interleaving on the window and grid.
class AStepEditing
{
public:
    explicit AStepEditing(AStepEditHost& host);

    // The screen the operations work on (not owned); null for none.
    void SetScreen(AStepEditPatternScreen* screen);
    AStepEditPatternScreen* Screen() const { return fScreen; }
    bool StepTableSelected() const { return fStepTableSelected; }

    void SelectStepTable();
    // Re-reads the window; re-anchored, it starts at the beat before the transport's.
    void UpdateStepScreen(bool reanchor);
    void SelectStepCell(unsigned long row, unsigned long column);
    // Within the grid the selection moves; off its right or left edge the transport moves a
    // beat and the window follows. Rows do not wrap.
    void MoveStepSelection(long rows, long columns);
    bool HandleStepKeyPressEvents(const AFirmwareEvent& event);
    // Frees the event's DataInfo in every case.
    bool HandleStepDataEvents(const AFirmwareEvent& event);
    // Frees a Cursor event's position.
    bool HandleStepCursorEvents(const AFirmwareEvent& event);
    void DisplaySelectedStepTime();
    void CreateNoteAtStepSelection();
    bool DeleteNotesAtStepSelection();

    // Where pattern mode hands over to step editing. Each answers whether it took the event.
    // Cursor, data and key events while the grid is selected.
    bool HandleSelectedGridEvent(const AFirmwareEvent& event);
    // The cursor button: selects the grid on the step-edit screen, else gives the selection back
    // (false: pattern mode selects its page's property again).
    bool HandleCursorButton();
    // The data button removes the selected pad's notes from the selected step, or puts one in.
    bool HandleDataButton();
    // The seek keys move the selection a column instead of the transport a bar.
    bool HandleSeek(bool forward);
    // A played note goes into the selected step instead of sounding.
    bool HandleNoteOn(int note, float velocity127, long frameOffset);
    // The engine's position: the play line moves, and the window follows when it leaves it.
    void ShowPlayPosition(unsigned long tick);

    // The engine's beat type for a step division: off -6, 1/4 2, 1/8 0, 1/12 -1 … 1/64 -6.
    static int BeatTypeForDivision(int quantizeIndex);

private:
    bool Current() const;
    int NoteForSelectedRow() const;

    AStepEditHost& fHost;
    AStepEditPatternScreen* fScreen = nullptr;
    bool fStepTableSelected = false;
    std::recursive_mutex fLock;
};
