#pragma once

#include "desktop/shell/keys/AImageLampButton.h"

// The record key of the transport, with its lamp "Record".
class ARecordButton : public AImageLampButton
{
public:
    ARecordButton();
};
