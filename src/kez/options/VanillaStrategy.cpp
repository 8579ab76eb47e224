/*
 * Builds the legs of an at-the-money straddle, risk reversal, butterfly or strangle as vanilla
 * options on one volatility surface, and adds up their prices and Greeks. A constructor settles
 * the strategy type and delta text, from a notation such as 25RR or directly, and then calls
 * construct, which copies the surface, sets dates and market and has the legs built. Each leg
 * works out or receives its strike, and the first leg's market is written back to the strategy.
 * Sums and lookups afterwards read the list of legs, and the quoted volatility depends on their
 * order.
 */
#include "kez/options/VanillaStrategy.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <stdexcept>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/options/VanillaOption.hpp"

namespace kez {

namespace {

constexpr const char* kNoSurface = "FXVolSurface2 or FXVolSurface must be provided!";

// The calendar call returns a pair of dates, of which the second is taken as the expiry.
Date expiryOfTenor(const Calendar& calendar, const Date& referenceDate, const Period& tenor) {
    return calendar.FXODeliveryExpiryDates(referenceDate, tenor, Date(), "").second;
}

} // namespace

// The notation is parsed first because construct ends by building the legs from the type and delta
// text. An invalid notation therefore throws before the surface is copied.
VanillaStrategy::VanillaStrategy(const std::string& notation, const Date& referenceDate, const Date& expiryDate,
                                 const FXVolSurface2& surface, double spot, double forwardPoints, double vol,
                                 double wingVol) {
    m_strategy = notation;
    parseNotation(notation);
    construct(referenceDate, expiryDate, &surface, nullptr, spot, forwardPoints, vol, wingVol);
}

// The null pointer in the call tells construct which kind of surface it has; the rest runs as for
// FXVolSurface2.
VanillaStrategy::VanillaStrategy(const std::string& notation, const Date& referenceDate, const Date& expiryDate,
                                 const FXVolSurface& surface, double spot, double forwardPoints, double vol,
                                 double wingVol) {
    m_strategy = notation;
    parseNotation(notation);
    construct(referenceDate, expiryDate, nullptr, &surface, spot, forwardPoints, vol, wingVol);
}

// The tenor is turned into an expiry with the surface's own calendar before delegating, so the
// expiry follows the same holidays as the delivery date.
VanillaStrategy::VanillaStrategy(const Period& tenor, const std::string& notation, const Date& referenceDate,
                                 const FXVolSurface2& surface, double spot, double forwardPoints, double vol,
                                 double wingVol)
    : VanillaStrategy(notation, referenceDate, expiryOfTenor(surface.GetCalendar(), referenceDate, tenor), surface,
                      spot, forwardPoints, vol, wingVol) {}

VanillaStrategy::VanillaStrategy(const Period& tenor, const std::string& notation, const Date& referenceDate,
                                 const FXVolSurface& surface, double spot, double forwardPoints, double vol,
                                 double wingVol)
    : VanillaStrategy(notation, referenceDate, expiryOfTenor(surface.m_calendar, referenceDate, tenor), surface, spot,
                      forwardPoints, vol, wingVol) {}

VanillaStrategy::VanillaStrategy(const Period& tenor, int type, const std::string& deltaString,
                                 const Date& referenceDate, const FXVolSurface2& surface, double spot,
                                 double forwardPoints, double vol, double wingVol)
    : VanillaStrategy(type, deltaString, referenceDate, expiryOfTenor(surface.GetCalendar(), referenceDate, tenor),
                      surface, spot, forwardPoints, vol, wingVol) {}

VanillaStrategy::VanillaStrategy(const Period& tenor, int type, const std::string& deltaString,
                                 const Date& referenceDate, const FXVolSurface& surface, double spot,
                                 double forwardPoints, double vol, double wingVol)
    : VanillaStrategy(type, deltaString, referenceDate, expiryOfTenor(surface.m_calendar, referenceDate, tenor),
                      surface, spot, forwardPoints, vol, wingVol) {}

// The type is stored as given and checked only when the legs are built, where a value outside 0 to
// 3 throws. The delta text becomes the strike notation of the legs, so it needs a form such as
// "25D"; type 0 doesn't read it.
VanillaStrategy::VanillaStrategy(int type, const std::string& deltaString, const Date& referenceDate,
                                 const Date& expiryDate, const FXVolSurface2& surface, double spot,
                                 double forwardPoints, double vol, double wingVol) {
    m_strategyType = type;
    m_deltaString = deltaString;
    construct(referenceDate, expiryDate, &surface, nullptr, spot, forwardPoints, vol, wingVol);
}

VanillaStrategy::VanillaStrategy(int type, const std::string& deltaString, const Date& referenceDate,
                                 const Date& expiryDate, const FXVolSurface& surface, double spot,
                                 double forwardPoints, double vol, double wingVol) {
    m_strategyType = type;
    m_deltaString = deltaString;
    construct(referenceDate, expiryDate, nullptr, &surface, spot, forwardPoints, vol, wingVol);
}

// Splits a notation into type and delta text: "25RR" gives type 1 with "25D". Matching is exact,
// so lower case, spaces and fractions such as "12.5RR" are refused. The number of digits isn't
// limited here: "125RR" passes, but its "125D" is no strike notation and the leg's constructor
// then fails.
void VanillaStrategy::parseNotation(const std::string& notation) {
    if (notation == "ATM" || notation == "ATMF" || notation == "ATMS" || notation == "ATMD") {
        m_strategyType = 0;
        m_deltaString = "0D";
        return;
    }
    static const std::regex form(R"((\d+)(RR|BF|STR|STD))");
    std::smatch m;
    // Short texts only reach the matcher; a long one is no strategy either.
    if (notation.size() > 64 || !std::regex_match(notation, m, form))
        throw std::runtime_error("Invalid delta strategy string format: " + notation);
    // The D is added because the legs take this text as their strike notation.
    m_deltaString = m[1].str() + "D";
    const std::string abbreviation = m[2].str();
    if (abbreviation == "RR")
        m_strategyType = 1;
    else if (abbreviation == "BF")
        m_strategyType = 2;
    else if (abbreviation == "STR" || abbreviation == "STD")
        m_strategyType = 3;
    else
        throw std::runtime_error("Unknown strategy abbreviation: " + abbreviation);
}

// Gives the factor between forward points and a rate. It reads the stored surface, so one must be
// in place before the call.
double VanillaStrategy::pointsScale() const {
    if (m_fxVolSurface2) return m_fxVolSurface2->GetFXForwardPointsCurve2()->ScaleFactor("MID");
    if (m_fxVolSurface) {
        // The curve's own factor counts only when positive; otherwise the surface's factor for the
        // pair is used.
        const double s = m_fxVolSurface->ForwardPointsCurve().m_scaleFactor;
        return s > 0.0 ? s : m_fxVolSurface->m_pairPointsFactor;
    }
    KEZ_FAIL_IN("kez::VanillaStrategy::InitializeFromDelta", kNoSurface);
}

void VanillaStrategy::construct(const Date& referenceDate, const Date& expiryDate, const FXVolSurface2* surface2,
                                const FXVolSurface* surface, double spot, double forwardPoints, double vol,
                                double wingVol) {
    // Just one of the two surface pointers is set. The second is dereferenced without a test when
    // the first is null, so a caller must not pass null for both.
    m_referenceDate = referenceDate;
    m_expiryDate = expiryDate;
    if (surface2) {
        Calendar calendar = surface2->GetCalendar();
        m_deliveryDate = calendar.ValueDate(expiryDate, true);
        // The strategy keeps its own copy of the surface, so it doesn't depend on how long the
        // caller's object lives.
        m_fxVolSurface2 = boost::make_shared<FXVolSurface2>(*surface2);
    } else {
        Calendar calendar = surface->m_calendar;
        m_deliveryDate = calendar.ValueDate(expiryDate, true);
        m_fxVolSurface = boost::make_shared<FXVolSurface>(*surface);
    }
    m_spot = spot;
    // Must follow the surface copy, since pointsScale reads it. With a spot of 1.10, 25 points and
    // a factor of 10000, the forward is 1.1025. A NaN spot or NaN points make it NaN, and the legs
    // receive it that way.
    m_forward = forwardPoints / pointsScale() + spot;
    m_fwdPoints = forwardPoints;
    m_vol = vol;
    m_wingVol = wingVol;
    InitializeFromDelta();
    // Filled in only after the legs are built, so wing legs were given the NaN itself. The
    // argument is used because m_vol by now holds the first leg's volatility.
    if (std::isnan(wingVol)) m_wingVol = vol;
}

// Builds one leg on whichever surface is stored. A NaN strike means the text decides it; otherwise
// the number is used and the text ignored.
boost::shared_ptr<VanillaOption> VanillaStrategy::stdOption(int callPut, const std::string& strikeText, int buySell,
                                                            double notional, double strike, double vol) const {
    const bool byText = std::isnan(strike);
    if (m_fxVolSurface2) {
        // The quote side is fixed at 1, so a text-struck leg with buySell 1 reads its strike on
        // the bid side and one with -1 on the ask side.
        if (byText)
            return boost::make_shared<VanillaOption>(callPut, m_referenceDate, m_expiryDate, m_deliveryDate,
                                                     strikeText, *m_fxVolSurface2, 1, buySell, Date(), 0.0, m_spot,
                                                     m_forward, vol, kNaN, kNaN, 0, 1, notional, 500000);
        return boost::make_shared<VanillaOption>(callPut, m_referenceDate, m_expiryDate, m_deliveryDate, strike,
                                                 *m_fxVolSurface2, 1, buySell, Date(), 0.0, m_spot, m_forward, vol,
                                                 kNaN, kNaN, 0, 1, notional, 500000);
    }
    // This constructor doesn't take a quote side, but needs the calendar and day counter spelled
    // out, so both come from the surface.
    if (m_fxVolSurface) {
        const FXVolSurface& s = *m_fxVolSurface;
        if (byText)
            return boost::make_shared<VanillaOption>(callPut, m_referenceDate, m_expiryDate, m_deliveryDate,
                                                     strikeText, s, Date(), buySell, m_spot, m_forward, vol, kNaN,
                                                     kNaN, 0.0, s.m_calendar, s.m_dayCounter, 0, 1, notional, 5000);
        return boost::make_shared<VanillaOption>(callPut, m_referenceDate, m_expiryDate, m_deliveryDate, strike, s,
                                                 Date(), buySell, m_spot, m_forward, vol, kNaN, kNaN, 0.0,
                                                 s.m_calendar, s.m_dayCounter, 0, 1, notional, 5000);
    }
    KEZ_FAIL_IN("kez::VanillaStrategy::stdOption", kNoSurface);
}

void VanillaStrategy::InitializeFromDelta() {
    const double scale = pointsScale();
    const std::string& D = m_deltaString;
    const double s1 = m_vol, s2 = m_wingVol;
    // Appends a leg and returns its strike, which lets a later leg reuse it. The notional is 1, so
    // the sums are per unit of face value.
    auto add = [&](const std::string& name, int callPut, const std::string& text, double strike, int buySell,
                   double vol) {
        StrategyLeg leg;
        leg.option = stdOption(callPut, text, buySell, 1.0, strike, vol);
        leg.buySell = buySell;
        leg.name = name;
        m_legs.push_back(leg);
        return leg.option->GetStrike();
    };
    // Emptying the list first lets the legs be rebuilt without doubling them.
    m_legs.clear();
    switch (m_strategyType) {
    case 0: {
        // The call settles the strike from the notation and the put gets that number, so both
        // sides of the straddle share one strike exactly.
        const double K = add("ATM Call", 0, "ATMF", kNaN, -1, s1);
        add("ATM Put", 1, "", K, -1, s1);
        break;
    }
    case 1:
        // The two legs have opposite positions, the call -1 and the put 1. The call takes the main
        // volatility and the put the wing volatility.
        add(D + " Call", 0, D, kNaN, -1, s1);
        add(D + " Put", 1, D, kNaN, 1, s2);
        break;
    case 2: {
        // Wings come first with the wing volatility and position -1, then the straddle at 1 with
        // the main one. Volatility relies on this order: legs 0 and 1 are the wings, 2 and 3 the
        // centre.
        add(D + " Call", 0, D, kNaN, -1, s2);
        add(D + " Put", 1, D, kNaN, -1, s2);
        const double K = add("ATM Call", 0, "ATMF", kNaN, 1, s1);
        add("ATM Put", 1, "", K, 1, s1);
        break;
    }
    case 3:
        // Both legs have the same position, but the volatilities differ: main for the call, wing
        // for the put.
        add(D + " Call", 0, D, kNaN, -1, s1);
        add(D + " Put", 1, D, kNaN, -1, s2);
        break;
    default:
        throw std::runtime_error("Strategy type not supported");
    }
    // The market is read back from the first leg, so inputs left open are replaced by what the
    // option settled on. For a butterfly that leg is the wing call, so m_vol is then a wing
    // volatility.
    const VanillaOption& first = *m_legs.front().option;
    m_spot = first.GetSpot();
    const double T = first.GetTimeToExpiry();
    // Without a forward in the leg, it follows from the two rates. A spot of 1.10, rates of 3%
    // (acc) and 1% (und) and one year give 1.10 * exp(0.02), about 1.1222.
    m_forward = first.GetForward() > 0.0
                    ? first.GetForward()
                    : m_spot * std::exp(-first.GetUndRate() * T) / std::exp(-first.GetAccRate() * T);
    m_vol = first.GetVol();
    // The inverse of the step in construct, so points and forward agree again after the forward
    // has changed.
    m_fwdPoints = (m_forward - m_spot) * scale;
}

// Adds one figure over the legs with no further weight: the position was given to each option when
// it was built, so its sign must come from the option and not be applied again here.
template <class Leg>
double VanillaStrategy::sum(Leg leg) const {
    double total = 0.0;
    for (const StrategyLeg& l : m_legs)
        if (l.option) total += leg(static_cast<FXOptionBase&>(*l.option));
    return total;
}

double VanillaStrategy::Price() const {
    return sum([](FXOptionBase& o) { return o.Price(true); });
}
// The flags go on to each leg in the same order, as in the Greeks below. Legs are asked one by
// one, so nothing is netted before the sum.
double VanillaStrategy::Delta(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Delta(a, b); });
}
double VanillaStrategy::ForwardDelta(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.ForwardDelta(a, b); });
}
double VanillaStrategy::Gamma(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Gamma(a, b); });
}
double VanillaStrategy::Vega(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Vega(a, b); });
}
double VanillaStrategy::Theta(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Theta(a, b); });
}
double VanillaStrategy::Rho(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Rho(a, b); });
}
double VanillaStrategy::Phi(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Phi(a, b); });
}
double VanillaStrategy::Vanna(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Vanna(a, b); });
}
double VanillaStrategy::Volga(bool a, bool b) const {
    return sum([&](FXOptionBase& o) { return o.Volga(a, b); });
}

