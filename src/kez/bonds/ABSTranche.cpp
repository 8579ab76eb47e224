#include "kez/bonds/ABSTranche.hpp"

#include <stdexcept>

#include "kez/bonds/FixedRateBond.hpp"

namespace kez {

ABSTranche::ABSTranche(int trancheType, int trancheCode, const boost::shared_ptr<FixedRateBond>& underlyingCashflow,
                       const Date& settlementDate, double faceValue, const std::string& currency)
    : m_trancheType(trancheType), m_trancheCode(trancheCode), m_underlyingCashflow(underlyingCashflow),
      m_settlementDate(settlementDate), m_faceValue(faceValue), m_currency(currency) {
    if (!m_underlyingCashflow) throw std::runtime_error("ABSTranche: underlyingCashflow cannot be null");
}

ABSTranche::ABSTranche(const ABSTranche& other) = default;
ABSTranche::~ABSTranche() = default;

const std::type_info& ABSTranche::GetTypeInfo() const { return typeid(*this); }

double ABSTranche::AccruedInterest() { return m_underlyingCashflow->AccruedInterest(); }
Date ABSTranche::NextCouponDate(int index) { return m_underlyingCashflow->NextCouponDate(index); }
Date ABSTranche::PreviousCouponDate() { return m_underlyingCashflow->PreviousCouponDate(); }
Frequency ABSTranche::CouponFrequency() { return m_underlyingCashflow->CouponFrequency(); }

double ABSTranche::forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                              const kez::DayCounter& dayCounter, bool closedForm) {
    return m_underlyingCashflow->forwardDirtyPriceFromYield(yield, forwardDate, rate, dayCounter, closedForm);
}

double ABSTranche::forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                                   const kez::DayCounter& dayCounter, const Date& startDate) {
    return m_underlyingCashflow->forwardDirtyPriceFromDirtyPrice(dirtyPrice, forwardDate, rate, dayCounter, startDate);
}

double ABSTranche::SimpleYield(double price, bool solve) { return m_underlyingCashflow->SimpleYield(price, solve); }

ABSTranche* ABSTranche::clone() const { return new ABSTranche(*this); }

Schedule ABSTranche::PaymentDates() { return m_underlyingCashflow->PaymentDates(); }
std::vector<double> ABSTranche::Payments() { return m_underlyingCashflow->Payments(); }

double ABSTranche::Price(const YieldCurvePtr& curve) {
    if (!curve) return 0.0;
    if (m_trancheType == 0) return m_underlyingCashflow->Price(curve);
    if (m_trancheType == 2) return (1.0 - m_liquidityDiscount) * m_underlyingCashflow->Price(curve);
    return 0.0;
}

double ABSTranche::Duration(const YieldCurvePtr& curve) {
    return !curve || worthless() ? 0.0 : m_underlyingCashflow->Duration(curve);
}

double ABSTranche::MDuration(const YieldCurvePtr& curve) {
    return !curve || worthless() ? 0.0 : m_underlyingCashflow->MDuration(curve);
}

Date ABSTranche::MaturityDate() { return m_underlyingCashflow->MaturityDate(); }
Date ABSTranche::SettlementDate() { return m_settlementDate; }
double ABSTranche::FaceValue() { return m_faceValue; }
std::string ABSTranche::Currency() { return m_currency; }

double ABSTranche::DirtyPrice(double yield) { return worthless() ? 0.0 : m_underlyingCashflow->DirtyPrice(yield); }
double ABSTranche::CleanPrice(double yield) { return worthless() ? 0.0 : m_underlyingCashflow->CleanPrice(yield); }

double ABSTranche::ZSpread(double yield, const YieldCurvePtr& curve) {
    return !curve || worthless() ? 0.0 : m_underlyingCashflow->ZSpread(yield, curve);
}

} // namespace kez
