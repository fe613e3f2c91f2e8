// Pattern mode's queued events: which firmware event leads to which operation, and whether
// it was handled (a handled event's payload is freed here; an unhandled one stays with the
// firmware).

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/files/AFileMessage.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AIntMessage.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/modes/model/pattern/commands/ADeletePatternNotesCommand.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <cmath>
#include <memory>

namespace
{
    // Mixx values as Mixx mode rounds them: to the nearest whole unit.
    int MixxValue(float value, int scale, int offset)
    {
        // Example: a pan of 0.5 gives lround(70) - 70 = 0 and a pan of 1.0 gives 70; a level of
        // 0.5 gives lround(63.5) = 64.
        return static_cast<int>(std::lround(value * static_cast<float>(scale))) + offset;
    }
}

// Returning true means the event was handled, and unique_ptr has freed its payload here. Returning
// false leaves the payload with the firmware, as the ControlChange and Modulation paths rely on.
bool APatternModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Play:
            return HandlePlay();
        case Stop:
            HandleStop(false);
            return true;
        case Record:
            return HandleRecord();
        case RecordOn:
            // RecordOn and RecordOff toggle recording only when its state differs; otherwise the
            // event counts as handled.
            return fTransport.Recording() ? true : HandleRecord();
        case RecordOff:
            return fTransport.Recording() ? HandleRecord() : true;
        case SeekToBeginning:
            HandleSeekToBeginning();
            return true;
        case SeekBackward:
            return HandleSeekBackward();
        case SeekForward:
            return HandleSeekForward();
        case SeekToTick:
        {
            // The payload is owned, and so freed, even when it is null.
            std::unique_ptr<AFloatMessage> message(static_cast<AFloatMessage*>(event.Data()));
            if (message)
                HandleSeekToTick(message->FloatValue(), false);
            return true;
        }
        case SeekToSample:
        {
            std::unique_ptr<AIntMessage> message(static_cast<AIntMessage*>(event.Data()));
            if (message)
                HandleSeekToSample(static_cast<unsigned int>(message->IntValue()), false);
            return true;
        }
        case NoteOff:
        {
            // The payload is held only so it is freed at the end of the scope, after
            // UpdateLedsForNoteOff has read the event.
            std::unique_ptr<AMidiInput::MidiEventData> data(static_cast<AMidiInput::MidiEventData*>(event.Data()));
            UpdateLedsForNoteOff(event);
            return true;
        }
        case ControlChange:
        {
            const auto* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
            if (data == nullptr)
                return false;
            // data2 from 0 to 127 maps to 0 to 1; for example, 64 gives about 0.504.
            const float value = static_cast<float>(data->data2) / 127.0f;
            int track = TrackIndex();
            const ASystemSettings* settings = ASystemSettings::Installed();
            // In multitimbral mode a valid channel picks the track, so channel 3 goes to track 3;
            // otherwise the current track is used.
            if (settings != nullptr && settings->MultiTimbral() && data->ChannelValid() && data->channel < 16)
                track = static_cast<int>(data->channel);
            // Controller 1 goes to HandleModulation. Other controllers are recorded only while a
            // pattern is playing and recording. Either way false is returned, so the payload stays
            // with the firmware.
            if (data->data1 == 1)
                HandleModulation(value, track);
            else if (Pattern() != nullptr && fTransport.Started() && fTransport.Recording())
                RecordControlEvent(data->data1, value, track);
            return false;
        }
        case FunctionButton:
            return HandleFunctionButtonPress(static_cast<int>(event.IntValue()));
        case ChangeFile:
        {
            std::unique_ptr<AFileMessage> message(static_cast<AFileMessage*>(event.Data()));
            if (message)
            {
                // While editing with the kit field selected, the chosen file is taken as a kit;
                // otherwise it is taken as a pattern.
                if (Editing() && fSelectedPropertyIndex == kKitNameField)
                    SelectKitPath(message->File());
                else
                    SelectPatternPath(message->File());
            }
            return true;
        }
        case ::BankUp:
            HandleBankChange(true);
            return true;
        case ::BankDown:
            HandleBankChange(false);
            return true;
        case Mute:
            HandleMute();
            return true;
        case Solo:
            HandleSolo();
            return true;
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case CursorButton:
            return HandleCursorButton();
        case Data:
        case DataStep:
            return HandleDataEvents(event);
        case DataButton:
            return HandleDataButton();
        case PadPress:
            return HandlePadPress(event);
        case PadRelease:
            return HandlePadRelease(event);
        case DeleteBegin:
            // Only the DELETE modifier alone starts an erase pass. It starts once, while playing,
            // and adds an undoable note deletion for the current track. Any other modifier ends
            // the pass.
            if (event.Modifiers() == kDeleteButtonPressed)
            {
                if (!fErasingNotes && fTransport.Started() && Pattern() != nullptr)
                {
                    fErasingNotes = true;
                    if (AUndoManager* undo = AUndoManager::Installed())
                        undo->ExecuteAndAddCommand(new ADeletePatternNotesCommand(Pattern(), TrackIndex()));
                }
            }
            else
                fErasingNotes = false;
            return true;
        case Delete:
            fErasingNotes = false;
            return HandleDelete();
        case Edit:
            HandleEdit();
            return true;
        case Exit:
            HandleExit();
            return true;
        case InsertCopy:
            return HandleInsertCopy();
        case Save:
            return HandleSavePattern();
        case Undo:
            return HandleUndo();
        case Rename:
            return HandleRename();
        case New:
        {
            // New uses index -1, moves to the edit screen and reports whether the load succeeded.
            const bool loaded = SetPatternByIndex(-1);
            HandleEdit();
            return loaded;
        }
        case ::Track:
        case TrackPress:
        case TrackRelease:
            return HandleTrackButton(event);
        case Modulation:
        {
            // The float is freed only when handled; otherwise it stays with the firmware.
            auto* value = static_cast<float*>(event.Data());
            if (value == nullptr)
                return false;
            const bool handled = HandleModulation(*value, TrackIndex());
            if (handled)
                delete value;
            return handled;
        }
        case RollBegin:
            SetRolling(true);
            return true;
        case RollEnd:
            SetRolling(false);
            return true;
        case HoldBegin:
            // HoldBegin toggles holding. When ToggleHold returns true, the held notes are flushed
            // to the player and the pad states are refreshed.
            if (fNoteHolder.ToggleHold())
            {
                fNoteHolder.FlushNotes(&fNotePlayer);
                UpdatePadMuteSoloState();
            }
            return true;
        case HoldEnd:
            return true;
        case HoldOn:
            // HoldOn and HoldOff reuse the HoldBegin toggle only when the state differs, so they
            // set holding rather than flip it.
            if (!fNoteHolder.Holding())
                HandleEventImpl(AFirmwareEvent(HoldBegin, nullptr, 0, nullptr, kNoModifiers));
            return true;
        case HoldOff:
            if (fNoteHolder.Holding())
                HandleEventImpl(AFirmwareEvent(HoldBegin, nullptr, 0, nullptr, kNoModifiers));
            return true;
        case UserDataPathChange:
            RefreshPatternPathList();
            RefreshKitPathList();
            return false;
        case LoadMedia:
            // The flag is cleared before ForceLoad so a pad that finds the pattern unloaded can
            // post a fresh load.
            fLoadPosted = false;
            ForceLoad();
            ABroadcaster::BroadcastMessage(kMsgRefreshDisplay, AEnvelope());
            return true;
        case KeyPress:
            return HandleKeyPress(event);
        case TempoButton:
            HandleTempoButton();
            return true;
        case TrackVolume:
        case TrackPan:
        case TrackFreq:
        case TrackQAmp:
        {
            // Without a pattern, or for a track outside 0 to kNumTracks - 1, the message is still
            // freed and the event counts as handled.
            std::unique_ptr<ATrackParamMessage> message(static_cast<ATrackParamMessage*>(event.Data()));
            APattern* pattern = Pattern();
            if (!message || pattern == nullptr)
                return true;
            const int track = message->TrackIndex();
            if (track < 0 || track >= APattern::kNumTracks)
                return true;
            const float value = message->Value();
            if (event.Type() == TrackVolume)
                pattern->SetMixxLevel(track, MixxValue(value, 127, 0), false);
            else if (event.Type() == TrackPan)
                pattern->SetMixxPan(track, MixxValue(value, 140, -70), false);
            else if (event.Type() == TrackFreq)
                pattern->SetMixxFilterParamOneValue(track, MixxValue(value, 127, 0), false);
            else
                pattern->SetMixxFilterParamTwoValue(track, MixxValue(value, 127, 0), false);
            return true;
        }
        case ExternalTempo:
        {
            std::unique_ptr<AFloatMessage> message(static_cast<AFloatMessage*>(event.Data()));
            const ASystemSettings* settings = ASystemSettings::Installed();
            // The external tempo is followed only when the settings slave to it; otherwise the
            // pattern's own tempo is applied again.
            if (settings != nullptr && settings->ShouldSlaveToExternalTempo() && message)
                SetTempo(message->FloatValue(), true);
            else if (APattern* pattern = Pattern())
                SetTempo(pattern->Tempo(), true);
            return true;
        }
        default:
            // Unknown events are unhandled, and their payloads stay with the firmware.
            return false;
    }
}
