/*
 * Values an autocallable note with knock-in and knock-out observation days by simulating daily
 * paths, on a GPU kernel or on CPU threads. The dated constructor turns two observation schedules
 * into day offsets and hands them to the offset constructor, where the terms are checked. Each
 * price then runs through priceWith, which takes spot, rate, volatility and a shift of the
 * valuation day as arguments, so most sensitivities are differences of repricings on one object.
 * The implied-term searches instead build a trial note per guess, and a root is returned only
 * after it has been priced again and compared with the target.
 */
#include "kez/engines/AutoCall.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCallPay.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

// Each CPU pricing starts again from this one seed, so a bumped price and its base share their
// random draws and their difference reflects the bump rather than fresh sampling noise.
constexpr std::uint32_t kAutoCallSeed = 1835156588U;
constexpr const char* kAutoCallConstructor = "kez::AutoCall::AutoCall";

// Re-bases offsets to a valuation lying shift days later and drops those that are no longer ahead.
// Offsets {1, 30, 60} become {29, 59} for a shift of 1 and {2, 31, 61} for a shift of -1.
std::vector<int> shiftedDays(const std::vector<int>& days, int shift) {
    std::vector<int> out;
    out.reserve(days.size());
    for (int d : days)
        if (d - shift >= 1) out.push_back(d - shift);
    return out;
}

// Offsets are calendar days, not business days, in the order of the schedule. GenerateSchedule
// keeps only dates later than the valuation date, so its schedules give offsets of at least 1.
std::vector<int> daysAfter(const Schedule& schedule, const Date& valuationDate) {
    std::vector<int> days;
    for (const Date& d : schedule.Dates()) days.push_back(d.SerialNumber() - valuationDate.SerialNumber());
    return days;
}

// An expiry equal to the valuation date already counts as matured, so a returned count is at least
// 1. GenerateSchedule calls this for the check alone and ignores the count.
int autoCallDaysBetween(const Date& valuationDate, const Date& expiryDate) {
    if (!(valuationDate < expiryDate))
        KEZ_FAIL_IN("kez::AutoCall::GenerateSchedule", "Has matured. Valuation Date: ", valuationDate,
                    " should < to expiry: ", expiryDate, ".");
    return expiryDate.SerialNumber() - valuationDate.SerialNumber();
}

// snprintf bounds the text to the buffer, so a number needing more than 63 characters is cut
// rather than written past the end.
std::string fixed2(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%03.2f", x);
    return buffer;
}

// The snowball payoff that also writes one trace line per path; copies (one per worker) share the
// stream and the lock, so lines of different workers never mix within a line.
class TracingAutoCallPay {
public:
    // Only addresses are kept, so the payoff, both day lists, the stream and the lock must outlive
    // this object and its copies. In priceWith they are set up before the run starts and stay
    // alive until it returns.
    TracingAutoCallPay(const AutoCallPay& payoff, double start, double knockInPrice, double knockOutPrice,
                       const std::vector<int>& inDays, const std::vector<int>& outDays, int D, std::ostream* out,
                       std::mutex* lock)
        : m_payoff(&payoff), m_start(start), m_knockInPrice(knockInPrice), m_knockOutPrice(knockOutPrice), m_inDays(&inDays),
          m_outDays(&outDays), m_D(D), m_out(out), m_lock(lock) {}

