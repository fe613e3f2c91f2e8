#pragma once

// The panel's application command ids: the window's menus, the view's key bindings and
// handlers and the panel's keys all use these.
enum TandorCommandId : int
{
    // Pads 0 to 12: press and release.
    kCommandPadPress = 0x2000,
    kCommandPadPressLast = 0x200C,
    kCommandPadRelease = 0x2020,
    kCommandPadReleaseLast = 0x202C,

    kCommandPitchBend = 0x2200,
    kCommandModulate = 0x2201,
    kCommandNew = 0x2202,
    kCommandSave = 0x2203,
    kCommandRename = 0x2204,
    kCommandDelete = 0x2205,
    kCommandUndo = 0x2206,
    kCommandInsertCopy = 0x2207,
    kCommandEdit = 0x2208,
    kCommandSongMode = 0x2209,
    kCommandPatternMode = 0x220A,
    kCommandKitMode = 0x220B,
    kCommandInstrumentMode = 0x220C,
    kCommandSampleMode = 0x220D,
    kCommandMixxMode = 0x220E,
    kCommandKitQuickEdit = 0x220F,
    kCommandPatternQuickCreate = 0x2210,
    kCommandSongQuickCreate = 0x2211,
    kCommandDelayMode = 0x2212,
    kCommandReverbMode = 0x2213,
    kCommandCompEqMode = 0x2214,
    kCommandFreakMode = 0x2215,

    kCommandPlay = 0x3000,
    kCommandRecord = 0x3001,
    kCommandStop = 0x3002,
    kCommandSeekToBeginning = 0x3003,
    kCommandSeekBackward = 0x3004,
    kCommandSeekForward = 0x3005,
    // Function buttons 1 to 4.
    kCommandFunctionButton = 0x3100,
    kCommandFunctionButtonLast = 0x3103,
    kCommandBankUp = 0x3200,
    kCommandBankDown = 0x3201,
    kCommandMute = 0x3300,
    kCommandSolo = 0x3301,
    kCommandCursor = 0x3303,
    kCommandData = 0x3304,
};
