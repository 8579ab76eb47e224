// The fixed-rate bond on curves: its value, discount factors and cash-flow table.
#include "kez/bonds/FixedRateBond.hpp"

#include <stdexcept>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/Indexation.hpp"
#include "kez/bonds/ShiftedDiscounting.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

// Expected recovery: for each schedule period, 40% of face times the probability of default in
// that period, discounted from the period's end back to the first schedule date. With face 100,
// default probability 0.01 and factor 0.97, a period adds 0.388. A schedule with fewer than two
// dates gives 0.
double FixedRateBond::recoveryValue(const ShiftedDiscounting& discount, const CreditCurve& creditCurve) const {
    if (hasMatured()) return 0.0;
    const std::vector<Date>& t = m_paymentSchedule.Dates();
    double sum = 0.0;
    for (std::size_t i = 1; i < t.size(); ++i)
        sum += discount.DiscountFactor(t[0], t[i]) * m_faceValue * 0.4 * creditCurve.DefaultProbability(t[i - 1], t[i]);
    return sum;
}

// A matured bond returns 0 before the curves are looked at, so it needs neither. A missing credit
// curve means no default risk and hence no recovery, but a missing discount curve is an error.
double FixedRateBond::RecoveryValue(const YieldCurvePtr& discountCurve, const boost::shared_ptr<CreditCurve>& creditCurve) {
    if (hasMatured()) return 0.0;
    if (!discountCurve) throw "No yield curve to price cash flow strip.";
    if (!creditCurve) return 0.0;
    return recoveryValue(ShiftedDiscounting(*discountCurve, m_ZeroRateSpread), *creditCurve);
}

// Values the unindexed bond as seen from settlement. A null credit curve means survival 1 and no
// recovery leg.
double FixedRateBond::curveValue(const CreditCurve* creditCurve, const YieldCurve& discountCurve) const {
    if (hasMatured()) return 0.0;
    // The bond's spread shifts the zero rates it discounts with; the curve itself is only read,
    // so it keeps its own spread whatever happens here.
    const ShiftedDiscounting discount(discountCurve, m_ZeroRateSpread);
    const double survival = creditCurve ? creditCurve->NoDefaultProbability(m_settlement) : 1.0;
    const double flows = m_interestCashFlows.Price(discountCurve, m_ZeroRateSpread, creditCurve, &m_redemptionCashFlow) +
                         extraFlowsValue(discountCurve, m_ZeroRateSpread, creditCurve);
    // Dividing by the discount factor and survival to settlement restates the flows' value as of
    // that date: flows worth 98 with factor 0.98 and survival 1 give 100. Recovery is added after
    // the division because its factors already start at the schedule's first date.
    double value = flows / (discount.DiscountFactor(m_settlement) * survival);
    if (creditCurve) value += recoveryValue(discount, *creditCurve);
    // In the ex-interest period the next coupon does not go to the buyer, so its value at
    // settlement is taken out. The size tests guard the reads of date 1 and flow 0.
    if (m_isExInterestDays && m_paymentSchedule.Size() > 1 && !m_interestCashFlows.Empty())
        value -= discount.DiscountFactor(m_settlement, m_paymentSchedule.Dates()[1]) * m_interestCashFlows[0].GetAmount();
    return value;
}

double FixedRateBond::CurveValue(const boost::shared_ptr<CreditCurve>& creditCurve, const YieldCurvePtr& discountCurve,
                                 const boost::shared_ptr<IndexationArguments>& indexArguments) {
    if (hasMatured()) return 0.0;
    if (!discountCurve) throw "No yield curve to price cash flow strip.";
    if (m_indexations.empty()) return curveValue(creditCurve.get(), *discountCurve);
    return indexedCurveValue(creditCurve.get(), *discountCurve, indexArguments);
}

// Not const, because the indexed path can write the report members. Passing null arguments makes
// that path use a copy of the rule's own.
double FixedRateBond::valueOn(const CreditCurve* creditCurve, const YieldCurve& discountCurve) {
    return m_indexations.empty() ? curveValue(creditCurve, discountCurve)
                                 : indexedCurveValue(creditCurve, discountCurve, nullptr);
}

