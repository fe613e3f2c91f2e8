/*
 * Turns the step-edit input into selection moves, window updates and note edits on the host. It
 * holds the host, the screen pointer (null while no step-edit screen is attached) and a flag
 * saying whether the grid currently takes the cursor and data events. UpdateStepScreen
 * reconfigures the screen's window from the host's track, division, length and signature. Moving
 * off either edge of the grid seeks the host by a beat and re-anchors the window there. The mutex
 * is recursive because locked methods call other locked methods, such as MoveStepSelection calling
 * UpdateStepScreen and ShowPlayPosition calling UpdateStepScreen.
 */
#include "firmware/modes/pattern/stepedit/AStepEditing.h"

#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/pattern/stepedit/AStepEditHost.h"
#include "firmware/modes/pattern/stepedit/AStepEditPatternScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iterator>
#include <memory>

namespace
{
    constexpr int kBeatTypes[] = {-6, 2, 0, -1, -2, -3, -4, -5, -6};
    // Step-entered notes use a fixed velocity of 100 on the 0 to 127 scale, expressed as a
    // fraction, as HandleNoteOn's velocity is after dividing by 127.
    constexpr float kStepVelocity = 100.0f / 127.0f;
}

AStepEditing::AStepEditing(AStepEditHost& host) : fHost(host)
{
}

void AStepEditing::SetScreen(AStepEditPatternScreen* screen)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    // Detaching the screen also drops the grid selection, so HandleSelectedGridEvent stops
    // claiming events.
    fScreen = screen;
    if (screen == nullptr)
        fStepTableSelected = false;
}

int AStepEditing::BeatTypeForDivision(int quantizeIndex)
{
    // A division outside the table falls back to entry 0.
    if (quantizeIndex < 0 || quantizeIndex >= static_cast<int>(std::size(kBeatTypes)))
        return kBeatTypes[0];
    return kBeatTypes[quantizeIndex];
}

bool AStepEditing::Current() const
{
    return fScreen != nullptr && fHost.StepEditScreenIsCurrent();
}

int AStepEditing::NoteForSelectedRow() const
{
    // The selected row gives a pad, which the bank offsets by 12 per bank. Row 10 in bank 1 gives
    // pad 2, which is note 14.
    const unsigned long pad = fScreen->NoteForRow(fScreen->SelectedStepRow());
    return static_cast<int>(pad + 12 * fHost.BankIndex());
}

void AStepEditing::SelectStepTable()
{
    if (fScreen != nullptr)
        fScreen->SelectStepTable();
}

void AStepEditing::UpdateStepScreen(bool reanchor)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!Current() || !fHost.HasPattern())
        return;
    const int track = fHost.TrackIndex();
    long start = static_cast<long>(fScreen->StartTick());
    if (reanchor)
        start = fHost.TicksAtPreviousBeat();
    if (start < 0)
        start = 0;
    const int division = fHost.StepDivision(track);
    const long ticksPerBeat = fHost.TicksPerBeat();
    // A non-positive ticks-per-beat value is passed as 0; SetColumnResolution then raises the
    // resolution to 1.
    fScreen->ConfigureStepTime(static_cast<unsigned long>(start), ticksPerBeat > 0 ? ticksPerBeat : 0, division,
                               fHost.TrackLengthInTicks(track), fHost.TimeSignature());
    // The play line starts on the window's first column.
    fScreen->SetPlayPosition(static_cast<unsigned long>(start));
    // The window's notes would go to the screen here; it keeps what its cells hold.
    DisplaySelectedStepTime();
    // The engine is told which beat notifications match the track's step division.
    fHost.NotifyOnBeatType(BeatTypeForDivision(division));
}

void AStepEditing::DisplaySelectedStepTime()
{
    if (fScreen == nullptr)
        return;
    // Shows the one-based bar and beat of the selected column's tick in the fields above the grid.
    // Callers that lock hold the mutex; this method takes no lock of its own.
    const ABeatClock::Time time = fHost.TimeFromTicks(static_cast<long>(fScreen->TickAtSelectedColumn()));
    char bar[5];
    char beat[3];
    fScreen->SetBarAndBeat(BarFormatter(time.bar, bar, sizeof bar), BeatFormatter(time.beat, beat, sizeof beat));
}

void AStepEditing::SelectStepCell(unsigned long row, unsigned long column)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (fScreen == nullptr || !fHost.HasPattern())
        return;
    fScreen->SelectStepCell(row, column, true);
    DisplaySelectedStepTime();
}

void AStepEditing::MoveStepSelection(long rows, long columns)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (fScreen == nullptr)
        return;
    unsigned long row = 0;
    unsigned long column = 0;
    fScreen->SelectedStepCell(row, column);
    const long newColumn = static_cast<long>(column) + columns;
    // Past the right edge, the host seeks to its next beat and the window re-anchors there. Any
    // row change in the same move is dropped.
    if (newColumn >= static_cast<long>(fScreen->NumStepColumns()))
    {
        fHost.SeekToTick(fHost.TicksAtNextBeat(fHost.TrackBarLength(fHost.TrackIndex())));
        UpdateStepScreen(true);
    }
    else if (newColumn < 0)
    {
        // Before the left edge, the host seeks to the previous beat and re-anchors.
        fHost.SeekToTick(fHost.TicksAtPreviousBeat());
        UpdateStepScreen(true);
    }
    else
    {
        // A row outside the grid leaves the selection where it is.
        SelectStepCell(static_cast<unsigned long>(static_cast<long>(row) + rows), static_cast<unsigned long>(newColumn));
    }
}

