#include "firmware/modes/system/export/AExportTarget.h"

AExportTarget::~AExportTarget() = default;
