#pragma once

#include "firmware/modes/song/properties/ASongPropertyHandler.h"

// A soft-key slot of song mode that shows a label and its formatter's text for 0 and carries
// no value of the song: every change of it fails with APropertyHandlerException.
class ASongNonProperty : public ASongPropertyHandler
{
public:
    ASongNonProperty(const char* name, Formatter formatter);
    ~ASongNonProperty() override;

    int Value(ASong*) const override { return 0; }
    bool Selectable() const override { return true; }
    // Nothing changes.
    virtual void Increment(ASong*, int) const {}
    virtual void Set(ASong*, float) const {}
    // The formatter's text for 0.
    virtual const char* FormattedValue(const ASong*) const;

    using ASongPropertyHandler::FormattedValue;
};
