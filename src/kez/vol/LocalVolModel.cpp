/*
 * Holds what the local-volatility models share and the parts particular to Dupire, DupireNLSF and
 * Heston. The base keeps the quotes, bounds, parameters and trace stream; it inverts quotes to
 * volatilities for the fits and prices them back for the report. Dupire evaluates its quadratic in
 * log-moneyness against a forward, DupireNLSF in the raw strike, and Heston simulates paths
 * through a shared HestonModel. Constructors settle bounds and forward curves, but parameters
 * arrive only through calibration, SetParameters or cloning, and evaluating a polynomial model
 * before that fails.
 */
#include "kez/vol/LocalVolModel.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/NoImpliedVolatility.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>

namespace kez {

namespace {

// Keeps a fitted polynomial that dips to zero or below from giving a non-positive volatility.
constexpr double kVolatilityFloor = 1e-8;

std::string generatedTraceName() {
    return MUtilsSystem::getDatedDirectory("data/vAdovaz/") + MUtilsSystem::getTimeStamp() + "_LocalVol" + ".md";
}

double firstOrZero(const std::vector<double>& values) { return values.empty() ? 0.0 : values.front(); }

// Shared by both polynomial models; x is log-moneyness for Dupire and the strike for DupireNLSF.
// With p = {0.1, 0.02, 0.5, 0, 0, 0.2}, x = 0.1 and T = 1 it gives 0.01 + 0.02 + 0.005 + 0.2 =
// 0.235.
double quadratic(const std::vector<double>& p, double x, double T) {
    const double v = p[0] * x + p[1] * T + p[2] * x * x + p[3] * T * T + p[4] * x * T + p[5];
    // NaN stays NaN: std::max would keep it as its first argument.
    return v < kVolatilityFloor ? kVolatilityFloor : v;
}

} // namespace

// ---- forward grid and quoted forwards ----

const std::vector<double>& DupireForwardGrid() {
    // Built once and returned by reference for the life of the program. Its 16 times fix how many
    // forwards Dupire::Calibration appends after the coefficients, so a change here changes the
    // length of that parameter vector.
    static const std::vector<double> grid{0.0,  1.0 / 365.0, 7.0 / 365.0, 14.0 / 365.0, 1.0 / 12.0, 0.25,
                                          0.5,  0.75,        1.0,         1.25,         1.5,        1.75,
                                          2.0,  3.0,         5.0,         8.0};
    return grid;
}

QuoteForwardCurve::QuoteForwardCurve(const std::vector<double>& maturities, const std::vector<double>& forwards) {
    // An empty, mismatched or NaN input leaves the curve without nodes instead of throwing; the
    // users of the curve ask usable() before evaluating it.
    if (forwards.empty() || forwards.size() != maturities.size()) return;
    std::vector<std::size_t> order(maturities.size());
    // Sorting indices rather than values keeps each forward paired with its maturity.
    std::iota(order.begin(), order.end(), std::size_t{0});
    // NaN has to be ruled out before the sort, because it breaks the strict ordering that
    // std::stable_sort requires.
    for (std::size_t i : order)
        if (std::isnan(maturities[i]) || std::isnan(forwards[i])) return;
    // Stable: where maturities repeat, the first quote's forward is the node.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return maturities[a] < maturities[b]; });
    for (std::size_t i : order) {
        // Skipping repeats keeps the times strictly increasing, so no slope below divides by zero.
        if (!m_times.empty() && m_times.back() == maturities[i]) continue;
        m_times.push_back(maturities[i]);
        m_forwards.push_back(forwards[i]);
    }
    // Slope i - 1 belongs to the segment from node i - 1 to node i; a single node has no slopes
    // and gives a flat curve.
    for (std::size_t i = 1; i < m_times.size(); ++i)
        m_slopes.push_back((m_forwards[i] - m_forwards[i - 1]) / (m_times[i] - m_times[i - 1]));
}

// Linear between nodes and flat outside them. With nodes (0.5, 100) and (1.0, 104) the slope is 8,
// so t = 0.75 gives 100 + 8 * 0.25 = 102 and t = 3 gives 104. At least one node is required, since
// front() on an empty vector is undefined.
double QuoteForwardCurve::operator()(double t) const {
    // NaN would pass both end tests, send upper_bound to the end and index past the last slope.
    if (std::isnan(t)) return kNaN;
    if (t <= m_times.front()) return m_forwards.front();
    if (t >= m_times.back()) return m_forwards.back();
    // The two end tests leave t strictly inside the nodes, so i lies between 1 and the last index
    // and i - 1 is a valid segment.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(m_times.begin(), m_times.end(), t) - m_times.begin());
    return m_forwards[i - 1] + m_slopes[i - 1] * (t - m_times[i - 1]);
}

// ---- base ----

LocalVolModel::LocalVolModel(LocalVolInput input, std::int32_t logLevel, std::string traceName)
    : m_input(std::move(input)), m_logLevel(logLevel), m_tracePath(std::move(traceName)) {
    // A name is generated only when log level 0 asks for a trace and the given path is not valid;
    // at other levels the name stays as given.
    if (m_logLevel == 0 && !MUtilsSystem::isValidPath(m_tracePath)) m_tracePath = generatedTraceName();
}

LocalVolModel::~LocalVolModel() { CloseTrace(); }

double LocalVolModel::LocalVolatility(double, double, const std::vector<double>&) const {
    // A volatility of 0 would price every option at its intrinsic value without a word.
    KEZ_FAIL("this local-volatility model has no volatility function (model type ", m_modelType, ")");
}

void LocalVolModel::Calibration(std::int32_t, std::string) { KEZ_FAIL("not support in base class!"); }

HestonPaths LocalVolModel::SimulatePaths(double, double, double, double, std::int32_t, std::int32_t) const {
    // Empty path sets would be indexed by Monte Carlo callers.
    KEZ_FAIL("this local-volatility model cannot simulate paths (model type ", m_modelType, ")");
}

// Adds no ranges, so a kind that defines none must be given its bounds by the caller, or
// SetParameterBounds throws.
void LocalVolModel::ParamRanges() {}

std::shared_ptr<LocalVolModel> LocalVolModel::CloneWithParameters(const std::vector<double>&) const {
    KEZ_FAIL("this local-volatility model cannot be copied (model type ", m_modelType, ")");
}

// Takes any length; the polynomial models check for six entries when they evaluate.
void LocalVolModel::SetParameters(std::vector<double> parameters) { m_parameters = std::move(parameters); }

namespace {

// The copy keeps the source's trace name as it stands (no new generated name) and writes no trace.
template <typename Kind>
std::shared_ptr<Kind> cloneKind(const LocalVolInput& input, const std::string& tracePath) {
    // The constructor runs again on the copied input. For the kinds with bounds these are already
    // filled in, so the range table is not consulted a second time. Each caller then restores the
    // source's log level.
    return std::make_shared<Kind>(input, 6, tracePath);
}

} // namespace

// The same condition is spelled out in QuoteImpliedVolatilityOrFail and QuotePrices; the three
// must change together, or quotes would be inverted, fitted and priced on different underlyings.
bool LocalVolModel::UsesQuotedForwards() const {
    return m_input.assetClass == ASSET_FUTURE || (m_input.assetClass == ASSET_FOREX && m_input.forwardMode != 1);
}

// Called from the constructor bodies of DupireNLSF and Heston, by which time the derived
// ParamRanges is the one that runs. Bounds supplied by the caller take precedence over the table,
// and the members are written only after the size checks pass.
void LocalVolModel::SetParameterBounds(std::size_t count) {
    std::vector<double> lower = m_input.lowerBounds;
    std::vector<double> upper = m_input.upperBounds;
    if (lower.empty()) {
        ParamRanges();
        const auto row = m_paramRanges.find(m_input.assetClass);
        if (row == m_paramRanges.end()) throw std::invalid_argument("Unsupported Asset Class!");
        lower = row->second.first;
        upper = row->second.second;
    }
    if (lower.size() != count || upper.size() != count)
        throw std::logic_error("Parameter range size mismatch for the selected model!");
    std::vector<double> guess(count);
    // The starting point is the middle of each range, replacing any guess the caller gave: bounds
    // 0.084 and 0.085 give 0.0845.
    for (std::size_t i = 0; i < count; ++i) guess[i] = (lower[i] + upper[i]) * 0.5;
    m_input.initialGuess = std::move(guess);
    m_input.lowerBounds = std::move(lower);
    m_input.upperBounds = std::move(upper);
}

// The fits index these vectors by maturity number without further tests, so this has to run first.
// Bid and ask premiums are not checked, and forwards only where the asset class reads them.
void LocalVolModel::CheckQuoteVectors(const char* where) const {
    const std::size_t n = m_input.maturities.size();
    const auto check = [&](std::size_t size, const char* field) {
        if (size != n)
            KEZ_FAIL_IN(where, "the local-volatility input holds ", n, " maturities but ", size, " ", field);
    };
    check(m_input.strikes.size(), "strikes");
    check(m_input.optionTypes.size(), "option types");
    check(m_input.premiums.size(), "premiums");
    check(m_input.riskFreeRates.size(), "risk-free rates");
    check(m_input.underlyingRates.size(), "underlying rates");
    if (UsesQuotedForwards()) check(m_input.forwards.size(), "forwards");
}

double LocalVolModel::QuoteImpliedVolatility(std::size_t i) const {
    try {
        // Only NoImpliedVolatility becomes NaN, which usableVolatility then filters out; a
        // negative premium still stops the calibration.
        return QuoteImpliedVolatilityOrFail(i);
    } catch (const NoImpliedVolatility&) {
        // A premium outside what volatilities reach (under the intrinsic value, say) carries no
        // volatility to fit; the fits drop such a quote as they drop volatilities outside their
        // range. Every other failure still ends the calibration.
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double LocalVolModel::QuoteImpliedVolatilityOrFail(std::size_t i) const {
    const LocalVolInput& in = m_input;
    // Any non-zero option type counts as 1, here and in QuotePrices.
    const int type = in.optionTypes[i] != 0 ? 1 : 0;
    const double K = in.strikes[i], T = in.maturities[i], r = in.riskFreeRates[i], q = in.underlyingRates[i];
    const double premium = in.premiums[i];
    // A negative premium is no price at all, not a price out of the volatilities' reach.
    if (premium < 0.0)
        KEZ_FAIL_IN("kez::LocalVolModel::QuoteImpliedVolatility", "quote ", i, " has the negative premium ", premium);
    // The choice of formula mirrors QuotePrices: futures on their forward, forex on its forward
    // unless the mode is 1, everything else on the spot. A volatility implied here therefore goes
    // back into the matching pricer.
    if (in.assetClass == ASSET_FUTURE)
        return BSVanilla::VolImpliedFromFutureOptPrice(type, K, in.forwards[i], r, T, premium, 1e-4);
    if (in.assetClass == ASSET_FOREX && in.forwardMode != 1)
        return BSVanilla::VolImpliedFromForwardPrice(K, in.forwards[i], type, T, T, r, q, premium, 1e-5);
    return BSVanilla::VolImpliedFromPrice(type, in.spot, T, T, K, q, r, premium, 2.0, 1e-10, 100);
}

// Model and quotes are separate arguments so that one calibrated model can price both its own
// input and a sample drawn from it. Sizes are checked against the maturities of the quotes passed
// in, not those of the model.
std::vector<double> LocalVolModel::QuotePrices(const LocalVolModel& model, const LocalVolInput& input) {
    const std::size_t n = input.maturities.size();
    const auto check = [&](std::size_t size, const char* field) {
        if (size != n)
            KEZ_FAIL_IN("kez::LocalVolModel::QuotePrices", "the quotes hold ", n, " maturities but ", size, " ",
                        field);
    };
    check(input.strikes.size(), "strikes");
    check(input.optionTypes.size(), "option types");
    check(input.riskFreeRates.size(), "risk-free rates");
    check(input.underlyingRates.size(), "underlying rates");
    const bool future = input.assetClass == ASSET_FUTURE;
    const bool forexForward = input.assetClass == ASSET_FOREX && input.forwardMode != 1;
    if (future || forexForward) check(input.forwards.size(), "forwards");

    // An empty parameter vector makes the polynomial models fall back on their own m_parameters.
    const std::vector<double> none;
    std::vector<double> prices;
    prices.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double K = input.strikes[j], T = input.maturities[j];
        const double r = input.riskFreeRates[j], q = input.underlyingRates[j];
        const int type = input.optionTypes[j] != 0 ? 1 : 0;
        double sigma = model.LocalVolatility(K, T, none);
        if (future) {
            prices.push_back(BSVanilla::FutureOptPrice(type, K, input.forwards[j], r, sigma, T));
        } else if (forexForward) {
            // Lifts the 1e-8 floor of quadratic() to 1e-6 for this pricer. NaN stays NaN, because
            // std::max returns its first argument when the comparison is false.
            sigma = std::max(sigma, 1e-6);
            prices.push_back(BSVanilla(input.forwards[j], type, K, sigma, T, T, r, q, -1.0).Price());
        } else {
            prices.push_back(BSVanilla(type, K, sigma, T, T, r, q, input.spot).Price());
        }
    }
    return prices;
}

// Copies a random subset of quotes, drawn without repeats by shuffling the indices and taking the
// first k. The seed is fixed, so repeated calls on the same input with the same build pick the
// same quotes.
LocalVolInput LocalVolModel::SampleHoldout(double fraction) const {
    const std::size_t n = m_input.maturities.size();
    std::vector<std::size_t> indices(n);
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    std::mt19937 engine(5489u);
    std::shuffle(indices.begin(), indices.end(), engine);
    // NaN counts as 0: max(0, NaN) is 0.
    const double share = std::min(0.5, std::max(0.0, fraction));
    // Rounds down: 50 quotes at 0.15 make 7.5 and give 7, while 6 quotes make 0.9 and give an
    // empty sample. The share is capped at one half.
    const std::size_t k = static_cast<std::size_t>(std::floor(static_cast<double>(n) * share));

    const LocalVolInput& in = m_input;
    // Reads 0 where an optional vector is too short, so missing bids or asks still leave the
    // sample's vectors equal in length.
    const auto at = [](const auto& values, std::size_t i) {
        using Value = typename std::decay_t<decltype(values)>::value_type;
        return i < values.size() ? values[i] : Value{};
    };
    LocalVolInput out;
    out.spot = in.spot;
    out.assetClass = in.assetClass;
    // Forwards and implied volatilities are copied only when there is one per maturity. Otherwise
    // they stay empty instead of being filled with zeros that would look like data, and
    // QuotePrices can still notice that needed forwards are absent.
    const bool withForwards = in.forwards.size() == n;
    const bool withVols = in.impliedVols.size() == n;
    for (std::size_t m = 0; m < k; ++m) {
        const std::size_t i = indices[m];
        out.maturities.push_back(in.maturities[i]);
        out.optionTypes.push_back(at(in.optionTypes, i));
        out.strikes.push_back(at(in.strikes, i));
        out.premiums.push_back(at(in.premiums, i));
        out.bidPremiums.push_back(at(in.bidPremiums, i));
        out.askPremiums.push_back(at(in.askPremiums, i));
        out.riskFreeRates.push_back(at(in.riskFreeRates, i));
        out.underlyingRates.push_back(at(in.underlyingRates, i));
        if (withForwards) out.forwards.push_back(in.forwards[i]);
        if (withVols) out.impliedVols.push_back(in.impliedVols[i]);
    }
    // A sample keeps the forward mode, so that its quotes are priced as the model's own are.
    out.forwardMode = in.forwardMode;
    return out;
}

// ---- trace ----

bool LocalVolModel::IsTraceOpen() const { return m_traceStream != nullptr && m_traceStream->is_open(); }

// A second call finds no stream and does nothing, so the destructor may run after a calibration
// has already closed the trace.
void LocalVolModel::CloseTrace() {
    if (m_traceStream) {
        if (m_traceStream->is_open()) m_traceStream->close();
        m_traceStream.reset();
    }
}

// Writes only at log level 0. Every way of failing leaves m_traceStream null, which IsTraceOpen
// reports and the report writer takes as a reason to skip its work.
void LocalVolModel::OpenTraceFile(std::int32_t logLevel, std::string traceName, const std::string& title) {
    if (logLevel != 0) return;
    try {
        // A ".." component could lead the trace out of the folder the caller named.
        if (MUtilsSystem::hasParentComponent(traceName)) return;
        std::string folder;
        if (traceName.empty() || traceName.find_first_of("/\\") == std::string::npos) {
            // An empty name, or one without a separator, is not used at all; the trace goes to the
            // dated folder.
            folder = MUtilsSystem::getDatedDirectory("data/vAdovaz/");
        } else {
            // A name with a separator is taken as a folder, not a file: "out/run" leads to a
            // time-stamped file inside "out/run/".
            folder = std::move(traceName);
            if (folder.back() != '/' && folder.back() != '\\') folder += "/";
        }
        if (!ensureDirectory(folder)) return;
        const std::string file = folder + MUtilsSystem::getTimeStamp() + "_LocalVol" + ".md";
        // Put in place at once, so that the trace can be read while it grows; a link planted under the
        // name is replaced, not followed.
        auto stream = std::make_unique<ReplacingFile>();
        if (!stream->open(file, ReplacingFile::Placement::AtOnce)) return;
        // The member takes the stream only after it has opened, so a failed open never leaves a
        // closed stream behind.
        m_traceStream = std::move(stream);
        *m_traceStream << "\n" << std::flush;
        *m_traceStream << title << "\n" << std::flush;
    } catch (...) {
        // A trace is a convenience: a calibration whose trace cannot be written runs without one.
        m_traceStream.reset();
    }
}

void LocalVolModel::WriteCalibrationReport() {
    // Without an open trace nothing would be written: the prices are not needed.
    if (!IsTraceOpen()) return;
    // Prices with the current m_parameters, so the calibration must have stored them already.
    const std::vector<double> inSample = QuotePrices(*this, m_input);
    const LocalVolInput holdout = SampleHoldout(0.15);
    const std::vector<double> outOfSample = QuotePrices(*this, holdout);
    WriteMarkdownReport(m_input.premiums, m_input.bidPremiums, m_input.askPremiums, inSample, holdout.premiums,
                        holdout.bidPremiums, holdout.askPremiums, outOfSample);
}

// ---- kinds ----

Dupire::Dupire(LocalVolInput input, std::int32_t logLevel, std::string traceName)
    : LocalVolModel(std::move(input), logLevel, std::move(traceName)) {
    m_modelType = LOCALVOL_DUPIRE;
    // Forwards that do not match the maturities do not fail here; the curve stays without nodes
    // and Forward() throws when it is first asked.
    if (UsesQuotedForwards()) m_forwardCurve = QuoteForwardCurve(m_input.maturities, m_input.forwards);
    // One carry for all times, taken from the first quote; a missing rate counts as 0.
    m_carry = firstOrZero(m_input.riskFreeRates) - firstOrZero(m_input.underlyingRates);
}

double Dupire::Forward(double time) const {
    if (UsesQuotedForwards()) {
        if (!m_forwardCurve.usable())
            KEZ_FAIL("the Dupire forwards of asset class ", m_input.assetClass, " need one forward per maturity (",
                     m_input.maturities.size(), " maturities, ", m_input.forwards.size(), " forwards)");
        return m_forwardCurve(time);
    }
    // With spot 100 and a carry of 0.03, two years give 100 * exp(0.06), about 106.18.
    return m_input.spot * std::exp(m_carry * time);
}

double Dupire::LocalVolatility(double strike, double time, const std::vector<double>& parameters) const {
    // Tests the model's own parameters even when the caller passes a set, so a model that was
    // never given any refuses to answer.
    if (m_parameters.size() < 6) KEZ_FAIL("Dupire model parameters size should be 6!");
    // A vector with fewer than six entries means "use the model's own". The forwards stored after
    // the sixth entry are not read here.
    const std::vector<double>& p = parameters.size() < 6 ? m_parameters : parameters;
    // A negative strike over a positive forward gives a NaN logarithm, which quadratic() passes
    // through.
    const double x = std::log(strike / Forward(time));
    return quadratic(p, x, time);
}

std::shared_ptr<LocalVolModel> Dupire::CloneWithParameters(const std::vector<double>& parameters) const {
    auto copy = cloneKind<Dupire>(m_input, m_tracePath);
    copy->m_logLevel = m_logLevel;
    // The new parameters are taken only if the source has some; a copy of an uncalibrated model
    // stays uncalibrated whatever is passed.
    if (!m_parameters.empty()) copy->m_parameters = parameters;
    return copy;
}

DupireNLSF::DupireNLSF(LocalVolInput input, std::int32_t logLevel, std::string traceName)
    : LocalVolModel(std::move(input), logLevel, std::move(traceName)) {
    m_modelType = LOCALVOL_DUPIRE_NLSF;
    // Six bounds, one per polynomial coefficient; FitParameters relies on them and on the guess
    // having this length.
    SetParameterBounds(6);
}

double DupireNLSF::LocalVolatility(double strike, double time, const std::vector<double>& parameters) const {
    if (m_parameters.size() < 6) KEZ_FAIL("Dupire model parameters size should be 6!");
    const std::vector<double>& p = parameters.size() < 6 ? m_parameters : parameters;
    // The polynomial reads the strike itself: a negative or infinite one has no volatility, where
    // the formula would hand out a number or +inf.
    if (strike < 0.0 || std::isinf(strike)) return std::numeric_limits<double>::quiet_NaN();
    return quadratic(p, strike, time);
}

void DupireNLSF::ParamRanges() {
    // Keyed by asset class, each row holding the lower and then the upper bounds in the order
    // quadratic() reads them. Equal bounds pin a coefficient: in row 5 the second is 0 on both
    // sides, so the fit has no term linear in T.
    m_paramRanges = {
        {1, {{-0.02, 0.005, 0, 0, 0, 0.084}, {0.02, 0.02, 0.01, 0.002, 0.002, 0.085}}},
        {2, {{-0.05, 0.01, 0, 0, 0, 0.1}, {0.05, 0.05, 0.02, 0.005, 0.005, 0.5}}},
        {3, {{-0.1, 0.01, 0, 0, 0, 0.1}, {0.1, 0.1, 0.05, 0.01, 0.01, 0.5}}},
        {4, {{-0.01, 0.002, 0, 0, 0, 0.01}, {0.03, 0.01, 0.005, 0.001, 0.001, 0.1}}},
        {5, {{-0.2, 0, 0, 0, 0, 0.5}, {0.2, 0, 0.3, 0.05, 0.05, 5.0}}},
    };
}

std::shared_ptr<LocalVolModel> DupireNLSF::CloneWithParameters(const std::vector<double>& parameters) const {
    auto copy = cloneKind<DupireNLSF>(m_input, m_tracePath);
    copy->m_logLevel = m_logLevel;
    if (!m_parameters.empty()) copy->m_parameters = parameters;
    return copy;
}

Heston::Heston(LocalVolInput input, std::int32_t logLevel, std::string traceName)
    : LocalVolModel(std::move(input), logLevel, std::move(traceName)) {
    m_modelType = LOCALVOL_HESTON;
    SetParameterBounds(5);
}

Heston::~Heston() { m_hestonModel.reset(); }

void Heston::ParamRanges() {
    // Five bounds per side, matching the count the constructor asks for; hestonInputOf hands them
    // to HestonModel in this order.
    m_paramRanges = {
        {1, {{1e-6, 1e-6, 1e-6, -0.8, 0.02}, {0.1, 0.1, 0.3, -0.1, 0.09}}},
        {2, {{0.5, 0.01, 0.1, -0.8, 0.01}, {5.0, 0.2, 0.5, -0.2, 0.3}}},
        {3, {{0.5, 0.01, 0.2, -0.8, 0.01}, {5.0, 0.3, 0.8, -0.1, 0.5}}},
        {4, {{0.1, 0.001, 0.05, -0.5, 0.001}, {1.0, 0.05, 0.2, 0.0, 0.05}}},
        {5, {{1.0, 0.01, 0.5, -0.9, 0.1}, {10.0, 0.5, 1.5, -0.3, 1.0}}},
    };
}

std::shared_ptr<LocalVolModel> Heston::CloneWithParameters(const std::vector<double>& parameters) const {
    auto copy = cloneKind<Heston>(m_input, m_tracePath);
    copy->m_logLevel = m_logLevel;
    // The pointer is shared, not the model copied. The parameters belong to each copy and go along
    // with every simulation call, and a later Calibration on one object swaps only its own
    // pointer.
    copy->m_hestonModel = m_hestonModel;
    if (!m_parameters.empty()) copy->m_parameters = parameters;
    return copy;
}

HestonPaths Heston::SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                                  std::int32_t paths) const {
    // The model exists only after Calibration or SetParameters, or when cloned from an object that
    // has one.
    if (!m_hestonModel) KEZ_FAIL("the Heston local-volatility model has no calibrated Heston model to simulate");
    return m_hestonModel->HestStockPathSimulator(spot, time, rate, underlyingRate, steps, paths, m_parameters);
}

HestonPaths Heston::SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                                  std::int32_t paths, std::uint32_t seed) const {
    if (!m_hestonModel) KEZ_FAIL("the Heston local-volatility model has no calibrated Heston model to simulate");
    // Same path as the overload above, with the caller's seed passed on to the simulator.
    return m_hestonModel->HestStockPathSimulator(spot, time, rate, underlyingRate, steps, paths, m_parameters, seed);
}

} // namespace kez
