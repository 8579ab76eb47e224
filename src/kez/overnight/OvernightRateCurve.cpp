#include "kez/overnight/OvernightRateCurve.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "kez/core/Any.hpp"
#include "kez/core/Error.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"

namespace kez {

namespace {

const char* const kBadVariable = "Interpolated variable must be overnight rates, continuous rates or discount factors.";

int firstMethod(const std::vector<int>& methods) {
    if (methods.empty())
        KEZ_FAIL_IN("kez::OvernightRateCurve::OvernightRateCurve",
                    "The overnight-rate curve needs at least one interpolation method");
    return methods.front();
}

// Meeting dates registered at run time, by currency.
struct MeetingTable {
    std::mutex mutex;
    std::map<std::string, std::vector<Date>> dates;
};

MeetingTable& meetingTable() {
    static MeetingTable table;
    return table;
}

// The locks of the day caches, or none for a curve that only its constructor's thread can reach.
class CacheReadLock {
public:
    CacheReadLock(std::shared_mutex& mutex, bool unshared) : m_mutex(unshared ? nullptr : &mutex) {
        if (m_mutex) m_mutex->lock_shared();
    }
    ~CacheReadLock() {
        if (m_mutex) m_mutex->unlock_shared();
    }
    CacheReadLock(const CacheReadLock&) = delete;
    CacheReadLock& operator=(const CacheReadLock&) = delete;

private:
    std::shared_mutex* m_mutex;
};

class CacheWriteLock {
public:
    CacheWriteLock(std::shared_mutex& mutex, bool unshared) : m_mutex(unshared ? nullptr : &mutex) {
        if (m_mutex) m_mutex->lock();
    }
    ~CacheWriteLock() {
        if (m_mutex) m_mutex->unlock();
    }
    CacheWriteLock(const CacheWriteLock&) = delete;
    CacheWriteLock& operator=(const CacheWriteLock&) = delete;

private:
    std::shared_mutex* m_mutex;
};

} // namespace

// --- Central-bank meeting dates --------------------------------------------------------------

void RegisterCentralBankMeetingDates(const std::string& currency, std::vector<Date> dates) {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    MeetingTable& table = meetingTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    table.dates[currency] = std::move(dates);
}

Date CentralBankMeetingDate(const std::string& currency, const Date& date) {
    {
        MeetingTable& table = meetingTable();
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.dates.find(currency);
        if (found != table.dates.end()) {
            const auto it = std::lower_bound(found->second.begin(), found->second.end(), date);
            return it == found->second.end() ? Date() : *it;
        }
    }
    if (currency == "AUD") {
        // The first Tuesday of every month but January, from the date's month on.
        int year = date.Year();
        int month = date.Month();
        for (int step = 0; step < 14; ++step) {
            if (month != 1) {
                Date first(1, month, year);
                // Weekday: serial mod 7, 0 Saturday ... 3 Tuesday.
                const int toTuesday = ((3 - first.SerialNumber() % 7) % 7 + 7) % 7;
                const Date tuesday = first + toTuesday;
                if (tuesday >= date) return tuesday;
            }
            if (++month > 12) {
                month = 1;
                if (year >= 2199) return Date();
                ++year;
            }
        }
        return Date();
    }
    KEZ_FAIL_IN("kez::CentralBankMeetingDate", "Central bank rate announcement dates not coded for this currency yet");
}

// --- Construction ----------------------------------------------------------------------------

OvernightRateCurve::OvernightRateCurve()
    : m_estimationCurve1(new YieldCurve()), m_discountingCurve1(new YieldCurve()),
      m_estimationCurve2(new YieldCurve()), m_discountingCurve2(new YieldCurve()),
      m_businessDayCalendarPtr(new Calendar()) {
    setSelf();
    m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    m_objective.curve = this;
}

OvernightRateCurve::OvernightRateCurve(
    const Date& referenceDate, const CalibrationSetPtr& instruments, int breakPointSelectionMethod,
    const std::vector<int>& interpolationMethods, int interpolatedVariable, const std::vector<Date>& inputMeetingDates,
    const std::vector<Date>& fixingDates, const std::vector<double>& fixingValues, const std::vector<Date>& switchDates,
    const YieldCurvePtr& estimationCurve1, const YieldCurvePtr& discountingCurve1,
    const YieldCurvePtr& estimationCurve2, const YieldCurvePtr& discountingCurve2, double fx,
    const OverrideMap& overrides, const std::vector<Date>& interpolationMethodSwitchDates,
    const boost::shared_ptr<Calendar>& calendar, const kez::DayCounter& dayCount, bool useDefaultWeight,
    double weight, double tolerance, bool doNotSolve)
    : GenericCurve(referenceDate, interpolatedVariable, firstMethod(interpolationMethods)),
      YieldCurve(referenceDate, interpolatedVariable, interpolationMethods.front()),
      BootstrappedCurve(instruments, referenceDate, false, interpolatedVariable, interpolationMethods.front(), 0),
      m_FX(fx), m_inputMeetingDates(inputMeetingDates), m_fixingDates(fixingDates), m_fixingValues(fixingValues),
      m_interpolationMethods(interpolationMethods), m_interpolationMethodSwitchDates(interpolationMethodSwitchDates),
      m_breakPointSelectionMethod(breakPointSelectionMethod), m_overrides(overrides), m_weight(weight),
      m_useDefaultWeight(useDefaultWeight), m_tolerance(tolerance), m_doNotSolve(doNotSolve) {
    static const char* const kWhere = "kez::OvernightRateCurve::OvernightRateCurve";
    m_solving = true;
    // Times of this curve are days / 365 from the reference date, whichever query asks.
    m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);

