// Strike notations, implied strikes and volatility, the profit-and-loss profile and the exercise
// boundaries of the vanilla option.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>

#include "kez/core/Currency.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/engines/FdmLogVanillaEngine.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/math/DeltaStrikeRange.hpp"
#include "kez/options/VanillaOption.hpp"

namespace kez {

namespace {

// A notation is short; anything longer is none (and never reaches the recursive matcher).
constexpr std::size_t kLongestNotation = 64;

// The patterns hand over only digits with an optional fraction, so a failed conversion here can
// only be a range error. It is thrown again with a fixed message, which keeps the text the same
// whatever the standard library words.
double toNumber(const std::string& s) {
    try {
        return std::stod(s);
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    }
}

} // namespace

// Splits a strike text into a kind and a number, matching the whole text after trimming and
// upper-casing. "atmf-12.5pip" gives {"ATMF", -12.5}, "2%OTM" gives {"OTM", 2} and "25d" gives
// {"D", 25}. A text that fits no pattern gives an empty kind with -1, which StrikeFromNotation
// turns into a strike of -1.
std::pair<std::string, double> VanillaOption::ParseStrikeNotation(const std::string& text) {
    // Group 1 is the sign and group 2 the unsigned digits. The unit may be missing and is dropped,
    // so PIP, BP and BPS all mean the same points. The patterns are static because compiling a
    // regex is costly and they don't change between calls.
    static const std::regex spread(R"(ATMF\s*([+\-])\s*(\d+(?:\.\d+)?)\s*(?:PIP|BP|BPS)?)");
    static const std::regex atm("ATMF|ATMS|ATM|ATMD");
    // Here the number is group 1 and the kind group 2; in the next pattern the two are the other
    // way round, which is why the returns below swap the indices.
    static const std::regex numberFirst(R"((\d+(?:\.\d+)?)\s*(?:%)?\s*(OTM|ITM|OTMF|ITMF))");
    static const std::regex kindFirst(R"((OTM|ITM|OTMF|ITMF)\s*(\d+(?:\.\d+)?)\s*(?:%)?)");
    // The closing D is required, the leading one is not: "25D" fills group 2 and "D25D" fills
    // group 4, while "D25" fits neither. At most two digits before the point keep the delta below
    // 100 percent.
    static const std::regex delta(R"((([0-9]{1,2}(\.[0-9]+)?)|D([0-9]{1,2}(\.[0-9]+)?))D)");
    if (text.size() > kLongestNotation) return {"", -1.0};
    const std::string t = toUpper(MUtilsText::trim(text));
    if (t.size() > kLongestNotation) return {"", -1.0};
    std::smatch m;
    if (std::regex_match(t, m, spread)) {
        double v;
        // A conversion error in the offset is reported as no notation, whereas the other forms let
        // the exception out of toNumber.
        try {
            v = std::stod(m[2].str());
        } catch (const std::exception&) {
            return {"", -1.0};
        }
        return {"ATMF", m[1].str() == "-" ? -v : v};
    }
    // The kind is the text itself. The zero matters for ATM and ATMF, where StrikeFromNotation
    // reads it as no offset from the forward.
    if (std::regex_match(t, m, atm)) return {t, 0.0};
    if (std::regex_match(t, m, numberFirst)) return {m[2].str(), toNumber(m[1].str())};
    if (std::regex_match(t, m, kindFirst)) return {m[1].str(), toNumber(m[2].str())};
    // Just one of the two groups takes part in a match, so the matched flag decides which one
    // holds the number.
    if (std::regex_match(t, m, delta)) return {"D", toNumber(m[2].matched ? m[2].str() : m[4].str())};
    return {"", -1.0};
}

// Turns a notation into a strike, with the option supplying the call or put flag, the market and
// the pricing for delta. A positive spot or forward argument replaces the option's own; zero,
// negative or NaN falls back to it, since NaN > 0 is false. An unknown text gives -1, so a caller
// must test the result before using it as a strike.
double VanillaOption::StrikeFromNotation(const VanillaOption& option, const std::string& text,
                                         const std::string& sideText, double spot, double forward) {
    const std::string side = toUpper(sideText);
    const auto parsed = ParseStrikeNotation(text);
    const std::string& kind = parsed.first;
    const double v = parsed.second;
    const double F = forward > 0.0 ? forward : option.m_forward;
    const double S = spot > 0.0 ? spot : option.m_spot;
    const bool put = option.m_callPut != 0;
    if (kind == "ATM" || kind == "ATMF") {
        // Without an offset the forward is returned before the currency pair is looked at, so the
        // pair matters only for a text with points.
        if (v == 0.0) return F;
        const double factor = forwardPointsFactor(MUtilsText::baseCurrency(option.m_pair),
                                                  MUtilsText::quoteCurrency(option.m_pair));
        // The offset is in forward points and the factor brings it to a rate. With F = 1.10, a
        // factor of 10000 and v = -12.5, the strike is 1.10 - 0.00125 = 1.09875.
        return F + v / factor;
    }
    if (kind == "ATMS") return S;
    // This is the strike at which the premium-adjusted forward deltas of call and put cancel. With
    // F = 1.10, a volatility of 0.10 and one year it is 1.10 * exp(-0.005), about 1.0945.
    if (kind == "ATMD") {
        double sigma = option.m_vol;
        // A surface, where there is one, supplies the at-the-money volatility for the expiry in
        // place of the option's own m_vol. Only FXVolSurface2 is asked for a side, so sideText has
        // no effect on the other kinds of option.
        if (option.m_fxVolSurface2)
            sigma = option.m_fxVolSurface2->GetATMVol(option.m_expiryDate, side);
        else if (option.m_fxVolSurface)
            sigma = option.m_fxVolSurface->GetATMVol(option.m_expiryDate);
        // The time comes from the two dates on an Act/365 basis, not from the option's
        // m_timeToExpiry, so an overridden time to expiry doesn't move this strike.
        const double tau = DayCounter(DayCounter::Act365Fixed).YearFraction(option.m_referenceDate, option.m_expiryDate);
        return F * std::exp(-0.5 * sigma * sigma * tau);
    }
    // The number is a percentage of spot here and of the forward in the two F kinds below. In the
    // money means below the market for a call and above it for a put, hence the mirrored signs. A
    // 2% OTM put with S = 1.10 gets 0.98 * 1.10 = 1.078.
    if (kind == "ITM") return (put ? 1.0 + v / 100.0 : 1.0 - v / 100.0) * S;
    if (kind == "OTM") return (put ? 1.0 - v / 100.0 : 1.0 + v / 100.0) * S;
    if (kind == "ITMF") return (put ? 1.0 + v / 100.0 : 1.0 - v / 100.0) * F;
    if (kind == "OTMF") return (put ? 1.0 - v / 100.0 : 1.0 + v / 100.0) * F;
    if (kind == "D") {
        // Delta has no closed inverse once the volatility depends on the strike, so the strike is
        // searched for by pricing the option's plain forward delta at trial strikes.
        Bisection<const VanillaOption> solver(&option, &VanillaOption::forwardDeltaAtStrikePlain);
        // The range starts at a factor of 1.5 either side of the option's spot, or of F when it
        // has none: a spot of 1.2 gives 0.8 to 1.8.
        const double centre = option.m_spot > 0.0 ? option.m_spot : F;
        solver.m_lowerBound = centre / 1.5;
        solver.m_upperBound = 1.5 * centre;
        // Put deltas are negative, so "25D" means 0.25 for a call and -0.25 for a put.
        const double target = put ? -v / 100.0 : v / 100.0;
        // The function handed over is the distance from the target, so its sign tells on which
        // side of the wanted strike a bound lies. This has to come before Solve, which works on
        // the bounds set by then.
        widenDeltaStrikeRange(solver.m_lowerBound, solver.m_upperBound,
                              [&](double K) { return option.forwardDeltaAtStrikePlain(K) - target; });
        solver.m_domainSet = true;
        solver.m_accuracy = 1e-10;
        solver.m_maxIterations = 100;
        solver.m_valueAccuracy = 1e-6;
        return solver.Solve(target);
    }
    return -1.0;
}

// Gives the same option at strike K. With a surface it goes back through the full constructor and
// passes m_volInput, not m_vol, so the volatility at K is left to the constructor instead of being
// frozen at the one settled for the present strike. Note that the two surface constructors take
// the premium date, side and position in different orders.
VanillaOption VanillaOption::strikeClone(double K) const {
    if (m_fxVolSurface)
        return VanillaOption(m_callPut, m_referenceDate, m_expiryDate, m_deliveryDate, K, *m_fxVolSurface,
                             m_premiumDate, m_buySell, m_spot, m_forward, m_volInput, m_accRate, m_undRate, 0.0,
                             m_calendar, m_dayCounter, m_exerciseStyle, m_method, m_faceValue, m_numPaths);
    if (m_fxVolSurface2)
        return VanillaOption(m_callPut, m_referenceDate, m_expiryDate, m_deliveryDate, K, *m_fxVolSurface2,
                             m_quoteSide, m_buySell, m_premiumDate, m_timeToExpiry, m_spot, m_forward, m_volInput,
                             m_accRate, m_undRate, m_exerciseStyle, m_method, m_faceValue, m_numPaths);
    // With no surface there is nothing to look up, so the settled volatility, times and kernel
    // rates are carried over and only the strike changes.
    return timesGivenClone(K, m_spot, m_forward, m_vol, m_timeToExpiry, m_timeToDelivery, m_kernelAccRate,
                           m_kernelUndRate, true);
}

// The delta is taken from a temporary clone, so this option keeps its strike and results. The cast
// makes the name lookup start in FXOptionBase, whose Delta takes these two flags.
double VanillaOption::DeltaAtStrike(bool plain, bool scale, double strike) const {
    VanillaOption clone = strikeClone(strike);
    return static_cast<FXOptionBase&>(clone).Delta(plain, scale);
}

// Works as DeltaAtStrike does. A new option is built for each strike asked, which is the main cost
// of the searches that call it repeatedly.
double VanillaOption::ForwardDeltaAtStrike(bool plain, bool scale, double strike) const {
    VanillaOption clone = strikeClone(strike);
    return static_cast<FXOptionBase&>(clone).ForwardDelta(plain, scale);
}

namespace {

using DeltaFunction = double (VanillaOption::*)(double) const;

// `orientation` is -1 where the delta is scaled by a negative position (sold, or a negative face
// value), so that orientation * (delta - target) falls with the strike on the quoted branch.
double solveStrike(const VanillaOption& option, DeltaFunction f, double target, double tolerance, double valueScale,
                   double orientation) {
    // The solver works on f itself and gets the raw target, while the sign-corrected g below
    // serves only to find a bracket.
    Bisection<const VanillaOption> solver(&option, f);
    const double centre = option.GetSpot() > 0.0 ? option.GetSpot() : option.GetForward();
    solver.m_lowerBound = centre / 1.5;
    solver.m_upperBound = 1.5 * centre;
    // On the quoted branch g is positive at low strikes and negative at high ones. For a 25-delta
    // call far from the money it runs from about 1 - 0.25 = 0.75 down to 0 - 0.25 = -0.25. For a
    // sold position the scaled delta rises instead, and the orientation turns it back.
    const auto g = [&](double K) { return orientation * ((option.*f)(K) - target); };
    // A premium-adjusted call delta rises and falls again with the strike, so both ends of the range
    // may lie below a target that is reached inside it, or the range may hold the root on the rising
    // branch only: the bracket is the first sign change of the falling branch met from the upper end
    // (the strike above the delta's maximum, as the market quotes it).
    const double gl = g(solver.m_lowerBound);
    const double gu = g(solver.m_upperBound);
    // The scan is skipped when the ends already show plus below and minus above. It is also
    // skipped when an end is NaN, since comparisons with NaN would tell nothing; the starting
    // range then goes on unchanged.
    if (!std::isnan(gl) && !std::isnan(gu) && !(gl > 0.0 && gu < 0.0)) {
        constexpr int kScan = 200;
        // Steps are equal in ratio, not in distance. The full range spans a factor of 2.25, so
        // each of the 200 steps multiplies the strike by about 0.99595, roughly 0.4 percent down.
        const double ratio = std::pow(solver.m_lowerBound / solver.m_upperBound, 1.0 / kScan);
        double high = solver.m_upperBound;
        double gHigh = gu;
        for (int i = 1; i <= kScan; ++i) {
            // The last step lands on the lower bound itself, so rounding built up over the
            // multiplications can't leave a gap or overshoot the range.
            const double low = i == kScan ? solver.m_lowerBound : high * ratio;
            const double gLow = g(low);
            // A NaN ends the scan with the bounds as they were.
            if (std::isnan(gLow)) break;
            // Going down from the top, the first plus below a minus is the falling branch.
            // Scanning upwards would meet the rising branch first and give the lower of the two
            // strikes. When no pair qualifies, the bounds also stay as they were.
            if (gLow > 0.0 && gHigh < 0.0) {
                solver.m_lowerBound = low;
                solver.m_upperBound = high;
                break;
            }
            high = low;
            gHigh = gLow;
        }
    }
    // The widening gets g, not the raw delta, so that sold and bought positions look alike to it.
    widenDeltaStrikeRange(solver.m_lowerBound, solver.m_upperBound, g);
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    solver.m_maxIterations = 100;
    solver.m_valueAccuracy = valueScale;
    return solver.Solve(target);
}

} // namespace

// Finds the strike with the given delta. The flags choose which of four member functions is
// inverted, and the target must be in the same terms: with scale it is an amount on the face
// value, otherwise a fraction such as 0.25, negative for a put.
double VanillaOption::StrikeImpliedFromDelta(double target, bool plain, bool scale, double tolerance) const {
    const DeltaFunction f = plain ? (scale ? &VanillaOption::deltaAtStrikePlainScaled : &VanillaOption::deltaAtStrikePlain)
                                  : (scale ? &VanillaOption::deltaAtStrikeAdjustedScaled
                                           : &VanillaOption::deltaAtStrikeAdjusted);
    // The tolerance on the delta grows with the face value, since a scaled delta does: a face
    // value of 1,000,000 makes it 1.0, not 1e-6. The orientation is -1 only for a scaled delta
    // whose face value times position is negative, such as a sold option with positive face value.
    return solveStrike(*this, f, target, tolerance, 1e-6 * (scale ? std::fabs(m_faceValue) : 1.0),
                       scale && m_faceValue * m_buySell < 0.0 ? -1.0 : 1.0);
}

// The forward-delta counterpart of StrikeImpliedFromDelta, with the same units for the target and
// the same orientation rule.
double VanillaOption::StrikeImpliedFromForwardDelta(double target, bool plain, bool scale, double tolerance) const {
    const DeltaFunction f = plain ? (scale ? &VanillaOption::forwardDeltaAtStrikePlainScaled
                                           : &VanillaOption::forwardDeltaAtStrikePlain)
                                  : (scale ? &VanillaOption::forwardDeltaAtStrikeAdjustedScaled
                                           : &VanillaOption::forwardDeltaAtStrikeAdjusted);
    return solveStrike(*this, f, target, tolerance, 1e-6 * (scale ? std::fabs(m_faceValue) : 1.0),
                       scale && m_faceValue * m_buySell < 0.0 ? -1.0 : 1.0);
}

// The function that StrikeImpliedFromPrice inverts. It refuses an option without a surface, so
// that search fails at its first evaluation for such an option.
double VanillaOption::FuncFor_StrikeImpliedFromPrice(double strike) const {
    if (!m_fxVolSurface && !m_fxVolSurface2)
        KEZ_FAIL_IN("kez::VanillaOption::FuncFor_StrikeImpliedFromPrice", "Support FXVolSurface only!");
    VanillaOption clone = strikeClone(strike);
    return static_cast<FXOptionBase&>(clone).Price(true);
}

double VanillaOption::StrikeImpliedFromPrice(double premium, bool scaled, double tolerance) const {
    // The clones are priced with scaling, so a premium per unit is first brought to those terms.
    // The sign is that of cash: buying (1) a face value of 1,000,000 at 0.02 gives -20,000, money
    // paid out.
    const double target = scaled ? premium : -static_cast<double>(m_buySell) * m_faceValue * premium;
    Bisection<const VanillaOption> solver(this, &VanillaOption::FuncFor_StrikeImpliedFromPrice);
    // The lower bound stays just above zero because a strike must be positive. The upper one is
    // twice m_spot, so this search needs an option that has a spot.
    solver.m_lowerBound = 1e-6;
    solver.m_upperBound = 2.0 * m_spot;
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    solver.m_maxIterations = 100;
    // The floors of 1 stop a small face value or spot from pushing the tolerance below 1e-6. A
    // face value of 1,000,000 and a spot of 1.1 give 1.1 in cash.
    solver.m_valueAccuracy = 1e-6 * std::max(1.0, std::fabs(m_faceValue)) * std::max(1.0, std::fabs(m_spot));
    return solver.Solve(target);
}

// Reprices at the option's own strike with just the volatility replaced; times, market and kernel
// rates are held. This is the function VolImpliedFromPrice inverts.
double VanillaOption::PriceAtVol(double vol) const {
    VanillaOption clone = timesGivenClone(m_strike, m_spot, m_forward, vol, m_timeToExpiry, m_timeToDelivery,
                                          m_kernelAccRate, m_kernelUndRate, true);
    return static_cast<FXOptionBase&>(clone).Price(true);
}

// The price must already be in scaled terms with the cash sign, as PriceAtVol returns it; there is
// no conversion as in StrikeImpliedFromPrice. The search range runs from almost zero to 2.0, a
// volatility of 200 percent.
double VanillaOption::VolImpliedFromPrice(double price, double tolerance) const {
    Bisection<const VanillaOption> solver(this, &VanillaOption::PriceAtVol);
    solver.m_lowerBound = 1e-6;
    solver.m_upperBound = 2.0;
    solver.m_domainSet = true;
    solver.m_accuracy = tolerance;
    solver.m_maxIterations = 100;
    const double S = spotOrForward();
    solver.m_valueAccuracy = 1e-6 * std::max(1.0, std::fabs(m_faceValue)) * std::max(1.0, std::fabs(S));
    return solver.Solve(price);
}

// ---- strike-text constructors -------------------------------------------------------------------

VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, const std::string& strikeText, const FXVolSurface& surface,
                             const Date& premiumDate, int buySell, double spot, double forward, double vol,
                             double accRate, double undRate, double ignored, const Calendar& calendar,
                             const DayCounter& dayCounter, int exerciseStyle, int method, double faceValue,
                             int numPaths)
    : VanillaOption(Raw{}) {
    // Without a spot the first option stands at the surface's.
    const double firstStrike = spot > 0.0 ? spot : surface.m_spot;
    // This option exists only to read the notation against, so its strike is provisional. The body
    // then assigns a second option with the real strike. An exception here runs the destructor,
    // because the delegated constructor has finished, so the Raw state must be destructible.
    const VanillaOption first(callPut, referenceDate, expiryDate, deliveryDate, firstStrike, surface, premiumDate,
                              buySell, spot, forward, vol, accRate, undRate, ignored, calendar, dayCounter,
                              exerciseStyle, method, faceValue, numPaths);
    const double K = StrikeFromNotation(first, strikeText, "MID", spot, forward);
    // Written as a negated comparison so that NaN is refused along with -1 and with a strike that
    // a large negative offset takes to zero or below.
    if (!(K > 0.0)) KEZ_FAIL_IN("kez::VanillaOption::VanillaOption", "'", strikeText, "' is no strike notation");
    *this = VanillaOption(callPut, referenceDate, expiryDate, deliveryDate, K, surface, premiumDate, buySell, spot,
                          forward, vol, accRate, undRate, ignored, calendar, dayCounter, exerciseStyle, method,
                          faceValue, numPaths);
}

