// The shock engine: one scenario turned into one result of new, shocked objects. Base objects are
// only read (a curve whose pillar queries fill members is queried on a copy).

#include "kez/marketdata/MarketDataRegistry.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/make_shared.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/LocalVolModel.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {
namespace scenario {

namespace {

std::string scenarioShocksUpper(const std::string& text) { return boost::algorithm::to_upper_copy(text); }

// The text after the last "_" of the factor type (as written), or "" when nothing follows it.
std::string scenarioShocksSuffix(const std::string& factorType) {
    // "KEY_RATE_5Y" gives "5Y" and "KEY_RATE_" gives an empty text. A bare "KEY_RATE" gives
    // "RATE", which names no tenor.
    const std::size_t at = factorType.rfind('_');
    if (at == std::string::npos || at + 1 >= factorType.size()) return "";
    return factorType.substr(at + 1);
}

std::string scenarioShocksTarget(const FactorShock& shock) {
    return shock.tenor.empty() ? scenarioShocksSuffix(shock.factor_type) : shock.tenor;
}

[[noreturn]] void scenarioShocksUnsupported(const char* kind, const FactorShock& shock) {
    throw std::invalid_argument(std::string(kind) + ": unsupported factor type '" + shock.factor_type + "'");
}

enum class ScenarioShockUnit { Absolute, BasisPoint, Percent };

// The one reading of a unit text for every kind of shock. A text outside the list is refused: read
// as a plain number, "25 bps" would be a shift of 2,500 %.
ScenarioShockUnit scenarioShocksUnit(const FactorShock& shock, const char* kind) {
    // Blanks and case are dropped first, so " BPS " reads as basis points. An empty unit means a
    // plain number, while a FactorShock whose unit was left untouched carries "bp".
    std::string unit = boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(shock.shock_unit));
    if (unit == "bp" || unit == "bps" || unit == "basis point" || unit == "basis points")
        return ScenarioShockUnit::BasisPoint;
    if (unit == "percent" || unit == "%" || unit == "pct") return ScenarioShockUnit::Percent;
    if (unit.empty() || unit == "absolute" || unit == "abs") return ScenarioShockUnit::Absolute;
    throw std::invalid_argument(std::string(kind) + ": Unsupported shock unit: " + shock.shock_unit +
                                " (factor type '" + shock.factor_type +
                                "'; the units are bp, bps, basis point(s), percent, %, pct, absolute, abs or none)");
}

double scenarioShocksScale(ScenarioShockUnit unit) {
    switch (unit) {
    case ScenarioShockUnit::BasisPoint: return 1e-4;
    case ScenarioShockUnit::Percent: return 1e-2;
    default: return 1.0;
    }
}

// Every shock of a kind is read before any moves the object, so a bad one leaves nothing half done.
void scenarioShocksCheckValues(const std::vector<FactorShock>& shocks, const char* kind) {
    // The unit is read here just for the exception it may raise. Factor types are not tested at
    // this point: an unsupported one raises later, while the shock functions are still working on
    // their own copies.
    for (const FactorShock& s : shocks) {
        if (!std::isfinite(s.shock_value))
            throw std::invalid_argument(std::string(kind) + ": shock_value is not finite (factor type '" +
                                        s.factor_type + "')");
        scenarioShocksUnit(s, kind);
    }
}

// The index of the date nearest to the target (first on ties); -1 for no dates.
int scenarioShocksNearest(const std::vector<Date>& dates, const Date& target) {
    int best = -1;
    long bestGap = 0;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const long gap = std::labs(static_cast<long>(dates[i] - target));
        // The strict comparison keeps the earlier date when two gaps are equal, and best < 0 makes
        // the first date the starting candidate.
        if (best < 0 || gap < bestGap) {
            best = static_cast<int>(i);
            bestGap = gap;
        }
    }
    return best;
}

// A null quote counts as not CFETS, so a pillar without a matching swap is matched by its span.
bool scenarioShocksIsCfets(const CreditDefaultSwapPtr& quote) {
    return quote && quote->m_name == CreditCurve::kCfetsName;
}

// The tenor a credit pillar was quoted at: a CFETS swap's maturity is its tenor rolled to a quarter
// date (the longest tenor when two roll alike); any other pillar goes by its own span.
std::string scenarioShocksPillarTenor(const Date& pillar, const Date& ref, const CreditDefaultSwapPtr& quote) {
    if (scenarioShocksIsCfets(quote)) {
        const std::vector<std::string>& table = CreditCurve::CfetsTenors();
        for (auto t = table.rbegin(); t != table.rend(); ++t)
            if (CreditCurve::CfetsMaturity(*t, ref) == pillar) return *t;
    }
    return pillar.TenorString(ref);
}

// The pillar a key tenor names, or -1. A CFETS pillar answers to every tenor that rolls to it. Any
// other pillar answers to its exact span, or else to a tenor whose date it follows by at most the
// six months a swap's own roll can add, the first such pillar.
int scenarioShocksCreditPillar(const std::vector<Date>& dates, const std::vector<CreditDefaultSwapPtr>& quotes,
                               const std::vector<Period>& tenors, const Date& ref, const std::string& target) {
    if (target.empty()) return -1;
    // The tenor text is tried first, as it is unambiguous. The date rules below serve targets
    // whose text differs from the pillar's name, such as the shorter of two tenors that roll to
    // the same quarter date.
    const int k = MarketDataRegistry::findTenorIndex(tenors, target);
    if (k >= 0) return k;
    const std::string wanted = scenarioShocksUpper(target);
    const Date rolled = CreditCurve::CfetsMaturity(wanted, ref);
    for (std::size_t j = 0; j < dates.size(); ++j)
        if (scenarioShocksIsCfets(quotes[j]) && rolled != Date() && dates[j] == rolled) return static_cast<int>(j);
    const Period p(target);
    const Date due = ref.Advance(p.length(), p.units());
    // The window is closed at both ends: the added day lets a pillar exactly six months after the
    // due date match. A 1Y target thus accepts pillars from 12 to 18 months after the reference
    // date.
    for (std::size_t j = 0; j < dates.size(); ++j)
        if (!scenarioShocksIsCfets(quotes[j]) && !(dates[j] < due) && dates[j] < due.Advance(6, Months) + 1)
            return static_cast<int>(j);
    return -1;
}

Date scenarioShocksAdvance(const Date& from, const std::string& tenorText) {
    const Period p(tenorText);
    return from.Advance(p.length(), p.units());
}

} // namespace

// ---- units, tenors and the shared shapes

double MarketDataRegistry::convertShockValue(const FactorShock& shock) {
    // The value is tested here as well because the slope, curvature and key-tenor helpers call
    // this without any check of their own. A shock of 25 gives 0.0025 in bp, 0.25 in percent and
    // 25 as an absolute number.
    if (!std::isfinite(shock.shock_value)) throw std::invalid_argument("shock_value is not finite");
    return shock.shock_value * scenarioShocksScale(scenarioShocksUnit(shock, "Scenario shock"));
}

// Matches the tenor's text without regard to case, not its length: "12M" does not find a tenor
// whose text is "1Y". The callers turn -1 into a default point, no move or an error, as their
// shock requires.
int MarketDataRegistry::findTenorIndex(const std::vector<Period>& tenors, const std::string& text) {
    if (text.empty() || tenors.empty()) return -1;
    const std::string wanted = scenarioShocksUpper(text);
    for (std::size_t i = 0; i < tenors.size(); ++i)
        if (scenarioShocksUpper(tenors[i].text()) == wanted) return static_cast<int>(i);
    return -1;
}