    // Switch dates.
    if (switchDates.empty()) {
        // A year on; for a curve in the last year of the date range, the range's last day.
        m_switchDate = referenceDate.Year() < 2199 ? referenceDate.Advance(1, Years) : Date(31, 12, 2199);
    } else {
        m_switchDate = switchDates[0];
        if (switchDates.size() >= 2) m_switchBackDate = switchDates[1];
    }
    m_overridesExist = interpolatedVariable == 10 && !m_overrides.empty();

    // Dependent curves: a position not given is played by the curve itself.
    const YieldCurvePtr given[4] = {estimationCurve1, discountingCurve1, estimationCurve2, discountingCurve2};
    m_isCurveBootstrapped.assign(4, false);
    for (std::size_t k = 0; k < 4; ++k)
        m_isCurveBootstrapped[k] = !given[k];
    m_estimationCurve1 = given[0] ? given[0] : m_selfPtr;
    m_discountingCurve1 = given[1] ? given[1] : m_selfPtr;
    m_estimationCurve2 = given[2] ? given[2] : m_selfPtr;
    m_discountingCurve2 = given[3] ? given[3] : m_selfPtr;
    m_yieldCurvesForSwapPricing = {m_estimationCurve1, m_discountingCurve1, m_estimationCurve2, m_discountingCurve2};

    if (!m_instrumentsPortfolio || !m_instrumentsPortfolio->HasOvernightCurveInstruments())
        KEZ_FAIL_IN(kWhere, "Invalid calibration set for OvernightRateCurve");
    SetPillarInstruments(m_instrumentsPortfolio->InstrumentsByMaturity(1, m_isCurveBootstrapped[0],
                                                                       m_isCurveBootstrapped[1],
                                                                       m_isCurveBootstrapped[2],
                                                                       m_isCurveBootstrapped[3]));

    // Currency: overnight rates and bills carry none that counts.
    bool haveCurrency = false;
    for (const auto& entry : m_pillarInstruments) {
        const std::string name = entry.second->className(false);
        if (name == "class kez::OvernightRate" || name == "class kez::Diro") continue;
        const std::string currency = entry.second->Currency();
        if (!haveCurrency) {
            m_currency = currency;
            haveCurrency = true;
        } else if (currency != m_currency) {
            KEZ_FAIL_IN(kWhere, "All of the instruments must have the same currency");
        }
    }

    // Meeting dates.
    if (m_breakPointSelectionMethod != 2) {
        if (m_inputMeetingDates.empty()) {
            Date from = referenceDate;
            for (int i = 0; i < 999; ++i) {
                const Date meeting = CentralBankMeetingDate(m_currency, from);
                if (meeting.IsNull()) break;
                m_meetingDates.push_back(meeting);
                from = meeting + 1;
            }
        } else {
            m_meetingDates = m_inputMeetingDates;
            std::sort(m_meetingDates.begin(), m_meetingDates.end());
            m_meetingDates.erase(std::unique(m_meetingDates.begin(), m_meetingDates.end()), m_meetingDates.end());
        }
        m_meetingDates.push_back(Date());
    }

    if (m_interpolationMethods[0] == 0 && interpolatedVariable == 2)
        KEZ_FAIL_IN(kWhere, "Using flat interpolation on discount factors produces irregular overnight rates.");
    if (m_breakPointSelectionMethod != 2 && interpolatedVariable != 10)
        KEZ_FAIL_IN(kWhere,
                    "Break Point Selection Methods 1, 3, 4 and 5 can only be use with OVERNIGHTRATES at this point.");

    // Interpolation ranges.
    m_interpolation.m_method = static_cast<InterpolationMethod>(m_interpolationMethods[0]);
    m_interpolation.m_interpolationMethods.clear();
    if (m_interpolationMethods.size() >= 2 && !m_interpolationMethodSwitchDates.empty()) {
        for (std::size_t i = 0;
             i < m_interpolationMethodSwitchDates.size() && i + 1 < m_interpolationMethods.size(); ++i)
            m_interpolation.m_interpolationMethods[timeOf(m_interpolationMethodSwitchDates[i])] =
                static_cast<InterpolationMethod>(m_interpolationMethods[i + 1]);
    }
    m_interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(m_interpolationMethods.back() != 0 ? 2 : 1);

    m_objective.curve = this;
    m_objective.jacobian.reset();

    m_useFastMethodForDFs = m_interpolationMethods.size() == 1 && m_interpolationMethods[0] == 0 &&
                            interpolatedVariable == 10 && !m_overridesExist;
    if (m_useFastMethodForDFs) {
        for (const auto& swap : m_instrumentsPortfolio->m_overnightIndexSwaps)
            if (swap->m_adjusterRule == Actual) m_useFastMethodForDFs = false;
    }