VanillaOption::VanillaOption(int callPut, const Date& referenceDate, const Date& expiryDate,
                             const Date& deliveryDate, const std::string& strikeText, const FXVolSurface2& surface,
                             int quoteSide, int buySell, const Date& premiumDate, double timeToExpiryOverride,
                             double spot, double forward, double vol, double accRate, double undRate,
                             int exerciseStyle, int method, double faceValue, int numPaths)
    : VanillaOption(Raw{}) {
    // The side is Bid only when quoteSide is 1 or -1 and equals the position. A quoteSide of 1
    // gives Bid with buySell 1 and Ask with -1; a quoteSide of 0 gives Ask.
    const std::string side = (quoteSide == 1 || quoteSide == -1) && quoteSide == buySell ? "Bid" : "Ask";
    const double firstStrike = std::isnan(spot) || !(spot > 0.0) ? surface.GetSpot(toUpper(side)) : spot;
    // Besides reading the notation, this option supplies the premium date it settled on, which the
    // final option takes over instead of the argument.
    const VanillaOption first(callPut, referenceDate, expiryDate, deliveryDate, firstStrike, surface, quoteSide,
                              buySell, premiumDate, timeToExpiryOverride, spot, forward, vol, accRate, undRate,
                              exerciseStyle, method, faceValue, numPaths);
    // The zeros make StrikeFromNotation use the spot and forward held by the first option, so the
    // strike follows the market it settled on.
    const double K = StrikeFromNotation(first, strikeText, side, 0.0, 0.0);
    if (!(K > 0.0)) KEZ_FAIL_IN("kez::VanillaOption::VanillaOption", "'", strikeText, "' is no strike notation");
    *this = VanillaOption(callPut, referenceDate, expiryDate, deliveryDate, K, surface, quoteSide, buySell,
                          first.m_premiumDate, timeToExpiryOverride, spot, forward, vol, accRate, undRate,
                          exerciseStyle, method, faceValue, numPaths);
}

