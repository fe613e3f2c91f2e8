#include "desktop/shell/keys/APlayButton.h"

APlayButton::APlayButton() : AImageLampButton("play button", "Play", "play", "PLAY", 67, 73, Placement::kStretched)
{
}
