#pragma once

#include <cmath>
#include <vector>

#include "kez/engines/GBM.hpp"

namespace kez {

// The payoff of an average-rate option on one daily path. Levels[k] is the level after k + 1 days;
// a fixing at offset 0 takes the spot, and an offset beyond the path reads its last level. The
// average of the fixings already taken counts once for each of them.
class AsianPay final : public Payoff {
public:
    AsianPay() = default;
    AsianPay(double strike, bool call, double spot, bool fixedStrike, bool arithmetic, double averageSoFar,
             std::vector<int> fixingDays, int numFixDone)
        : m_strike(strike), m_call(call ? 1 : 0), m_spot(spot), m_fixedStrike(fixedStrike), m_arithmetic(arithmetic),
          m_averageSoFar(averageSoFar), m_fixingDays(std::move(fixingDays)), m_numFixDone(numFixDone) {}

    double operator()(double) const override { return 0.0; }

    double PathValue(const double* levels, int count) const {
        double sum = 0.0;
        double logSum = 0.0;
        double values = 0.0;
        for (int d : m_fixingDays) {
            const double level = d <= 0 || count <= 0 ? m_spot : levels[(d < count ? d : count) - 1];
            sum += level;
            if (!m_arithmetic) logSum += std::log(level);
            values += 1.0;
        }
        if (m_numFixDone > 0 && m_averageSoFar > 0.0) {
            sum += m_averageSoFar * m_numFixDone;
            if (!m_arithmetic) logSum += std::log(m_averageSoFar) * m_numFixDone;
            values += m_numFixDone;
        }
        const double average = m_arithmetic ? sum / values : std::exp(logSum / values);
        double underlying = average;
        double strike = m_strike;
        if (!m_fixedStrike) {
            underlying = count > 0 ? levels[count - 1] : m_spot;
            strike = average;
        }
        const double d = m_call ? underlying - strike : strike - underlying;
        return d != d ? d : (d < 0.0 ? 0.0 : d);
    }

private:
    double m_strike = 0.0;
    unsigned char m_call = 1;
    double m_spot = 0.0;
    bool m_fixedStrike = true;
    bool m_arithmetic = true;
    double m_averageSoFar = 0.0;
    std::vector<int> m_fixingDays;
    int m_numFixDone = 0;
};

} // namespace kez
