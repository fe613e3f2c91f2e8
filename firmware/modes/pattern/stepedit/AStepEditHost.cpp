/*
 * Defines the host interface's virtual destructor out of line, defaulted.
 */
#include "firmware/modes/pattern/stepedit/AStepEditHost.h"

AStepEditHost::~AStepEditHost() = default;
