#pragma once

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"

namespace kez_test {

inline kez::Date ymd(int y, int m, int d) { return kez::Date(d, m, y); }

// A set of bills from one settlement date under Act/360.
inline kez::CalibrationSetPtr diroSet(const kez::Date& settlement, const std::vector<kez::Date>& maturities,
                                      const std::vector<double>& yields) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (std::size_t i = 0; i < maturities.size(); ++i)
        set->add(boost::make_shared<kez::Diro>(kez::DayCounter(kez::DayCounter::Act360), settlement, maturities[i],
                                               yields[i]));
    return set;
}

// n bills maturing every `step` days from the settlement date, with rates rising from `first` by
// `slope` per bill.
inline kez::CalibrationSetPtr ladder(const kez::Date& settlement, int n, int step, double first, double slope) {
    std::vector<kez::Date> maturities;
    std::vector<double> yields;
    for (int i = 1; i <= n; ++i) {
        maturities.push_back(settlement + static_cast<std::int64_t>(i * step));
        yields.push_back(first + slope * (i - 1));
    }
    return diroSet(settlement, maturities, yields);
}

} // namespace kez_test
