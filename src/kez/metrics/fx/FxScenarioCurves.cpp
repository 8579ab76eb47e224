#include "kez/metrics/fx/FxScenarioCurves.hpp"

#include "kez/core/Currency.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

std::string fxScenarioCurvesUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Read only, so one instance serves every rebuild on every thread.
const boost::shared_ptr<Calendar>& fxScenarioCurvesPlainCalendar() {
    static const boost::shared_ptr<Calendar> calendar = [] {
        auto c = boost::make_shared<Calendar>();
        c->Reset();
        return c;
    }();
    return calendar;
}

// Positive entry under key: 1; non-positive entry: -1; absent: 0.
int fxScenarioCurvesFind(const UnifiedMarketScenario& scenario, const std::string& key, double& value) {
    auto it = scenario.fx_spots.find(key);
    if (it == scenario.fx_spots.end()) return 0;
    value = it->second;
    // A spot that is not a number is bad data, not a missing quote: repricing on it would report
    // the unshocked PV as if the scenario had been applied.
    if (std::isnan(value)) throw std::invalid_argument("FX scenario spot '" + key + "' is not a number");
    return value > 0.0 ? 1 : -1;
}

} // namespace

std::pair<std::string, std::string> splitCurrencyPair(const std::string& pair) {
    std::string compact;
    for (char c : pair)
        if (c != '/') compact.push_back(c);
    compact = fxScenarioCurvesUpper(compact);
    if (compact.size() == 6) return {compact.substr(0, 3), compact.substr(3)};
    const auto slash = pair.find('/');
    if (slash != std::string::npos) {
        const std::string rest = pair.substr(slash + 1);
        return {fxScenarioCurvesUpper(pair.substr(0, slash)), fxScenarioCurvesUpper(rest.substr(0, rest.find('/')))};
    }
    return {"", ""};
}

namespace {

double fxScenarioCurvesDivisor(const std::string& pair) {
    try {
        const std::string base = MUtilsText::baseCurrency(pair);
        const std::string quote = MUtilsText::quoteCurrency(pair);
        if (!base.empty() && !quote.empty()) {
            const double f = forwardPointsFactor(base, quote);
            if (f > 0.0) return f;
        }
    } catch (const char*) {
        // An unknown currency (the currency table's bare text) falls back to the market's usual factor below.
    } catch (const std::out_of_range&) {
        // So does a pair text too short to hold two codes.
    }
    return (pair.size() < 3 || pair.find("JPY") == std::string::npos) ? 10000.0 : 100.0;
}

} // namespace

// A scenario run asks for the divisor of the same few pairs on every reprice, and reading a pair's
// currencies costs more than the rest of a forward's rebuild: each thread keeps its last answers.
double forwardPointsDivisor(const std::string& pair) {
    struct Entry {
        std::string pair;
        double divisor;
    };
    constexpr std::size_t kSize = 8;
    thread_local std::vector<Entry> entries;
    thread_local std::size_t next = 0;
    for (const Entry& e : entries)
        if (e.pair == pair) return e.divisor;
    const double divisor = fxScenarioCurvesDivisor(pair);
    if (entries.size() < kSize) {
        entries.push_back(Entry{pair, divisor});
    } else {
        entries[next] = Entry{pair, divisor};
        next = (next + 1) % kSize;
    }
    return divisor;
}

double lookupScenarioSpot(const UnifiedMarketScenario& scenario, const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return 0.0;
    double v = 0.0;
    int found = fxScenarioCurvesFind(scenario, a + b, v);
    if (found == 0) found = fxScenarioCurvesFind(scenario, a + "/" + b, v);
    if (found > 0) return v;
    found = fxScenarioCurvesFind(scenario, b + a, v);
    if (found == 0) found = fxScenarioCurvesFind(scenario, b + "/" + a, v);
    if (found != 0) return found > 0 ? 1.0 / v : 0.0;
    return 0.0;
}

double scenarioSpotForPair(const std::string& pair, const UnifiedMarketScenario& scenario) {
    const auto codes = splitCurrencyPair(pair);
    const std::string& a = codes.first;
    const std::string& b = codes.second;
    if (a.empty() || b.empty()) return 0.0;
    double s = lookupScenarioSpot(scenario, a, b);
    if (s > 0.0) return s;
    if (b == "CNY" || b == "CNH") {
        s = lookupScenarioSpot(scenario, a, b == "CNY" ? "CNH" : "CNY");
        if (s > 0.0) return s;
    }
    const double u = lookupScenarioSpot(scenario, "USD", b);
    const double v = lookupScenarioSpot(scenario, "USD", a);
    return (u > 0.0 && v > 0.0) ? u / v : 0.0;
}

