#pragma once

#include <cstdint>

// The ids of the process-wide message bus (ABroadcaster). Every sender and listener names its
// messages by these values; the comment gives the payload carried in the envelope.
enum BroadcastMessageId : int32_t
{
    kMsgPadSampleDropped = 1000,     // APadSampleChange: pad index and sample file
    kMsgTapTempoTimeout = 2001,      // empty
    kMsgPatternQuantization = 2002,  // AIntMessage: quantization
    kMsgPatternSwing = 2003,         // AIntMessage: swing
    kMsgPatternStepDivision = 2004,  // AIntMessage: step division
    kMsgMeasureLength = 2005,        // AIntMessage: beats per bar
    kMsgBeatNote = 2006,             // AIntMessage: the time signature's beat note
    kMsgTempo = 2007,                // AFloatMessage: beats per minute
    kMsgClickVolume = 2008,          // AIntMessage: click volume 0 to 127
    kMsgRefreshDisplay = 2200,       // empty (or an AIntMessage holding 0), not read
    kMsgForceRedraw = 2201,          // AIntMessage holding 0, not read
    kMsgDirtyRect = 2202,            // ARectMessage: bounds of the widget that changed
    kMsgBeat = 2300,                 // AIntMessage: beat level, 1 on the first beat of a bar
    kMsgTransportSeek = 2302,        // empty
    kMsgMetronomeMode = 2303,        // AIntMessage: metronome mode
    kMsgEngineTick = 2400,           // AIntMessage from the engine: beat level of the tick
    kMsgEngineNotePlayed = 2401,     // ANoteMessage: the note the engine started
    kMsgVolumeChanged = 2402,        // empty
    kMsgMasterVolume = 2500,         // AFloatMessage: master volume
    kMsgMidiSetupChanged = 2501,     // empty
    kMsgModeStateChanged = 2502,     // empty
    kMsgCurrentFileChanged = 2504,   // AFileMessage: the mode's new current file
    kMsgPlazmMode = 2505,            // APlazmModeMessage: skin pack and mode name
    kMsgTrackMixxParam = 2506,       // ATrackParamMessage: base parameter id, track, value
    kMsgEngineOverload = 2507,       // AIntMessage from the engine holding -1, not read
    kMsgMidiInputActivity = 2508,    // empty
    kMsgEffectBusToggled = 2509,     // empty
    kMsgUnhandledEvent91 = 2510,     // empty
    kMsgBatteryLevel = 2512,         // AIntMessage: battery level
    kMsgBusyBegin = 2513,            // empty
    kMsgBusyEnd = 2514,              // empty
    kMsgKitLoadProgress = 2516,      // AFloatMessage: fraction of the kit loaded
    kMsgTimeStretchProgress = 2517,  // AFloatMessage: fraction done
    kMsgBeatDetectionDone = 2518,    // ATaskMessage: the task whose job ended
    kMsgExportFinished = 2519,       // ATaskMessage: the task whose job ended
    kMsgFileListChanged = 2520,      // AStringMessage: an absolute path
    kMsgMountAppeared = 2521,        // AStringMessage: mount path
    kMsgMountDisappeared = 2522,     // AStringMessage: mount path
    kMsgFilesystemListChanged = 2523 // AFilesystemMessage: the store, mounted flag true
};
