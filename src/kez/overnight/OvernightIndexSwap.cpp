/*
 * Values a swap of a fixed rate against compounded overnight rates. Both legs walk the same
 * schedules: period i accrues from calculation date i to i + 1 and pays on payment date i + 1, and
 * it is dropped when that payment lies before m_valueDate. Price subtracts the floating leg from
 * the fixed one, while FairValue divides the floating leg by a fixed leg taken at rate 1. Periods
 * that began before settlement can be compounded day by day from stored fixings and curve
 * forwards. FloatLegPrice also replaces m_overnightRates, which Report shows when rates are kept.
 */
#include "kez/overnight/OvernightIndexSwap.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kez/core/Error.hpp"
#include "kez/core/Rounding.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/time/MUtilsDates.hpp"

namespace kez {

namespace {

// Registration happens as a side effect of initializing this constant. The deepCopy entry goes
// through the copy constructor, so what that constructor shares between swaps is shared by these
// copies too.
const bool kOisRowRegistered = [] {
    CalibrationSet::SwapRow<OvernightIndexSwap> row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<OvernightIndexSwap>(i); };
    row.asInstrument = [](const OvernightIndexSwapPtr& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const OvernightIndexSwapPtr& s) {
        return CalibrationInstrumentPtr(boost::make_shared<OvernightIndexSwap>(*s));
    };
    CalibrationSet::RegisterOvernightIndexSwapRow(row);
    return true;
}();

} // namespace

// The swap starts with a calendar of its own because FloatLegPrice dereferences the pointer when
// it steps from one business day to the next.
OvernightIndexSwap::OvernightIndexSwap() : m_businessDayCalendar(new Calendar()) {}

// Members are listed by hand, so a new one must be added here. fromMap loads through a copy made
// by this constructor, and a forgotten member would fall back to its default on every such load.
// The calendar is copied as a pointer: both swaps then refer to the same Calendar object.
OvernightIndexSwap::OvernightIndexSwap(const OvernightIndexSwap& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), GeneralSwap(other),
      m_notional(other.m_notional), m_fixedRate(other.m_fixedRate), m_baseDates(other.m_baseDates),
      m_paymentDates(other.m_paymentDates), m_settlementDate(other.m_settlementDate),
      m_valueDate(other.m_valueDate), m_dayCount(other.m_dayCount),
      m_businessDayCalendar(other.m_businessDayCalendar), m_adjusterRule(other.m_adjusterRule),
      m_historicalFixings(other.m_historicalFixings), m_pastFixingsInterpMethod(other.m_pastFixingsInterpMethod),
      m_priceWithHistoricalFixings(other.m_priceWithHistoricalFixings), m_overnightRates(other.m_overnightRates),
      m_keepOvernightRates(other.m_keepOvernightRates), m_roundingRule(other.m_roundingRule),
      m_roundingRuleFinalRate(other.m_roundingRuleFinalRate), m_computedRates(other.m_computedRates),
      m_pastFixings(other.m_pastFixings) {}

OvernightIndexSwap::~OvernightIndexSwap() = default;

const std::type_info& OvernightIndexSwap::GetTypeInfo() const { return typeid(*this); }

std::string OvernightIndexSwap::className(bool shortForm) const {
    return shortForm ? "OvernightIndexSwap" : "class kez::OvernightIndexSwap";
}

// The legs index both schedules with the same i + 1, so unequal lengths would read past the
// shorter one. Two dates are the minimum because they make one period; the first payment date is
// not used as a payment.
void OvernightIndexSwap::checkSchedules(const char* function) const {
    const std::size_t n = m_baseDates.Size();
    if (n != m_paymentDates.Size())
        KEZ_FAIL_IN(function, "The calculation schedule (", n, " dates) and the payment schedule (",
                    m_paymentDates.Size(), " dates) of the overnight index swap differ in length");
    if (n < 2) KEZ_FAIL_IN(function, "The overnight index swap needs at least two schedule dates, it has ", n);
}

Date OvernightIndexSwap::StartDate() {
    if (m_baseDates.Size() == 0) KEZ_FAIL("The overnight index swap has no calculation dates");
    return m_baseDates.Dates().front();
}

Date OvernightIndexSwap::EndDate() {
    if (m_baseDates.Size() == 0) KEZ_FAIL("The overnight index swap has no calculation dates");
    return m_baseDates.Dates().back();
}

