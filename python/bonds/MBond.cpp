#include "MBond.hpp"

#include <stdexcept>

#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"
#include "kez/time/DayCounter.hpp"

KEZ_TYPE_NAME(kez::FixedRateBond, "class kez::FixedRateBond")

namespace kez {

MBond::MBond(const std::string& settlementDate, const std::string& maturityDate, int frequency, double couponRate,
             int bondType, const std::string& issueDate, double issuePrice, int dayCounter) {
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date issue(issueDate);
    const Date maturity(maturityDate);
    const Date settlement(settlementDate);
    // The core bond takes a matured bond quietly; a wrapper of one would answer nothing useful.
    if (settlement >= maturity)
        KEZ_FAIL_IN("MBond::MBond", "Bond has matured. Settlement: ", settlement, " >= to maturity: ", maturity, ".");
    m_bond.reset(new FixedRateBond(settlement, maturity, static_cast<Frequency>(frequency), couponRate,
                                   static_cast<BondCouponType>(bondType), issue, issuePrice, counter));
}

// The registration goes first, so that the handle is refused before the bond is freed.
MBond::~MBond() { m_registration.reset(); }

FixedRateBond& MBond::bond() {
    if (!m_bond) throw std::runtime_error("MBond: m_instance is null");
    return *m_bond;
}

double MBond::DirtyPriceFromYieldCHN(double yield, bool periodic) {
    return bond().dirtyPriceFromYieldCHN(yield, periodic, 0, true);
}

double MBond::DurationCHN(double yield) { return bond().DurationCHN(yield); }

double MBond::MDurationCHN(double yield) { return bond().MDurationCHN(yield); }

double MBond::PVBPCHN(double yield) { return bond().PVBPCHN(yield); }

const char* MBond::NextCouponDate() {
    FixedRateBond& b = bond();
    // The payment schedule may open with the settlement date itself, which is no coupon to come.
    const Date settlement = b.SettlementDate();
    const Schedule payments = b.PaymentDates();
    for (const Date& date : payments.Dates())
        if (date > settlement) return GlobHandler::instance().fillStr2k(date.ToISOString());
    throw std::runtime_error("MBond::NextCouponDate: the bond has no coupon after its settlement date");
}

const char* MBond::PaymentDates() {
    const Schedule payments = bond().PaymentDates();
    return GlobHandler::instance().fillStr10k(StaticParse::vecDateToJson(payments.Dates()));
}

const char* MBond::Payments() { return GlobHandler::instance().fillStr10k(StaticParse::vecDoubleToJson(bond().Payments())); }

double MBond::TimeToMaturity() {
    FixedRateBond& b = bond();
    return b.m_dayCounter.YearFraction(b.SettlementDate(), b.MaturityDate());
}

void* MBond::getHandler() { return handOutTracked<FixedRateBond>(m_registration, m_bond.get()); }

} // namespace kez
