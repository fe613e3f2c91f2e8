/*
 * Converts between a fraction and a handler's field value along field = scale × fraction^exponent,
 * with ToFraction inverting ToField. Example: scale 100, exponent 2, fraction 0.5 gives 25, and 25
 * gives ratio 0.25, which raised to 0.5 is 0.5 again.
 */
#include "firmware/modes/model/kit/APowerCurve.h"

#include <cmath>

float APowerCurve::ToField(float fraction, float scale, float exponent)
{
    if (!(fraction > 0.0f))
        return 0.0f;
    return static_cast<float>(static_cast<double>(scale) *
                              std::pow(static_cast<double>(fraction), static_cast<double>(exponent)));
}

float APowerCurve::ToFraction(float field, float scale, float exponent)
{
    if (!(field > 0.0f) || scale == 0.0f || exponent == 0.0f)
        return 0.0f;
    const float ratio = field / scale;
    const float inverse = 1.0f / exponent;
    // A negative scale makes the ratio negative. That ratio answers 0 instead of reaching pow.
    if (!(ratio > 0.0f))
        return 0.0f;
    return static_cast<float>(std::pow(static_cast<double>(ratio), static_cast<double>(inverse)));
}
