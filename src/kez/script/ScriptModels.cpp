/*
 * Produces, path by path, the spots and discount factors at a script's event dates for
 * Black-Scholes, Bachelier, Heston and Dupire models. Each init turns the dates into signed day
 * offsets and year fractions through initCommon and fixes how many normals a path takes;
 * generatePath reads that state, so it has to come after init. The models share walkDailyGrid,
 * handing it a lambda that moves the spot by one day, while Black-Scholes can also jump from event
 * to event. Spots and discounts are written by index, so the caller passes vectors already sized
 * to the events.
 */
#include "kez/script/ScriptModels.hpp"

#include "kez/cuda/ScriptPathBody.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace kez {

namespace {

// Only the first character counts: "1" and "10" switch daily steps on, while "01", an empty value
// or an unset variable leave them off.
bool dailyStepsRequested() {
    const char* text = std::getenv("KEZ_BS_DAILY_STEPS");
    return text && text[0] == '1';
}

// Walks the daily grid from the valuation date: `advance(k, x)` gives day k's value from day
// k - 1's. Events on or before the valuation date read the spot.
template <class T, class Advance>
void walkDailyGrid(T spot, std::int32_t days, const std::vector<std::int32_t>& offsets, std::vector<T>& spots,
                   std::int32_t logLevel, ReportWriter& writer, Advance advance) {
    const std::size_t events = offsets.size();
    std::size_t e = 0;
    // The cursor e moves forward only, so offsets must ascend; an event out of order would never
    // match a later day and its spot would stay unwritten.
    for (; e < events && offsets[e] <= 0; ++e)
        spots[e] = spot;
    double* trace = logLevel == 0 ? writer.pathRow : nullptr;
    // The row holds days 0 to days, hence days + 1, cut to the writer's length: with 100 days and
    // a row of 50, entries 0 to 49 are written and the walk still runs to day 100.
    const std::int32_t traced = trace ? std::min(writer.pathRowLength(), days + 1) : 0;
    if (traced > 0)
        trace[0] = spot;
    T x = spot;
    for (std::int32_t k = 1; k <= days; ++k) {
        // Called exactly once per day, in rising order of k, so a lambda may keep state of its own
        // between days and index its normals by k - 1.
        x = advance(k, x);
        if (k < traced)
            trace[k] = x;
        // A loop rather than a single test, because several events may share one day and all of
        // them take the same spot.
        for (; e < events && offsets[e] == k; ++e)
            spots[e] = x;
    }
}

} // namespace

// The drift correction is half the variance less the carry: volatility 0.2 with rates 0.03 and
// 0.01 gives 0.02 - 0.02 = 0.
template <class T>
ScriptModelBase<T>::ScriptModelBase(const Date& valuation, T spot_, T volatility_, T rate1_, T rate2_,
                                    T discountRate_, std::int32_t daysPerYear_)
    : valuationDate(valuation), spot(spot_), rate1(rate1_), rate2(rate2_), volatility(volatility_),
      driftCorrection(T(0.5) * volatility_ * volatility_ - (rate1_ - rate2_)), discountRate(discountRate_),
      daysPerYear(daysPerYear_) {}

// Rebuilds both vectors from scratch, since init runs again for each path. Flooring touches the
// times only: three days in the past gives time 0 but keeps offset -3, which the path code needs
// to recognise a past event. Ahead, 73 days on a basis of 365 give 0.2.
template <class T>
void ScriptModelBase<T>::initCommon(const std::vector<Date>& eventDates, double timeBasis, bool floorTimes) {
    times.clear();
    dayOffsets.clear();
    const std::int32_t today = valuationDate.SerialNumber();
    for (const Date& d : eventDates) {
        const std::int32_t offset = d.SerialNumber() - today;
        dayOffsets.push_back(offset);
        T t = static_cast<T>(offset) / static_cast<T>(timeBasis);
        times.push_back(floorTimes ? std::max(T(0), t) : t);
    }
}

// Reads the last offset as the largest, which holds for ascending dates: offsets -5 and 30 give 30
// steps, -5 and -2 give none.
template <class T>
std::int32_t ScriptModelBase<T>::dailySteps() const {
    return dayOffsets.empty() ? 0 : std::max<std::int32_t>(0, dayOffsets.back());
}

