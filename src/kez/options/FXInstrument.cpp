/*
 * Builds the state shared by the linear FX products and supplies the figures that do not depend on
 * the kind of product. The constructor checks the dates and then derives the time, the discount
 * factor and the points scale; derived constructors run after it and may use or replace these.
 */
#include "kez/options/FXInstrument.hpp"

#include <cmath>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"

namespace Experimental {

FXInstrument::FXInstrument(const kez::Date& referenceDate, const kez::Date& deliveryDate, double spot,
                           std::int32_t buySell, double faceValue, const kez::Calendar& calendar,
                           const kez::DayCounter& dayCounter, double domesticRate, double foreignRate,
                           const std::string& currencyPair)
    : m_currencyPair(currencyPair), m_faceValue(faceValue), m_buySell(buySell), m_referenceDate(referenceDate),
      m_deliveryDate(deliveryDate), m_calendar(calendar), m_dayCounter(dayCounter), m_spot(spot),
      m_domesticRate(domesticRate), m_foreignRate(foreignRate) {
    // Both dates must exist before the year fraction is taken from them.
    if (m_referenceDate.IsNull() || m_deliveryDate.IsNull())
        KEZ_FAIL("an FX product needs a reference and a delivery date (got ", m_referenceDate.IsNull() ? "none" : "one",
                 " and ", m_deliveryDate.IsNull() ? "none" : "one", ")");
    m_timeToDelivery = m_dayCounter.YearFraction(m_referenceDate, m_deliveryDate);
    // Needs the time set just above. A rate of 0.02 over half a year gives exp(-0.01), about
    // 0.990.
    m_discountFactor = std::exp(-m_domesticRate * m_timeToDelivery);
    m_scaleFactor = ScaleFactor(m_currencyPair);
}

FXInstrument::~FXInstrument() = default;

double FXInstrument::ScaleFactor(const std::string& pair) {
    // Reading a pair text costs microseconds and the FX adapters build many products of one pair
    // in a row: each thread keeps the last pair it resolved (the currency tables are constants).
    thread_local std::string lastPair;
    thread_local double lastFactor = 0.0;
    // Without this flag an empty pair on a thread's first call would equal the empty lastPair and
    // return 0 instead of being resolved.
    thread_local bool resolved = false;
    if (resolved && pair == lastPair) return lastFactor;
    // The lookup comes before the stored values change, so if it throws, the previous pair and its
    // factor still belong together.
    const double factor = kez::forwardPointsFactor(kez::Currency(kez::MUtilsText::baseCurrency(pair)),
                                                   kez::Currency(kez::MUtilsText::quoteCurrency(pair)));
    lastPair = pair;
    lastFactor = factor;
    resolved = true;
    return factor;
}

double FXInstrument::PV(bool notional) const { return DiscMarketValue(notional); }
// The value is linear in the forward and no volatility enters it, so these stay 0 whatever the
// flags, unless a product overrides them.
double FXInstrument::Gamma(bool, bool) const { return 0.0; }
double FXInstrument::Vega(bool, bool) const { return 0.0; }
double FXInstrument::Vanna(bool, bool) const { return 0.0; }
double FXInstrument::Volga(bool, bool) const { return 0.0; }

} // namespace Experimental
