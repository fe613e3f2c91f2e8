#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace D2Urod
{
    class Sample;
}
class AScreenText;
class AScreenRect;

// The base of sample mode's four screens (audition, edit, trim, record): the header bar and
// the fixed set of setters through which the controller fills whichever screen is shown.
// Setters a screen has nothing for do nothing. The screens are passive views.
class ASampleScreen : public AScreen, public AScreenHeaderMixin
{
public:
    ASampleScreen();
    ~ASampleScreen() override;

    virtual void SetSampleName(const std::string& name) = 0;
    virtual void SetSampleCategory(const std::string& group) = 0;
    virtual void SetSampleLength(const std::string& length) = 0;
    virtual void SelectSample(bool on) = 0;
    virtual void SelectCategory(bool on) = 0;
    // Linear gains of the engine's master output.
    virtual void SetInputLevel(float rmsLeft, float rmsRight, float peakLeft, float peakRight);
    // Fractions 0 to 1.
    virtual void SetInputGain(float level);
    virtual void SetFreakSend(float level);
    virtual void SetDelaySend(float level);
    virtual void SetVerbSend(float level);
    virtual void SetTimeAvailable(const std::string& time);
    virtual void SetTimeAvailableLevel(float level);
    virtual void SetSample(boost::shared_ptr<D2Urod::Sample> sample);
    virtual void UpdateTrimPoints();
    virtual void SetViewMode(int mode);
    virtual void SetTrimPoints(const std::string& start, const std::string& end);
    virtual void SetLoopPoints(unsigned long start, unsigned long end);

protected:
    // Text settings in one call: pixel size, text colour, erase (and its colour), 3-D look.
    static void Style(AScreenText& text, int pixels, int textColor, bool erase, int eraseColor, bool look3d);
    static void Style(AScreenRect& rect, int color, bool look3d);
};
