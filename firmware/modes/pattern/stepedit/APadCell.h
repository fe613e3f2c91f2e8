#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

#include <string>

// One row label of the step-edit grid's pad header: a small black pad carrying the pad's note
// name, its top or its bottom corners rounded. Copyable, for the table's prototype.
class APadCell : public AScreenWidget
{
public:
    enum PadDirection : int
    {
        kPadDirectionUp = 0,  // top corners rounded
        kPadDirectionDown = 1 // bottom corners rounded; any other value rounds nothing
    };

    APadCell();
    APadCell(const ARect& bounds, AScreenWidget* parent);
    ~APadCell() override;

    const std::string& Name() const { return fName; }
    void SetName(const char* name);
    PadDirection Direction() const { return fDirection; }
    void SetDirection(PadDirection direction);
    // The pad's body inside the cell.
    ARect Body() const;
    // Paints the outer pixels of one edge row pair of the body in the cell's background colour.
    void Round(ADisplay& display, const ARect& body, int outerY, int innerY);

    void Draw(ADisplay& display) override;

private:
    std::string fName;
    PadDirection fDirection = kPadDirectionUp;
};