namespace {

// The slope shape over points 0 .. n-1: -s/2 up to the short point S, rising linearly to 0 at the
// pivot P, then to +s/2 at the long point L and beyond.
void scenarioShocksSlope(std::vector<double>& v, int P, int S, int L, double s) {
    // With five points, S = 0, P = 2, L = 4 and s = 0.01, the additions are -0.005, -0.0025, 0,
    // +0.0025 and +0.005. The distance is counted in points, not in time, so unevenly spaced
    // tenors still get even steps.
    const int n = static_cast<int>(v.size());
    for (int i = 0; i <= P && i < n; ++i) {
        // The divisor is held at 1 or more so that a short point at or beyond the pivot cannot
        // divide by zero. In that case the points up to and including the pivot all take the full
        // -s/2.
        const double w = i <= S ? 1.0 : std::max(double(P - i) / double(std::max(P - S, 1)), 0.0);
        v[i] += w * (-0.5 * s);
    }
    for (int i = P + 1; i < n; ++i) {
        const double w = i >= L ? 1.0 : std::max(double(i - P) / double(std::max(L - P, 1)), 0.0);
        v[i] += w * (0.5 * s);
    }
}

} // namespace

void MarketDataRegistry::applySlopeShock(const std::vector<Period>& tenors, std::vector<double>& v,
                                         const FactorShock& shock, const std::string& defaultPivot) {
    const int n = static_cast<int>(v.size());
    // Tenors and values must run in parallel. Empty or unequal lists leave the values as they are,
    // without an error.
    if (n == 0 || tenors.size() != v.size()) return;
    int P = findTenorIndex(tenors, shock.pivot_tenor.empty() ? defaultPivot : shock.pivot_tenor);
    // References that name no tenor of the list fall back to positions: the middle point for the
    // pivot, the first for the short end and the last for the long end.
    if (P < 0) P = n / 2;
    int S = findTenorIndex(tenors, shock.short_reference);
    if (S < 0) S = 0;
    int L = findTenorIndex(tenors, shock.long_reference);
    if (L < 0) L = n - 1;
    scenarioShocksSlope(v, P, S, L, convertShockValue(shock));
}

void MarketDataRegistry::applyCurvatureShock(const std::vector<Period>& tenors, std::vector<double>& v,
                                             const FactorShock& shock) {
    // Moves three points and leaves those between them alone. A shock of 10 bp takes 5 bp off the
    // short point, adds 10 bp at the pivot and takes 5 bp off the long point. Where references
    // fall on the same point their moves add up, so on a one-point curve they cancel.
    const int n = static_cast<int>(v.size());
    if (tenors.size() != v.size() || n == 0) return;
    int a = findTenorIndex(tenors, shock.short_reference.empty() ? "2Y" : shock.short_reference);
    if (a < 0) a = 0;
    int b = findTenorIndex(tenors, shock.pivot_tenor.empty() ? "5Y" : shock.pivot_tenor);
    if (b < 0) b = n / 2;
    int c = findTenorIndex(tenors, shock.long_reference.empty() ? "10Y" : shock.long_reference);
    if (c < 0) c = n - 1;
    const double s = convertShockValue(shock);
    if (a < n) v[a] += -0.5 * s;
    if (b < n) v[b] += s;
    if (c < n) v[c] += -0.5 * s;
}

// A target that names no tenor of the list moves nothing and raises no error. shockFXVolSurface is
// stricter and refuses a key tenor it cannot place.
void MarketDataRegistry::applyKeyTenorShock(std::vector<double>& v, const std::vector<Period>& tenors,
                                            const FactorShock& shock) {
    if (v.empty() || tenors.size() != v.size()) return;
    const std::string target = scenarioShocksTarget(shock);
    if (target.empty()) return;
    const int k = findTenorIndex(tenors, target);
    if (k >= 0) v[k] += convertShockValue(shock);
}

// ---- yield curves

boost::shared_ptr<YieldCurve> MarketDataRegistry::shockYieldCurve(const YieldCurve& base,
                                                                  const std::vector<FactorShock>& shocks) {
    scenarioShocksCheckValues(shocks, "Yield curve");
    const std::size_t n = base.m_dates.size();
    if (n == 0 || base.m_variables.size() != n || base.m_times.size() != n)
        throw std::runtime_error("Yield curve has no data for scenario application.");
    const Date& ref = base.m_referenceDate;
    // Pillars must lie strictly after the reference date, because a discount factor is turned into
    // a rate below by dividing by its time.
    std::vector<std::size_t> pillars;
    for (std::size_t i = 0; i < n; ++i)
        if (ref < base.m_dates[i]) pillars.push_back(i);
    if (pillars.empty()) throw std::runtime_error("Yield curve has no data for scenario application.");

    const int variable = base.m_interpolatedVariable;
    // A curve whose dated answers are its interpolated pillars is shocked in place of those pillars,
    // in its own variable: nothing else about it changes, so no shock reproduces it exactly.
    const bool pillarCurve = !base.m_isParametricCurve && !base.m_isImpliedCurve && variable >= -1 && variable <= 2;

    std::vector<Period> tenors;
    // The stored tenors are used when there is one per future pillar, since shocks find their
    // points by tenor text. Otherwise the texts are derived from the dates.
    if (base.m_pillarTenors.size() == pillars.size()) {
        tenors = base.m_pillarTenors;
    } else {
        tenors.reserve(pillars.size());
        for (std::size_t i : pillars) tenors.emplace_back(base.m_dates[i].TenorString(ref));
    }

    // Zero rates in the curve's own zero convention: its stored rates for simple (0) and continuous
    // (1) curves, continuous zero rates for every other variable.
    std::vector<double> rates;
    rates.reserve(pillars.size());
    if (pillarCurve) {
        // Variable 2 holds discount factors: 0.9512 at one year gives -ln(0.9512), about 0.05.
        // Variable -1 holds rates compounded once a year: 0.05 gives ln(1.05), about 0.0488.
        for (std::size_t i : pillars) {
            const double v = base.m_variables[i], t = base.m_times[i];
            if (variable == 0 || variable == 1) rates.push_back(v);
            else if (variable == 2) rates.push_back(-std::log(v) / t);
            else rates.push_back(std::log1p(v));
        }
    } else {
        for (std::size_t i : pillars) rates.push_back(base.ZeroRate(base.m_dates[i], base.m_dayCounter, true, Continuous));
    }

    // The unshocked rates are kept beside the shocked ones, because the pillars are moved further
    // down by the difference between the two.
    std::vector<double> shocked = rates;
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        if (type == "LEVEL") {
            const double x = convertShockValue(shock);
            for (double& r : shocked) r += x;
        } else if (type == "SLOPE" || type == "TWIST_SHORT_LONG") {
            applySlopeShock(tenors, shocked, shock, "5Y");
        } else if (type == "CURVATURE" || type == "BUTTERFLY") {
            // Apart from the KEY_RATE prefix, any type not matched above is also read as a
            // key-tenor shock when the shock carries a tenor. An unknown type is refused only when
            // its tenor is empty.
            applyCurvatureShock(tenors, shocked, shock);
        } else if (type.compare(0, 8, "KEY_RATE") == 0 || !shock.tenor.empty()) {
            applyKeyTenorShock(shocked, tenors, shock);
        } else {
            scenarioShocksUnsupported("Yield curve", shock);
        }
    }

    if (!pillarCurve) {
        // A parametric, implied or otherwise different curve has no pillars that can be moved
        // directly, so a new curve is built through the shocked continuous zero rates. A variable
        // outside -1 to 2 becomes 1 there.
        Calendar calendar = base.m_calendar ? *base.m_calendar : Calendar();
        const int var = (variable >= -1 && variable <= 2) ? variable : 1;
        return hold(boost::make_shared<YieldCurve>(ref, tenors, shocked, Continuous, var, base.m_interpolationMethod,
                                                   calendar, base.m_dayCounter, base.m_valueDate));
    }

    boost::shared_ptr<YieldCurve> out = boost::make_shared<YieldCurve>(base);
    // Shifts a pillar's zero rate by d in the curve's own variable, undoing the conversion above.
    // A discount factor of 0.78 at five years with d = 0.001 is multiplied by exp(-0.005) and
    // becomes about 0.7761. A yearly compounded 0.05 becomes 1.05 * exp(0.001) - 1, about 0.05105.
    auto move = [&](std::size_t i, double d) {
        double& v = out->m_variables[i];
        const double t = out->m_times[i];
        if (variable == 0 || variable == 1) v += d;
        else if (variable == 2) v *= std::exp(-d * t);
        else v = (1.0 + v) * std::exp(d) - 1.0;
    };
    for (std::size_t k = 0; k < pillars.size(); ++k) move(pillars[k], shocked[k] - rates[k]);
    // Pillars on or before the reference date carry the first pillar's rate and move with it.
    for (std::size_t i = 0; i < pillars.front(); ++i)
        if (variable != 2) move(i, shocked.front() - rates.front());
    // The pillar values were written straight into the copy, so its interpolation has to be
    // refreshed before the curve is checked and handed out.
    out->RefreshInterpolation();
    out->CheckPillars();
    return hold(out);
}