    // The value returned is the wrapped payoff's own; everything else here feeds the trace line,
    // so tracing leaves the price as it is. Needs count of at least 1, since the mean divides by
    // it and the last level is read.
    double PathValue(const double* levels, int count) const {
        const double value = m_payoff->PathValue(levels, count);
        const ArrayPath<double> path{levels, count, m_start};
        // Sorting works on a copy because the barrier tests and the closing level below still need
        // the levels in day order.
        std::vector<double> sorted(levels, levels + count);
        std::sort(sorted.begin(), sorted.end());
        double sum = 0.0;
        for (double x : sorted) sum += x;
        const double mean = sum / count;
        double squares = 0.0;
        for (double x : sorted) squares += (x - mean) * (x - mean);
        // The divisor is count, not count - 1: this is the variance of the path's own levels, not
        // a sample estimate.
        const double variance = squares / count;
        // An even count averages the two middle levels: with 4 levels half is 2, so entries 1 and
        // 2 of the sorted copy are used.
        const std::size_t half = sorted.size() / 2;
        const double median = sorted.size() % 2 ? sorted[half] : 0.5 * (sorted[half - 1] + sorted[half]);
        const char* event = "No";
        // With no barrier event the line reports the level of the last day, D.
        int day = m_D;
        // Knock-out is looked for first and hides a knock-in, even an earlier one. With barriers
        // 75 and 103, a path observed at 74 on day 20 and at 104 on day 60 is reported as "Out" on
        // day 60. A level equal to the barrier counts as a hit.
        for (int d : *m_outDays)
            if (path.Level(d) >= m_knockOutPrice) {
                event = "Out";
                day = d;
                break;
            }
        // The first letter tells whether the label is still "No"; "Out" skips the knock-in scan.
        if (event[0] == 'N')
            for (int d : *m_inDays)
                if (path.Level(d) <= m_knockInPrice) {
                    event = "In";
                    day = d;
                    break;
                }
        std::string line = "Spot," + fixed2(mean) + ", " + fixed2(median) + ", " + fixed2(std::sqrt(variance)) +
                           ", " + fixed2(variance) + ", " + fixed2(sorted.back()) + ", " + fixed2(sorted.front()) +
                           ", " + fixed2(levels[count - 1]) + "," + event + "," + fixed2(path.Level(day)) + "," +
                           std::to_string(day) + "," + fixed2(value) + "\n";
        // The text is finished before the lock is taken, so workers wait for one another only
        // while a line is written.
        const std::lock_guard<std::mutex> guard(*m_lock);
        *m_out << line;
        return value;
    }

private:
    const AutoCallPay* m_payoff;
    double m_start;
    double m_knockInPrice;
    double m_knockOutPrice;
    const std::vector<int>* m_inDays;
    const std::vector<int>* m_outDays;
    int m_D;
    std::ostream* m_out;
    std::mutex* m_lock;
};

// The codes are those of priceWithTerm: 1 and 2 are barriers, 3 and 4 coupons. checkedRoot relies
// on the barriers having the lowest codes.
const char* termName(int term) {
    switch (term) {
    case 1: return "knock-in price";
    case 2: return "knock-out price";
    case 3: return "no-touch coupon";
    default: return "knock-out coupon";
    }
}

} // namespace

// Builds the observation dates twice, with arguments that differ in a single flag, reconciles the
// two lists and keeps the dates still ahead of the valuation. The result depends on the valuation
// date only through that last filter, so moving the valuation leaves the remaining dates where
// they were.
Schedule AutoCall::GenerateSchedule(const Date& valuationDate, const Date& expiryDate, Frequency frequency,
                                    const Calendar& calendar, const Date& firstObservationDate,
                                    DateAdjusterRule rollRule, bool endOfMonth) {
    constexpr const char* kFunction = "kez::AutoCall::GenerateSchedule";
    (void)autoCallDaysBetween(valuationDate, expiryDate);
    // These frequencies step in days or weeks, so a month-end convention has nothing to act on and
    // is switched off.
    if (frequency == Daily || frequency == Fourweekly || frequency == Biweekly || frequency == Weekly)
        endOfMonth = false;
    if (!(Period(frequency).length() > 0)) KEZ_FAIL_IN(kFunction, "Frequency must be greater than zero.");
    const Schedule longStub(firstObservationDate, expiryDate, frequency, calendar, rollRule, endOfMonth, true, true,
                            false, true, true, Date(), false);
    const Schedule shortStub(firstObservationDate, expiryDate, frequency, calendar, rollRule, endOfMonth, false,
                             true, false, true, true, Date(), false);
    std::vector<Date> dates = shortStub.Dates();
    // When the flag changes the number of dates, the second list gives up its last one: 13 dates
    // against 12 leaves 12. Equal counts keep the list whole, and an empty list is never popped.
    if (dates.size() != longStub.Dates().size() && !dates.empty()) dates.pop_back();
    std::vector<Date> after;
    // The comparison is strict: an observation on the valuation date counts as past. Offset 0
    // would be refused by the offset constructor.
    for (const Date& d : dates)
        if (d > valuationDate) after.push_back(d);
    return Schedule(after);
}