VanillaOption::VanillaOption(int callPut, const Date& referenceDate, double spot, const Date& expiryDate,
                             const Date& deliveryDate, const std::string& strikeText, double accRate, double undRate,
                             double vol, const Date& premiumDate, double forward, const Calendar& calendar,
                             const DayCounter& dayCounter, int exerciseStyle, int method, int buySell,
                             double faceValue, int numPaths, double timeToExpiryOverride, int rateSource,
                             const std::string& pair)
    : VanillaOption(Raw{}) {
    // The spot serves as provisional strike, and the rates and volatility are those of the final
    // option, so a delta notation is solved in the same market.
    const VanillaOption first(callPut, referenceDate, spot, expiryDate, deliveryDate, spot, accRate, undRate, vol,
                              premiumDate, forward, calendar, dayCounter, exerciseStyle, method, buySell, faceValue,
                              numPaths, timeToExpiryOverride, rateSource, pair);
    const double K = StrikeFromNotation(first, strikeText, "MID", spot, forward);
    if (!(K > 0.0)) KEZ_FAIL_IN("kez::VanillaOption::VanillaOption", "'", strikeText, "' is no strike notation");
    *this = VanillaOption(callPut, referenceDate, spot, expiryDate, deliveryDate, K, accRate, undRate, vol,
                          premiumDate, forward, calendar, dayCounter, exerciseStyle, method, buySell, faceValue,
                          numPaths, timeToExpiryOverride, rateSource, pair);
}