// ---- credit curves

boost::shared_ptr<CreditCurve> MarketDataRegistry::shockCreditCurve(const CreditCurve& base,
                                                                    const std::vector<FactorShock>& shocks) {
    // Works on three lists with one entry per future pillar: spreads s, hazard rates h and
    // recoveries rec. The shocks run in the order given and edit these lists, and the result is a
    // curve solved again from swaps at the final spreads and recoveries.
    scenarioShocksCheckValues(shocks, "Credit curve");
    const Date& ref = base.m_referenceDate;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < base.m_dates.size(); ++i)
        if (ref < base.m_dates[i]) kept.push_back(i);
    // With nothing to shock, or no pillar after the reference date, a plain copy is returned and
    // no curve is solved.
    if (shocks.empty() || kept.empty()) return hold(boost::make_shared<CreditCurve>(base));

    const std::vector<double>& baseRecovery = base.m_recoveryRates;
    const double R0 = baseRecovery.empty() ? 0.4 : baseRecovery.front();
    // Recovery rates run with the swaps' pillars; a survival curve's dates also carry the reference date.
    const std::size_t recoveryOffset =
        base.m_dates.size() > baseRecovery.size() ? base.m_dates.size() - baseRecovery.size() : 0;
    const std::size_t m = kept.size();
    std::vector<Date> dates(m);
    std::vector<CreditDefaultSwapPtr> quotes(m);
    std::vector<Period> tenors;
    std::vector<double> h(m), s(m), rec(m);
    for (std::size_t k = 0; k < m; ++k) {
        const Date& d = dates[k] = base.m_dates[kept[k]];
        // Finds the swap the pillar was built from by its maturity date. The search stops at the
        // first match, and the quote stays null when none matures on that date.
        if (base.m_instrumentsPortfolio)
            for (std::size_t j = 0; j < base.m_instrumentsPortfolio->CreditDefaultSwapCount() && !quotes[k]; ++j) {
                const CreditDefaultSwapPtr cds = base.m_instrumentsPortfolio->CreditDefaultSwap(static_cast<std::uint32_t>(j));
                if (cds && cds->m_maturityDate == d) quotes[k] = cds;
            }
        tenors.emplace_back(scenarioShocksPillarTenor(d, ref, quotes[k]));
        h[k] = base.HazardRate(d);
        const std::size_t at = kept[k] >= recoveryOffset ? kept[k] - recoveryOffset : baseRecovery.size();
        rec[k] = at < baseRecovery.size() ? baseRecovery[at] : R0;
    }
    // The floor of 1e-6 keeps the step from hazard to spread above zero when the recovery reaches
    // 1.
    auto lossGiven = [&](std::size_t k) { return std::max(1e-6, 1.0 - rec[k]); };

    // The curve is solved again on the base pillars' own dates and swap terms. Passing the pillars
    // through tenor texts would roll each maturity a second time, or be refused where a maturity
    // reads as no quoted tenor.
    const boost::shared_ptr<Calendar> calendar = base.m_calendar ? base.m_calendar : boost::make_shared<Calendar>();
    // The lambda captures by reference, so swaps made after a recovery shock carry the new rec[k].
    // A pillar with a quote keeps that quote's terms apart from spread and recovery; one without
    // gets a standard swap from the reference date on a notional of 1,000,000.
    auto makeSwap = [&](std::size_t k, double spread) {
        const CreditDefaultSwapPtr& q = quotes[k];
        if (q)
            return CreditDefaultSwapPtr(new CreditDefaultSwap(q->m_notional, q->m_tradeDate, dates[k],
                                                              q->m_valuationDate, spread, rec[k], q->m_calendar,
                                                              q->m_dayCounter, q->m_cdsConvention, q->m_name));
        return CreditDefaultSwapPtr(new CreditDefaultSwap(1000000.0, ref, dates[k], ref, spread, rec[k], calendar,
                                                          DayCounter(static_cast<std::int32_t>(DayCounter::ActActISDA)),
                                                          1, CreditCurve::kCfetsName));
    };
    auto build = [&](const std::vector<double>& spreads) {
        CalibrationSetPtr set(new CalibrationSet());
        for (std::size_t k = 0; k < m; ++k) set->add(CalibrationInstrumentPtr(makeSwap(k, spreads[k])));
        return boost::make_shared<CreditCurve>(ref, set, base.m_yieldCurve, base.m_interpolatedVariable,
                                               base.m_interpolationMethod);
    };
    // The spread at which pillar k's swap is worth nothing on `curve` (accrued premium included, as
    // the bootstrap solves it). The swap's value is affine in its spread: two prices give the root.
    auto parSpread = [&](std::size_t k, const boost::shared_ptr<CreditCurve>& curve) {
        auto value = [&](double spread) {
            const CreditDefaultSwapPtr swap = makeSwap(k, spread);
            return swap->Price(curve, base.m_yieldCurve) + swap->m_accruedPremium;
        };
        // If the swap is worth 24,000 at a zero spread and -16,000 at 0.01, the slope is 40,000 /
        // 0.01 = 4,000,000 and the par spread is 24,000 / 4,000,000 = 0.006, or 60 bp.
        const double probe = 0.01;
        const double protection = value(0.0), slope = (protection - value(probe)) / probe;
        // Written as !(slope > 0.0) so that a NaN slope is refused along with zero and negative
        // ones.
        if (!(slope > 0.0) || !std::isfinite(protection))
            throw std::runtime_error("Credit curve: no par spread for the pillar " + dates[k].ToISOString() +
                                     " (its premium leg is worth nothing)");
        return protection / slope;
    };

    // The spreads are the curve's own par spreads, so that an unshocked rebuild gives the curve back
    // and a spread shock moves the quote the curve was built from.
    {
        // Pricing takes a shared pointer, but the base is only borrowed here. The empty deleter
        // keeps this pointer from destroying it, and the pointer must not outlive the block.
        const boost::shared_ptr<CreditCurve> self(const_cast<CreditCurve*>(&base), [](CreditCurve*) {});
        for (std::size_t k = 0; k < m; ++k) s[k] = parSpread(k, self);
    }
    boost::shared_ptr<CreditCurve> built;
    // s is kept up to date throughout, while h matches it only when hazardsCurrent is true. It
    // starts true because h was read from the base curve. A non-null built is the curve for the
    // present lists, so a change to spreads or recoveries must reset built and clear the flag.
    bool hazardsCurrent = true;
    auto pillarHazards = [&](const CreditCurve& curve) {
        for (std::size_t k = 0; k < m; ++k) h[k] = curve.HazardRate(dates[k]);
    };
    // The spreads whose rebuilt curve has the pillar hazards h, from spreads that give `before`.
    // The credit triangle s = (1 - R) h misses by the premium accrual and the discounting of the two
    // legs (several per cent of the hazard on a swap of a few months), so it only gives the first
    // step; later passes take the secant of each pillar's last two rebuilds, until the rebuilt
    // hazards meet h.
    auto spreadsForHazards = [&](const std::vector<double>& before) {
        // The first step follows the credit triangle: with a recovery of 0.4, a hazard 0.001
        // higher asks for a spread 0.0006 higher. `before` must hold the hazards that the present
        // spreads give, or the step starts from the wrong place.
        for (std::size_t k = 0; k < m; ++k) s[k] = std::max(s[k] + lossGiven(k) * (h[k] - before[k]), 0.0);
        std::vector<double> lastS(m), lastH(m);
        double worst = 0.0;
        std::size_t worstAt = 0;
        for (int pass = 0; pass < 60; ++pass) {
            built = build(s);
            worst = 0.0;
            for (std::size_t k = 0; k < m; ++k) {
                const double rebuilt = built->HazardRate(dates[k]);
                const double miss = h[k] - rebuilt;
                if (!std::isfinite(miss))
                    throw std::runtime_error("Credit curve: the rebuilt hazard rate of the pillar " +
                                             dates[k].ToISOString() + " is not a number");
                // The miss keeps its sign and its pillar, so that the error raised after the loop
                // can say which pillar failed and by how much.
                if (std::fabs(miss) > std::fabs(worst)) {
                    worst = miss;
                    worstAt = k;
                }
                // A spread moves its pillar's hazard by about 1 / (1 - R): the secant is kept only near that.
                double slope = lossGiven(k);
                // The first pass has no earlier rebuild to compare with, and an unchanged hazard
                // would make the secant divide by zero. In both cases the triangle's slope stays
                // in use.
                if (pass > 0 && rebuilt != lastH[k]) {
                    const double secant = (s[k] - lastS[k]) / (rebuilt - lastH[k]);
                    // With a recovery of 0.4 the triangle's slope is 0.6, so secants between 0.12
                    // and 3.0 are accepted. One outside this band comes from two nearly equal
                    // rebuilds or a distorted step and would throw the spread far off.
                    if (secant > 0.2 * slope && secant < 5.0 * slope) slope = secant;
                }
                lastS[k] = s[k];
                lastH[k] = rebuilt;
                // Spreads stop at zero. A hazard that would need a negative spread therefore
                // cannot be met, and the search ends in the error below instead of returning a
                // curve that misses it.
                s[k] = std::max(s[k] + slope * miss, 0.0);
            }
            // On return, built is the curve whose hazards meet h. s has taken one last tiny step
            // after that build, so built is kept rather than solved again.
            if (std::fabs(worst) <= 1e-14) return;
        }
        // Bootstrap noise can keep the last digits moving; a miss far below any quote's precision stands.
        if (std::fabs(worst) <= 1e-12) return;
        throw std::runtime_error("Credit curve: the shocked hazard rate " + std::to_string(h[worstAt]) +
                                 " of the pillar " + dates[worstAt].ToISOString() +
                                 " is not reached by any spread (off by " + std::to_string(worst) + ")");
    };
    // Solves the curve only when a shock needs current hazards. A run of spread or recovery shocks
    // thus costs no solve until a hazard shock or the end of the list.
    auto currentHazards = [&] {
        if (hazardsCurrent) return;
        built = build(s);
        pillarHazards(*built);
        hazardsCurrent = true;
    };
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        if (type == "CDS_SPREAD_LEVEL") {
            const double x = convertShockValue(shock);
            // Floored at zero pillar by pillar, so a large tightening can flatten the low spreads
            // while the higher ones still move by the full shock. A later widening starts from the
            // floored values.
            for (double& v : s) v = std::max(v + x, 0.0);
            hazardsCurrent = false;
            // A curve left over from an earlier hazard shock no longer fits the spreads. Without
            // the reset, the last line of the method would return it.
            built.reset();
        } else if (type == "CDS_SPREAD_SLOPE") {
            // The slope lowers one end of the curve, which can take a small spread below zero, so
            // the floor is applied after the shape.
            applySlopeShock(tenors, s, shock, "1Y");
            for (double& v : s) v = std::max(v, 0.0);
            hazardsCurrent = false;
            built.reset();
        } else if (type == "HAZARD_RATE_LEVEL") {
            const double x = convertShockValue(shock);
            // The hazards must be brought up to date before they are copied. After an earlier
            // spread shock, h would still describe the old curve and that shock would be lost from
            // the target.
            currentHazards();
            const std::vector<double> before = h;
            for (double& v : h) v = std::max(v + x, 0.0);
            spreadsForHazards(before);
        } else if (type == "KEY_CDS_SPREAD" || type == "DEFAULT_PROB_SHOCK") {
            // Both types move the spread of a single pillar. A tenor that no pillar answers to
            // moves nothing and raises no error.
            const int k = scenarioShocksCreditPillar(dates, quotes, tenors, ref, scenarioShocksTarget(shock));
            if (k >= 0) s[static_cast<std::size_t>(k)] += convertShockValue(shock);
            for (double& v : s) v = std::max(v, 0.0);
            hazardsCurrent = false;
            built.reset();
        } else if (type == "RECOVERY_RATE_SHOCK") {
            // The quotes stay; the rebuilt curve reads them with the new recovery.
            const double x = convertShockValue(shock);
            // Recoveries stay between 0 and 1. makeSwap and lossGiven read this list by reference,
            // so the next build uses the new values without further steps.
            for (double& r : rec) r = std::min(std::max(r + x, 0.0), 1.0);
            hazardsCurrent = false;
            built.reset();
        } else {
            scenarioShocksUnsupported("Credit curve", shock);
        }
    }
    // After a hazard shock built is already solved and is returned as it stands. Otherwise the one
    // solve for the final spreads happens here.
    return hold(built ? built : build(s));
}