// Reduces both schedules to offsets and delegates, so a dated note meets the same checks as one
// given by offsets. An observation date rolled beyond the expiry gets an offset above the days to
// expiry and is refused there.
AutoCall::AutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                   double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate,
                   double knockInLeverage, double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency,
                   const Date& firstKnockOutDate, double noTouchCoupon, double vol, double accRate, double dividend,
                   int productType, double faceValue, const Calendar& calendar, DateAdjusterRule rollRule,
                   bool endOfMonth, bool flag1, bool flag2, const DayCounter& dayCounter, int numSimulations,
                   double extraCoupon)
    : AutoCall(observationPrice, buySell, knockInPrice,
               daysAfter(GenerateSchedule(valuationDate, expiryDate, knockInFrequency, calendar, firstKnockInDate,
                                          rollRule, endOfMonth),
                         valuationDate),
               knockInLeverage, knockOutPrice, knockOutCoupon,
               daysAfter(GenerateSchedule(valuationDate, expiryDate, knockOutFrequency, calendar, firstKnockOutDate,
                                          rollRule, endOfMonth),
                         valuationDate),
               noTouchCoupon, vol, accRate, dividend, productType, faceValue, autoCallDaysBetween(valuationDate, expiryDate),
               numSimulations, extraCoupon) {
    // Makes Theta move real dates instead of shifting offsets.
    m_dated = true;
    m_valuationDate = valuationDate;
    m_expiryDate = expiryDate;
    m_knockInFrequency = knockInFrequency;
    m_firstKnockInDate = firstKnockInDate;
    m_knockOutFrequency = knockOutFrequency;
    m_firstKnockOutDate = firstKnockOutDate;
    m_calendar = calendar;
    m_rollRule = rollRule;
    m_endOfMonth = endOfMonth;
    m_flag1 = flag1;
    m_flag2 = flag2;
    m_dayCounter = dayCounter;
    // Generated a second time because the delegated constructor keeps only offsets. The arguments
    // must stay the same as in the initialiser above, or the reported schedules would no longer
    // match the days that are priced.
    m_knockInSchedule = GenerateSchedule(valuationDate, expiryDate, knockInFrequency, calendar, firstKnockInDate,
                                         rollRule, endOfMonth);
    m_knockOutSchedule = GenerateSchedule(valuationDate, expiryDate, knockOutFrequency, calendar, firstKnockOutDate,
                                          rollRule, endOfMonth);
}