// ---- profile and boundaries ------------------------------------------------------------------------

std::pair<std::vector<double>, std::vector<double>> VanillaOption::Payoff(const Date& valuationDate,
                                                                          std::vector<double> levels, int method) {
    // Exercise style 1 overrides the caller's method with 2. Both the base price and the clones
    // use it, so the differences below don't mix two methods.
    const int used = m_exerciseStyle == 1 ? 2 : method;
    const Rounder rounder(Rounder::NEAREST, 6);
    // The default grid has 30 even steps from about 2.9% below the strike, plus the strike itself.
    // For a strike of 1.00 it runs from 0.970874 in steps of about 0.0021 to 1.031896; the 1.034
    // end is not reached.
    if (levels.empty()) {
        const double start = m_strike * 0.970873786407767;
        const double step = (m_strike * 1.034 - start) / 30.0;
        for (int i = 0; i < 30; ++i) levels.push_back(rounder.Round(start + i * step));
        levels.push_back(rounder.Round(m_strike));
    }
    // The strike was appended last and a caller's levels may come in any order. The sorted levels
    // are what is returned, so results pair with them and not with the caller's order; duplicates
    // stay.
    std::sort(levels.begin(), levels.end());
    const double base = Price(used, true);
    std::vector<double> pnl;
    pnl.reserve(levels.size());
    for (const double s : levels) {
        double p;
        // A forward of exactly -1 marks an option without one. The level is then the spot, and the
        // clone is built without a forward.
        if (m_forward == -1.0) {
            VanillaOption clone(m_callPut, valuationDate, s, m_expiryDate, m_deliveryDate, m_strike, m_accRate,
                                m_undRate, m_vol, m_premiumDate, m_calendar, m_dayCounter, m_exerciseStyle, used,
                                m_buySell, m_faceValue, m_numPaths, 0.0);
            p = clone.Price(clone.m_method, true);
        } else if (m_forward > 0.0 && m_spot > 0.0) {
            // The clone carries the option's own pair.
            VanillaOption clone(m_callPut, valuationDate, s, m_expiryDate, m_deliveryDate, m_strike, m_accRate,
                                m_undRate, m_vol, m_premiumDate, m_forward, m_calendar, m_dayCounter,
                                m_exerciseStyle, used, m_buySell, m_faceValue, m_numPaths, 0.0, 1, m_pair);
            p = clone.Price(clone.m_method, true);
        } else {
            // In the remaining case the level takes the place of the forward, not of the spot.
            VanillaOption clone(m_callPut, valuationDate, m_expiryDate, m_deliveryDate, m_strike, m_accRate,
                                m_undRate, m_vol, m_premiumDate, s, m_calendar, m_dayCounter, m_exerciseStyle, used,
                                m_buySell, m_faceValue, m_numPaths, 0.0);
            p = clone.Price(clone.m_method, true);
        }
        // Prices carry the cash sign, so a bought option is negative: a base of -100 and a later
        // -150 give a profit of 50.
        pnl.push_back(rounder.Round(base - p));
    }
    return {levels, pnl};
}