boost::shared_ptr<YieldCurve> findScenarioCurve(const UnifiedMarketScenario& scenario, const std::string& ccy) {
    if (ccy.empty()) return {};
    static const char* const suffixes[] = {"_SWAP", "_OIS", "_DISC", ""};
    for (const char* suffix : suffixes) {
        auto it = scenario.yield_curves.find(ccy + suffix);
        if (it != scenario.yield_curves.end() && it->second) return it->second;
    }
    return {};
}

bool scenarioHasPairCurves(const UnifiedMarketScenario& scenario, const std::string& pair) {
    if (scenario.yield_curves.empty()) return false;
    const auto codes = splitCurrencyPair(pair);
    return findScenarioCurve(scenario, codes.first) || findScenarioCurve(scenario, codes.second);
}

boost::shared_ptr<FXForwardPointsCurve> buildForwardPointsCurveFromPillars(
    const Date& referenceDate, const std::vector<Date>& dates, double spot, const std::vector<double>& points,
    const std::vector<double>& outrights, const std::string& pair, const boost::shared_ptr<Calendar>& calendar) {
    const boost::shared_ptr<Calendar>& cal = calendar ? calendar : fxScenarioCurvesPlainCalendar();
    if (dates.empty() || points.size() != dates.size() || outrights.size() != dates.size()) return {};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        if (dates[i].SerialNumber() <= referenceDate.SerialNumber()) return {};
        if (i > 0 && dates[i].SerialNumber() <= dates[i - 1].SerialNumber()) return {};
    }
    const double D = forwardPointsDivisor(pair);
    if (!(spot > 0.0)) spot = outrights.front();
    if (!(spot > 0.0)) return {};
    // The curve dates a day tenor from its spot date: count from there so that each pillar lands on
    // its own date.
    const Date spotDate = cal->ValueDate(referenceDate, true);
    std::vector<Period> tenors;
    std::vector<double> p;
    tenors.reserve(dates.size());
    p.reserve(dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        double outright, pts;
        if (outrights[i] > 0.0) {
            outright = outrights[i];
            pts = (outright - spot) * D;
        } else if (points[i] != 0.0) {
            pts = points[i];
            outright = points[i] / D + spot;
        } else {
            return {};
        }
        if (!(outright > 0.0) || !std::isfinite(pts)) return {};
        const auto days = std::max<std::int64_t>(1, dates[i].SerialNumber() - spotDate.SerialNumber());
        tenors.emplace_back(static_cast<std::int32_t>(days), Days);
        p.push_back(pts);
    }
    return boost::make_shared<FXForwardPointsCurve>(referenceDate, tenors, p, spot, 2, Calendar(*cal), D);
}

boost::shared_ptr<YieldCurve> buildFlatZeroCurve(const Date& referenceDate, double zeroRate) {
    static const std::vector<Period> tenors = {Period("1M"), Period("3M"), Period("6M"), Period("1Y"), Period("2Y"),
                                               Period("3Y"), Period("5Y"), Period("10Y"), Period("30Y")};
    const std::vector<double> rates(tenors.size(), zeroRate);
    // Continuous rates on Act/365 fixed times: a "flat zero rate" discounts as exp(-r t), and a curve
    // without a day count cannot answer a date at all.
    return boost::make_shared<YieldCurve>(referenceDate, tenors, rates, Continuous, 0, 2, Calendar(),
                                          DayCounter(DayCounter::Act365Fixed), Date());
}

namespace {

// Scenario runs ask for the same few flat curves over and over; the curves are only read, so each
// thread keeps the last few (date, rate) pairs it built. Bounded, and never shared across threads.
boost::shared_ptr<YieldCurve> fxScenarioCurvesFlatCached(const Date& referenceDate, double rate) {
    struct Entry {
        std::int32_t serial;
        double rate;
        boost::shared_ptr<YieldCurve> curve;
    };
    constexpr std::size_t kSize = 8;
    thread_local std::vector<Entry> entries;
    thread_local std::size_t next = 0;
    for (const Entry& e : entries)
        if (e.serial == referenceDate.SerialNumber() && e.rate == rate) return e.curve;
    Entry e{referenceDate.SerialNumber(), rate, buildFlatZeroCurve(referenceDate, rate)};
    if (entries.size() < kSize) {
        entries.push_back(e);
    } else {
        entries[next] = e;
        next = (next + 1) % kSize;
    }
    return e.curve;
}

} // namespace