// An empty schedule raises an error instead of being returned. That is the case for a note built
// from offsets, which has no dates to report.
Schedule AutoCall::KnockInObservationSchedule() const {
    if (m_knockInSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::AutoCall::KnockInObservationSchedule", "Schedule not generated!");
    return m_knockInSchedule;
}

Schedule AutoCall::KnockOutObservationSchedule() const {
    if (m_knockOutSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::AutoCall::KnockOutObservationSchedule", "Schedule not generated!");
    return m_knockOutSchedule;
}

// Both constructors end here, and so does each trial note of the implied searches. The first check
// negates a chain of comparisons, so a NaN among those terms fails it just as a zero does.
AutoCall::AutoCall(double observationPrice, int buySell, double knockInPrice, std::vector<int> knockInDays,
                   double knockInLeverage, double knockOutPrice, double knockOutCoupon, std::vector<int> knockOutDays,
                   double noTouchCoupon, double vol, double accRate, double dividend, int productType,
                   double faceValue, int daysToExpiry, int numSimulations, double extraCoupon)
    : m_observationPrice(observationPrice), m_buySell(buySell), m_knockInPrice(knockInPrice),
      m_knockInDays(std::move(knockInDays)), m_knockInLeverage(knockInLeverage), m_knockOutPrice(knockOutPrice),
      m_knockOutCoupon(knockOutCoupon), m_knockOutDays(std::move(knockOutDays)), m_noTouchCoupon(noTouchCoupon),
      m_vol(vol), m_accRate(accRate), m_dividend(dividend), m_productType(productType), m_faceValue(faceValue),
      m_daysToExpiry(daysToExpiry), m_numSimulations(numSimulations), m_extraCoupon(extraCoupon) {
    // A dividend of 0 is an ordinary market; only a negative or NaN one is refused.
    if (!(m_observationPrice > 0.0 && m_knockInPrice > 0.0 && m_knockInLeverage > 0.0 && m_knockOutPrice > 0.0 &&
          m_knockOutCoupon > 0.0 && m_dividend >= 0.0))
        KEZ_FAIL_IN(kAutoCallConstructor, "spot, stike, konckin out price and leverage should greater than zero!");
    // A negative volatility would draw the same paths as its absolute value.
    if (m_vol < 0.0) KEZ_FAIL_IN(kAutoCallConstructor, "volatility must be >= 0, not ", m_vol);
    if (m_productType < 1 || m_productType > 6)
        KEZ_FAIL_IN(kAutoCallConstructor, "product type must lie in 1..6, not ", m_productType);
    // The path takes one step per calendar day, so the days to expiry are also the number of steps
    // and share the simulator's limit.
    if (m_daysToExpiry < 1 || m_daysToExpiry > mc::kMaxSteps)
        KEZ_FAIL_IN(kAutoCallConstructor, "days to expiry must lie in 1..", mc::kMaxSteps, ", not ", m_daysToExpiry);
    // Offsets must fall on a simulated day: for a 365-day note 1 and 365 pass, while 0 and 366 are
    // refused.
    for (const std::vector<int>* days : {&m_knockInDays, &m_knockOutDays})
        for (int d : *days)
            if (d < 1 || d > m_daysToExpiry)
                KEZ_FAIL_IN(kAutoCallConstructor, "observation days must lie in 1..", m_daysToExpiry, ", not ", d);
}

double AutoCall::Price(int mode) const { return priceWith(m_observationPrice, m_accRate, m_vol, 0, mode); }

// The one route to a price. Mode -1 takes the GPU if allowed and present, else CPU threads; 0 is
// one thread, 1 CPU threads, 2 the GPU and 3 the emulated kernel; other values run on one thread.
// A positive shift moves the valuation later, which shortens the path and both day lists together.
// The arguments do not pass through the constructor's checks again.
double AutoCall::priceWith(double spot, double accRate, double vol, int shift, int mode) const {
    const int D = m_daysToExpiry - shift;
    // A one-day note shifted by 1 has no day left and ends here, so the undated Theta needs at
    // least two days to expiry.
    if (D < 1) KEZ_FAIL("Has matured: ", D, " days to expiry");
    const std::vector<int> inDays = shiftedDays(m_knockInDays, shift);
    const std::vector<int> outDays = shiftedDays(m_knockOutDays, shift);
    // Tested before the list lengths, so mode 2 without a GPU is an error even when the lists
    // would have gone to the CPU anyway.
    if (mode == 2 && !HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
    // The record holds at most kGpuMaxDays offsets per list. Longer lists fall through to the CPU
    // branch, whatever the mode.
    const bool fits = static_cast<int>(inDays.size()) <= kGpuMaxDays && static_cast<int>(outDays.size()) <= kGpuMaxDays;
    const bool gpu = fits && (mode == 2 || mode == 3 || (mode == -1 && mc::DefaultModeMayUseGpu() && HasCudaDevice()));
    double value = 0.0;
    if (gpu) {
        // One record per thread is reused between pricings, so concurrent callers do not overwrite
        // each other. The reset that follows clears the offsets left by an earlier, longer list.
        static thread_local AutoCallGpuParams record;
        record = AutoCallGpuParams{};
        record.accRate = static_cast<float>(accRate);
        record.dividend = static_cast<float>(m_dividend);
        record.knockInPrice = static_cast<float>(m_knockInPrice);
        record.knockInLeverage = static_cast<float>(m_knockInLeverage);
        record.knockOutPrice = static_cast<float>(m_knockOutPrice);
        record.knockOutCoupon = static_cast<float>(m_knockOutCoupon);
        record.noTouchCoupon = static_cast<float>(m_noTouchCoupon);
        record.productType = m_productType;
        // The payoff receives the bumped spot here and in the CPU branch, so a spot bump moves the
        // start of the path and this reference level together, while the barriers stay at their
        // absolute levels.
        record.observationPrice = static_cast<float>(spot);
        record.daysToExpiry = D;
        record.lowerCoupon = static_cast<float>(m_extraCoupon);
        record.knockInCount = static_cast<int>(inDays.size());
        record.knockOutCount = static_cast<int>(outDays.size());
        for (std::size_t i = 0; i < inDays.size(); ++i) record.knockInDays[i] = inDays[i];
        for (std::size_t i = 0; i < outDays.size(); ++i) record.knockOutDays[i] = outDays[i];
        // The same drift as the CPU paths: rate less dividend.
        const cmc::GBM_GPU gbm{static_cast<float>(std::exp((accRate - m_dividend - 0.5 * vol * vol) / 365.0)),
                               static_cast<float>(vol * 0.05234239225902137)};
        // The factors in gbm are for one day. With rate 0.03, dividend 0 and volatility 0.2 the
        // drift factor is exp((0.03 - 0.02) / 365), about 1.0000274, and the daily volatility is
        // about 0.01047.
        value = PriceAutoCallOnGpu(m_deviceAccumulator, m_numSimulations, record, gbm, 1.0, spot, D,
                                   mode == 3 ? GpuBackend::Emulated : GpuBackend::Device);
    } else {
        const AutoCallPay payoff(accRate, m_knockInPrice, inDays, m_knockOutPrice, outDays, m_knockOutCoupon,
                                 m_noTouchCoupon, m_extraCoupon, m_productType, spot, D);
        GBM simulator(accRate - m_dividend, vol, 1.0 / 365.0, kAutoCallSeed);
        // Mode 2 arrives here only when the lists are too long for the record, and then runs
        // threaded; mode 3 in the same case runs on one thread.
        const bool threads = mode == -1 || mode == 1 || mode == 2;
        // Trace lines come only from the CPU branch and only for product type 1; a GPU pricing
        // writes none.
        if (m_trace && m_productType == 1) {
            std::mutex lock;
            const TracingAutoCallPay traced(payoff, spot, m_knockInPrice, m_knockOutPrice, inDays, outDays, D, m_trace,
                                            &lock);
            value = threads
                        ? mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, m_numSimulations),
                                                     m_numSimulations, traced, simulator, kAutoCallSeed, 1.0, spot, D)
                        : mc::RunMonteCarloOnOneThread(m_numSimulations, traced, simulator, 1.0, spot, D);
        } else {
            value = threads
                        ? mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, m_numSimulations),
                                                     m_numSimulations, payoff, simulator, kAutoCallSeed, 1.0, spot, D)
                        : mc::RunMonteCarloOnOneThread(m_numSimulations, payoff, simulator, 1.0, spot, D);
        }
    }
    // Turns the value per unit of notional into a position amount: 0.05 on a face value of
    // 1,000,000 gives -50,000 for buySell 1 and 50,000 for buySell -1. The sensitivities and
    // implied targets are in these signed amounts too.
    return -static_cast<double>(m_buySell) * m_faceValue * value;
}

