#pragma once

#include <string>
#include <vector>

#include "kez/math/HistVols.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class YieldCurve;

// Historical volatilities of a forward swap rate: on each curve of a history, the par rate of a
// swap starting startTenor after the curve's date and running swapTenor, the series of those
// rates then read as prices by HistVols.
class IROHistVols : public HistVols {
public:
    IROHistVols(const std::string& name, const Date& startDate, const Period& startTenor, const Period& swapTenor,
                const std::vector<YieldCurve>& curves, int frequency, int sampleDays, int model, int returnType,
                double annualFactor, double lambda, int setting, const DayCounter& dayCounter,
                const Calendar& calendar);

    // The forward swap rate on one curve: (DF(A) - DF(B)) / sum of accruals x DF over the
    // schedule from A to B, A = curve date + startTenor, B = A + swapTenor, all discounted on
    // the curve from its own date.
    static double ForwardSwapRate(const YieldCurve& curve, const Period& startTenor, const Period& swapTenor,
                                  int frequency, const DayCounter& dayCounter, const Calendar& calendar);

private:
    struct Series {
        std::vector<Date> dates;
        std::vector<double> rates;
    };
    static Series series(const std::vector<YieldCurve>& curves, const Period& startTenor, const Period& swapTenor,
                         int frequency, int sampleDays, double annualFactor, const DayCounter& dayCounter,
                         const Calendar& calendar);
    IROHistVols(Series&& rates, const std::string& name, const Date& startDate, int sampleDays, int model,
                int returnType, double annualFactor, double lambda, int setting, const DayCounter& dayCounter);
};

} // namespace kez
