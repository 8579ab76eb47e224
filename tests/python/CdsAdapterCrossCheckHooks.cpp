#include "CdsAdapterCrossCheckHooks.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/metrics/CdsAdapter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

std::vector<double> cdsAdapterLegs(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                   double recovery, double hazard, double rate, double notional) {
    using namespace kez;
    const Date trade(tradeDate);
    const Date maturity(maturityDate);
    auto discount = boost::make_shared<YieldCurve>(trade, std::vector<Date>{trade + 20000}, std::vector<double>{rate},
                                                   Continuous, 1, 2);
    discount->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    auto calendar = boost::make_shared<Calendar>();
    auto pillar = boost::make_shared<CreditDefaultSwap>(1e7, trade, Date(20, 3, trade.Year() + 40), trade, 0.01, 0.4,
                                                        calendar, DayCounter(DayCounter::Act360), 1, "hook");
    auto set = boost::make_shared<CalibrationSet>();
    set->add(pillar);
    auto credit = boost::make_shared<CreditCurve>(trade, set, discount, 3, 2);
    // A flat hazard: the curve interpolates the cumulative hazard h t.
    credit->m_hazardRates.assign(credit->m_times.size(), hazard);
    std::vector<double> cumulative;
    for (const double t : credit->m_times) cumulative.push_back(hazard * t);
    credit->m_interpolation.Y = cumulative;

    auto cds = boost::make_shared<CreditDefaultSwap>(notional, trade, maturity, trade, spread, recovery, calendar,
                                                     DayCounter(DayCounter::Act360), 1, "position");
    metrics::CdsAdapter adapter(cds);
    adapter.setCreditCurve(credit.get());
    adapter.setYieldCurve(discount.get());
    adapter.setNotional(notional);
    double protection = 0, premium = 0, pv = 0, rpv01 = 0;
    for (const auto& r : adapter.calculateValuationMetrics()) {
        if (r.metric_ == metrics::Metric::PV_PROTECTION) protection = r.value;
        if (r.metric_ == metrics::Metric::PV_PREMIUM) premium = r.value;
        if (r.metric_ == metrics::Metric::PV) pv = r.value;
        if (r.metric_ == metrics::Metric::RPV01) rpv01 = r.value;
    }
    return {protection, premium, pv, rpv01};
}