    if (!calendar || dayCount == kez::DayCounter())
        KEZ_FAIL_IN(kWhere, "Calendar and Day Count inputs to the curve must be set");
    m_businessDayCalendarPtr = calendar;
    m_dayCount = dayCount;
    m_oneDayFraction = m_dayCount.YearFraction(referenceDate, referenceDate + 1);

    m_lagToEffectiveDate = m_currency == "AUD" ? 1 : (m_currency == "EUR" ? 4 : 0);

    // Past fixings, latest first.
    if (m_fixingValues.size() < m_fixingDates.size())
        KEZ_FAIL_IN(kWhere, "The overnight-rate curve has ", m_fixingDates.size(), " fixing dates but only ",
                    m_fixingValues.size(), " fixing values");
    std::vector<std::pair<Date, double>> fixings;
    for (std::size_t i = 0; i < m_fixingDates.size(); ++i) {
        if (!std::isfinite(m_fixingValues[i]))
            KEZ_FAIL_IN(kWhere, "The overnight fixing for ", m_fixingDates[i].ToISOString(), " is not a finite rate: ",
                        m_fixingValues[i]);
        fixings.emplace_back(m_fixingDates[i], m_fixingValues[i]);
    }
    std::sort(fixings.begin(), fixings.end());
    std::reverse(fixings.begin(), fixings.end());
    fixings.erase(std::unique(fixings.begin(), fixings.end()), fixings.end());
    for (std::size_t i = 1; i < fixings.size(); ++i)
        if (fixings[i].first == fixings[i - 1].first)
            KEZ_FAIL_IN(kWhere, "At least one fixing date is repeated, please ensure that they are distinct.");
    if (!fixings.empty() && fixings.front().first >= referenceDate)
        KEZ_FAIL_IN(kWhere, "A fixing has been provided for a date that is on or after the reference date.");

    m_interpolationOffset = static_cast<int>(fixings.size());
    if (interpolatedVariable == 10) {
        for (auto it = fixings.rbegin(); it != fixings.rend(); ++it) {
            m_dates.push_back(it->first);
            m_times.push_back(timeOf(it->first));
            m_variables.push_back(it->second);
        }
    } else if (interpolatedVariable == 1 || interpolatedVariable == 2) {
        std::vector<double> growth(fixings.size());
        double G = 1.0;
        Date D = referenceDate;
        for (std::size_t k = 0; k < fixings.size(); ++k) {
            const Date& d = fixings[k].first;
            const double r = fixings[k].second;
            for (Date before = m_businessDayCalendarPtr->AddBusinessDays(D, -1); before > d;
                 before = m_businessDayCalendarPtr->AddBusinessDays(D, -1)) {
                G *= 1.0 + static_cast<double>(D - before) * r / 365.0;
                D = before;
            }
            G *= 1.0 + static_cast<double>(D - d) * r / 365.0;
            growth[k] = G;
            D = d;
        }
        for (std::size_t k = fixings.size(); k-- > 0;) {
            const Date& d = fixings[k].first;
            m_dates.push_back(d);
            m_times.push_back(timeOf(d));
            m_variables.push_back(interpolatedVariable == 2
                                      ? growth[k]
                                      : std::log(growth[k]) * 365.0 / static_cast<double>(referenceDate - d));
        }
    }

    build();
    m_solving = false;
}

OvernightRateCurve::OvernightRateCurve(const OvernightRateCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other), BootstrappedCurve(other),
      m_estimationCurve1(other.m_estimationCurve1), m_discountingCurve1(other.m_discountingCurve1),
      m_estimationCurve2(other.m_estimationCurve2), m_discountingCurve2(other.m_discountingCurve2), m_FX(other.m_FX),
      m_inputMeetingDates(other.m_inputMeetingDates), m_fixingDates(other.m_fixingDates),
      m_fixingValues(other.m_fixingValues), m_interpolationMethods(other.m_interpolationMethods),
      m_interpolationMethodSwitchDates(other.m_interpolationMethodSwitchDates),
      m_breakPointSelectionMethod(other.m_breakPointSelectionMethod), m_currency(other.m_currency),
      m_businessDayCalendarPtr(other.m_businessDayCalendarPtr), m_lagToEffectiveDate(other.m_lagToEffectiveDate),
      m_dayCount(other.m_dayCount), m_overrides(other.m_overrides), m_overridesExist(other.m_overridesExist),
      m_switchDate(other.m_switchDate), m_meetingDates(other.m_meetingDates),
      m_useFastMethodForDFs(other.m_useFastMethodForDFs), m_curveFromFixings(other.m_curveFromFixings),
      m_objective(other.m_objective), m_n(other.m_n), m_switchBackDate(other.m_switchBackDate),
      m_weight(other.m_weight), m_useDefaultWeight(other.m_useDefaultWeight), m_tolerance(other.m_tolerance),
      m_doNotSolve(other.m_doNotSolve), m_extraOffset(other.m_extraOffset),
      m_activeInstruments(other.m_activeInstruments), m_caches(other.copyOfCaches()),
      m_oneDayFraction(other.m_oneDayFraction) {
    pointAtSelf();
}