// Central difference, with h in price units rather than a percentage: h = 1 at a spot of 100 is
// (P(101) - P(99)) / 2. A zero h divides by zero.
double AutoCall::Delta(double h, int mode) const {
    return (priceWith(m_observationPrice + h, m_accRate, m_vol, 0, mode) -
            priceWith(m_observationPrice - h, m_accRate, m_vol, 0, mode)) /
           (2.0 * h);
}

// The second difference divides by h squared, which magnifies simulation noise when h is small: at
// h = 0.1 any error in the three prices is multiplied by 100.
double AutoCall::Gamma(double h, int mode) const {
    return (priceWith(m_observationPrice + h, m_accRate, m_vol, 0, mode) - 2.0 * Price(mode) +
            priceWith(m_observationPrice - h, m_accRate, m_vol, 0, mode)) /
           (h * h);
}

// h is an absolute rate change, 0.0001 for one basis point, and the result is per unit of rate.
// The bumped rate enters both the drift and the payoff.
double AutoCall::Rho(double h, int mode) const {
    return (priceWith(m_observationPrice, m_accRate + h, m_vol, 0, mode) -
            priceWith(m_observationPrice, m_accRate - h, m_vol, 0, mode)) /
           (2.0 * h);
}

// h is in absolute volatility and should stay below m_vol, because the downward leg goes straight
// to priceWith without the constructor's sign check.
double AutoCall::Vega(double h, int mode) const {
    return (priceWith(m_observationPrice, m_accRate, m_vol + h, 0, mode) -
            priceWith(m_observationPrice, m_accRate, m_vol - h, 0, mode)) /
           (2.0 * h);
}

