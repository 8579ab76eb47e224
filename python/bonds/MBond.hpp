#pragma once

// The Python-facing plain fixed-rate bond: MBondBase's methods under the name MBond.

#include <string>

#include "bonds/MBondBase.hpp"

namespace kez {

class MBond : public MBondBase {
public:
    // Settlement, maturity and issue (value) dates as texts; frequency and day counter as codes; bond
    // type 1 bullet, 2 discount, 3 fixed-rate. A maturity on or before settlement is refused.
    MBond(const std::string& settlementDate, const std::string& maturityDate, int frequency, double couponRate,
          int bondType, const std::string& issueDate, double issuePrice, int dayCounter);
    ~MBond();
};

} // namespace kez