OvernightRateCurve::DayCaches::DayCaches(const DayCaches& other)
    : dfExact(other.dfExact), dfByStart(other.dfByStart), compounding(other.compounding),
      generation(other.generation) {
    // The ordered index points into this copy's own structures.
    for (const auto& [key, structure] : compounding)
        compoundingByStart[static_cast<std::int32_t>(key >> 32)][static_cast<std::int32_t>(key & 0xffffffffu)] =
            &structure;
}

void OvernightRateCurve::DayCaches::swap(DayCaches& other) noexcept {
    dfExact.swap(other.dfExact);
    dfByStart.swap(other.dfByStart);
    compounding.swap(other.compounding);
    compoundingByStart.swap(other.compoundingByStart);
    std::swap(generation, other.generation);
}

void OvernightRateCurve::DayCaches::keepStructure(std::uint64_t key, Structure structure) {
    if (compounding.count(key) != 0) return;
    if (compounding.size() >= kCacheLimit) {
        compounding.clear();
        compoundingByStart.clear();
    }
    const Structure& kept = compounding.emplace(key, std::move(structure)).first->second;
    compoundingByStart[static_cast<std::int32_t>(key >> 32)][static_cast<std::int32_t>(key & 0xffffffffu)] = &kept;
}

OvernightRateCurve::DayCaches OvernightRateCurve::copyOfCaches() const {
    const std::shared_lock<std::shared_mutex> lock(m_cacheMutex);
    return m_caches;
}

std::size_t OvernightRateCurve::DiscountFactorCacheSize() const {
    const std::shared_lock<std::shared_mutex> lock(m_cacheMutex);
    return m_caches.dfExact.size();
}

std::size_t OvernightRateCurve::CompoundingCacheSize() const {
    const std::shared_lock<std::shared_mutex> lock(m_cacheMutex);
    return m_caches.compounding.size();
}

OvernightRateCurve::~OvernightRateCurve() = default;

void OvernightRateCurve::pointAtSelf() {
    YieldCurvePtr* members[4] = {&m_estimationCurve1, &m_discountingCurve1, &m_estimationCurve2, &m_discountingCurve2};
    for (std::size_t k = 0; k < 4 && k < m_isCurveBootstrapped.size(); ++k) {
        if (!m_isCurveBootstrapped[k]) continue;
        *members[k] = m_selfPtr;
        if (k < m_yieldCurvesForSwapPricing.size()) m_yieldCurvesForSwapPricing[k] = m_selfPtr;
    }
    m_objective.curve = this;
}

const std::type_info& OvernightRateCurve::GetTypeInfo() const { return typeid(*this); }

std::string OvernightRateCurve::className(bool shortForm) const {
    return shortForm ? "OvernightRateCurve" : "class kez::OvernightRateCurve";
}

ReportTable OvernightRateCurve::Report() const {
    ReportTable table;
    std::vector<Any> dates;
    for (const Date& d : m_dates) dates.emplace_back(d);
    table["1 - Dates"] = std::move(dates);
    table["2 - Smoothing Weight"] = {Any(m_weight)};
    table["3 - Tolerance"] = {Any(m_tolerance)};
    return table;
}

// --- Discount factors and overnight rates ----------------------------------------------------

Date OvernightRateCurve::dateOf(double t) const {
    // Rounding a time with no day count behind it (infinite, or beyond any date) is undefined.
    if (!(std::fabs(t) < 1e6))
        KEZ_FAIL_IN("kez::OvernightRateCurve::DiscountFactor", "The time ", t, " lies outside the date range");
    return m_referenceDate + static_cast<std::int64_t>(std::llround(365.0 * t));
}

void OvernightRateCurve::ClearDiscountFactorCache() const {
    const CacheWriteLock lock(m_cacheMutex, m_solving);
    m_caches.dfExact.clear();
    m_caches.dfByStart.clear();
    ++m_caches.generation;
}

void OvernightRateCurve::cacheDiscountFactor(std::int32_t start, std::int32_t end, double value,
                                             std::uint64_t generation) const {
    const CacheWriteLock lock(m_cacheMutex, m_solving);
    // Computed from pillar values that have changed since.
    if (generation != m_caches.generation) return;
    if (m_caches.dfExact.size() >= kCacheLimit) {
        m_caches.dfExact.clear();
        m_caches.dfByStart.clear();
    }
    m_caches.dfExact[dayKey(start, end)] = value;
    m_caches.dfByStart[start][end] = value;
}

double OvernightRateCurve::OvernightRate(const Date& date) const { return OvernightRate(timeOf(date)); }