// Gives the volatility in the terms the strategy is quoted in: the mean of the two legs for a
// straddle or strangle, call minus put for a risk reversal, and wings minus centre for a
// butterfly. Wings of 11% and 10% around a centre of 9.5% give 1%. A missing leg throws through
// at.
double VanillaStrategy::Volatility() const {
    auto vol = [&](std::size_t i) { return m_legs.at(i).option->GetVol(); };
    switch (m_strategyType) {
    case 0:
    case 3:
        return (vol(0) + vol(1)) / 2.0;
    case 1:
        return vol(0) - vol(1);
    case 2:
        return (vol(0) + vol(1)) / 2.0 - (vol(2) + vol(3)) / 2.0;
    default:
        throw std::runtime_error("Strategy type not supported");
    }
}

// Finds a leg by its exact name, such as "25D Call" or "ATM Put", and returns a copy, so changing
// it leaves the strategy as it was. Were two legs to share a name, the later one would win.
VanillaOption VanillaStrategy::GetLeg(const std::string& name) const {
    std::map<std::string, boost::shared_ptr<VanillaOption>> byName;
    for (const StrategyLeg& l : m_legs)
        if (l.option) byName[l.name] = l.option;
    const auto it = byName.find(name);
    if (it == byName.end())
        throw std::out_of_range("VanillaStrategy::GetLeg \xE2\x80\x94 no leg named \"" + name + "\"");
    return *it->second;
}

// The names come sorted and without duplicates because they pass through a map, so their order
// need not be that of the legs. Each of them is accepted by GetLeg.
std::vector<std::string> VanillaStrategy::GetLegNames() const {
    std::map<std::string, int> byName;
    for (const StrategyLeg& l : m_legs)
        if (l.option) byName[l.name] = 0;
    std::vector<std::string> names;
    for (const auto& entry : byName) names.push_back(entry.first);
    return names;
}

} // namespace kez
