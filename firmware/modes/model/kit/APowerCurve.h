#pragma once

// The power curve of the scaled kit handlers: field = scale × fraction^exponent.
class APowerCurve
{
public:
    // scale × fraction^exponent, in double precision; a fraction at or below 0 (or NaN) gives 0.
    static float ToField(float fraction, float scale, float exponent);
    // (field ÷ scale)^(1 ÷ exponent); 0 for a field at or below 0, a zero scale or exponent, or NaN.
    static float ToFraction(float field, float scale, float exponent);
};