double OvernightRateCurve::OvernightRate(double t) const {
    if (std::isnan(t)) return t;
    int kind = 0;
    double number = 0.0;
    if (m_overridesExist) {
        const auto found = m_overrides.find(t);
        if (found != m_overrides.end() && found->second.size() >= 2) {
            kind = static_cast<int>(found->second[1]);
            number = found->second[0];
            if (kind == 1) return number;
        }
    }
    double r;
    switch (m_interpolatedVariable) {
    case 10: r = m_interpolation.Interpolate(t); break;
    case 1:
    case 2: {
        const Date d = dateOf(t);
        const Date n = m_businessDayCalendarPtr->AddBusinessDays(d, 1);
        double P1, P2;
        if (m_interpolatedVariable == 1) {
            P1 = std::exp(-ContinuousZeroRateToDate(d) * t);
            P2 = std::exp(-ContinuousZeroRateToDate(n) * timeOf(n));
        } else {
            P1 = DiscountFactor(d);
            P2 = DiscountFactor(n);
        }
        r = (P1 / P2 - 1.0) / (static_cast<double>(n - d) * m_oneDayFraction);
        break;
    }
    default: throw kBadVariable;
    }
    if (kind == 2) r += number;
    if (kind == 3) r *= number;
    return r;
}

double OvernightRateCurve::ContinuousZeroRateToDate(const Date& date) const {
    if (date == m_referenceDate) return 0.0;
    return InterpolatedValue(timeOf(date));
}

double OvernightRateCurve::InterpolatedValue(double t) const {
    if (m_interpolatedVariable != 1 && m_interpolatedVariable != 2 && m_interpolatedVariable != 10) throw kBadVariable;
    if (t == 0.0) return 0.0;
    switch (m_interpolatedVariable) {
    case 1: return m_interpolation.Interpolate(t);
    case 2: return -std::log(InterpolatedDiscountFactor(t)) / t;
    default: return -std::log(DiscountFactor(t)) / t;
    }
}

double OvernightRateCurve::DiscountFactor(double t1, double t2) const {
    if (std::isnan(t1) || std::isnan(t2)) return std::numeric_limits<double>::quiet_NaN();
    if (t1 == t2) return 1.0;
    switch (m_interpolatedVariable) {
    case 10: return discountDays(dateOf(t1).SerialNumber(), dateOf(t2).SerialNumber());
    case 1: {
        const double z1 = t1 == 0.0 ? 0.0 : m_interpolation.Interpolate(t1);
        return std::exp(z1 * t1 - m_interpolation.Interpolate(t2) * t2);
    }
    case 2: return InterpolatedDiscountFactor(t2) / InterpolatedDiscountFactor(t1);
    default: throw kBadVariable;
    }
}

double OvernightRateCurve::DiscountFactor(const Date& date1, const Date& date2) const {
    if (date1 == date2) return 1.0;
    if (m_interpolatedVariable == 10) return discountDays(date1.SerialNumber(), date2.SerialNumber());
    return DiscountFactor(timeOf(date1), timeOf(date2));
}

double OvernightRateCurve::DiscountFactor(double t) const { return t == 0.0 ? 1.0 : DiscountFactor(0.0, t); }

double OvernightRateCurve::DiscountFactor(const Date& date) const {
    if (date == m_referenceDate) return 1.0;
    if (m_interpolatedVariable == 10) return discountDays(m_referenceDate.SerialNumber(), date.SerialNumber());
    return DiscountFactor(0.0, timeOf(date));
}

double OvernightRateCurve::discountDays(std::int32_t start, std::int32_t end) const {
    if (start == end) return 1.0;
    double f = 1.0;
    std::int32_t from = start;
    std::uint64_t generation;
    {
        const CacheReadLock lock(m_cacheMutex, m_solving);
        const auto hit = m_caches.dfExact.find(dayKey(start, end));
        if (hit != m_caches.dfExact.end()) return hit->second;
        generation = m_caches.generation;
        // The solve and the slow walk continue from the longest cached interval from the same start
        // that ends before this one. A query of a built curve by the fast method does not: its
        // growth comes from the whole interval's step counts, so that an answer never depends on
        // what was asked before it.
        if (start < end && (m_solving || !m_useFastMethodForDFs)) {
            const auto row = m_caches.dfByStart.find(start);
            if (row != m_caches.dfByStart.end()) {
                auto it = row->second.lower_bound(end);
                if (it != row->second.begin() && (--it)->first > start) {
                    from = it->first;
                    f = it->second;
                }
            }
        }
    }
    const Date b(end);
    double result;
    if (end < start) {
        result = slowGrowth(b, Date(start));
    } else {
        const double G = m_useFastMethodForDFs ? fastGrowth(Date(from), b) : slowGrowth(Date(from), b);
        result = f / G;
    }
    if (m_businessDayCalendarPtr->IsBusinessDay(b)) cacheDiscountFactor(start, end, result, generation);
    return result;
}

double OvernightRateCurve::slowGrowth(const Date& a, const Date& b) const {
    const Calendar& calendar = *m_businessDayCalendarPtr;
    Date d = a;
    Date n = calendar.AddBusinessDays(d, 1);
    double G = 1.0;
    while (n < b) {
        G *= 1.0 + m_dayCount.YearFraction(d, n) * OvernightRate(d);
        d = n;
        n = calendar.AddBusinessDays(d, 1);
    }
    if (d < b) G *= 1.0 + m_dayCount.YearFraction(d, b) * OvernightRate(d);
    return G;
}