RebuiltFxCurves rebuildTier1Curves(const Tier1FxMarketScalars& t, const UnifiedMarketScenario& scenario) {
    RebuiltFxCurves out;
    if (!t.valid) return out;
    double spot = scenarioSpotForPair(t.currency_pair, scenario);
    if (!(spot > 0.0) && t.spot > 0.0) spot = t.spot;
    out.spot = spot;
    const double D = forwardPointsDivisor(t.currency_pair);
    std::vector<double> outrights(t.pillar_dates.size(), 0.0);
    for (std::size_t i = 0; i < t.pillar_dates.size(); ++i)
        if (i < t.forward_points.size() && t.forward_points[i] != 0.0 && spot > 0.0)
            outrights[i] = t.forward_points[i] / D + spot;
    out.forward_points_curve = buildForwardPointsCurveFromPillars(t.reference_date, t.pillar_dates, spot,
                                                                  t.forward_points, outrights, t.currency_pair,
                                                                  t.calendar);
    const double rt = t.has_term_rate ? t.term_rate : 0.0;
    const double rb = t.has_base_rate ? t.base_rate : 0.0;
    out.term_curve = fxScenarioCurvesFlatCached(t.reference_date, rt);
    out.base_curve = fxScenarioCurvesFlatCached(t.reference_date, rb);
    return out;
}

RebuiltFxCurves rebuildFromScenario(const std::string& pair, const boost::shared_ptr<FXForwardPointsCurve>& P,
                                    const boost::shared_ptr<YieldCurve>& baseDiscount,
                                    const boost::shared_ptr<YieldCurve>& termDiscount,
                                    const std::vector<Date>& pricingDates, const UnifiedMarketScenario& scenario) {
    RebuiltFxCurves out;
    if (!P || pricingDates.empty()) return out;
    const auto codes = splitCurrencyPair(pair);
    std::string n = normalizeCurrencyPairText(pair);
    if (n.empty()) n = pair;
    double spot = scenarioSpotForPair(n, scenario);
    if (!(spot > 0.0)) spot = P->GetSpot("");
    out.spot = spot;
    const double D = forwardPointsDivisor(n);
    // Dates on or before the curve's reference date have settled: a pillar there would make the
    // whole rebuild fail and leave the living legs on the unshocked spot.
    const Date ref = P->m_referenceDate;
    std::vector<Date> dates;
    std::vector<double> points, outrights;
    for (const Date& d : pricingDates) {
        if (d.SerialNumber() <= ref.SerialNumber()) continue;
        if (!dates.empty() && d.SerialNumber() <= dates.back().SerialNumber()) continue;
        const double pts = P->FXForwardPoints(d, "MID");
        const double curveOutright = P->FXForwardOutright(d, "MID");
        double outright = 0.0;
        if (pts != 0.0 && spot > 0.0)
            outright = pts / D + spot;
        else if (curveOutright > 0.0)
            outright = curveOutright;
        dates.push_back(d);
        points.push_back(pts);
        outrights.push_back(outright);
    }
    if (!dates.empty())
        out.forward_points_curve = buildForwardPointsCurveFromPillars(ref, dates, spot, points, outrights, n, {});
    out.base_curve = baseDiscount ? baseDiscount : findScenarioCurve(scenario, codes.first);
    out.term_curve = termDiscount ? termDiscount : findScenarioCurve(scenario, codes.second);
    return out;
}

bool scenarioMovesPair(const std::string& pair, const boost::shared_ptr<FXForwardPointsCurve>& points,
                       const UnifiedMarketScenario& scenario) {
    if (scenarioHasPairCurves(scenario, pair)) return true;
    if (scenario.is_var_valuation_base || !points) return false;
    const double s = scenarioSpotForPair(pair, scenario);
    if (!(s > 0.0)) return false;
    const double x = points->GetSpot("");
    return !(x > 0.0) || std::fabs(s - x) > std::max(x, 1.0) * 1e-8;
}

} // namespace metrics
} // namespace kez
