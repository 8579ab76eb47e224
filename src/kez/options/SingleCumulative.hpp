#pragma once

#include <cstdint>
#include <string>

#include "kez/options/CumulativeBase.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// Pays at expiry amount x notional for every daily fixing of the spot strictly above the level.
// Method 10 prices by Monte Carlo (10000 paths, one step a day, seed 5489 for every price, so
// bumped prices share their draws); any other method on a Crank-Nicolson grid of 200 space steps
// and one time step a day. The fixings are n = floor(365 T); n <= 0 prices 0, and more than thirty
// years of fixings are refused.
class SingleCumulative : public CumulativeBase<SingleCumulative> {
public:
    // start = the valuation date when it is later than the reference date (1901-01-01 stands for
    // none), else the reference date; T and Td are year fractions from start to the expiry and the
    // delivery date under the day counter.
    SingleCumulative(const Date& referenceDate, double level, std::int32_t buySell, double spot, double volatility,
                     const Date& expiryDate, const Date& deliveryDate, double domesticRate, double foreignRate,
                     const Date& valuationDate, double notional, double amount, Calendar calendar,
                     const DayCounter& dayCounter, std::int32_t method, std::int32_t enginePayoffType,
                     std::int32_t engineExerciseType);

    // signed: -buySell x value; otherwise |value / notional|. Stored as the last price.
    double Price(std::int32_t method, bool isSigned);

    double GetLevel() const { return m_level; }
    double GetAmount() const { return m_amount; }

    // What the shared greek routine needs to know of the product.
    static constexpr const char* kClassName = "kez::SingleCumulative";
    static constexpr const char* kJointName = "spot_Volatility";
    static constexpr double kSmallVegaVolatility = 1e-8;
    static constexpr double kShortThetaShift = 0.0027297260273972603;

private:
    double m_level;
    double m_amount;
};

extern template class CumulativeBase<SingleCumulative>;

} // namespace kez