OvernightRateCurve::Structure OvernightRateCurve::buildStructure(const Date& a, const Date& b) const {
    Structure structure;
    structure.segments.emplace_back();
    std::size_t pillar =
        static_cast<std::size_t>(std::upper_bound(m_dates.begin(), m_dates.end(), a) - m_dates.begin());
    const auto addStep = [&](const Date& from, const Date& to) {
        // A step belongs to the segment in which it ends.
        while (pillar < m_dates.size() && to > m_dates[pillar]) {
            Segment next;
            next.pillar = static_cast<int>(pillar);
            structure.segments.push_back(std::move(next));
            ++pillar;
        }
        const std::size_t k = static_cast<std::size_t>(to - from);
        std::vector<std::int32_t>& count = structure.segments.back().count;
        if (count.size() <= k) count.resize(k + 1, 0);
        ++count[k];
    };
    const Calendar& calendar = *m_businessDayCalendarPtr;
    Date d = a;
    Date n = calendar.AddBusinessDays(d, 1);
    while (n < b) {
        addStep(d, n);
        d = n;
        n = calendar.AddBusinessDays(d, 1);
    }
    if (d < b) addStep(d, b);
    structure.endsOnBusinessDay = n == b;
    return structure;
}

double OvernightRateCurve::growthOf(const Structure& structure, const Date& a) const {
    double G = 1.0;
    for (const Segment& segment : structure.segments) {
        bool any = false;
        for (const std::int32_t c : segment.count) any = any || c > 0;
        if (!any) continue;
        const double r = OvernightRate(segment.pillar < 0 ? a : m_dates[static_cast<std::size_t>(segment.pillar)]);
        for (std::size_t k = 1; k < segment.count.size(); ++k) {
            const std::int32_t c = segment.count[k];
            if (c == 0) continue;
            const double factor = 1.0 + static_cast<double>(k) * m_oneDayFraction * r;
            G *= c == 1 ? factor : std::pow(factor, c);
        }
    }
    return G;
}

namespace {

// Step counts by segment, the first being the one the interval starts in; counts[k] is the number of
// steps of k days.
using SegmentCounts = std::vector<std::vector<std::int32_t>>;

void addCounts(SegmentCounts& total, std::size_t segment, const std::vector<std::int32_t>& count) {
    if (total.size() <= segment) total.resize(segment + 1);
    std::vector<std::int32_t>& into = total[segment];
    if (into.size() < count.size()) into.resize(count.size(), 0);
    for (std::size_t k = 0; k < count.size(); ++k) into[k] += count[k];
}

} // namespace

double OvernightRateCurve::fastGrowth(const Date& a, const Date& b) const {
    // Intervals whose structure is known chain up: the steps from a to b are those from a to u and
    // from u to b when u is a business day (flat rates between pillars give the day at u the rate
    // of its segment either way). Only the rest is walked day by day. Every link ends strictly
    // after it starts, so the chain ends. While the constructor solves, the links' growths multiply.
    // A query of the built curve adds the links' step counts into one structure for the whole
    // interval and takes one product over it, in segment order: the same bits as the whole interval
    // walked at once, however the cache was filled, so that threads sharing the curve agree.
    const auto segmentOf = [this](const Date& d) {
        return static_cast<std::ptrdiff_t>(std::upper_bound(m_dates.begin(), m_dates.end(), d) - m_dates.begin()) - 1;
    };
    const bool whole = !m_solving;
    const std::ptrdiff_t first = whole ? segmentOf(a) : 0;
    SegmentCounts total;
    double G = 1.0;
    const auto add = [&](const Structure& structure, const Date& from) {
        if (!whole) {
            G *= growthOf(structure, from);
            return;
        }
        const std::ptrdiff_t start = segmentOf(from);
        for (const Segment& segment : structure.segments) {
            const std::ptrdiff_t id = segment.pillar < 0 ? start : segment.pillar;
            addCounts(total, static_cast<std::size_t>(id - first), segment.count);
        }
    };
    Date from = a;
    for (bool done = false; !done;) {
        bool chained = false;
        {
            const CacheReadLock lock(m_cacheMutex, m_solving);
            const auto exact = m_caches.compounding.find(dayKey(from.SerialNumber(), b.SerialNumber()));
            if (exact != m_caches.compounding.end()) {
                add(exact->second, from);
                break;
            }
            const auto row = m_caches.compoundingByStart.find(from.SerialNumber());
            if (row != m_caches.compoundingByStart.end()) {
                for (auto it = row->second.lower_bound(b.SerialNumber()); it != row->second.begin();) {
                    --it;
                    if (it->first <= from.SerialNumber()) break;
                    if (it->second->endsOnBusinessDay) {
                        add(*it->second, from);
                        from = Date(it->first);
                        chained = true;
                        break;
                    }
                }
            }
        }
        if (chained) continue;
        Structure structure = buildStructure(from, b);
        add(structure, from);
        {
            const CacheWriteLock lock(m_cacheMutex, m_solving);
            m_caches.keepStructure(dayKey(from.SerialNumber(), b.SerialNumber()), std::move(structure));
        }
        done = true;
    }

    if (!whole) return G;
    for (std::size_t segment = 0; segment < total.size(); ++segment) {
        const std::vector<std::int32_t>& count = total[segment];
        bool any = false;
        for (const std::int32_t c : count) any = any || c > 0;
        if (!any) continue;
        const double r = OvernightRate(segment == 0 ? a : m_dates[static_cast<std::size_t>(first + static_cast<std::ptrdiff_t>(segment))]);
        for (std::size_t k = 1; k < count.size(); ++k) {
            const std::int32_t c = count[k];
            if (c == 0) continue;
            const double factor = 1.0 + static_cast<double>(k) * m_oneDayFraction * r;
            G *= c == 1 ? factor : std::pow(factor, c);
        }
    }
    return G;
}

