/*
 * Out-of-line virtual destructor of the base class that jobs poll for cancellation.
 */
#include "firmware/core/events/ACancelableTask.h"

ACancelableTask::~ACancelableTask() = default;