// Where times were not floored, a past event has a negative time and, at a positive rate, a factor
// above 1: time -0.1 at rate 0.05 gives about 1.005. Floored times give exactly 1 there.
template <class T>
void ScriptModelBase<T>::fillDiscounts(std::vector<T>& discounts) const {
    for (std::size_t i = 0; i < times.size(); ++i)
        discounts[i] = std::exp(-discountRate * times[i]);
}

// ---- Black-Scholes ----

template <class T>
SimpleBlackScholes<T>::SimpleBlackScholes(const Date& valuation, T spot, T volatility, T rate1, T rate2,
                                          T discountRate, std::int32_t daysPerYear)
    : ScriptModelBase<T>(valuation, spot, volatility, rate1, rate2, discountRate, daysPerYear) {}

// The member-wise copy has its own grid vectors, stepping mode and log level, so a clone can be
// initialised and run without touching the source.
template <class T>
std::unique_ptr<Model<T>> SimpleBlackScholes<T>::clone() const {
    return std::make_unique<SimpleBlackScholes<T>>(*this);
}

template <class T>
void SimpleBlackScholes<T>::init(const std::vector<Date>& eventDates) {
    this->initCommon(eventDates, this->daysPerYear, true);
    const std::size_t m = eventDates.size();
    m_steps.clear();
    // The log level is read here, so it has to be set before init: raising the daily trace
    // afterwards would leave the event mode in place, which writes no path row. Having no events
    // also goes this way, because the event mode indexes the last event.
    if (dailyStepsRequested() || this->logLevel == 0 || m == 0) {
        m_eventStepping = false;
        m_randomCount = this->dailySteps();
        m_steps.push_back(m ? this->times[0] : T(0));
        // Entry 1 is the day step that generatePath reads; the event mode leaves m_steps empty and
        // must not reach that branch.
        m_steps.push_back(T(1) / static_cast<T>(this->daysPerYear));
    } else {
        // A path's normals belong to its events, not to the steps still ahead: normal 0 gives the
        // last event's Brownian value and event i before it takes normal i + 1, on the bridge from
        // the event before; a past event's normal is left unused. A valuation moved a day on keeps
        // each path's numbers, and its value at expiry is sqrt(T) times the same normal, so Theta is
        // a difference on common random numbers rather than the noise of the days the move takes out.
        m_eventStepping = true;
        m_randomCount = static_cast<std::int32_t>(m);
    }
    m_sqrtSteps.resize(m_steps.size());
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        m_sqrtSteps[i] = std::sqrt(std::max(T(0), m_steps[i]));
}

template <class T>
void SimpleBlackScholes<T>::generatePath(const std::vector<T>& normals, std::vector<T>& spots,
                                         std::vector<T>& discounts, ReportWriter& writer) {
    const T vol = this->volatility;
    const T dc = this->driftCorrection;
    if (m_eventStepping) {
        const std::size_t m = this->dayOffsets.size();
        const std::size_t last = m - 1;
        const T endTime = this->times[last];
        // With the last event not ahead there is no horizon to draw for, so the end value is 0 and
        // normal 0 goes unread.
        const T endValue = this->dayOffsets[last] > 0 ? std::sqrt(endTime) * normals[0] : T(0);
        T time = 0, value = 0;
        for (std::size_t i = 0; i < m; ++i) {
            if (this->dayOffsets[i] <= 0) {
                spots[i] = this->spot;
                continue;
            }
            // With offsets -2, 10 and 30, event 2 takes normals[0], event 1 takes normals[2] and
            // normals[1] is skipped. The largest index used is m - 1, within the m normals that
            // init asked for.
            value =
                i == last ? endValue : scriptBridgeStep(value, time, this->times[i], endTime, endValue, normals[i + 1]);
            // Moved on only after the bridge step, which needs the time and value of the event
            // before.
            time = this->times[i];
            // Each spot is computed from the initial spot with the whole elapsed time and Brownian
            // value, not from the previous event's spot.
            spots[i] = scriptLogStep(this->spot, vol, time * dc, value);
        }
    } else {
        const T h = m_steps[1];
        const T diffusion = m_sqrtSteps[1] * vol;
        const T decay = h * dc;
        const T* z = normals.data();
        walkDailyGrid(this->spot, m_randomCount, this->dayOffsets, spots, this->logLevel, writer,
                      [&](std::int32_t k, T x) { return scriptLogStep(x, diffusion, decay, z[k - 1]); });
    }
    this->fillDiscounts(discounts);
}