// --- Objective -------------------------------------------------------------------------------

std::vector<double> SolverObjective::operator()(const std::vector<double>& x) const {
    return curve->ObjectiveFunction(x);
}

double OvernightRateCurve::ObjectiveFunction(double) { throw "Not implemented for the OvernightRateCurve class"; }

void OvernightRateCurve::writeTrial(const double* x, std::size_t n) {
    const std::size_t first = static_cast<std::size_t>(m_extraOffset + m_interpolationOffset);
    if (first + n > m_interpolation.Y.size()) throw "Interpolation: wrong dimension";
    if (m_interpolatedVariable == 1 && n > 0) {
        if (first == 0) throw "Interpolation: wrong dimension";
        m_interpolation.Y[first - 1] = x[0];
    }
    for (std::size_t i = 0; i < n; ++i)
        m_interpolation.Y[first + i] = x[i];
}

double OvernightRateCurve::instrumentNPV(const CalibrationInstrumentPtr& instrument) const {
    const std::string name = instrument->className(false);
    if (name == "class kez::OvernightRate" || name == "class kez::Diro")
        return instrument->NPV(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0);
    return instrument->NPV(m_estimationCurve1, m_discountingCurve1, m_estimationCurve2, m_discountingCurve2, 1.0);
}

std::vector<double> OvernightRateCurve::ObjectiveFunction(const std::vector<double>& x) {
    std::vector<double> result(x.size(), 0.0);
    ClearDiscountFactorCache();
    writeTrial(x.data(), x.size());
    if (m_activeInstruments.size() != x.size())
        KEZ_FAIL("The overnight-rate curve solves ", x.size(), " values for ", m_activeInstruments.size(),
                 " instruments");
    for (std::size_t k = 0; k < m_activeInstruments.size(); ++k)
        result[k] = instrumentNPV(m_activeInstruments[k]);
    return result;
}

// --- Bumping, cloning and rebuilding ---------------------------------------------------------

boost::shared_ptr<OvernightRateCurve> OvernightRateCurve::rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& e1,
                                                                  const YieldCurvePtr& d1, const YieldCurvePtr& e2,
                                                                  const YieldCurvePtr& d2) const {
    return boost::make_shared<OvernightRateCurve>(
        m_referenceDate, set, m_breakPointSelectionMethod, m_interpolationMethods, m_interpolatedVariable,
        m_inputMeetingDates, m_fixingDates, m_fixingValues, std::vector<Date>{m_switchDate}, e1, d1, e2, d2, m_FX,
        m_overrides, m_interpolationMethodSwitchDates, m_businessDayCalendarPtr, m_dayCount, true, 0.0, 5e-6, false);
}

YieldCurvePtr OvernightRateCurve::positionCurve(std::size_t position) const {
    if (position < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[position]) return YieldCurvePtr();
    return position < m_yieldCurvesForSwapPricing.size() ? m_yieldCurvesForSwapPricing[position] : YieldCurvePtr();
}

namespace {

// Keeps an instrument's quote and puts it back, bit for bit, however the scope is left.
class QuoteRestorer {
public:
    explicit QuoteRestorer(const CalibrationInstrumentPtr& instrument)
        : m_instrument(instrument), m_quote(instrument->Quote()) {}
    QuoteRestorer(const QuoteRestorer&) = delete;
    QuoteRestorer& operator=(const QuoteRestorer&) = delete;
    ~QuoteRestorer() {
        try {
            m_instrument->Quote(m_quote);
        } catch (...) {
            // A destructor must not throw; the quote is restored whenever the instrument takes it.
        }
    }

private:
    CalibrationInstrumentPtr m_instrument;
    double m_quote;
};

} // namespace

CurveMap OvernightRateCurve::bumpedCurves(const Date& endDate, double bumpSize, const Date& startDate) {
    CurveMap result;
    const std::vector<std::pair<Date, CalibrationInstrumentPtr>> entries(m_pillarInstruments.begin(),
                                                                         m_pillarInstruments.end());
    const std::size_t n = entries.size();
    std::size_t last = n;
    for (std::size_t i = 0; i < n; ++i)
        if (entries[i].first >= endDate) {
            last = i + 1;
            break;
        }
    std::size_t first = 0;
    if (startDate > m_referenceDate) {
        first = n;
        for (std::size_t i = 0; i < n; ++i)
            if (entries[i].first >= startDate) {
                first = i + 1;
                break;
            }
    }
    const YieldCurvePtr e1 = positionCurve(0), d1 = positionCurve(1), e2 = positionCurve(2), d2 = positionCurve(3);
    for (std::size_t i = first; i < last; ++i) {
        const CalibrationInstrumentPtr& instrument = entries[i].second;
        const QuoteRestorer restore(instrument);
        instrument->Bump(bumpSize);
        BootstrappedCurvePtr curve = rebuild(m_instrumentsPortfolio, e1, d1, e2, d2);
        const std::string key = instrument->RiskType() + "-" + instrument->className(true) + "-" +
                                instrument->Label() + "-" + std::to_string(entries[i].first.SerialNumber());
        result[key] = std::move(curve);
    }
    return result;
}

