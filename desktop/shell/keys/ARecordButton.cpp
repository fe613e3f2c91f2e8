#include "desktop/shell/keys/ARecordButton.h"

ARecordButton::ARecordButton() : AImageLampButton("record button", "Record", "rec", "REC", 72, 73, Placement::kStretched)
{
}
