#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/bonds/CreditDefaultSwapLegs.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

class CreditCurve;
class YieldCurve;

// A single-name credit default swap with premium dates on the 20th of March, June, September and
// December. Convention 0 starts premium in the quarter after the trade and values by Simpson's
// rule; convention 1 starts at the next quarter date and values exactly.
class CreditDefaultSwap : public CalibrationInstrument, public virtual GeneralSwap {
public:
    // Zeros, quarterly, Following; no legs until something builds them.
    CreditDefaultSwap();
    CreditDefaultSwap(double notional, const Date& tradeDate, const Date& maturityDate, const Date& valuationDate,
                      double spread, double recoveryRate, const boost::shared_ptr<Calendar>& calendar,
                      const kez::DayCounter& dayCounter, int convention, const std::string& name);
    // Shares the legs of the source swap.
    CreditDefaultSwap(const CreditDefaultSwap& other);
    ~CreditDefaultSwap() override;

    // A copy with legs of its own, so that bumping one swap leaves the other as it was.
    boost::shared_ptr<CreditDefaultSwap> CloneWithLegs() const;

    // Protection minus premium, from the protection buyer's side, accrued premium not deducted.
    double Price(const boost::shared_ptr<CreditCurve>& credit, const boost::shared_ptr<YieldCurve>& discount) const;
    using PriceableObject::Price;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    void Bump(double size) override;
    Date EndDate() override;
    std::string Label() override;
    double Quote() override;
    using CalibrationInstrument::Quote;
    std::string RiskType() override;
    boost::shared_ptr<CalibrationInstrument> clone() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override;
    Date TermLegLastRateEndDate() override;

    double m_notional = 0.0;
    Date m_tradeDate;
    Date m_maturityDate;
    Date m_valuationDate;
    double m_spread = 0.0;
    double m_recoveryRate = 0.0;
    kez::DayCounter m_dayCounter;
    boost::shared_ptr<Calendar> m_calendar;
    int m_cdsConvention = 0;
    double m_accruedPremium = 0.0;
    std::string m_name;
    Frequency m_frequency = Quarterly;
    DateAdjusterRule m_rollRule = Following;
    Schedule m_paymentSchedule;
    Schedule m_accrualStartSchedule;
    Schedule m_accrualEndSchedule;
    boost::shared_ptr<CreditDefaultSwapFeeLeg> m_feeLeg;
    boost::shared_ptr<CreditDefaultSwapContingentLeg> m_contingentLeg;

    // The first premium date of a trade under a convention (0 or 1).
    static Date FirstPremiumDate(const Date& tradeDate, int convention);
};

using CreditDefaultSwapPtr = boost::shared_ptr<CreditDefaultSwap>;

// A swap of convention 1 valued again and again on a credit curve whose dates stay put while its
// survival probabilities move (the trial hazard rates of a bootstrap): the grid, its discount
// factors and both legs' terms are read once. Price values through it as well.
class CreditDefaultSwapRevaluation {
public:
    CreditDefaultSwapRevaluation(const CreditDefaultSwap& cds, const CreditCurve& credit, const YieldCurve& discount);
    // Price(credit, discount) on the curve as it stands. Survival at the grid dates up to keptUpTo
    // is taken from the last call (the null date reads every date again).
    double Value(const CreditCurve& credit, const Date& keptUpTo = Date());

private:
    const CreditDefaultSwap& m_cds;
    CreditDefaultSwapGrid m_grid;
    CreditDefaultSwapExactTerms m_terms;
    // Set while the survival read on construction has not been used yet.
    bool m_fresh = true;
};

} // namespace kez
