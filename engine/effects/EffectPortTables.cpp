/*
 * Configures the control inputs of a loaded plug-in instance from fixed per-plug-in tables,
 * matching each row to a port by its exact descriptor name. A row can rename the port, set its
 * starting value or keep the hinted one, expose or hide it, mark it tempo-syncable, make a change
 * restart the plug-in, or connect it to an earlier port's value so one control drives two.
 * ApplyBusTable picks a table by bus number and ApplyFreakTable by the instance's label. Both walk
 * the control inputs once, in port order, through ApplyTable.
 */
#include "engine/effects/EffectPortTables.h"

#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <cstring>
#include <map>
#include <string>

namespace D2Urod
{
namespace
{
    // Only kSet makes ApplyTable write fControlValue; kHint and kFollows rows leave the port's own
    // value untouched, so their value field is ignored.
    enum class Value
    {
        kSet,      // the row's value
        kHint,     // the starting value from the plug-in's hints
        kFollows   // connected to the value of an earlier port of the same instance
    };

    constexpr int kMs = LadspaControlPort::kSyncMilliseconds;
    constexpr int kHz = LadspaControlPort::kSyncHertz;

    // Rows are written positionally, so trailing fields keep their defaults unless a row lists
    // every field before them. follows is read only for kFollows rows, and syncUnit only when
    // syncable is true.
    struct PortRow
    {
        const char* port;          // the descriptor's port name, matched exactly
        const char* displayName;   // null keeps the port's name
        Value kind;
        float value;
        bool exposed;
        bool syncable = false;
        int syncUnit = kMs;
        const char* follows = nullptr;
        bool restarts = false;     // a change restarts the plug-in (LadspaFX::restartOnChange)
    };

    struct Table
    {
        const PortRow* rows;
        size_t count;
    };

    template <size_t N>
    constexpr Table MakeTable(const PortRow (&rows)[N])
    {
        return Table{rows, N};
    }

    // Bus 0. ApplyBusTable passes false for unlisted ports, so only Size, Damping and Width end up
    // exposed.
    const PortRow kReverbRows[] = {
        {"Freeze Mode", nullptr, Value::kSet, 0.0f, false},
        {"Room Size", "Size", Value::kSet, 0.5f, true},
        {"Damping", nullptr, Value::kSet, 0.5f, true},
        {"Wet Level", nullptr, Value::kSet, 1.0f, false},
        {"Dry Level", nullptr, Value::kSet, 0.0f, false},
        {"Width", nullptr, Value::kSet, 0.5f, true},
    };

    // Bus 1. Each right port is connected to the matching left port's fControlValue, so the one
    // exposed Delay [ms] control moves both channels. This relies on the left ports preceding the
    // right ones in the plug-in's port order; a leader visited later is not yet in ApplyTable's
    // map, and the follower stays unconnected.
    const PortRow kEchoRows[] = {
        {"L Delay [ms]", "Delay [ms]", Value::kSet, 500.0f, true, true, kMs},
        {"L Feedback [%]", "Feedback [%]", Value::kSet, 50.0f, true},
        {"R/Haas Delay [ms]", nullptr, Value::kFollows, 0.0f, false, false, kMs, "L Delay [ms]"},
        {"R/Haas Feedback [%]", nullptr, Value::kFollows, 0.0f, false, false, kMs, "L Feedback [%]"},
        {"L Echo Level [dB]", nullptr, Value::kSet, 0.0f, false},
        {"R Echo Level [dB]", nullptr, Value::kSet, 0.0f, false},
        {"Dry Level [dB]", nullptr, Value::kSet, -70.0f, false},
        {"Cross Mode", nullptr, Value::kSet, 0.0f, false},
        {"Haas Effect", nullptr, Value::kSet, 0.0f, false},
        {"Swap Outputs", nullptr, Value::kSet, 0.0f, false},
    };

    const PortRow kEqRows[] = {
        {"Filter", nullptr, Value::kSet, 1.0f, false},
        {"Gain", nullptr, Value::kSet, 0.0f, false},
        {"Section 1", nullptr, Value::kSet, 1.0f, false},
        {"Frequency 1", "Freq 1", Value::kSet, 100.0f, true},
        {"Bandwidth 1", "Bandw 1", Value::kSet, 0.5f, true},
        {"Gain 1", nullptr, Value::kSet, 0.0f, true},
        {"Section 2", nullptr, Value::kSet, 1.0f, false},
        {"Frequency 2", "Freq 2", Value::kSet, 500.0f, true},
        {"Bandwidth 2", "Bandw 2", Value::kSet, 1.0f, true},
        {"Gain 2", nullptr, Value::kSet, -15.0f, true},
        {"Section 3", nullptr, Value::kSet, 1.0f, false},
        {"Frequency 3", "Freq 3", Value::kSet, 4000.0f, true},
        {"Bandwidth 3", "Bandw 3", Value::kSet, 1.0f, true},
        {"Gain 3", nullptr, Value::kSet, 15.0f, true},
        {"Section 4", nullptr, Value::kSet, 1.0f, false},
        {"Frequency 4", "Freq 4", Value::kSet, 2000.0f, true},
        {"Bandwidth 4", "Bandw 4", Value::kSet, 1.0f, true},
        {"Gain 4", nullptr, Value::kSet, 0.0f, true},
    };