Date OvernightIndexSwap::BaseLegMaturity() {
    if (m_paymentDates.Size() == 0) KEZ_FAIL("The overnight index swap has no payment dates");
    return m_paymentDates.Dates().back();
}

Date OvernightIndexSwap::TermLegMaturity() { return BaseLegMaturity(); }

// Estimation needs the curve up to the last calculation date, discounting up to the last payment
// date. If the final period ends on 15 June and pays on 17 June, estimation alone gives 15 June
// and any discounting flag gives 17 June. The third flag is not read.
Date OvernightIndexSwap::LastRelevantDate(bool baseEstimation, bool baseDiscount, bool, bool termDiscount) {
    if (!baseEstimation && !baseDiscount && !termDiscount)
        KEZ_FAIL_IN("kez::OvernightIndexSwap::LastRelevantDate",
                    "Can't retrieve a last relevant date for an OIS if no curve is being bootstrapped.");
    Date last(1, 1, 1901);
    if (baseDiscount) last = std::max(last, BaseLegMaturity());
    if (baseEstimation) last = std::max(last, EndDate());
    if (termDiscount) last = std::max(last, BaseLegMaturity());
    return last;
}

// Both legs discount to this same date, which keeps their difference meaningful: the discount
// curve's reference date when m_bValueAtRefDate is set, the settlement date otherwise.
Date OvernightIndexSwap::discountingDate(const YieldCurve& discount) const {
    return m_bValueAtRefDate ? discount.m_referenceDate : m_settlementDate;
}

double OvernightIndexSwap::fixedLeg(const YieldCurve& discount, double rate) const {
    checkSchedules("kez::OvernightIndexSwap::FixedLegPrice");
    const Date R = discountingDate(discount);
    const std::vector<Date>& d = m_baseDates.Dates();
    const std::vector<Date>& pay = m_paymentDates.Dates();
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        // The comparison is strict, so a payment falling on the value date itself still counts.
        if (pay[i + 1] < m_valueDate) continue;
        sum += m_notional * rate * m_dayCount.YearFraction(d[i], d[i + 1]) * discount.DiscountFactor(R, pay[i + 1]);
    }
    return sum;
}

double OvernightIndexSwap::FixedLegPrice(const YieldCurve& discount) const { return fixedLeg(discount, m_fixedRate); }

double OvernightIndexSwap::HistoricalFixing(const Date& date) const {
    static const char* const kWhere = "kez::OvernightIndexSwap::FloatLegPrice";
    double fixing;
    // The date whose stored fixing the value comes from.
    Date source = date;
    const auto found = m_historicalFixings.find(date);
    if (found != m_historicalFixings.end()) {
        fixing = found->second;
    } else {
        if (m_pastFixingsInterpMethod == PASTFIX_NONE)
            KEZ_FAIL_IN(kWhere, "Missing historical overnight fixing for ", date.ToISOString());
        Date lower, upper;
        BitsAndPieces::MapNeighbours(m_historicalFixings, date, lower, upper);
        if (m_pastFixingsInterpMethod == PASTFIX_LINEAR && lower != upper) {
            const double p = m_historicalFixings.at(lower);
            const double q = m_historicalFixings.at(upper);
            // A NaN would pass the comparison with kMissingFixing below, so it is caught here,
            // where the neighbour at fault can still be named. The lower date is named when both
            // are NaN.
            if (std::isnan(p) || std::isnan(q))
                KEZ_FAIL_IN(kWhere, "The historical overnight fixing for ", (std::isnan(p) ? lower : upper).ToISOString(),
                            " is not a number");
            if (upper - lower <= 0 || date - lower <= 0)
                KEZ_FAIL_IN(kWhere, "Invalid fixing date bounds for historicalFixings");
            // Linear by calendar days: with 0.04 stored on the 3rd and 0.05 on the 8th, the 5th
            // gets 0.04 + 0.01 * 2 / 5 = 0.044.
            fixing = p + (q - p) * static_cast<double>(date - lower) / static_cast<double>(upper - lower);
            // A missing neighbour makes the filled value meaningless.
            if (p == kMissingFixing || q == kMissingFixing) fixing = kMissingFixing;
        } else {
            // Reached by the fill methods other than PASTFIX_LINEAR, and by that one when both
            // neighbours are the same date. The lower neighbour's fixing is taken unchanged, and
            // source is moved to it so that the finite check reports the date that holds the bad
            // value.
            const auto earlier = m_historicalFixings.find(lower);
            if (earlier == m_historicalFixings.end())
                KEZ_FAIL_IN(kWhere, "Missing historical overnight fixing for ", lower.ToISOString());
            fixing = earlier->second;
            source = lower;
        }
    }
    // kMissingFixing is a finite double and would pass the isfinite test, so it needs a test of
    // its own.
    if (fixing == kMissingFixing)
        KEZ_FAIL_IN(kWhere, "Could not retrieve historical fixing for ", date.ToISOString());
    if (!std::isfinite(fixing))
        KEZ_FAIL_IN(kWhere, "The historical overnight fixing for ", source.ToISOString(), " is not a finite rate: ",
                    fixing);
    return fixing;
}

