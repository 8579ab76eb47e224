#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>

#include "kez/bonds/Bond.hpp"

namespace kez {

class FixedRateBond;

// A tranche of an asset-backed security over a fixed-rate bond that carries its flows. The tranche
// type decides its value: 0 the underlying's, 2 the underlying's less a liquidity discount, any
// other nothing. The distribution parameters and the simulation count are kept for callers only.
class ABSTranche : public virtual Bond {
public:
    // The underlying is shared, not copied; it must not be null.
    ABSTranche(int trancheType, int trancheCode, const boost::shared_ptr<FixedRateBond>& underlyingCashflow,
               const Date& settlementDate, double faceValue, const std::string& currency);
    ABSTranche(const ABSTranche& other);
    ~ABSTranche() override;

    const std::type_info& GetTypeInfo() const override;

    double AccruedInterest() override;
    Date NextCouponDate(int index) override;
    Date PreviousCouponDate() override;
    Frequency CouponFrequency() override;
    double forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                      const kez::DayCounter& dayCounter, bool closedForm) override;
    double forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                           const kez::DayCounter& dayCounter, const Date& startDate) override;
    double SimpleYield(double price, bool solve) override;
    ABSTranche* clone() const override;
    Schedule PaymentDates() override;
    std::vector<double> Payments() override;
    double Price(const YieldCurvePtr& curve) override;
    double Duration(const YieldCurvePtr& curve) override;
    double MDuration(const YieldCurvePtr& curve) override;
    Date MaturityDate() override;
    Date SettlementDate() override;
    double FaceValue() override;
    std::string Currency() override;
    double DirtyPrice(double yield) override;
    double CleanPrice(double yield) override;
    double ZSpread(double yield, const YieldCurvePtr& curve) override;

    void setLiquidityDiscount(double x) { m_liquidityDiscount = x; }
    void setDefaultRateDistribution(double first, double second) { m_defaultRateParameters = {first, second}; }
    void setRecoveryRateDistribution(double first, double second) { m_recoveryRateParameters = {first, second}; }
    void setMonteCarloSimulationCount(int n) { m_simulationCount = n; }

    int m_trancheType;
    int m_trancheCode;
    boost::shared_ptr<FixedRateBond> m_underlyingCashflow;
    Date m_settlementDate;
    double m_faceValue;
    std::string m_currency;
    double m_liquidityDiscount = 0.0;
    std::pair<double, double> m_defaultRateParameters{0.02, 0.005};
    std::pair<double, double> m_recoveryRateParameters{0.4, 0.1};
    int m_simulationCount = 10000;

private:
    bool worthless() const { return m_trancheType == 1; }
};

using ABSTranchePtr = boost::shared_ptr<ABSTranche>;

} // namespace kez
