/*
 * Wraps the cores SingleCumulative and DoubleCumulative for callers that pass dates as text and
 * calendars as handles. A constructor turns those arguments into kez objects, builds the core and
 * remembers its pricing method for the Price overload that takes none. Price and the Greeks give
 * 0.0 on a wrapper without a core, while the market values go through held, which raises instead.
 * PnL and DiscPnL are built on the market values and so raise with them. The registration made by
 * getHandler is released ahead of the core, both in Dispose and on destruction.
 */
#include "options/MCumulatives.hpp"

#include <cmath>
#include <string>

#include "kez/options/DoubleCumulative.hpp"
#include "kez/options/SingleCumulative.hpp"
#include "kez/time/DayCounter.hpp"
#include "HandOut.hpp"
#include "options/OptionArguments.hpp"

KEZ_TYPE_NAME(kez::SingleCumulative, "class kez::SingleCumulative")
KEZ_TYPE_NAME(kez::DoubleCumulative, "class kez::DoubleCumulative")

namespace kez {

namespace {

constexpr const char* kSc = "MSingleCumulative";
constexpr const char* kDc = "MDoubleCumulative";

using optionargs::date;

// The price with its sign turned, carried forward to delivery by dividing by the domestic discount
// factor. With a price of 100, a rate of 0.05 and one year to delivery it gives -100 / 0.9512 =
// -105.13. The method is the one the core reports, not the wrapper's m_defaultMethod. Both cores
// fit, as the template needs only Price, GetMethod, GetDomesticRate and GetTimeToDelivery.
template <class P>
double marketValue(P& product, bool scaled) {
    return -product.Price(product.GetMethod(), scaled) /
           std::exp(-product.GetDomesticRate() * product.GetTimeToDelivery());
}

} // namespace

// --- MSingleCumulative

MSingleCumulative::MSingleCumulative() = default;

MSingleCumulative::MSingleCumulative(const char* referenceDate, double level, int buySell, double spot,
                                     double volatility, const char* expiryDate, const char* deliveryDate,
                                     double domesticRate, double foreignRate, const char* startDate, double notional,
                                     double payoutRate, void* calendar, int dayCount, int pricingMethod,
                                     int engineSetting1, int engineSetting2) {
    // Dates, day counter and calendar become locals before the core is created, so an argument
    // that is refused raises out of the constructor before there is a core to release.
    const Date reference = date(referenceDate, kSc, "referenceDate"), expiry = date(expiryDate, kSc, "expiryDate"),
               delivery = date(deliveryDate, kSc, "deliveryDate"), start = date(startDate, kSc, "startDate");
    const DayCounter counter(dayCount);
    const Calendar cal = optionargs::calendar(calendar, "MSingleCumulative::MSingleCumulative",
                                              "MSingleCumulative: calendar type error! Expected Calendar*");
    m_instance.reset(new SingleCumulative(reference, level, buySell, spot, volatility, expiry, delivery,
                                          domesticRate, foreignRate, start, notional, payoutRate, cal, counter,
                                          pricingMethod, engineSetting1, engineSetting2));
    m_defaultMethod = pricingMethod;
}

// Defaulted here, where SingleCumulative is a complete type, because unique_ptr needs that to
// delete it. m_registration is declared after m_instance and is therefore destroyed first.
MSingleCumulative::~MSingleCumulative() = default;

SingleCumulative& MSingleCumulative::held() const {
    optionargs::requireProduct(m_instance != nullptr, kSc);
    return *m_instance;
}

// An empty wrapper is priced at 0.0, the same figure a worthless product would give; only the
// market values tell the two apart, by raising.
double MSingleCumulative::Price(int method, bool scaled) {
    return m_instance ? m_instance->Price(method, scaled) : 0.0;
}
double MSingleCumulative::Price(bool scaled) { return Price(m_defaultMethod, scaled); }
double MSingleCumulative::MarketValue(bool scaled) { return marketValue(held(), scaled); }
// The sign turned as in marketValue but without the division by the discount factor: a price of
// 100 gives -100 whatever the rate.
double MSingleCumulative::DiscMarketValue(bool scaled) {
    SingleCumulative& p = held();
    return -p.Price(p.GetMethod(), scaled);
}
// The premium is added as given, neither scaled nor discounted, so it has to come in the units of
// the market value it is added to.
double MSingleCumulative::PnL(bool scaled, double premium) { return MarketValue(scaled) + premium; }
double MSingleCumulative::DiscPnL(bool scaled, double premium) { return DiscMarketValue(scaled) + premium; }

// Stamps out one forwarding method per Greek for both classes. The last argument is the method
// code handed to the core; it is fixed in the lines below and does not follow m_defaultMethod, so
// a product built with another code is priced under one method and differentiated under another.
#define KEZ_CUMULATIVE_GREEK(Class, name, code)                                                                 \
    double Class::name(bool flag, bool flag2) { return m_instance ? m_instance->name(flag, flag2, code) : 0.0; }
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Delta, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, ForwardDelta, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Gamma, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Vega, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Theta, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Rho, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Vanna, 6)
KEZ_CUMULATIVE_GREEK(MSingleCumulative, Volga, 6)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Delta, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, ForwardDelta, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Gamma, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Vega, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Theta, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Rho, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Vanna, 10)
KEZ_CUMULATIVE_GREEK(MDoubleCumulative, Volga, 10)
#undef KEZ_CUMULATIVE_GREEK