// Change of the price per year as the valuation moves forward. Undated: a later price 0.2 above
// the earlier one gives 0.2 / (2 / 365) = 36.5.
double AutoCall::Theta(int mode) const {
    if (!m_dated) {
        // Valuation one day later (days shrink by one) against one day earlier (days grow by one).
        return (priceWith(m_observationPrice, m_accRate, m_vol, 1, mode) -
                priceWith(m_observationPrice, m_accRate, m_vol, -1, mode)) /
               (2.0 / 365.0);
    }
    // The schedules are generated again from each moved valuation date.
    const Date later = m_calendar.AddBusinessDays(m_valuationDate, 1);
    const Date earlier = m_calendar.AddBusinessDays(m_valuationDate, -1);
    // A whole new note is built so that observations the moved date has passed drop out and the
    // other offsets are counted afresh. If the next business day reaches the expiry, the
    // constructor raises the matured error.
    const auto moved = [&](const Date& valuation) {
        const AutoCall note(valuation, m_expiryDate, m_observationPrice, m_buySell, m_knockInPrice,
                            m_knockInFrequency, m_firstKnockInDate, m_knockInLeverage, m_knockOutPrice,
                            m_knockOutCoupon, m_knockOutFrequency, m_firstKnockOutDate, m_noTouchCoupon, m_vol,
                            m_accRate, m_dividend, m_productType, m_faceValue, m_calendar, m_rollRule, m_endOfMonth,
                            m_flag1, m_flag2, m_dayCounter, m_numSimulations, m_extraCoupon);
        return note.Price(mode);
    };
    // The actual gap is used because business days can span a weekend: from a Friday the two dates
    // are usually Thursday and Monday, 4 days apart.
    const double years = (later.SerialNumber() - earlier.SerialNumber()) / 365.0;
    return (moved(later) - moved(earlier)) / years;
}

// Keeps a plain pointer to the standard output stream, with null meaning off.
void AutoCall::SetTrace(bool on) { m_trace = on ? &std::cout : nullptr; }

void AutoCall::WriteTerms(std::ostream& out) const {
    out << "\nDEBUG Snowball: \n";
    // The width applies to the label alone and is a minimum, so a label longer than 16 characters
    // is printed whole with its value directly behind it. The right alignment stays set on the
    // caller's stream.
    const auto line = [&out](const char* label, const auto& value) {
        out << std::setw(16) << std::right << label << value << '\n';
    };
    line("valuationDate", m_valuationDate);
    line("expiryDate", m_expiryDate);
    line("observationPrice", m_observationPrice);
    line("buySell", m_buySell);
    line("knockInPrice", m_knockInPrice);
    line("knockInObservationFrequency", static_cast<int>(m_knockInFrequency));
    line("firstknockInObservationDate", m_firstKnockInDate);
    line("knockInLeverage", m_knockInLeverage);
    line("knockOutPrice", m_knockOutPrice);
    line("knockOutCoupon", m_knockOutCoupon);
    line("knockOutObservationFrequency", static_cast<int>(m_knockOutFrequency));
    line("firstknockOutObservationDate", m_firstKnockOutDate);
    line("noTouchCoupon", m_noTouchCoupon);
    line("vol", m_vol);
    line("accRate", m_accRate);
    line("dividend", m_dividend);
    line("faceValue", m_faceValue);
}

