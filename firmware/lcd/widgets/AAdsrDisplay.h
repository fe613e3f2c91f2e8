#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

// Plots an amplitude envelope as five straight segments: attack, decay, the sustain plateau
// (always a quarter of the width), release, and the rest of the baseline. Attack, decay and
// release are fractions of a quarter of the width, sustain a fraction of the height; values are
// used as given, also outside 0 to 1.
class AAdsrDisplay : public AScreenWidget
{
public:
    AAdsrDisplay(const ARect& bounds, AScreenWidget* parent);
    ~AAdsrDisplay() override;

    void SetAttack(float attack);
    void SetDecay(float decay);
    void SetSustain(float sustain);
    void SetRelease(float release);

    float Attack() const { return fAttack; }
    float Decay() const { return fDecay; }
    float Sustain() const { return fSustain; }
    float Release() const { return fRelease; }

    // The six corners of the plot for the current bounds and values.
    void Points(APoint (&points)[6]) const;

    void Draw(ADisplay& display) override;

private:
    float fAttack = 0.25f;
    float fDecay = 0.25f;
    float fSustain = 0.5f;
    float fRelease = 0.25f;
};