// Finds the indexed capital, per 100 of face, that has built up by the bond's current period. The
// rule's arguments are cloned before being changed, but firstRule itself is passed on as it is, so
// callers give a copy of a stored rule.
double FixedRateBond::capitalValueAtSettlement(Indexation& firstRule, double& lastRate) const {
    if (hasMatured()) return 0.0;
    if (m_firstCouponDate.IsNull()) KEZ_FAIL("CPI indexation needs the bond's first coupon date");
    if (m_unadjustedEndSchedule.Dates().empty()) throw std::out_of_range("invalid vector subscript");
    if (!firstRule.m_arguments) KEZ_FAIL("Invalid arguments type for CPI indexation");
    const Period p(m_frequency);
    const Calendar calendar = m_calendar ? *m_calendar : Calendar();
    // Steps back one coupon period from the first coupon to find where indexation begins:
    // half-yearly coupons first paid in July start in January. The schedule then runs to the first
    // unadjusted end date, not to maturity.
    const Date start = calendar.Advance(m_firstCouponDate, Period(-p.length(), p.units()), m_EndToEnd, false);
    const Schedule periods(start, m_unadjustedEndSchedule.Dates().front(), m_frequency, calendar, Actual, false, false,
                           false, false, false, false, Date(), false);
    const boost::shared_ptr<IndexationArguments> arguments = firstRule.m_arguments->clone();
    auto* cpi = dynamic_cast<CPIIndexationArguments*>(arguments.get());
    if (!cpi) KEZ_FAIL("Invalid arguments type for CPI indexation");
    cpi->Init(periods);
    cpi->m_scale = 50.0;
    // A schedule of five dates has four periods and gives flow number 3, the last period counted
    // from zero.
    cpi->m_flowNumber = static_cast<std::uint64_t>(periods.Size()) - 2;
    return firstRule.CapitalValue(lastRate, *arguments);
}

// Works on a clone so that this const query leaves the stored rule untouched; the last rate is
// dropped. Without a first rule the result is 0.
double FixedRateBond::IndexedCapitalValue() const {
    if (m_indexations.empty() || !m_indexations.front()) return 0.0;
    double lastRate = 0.0;
    const boost::shared_ptr<Indexation> first = m_indexations.front()->clone();
    return capitalValueAtSettlement(*first, lastRate);
}

