#pragma once

// How a kit's pads are laid out in banks, shared by kit mode and the autochop dialog.
namespace KitBanks
{
    // The number of pad banks of a kit.
    constexpr int kBanksPerKit = 8;
}