BootstrappedCurvePtr OvernightRateCurve::bumpedCurveFlat(double bumpSize, bool pv01Only,
                                                         const std::map<int, BootstrappedCurvePtr>& curves) {
    const CalibrationSetPtr set = m_instrumentsPortfolio->clone();
    for (const CalibrationInstrumentPtr& instrument : set->GetAllInstruments())
        if (!pv01Only || instrument->RiskType() == "PV01") instrument->Bump(bumpSize);
    YieldCurvePtr chosen[4];
    for (int i = 0; i < 4; ++i) {
        if (m_isCurveBootstrapped[static_cast<std::size_t>(i)]) continue;
        const auto it = curves.find(i);
        chosen[i] = it != curves.end() ? boost::dynamic_pointer_cast<YieldCurve>(it->second)
                                       : m_yieldCurvesForSwapPricing[static_cast<std::size_t>(i)];
    }
    return rebuild(set, chosen[0], chosen[1], chosen[2], chosen[3]);
}

void OvernightRateCurve::SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) {
    YieldCurvePtr chosen[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (m_isCurveBootstrapped[k]) continue;
        const auto it = curves.find(i);
        chosen[i] = it != curves.end() ? boost::dynamic_pointer_cast<YieldCurve>(it->second)
                                       : m_yieldCurvesForSwapPricing[k];
    }
    m_yieldCurvesForSwapPricing.assign(chosen, chosen + 4);
}

BootstrappedCurvePtr OvernightRateCurve::cloneRebootstrapCurve() {
    return rebuild(m_instrumentsPortfolio, positionCurve(0), positionCurve(1), positionCurve(2), positionCurve(3));
}

BootstrappedCurvePtr OvernightRateCurve::cloneCurve() {
    boost::shared_ptr<OvernightRateCurve> copy = boost::make_shared<OvernightRateCurve>(*this);
    copy->ClearDiscountFactorCache();
    return copy;
}

namespace {

template <typename Build>
CurveMap rebuildInStep(const char* function, const CurveMap& m1, const CurveMap& m2, const CurveMap& m3,
                       const CurveMap& m4, Build build) {
    if (m2.size() != m1.size() || m3.size() != m1.size() || m4.size() != m1.size())
        KEZ_FAIL_IN(function, "The four dependent curve maps must hold as many curves each; they hold ", m1.size(),
                    ", ", m2.size(), ", ", m3.size(), " and ", m4.size());
    CurveMap result = m1;
    auto i2 = m2.begin(), i3 = m3.begin(), i4 = m4.begin();
    auto i1 = m1.begin();
    for (auto& entry : result) {
        entry.second = build(boost::dynamic_pointer_cast<YieldCurve>(i1->second),
                             boost::dynamic_pointer_cast<YieldCurve>(i2->second),
                             boost::dynamic_pointer_cast<YieldCurve>(i3->second),
                             boost::dynamic_pointer_cast<YieldCurve>(i4->second));
        ++i1;
        ++i2;
        ++i3;
        ++i4;
    }
    return result;
}

} // namespace

CurveMap OvernightRateCurve::RebuildCurvesForBumpedDependentCurves(const CurveMap& estimation1,
                                                                   const CurveMap& discounting1,
                                                                   const CurveMap& estimation2,
                                                                   const CurveMap& discounting2, const CurveMap&) {
    return rebuildInStep("kez::OvernightRateCurve::BuildCurveFamily", estimation1, discounting1, estimation2,
                         discounting2,
                         [&](const YieldCurvePtr& a, const YieldCurvePtr& b, const YieldCurvePtr& c,
                             const YieldCurvePtr& d) -> BootstrappedCurvePtr {
                             return rebuild(m_instrumentsPortfolio, a, b, c, d);
                         });
}

CurveMap OvernightRateCurve::RebuildCurveForBumpedDependentMDO(const CurveMap& estimation1,
                                                               const CurveMap& discounting1,
                                                               const CurveMap& estimation2,
                                                               const CurveMap& discounting2) {
    return rebuildInStep("kez::OvernightRateCurve::RebuildCurveForBumpedDependentMDO", estimation1, discounting1,
                         estimation2, discounting2,
                         [&](const YieldCurvePtr& a, const YieldCurvePtr& b, const YieldCurvePtr& c,
                             const YieldCurvePtr& d) -> BootstrappedCurvePtr {
                             return rebuild(m_instrumentsPortfolio, a, b, c, d);
                         });
}

} // namespace kez
