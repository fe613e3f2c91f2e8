/*
 * Defines the out-of-line virtual destructor of this cancelable-task base class.
 */
#include "firmware/core/ACancelableTask.h"

ACancelableTask::~ACancelableTask() = default;
