#pragma once

#include "firmware/lcd/screens/ASelectableFieldsScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"

#include <string>

class ADisplay;
class ARect;

// The base of the effects mode's two screens (audition and edit): both show the preset's name,
// its effect and whether the bus is on, under the effects mode's header. Passive views: the
// effects mode fills them and handles their clicks.
class AEffectPresetScreen : public ASelectableFieldsScreen, public AScreenHeaderMixin
{
public:
    // "<empty>": the effect name until one is set.
    static const std::string kDefaultEffectName;

    AEffectPresetScreen();
    ~AEffectPresetScreen() override;

    virtual void SetEffectPresetName(const std::string& name) = 0;
    virtual void SetEffectName(const std::string& name) = 0;
    // The bus label (upper-cased on the screen) and its state; also sets the title.
    virtual void SetEffectOn(const std::string& busName, bool on) = 0;
    virtual void SelectEffectPresetName(bool selected) = 0;
    virtual void SelectEffectName(bool selected) = 0;

    // A one-pixel dark edge along the bottom and right of the rectangle.
    void DrawShadow(ADisplay& display, const ARect& rect) const;
};