// Scales the coupons and redemption by a running capital K, then values them as curveValue does
// its flows. Redemption is appended last, and the code below relies on that position. When
// reporting is on, the index figures behind each flow are kept in members.
double FixedRateBond::indexedCurveValue(const CreditCurve* creditCurve, const YieldCurve& discountCurve,
                                        boost::shared_ptr<IndexationArguments> arguments) {
    if (hasMatured()) return 0.0;
    std::vector<DatedAmount> flows;
    for (std::size_t i = 0; i < m_interestCashFlows.Size(); ++i)
        flows.push_back(m_interestCashFlows[i]);
    flows.push_back(m_redemptionCashFlow);
    const std::size_t n = flows.size();
    // A const-friendly lookup that throws on a missing key, where operator[] would insert a zero
    // or empty entry into the rule's records.
    const auto recorded = [](const auto& map, const char* key) {
        const auto it = map.find(key);
        if (it == map.end()) throw std::out_of_range("invalid map<K, T> key");
        return it->second;
    };
    for (std::size_t j = 0; j < m_indexations.size(); ++j) {
        if (!m_indexations[j]) KEZ_FAIL("Invalid arguments type for CPI indexation");
        // Rules and arguments are worked on as copies: indexing records into the rule and moves the
        // arguments' flow number.
        const boost::shared_ptr<Indexation> rule = m_indexations[j]->clone();
        // Filled at most once: later rules in the loop go on with the arguments taken here.
        if (!arguments) {
            if (!rule->m_arguments) KEZ_FAIL("Invalid arguments type for CPI indexation");
            arguments = rule->m_arguments->clone();
        }
        auto* cpi = dynamic_cast<CPIIndexationArguments*>(arguments.get());
        if (!cpi) KEZ_FAIL("Invalid arguments type for CPI indexation");
        double rho = 0.0;
        // For the first rule, the same object computes the starting capital, so whatever that
        // records is there when the report reads the rule's maps for flow 0.
        const boost::shared_ptr<Indexation> first = j == 0 ? rule : m_indexations.front()->clone();
        double K = capitalValueAtSettlement(*first, rho);
        if (m_indexationToObjectReport) {
            m_indexationResults.resize(n);
            m_indexPrevCpi.resize(n);
            m_indexNextCpi.resize(n);
            m_indexPrevFixingDates.resize(n);
            m_indexNextFixingDates.resize(n);
            m_indexedFlows.resize(n);
            m_indexedCapital.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The flow is scaled before K grows, so it carries the capital of its own period. With
            // K = 102 a coupon of 2 becomes 2.04; a rate of 0.5 then lifts K to 102.51 for the
            // next flow.
            flows[i] = DatedAmount(flows[i].GetDate(), flows[i].GetAmount() * K / 100.0);
            if (m_indexationToObjectReport) {
                m_indexationResults[i] = rho;
                m_indexPrevCpi[i] = recorded(rule->m_lastValues, "prevCPI");
                m_indexNextCpi[i] = recorded(rule->m_lastValues, "nextCPI");
                m_indexPrevFixingDates[i] = recorded(rule->m_lastFixingDates, "prevCPI");
                m_indexNextFixingDates[i] = recorded(rule->m_lastFixingDates, "nextCPI");
                m_indexedFlows[i] = flows[i].GetAmount();
                m_indexedCapital[i] = K * m_faceValue / 100.0;
            }
            cpi->m_flowNumber = i + 1;
            cpi->m_scale = 50.0;
            // The last coupon and the redemption share one K, so no step is taken between them or
            // after. With four coupons n is 5, K moves after flows 0, 1 and 2, and flows 3 and 4
            // use the same value.
            if (i + 2 < n) {
                rho = rule->DoIndex(*arguments);
                K *= 1.0 + rho / 100.0;
                if (cpi->m_round) K = roundIndexation(K, cpi->m_roundingDigits);
            }
        }
    }
    CashFlowStrip indexed;
    // Leaves out the redemption, which goes to Price separately; adding it here too would count it
    // twice.
    for (std::size_t i = 0; i + 1 < n; ++i)
        indexed.Add(flows[i]);
    const ShiftedDiscounting discount(discountCurve, m_ZeroRateSpread);
    const double survival = creditCurve ? creditCurve->NoDefaultProbability(m_settlement) : 1.0;
    const double value = indexed.Price(discountCurve, m_ZeroRateSpread, creditCurve, &flows.back()) +
                         extraFlowsValue(discountCurve, m_ZeroRateSpread, creditCurve);
    double result = value / (discount.DiscountFactor(m_settlement) * survival);
    if (creditCurve) result += recoveryValue(discount, *creditCurve);
    if (m_isExInterestDays && m_paymentSchedule.Size() > 1 && !m_interestCashFlows.Empty())
        result -= discount.DiscountFactor(m_settlement, m_paymentSchedule.Dates()[1]) * m_interestCashFlows[0].GetAmount();
    return result;
}

// The plain bond has no extra flows. Both value routines add this result before dividing by the
// factor to settlement, so an amount returned here must be on the same basis as the strip's price.
double FixedRateBond::extraFlowsValue(const YieldCurve&, double, const CreditCurve*) const { return 0.0; }

// Takes the unindexed value even when the bond has indexation rules, which lets it stay const.
double FixedRateBond::priceOn(const YieldCurve& curve) const { return curveValue(nullptr, curve); }

double FixedRateBond::Price(const YieldCurvePtr& curve) {
    if (hasMatured() || !curve) return 0.0;
    return valueOn(nullptr, *curve);
}

double FixedRateBond::Price(const YieldCurve& curve) {
    // Tested before hasMatured, so a bond settling on its maturity date is worth 100 here whatever
    // that call answers.
    if (m_settlement == m_maturity) return 100.0;
    if (hasMatured()) return 0.0;
    return valueOn(nullptr, curve);
}

// Hands out the dates, amounts and shift so a caller can do the discounting itself. It returns
// false for bonds whose price is not a plain discounted sum: settled at maturity, matured or
// indexed. Use flows only when the result is true.
bool FixedRateBond::PlainDiscountedFlows(const Date& curveReference, DiscountedFlows& flows) const {
    flows = DiscountedFlows();
    if (m_settlement == m_maturity || hasMatured() || !m_indexations.empty()) return false;
    if (!m_interestCashFlows.DiscountedFlowsFrom(curveReference, &m_redemptionCashFlow, flows.dates, flows.amounts))
        return false;
    flows.settlement = m_settlement;
    flows.shift = m_ZeroRateSpread;
    // This is the same condition as in curveValue and has to change together with it, or the two
    // ways of pricing would disagree on the next coupon.
    flows.exCoupon = m_isExInterestDays && m_paymentSchedule.Size() > 1 && !m_interestCashFlows.Empty();
    if (flows.exCoupon) {
        flows.exDate = m_paymentSchedule.Dates()[1];
        flows.exAmount = m_interestCashFlows[0].GetAmount();
    }
    return true;
}