    const PortRow kCompressorRows[] = {
        {"Input gain (dB)", "Input Gain", Value::kSet, 8.0f, true},
        {"Max level (dB)", nullptr, Value::kSet, -1.0f, false},
        {"Release time (s)", nullptr, Value::kSet, 0.3f, false},
        {"Linear/log release", nullptr, Value::kSet, 0.75f, false},
    };

    // Extra effects.
    const PortRow kReflectorRows[] = {
        {"Fragment Length [ms]", "Length", Value::kSet, 400.0f, true, true, kMs, nullptr, true},
        {"Dry Level [dB]", nullptr, Value::kSet, -90.0f, false},
        {"Wet Level [dB]", nullptr, Value::kSet, 0.0f, false},
    };
    const PortRow kVibratoRows[] = {
        {"Frequency [Hz]", "Freq", Value::kSet, 10.0f, true, true, kHz},
        {"Depth [%]", "Depth", Value::kSet, 16.0f, true},
        {"Dry Level [dB]", nullptr, Value::kSet, -90.0f, false},
        {"Wet Level [dB]", nullptr, Value::kSet, 0.0f, false},
    };
    const PortRow kPitchRows[] = {
        {"Semitone Shift", "Semi Shift", Value::kSet, 7.0f, true},
        {"Rate Shift [%]", nullptr, Value::kSet, 0.0f, false},
        {"Dry Level [dB]", nullptr, Value::kSet, -90.0f, false},
        {"Wet Level [dB]", nullptr, Value::kSet, 0.0f, false},
    };
    // Shared by the low-pass and high-pass entries; the kHint row renames and exposes the cutoff
    // while keeping the plug-in's hinted starting value.
    const PortRow kFilterRows[] = {
        {"Cutoff Frequency (Hz)", "Cutoff", Value::kHint, 0.0f, true},
    };
    const PortRow kDisintegratorRows[] = {
        {"Probability", nullptr, Value::kSet, 0.5f, true},
        {"Multiplier", nullptr, Value::kHint, 0.0f, true},
    };
    const PortRow kChorusRows[] = {
        {"Delay (ms)", "delay", Value::kSet, 5.0f, true},
        {"Mod Frequency 1 (Hz)", "Frequency", Value::kSet, 0.25f, true, true, kHz},
        {"Mod Amplitude 1 (ms)", "Amplitude", Value::kSet, 1.0f, true},
    };
    // The gain port is named with a lower-case "db" here; a plug-in writing "dB" does not match.
    const PortRow kPhaserRows[] = {
        {"Input gain (db)", "gain", Value::kSet, 0.0f, false},
        {"Sections", nullptr, Value::kSet, 25.0f, false},
        {"Frequency", nullptr, Value::kSet, 2.0f, true},
        {"LFO frequency (Hz)", "LFO Freq", Value::kSet, 0.25f, true, true, kHz},
        {"Modulation gain", nullptr, Value::kSet, 1.0f, true},
        {"LFO waveform", nullptr, Value::kSet, 0.0f, false},
        {"Feedback gain", nullptr, Value::kSet, 0.0f, true},
        {"Output mix", nullptr, Value::kSet, 0.5f, false},
    };
    const PortRow kFlangerRows[] = {
        {"Frequency [Hz]", "Frequency", Value::kSet, 0.25f, true, true, kHz},
        {"L/R Phase Shift [deg]", "LR Phase", Value::kSet, 0.0f, false},
        {"Depth [%]", "Depth", Value::kSet, 50.0f, true},
        {"Delay [ms]", "Delay", Value::kSet, 2.0f, true},
        {"Contour [Hz]", "Contour", Value::kSet, 20.0f, false},
        {"Dry Level [dB]", "Dry", Value::kSet, -90.0f, false},
        {"Wet Level [dB]", "Wet", Value::kSet, 0.0f, false},
    };
    // Applied with unlisted ports exposed, so these rows serve only to hide the two gains; every
    // other control input stays visible.
    const PortRow kMoogLowPassRows[] = {
        {"Exp FM gain", nullptr, Value::kHint, 0.0f, false},
        {"Resonance gain", nullptr, Value::kHint, 0.0f, false},
    };
    const PortRow kMoogHighPassRows[] = {
        {"Exp FM gain", nullptr, Value::kHint, 0.0f, false},
    };
    const PortRow kVinylRows[] = {
        {"Wear", nullptr, Value::kSet, 0.0f, true},
    };
    const PortRow kValveRows[] = {
        {"Distortion level", "Level", Value::kSet, 0.0f, true},
        {"Distortion character", "Character", Value::kSet, 0.0f, true},
    };