// ---- Bachelier ----

template <class T>
SimpleBachelier<T>::SimpleBachelier(const Date& valuation, T spot, T volatility, T rate1, T rate2, T discountRate,
                                    std::int32_t daysPerYear)
    : ScriptModelBase<T>(valuation, spot, volatility, rate1, rate2, discountRate, daysPerYear) {}

template <class T>
std::unique_ptr<Model<T>> SimpleBachelier<T>::clone() const {
    return std::make_unique<SimpleBachelier<T>>(*this);
}

template <class T>
void SimpleBachelier<T>::init(const std::vector<Date>& eventDates) {
    // Discounting in this model always counts 365 days a year.
    this->initCommon(eventDates, 365.0, false);
    // The walk moves by 1 / daysPerYear a day while the discount times use their own basis, so the
    // two differ when daysPerYear is not 365.
    m_randomCount = this->dailySteps();
    m_step = T(1) / static_cast<T>(this->daysPerYear);
}

template <class T>
void SimpleBachelier<T>::generatePath(const std::vector<T>& normals, std::vector<T>& spots,
                                      std::vector<T>& discounts, ReportWriter& writer) {
    const T b = this->rate1 - this->rate2;
    const T h = m_step;
    const T* z = normals.data();
    // The exact variance below divides by 2b, which is 0 / 0 at zero carry. Its limit is h, so
    // near zero the step has growth 1 and diffusion sqrt(h) times the volatility.
    if (std::abs(b) < T(1e-4)) {
        const T diffusion = std::sqrt(h) * this->volatility;
        walkDailyGrid(this->spot, m_randomCount, this->dayOffsets, spots, this->logLevel, writer,
                      [&](std::int32_t k, T x) { return scriptBachelierStep(x, true, T(1), diffusion, z[k - 1]); });
    } else {
        // The exact step of dX = b X dt + volatility dW.
        const T growth = std::exp(b * h);
        // For negative b both numerator and denominator are negative, so the root stays real. With
        // b = 0.02 and h = 1/365 the ratio is about 0.00273988, just above h at 0.00273973.
        const T diffusion = this->volatility * std::sqrt((std::exp(2 * b * h) - 1) / (2 * b));
        walkDailyGrid(this->spot, m_randomCount, this->dayOffsets, spots, this->logLevel, writer,
                      [&](std::int32_t k, T x) { return scriptBachelierStep(x, false, growth, diffusion, z[k - 1]); });
    }
    this->fillDiscounts(discounts);
}

// ---- Heston ----

template <class T>
SimpleHeston<T>::SimpleHeston(const Date& valuation, T spot, T volatility, T rate1, T rate2,
                              const std::vector<T>& parameters, T discountRate, std::int32_t daysPerYear)
    : ScriptModelBase<T>(valuation, spot, volatility, rate1, rate2, discountRate, daysPerYear),
      m_parameters(parameters) {}

template <class T>
std::unique_ptr<Model<T>> SimpleHeston<T>::clone() const {
    return std::make_unique<SimpleHeston<T>>(*this);
}

template <class T>
void SimpleHeston<T>::init(const std::vector<Date>& eventDates) {
    this->initCommon(eventDates, this->daysPerYear, false);
    m_step = T(1) / static_cast<T>(this->daysPerYear);
    m_stepCount = this->dailySteps();
}