// ---- FX forward points and forward curves

boost::shared_ptr<FXForwardPointsCurve> MarketDataRegistry::shockFXForwardCurve(
    const FXForwardPointsCurve& base, const std::vector<FactorShock>& shocks) {
    scenarioShocksCheckValues(shocks, "FX forward curve");
    // Tenors, points and times must have equal counts, because the shocks place themselves by
    // tenor index and write to the point at the same index.
    if (base.m_tenors.empty()) throw std::runtime_error("FX forward curve has no tenors for scenario application.");
    const std::size_t n = base.m_tenors.size();
    if (base.m_variables.size() != n || base.m_times.size() != n)
        throw std::runtime_error("FX forward curve: its points do not match its " + std::to_string(n) +
                                 " tenors; it cannot be shocked by tenor.");
    // The curve is copied (pair, scale factor, spots, calendar and dates kept) and its pillar points
    // moved, so that only the shocks change it.
    std::vector<double> points = base.m_variables;
    const std::vector<double> before = points;
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        if (type == "FORWARD_POINTS_LEVEL") {
            // The converted shock is added to the stored points as they are, so 5 bp adds 0.0005
            // in whatever scale the curve keeps its points.
            const double x = convertShockValue(shock);
            for (double& p : points) p += x;
        } else if (type == "FORWARD_POINTS_SLOPE") {
            applySlopeShock(base.m_tenors, points, shock, "1Y");
        } else if (type == "KEY_TENOR_SHOCK") {
            applyKeyTenorShock(points, base.m_tenors, shock);
        } else {
            scenarioShocksUnsupported("FX forward curve", shock);
        }
    }
    boost::shared_ptr<FXForwardPointsCurve> out = boost::make_shared<FXForwardPointsCurve>(base);
    for (std::size_t i = 0; i < n; ++i) {
        const double d = points[i] - before[i];
        out->m_variables[i] += d;
        // Bids and offers move by the same amount as the points, which keeps the width between
        // them. They are left alone unless there is one per tenor.
        if (out->m_bids.size() == n) out->m_bids[i] += d;
        if (out->m_offers.size() == n) out->m_offers[i] += d;
    }
    out->RefreshInterpolation();
    return hold(out);
}

