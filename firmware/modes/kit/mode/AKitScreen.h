#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"

#include <cstdint>
#include <string>

// The base of kit mode's LCD screens (edit, audition, keyspan): a full screen with the header
// bar, and the one interface through which kit mode shows the kit's name, the current pad and
// the bank, moves the selection to an information field and gives the fields their LCD
// identifiers. A screen shows the fields it has and ignores the rest.
//
// Field identifiers (and kit mode's field indices): -5 kit name, -4 pad name, -3 sample name,
// -2 category, -1 layer.
class AKitScreen : public AScreen, public AScreenHeaderMixin
{
public:
    AKitScreen();
    ~AKitScreen() override;

    virtual void SetKitName(const std::string& name) = 0;
    // The pad's name, its current layer's sample category and name (drawn as unavailable when
    // the file cannot be loaded) and the layer number counted from 1.
    virtual void SetPadInfo(const std::string& padName, const std::string& category, const std::string& sampleName,
                            bool sampleAvailable, const std::string& layer) = 0;
    // The bank counted from 1; nothing here.
    virtual void SetBank(int bank);
    virtual void SelectKitName(bool selected) = 0;
    virtual void SelectPadName(bool selected) = 0;
    virtual void SelectCategory(bool selected) = 0;
    virtual void SelectSampleName(bool selected) = 0;
    virtual void SelectLayer(bool selected) = 0;
    // The fields' LCD identifiers; nothing here.
    virtual void SetKitNameIdentifier(int32_t identifier);
    virtual void SetPadNameIdentifier(int32_t identifier);
    virtual void SetCategoryIdentifier(int32_t identifier);
    virtual void SetSampleNameIdentifer(int32_t identifier);
    virtual void SetLayerIdentifier(int32_t identifier);
};
