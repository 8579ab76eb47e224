#pragma once

#include <cstdint>
#include <string>

#include "kez/options/CumulativeBase.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// Pays at expiry, per unit of notional, amountBelow for every daily fixing strictly below the lower
// level and amountAbove for every fixing strictly above the upper level. Method 10 prices by Monte
// Carlo (10000 paths, seed 5489 for every price); any other method on a Crank-Nicolson grid of 100
// space steps and one time step per fixing, n = floor(365 T) (n <= 0 prices 0; more than thirty years
// of fixings are refused).
class DoubleCumulative : public CumulativeBase<DoubleCumulative> {
public:
    // Dates as for SingleCumulative.
    DoubleCumulative(const Date& referenceDate, double lowerLevel, double upperLevel, std::int32_t buySell,
                     double spot, double volatility, const Date& expiryDate, const Date& deliveryDate,
                     double domesticRate, double foreignRate, const Date& valuationDate, double notional,
                     double amountBelow, double amountAbove, Calendar calendar, const DayCounter& dayCounter,
                     std::int32_t method, std::int32_t enginePayoffType, std::int32_t engineExerciseType);
    // Explicit times: the four dates are 1901-01-01, the calendar empty, the day counter ActActISDA.
    DoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry, double timeToDelivery,
                     std::int32_t buySell, double spot, double volatility, double domesticRate, double foreignRate,
                     double notional, double amountBelow, double amountAbove, std::int32_t method,
                     std::int32_t enginePayoffType, std::int32_t engineExerciseType);

    double Price(std::int32_t method, bool isSigned);
    // Bumped prices and greeks as for SingleCumulative, the joint name being "spot_volatility".

    double GetLowerLevel() const { return m_lowerLevel; }
    double GetUpperLevel() const { return m_upperLevel; }
    double GetAmountBelow() const { return m_amountBelow; }
    double GetAmountAbove() const { return m_amountAbove; }

    static constexpr const char* kClassName = "kez::DoubleCumulative";
    static constexpr const char* kJointName = "spot_volatility";
    static constexpr double kSmallVegaVolatility = 1e-6;
    static constexpr double kShortThetaShift = 0.00273872602739726;

private:
    double m_lowerLevel;
    double m_upperLevel;
    double m_amountBelow;
    double m_amountAbove;
};

extern template class CumulativeBase<DoubleCumulative>;

} // namespace kez