boost::shared_ptr<ForwardCurve> MarketDataRegistry::shockForwardCurve(const ForwardCurve& base,
                                                                      const std::vector<FactorShock>& shocks) {
    scenarioShocksCheckValues(shocks, "Forward curve");
    const Date ref = base.GetReferenceDate();
    const std::vector<double>& times = base.GetTimes();
    std::vector<double> forwards = base.GetVariables();
    if (forwards.empty() || times.size() != forwards.size())
        throw std::runtime_error("ForwardCurve has no data for scenario application. Cannot sample forward rates.");
    // The curve's own expiries (times are days / 365 from the reference date).
    std::vector<Date> dates;
    std::vector<Period> tenors;
    for (double t : times) {
        // Rounding matters because days / 365 is seldom exact in binary: 91 days is stored as
        // about 0.249315, and cutting 90.9999 down would place the expiry a day early.
        const int days = static_cast<int>(std::lround(t * 365.0));
        dates.push_back(ref + days);
        tenors.emplace_back(days, Days);
    }
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        const double x = convertShockValue(shock);
        if (type == "LEVEL" || type == "FORWARD_LEVEL") {
            for (double& f : forwards) f += x;
        } else if (type == "SLOPE" || type == "FORWARD_SLOPE") {
            applySlopeShock(tenors, forwards, shock, "1Y");
        } else if (type == "KEY_TENOR_SHOCK" || type == "KEY_DATE_SHOCK") {
            const std::string target = scenarioShocksTarget(shock);
            if (target.empty()) continue;
            // The shock goes to the expiry nearest the target, however far away that is. One
            // without a target is skipped.
            const int k = scenarioShocksNearest(dates, scenarioShocksAdvance(ref, target));
            if (k >= 0) forwards[k] += x;
        } else {
            scenarioShocksUnsupported("Forward curve", shock);
        }
    }
    // The new curve keeps the base's reference date, expiries and interpolation method, so the
    // forwards are all that changes.
    return hold(boost::make_shared<ForwardCurve>(ref, dates, forwards, base.GetInterpolationMethod()));
}

// ---- FX volatility surfaces