namespace {

// Guards the kept overnight rates of every swap: a swap priced from several threads at once
// gathers each call's rates apart and installs them under this lock.
std::mutex& overnightRatesMutex() {
    // A function-local static is constructed on first use, and the language guarantees that
    // concurrent first calls construct it once.
    static std::mutex mutex;
    return mutex;
}

} // namespace

double OvernightIndexSwap::FloatLegPrice(const YieldCurve& estimation, const YieldCurve& discount) {
    checkSchedules("kez::OvernightIndexSwap::FloatLegPrice");
    // A pricing leaves behind the rates of its own days when they are to be kept, none otherwise;
    // the map is only read and written under the lock, and cleared only when it holds something.
    std::map<Date, double> kept;
    {
        const std::lock_guard<std::mutex> lock(overnightRatesMutex());
        if (!m_overnightRates.empty()) m_overnightRates.clear();
    }
    const Date R = discountingDate(discount);
    const std::vector<Date>& d = m_baseDates.Dates();
    const std::vector<Date>& pay = m_paymentDates.Dates();
    const Date& curveStart = estimation.m_referenceDate;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        if (pay[i + 1] < m_valueDate) continue;
        const Date& start = d[i];
        const Date& end = d[i + 1];
        double F;
        // Day-by-day compounding is used for periods that began before settlement, and only when
        // m_priceWithHistoricalFixings is set. Other periods take the curve's growth over the
        // whole period, which needs no fixings.
        if (start < m_settlementDate && m_priceWithHistoricalFixings) {
            double P = 1.0;
            F = 0.0;
            if (start < end) {
                Date day = start;
                while (day < end) {
                    const Date next = m_businessDayCalendar->AddBusinessDays(day, 1);
                    // The last step is cut at the period end so that no interest accrues beyond
                    // it. The forward rate below is still taken over the full day-to-next span.
                    const Date accrualEnd = next > end ? end : next;
                    const double a = m_dayCount.YearFraction(day, accrualEnd);
                    // The curve's own reference date still uses a fixing; forwards begin on the
                    // day after it. A Friday rate accrues over the weekend, as next is then Monday
                    // and a covers three days.
                    const double r = day > curveStart ? estimation.ForwardRate(day, next, m_dayCount, false, NoFrequency)
                                                      : HistoricalFixing(day);
                    P *= 1.0 + r * a;
                    if (m_keepOvernightRates) kept[day] = r;
                    day = next;
                }
                F = P - 1.0;
            }
        } else {
            // Growth implied by discounting: a factor of 0.99 over the period gives 1 / 0.99 - 1,
            // about 0.0101.
            F = 1.0 / estimation.DiscountFactor(start, end) - 1.0;
        }
        const double tau = m_dayCount.YearFraction(start, end);
        // The growth is turned into a yearly rate so that the final rounding applies to the rate
        // and not to the amount; the sum below multiplies by tau again. Rounding type 0 leaves the
        // rate as computed.
        double rate = F / tau;
        if (m_roundingRuleFinalRate.type != 0)
            rate = roundByType(rate, m_roundingRuleFinalRate.type, m_roundingRuleFinalRate.precision);
        sum += tau * m_notional * rate * discount.DiscountFactor(R, pay[i + 1]);
    }
    // With nothing kept, the map stays as it was cleared at the start. When several calls overlap,
    // the map ends up with the rates of whichever call installs last, not a mixture.
    if (!kept.empty()) {
        const std::lock_guard<std::mutex> lock(overnightRatesMutex());
        m_overnightRates = std::move(kept);
    }
    return sum;
}

