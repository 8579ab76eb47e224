#pragma once

// The Python-facing plain fixed-rate bond. Its handle (getHandler) is recorded as FixedRateBond
// until the wrapper goes.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class FixedRateBond;

class MBond {
public:
    // Settlement, maturity and issue (value) dates as texts; frequency and day counter as codes; bond
    // type 1 bullet, 2 discount, 3 fixed-rate. A maturity on or before settlement is refused.
    MBond(const std::string& settlementDate, const std::string& maturityDate, int frequency, double couponRate,
          int bondType, const std::string& issueDate, double issuePrice, int dayCounter);
    ~MBond();
    MBond(const MBond&) = delete;
    MBond& operator=(const MBond&) = delete;

    // Dirty price per 100 under the CHN yield convention (periodic: compounding per coupon period).
    double DirtyPriceFromYieldCHN(double yield, bool periodic);
    double DurationCHN(double yield);
    double MDurationCHN(double yield);
    double PVBPCHN(double yield);
    // The next coupon date as "YYYY-MM-DD".
    const char* NextCouponDate();
    // JSON array of the payment dates ("YYYY/MM/DD").
    const char* PaymentDates();
    // JSON array of the payment amounts.
    const char* Payments();
    // Years from settlement to maturity under the bond's day counter.
    double TimeToMaturity();

    // The bond's handle, recorded as FixedRateBond.
    void* getHandler();

private:
    FixedRateBond& bond();

    std::unique_ptr<FixedRateBond> m_bond;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