boost::shared_ptr<FXVolSurface> MarketDataRegistry::shockFXVolSurface(const FXVolSurface& base,
                                                                      const std::vector<FactorShock>& shocks,
                                                                      const MarketDataSnapshot& snapshot,
                                                                      const ScenarioResult& result,
                                                                      const std::string& id) {
    scenarioShocksCheckValues(shocks, "FX vol surface");
    boost::shared_ptr<FXVolSurface> out = boost::make_shared<FXVolSurface>(base);
    // A curve shocked in this scenario is preferred to the snapshot's. This relies on
    // applyScenarioShocks filling the curve maps of the result before it comes to the surfaces.
    auto yieldCurve = [&](const std::string& curveId) -> boost::shared_ptr<YieldCurve> {
        if (curveId.empty()) return {};
        const auto r = result.yield_curves.find(curveId);
        if (r != result.yield_curves.end() && r->second) return r->second;
        const auto s = snapshot.yield_curves.find(curveId);
        return s != snapshot.yield_curves.end() ? s->second : boost::shared_ptr<YieldCurve>();
    };
    const auto dom = snapshot.vol_surface_to_domestic_curve.find(id);
    // With no link, or a link to a curve found in neither place, the surface keeps the domestic
    // curve copied from the base. The foreign curve is treated alike.
    if (dom != snapshot.vol_surface_to_domestic_curve.end())
        if (const auto c = yieldCurve(dom->second)) out->SetDomesticRateCurve(*c);
    const auto fgn = snapshot.vol_surface_to_foreign_curve.find(id);
    if (fgn != snapshot.vol_surface_to_foreign_curve.end())
        if (const auto c = yieldCurve(fgn->second)) out->SetForeignRateCurve(*c);
    const auto pts = snapshot.vol_surface_to_fx_forward_curve.find(id);
    if (pts != snapshot.vol_surface_to_fx_forward_curve.end() && !pts->second.empty()) {
        boost::shared_ptr<FXForwardPointsCurve> c;
        const auto r = result.fx_curves.find(pts->second);
        if (r != result.fx_curves.end()) c = r->second;
        else {
            const auto s = snapshot.fx_forward_curves.find(pts->second);
            if (s != snapshot.fx_forward_curves.end()) c = s->second;
        }
        if (c) out->SetFXForwardPointsCurve(*c);
    }
    // Even without shocks the surface returned is a new one sitting on the linked curves, so a
    // scenario that moves just the curves still reaches it.
    if (shocks.empty()) return hold(out);

    // XMatrix: one column per delta label, one row per expiry tenor.
    XMatrix m = out->m_volatilities;
    const std::size_t labels = m.cols(), expiries = m.rows();
    auto labelIndex = [&](const std::string& label) -> int {
        for (std::size_t i = 0; i < out->m_deltaStrings.size() && i < labels; ++i)
            if (scenarioShocksUpper(out->m_deltaStrings[i]) == label) return static_cast<int>(i);
        return -1;
    };
    // The term shocks place themselves by the expiry tenors. A surface built from expiry dates has
    // none: there a tenor names the expiry nearest the reference date advanced by it, when one
    // lies within a week of that date (the roll of an expiry off a holiday stretch).
    const std::vector<Period>& tenors = out->m_tenors;
    const bool byDates = tenors.size() != expiries;
    const int n = static_cast<int>(expiries);
    auto expiryOf = [&](const std::string& text) -> int {
        if (text.empty()) return -1;
        if (!byDates) return findTenorIndex(tenors, text);
        // Matching by date needs one expiry date per matrix row, as the index found is used as a
        // row number.
        if (out->m_expiryDates.size() != expiries) return -1;
        Date due;
        try {
            due = scenarioShocksAdvance(out->m_referenceDate, text);
        } catch (const std::exception&) {
            // A text that cannot be read as a tenor counts as not found. The caller then takes its
            // default expiry, or for a key tenor raises its own error naming the factor type.
            return -1;
        }
        const int k = scenarioShocksNearest(out->m_expiryDates, due);
        return k >= 0 && std::labs(static_cast<long>(out->m_expiryDates[k] - due)) <= 7 ? k : -1;
    };
    // An empty text asks for the fallback tenor. When the tenor asked for is not on the surface,
    // the position given in `otherwise` is used, so the slope and curvature shocks find a point on
    // any surface with expiries.
    auto column = [&](const std::string& text, const char* fallback, int otherwise) {
        const int k = expiryOf(text.empty() ? std::string(fallback) : text);
        return k >= 0 ? k : otherwise;
    };
    // Moves a whole expiry by x, which shifts its smile up or down without changing the shape. An
    // index outside the surface is ignored.
    auto addAt = [&](int expiry, double x) {
        if (expiry < 0 || static_cast<std::size_t>(expiry) >= expiries) return;
        for (std::size_t c = 0; c < labels; ++c) m.at(expiry, c) += x;
    };
    auto slope = [&](const FactorShock& shock, double x) {
        if (n == 0) return;
        const int P = column(shock.pivot_tenor, "6M", n / 2);
        const int S = column(shock.short_reference, "1M", 0);
        const int L = column(shock.long_reference, "2Y", n - 1);
        // The same term shape is added to each delta label in turn, by copying its vols across the
        // expiries into a vector, tilting them and writing them back.
        for (std::size_t c = 0; c < labels; ++c) {
            std::vector<double> row(expiries);
            for (std::size_t r = 0; r < expiries; ++r) row[r] = m.at(r, c);
            scenarioShocksSlope(row, P, S, L, x);
            for (std::size_t r = 0; r < expiries; ++r) m.at(r, c) = row[r];
        }
    };
    // A delta shock moves the 25P/25C (10P/10C) rows; a surface quoted as ATM, risk reversal and
    // butterfly rows takes it on those: a risk reversal of x is the call x/2 up and the put x/2
    // down, a butterfly of x both wings x up.
    auto quoteRow = [&](const std::string& kind, const std::string& delta) -> int {
        // The exact comparison of doubles is sound here, since the delta asked for is the whole
        // number 25 or 10.
        const double wanted = std::stod(delta);
        for (std::size_t i = 0; i < out->m_deltaStrings.size() && i < labels; ++i) {
            const std::pair<std::string, double> q = FXVolSurface::parseQuoteNotation(out->m_deltaStrings[i]);
            if (q.first == kind && q.second == wanted) return static_cast<int>(i);
        }
        return -1;
    };
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        const double x = convertShockValue(shock);
        if (type == "ATM_VOL_LEVEL" || type == "VOL_LEVEL" || type == "VOL_TERM_STRUCTURE") {
            // In percent the shock is relative: 5 percent takes a vol of 0.10 to 0.105. In basis
            // points or as a plain number it is added, so 50 bp gives 0.105 as well.
            const bool relative = scenarioShocksUnit(shock, "FX vol surface") == ScenarioShockUnit::Percent;
            for (std::size_t r = 0; r < expiries; ++r)
                for (std::size_t c = 0; c < labels; ++c) m.at(r, c) = relative ? m.at(r, c) * (1.0 + x) : m.at(r, c) + x;
        } else if (type == "RISK_REVERSAL_25D" || type == "RISK_REVERSAL_10D" || type == "BUTTERFLY_25D" ||
                   type == "BUTTERFLY_10D") {
            // Takes the two digits before the closing "D": "RISK_REVERSAL_25D" gives "25".
            const std::string delta = type.substr(type.size() - 3, 2);
            const bool butterfly = type.compare(0, 9, "BUTTERFLY") == 0;
            const int put = labelIndex(delta + "P"), call = labelIndex(delta + "C");
            const int quote = quoteRow(butterfly ? "BF" : "RR", delta);
            // The put and call rows are used when both are present, and the quoted RR or BF row
            // serves otherwise. A surface with neither is refused, as the shock would have nothing
            // to move.
            if ((put < 0 || call < 0) && quote < 0)
                throw std::invalid_argument("FX vol surface: factor type '" + shock.factor_type + "' needs the rows " +
                                            delta + "P and " + delta + "C, or a " + delta + (butterfly ? "BF" : "RR") +
                                            " row, which the surface lacks");
            for (std::size_t r = 0; r < expiries; ++r) {
                if (put >= 0 && call >= 0) {
                    m.at(r, call) += butterfly ? x : x / 2.0;
                    m.at(r, put) += butterfly ? x : -x / 2.0;
                } else {
                    m.at(r, quote) += x;
                }
            }
        } else if (type == "VOL_TERM_STEEPEN" || type == "VOL_TERM_SLOPE") {
            slope(shock, x);
        } else if (type == "VOL_TERM_FLATTEN") {
            // Flattening is the slope with its sign turned: a positive shock raises the short
            // expiries and lowers the long ones.
            slope(shock, -x);
        } else if (type == "VOL_TERM_KEY_TENOR" || type.compare(0, 13, "VOL_TERM_KEY_") == 0) {
            // The tenor may come from the shock or from the type, as in "VOL_TERM_KEY_6M". One
            // that is not an expiry is an error, so a mistyped tenor does not pass as a scenario
            // without effect.
            const std::string target = scenarioShocksTarget(shock);
            const int k = expiryOf(target);
            if (k < 0)
                throw std::invalid_argument("FX vol surface: tenor '" + target + "' of factor type '" +
                                            shock.factor_type + "' is not an expiry of the surface");
            addAt(k, x);
        } else if (type == "VOL_TERM_CURVATURE" || type == "VOL_TERM_BUTTERFLY") {
            // Moves three whole expiries by -x/2, +x and -x/2. On a surface with a single expiry
            // the three fall together and cancel.
            const int a = column(shock.short_reference, "1M", 0);
            const int b = column(shock.pivot_tenor, "6M", n / 2);
            const int c = column(shock.long_reference, "2Y", n - 1);
            addAt(a, -x / 2.0);
            addAt(b, x);
            addAt(c, -x / 2.0);
        } else {
            scenarioShocksUnsupported("FX vol surface", shock);
        }
    }
    out->SetVolatilities(m);
    return hold(out);
}

// ---- local volatility

boost::shared_ptr<LocalVol> MarketDataRegistry::shockLocalVol(const LocalVol& base,
                                                              const std::vector<FactorShock>& shocks,
                                                              const boost::shared_ptr<ForwardCurve>& forwardCurve,
                                                              const boost::shared_ptr<YieldCurve>& yieldCurve) {
    scenarioShocksCheckValues(shocks, "LocalVol");
    // The shocks change this copy of the coefficients. What each position means depends on the
    // model type, which is why the indices below are chosen by model.
    std::vector<double> p = base.Parameters();
    const int model = base.GetModelType();
    double spot = base.GetSpot();
    double spotFactor = 1.0;
    for (const FactorShock& shock : shocks) {
        const ScenarioShockUnit unit = scenarioShocksUnit(shock, "LocalVol");
        const double y = shock.shock_value * scenarioShocksScale(unit);
        const bool relative = unit == ScenarioShockUnit::Percent;
        // In percent a coefficient is scaled, otherwise the shock is added: 10 percent takes 0.04
        // to 0.044, and an absolute 0.01 takes it to 0.05.
        auto move = [&](std::size_t k) { p[k] = relative ? p[k] * (1.0 + y) : p[k] + y; };
        const std::string type = scenarioShocksUpper(shock.factor_type);
        const bool heston = model == LOCALVOL_HESTON;
        const bool dupire = model == LOCALVOL_DUPIRE || model == LOCALVOL_DUPIRE_NLSF;
        if (type == "VOL_LEVEL") {
            if (heston) {
                if (p.size() < 2)
                    throw std::runtime_error("LocalVol: Heston model requires at least 2 parameters for VOL_LEVEL shock");
                move(0);
                move(1);
            } else if (dupire) {
                if (p.size() < 6)
                    throw std::runtime_error("LocalVol: Dupire model requires at least 6 parameters for VOL_LEVEL shock");
                move(5);
            } else {
                throw std::runtime_error("LocalVol: VOL_LEVEL shock not supported for this model type");
            }
        } else if (type == "LONG_TERM_VOL" || type == "VOL_OF_VOL") {
            // A long-term shock moves coefficient 1 for Heston and 5 for Dupire; a vol-of-vol
            // shock moves 4 and 1. The model and the list's length are tested before the
            // coefficient is touched.
            const std::size_t k = type == "LONG_TERM_VOL" ? (heston ? 1 : 5) : (heston ? 4 : 1);
            if (!(heston || dupire) || k >= p.size())
                throw std::runtime_error("LocalVol: " + type + " not supported for this model type");
            move(k);
        } else if (type == "SPOT_SHOCK") {
            // A spot shock is relative in any unit, so 100 bp and 1 percent both multiply by 1.01.
            // Several compound: +10 percent and then -10 percent leave a factor of 0.99.
            spot *= 1.0 + y;
            spotFactor *= 1.0 + y;
        } else {
            throw std::runtime_error("LocalVol: Unsupported factor type: " + shock.factor_type);
        }
    }
    // A copy of the base on the scenario's shocked curves (the base itself without them): kind,
    // forward source, quotes and dates stay, its rates, forwards and model input follow the curves.
    const LocalVol onCurves = base.WithCurves(yieldCurve, forwardCurve);
    // The coefficients answer on the forwards the model was calibrated on, which a rebuild from the
    // parameter list alone would not hold: the spot moves the whole calibration in proportion
    // (sticky moneyness). The parameter shocks are linear in the coefficients, so their order
    // against the spot shocks does not matter.
    if (spotFactor != 1.0) {
        // A shock of -100 percent or lower would leave no positive underlying to scale the
        // calibration to. The negated test refuses a NaN factor too.
        if (!(spotFactor > 0.0))
            throw std::runtime_error("LocalVol: SPOT_SHOCK leaves the spot at " + std::to_string(spot) +
                                     ", not above 0");
        return hold(boost::make_shared<LocalVol>(onCurves.WithScaledUnderlying(spotFactor, p)));
    }
    return hold(boost::make_shared<LocalVol>(onCurves.WithParameters(p)));
}