std::string AutoCall::TermsText() const {
    std::ostringstream out;
    WriteTerms(out);
    return out.str();
}

// Rebuilds the note from its offsets with one term replaced by x, leaving this object untouched.
// The constructor checks each guess, so a barrier or knock-out coupon that is not positive raises
// an error.
double AutoCall::priceWithTerm(int term, double x, int mode) const {
    const AutoCall trial(m_observationPrice, m_buySell, term == 1 ? x : m_knockInPrice, m_knockInDays,
                         m_knockInLeverage, term == 2 ? x : m_knockOutPrice, term == 4 ? x : m_knockOutCoupon,
                         m_knockOutDays, term == 3 ? x : m_noTouchCoupon, m_vol, m_accRate, m_dividend,
                         m_productType, m_faceValue, m_daysToExpiry, m_numSimulations, m_extraCoupon);
    return trial.Price(mode);
}

// Bounds how far the price may jump when a barrier guess passes a simulated level, since such a
// jump can leave no barrier that hits the target exactly.
double AutoCall::jumpAllowance() const {
    // One path's value is discounted (a negative rate lifts the factor, at most over the whole
    // term on a 252-day basis) and holds a loss of at most the whole notional plus coupons of at
    // most the largest coupon times the years (the phoenix: the observations counted).
    const double df = std::fmax(1.0, std::exp(-m_accRate * m_daysToExpiry / 252.0));
    const double coupon = std::fmax(std::fabs(m_knockOutCoupon),
                                    std::fmax(std::fabs(m_noTouchCoupon), std::fabs(m_extraCoupon)));
    // The floor of 1 allows for at least one full coupon, so a 90-day note counts 1 rather than
    // 0.25.
    const double counts =
        std::fmax(1.0, m_productType == 2 ? static_cast<double>(m_knockInDays.size()) : m_daysToExpiry / 365.0);
    // The factor 2 covers a swing between the bounds of either sign. With df 1, a largest coupon
    // of 0.2 and one year this is 2.4; for a face value of 1,000,000 and 100,000 paths the
    // allowance becomes 2 * 2.4 * 10 = 48.
    const double onePath = 2.0 * df * (1.0 + coupon * counts);
    // Two paths may switch within the last bracket.
    return 2.0 * onePath * std::fabs(m_faceValue) / std::fmax(1.0, static_cast<double>(m_numSimulations));
}

// Prices the candidate once more and hands it back only if it reproduces the target. A search that
// stopped at the edge of its bracket or on a jump is thus reported instead of returned.
double AutoCall::checkedRoot(int term, double x, double target, int mode) const {
    const double p = priceWithTerm(term, x, mode);
    // Prices are position amounts: the tolerance scales with the notional as well as the target.
    double allowed = 1e-6 * std::fmax(1.0, std::fmax(std::fabs(target), std::fabs(m_faceValue)));
    // A barrier moves whole paths across it: the price is a step function of a barrier, whose
    // steps are single paths switching.
    if (term <= 2) allowed = std::fmax(allowed, jumpAllowance());
    // With a face value of 1,000,000 and a target of 50,000 a coupon may miss by 1, a barrier by
    // the larger jump allowance. The negated comparison also rejects a NaN price.
    if (!(std::fabs(p - target) <= allowed))
        KEZ_FAIL("implied ", termName(term), ": the note prices ", p, " at ", x, ", not the target ", target,
                 " (allowed residual ", allowed, ")");
    return x;
}

