#pragma once

namespace D2Urod
{
    class LadspaFX;

    // What each bus does with the control ports of its plug-in: display names, starting
    // values, which ports the firmware sees, which follow the tempo, and which follow
    // another port.
    class EffectPortTables
    {
    public:
        // The table of bus 0, 1, 3 or 4; other buses change nothing.
        static void ApplyBusTable(int bus, LadspaFX& fx);
        // The extra-effect table for the instance's label; a label without a table
        // exposes every control input with its starting value.
        static void ApplyFreakTable(LadspaFX& fx);
    };
}
