#pragma once

#include "engine/core/engine/Object.h"

namespace D2Urod
{
    // The engine writes no song files; this writer is kept empty.
    class SongWriter : public Object
    {
    public:
        SongWriter() = default;
        ~SongWriter() override = default;
    };
}