double AutoCall::impliedByBisection(int term, double target, double tolerance, double lower, double upper,
                                    int mode) const {
    if (!(std::isfinite(target))) KEZ_FAIL("implied ", termName(term), ": the target price is ", target);
    if (!(tolerance > 0.0)) KEZ_FAIL("implied ", termName(term), ": the tolerance must be > 0, not ", tolerance);
    // Adapts priceWithTerm to the object and member function the solver asks for. The solver works
    // through this object's address, so it must stay alive until Solve returns.
    struct Search {
        const AutoCall* note;
        int term;
        int mode;
        double Evaluate(double x) { return note->priceWithTerm(term, x, mode); }
    } search{this, term, mode};
    Bisection<Search> solver(&search, &Search::Evaluate);
    solver.m_lowerBound = lower;
    solver.m_upperBound = upper;
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    solver.m_maxIterations = 100;
    return checkedRoot(term, solver.Solve(target), target, mode);
}

// For a spot of 90 the search covers barriers from 30 to 180.
double AutoCall::ImpliedKnockInPriceFromPrice(double target, double tolerance, int mode) const {
    return impliedByBisection(1, target, tolerance, m_observationPrice / 3.0, 2.0 * m_observationPrice, mode);
}

double AutoCall::ImpliedNoTouchCouponFromPrice(double target, double tolerance, int mode) const {
    return impliedByBisection(3, target, tolerance, 1e-6, 0.9, mode);
}

// The lower bound sits just above zero because the constructor refuses a knock-out coupon of 0.
double AutoCall::ImpliedKnockOutCouponFromPrice(double target, double tolerance, int mode) const {
    return impliedByBisection(4, target, tolerance, 1e-6, 0.5, mode);
}

// Tries a secant search first and falls back on bisection. Bad arguments raise an Error, but a
// failed search throws a string literal, so callers have to handle both types.
double AutoCall::ImpliedKnockOutPriceFromPrice(double target, double tolerance, int mode) const {
    if (!(std::isfinite(target))) KEZ_FAIL("implied knock-out price: the target price is ", target);
    if (!(tolerance > 0.0)) KEZ_FAIL("implied knock-out price: the tolerance must be > 0, not ", tolerance);
    const auto g = [&](double x) { return priceWithTerm(2, x, mode) - target; };
    // Modified secant from the spot; a flat step (the price is a step function of the barrier), a
    // NaN or a step to a non-positive barrier is a stall, after which a bisection takes over.
    double x = m_observationPrice;
    for (int k = 0; k < 100; ++k) {
        // The slope is measured over a 1 percent move, wide enough to take in several simulated
        // levels where a tiny move might cross none and look flat.
        const double delta = 0.01 * x;
        const double gx = g(x);
        const double slope = g(x + delta) - gx;
        // At x = 100 delta is 1; a residual of 20 falling to 15 gives a slope of -5 and a next
        // barrier of 100 + 20 / 5 = 104.
        const double next = x - delta * gx / slope;
        // A non-positive guess must stop here: pricing it would raise the constructor's error
        // outside the try below and skip the bisection. A NaN slope passes the first test but
        // makes next NaN, which the second one catches.
        if (!(slope != 0.0) || !std::isfinite(next) || !(next > 0.0)) break;
        if (k > 0 && std::fabs(next - x) / std::fabs(next) < tolerance) {
            try {
                // The point tested and returned is x, not next; the two differ by less than the
                // relative tolerance.
                return checkedRoot(2, x, target, mode);
            } catch (const Error&) {
                // A small step can also occur away from the target, so a rejected root leads on to
                // the bisection instead of ending the search.
                break;
            }
        }
        x = next;
    }
    try {
        // The bracket reaches 3 times the spot, wider than the one for the knock-in barrier.
        return impliedByBisection(2, target, tolerance, m_observationPrice / 3.0, 3.0 * m_observationPrice, mode);
    } catch (const char*) {
        // Neither search found the root: the refusal below says so.
    } catch (const Error&) {
        // The same.
    }
    throw "ModifiedSecant: not find root!";
}

} // namespace kez