    // label holds the address of an Effects label pointer, so that pointer is read only when
    // ApplyFreakTable compares labels.
    struct FreakTable
    {
        const char* const* label;
        Table table;
        bool onlyListedExposed;   // else every control input is exposed unless a row says no
    };

    // Searched in order; the first label match wins. onlyListedExposed true hides ports without a
    // row, false shows them.
    const FreakTable kFreakTables[] = {
        {&Effects::kReverseEchoName, MakeTable(kReflectorRows), true},
        {&Effects::kVibratoName, MakeTable(kVibratoRows), true},
        {&Effects::kPitchName, MakeTable(kPitchRows), true},
        {&Effects::kLowPassFilterName, MakeTable(kFilterRows), true},
        {&Effects::kHighPassFilterName, MakeTable(kFilterRows), true},
        {&Effects::kDisintegratorName, MakeTable(kDisintegratorRows), true},
        {&Effects::kChorusLabel, MakeTable(kChorusRows), true},
        {&Effects::kPhaserName, MakeTable(kPhaserRows), true},
        {&Effects::kFlangerName, MakeTable(kFlangerRows), true},
        {&Effects::kMoogLowPassName, MakeTable(kMoogLowPassRows), false},
        {&Effects::kMoogHighPassName, MakeTable(kMoogHighPassRows), false},
        {&Effects::kVinylName, MakeTable(kVinylRows), false},
        {&Effects::kValveName, MakeTable(kValveRows), false},
    };

    // Linear search for the first row with exactly this name. An empty table returns null without
    // reading its null rows pointer.
    const PortRow* FindRow(const Table& table, const std::string& port)
    {
        for (size_t i = 0; i < table.count; ++i)
        {
            if (port == table.rows[i].port)
                return &table.rows[i];
        }
        return nullptr;
    }

    // Applies the table to the control inputs in port order. `unlisted` says whether a
    // port without a row is exposed.
    void ApplyTable(LadspaFX& fx, const Table& table, bool unlisted)
    {
        // Visited ports keyed by descriptor name before any renaming, so a kFollows row names its
        // leader as the plug-in does. emplace keeps the first port for a repeated name.
        std::map<std::string, LadspaControlPort*> earlier;
        for (LadspaControlPort* port : fx.inputControlPorts)
        {
            // Kept because sName may be replaced below, while the map key must stay the descriptor
            // name.
            const std::string original = port->sName;
            const PortRow* row = FindRow(table, original);
            if (row == nullptr)
            {
                port->m_bExposed = unlisted;
            }
            else
            {
                if (row->displayName != nullptr)
                    port->sName = row->displayName;
                if (row->kind == Value::kSet)
                    port->fControlValue = row->value;
                else if (row->kind == Value::kFollows)
                {
                    // Example: when R/Haas Delay [ms] is visited, the map already holds L Delay
                    // [ms], and the right port is connected to that port's fControlValue.
                    const auto leader = earlier.find(row->follows);
                    if (leader != earlier.end())
                        fx.connectControlPort(port->m_nPortIndex, &leader->second->fControlValue);
                }
                port->m_bExposed = row->exposed;
                if (row->syncable)
                {
                    port->m_bTempoSyncable = true;
                    port->m_nSyncUnit = row->syncUnit;
                }
                if (row->restarts)
                    fx.restartOnChange(port->m_nPortIndex);
            }
            // Added only after the row is handled, so a port cannot follow itself.
            earlier.emplace(original, port);
        }
    }
}

// Bus 2 and numbers outside 0 to 4 fall to default and change nothing. The fixed buses hide every
// port their table does not list.
void EffectPortTables::ApplyBusTable(int bus, LadspaFX& fx)
{
    switch (bus)
    {
    case 0:
        ApplyTable(fx, MakeTable(kReverbRows), false);
        break;
    case 1:
        ApplyTable(fx, MakeTable(kEchoRows), false);
        break;
    case 3:
        ApplyTable(fx, MakeTable(kEqRows), false);
        break;
    case 4:
        ApplyTable(fx, MakeTable(kCompressorRows), false);
        break;
    default:
        break;
    }
}

void EffectPortTables::ApplyFreakTable(LadspaFX& fx)
{
    for (LadspaControlPort* port : fx.inputControlPorts)
        port->m_bExposed = false;
    const std::string& label = fx.getPluginLabel();
    for (const FreakTable& entry : kFreakTables)
    {
        if (label == *entry.label)
        {
            ApplyTable(fx, entry.table, !entry.onlyListedExposed);
            return;
        }
    }
    // No table for this label: an empty table exposes every control input, with names and values
    // left as loaded.
    ApplyTable(fx, Table{nullptr, 0}, true);
}
}