// ---- equity and commodity volatility surfaces

boost::shared_ptr<VolSurface> MarketDataRegistry::rebuildVolSurface(const VolSurfaceConstructionData& r) {
    // The construction type picks the constructor: 0 takes a spot, a dividend and a rate curve, 1
    // a rate curve and a forward curve, and 2 a single rate and a forward curve. The curves are
    // passed by dereferencing, so they are tested for null first.
    switch (r.constructionType) {
    case 0:
        if (!r.riskFreeRateCurve)
            throw std::runtime_error("Missing risk free rate curve for equity VolSurface reconstruction.");
        return hold(boost::make_shared<VolSurface>(r.referenceDate, r.spot, r.expiryDates, r.optionTypes, r.strikes,
                                                   r.premiums, YieldCurve(*r.riskFreeRateCurve), r.dividend,
                                                   r.smileInterp, r.calendar, r.dateAdjusterRule, r.spotDate,
                                                   r.impVols, r.miniStrikeSize, r.usingImpVols));
    case 1:
        if (!r.riskFreeRateCurve || !r.forwardCurve)
            throw std::runtime_error(
                "Missing risk free rate curve or forward curve for commodity VolSurface reconstruction.");
        return hold(boost::make_shared<VolSurface>(r.referenceDate, r.expiryDates, r.optionTypes, r.strikes,
                                                   r.premiums, YieldCurve(*r.riskFreeRateCurve), *r.forwardCurve,
                                                   r.smileInterp, r.calendar, r.dateAdjusterRule, r.spotDate,
                                                   r.impVols, r.miniStrikeSize, r.usingImpVols));
    case 2:
        if (!r.forwardCurve)
            throw std::runtime_error("Missing forward curve for commodity VolSurface reconstruction.");
        return hold(boost::make_shared<VolSurface>(r.referenceDate, r.expiryDates, r.optionTypes, r.strikes,
                                                   r.premiums, r.riskFreeRate, *r.forwardCurve, r.smileInterp,
                                                   r.calendar, r.dateAdjusterRule, r.spotDate, r.impVols,
                                                   r.miniStrikeSize, r.usingImpVols));
    default: throw std::runtime_error("Unknown VolSurface construction type.");
    }
}

boost::shared_ptr<VolSurface> MarketDataRegistry::shockVolSurfaceGeneric(const VolSurface& surface,
                                                                         const std::vector<FactorShock>& shocks,
                                                                         const MarketDataSnapshot& snapshot,
                                                                         const ScenarioResult& result,
                                                                         const std::string& id) {
    scenarioShocksCheckValues(shocks, "Vol surface (generic)");
    // Shocks are applied to the surface's construction inputs, from which a new surface is built;
    // the base itself is only read.
    VolSurfaceConstructionData record = surface.GetConstructionData();
    const auto y = snapshot.vol_surface_generic_to_yield_curve.find(id);
    if (y != snapshot.vol_surface_generic_to_yield_curve.end() && !y->second.empty()) {
        // A curve shocked in this scenario comes before the snapshot's, and the curve recorded at
        // construction stays when neither is found. The forward curve below follows the same
        // order.
        const auto r = result.yield_curves.find(y->second);
        const auto s = snapshot.yield_curves.find(y->second);
        if (r != result.yield_curves.end() && r->second) record.riskFreeRateCurve = r->second;
        else if (s != snapshot.yield_curves.end() && s->second) record.riskFreeRateCurve = s->second;
    }
    const auto f = snapshot.vol_surface_generic_to_forward_curve.find(id);
    if (f != snapshot.vol_surface_generic_to_forward_curve.end() && !f->second.empty()) {
        const auto r = result.forward_curves.find(f->second);
        const auto s = snapshot.forward_curves.find(f->second);
        if (r != result.forward_curves.end() && r->second) record.forwardCurve = r->second;
        else if (s != snapshot.forward_curves.end() && s->second) record.forwardCurve = s->second;
    }
    if (shocks.empty()) return rebuildVolSurface(record);

    std::vector<double> v;
    std::vector<Date> d = record.expiryDates;
    // Recorded volatilities are used only when the surface was built from them and there is one
    // per quote, because v, d and the strikes share one index.
    if (record.usingImpVols && !record.impVols.empty() && record.impVols.size() == d.size()) {
        v = record.impVols;
    } else {
        // A surface built from premiums moves each quote's own implied volatility (the base surface
        // at the quote's strike and expiry), so that it keeps its smile and an unmoved quote
        // rebuilds the base surface, as the same quotes given with their volatilities do.
        if (d.empty() || record.strikes.size() != d.size())
            throw std::runtime_error("VolSurface has no data for scenario application.");
        v.reserve(d.size());
        for (std::size_t q = 0; q < d.size(); ++q) {
            const double vol = surface.GetVolatility(record.strikes[q], d[q]);
            if (!std::isfinite(vol))
                throw std::runtime_error("VolSurface: no implied volatility at the quote strike " +
                                         std::to_string(record.strikes[q]) + " expiring " + d[q].ToISOString());
            v.push_back(vol);
        }
    }

    // The term structure runs over the distinct expiries; every quote of an expiry moves alike.
    std::vector<Date> distinct = d;
    // Sorting and removing repeats turns the quote dates into a term axis. Quotes expiring on A, A
    // and B give the axis A, B and the positions 0, 0 and 1.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::size_t> expiryOf(d.size());
    for (std::size_t q = 0; q < d.size(); ++q)
        expiryOf[q] = static_cast<std::size_t>(std::lower_bound(distinct.begin(), distinct.end(), d[q]) - distinct.begin());
    const Date ref = record.referenceDate;
    auto nearest = [&](const std::string& text) { return scenarioShocksNearest(distinct, scenarioShocksAdvance(ref, text)); };
    auto tilt = [&](const FactorShock& shock, double x) {
        // One expiry has no slope, so the shock leaves it alone. With a = 0, b = 4 and x = 0.02,
        // the expiries move by -0.01, -0.005, 0, +0.005 and +0.01, in even steps by position
        // rather than by time.
        if (distinct.size() < 2) return;
        const int a = shock.short_reference.empty() ? 0 : nearest(shock.short_reference);
        const int b = shock.long_reference.empty() ? static_cast<int>(distinct.size()) - 1 : nearest(shock.long_reference);
        for (std::size_t q = 0; q < v.size(); ++q) {
            const int i = static_cast<int>(expiryOf[q]);
            if (i <= a) v[q] += -x / 2.0;
            else if (i >= b) v[q] += x / 2.0;
            else v[q] += -x / 2.0 + x * double(i - a) / double(std::max(b - a, 1));
        }
    };
    for (const FactorShock& shock : shocks) {
        const std::string type = scenarioShocksUpper(shock.factor_type);
        const double x = convertShockValue(shock);
        if (type == "ATM_VOL_LEVEL" || type == "VOL_LEVEL") {
            // The shock is added whatever its unit: 1 percent takes 0.20 to 0.21.
            // shockFXVolSurface differs here, as it reads a percent level shock as relative.
            for (double& e : v) e += x;
        } else if (type == "VOL_TERM_STEEPEN" || type == "VOL_TERM_SLOPE") {
            tilt(shock, x);
        } else if (type == "VOL_TERM_FLATTEN") {
            tilt(shock, -x);
        } else if (type == "VOL_TERM_KEY_TENOR" || type == "VOL_TERM_KEY_DATE" || type == "KEY_DATE_SHOCK") {
            const std::string target = scenarioShocksTarget(shock);
            if (target.empty()) continue;
            // The nearest expiry is taken without a limit on its distance, and the quotes of that
            // expiry all move by x, whatever their strike.
            const int k = nearest(target);
            for (std::size_t q = 0; q < v.size(); ++q)
                if (static_cast<int>(expiryOf[q]) == k) v[q] += x;
        } else {
            scenarioShocksUnsupported("Vol surface (generic)", shock);
        }
    }
    record.impVols = v;
    // The record still holds the old premiums. The flag makes the rebuild work from the shocked
    // volatilities, which is needed when the surface was first built from premiums.
    record.usingImpVols = true;
    return rebuildVolSurface(record);
}

