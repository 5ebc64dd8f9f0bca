#pragma once

#include "engine/PassDriver.h"
#include "engine/PhaseOrder.h"

// The plain passes: one for each size of the plan, each reading everything the map does not
// hold as copied, in file order, cut into the pieces of the plan's geometry at its size. They
// end early once a pass has read everything it tried.
class PlainPasses final : public PhaseOrder {
public:
    explicit PlainPasses(PassDriver& driver) : m_driver(driver) {}

    int PassTotal() const override { return m_driver.Geometry().LastLevel() + 1; }
    bool Run() override;

private:
    PassDriver& m_driver;
};
