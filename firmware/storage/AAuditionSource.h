#pragma once

#include <boost/shared_ptr.hpp>

namespace D2Urod
{
class Instrument;
}

// What a mode offers the browsing it opens as its child for auditioning the selected sample:
// the instrument a copy of which plays it. A parent without it auditions nothing.
class AAuditionSource
{
public:
    // Empty when there is no instrument to play through.
    virtual boost::shared_ptr<D2Urod::Instrument> AuditionInstrument() const = 0;

protected:
    ~AAuditionSource() = default;
};
