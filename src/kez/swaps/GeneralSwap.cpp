/*
 * Gives a two-leg swap its fallback answers and shared helpers. The pricing and next-payment calls
 * throw until a subclass overrides them, whereas the leg frequencies answer NoFrequency and the
 * default-key hook does nothing. Curve key lookups try the base leg's key before the term leg's.
 * Tenor generation is static and reads no swap state.
 */
#include "kez/swaps/GeneralSwap.hpp"

#include <cstdlib>
#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {

GeneralSwap::GeneralSwap() = default;

GeneralSwap::GeneralSwap(const GeneralSwap& other) = default;

GeneralSwap::~GeneralSwap() = default;

// Does not forward to the five-argument overload, so a subclass that overrides only that one still
// throws here.
double GeneralSwap::FairValue(const Curve&, const Curve&, const Curve&, const Curve&, double, const Curve&,
                              const Curve&) {
    throw std::runtime_error("FairValue(...,fxBaseYieldCurve,fxTermYieldCurve) not implemented for this class");
}

double GeneralSwap::FairValue(const Curve&, const Curve&, const Curve&, const Curve&, double) {
    throw std::runtime_error("FairValue(...) not implemented for this class");
}

double GeneralSwap::BasisPointValue(const Curve&, const Curve&, const Curve&, const Curve&, int) {
    throw std::runtime_error("BasisPointValue(...) not implemented for this class");
}

double GeneralSwap::MultiCurveSingleCcyFairValue(const Curve&, const Curve&, const Curve&, const Curve&, int) {
    throw std::runtime_error("MultiCurveSingleCcyFairValue(...) not implemented for this class");
}

int GeneralSwap::TermLegFrequency() { return NoFrequency; }

int GeneralSwap::BaseLegFrequency() { return NoFrequency; }

Date GeneralSwap::NextPaymentDate(int) { throw std::runtime_error("NextPaymentDate(...) not implemented for this class"); }

double GeneralSwap::NextPayment(int, const Date&) {
    throw std::runtime_error("NextPayment(...) not implemented for this class");
}

void GeneralSwap::SetDefaultCurveKeys() {}

// With both keys empty the result is an empty string, not an error.
const std::string& GeneralSwap::DiscountCurveKey() const {
    return m_discBaseCurveKey.empty() ? m_discTermCurveKey : m_discBaseCurveKey;
}

const std::string& GeneralSwap::EstimationCurveKey() const {
    return m_estBaseCurveKey.empty() ? m_estTermCurveKey : m_estBaseCurveKey;
}

std::vector<Period> GeneralSwap::GenerateTenorSchedule(const Schedule& schedule, int frequency,
                                                       const boost::shared_ptr<Calendar>& calendar, bool endOfMonth,
                                                       int stubType, bool businessEndOfMonth) {
    const std::vector<Date>& dates = schedule.Dates();
    // N dates make N - 1 periods, so two dates are the fewest that leave a tenors[0] to set below.
    if (dates.size() < 2) KEZ_FAIL("Invalid schedule");
    const Period T(static_cast<Frequency>(frequency));
    std::vector<Period> tenors(dates.size() - 1, T);
    if (stubType != 0 && stubType != 1) return tenors;
    // Stands in for a null calendar; it must live as long as cal, which may refer to it.
    const Calendar plain;
    const Calendar& cal = calendar ? *calendar : plain;
    const Date d0 = dates[0];
    const long L = static_cast<long>(dates[1].SerialNumber()) - d0.SerialNumber();
    Period best = T;
    long h = static_cast<long>(cal.AddPeriod(d0, T, endOfMonth, businessEndOfMonth).SerialNumber()) -
             d0.SerialNumber();
    // Candidates are added to d0 under the same calendar and month-end flags, then compared with L
    // in days. For a quarterly schedule from 1 March with a 35-day first period and no dates
    // moved, 1d, 1w, 1m and 2m miss by 34, 28, 4 and 26 days, so 1m is kept.
    for (const char* text : {"1d", "1w", "1m", "2m", "3m", "6m", "12m"}) {
        const Period candidate(text);
        const long u = std::labs(static_cast<long>(cal.AddPeriod(d0, candidate, endOfMonth, businessEndOfMonth)
                                                       .SerialNumber()) -
                                 d0.SerialNumber() - L);
        // Being strict, this keeps the earlier, shorter tenor on a tie.
        if (u < h) {
            best = candidate;
            h = u;
        }
    }
    tenors[0] = best;
    return tenors;
}

} // namespace kez