// ---- dispatch

ScenarioResult MarketDataRegistry::applyScenarioShocks(const Scenario& sc, const MarketDataSnapshot& snap) {
    // Yield and FX forward curves are shocked before the FX surface, and the forward curve before
    // the generic surface and the local volatility, because these later steps look for their
    // curves in r. A kind moved ahead of its curves would be built on unshocked ones.
    ScenarioResult r;
    r.scenario_id = sc.scenario_id;
    r.scenario_name = sc.scenario_name;
    r.scenario_date = sc.scenario_date;
    r.description = sc.description;
    try {
        // An absent identifier gives a null pointer, not an exception, so each kind below decides
        // whether a missing object is an error or is passed over.
        auto find = [](const auto& map, const std::string& id) {
            const auto it = map.find(id);
            return it == map.end() ? typename std::decay_t<decltype(map)>::mapped_type() : it->second;
        };
        if (!sc.yield_curve_id.empty()) {
            const auto c = find(snap.yield_curves, sc.yield_curve_id);
            if (!c) throw std::invalid_argument("Missing yield curve: " + sc.yield_curve_id);
            r.yield_curves[sc.yield_curve_id] = shockYieldCurve(*c, sc.yield_curve_shocks);
        }
        if (!sc.fx_forward_curve_id.empty()) {
            const auto c = find(snap.fx_forward_curves, sc.fx_forward_curve_id);
            if (!c) throw std::invalid_argument("Missing FX forward curve: " + sc.fx_forward_curve_id);
            r.fx_curves[sc.fx_forward_curve_id] = shockFXForwardCurve(*c, sc.fx_forward_shocks);
        }
        if (!sc.vol_surface_id.empty()) {
            const auto c = find(snap.vol_surfaces, sc.vol_surface_id);
            if (!c) throw std::invalid_argument("Missing FX vol surface: " + sc.vol_surface_id);
            r.vol_surfaces[sc.vol_surface_id] = shockFXVolSurface(*c, sc.vol_surface_shocks, snap, r, sc.vol_surface_id);
        }
        if (!sc.spread_curve_id.empty()) {
            // Spread curves are carried, never shocked: a shock listed for one would do nothing.
            if (!sc.spread_curve_shocks.empty())
                throw std::invalid_argument("Spread curve: spread_curve_shocks are not supported (factor type '" +
                                            sc.spread_curve_shocks.front().factor_type + "')");
            const auto c = find(snap.spread_curves, sc.spread_curve_id);
            // The result gets its own copy of the spread curve under the same identifier. One that
            // the snapshot lacks is left out without an error.
            if (c) r.spread_curves[sc.spread_curve_id] = hold(boost::make_shared<BondSpreadCurve>(*c));
        }
        if (!sc.credit_curve_id.empty()) {
            const auto c = find(snap.credit_curves, sc.credit_curve_id);
            if (c) r.credit_curves[sc.credit_curve_id] = shockCreditCurve(*c, sc.credit_curve_shocks);
        }
        if (!sc.forward_curve_id.empty()) {
            const auto c = find(snap.forward_curves, sc.forward_curve_id);
            if (!c) throw std::invalid_argument("Missing forward curve: " + sc.forward_curve_id);
            r.forward_curves[sc.forward_curve_id] = shockForwardCurve(*c, sc.forward_curve_shocks);
        }
        if (!sc.vol_surface_generic_id.empty()) {
            const auto c = find(snap.vol_surfaces_generic, sc.vol_surface_generic_id);
            if (!c) throw std::invalid_argument("Missing vol surface (generic): " + sc.vol_surface_generic_id);
            r.vol_surfaces_generic[sc.vol_surface_generic_id] =
                shockVolSurfaceGeneric(*c, sc.vol_surface_generic_shocks, snap, r, sc.vol_surface_generic_id);
        }
        if (!sc.localvol_id.empty() && !sc.localvol_shocks.empty()) {
            const auto c = find(snap.localvols, sc.localvol_id);
            if (c) {
                boost::shared_ptr<ForwardCurve> fwd;
                boost::shared_ptr<YieldCurve> yc;
                // These are the curves just shocked in this scenario. A pointer stays null when
                // the scenario does not name that kind, and shockLocalVol then keeps the base's
                // own curve.
                if (!sc.forward_curve_id.empty()) fwd = find(r.forward_curves, sc.forward_curve_id);
                if (!sc.yield_curve_id.empty()) yc = find(r.yield_curves, sc.yield_curve_id);
                r.localvols[sc.localvol_id] = shockLocalVol(*c, sc.localvol_shocks, fwd, yc);
            }
        }
    } catch (const std::exception& e) {
        // Failures are reported in the result and do not leave this method, so a caller must test
        // is_valid. The first failure ends the scenario: kinds after it are not attempted.
        r.is_valid = false;
        r.error_message = e.what();
    } catch (const char* text) {
        r.is_valid = false;
        // The null test is needed because assigning a null char pointer to a std::string is
        // undefined.
        r.error_message = text ? text : "unknown error";
    } catch (const std::string& text) {
        r.is_valid = false;
        r.error_message = text;
    } catch (...) {
        r.is_valid = false;
        r.error_message = "unknown exception while applying scenario '" + sc.scenario_id + "'";
    }
    return r;
}

} // namespace scenario
} // namespace kez
