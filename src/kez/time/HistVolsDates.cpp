// The members of HistVols that read dates. The estimator sits in the math area, which comes
// before the dates; its date-facing half is defined here, with them.

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/MUtilsDates.hpp"

namespace kez {

struct HistVols::DateAxis {
    Date reference;
    std::vector<Date> dates;
    DayCounter dayCounter;
};

namespace {

constexpr double kVolFloor = 0.00001;

int windowFor(int requested, std::size_t observations) {
    const int most = static_cast<int>(observations) - 1;
    int window = requested > 0 && requested <= most ? requested : most;
    return window < 2 ? 2 : window;
}

} // namespace

HistVols::HistVols(const std::string& name, const Date& referenceDate, const std::vector<Date>& dates,
                   const std::vector<double>& quotes, int sampleNum, int model, int returnType, double annualFactor,
                   double lambda, int interpolationMethod, const DayCounter& dayCounter)
    : m_interpolationMethod(interpolationMethod), m_model(model), m_returnType(returnType),
      m_annualFactor(annualFactor), m_name(name), m_lambda(lambda) {
    if (dates.size() != quotes.size()) KEZ_FAIL("dates and quotes not same size!");
    std::vector<Date> sortedDates = dates;
    m_quotes = quotes;
    MUtilsDates::sortByDate(sortedDates, m_quotes, false);
    if (sortedDates.size() < 3) KEZ_FAIL("HistVols: need at least 3 price observations for historical volatility");
    m_sampleNum = windowFor(sampleNum, sortedDates.size());
    m_times.reserve(sortedDates.size());
    for (const Date& d : sortedDates) m_times.push_back(dayCounter.YearFraction(referenceDate, d));
    m_axis = std::make_shared<const DateAxis>(DateAxis{referenceDate, std::move(sortedDates), dayCounter});
    setAll();
}

const std::vector<Date>& HistVols::Dates() const { return m_axis->dates; }

double HistVols::timeOf(const Date& date) const { return m_axis->dayCounter.YearFraction(m_axis->reference, date); }

double HistVols::GetVol(const Date& date) const {
    const double v = m_volCurve.Interpolate(timeOf(date));
    // The floor keeps a usable volatility; a NaN stays NaN.
    return v > 0.0 || std::isnan(v) ? v : kVolFloor;
}

double HistVols::GetVol(const Date& date, int window) const {
    if (m_axis->dates.size() < 3)
        KEZ_FAIL("HistVols::GetVol: not enough price observations for requested window");
    const double v = volCurve(windowFor(window, m_axis->dates.size())).Interpolate(timeOf(date));
    return v > 0.0 || std::isnan(v) ? v : kVolFloor;
}

std::vector<double> HistVols::GetVols(const std::vector<Date>& dates) const {
    std::vector<double> vols;
    vols.reserve(dates.size());
    for (const Date& d : dates) vols.push_back(m_volCurve.Interpolate(timeOf(d)));
    return vols;
}

std::map<Date, double> HistVols::GetVolMap() const {
    const std::vector<Date>& dates = m_axis->dates;
    const std::size_t n = dates.size();
    std::map<Date, double> map;
    const auto put = [&](std::size_t k) { map[dates[k]] = m_volCurve.Interpolate(m_times[k]); };
    if (n < 20) {
        for (std::size_t k = 0; k < n; ++k) put(k);
        return map;
    }
    for (std::size_t i = 0; i < 19; ++i)
        put(std::min(n - 1, static_cast<std::size_t>(static_cast<double>(i) * (n - 1) / 19.0 + 0.5)));
    put(n - 1);
    return map;
}

} // namespace kez
