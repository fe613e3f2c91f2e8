#pragma once

// The firmware's table of mode factories: every kind of mode and the controller class that
// plays it. The only place that knows every mode controller.
namespace AFirmwareModeTable
{
    // Fills AModeFactories; filling again changes nothing.
    void Fill();
}
