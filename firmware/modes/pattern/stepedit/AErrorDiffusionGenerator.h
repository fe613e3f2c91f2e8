#pragma once

namespace Utility
{
    // Spreads a fractional step over whole units: each call adds the fraction to the carried
    // error and answers base + 1 once the error exceeds 1 (then carried less 1), else base.
    template <class T>
    class AErrorDiffusionGenerator
    {
    public:
        AErrorDiffusionGenerator(T base, float fraction) : fBase(base), fFraction(fraction) {}

        T operator()()
        {
            fError += fFraction;
            if (fError > 1.0f)
            {
                fError -= 1.0f;
                return fBase + 1;
            }
            return fBase;
        }

    private:
        T fBase;
        float fFraction;
        float fError = 0.0f;
    };
}
