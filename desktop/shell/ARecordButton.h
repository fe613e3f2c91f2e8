#pragma once

#include "desktop/shell/AImageLampButton.h"

// The record key of the transport, with its lamp "Record".
class ARecordButton : public AImageLampButton
{
public:
    ARecordButton();
};