template <class T>
void SimpleHeston<T>::generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                                   ReportWriter& writer) {
    if (m_parameters.size() < 5)
        throw std::runtime_error("Heston Parameter size should be 5!");
    const T kappa = m_parameters[0], theta = m_parameters[1], xi = m_parameters[2], rho = m_parameters[3];
    const T sigma0 = m_parameters[4];
    const T h = m_step, sqrtH = std::sqrt(h);
    // The weight that completes rho to a unit vector: rho 0.6 gives 0.8. The floor keeps the root
    // from NaN when rho squared exceeds 1.
    const T rhoBar = std::sqrt(std::max(T(0), 1 - rho * rho));
    const T carry = this->rate1 - this->rate2;
    const T* z = normals.data();
    // Declared outside the lambda and captured by reference, so it lasts across the days of one
    // path and starts again from sigma0 squared on the next; sigma0 0.2 gives 0.04.
    T v = sigma0 * sigma0;
    walkDailyGrid(this->spot, m_stepCount, this->dayOffsets, spots, this->logLevel, writer, [&](std::int32_t k, T x) {
        // Two normals a day, matching randomCount: day 1 reads entries 0 and 1, day 2 reads 2 and
        // 3.
        return scriptHestonStep(x, v, kappa, theta, xi, rho, rhoBar, carry, h, sqrtH, z[2 * (k - 1)],
                                z[2 * (k - 1) + 1]);
    });
    this->fillDiscounts(discounts);
}

// ---- Dupire ----

template <class T>
SimpleDupire<T>::SimpleDupire(const Date& valuation, T spot, T volatility, T rate1, T rate2,
                              const std::vector<T>& parameters, T discountRate, std::int32_t daysPerYear)
    : ScriptModelBase<T>(valuation, spot, volatility, rate1, rate2, discountRate, daysPerYear),
      m_parameters(parameters) {
    // Short lists are accepted here without reading past their end; generatePath is what rejects
    // fewer than six coefficients. The full list stays in m_parameters for the forward curve.
    m_coefficients.assign(parameters.begin(), parameters.begin() + std::min<std::size_t>(6, parameters.size()));
}

template <class T>
std::unique_ptr<Model<T>> SimpleDupire<T>::clone() const {
    return std::make_unique<SimpleDupire<T>>(*this);
}

template <class T>
void SimpleDupire<T>::init(const std::vector<Date>& eventDates) {
    this->initCommon(eventDates, this->daysPerYear, false);
    m_stepCount = this->dailySteps();
}

// The result points into m_parameters without copying, so it is valid only while this model lives
// and the vector is unchanged. It is built on each call because a stored one would, after clone,
// still point into the source model.
template <class T>
ScriptDupireForward SimpleDupire<T>::sharedForward() const {
    ScriptDupireForward f;
    f.p = m_parameters.data();
    // The cap keeps the size within the range of a 32-bit signed count.
    f.n = static_cast<std::int32_t>(std::min<std::size_t>(m_parameters.size(), 1u << 30));
    f.spot = this->spot;
    f.carry = this->rate1 - this->rate2;
    return f;
}

template <class T>
T SimpleDupire<T>::forward(T t) {
    return sharedForward()(t);
}

template <class T>
void SimpleDupire<T>::generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                                   ReportWriter& writer) {
    if (m_coefficients.size() < 6)
        throw std::runtime_error("Dupire parameters empty!");
    const T spot = this->spot;
    const T h = T(1) / static_cast<T>(this->daysPerYear), s = std::sqrt(h);
    const T* c = m_coefficients.data();
    const T* z = normals.data();
    const ScriptDupireForward shared = sharedForward();
    walkDailyGrid(spot, m_stepCount, this->dayOffsets, spots, this->logLevel, writer, [&](std::int32_t k, T x) {
        // Takes the first normal of each day's pair, entries 0, 2, 4 and so on, in line with a
        // randomCount of two per day.
        return scriptDupireStep(x, k, z[2 * (k - 1)], c, shared, this->volatility, h, s);
    });
    this->fillDiscounts(discounts);
}

// The template bodies live in this source, so these instantiations are what other code links to;
// the header's extern declarations must list the same ones.
template class ScriptModelBase<double>;
template class SimpleBlackScholes<double>;
template class SimpleBachelier<double>;
template class SimpleHeston<double>;
template class SimpleDupire<double>;

} // namespace kez