// Only the first curve is used; the other curves and the number have no effect on the price.
double FixedRateBond::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) {
    if (m_settlement == m_maturity) return 100.0;
    if (hasMatured() || !c0) return 0.0;
    return valueOn(nullptr, *c0);
}

double FixedRateBond::DiscountedPV(const YieldCurvePtr& curve) { return Price(curve); }

// The pricing error a curve solver drives to zero: a model price of 101.2 against a target of
// 100.9 gives 0.3. FixedRateBondCurveData sets the target m_dirtyPriceForNewton when it builds the
// bond. From maturity on it is 0, so such a bond puts no demand on the curve.
double FixedRateBond::NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) {
    if (m_settlement >= m_maturity) return 0.0;
    return Price(c1, c2, c3, c4, scale) - m_dirtyPriceForNewton;
}

std::vector<double> FixedRateBond::DiscountFactors() {
    if (hasMatured()) return {};
    if (!m_discountCurve) KEZ_FAIL("No discount curve: call CashFlows first");
    // Called to bring m_paymentDates up to date before the loop reads it; the return value is not
    // needed. The factors run from settlement and come from the curve alone, without
    // m_ZeroRateSpread.
    PaymentDates();
    // Always from the curve held now: a table on new curves shows the new curves' factors.
    m_discountFactors.clear();
    for (const Date& d : m_paymentDates)
        m_discountFactors.push_back(m_discountCurve->DiscountFactor(m_settlement, d));
    return m_discountFactors;
}

std::vector<double> FixedRateBond::FlowPresentValues() {
    if (hasMatured()) return {};
    m_flowAmounts = Payments();
    m_discountFactors = DiscountFactors();
    m_flowPresentValues.clear();
    // Pairs amounts and factors by position and stops at the shorter list.
    for (std::size_t i = 0; i < m_flowAmounts.size() && i < m_discountFactors.size(); ++i)
        m_flowPresentValues.push_back(m_discountFactors[i] * m_flowAmounts[i]);
    return m_flowPresentValues;
}

// Builds one row per payment under a title row. A null first curve gives an empty table and leaves
// the held curves as they were.
CashFlowTable FixedRateBond::CashFlows(const Curve& curve, const Curve& secondCurve) {
    CashFlowTable table;
    if (!curve) return table;
    // Both curves are stored before the columns are computed, since DiscountFactors, and
    // FlowPresentValues through it, read m_discountCurve. Without a second curve, the first one
    // also discounts.
    m_cashFlowCurve = curve;
    m_discountCurve = secondCurve ? secondCurve : curve;
    const std::vector<Date> dates = PaymentDates().Dates();
    const std::vector<Date> starts = AccrualStartDates();
    const std::vector<Date> ends = AccrualEndDates();
    const std::vector<int> days = AccrDays();
    const std::vector<double> fractions = AccrYearFrac();
    const std::vector<double> rates = PeriodRates();
    const std::vector<double> amounts = Payments();
    const std::vector<double> factors = DiscountFactors();
    const std::vector<double> values = FlowPresentValues();
    table.rows.push_back({{"CashFlows", 0.0}, {"FIXED", 0.0}});
    auto serial = [](const Date& d) { return static_cast<double>(d.SerialNumber()); };
    // The payment dates set the number of rows; at() throws if another column is shorter, so
    // values are never read past a column's end.
    for (std::size_t i = 0; i < dates.size(); ++i) {
        table.rows.push_back({{"Payment", serial(dates[i])},
                              {"Accrual_Start", serial(starts.at(i))},
                              {"Accrual_End", serial(ends.at(i))},
                              {"Days", static_cast<double>(days.at(i))},
                              {"Year_Frac", fractions.at(i)},
                              {"Rate", rates.at(i)},
                              {"Payment", amounts.at(i)},
                              {"DF", factors.at(i)},
                              {"PV", values.at(i)}});
    }
    return table;
}

} // namespace kez