void* MSingleCumulative::getHandler() { return handOutTracked(m_registration, m_instance.get()); }
void MSingleCumulative::Dispose() {
    // The registration goes first, so the registry does not list the address of a core that is
    // already deleted.
    m_registration.reset();
    m_instance.reset();
}

// --- MDoubleCumulative

MDoubleCumulative::MDoubleCumulative() = default;

// Takes year fractions instead of dates, so no text or handle has to be converted and the core can
// be built in the initialiser list.
MDoubleCumulative::MDoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry,
                                     double timeToDelivery, int buySell, double spot, double volatility,
                                     double domesticRate, double foreignRate, double notional, double rateBelow,
                                     double rateAbove, int pricingMethod, int engineSetting1, int engineSetting2)
    : m_instance(new DoubleCumulative(lowerLevel, upperLevel, timeToExpiry, timeToDelivery, buySell, spot,
                                      volatility, domesticRate, foreignRate, notional, rateBelow, rateAbove,
                                      pricingMethod, engineSetting1, engineSetting2)),
      m_defaultMethod(pricingMethod) {}

MDoubleCumulative::MDoubleCumulative(const char* referenceDate, double lowerLevel, double upperLevel, int buySell,
                                     double spot, double volatility, const char* expiryDate,
                                     const char* deliveryDate, double domesticRate, double foreignRate,
                                     const char* startDate, double notional, double rateBelow, double rateAbove,
                                     void* calendar, int dayCount, int pricingMethod, int engineSetting1,
                                     int engineSetting2) {
    const Date reference = date(referenceDate, kDc, "referenceDate"), expiry = date(expiryDate, kDc, "expiryDate"),
               delivery = date(deliveryDate, kDc, "deliveryDate"), start = date(startDate, kDc, "startDate");
    const DayCounter counter(dayCount);
    const Calendar cal = optionargs::calendar(calendar, "MDoubleCumulative::MDoubleCumulative",
                                              "MDoubleCumulative: calendar type error! Expected Calendar*");
    // Gives the core dates, a calendar and a day counter in place of the two year fractions of the
    // form above, and also a start date, for which that form has no parameter.
    m_instance.reset(new DoubleCumulative(reference, lowerLevel, upperLevel, buySell, spot, volatility, expiry,
                                          delivery, domesticRate, foreignRate, start, notional, rateBelow, rateAbove,
                                          cal, counter, pricingMethod, engineSetting1, engineSetting2));
    m_defaultMethod = pricingMethod;
}

MDoubleCumulative::~MDoubleCumulative() = default;

DoubleCumulative& MDoubleCumulative::held() const {
    optionargs::requireProduct(m_instance != nullptr, kDc);
    return *m_instance;
}

double MDoubleCumulative::Price(int method, bool scaled) {
    return m_instance ? m_instance->Price(method, scaled) : 0.0;
}
double MDoubleCumulative::Price(bool scaled) { return Price(m_defaultMethod, scaled); }
double MDoubleCumulative::MarketValue(bool scaled) { return marketValue(held(), scaled); }
double MDoubleCumulative::DiscMarketValue(bool scaled) {
    DoubleCumulative& p = held();
    return -p.Price(p.GetMethod(), scaled);
}
double MDoubleCumulative::PnL(bool scaled, double premium) { return MarketValue(scaled) + premium; }
double MDoubleCumulative::DiscPnL(bool scaled, double premium) { return DiscMarketValue(scaled) + premium; }
void* MDoubleCumulative::Clone(const char*, const char*) { return nullptr; }
void* MDoubleCumulative::getHandler() { return handOutTracked(m_registration, m_instance.get()); }
void MDoubleCumulative::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

} // namespace kez