namespace {

[[noreturn]] void failCurveType(const char* function, const char* type) {
    KEZ_FAIL_IN(function, "Cannot convert generic curve to curve type '", type, "'");
}

} // namespace

// The null checks and the schedule check stand before the try block so that their specific
// messages reach the caller. Failures inside it are replaced by a string literal, so a handler has
// to catch const char*; a std::exception handler does not match it.
double OvernightIndexSwap::Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    static const char* const kWhere = "kez::OvernightIndexSwap::Price";
    for (const Curve* c : {&c1, &c2, &c3, &c4})
        if (!*c) failCurveType(kWhere, "class kez::YieldCurve");
    // Terms that cannot be priced at all are named rather than hidden behind the generic text.
    checkSchedules(kWhere);
    try {
        return FixedLegPrice(*c4) - FloatLegPrice(*c1, *c2);
    } catch (...) {
        throw "Error: overnight index swap could not be priced";
    }
}

double OvernightIndexSwap::NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) {
    return Price(c1, c2, c3, c4, scale);
}

// Positions matter: Price on a curve set reads entries 1, 2 and 3 as the fixed-leg discount, the
// estimation and the floating-leg discount curve. The blank entries hold the unused places.
std::vector<std::string> OvernightIndexSwap::ValuationCurveKeys() {
    return {"", GetAttribute("yc_basedisc"), GetAttribute("yc_termest"), GetAttribute("yc_termdisc"), "", ""};
}

double OvernightIndexSwap::Price(const CurveSet& curveSet) {
    const std::vector<std::string> keys = ValuationCurveKeys();
    if (keys[1].empty() || keys[2].empty() || keys[3].empty())
        throw "Error: Not all required valuation curves have been set for overnight swap object";
    if (!curveSet) KEZ_FAIL("No market curve set was given to price the overnight index swap");
    const Curve discount = curveSet->GetCurve(keys[1]);
    const Curve estimation = curveSet->GetCurve(keys[2]);
    const Curve termDiscount = curveSet->GetCurve(keys[3]);
    return FixedLegPrice(*discount) - FloatLegPrice(*estimation, *termDiscount);
}

double OvernightIndexSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    static const char* const kWhere = "kez::OvernightIndexSwap::FairValue";
    if (!boost::dynamic_pointer_cast<OvernightRateCurve>(c1)) failCurveType(kWhere, "class kez::OvernightRateCurve");
    for (const Curve* c : {&c2, &c3, &c4})
        if (!*c) failCurveType(kWhere, "class kez::YieldCurve");
    // The fixed leg is proportional to its rate, so dividing by its value at 1.0 gives the rate
    // that balances the legs: a floating leg of 9,900 over an annuity of 247,500 gives 0.04.
    const double annuity = fixedLeg(*c4, 1.0);
    if (annuity == 0.0)
        KEZ_FAIL_IN(kWhere, "The overnight index swap has no fixed-leg annuity: every period is paid before the "
                            "value date ", m_valueDate.ToISOString(), " or accrues nothing");
    return FloatLegPrice(*c1, *c2) / annuity;
}

ReportTable OvernightIndexSwap::Report() const {
    ReportTable table;
    std::vector<Any> calc, pay;
    for (const Date& d : m_baseDates.Dates()) calc.emplace_back(d);
    for (const Date& d : m_paymentDates.Dates()) pay.emplace_back(d);
    table["1 - Calc Dates"] = std::move(calc);
    table["2 - Pay Dates"] = std::move(pay);
    // Both columns are filled in one pass over the map, so entry i of the dates belongs to entry i
    // of the rates. They hold what the latest pricing kept, or what was loaded, and are empty if
    // there is nothing.
    if (m_keepOvernightRates) {
        std::vector<Any> dates, rates;
        for (const auto& [date, rate] : m_overnightRates) {
            dates.emplace_back(date);
            rates.emplace_back(rate);
        }
        table["3 - Overnight dates"] = std::move(dates);
        table["4 - Overnight rates"] = std::move(rates);
    }
    return table;
}

} // namespace kez