bool AStepEditing::HandleStepKeyPressEvents(const AFirmwareEvent& event)
{
    const int key = event.IntValue();
    if (key == juce::KeyPress::leftKey)
    {
        MoveStepSelection(0, -1);
        return true;
    }
    if (key == juce::KeyPress::rightKey)
    {
        MoveStepSelection(0, +1);
        return true;
    }
    return false;
}

bool AStepEditing::HandleStepDataEvents(const AFirmwareEvent& event)
{
    // The event's data is owned here and deleted on return. An event without data is still
    // reported as handled.
    std::unique_ptr<DataInfo> info(static_cast<DataInfo*>(event.Data()));
    if (info == nullptr)
        return true;
    if (event.Type() == DataStep)
    {
        // A negative data step moves the selection one row down, to a lower pad.
        MoveStepSelection(info->delta < 0 ? +1 : -1, 0);
    }
    else if (fScreen != nullptr)
    {
        // A position from 0 to 1 spans the 13 rows, so 0.5 gives row 6. A position of 1.0 gives
        // 13, which is outside the grid and leaves the selection alone.
        const unsigned long row = static_cast<unsigned long>(13.0f * info->position);
        SelectStepCell(row, fScreen->SelectedStepColumn());
    }
    return true;
}

bool AStepEditing::HandleStepCursorEvents(const AFirmwareEvent& event)
{
    if (event.Type() == Cursor)
    {
        // The cursor position is owned here too. It spans the 19 columns the same way the data
        // position spans the rows.
        std::unique_ptr<float> position(static_cast<float*>(event.Data()));
        if (position != nullptr && fScreen != nullptr)
            SelectStepCell(fScreen->SelectedStepRow(), static_cast<unsigned long>(19.0f * *position));
    }
    else if (event.Type() == CursorStep)
    {
        MoveStepSelection(0, event.IntValue());
    }
    return true;
}

void AStepEditing::CreateNoteAtStepSelection()
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!Current() || !fHost.HasPattern())
        return;
    const unsigned long column = fScreen->SelectedStepColumn();
    // The note covers its column and ends one tick before the next. With a resolution of 240,
    // column 2 of a window starting at 0 runs from 480 to 719.
    fHost.CreateNoteAtTick(fHost.TrackIndex(), NoteForSelectedRow(), static_cast<long>(fScreen->TickAtColumn(column)),
                           kStepVelocity, static_cast<long>(fScreen->TickAtColumn(column + 1)) - 1, 0);
}

bool AStepEditing::DeleteNotesAtStepSelection()
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!Current() || !fHost.HasPattern())
        return false;
    const long tick = static_cast<long>(fScreen->TickAtSelectedColumn());
    // The range runs from the selected column's tick to one resolution later.
    return fHost.DeleteNotesBetweenTicks(fHost.TrackIndex(), NoteForSelectedRow(), tick,
                                         tick + static_cast<long>(fScreen->ColumnResolution()));
}

bool AStepEditing::HandleSelectedGridEvent(const AFirmwareEvent& event)
{
    // While the grid is not selected, every event is left to the caller.
    if (!fStepTableSelected)
        return false;
    switch (event.Type())
    {
    case Cursor:
    case CursorStep:
        return HandleStepCursorEvents(event);
    case Data:
    case DataStep:
        return HandleStepDataEvents(event);
    case KeyPress:
        return HandleStepKeyPressEvents(event);
    default:
        return false;
    }
}

bool AStepEditing::HandleCursorButton()
{
    // The first press on a current screen hands the grid the input. The next press, or any press
    // while the screen is not current, clears the flag and returns false so that the caller
    // handles it.
    if (!fStepTableSelected && Current())
    {
        fStepTableSelected = true;
        SelectStepTable();
        return true;
    }
    fStepTableSelected = false;
    return false;
}

bool AStepEditing::HandleDataButton()
{
    if (!Current())
        return false;
    // The data button toggles a note: it deletes any note in the selected step, and creates one
    // only when none was deleted. The redraw keeps the window where it is.
    if (!DeleteNotesAtStepSelection())
        CreateNoteAtStepSelection();
    UpdateStepScreen(false);
    return true;
}

bool AStepEditing::HandleSeek(bool forward)
{
    if (!Current())
        return false;
    // Each seek moves one column; at the grid's edges this seeks the host and re-anchors the
    // window.
    MoveStepSelection(0, forward ? +1 : -1);
    return true;
}

bool AStepEditing::HandleNoteOn(int note, float velocity127, long frameOffset)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!Current() || !fHost.HasPattern())
        return false;
    const long tick = static_cast<long>(fScreen->TickAtSelectedColumn());
    // A played note lands on the selected step with the played velocity scaled to 0 to 1. Its off
    // tick is one full resolution after its start.
    fHost.CreateNoteAtTick(fHost.TrackIndex(), note, tick, velocity127 / 127.0f,
                           tick + static_cast<long>(fScreen->ColumnResolution()), frameOffset);
    UpdateStepScreen(false);
    return true;
}

void AStepEditing::ShowPlayPosition(unsigned long tick)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!Current())
        return;
    fScreen->SetPlayPosition(tick);
    // When playback leaves the window, the window re-anchors at the previous beat, which also
    // moves the play line to the window's first column.
    if (!fScreen->PlayPositionIsVisible())
        UpdateStepScreen(true);
}
