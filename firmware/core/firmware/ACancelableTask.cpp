/*
 * Defines the destructor of the cancelable-task base out of line.
 */
#include "firmware/core/firmware/ACancelableTask.h"

ACancelableTask::~ACancelableTask() = default;