// Maps dates to the exercise boundary. An option of another style, or one whose expiry is not
// after the reference date, gets the single entry of the strike at expiry. The method isn't const
// because it may build the engine, which later calls then reuse.
std::map<Date, double> VanillaOption::AmericanExerciseBoundaries() {
    std::map<Date, double> result;
    if (m_exerciseStyle == 1 && m_expiryDate > m_referenceDate) {
        if (!m_pdeEngine) SetupPDE(true);
    }
    // The engine is tested again after the setup, so if none was set the result still holds the
    // expiry entry.
    if (m_exerciseStyle == 1 && m_pdeEngine && m_expiryDate > m_referenceDate) {
        const std::int32_t span = m_expiryDate - m_referenceDate;
        for (const auto& point : m_pdeEngine->ExerciseBoundary()) {
            // Engine times are turned into a share of the life and then into calendar days. With
            // 0.5 years to expiry and a span of 182 days, a point at 0.25 falls on day 91. The
            // guard avoids dividing by a vanishing time.
            const double u = m_timeToExpiry > 1e-12 ? point.first / m_timeToExpiry : 0.0;
            const auto days = static_cast<std::int32_t>(std::round(u * span));
            // Several time steps can round to the same day; emplace keeps the first of them and
            // ignores the rest.
            result.emplace(Date(m_referenceDate.SerialNumber() + days), point.second);
        }
    }
    // Assignment, unlike emplace, replaces a point that fell on the expiry date, so the last
    // boundary is exactly the strike.
    result[m_expiryDate] = m_strike;
    return result;
}

} // namespace kez
