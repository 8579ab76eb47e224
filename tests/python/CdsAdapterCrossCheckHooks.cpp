/*
 * Prices a credit default swap through its adapter on flat discount and hazard curves and returns
 * selected records as plain numbers. A shared helper builds the curves, the swap and the adapter;
 * the two entry points then ask the adapter for its records and pick figures by metric. With flat
 * curves a test can work out the expected legs on its own.
 */
#include "CdsAdapterCrossCheckHooks.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace {

// Owns the curves for as long as the adapter is used, because the adapter is given raw pointers to
// them. Members are destroyed in reverse order, so this struct lets go of the adapter before the
// curves.
struct CdsHookPosition {
    boost::shared_ptr<kez::YieldCurve> discount;
    boost::shared_ptr<kez::CreditCurve> credit;
    boost::shared_ptr<kez::metrics::CdsAdapter> adapter;
};

CdsHookPosition cdsHookPosition(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                double recovery, double hazard, double rate, double notional) {
    using namespace kez;
    const Date trade(tradeDate);
    const Date maturity(maturityDate);
    CdsHookPosition out;
    // A single zero rate 20000 days out sets the whole curve. The day counter is replaced before
    // the credit curve is built on it.
    auto discount = boost::make_shared<YieldCurve>(trade, std::vector<Date>{trade + 20000}, std::vector<double>{rate},
                                                   Continuous, 1, 2);
    discount->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    auto calendar = boost::make_shared<Calendar>();
    // This swap serves to construct the credit curve and is not the position. It matures on 20
    // March forty years after the trade year, so a 2025 trade gives 2065. Its spread does not show
    // in the hazard rates, which are overwritten below.
    auto pillar = boost::make_shared<CreditDefaultSwap>(1e7, trade, Date(20, 3, trade.Year() + 40), trade, 0.01, 0.4,
                                                        calendar, DayCounter(DayCounter::Act360), 1, "hook");
    auto set = boost::make_shared<CalibrationSet>();
    set->add(pillar);
    auto credit = boost::make_shared<CreditCurve>(trade, set, discount, 3, 2);
    // A flat hazard: the curve interpolates the cumulative hazard h t.
    credit->m_hazardRates.assign(credit->m_times.size(), hazard);
    // Rates and interpolated values must be replaced together, or the curve would hold two
    // different hazards. With a hazard of 0.02 the value at t = 5 is 0.10, a survival probability
    // of exp(-0.10), about 0.905.
    std::vector<double> cumulative;
    for (const double t : credit->m_times) cumulative.push_back(hazard * t);
    credit->m_interpolation.Y = cumulative;

    auto cds = boost::make_shared<CreditDefaultSwap>(notional, trade, maturity, trade, spread, recovery, calendar,
                                                     DayCounter(DayCounter::Act360), 1, "position");
    out.adapter = boost::make_shared<metrics::CdsAdapter>(cds);
    out.adapter->setCreditCurve(credit.get());
    out.adapter->setYieldCurve(discount.get());
    out.discount = discount;
    out.credit = credit;
    return out;
}

} // namespace

std::vector<double> cdsAdapterLegs(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                   double recovery, double hazard, double rate, double notional, bool ownNotional) {
    using namespace kez;
    // The position is kept in a local variable because the adapter reference and its curve
    // pointers are valid only while it lives.
    const CdsHookPosition p = cdsHookPosition(tradeDate, maturityDate, spread, recovery, hazard, rate, notional);
    metrics::CdsAdapter& adapter = *p.adapter;
    // Skipping this call tests that the adapter finds the notional from the swap by itself.
    if (!ownNotional) adapter.setNotional(notional);
    double protection = 0, premium = 0, pv = 0, rpv01 = 0;
    // A metric that is absent leaves its figure at 0, and if one came twice the later record would
    // count.
    for (const auto& r : adapter.calculateValuationMetrics()) {
        if (r.metric_ == metrics::Metric::PV_PROTECTION) protection = r.value;
        if (r.metric_ == metrics::Metric::PV_PREMIUM) premium = r.value;
        if (r.metric_ == metrics::Metric::PV) pv = r.value;
        if (r.metric_ == metrics::Metric::RPV01) rpv01 = r.value;
    }
    return {protection, premium, pv, rpv01};
}

std::vector<double> cdsAdapterRateRisk(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                       double recovery, double hazard, double rate, double notional) {
    using namespace kez;
    const CdsHookPosition p = cdsHookPosition(tradeDate, maturityDate, spread, recovery, hazard, rate, notional);
    double parallel = 0, keys = 0, jtd = 0;
    for (const auto& r : p.adapter->calculateRiskMetrics())
        if (r.metric_ == metrics::Metric::DV01) {
            // A DV01 record without a bucket value is the parallel one; the others are key-rate
            // figures and are summed, so a test can compare the sum with the parallel shift.
            if (r.bucket_spec.bucket_value.empty()) parallel = r.value;
            else keys += r.value;
        }
    for (const auto& r : p.adapter->calculateCreditRiskMetrics())
        if (r.metric_ == metrics::Metric::JUMP_TO_DEFAULT) jtd = r.value;
    return {parallel, keys, jtd};
}
