/*
 * Turns option quotes on a future, an equity or a currency pair into a fitted volatility model.
 * Each quote-based constructor stores common settings, sets up its curves, filters the quotes,
 * derives one rate, yield and, where used, forward per kept quote, and passes these through a
 * shared input builder to the fit. The kept quote vectors are parallel, so an index means the same
 * quote in all of them. A second path rebuilds a model from stored quotes and parameters without
 * fitting, and a third starts from parameters alone. Helpers imply a future's spot or an equity's
 * dividend curve from the quotes.
 */
#include "kez/vol/LocalVol.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/BSVanilla.hpp"

#include <boost/make_shared.hpp>
#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>

namespace kez {

namespace {

constexpr const char* kImplySpotFailed = "(imply spot) The optimizer failed. Please double check the inputs";

// The working record of the implied-spot search, and the first exception its objective met (an
// exception must not unwind through the optimiser's C frames).
struct SpotSearch {
    // The vectors used by the objective run in parallel, one entry per maturity; ImpliedSpot fills
    // them together, which is why the objective can index them without checks.
    LocalVolInput quotes;
    std::exception_ptr failure;
};

// Sum of squared differences between quoted and Black-Scholes premiums at a trial spot x[0].
// Quotes of 5 and 3 against prices of 4.5 and 3.2 give 0.25 + 0.04 = 0.29. The gradient argument
// is ignored because the chosen algorithm needs no derivatives.
double impliedSpotObjective(unsigned, const double* x, double*, void* data) {
    auto* search = static_cast<SpotSearch*>(data);
    try {
        const LocalVolInput& in = search->quotes;
        const double S = x[0];
        double sum = 0.0;
        for (std::size_t i = 0; i < in.maturities.size(); ++i) {
            const double T = in.maturities[i];
            // Expiry time serves for both time arguments and the yield is zero, so the spot is the
            // one unknown left in the price.
            const double P = BSVanilla(in.optionTypes[i], in.strikes[i], in.impliedVols[i], T, T,
                                       in.riskFreeRates[i], 0.0, S)
                                 .Price();
            const double e = in.premiums[i] - P;
            sum += e * e;
        }
        return sum;
    } catch (...) {
        // The optimiser may call again after a NaN, so the first exception is kept and later ones
        // do not replace it. ImpliedSpot rethrows it after the search.
        if (!search->failure) search->failure = std::current_exception();
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Owns one optimiser object and destroys it on scope exit, including when ImpliedSpot leaves by an
// exception. Creation can fail and leave a null pointer, so get() must be tested before use.
class NloptHandle {
public:
    NloptHandle(nlopt_algorithm algorithm, unsigned n) : m_opt(nlopt_create(algorithm, n)) {}
    ~NloptHandle() {
        if (m_opt != nullptr) nlopt_destroy(m_opt);
    }
    // Copying would have two handles destroy the same optimiser object.
    NloptHandle(const NloptHandle&) = delete;
    NloptHandle& operator=(const NloptHandle&) = delete;
    nlopt_opt get() const { return m_opt; }

private:
    nlopt_opt m_opt;
};

} // namespace

LocalVol::LocalVol() = default;
LocalVol::~LocalVol() = default;

// ---- shared steps ----

void LocalVol::setCommon(const Date& referenceDate, std::int32_t modelType, std::int32_t logLevel,
                         std::string traceFileName, Calendar calendar, std::int32_t dateAdjusterRule,
                         const Date& spotDate, std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses) {
    // Resets what the quote-based constructors have in common. It must run first in them:
    // DataClean reads m_usingImpVols, the date helper reads m_calendar, and the target and day
    // counter set here are defaults that an asset class may replace afterwards.
    m_lowerGuess = std::move(guesses.first);
    m_upperGuess = std::move(guesses.second);
    m_input = LocalVolInput();
    m_model.reset();
    m_referenceDate = referenceDate;
    m_modelType = modelType;
    m_logLevel = logLevel;
    m_traceFileName = std::move(traceFileName);
    // The calendar has to be in place before the spot date, which is computed from it when none is
    // given.
    m_calendar = std::move(calendar);
    m_dateAdjusterRule = dateAdjusterRule;
    // A null spot date would make every delivery time a century long: take the calendar's.
    m_spotDate = spotDate.IsNull() ? m_calendar.ValueDate(referenceDate, true) : spotDate;
    m_miniStrikeSize = miniStrikeSize;
    m_usingImpVols = usingImpVols;
    m_calculatedTarget = 1;
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
}

Date LocalVol::valueDate(const Date& date) const { return m_calendar.ValueDate(date, true); }

// Returns the continuously compounded zero rate. Discount rates and yields go through here, so
// they share one compounding, which the logarithm in BuildImpliedDividend relies on.
double LocalVol::curveRate(const YieldCurve& curve, const Date& date) const {
    return curve.ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
}

// Filters the raw quotes into the parallel member vectors; later steps work on these. The size
// checks come before the loops because the loops index the vectors unchecked. Which field decides
// about a quote depends on m_usingImpVols: the volatility when set, else the premium.
void LocalVol::DataClean(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
                         std::vector<double> strikes, std::vector<double> premiums, std::vector<double> impVols) {
    static constexpr const char* where = "kez::LocalVol::DataClean";
    m_premiums.clear();
    m_expiryDates.clear();
    m_optionTypes.clear();
    m_strikes.clear();
    m_impVols.clear();
    const std::size_t n = expiryDates.size();
    if (optionTypes.size() != n) KEZ_FAIL_IN(where, "OptionTypes/ExpiryDates not same size!");
    if (m_usingImpVols) {
        if (impVols.size() != n) KEZ_FAIL_IN(where, "Implied Vols not same size with expiry dates!");
        if (strikes.size() != n) KEZ_FAIL_IN(where, "Strikes/ExpiryDates not same size!");
        if (!premiums.empty() && premiums.size() != strikes.size())
            KEZ_FAIL_IN(where, "Strikes/Premiums not same size!");
        for (std::size_t i = 0; i < n; ++i) {
            // A zero volatility marks a quote to drop. ImpliedSpot skips the same quotes, so its
            // spot and the fit rest on the same set.
            if (impVols[i] == 0.0) continue;
            // Premiums are optional when volatilities drive the fit. The zero is a placeholder
            // that PrepareCalibrationInput replaces with a price from the volatility.
            m_premiums.push_back(premiums.empty() ? 0.0 : premiums[i]);
            m_expiryDates.push_back(expiryDates[i]);
            m_optionTypes.push_back(optionTypes[i]);
            m_strikes.push_back(strikes[i]);
            m_impVols.push_back(impVols[i]);
        }
    } else {
        if (strikes.size() != n || premiums.size() != n)
            KEZ_FAIL_IN(where, "Strikes/ExpiryDates/premiums not same size!");
        // Volatilities are optional here. If their number does not match they are ignored and
        // m_impVols stays empty, which RebuildModelFromState accepts as well.
        const bool withVols = impVols.size() == n;
        for (std::size_t i = 0; i < n; ++i) {
            // The negated comparison drops NaN premiums together with those of 0.0001 or less.
            if (!(premiums[i] > 1e-4)) continue;
            m_premiums.push_back(premiums[i]);
            m_expiryDates.push_back(expiryDates[i]);
            m_optionTypes.push_back(optionTypes[i]);
            m_strikes.push_back(strikes[i]);
            if (withVols) m_impVols.push_back(impVols[i]);
        }
    }
    // The limit applies to the quotes kept, not to those passed in: 12 quotes of which 3 were
    // dropped leave 9 and fail.
    if (m_expiryDates.size() < 10) KEZ_FAIL_IN(where, "not enough option data (<10)!");
}

// Fills m_input from the cleaned quotes and the rates, yields and forwards given per kept quote.
// Forwards may be empty for an asset class that has none. DataClean must have run before, or the
// stored vectors must be loaded already, because the quote count is taken from m_expiryDates.
void LocalVol::PrepareCalibrationInput(std::vector<double> r, std::vector<double> q, std::vector<double> f,
                                       bool repricePremiums) {
    m_deliveryDates.clear();
    m_maturities.clear();
    m_deliveryTimes.clear();
    // Equities count time in Act252, and so does a future with target 2; the rest uses
    // Act365Fixed. This overrides the counter set by setCommon, and the delivery times below are
    // computed with it.
    const bool act252 = m_assetClass == ASSET_EQUITY || (m_assetClass == ASSET_FUTURE && m_calculatedTarget == 2);
    m_dayCounter = DayCounter(act252 ? DayCounter::Act252 : DayCounter::Act365Fixed);
    const std::size_t n = m_expiryDates.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Date delivery = valueDate(m_expiryDates[i]);
        m_deliveryDates.push_back(delivery);
        m_maturities.push_back(timeTo(m_expiryDates[i]));
        m_deliveryTimes.push_back(m_dayCounter.YearFraction(m_spotDate, delivery));
    }
    // Checked before m_input is touched, so a mismatch leaves the input as it was and the loops
    // below stay in range.
    if (r.size() != n || q.size() != n || (!f.empty() && f.size() != n))
        KEZ_FAIL_IN("kez::LocalVol::PrepareCalibrationInput", "the rates and forwards of the ", n,
                    " kept quotes do not hold one entry per quote");
    m_input.spot = m_spot;
    m_input.assetClass = m_assetClass;
    m_input.maturities = m_maturities;
    m_input.strikes = m_strikes;
    m_input.optionTypes.assign(n, 0);
    // Any non-zero type becomes 1, so the model sees 0 or 1.
    for (std::size_t i = 0; i < n; ++i) m_input.optionTypes[i] = m_optionTypes[i] != 0 ? 1 : 0;
    m_input.impliedVols = m_impVols;
    m_input.lowerBounds = m_lowerGuess;
    m_input.upperBounds = m_upperGuess;
    m_input.forwardMode = m_calculatedTarget;
    if (m_usingImpVols && repricePremiums) {
        // A future is priced from its forward, and so is a currency pair for targets 2 and 3.
        // Otherwise the price starts from the spot with both rates.
        const bool fromForward = m_assetClass == ASSET_FUTURE ||
                                 (m_assetClass == ASSET_FOREX && (m_calculatedTarget == 2 || m_calculatedTarget == 3));
        // Every fit reads a quote back at the expiry time on both legs (Black-76 for a Future,
        // Black-Scholes on the spot or the forward otherwise), as the model's forward runs on it;
        // priced on that same basis, a volatility comes back as itself, and a rebuild from the
        // volatilities of a premium fit reproduces that fit whatever the asset class.
        for (std::size_t i = 0; i < n; ++i) {
            const int type = m_input.optionTypes[i];
            const double K = m_strikes[i], sigma = m_impVols[i], T = m_maturities[i];
            // Overwrites the stored premium, whether it was quoted or a placeholder, so that price
            // and volatility agree. The at() call throws if a forward is needed and none was
            // passed.
            m_premiums[i] = fromForward ? BSVanilla(f.at(i), type, K, sigma, T, T, r[i], q[i], m_spot).Price()
                                        : BSVanilla(type, K, sigma, T, T, r[i], q[i], m_spot).Price();
        }
    }
    // The three vectors are moved only now because the repricing loop above still reads them.
    m_input.forwards = std::move(f);
    m_input.riskFreeRates = std::move(r);
    m_input.underlyingRates = std::move(q);
    m_input.premiums = m_premiums;
    m_input.bidPremiums.resize(n);
    m_input.askPremiums.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Bid and ask are a synthetic band of one percent around the premium: 2.00 gives 1.98 and
        // 2.02.
        m_input.bidPremiums[i] = m_premiums[i] * 0.99;
        m_input.askPremiums[i] = m_premiums[i] * 1.01;
    }
}

// Creates the model for the given type from m_input, fits it and takes over its parameters.
// PrepareCalibrationInput has to run first, since the model is constructed from that input.
void LocalVol::Calibration(std::int32_t modelType, std::int32_t logLevel, std::string traceName) {
    // At log level 0 an unusable trace path is replaced by a time-stamped name in a dated
    // directory. At other levels the name goes on as given.
    if (m_logLevel == 0 && !MUtilsSystem::isValidPath(traceName))
        traceName = MUtilsSystem::getDatedDirectory("data/vAdovaz/") + MUtilsSystem::getTimeStamp() + "_LocalVol" +
                    ".md";
    m_traceFileName = traceName;
    std::shared_ptr<LocalVolModel> created;
    switch (modelType) {
    case LOCALVOL_DUPIRE: created = std::make_shared<Dupire>(m_input, logLevel, traceName); break;
    case LOCALVOL_HESTON: created = std::make_shared<Heston>(m_input, logLevel, traceName); break;
    case LOCALVOL_DUPIRE_NLSF: created = std::make_shared<DupireNLSF>(m_input, logLevel, traceName); break;
    default: KEZ_FAIL_IN("kez::LocalVol::Calibration", "unknown LocalVol model!");
    }
    // The members are assigned after the fit has returned. If it throws, m_model, m_parameters and
    // m_modelType keep their former values, though the trace name has already changed.
    created->Calibration(logLevel, traceName);
    m_model = created;
    m_parameters = created->GetParameters();
    m_modelType = modelType;
}

// Restores a usable model from members that were filled elsewhere, without a new fit. Everything
// is validated first, so that a bad state is reported by field name before the old model is
// dropped and a new one is built.
void LocalVol::RebuildModelFromState() {
    static constexpr const char* where = "kez::LocalVol::RebuildModelFromState";
    const std::size_t n = m_expiryDates.size();
    const auto perQuote = [&](std::size_t size, const char* field) {
        if (size != n) KEZ_FAIL_IN(where, "\"", field, "\" holds ", size, " entries for ", n, " expiry dates");
    };
    perQuote(m_optionTypes.size(), "option_types");
    perQuote(m_strikes.size(), "m_strikes");
    perQuote(m_premiums.size(), "m_premiums");
    // Volatilities may be absent, as after a fit on premiums, but a partly filled vector is
    // refused.
    if (!m_impVols.empty()) perQuote(m_impVols.size(), "m_impVols");
    std::size_t count = 0;
    // Gives the smallest number of parameters for the type: 5 for Heston, 6 for both Dupire
    // variants. A longer vector passes the test below.
    switch (m_modelType) {
    case LOCALVOL_HESTON: count = 5; break;
    case LOCALVOL_DUPIRE:
    case LOCALVOL_DUPIRE_NLSF: count = 6; break;
    default: KEZ_FAIL_IN(where, "\"model_type\" ", m_modelType, " is no local-volatility model (3, 4 or 5)");
    }
    if (m_parameters.size() < count)
        KEZ_FAIL_IN(where, "\"m_parameters\" holds ", m_parameters.size(), " values where model type ", m_modelType,
                    " needs ", count);
    for (double p : m_parameters)
        if (!std::isfinite(p)) KEZ_FAIL_IN(where, "\"m_parameters\" holds a value that is not finite (", p, ")");
    // What another object's quotes implied belongs to that object, not to the one read.
    m_useImpliedDividend = false;
    m_impliedForwardCurve.reset();
    m_impliedDividendCurve.reset();
    m_hasRawQuotes = false;
    m_rawExpiryDates.clear();
    m_rawOptionTypes.clear();
    m_rawStrikes.clear();
    m_rawPremiums.clear();
    m_rawImpVols.clear();
    // Bounds are useful only as a pair of the right length. If either has another size, both are
    // emptied: a lower bound of 6 entries with a Heston type clears the upper one too.
    if (m_lowerGuess.size() != count || m_upperGuess.size() != count) {
        m_lowerGuess.clear();
        m_upperGuess.clear();
    }
    ReadModelInput(where);
}

// Derives rates, yields and forwards again from the stored curves, rebuilds m_input and creates a
// model that receives the stored parameters. The per-asset rules match those of the constructors,
// so a rebuilt object sees its quotes on the same basis as a fitted one.
void LocalVol::ReadModelInput(const char* where) {
    const std::size_t n = m_expiryDates.size();
    m_input = LocalVolInput();
    m_model.reset();

    // Turns a null curve pointer into an error that names the field. The branches ask for a curve
    // when there is at least one quote, so a state without quotes needs none.
    const auto needCurve = [&](const auto& curve, const char* field) {
        if (!curve) KEZ_FAIL_IN(where, "the local volatility of asset class ", m_assetClass, " needs \"", field, "\"");
    };
    // Yields start at zero, which is what a future keeps. Forwards stay empty for an equity, and
    // PrepareCalibrationInput accepts that.
    std::vector<double> r(n), q(n, 0.0), f;
    switch (m_assetClass) {
    case ASSET_EQUITY:
        if (n > 0) needCurve(m_riskFreeRateCurve, "risk_free_rate_curve");
        for (std::size_t i = 0; i < n; ++i) {
            const Date d = valueDate(m_expiryDates[i]);
            r[i] = curveRate(*m_riskFreeRateCurve, d);
            q[i] = m_useImpliedDividend && m_impliedDividendCurve ? curveRate(*m_impliedDividendCurve, d) : m_dividend;
        }
        break;
    case ASSET_FUTURE:
        // With a single flat rate the discount curve is never read, so it is not demanded.
        if (n > 0 && !m_useSingleRiskFreeRate) needCurve(m_riskFreeRateCurve, "risk_free_rate_curve");
        f.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = m_useSingleRiskFreeRate ? m_riskFreeRate
                                           : curveRate(*m_riskFreeRateCurve, valueDate(m_expiryDates[i]));
            f[i] = m_forwardCurve.ForwardRate(m_expiryDates[i]);
        }
        break;
    case ASSET_FOREX:
        if (n > 0) {
            needCurve(m_riskFreeRateCurve, "risk_free_rate_curve");
            needCurve(m_underlyingCurve, "underlying_curve");
            needCurve(m_fxForwardPointsCurve, "fx_forward_points_curve");
        }
        f.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Date d = valueDate(m_expiryDates[i]);
            r[i] = curveRate(*m_riskFreeRateCurve, d);
            q[i] = curveRate(*m_underlyingCurve, d);
            f[i] = m_fxForwardPointsCurve->FXForwardOutright(d, "MID");
        }
        break;
    default: KEZ_FAIL_IN(where, "\"asset_class\" ", m_assetClass, " is none of 1 Forex, 2 Equity, 3 Future");
    }
    // The last argument turns repricing off, so the stored premiums enter the input unchanged.
    PrepareCalibrationInput(std::move(r), std::move(q), std::move(f), false);
    std::shared_ptr<LocalVolModel> created;
    switch (m_modelType) {
    case LOCALVOL_HESTON: created = std::make_shared<Heston>(m_input, 6, m_traceFileName); break;
    case LOCALVOL_DUPIRE: created = std::make_shared<Dupire>(m_input, 6, m_traceFileName); break;
    // A type other than the two above ends here; RebuildModelFromState has refused unknown ones
    // before it calls this method.
    default: created = std::make_shared<DupireNLSF>(m_input, 6, m_traceFileName); break;
    }
    // The stored parameters take the place of a fit, so no optimisation runs on this path.
    created->SetParameters(m_parameters);
    m_model = created;
}

// ---- Future ----

void LocalVol::buildFuture(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
                           std::vector<double> strikes, std::vector<double> premiums, std::vector<double> impVols,
                           bool implySpot) {
    // Common path of both future constructors. The forward curve and either the flat rate or the
    // discount curve must be set before it, because both ImpliedSpot and the loop below read them.
    m_assetClass = ASSET_FUTURE;
    // The vectors are passed as copies since the spot search below needs the unfiltered quotes.
    // Without a search, the spot is the forward two days after the reference date.
    DataClean(expiryDates, optionTypes, strikes, premiums, impVols);
    // Premiums as given may be empty when volatilities are quoted: nothing to imply a spot from.
    if (implySpot && premiums.size() == expiryDates.size())
        m_spot = ImpliedSpot(premiums, expiryDates, optionTypes, strikes, impVols);
    else
        m_spot = m_forwardCurve.ForwardRate(m_referenceDate + 2);
    m_input.spot = m_spot;
    const std::size_t n = m_expiryDates.size();
    std::vector<double> r(n), q(n, 0.0), f(n);
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = m_useSingleRiskFreeRate ? m_riskFreeRate : curveRate(*m_riskFreeRateCurve, valueDate(m_expiryDates[i]));
        f[i] = m_forwardCurve.ForwardRate(m_expiryDates[i]);
    }
    PrepareCalibrationInput(std::move(r), std::move(q), std::move(f));
    Calibration(m_modelType, m_logLevel, m_traceFileName);
}

LocalVol::LocalVol(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
                   std::vector<double> strikes, std::vector<double> premiums, const YieldCurve& riskFreeRateCurve,
                   ForwardCurve forwardCurve, std::int32_t modelType, std::int32_t logLevel, std::string traceFileName,
                   Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
                   std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses) {
    if (usingImpVols) {
        // Stricter than DataClean, which would silently drop a zero volatility: here one value
        // that is zero, negative or NaN refuses the whole set, and so does an empty vector.
        bool ok = !impVols.empty();
        for (double v : impVols) ok = ok && v > 1e-12;
        if (!ok) KEZ_FAIL_IN("kez::LocalVol::LocalVol", "All ImpliedVols should > 0!");
    }
    setCommon(referenceDate, modelType, logLevel, std::move(traceFileName), std::move(calendar), dateAdjusterRule,
              spotDate, miniStrikeSize, usingImpVols, std::move(guesses));
    m_riskFreeRateCurve = boost::make_shared<YieldCurve>(riskFreeRateCurve);
    // A future has no yield curve of its own. An empty curve object is stored so that the pointer
    // is not null; the yields passed on are zero.
    m_underlyingCurve = boost::make_shared<YieldCurve>();
    m_forwardCurve = std::move(forwardCurve);
    const bool implySpot = usingImpVols && impVols.size() == expiryDates.size();
    buildFuture(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
                std::move(impVols), implySpot);
}

LocalVol::LocalVol(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
                   std::vector<double> strikes, std::vector<double> premiums, double riskFreeRate,
                   ForwardCurve forwardCurve, std::int32_t modelType, std::int32_t logLevel, std::string traceFileName,
                   Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
                   std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses) {
    setCommon(referenceDate, modelType, logLevel, std::move(traceFileName), std::move(calendar), dateAdjusterRule,
              spotDate, miniStrikeSize, usingImpVols, std::move(guesses));
    // The flag must be set before buildFuture, which otherwise reads the discount curve, and on
    // this path that is an empty object.
    m_useSingleRiskFreeRate = true;
    m_riskFreeRate = riskFreeRate;
    m_riskFreeRateCurve = boost::make_shared<YieldCurve>();
    m_underlyingCurve = boost::make_shared<YieldCurve>();
    m_forwardCurve = std::move(forwardCurve);
    // The spot is implied whenever one volatility per expiry is given, even if the fit itself runs
    // on premiums.
    const bool implySpot = impVols.size() == expiryDates.size();
    buildFuture(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
                std::move(impVols), implySpot);
}

// ---- Equity ----

LocalVol::LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
                   std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
                   const YieldCurve& riskFreeRateCurve, double dividend, std::int32_t modelType, std::int32_t logLevel,
                   std::string traceFileName, Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate,
                   std::vector<double> impVols, std::int32_t miniStrikeSize, bool usingImpVols,
                   bool useImpliedDividend, Guesses guesses) {
    setCommon(referenceDate, modelType, logLevel, std::move(traceFileName), std::move(calendar), dateAdjusterRule,
              spotDate, miniStrikeSize, usingImpVols, std::move(guesses));
    m_assetClass = ASSET_EQUITY;
    m_spot = spot;
    m_dividend = dividend;
    // Replaces the Act365Fixed default before BuildImpliedDividend runs. PrepareCalibrationInput
    // settles on the same counter for equities, but comes later.
    m_dayCounter = DayCounter(DayCounter::Act252);
    m_useImpliedDividend = useImpliedDividend;
    m_riskFreeRateCurve = boost::make_shared<YieldCurve>(riskFreeRateCurve);
    if (usingImpVols && impVols.size() == expiryDates.size()) {
        // Copies are taken before the vectors are moved away below, so they also hold the quotes
        // that DataClean drops.
        m_rawExpiryDates = expiryDates;
        m_rawOptionTypes = optionTypes;
        m_rawStrikes = strikes;
        m_rawPremiums = premiums;
        m_rawImpVols = impVols;
        m_hasRawQuotes = true;
    }
    DataClean(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
              std::move(impVols));
    // Needs the cleaned quotes and must come before the yields are read. It may leave no curve,
    // and then the loop below falls back to the flat dividend.
    if (m_useImpliedDividend) BuildImpliedDividend(*m_riskFreeRateCurve);
    m_input.spot = m_spot;
    const std::size_t n = m_expiryDates.size();
    std::vector<double> r(n), q(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date d = valueDate(m_expiryDates[i]);
        r[i] = curveRate(*m_riskFreeRateCurve, d);
        q[i] = m_useImpliedDividend && m_impliedDividendCurve ? curveRate(*m_impliedDividendCurve, d) : m_dividend;
    }
    // No forwards are passed: an equity is priced from its spot, rate and yield.
    PrepareCalibrationInput(std::move(r), std::move(q), {});
    Calibration(m_modelType, m_logLevel, m_traceFileName);
}

// Implies a forward per expiry from put-call parity, takes the median over the strikes, and turns
// the forwards into a continuous dividend yield curve. Expiries without a usable pair are left
// out. It sees premiums as cleaned, before any repricing, so quotes given as volatilities alone
// hold zero premiums and yield no curve.
void LocalVol::BuildImpliedDividend(const YieldCurve& riskFreeCurve) {
    std::map<Date, std::vector<std::size_t>> byExpiry;
    // The ordered map makes the expiries come out ascending, which the date check further down
    // depends on.
    for (std::size_t i = 0; i < m_expiryDates.size(); ++i) byExpiry[m_expiryDates[i]].push_back(i);
    std::vector<Date> expiries;
    std::vector<double> medians;
    for (const auto& [expiry, indices] : byExpiry) {
        const double D = riskFreeCurve.DiscountFactor(valueDate(expiry));
        if (!(D > 1e-10)) continue;
        std::map<double, std::pair<double, double>> pairs;
        for (std::size_t i : indices) {
            // A NaN strike would break the ordering of the map below, so it is skipped along with
            // negligible premiums.
            if (!(m_premiums[i] > 1e-4) || std::isnan(m_strikes[i])) continue;
            // Type 0 fills the first slot, the call in the parity formula, and other types fill
            // the second. Zero means not seen yet, and a repeated strike and type overwrites the
            // earlier premium.
            auto& entry = pairs.emplace(m_strikes[i], std::make_pair(0.0, 0.0)).first->second;
            (m_optionTypes[i] == 0 ? entry.first : entry.second) = m_premiums[i];
        }
        std::vector<double> candidates;
        for (const auto& [K, cp] : pairs) {
            if (!(cp.first > 0.0 && cp.second > 0.0)) continue;
            // Put-call parity solved for the forward: a call at 6, a put at 4, a discount factor
            // of 0.98 and strike 100 give 2 / 0.98 + 100, about 102.04.
            const double F = (cp.first - cp.second) / D + K;
            // Forwards outside half to twice the spot are discarded as outliers; for a spot of 100
            // the accepted range is 50 to 200.
            if (F > 0.0 && 0.5 * m_spot <= F && F <= 2.0 * m_spot) candidates.push_back(F);
        }
        if (candidates.empty()) continue;
        std::sort(candidates.begin(), candidates.end());
        const std::size_t m = candidates.size();
        // The median limits the pull of a single bad strike. An even count averages the middle
        // two, so 101 and 103 give 102.
        medians.push_back(m % 2 == 1 ? candidates[m / 2] : 0.5 * (candidates[m / 2 - 1] + candidates[m / 2]));
        expiries.push_back(expiry);
    }
    if (expiries.empty()) return;
    m_impliedForwardCurve = boost::make_shared<ForwardCurve>(m_referenceDate, expiries, medians, 2);
    std::vector<Date> dates;
    std::vector<double> yields;
    for (std::size_t j = 0; j < expiries.size(); ++j) {
        const Date d = valueDate(expiries[j]);
        const double T = timeTo(expiries[j]);
        // Guards the division by time and the logarithm below. An expiry skipped here is still
        // part of the forward curve built above.
        if (!(T > 1e-10 && medians[j] > 1e-10 && m_spot > 1e-10)) continue;
        // Two expiries with one value date would give the curve a repeated pillar: the first is kept.
        if (!dates.empty() && !(dates.back() < d)) continue;
        const double r = curveRate(riskFreeCurve, d);
        // Inverts F = S·exp((r − q)·T). With r 0.03, S 100, F 101 and T 0.5 the yield is 0.03 −
        // 0.0199 = 0.0101. A forward of 102 would give a negative yield, which is floored at zero.
        yields.push_back(std::max(r - std::log(medians[j] / m_spot) / T, 0.0));
        dates.push_back(d);
    }
    if (!dates.empty())
        m_impliedDividendCurve = boost::make_shared<YieldCurve>(m_referenceDate, dates, yields, Continuous, 1, 2);
}

// ---- Forex ----

void LocalVol::buildForex(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
                          std::vector<double> strikes, std::vector<double> premiums, std::vector<double> impVols,
                          const boost::shared_ptr<YieldCurve>& domesticCurve,
                          const boost::shared_ptr<YieldCurve>& foreignCurve,
                          const boost::shared_ptr<FXForwardPointsCurve>& fxForwardPointsCurve) {
    // Common path of both currency constructors. It first completes the set of two rate curves and
    // one forward curve, then filters the quotes and fits. Spot, target and the premium flag must
    // be set before the call.
    m_assetClass = ASSET_FOREX;
    // Premiums quoted as a fraction of the foreign amount are multiplied by the spot, 0.02 at 7.1
    // giving 0.142. This comes before DataClean, so its threshold applies to the converted
    // premium.
    if (m_premiumAdjusted)
        for (double& p : premiums) p *= m_spot;
    // The target says which of the three curves follows from the other two: 3 derives the domestic
    // curve from forward points and the foreign curve, 2 derives the foreign one from the
    // domestic, and other values derive the forward points from both. The curves not derived are
    // kept through the caller's pointers.
    if (m_calculatedTarget == 3) {
        m_fxForwardPointsCurve = fxForwardPointsCurve;
        m_underlyingCurve = foreignCurve;
        m_riskFreeRateCurve = boost::make_shared<YieldCurve>(fxForwardPointsCurve, foreignCurve, true, m_calendar);
    } else if (m_calculatedTarget == 2) {
        m_fxForwardPointsCurve = fxForwardPointsCurve;
        m_underlyingCurve = boost::make_shared<YieldCurve>(fxForwardPointsCurve, domesticCurve, false, m_calendar);
        m_riskFreeRateCurve = domesticCurve;
    } else {
        // The supplied forward points are not used as prices in this case; their scale factor
        // alone goes into the new curve.
        m_fxForwardPointsCurve = boost::make_shared<FXForwardPointsCurve>(
            m_referenceDate, m_spot, *domesticCurve, *foreignCurve, m_calendar, fxForwardPointsCurve->m_scaleFactor);
        m_underlyingCurve = foreignCurve;
        m_riskFreeRateCurve = domesticCurve;
    }
    DataClean(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
              std::move(impVols));
    m_input.spot = m_spot;
    const std::size_t n = m_expiryDates.size();
    std::vector<double> r(n), q(n), f(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Date d = valueDate(m_expiryDates[i]);
        r[i] = curveRate(*m_riskFreeRateCurve, d);
        q[i] = curveRate(*m_underlyingCurve, d);
        f[i] = m_fxForwardPointsCurve->FXForwardOutright(d, "MID");
    }
    PrepareCalibrationInput(std::move(r), std::move(q), std::move(f));
    Calibration(m_modelType, m_logLevel, m_traceFileName);
}

LocalVol::LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
                   std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
                   bool premiumAdjusted, const boost::shared_ptr<YieldCurve>& domesticCurve,
                   const boost::shared_ptr<YieldCurve>& foreignCurve,
                   const boost::shared_ptr<FXForwardPointsCurve>& fxForwardPointsCurve, std::int32_t calculatedTarget,
                   std::int32_t modelType, std::int32_t logLevel, std::string traceFileName, Calendar calendar,
                   std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
                   std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses) {
    setCommon(referenceDate, modelType, logLevel, std::move(traceFileName), std::move(calendar), dateAdjusterRule,
              spotDate, miniStrikeSize, usingImpVols, std::move(guesses));
    m_spot = spot;
    m_premiumAdjusted = premiumAdjusted;
    m_calculatedTarget = calculatedTarget;
    // The pointers are tested before buildForex, which dereferences them.
    if (!domesticCurve || !foreignCurve)
        throw std::invalid_argument("DomesticCurve or ForeignCurve shared_ptr is null");
    if (!fxForwardPointsCurve) throw std::invalid_argument("FXForwardPointsCurve shared_ptr is null");
    buildForex(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
               std::move(impVols), domesticCurve, foreignCurve, fxForwardPointsCurve);
}

LocalVol::LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
                   std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
                   bool premiumAdjusted, const YieldCurve& domesticCurve, const YieldCurve& foreignCurve,
                   const FXForwardPointsCurve& fxForwardPointsCurve, std::int32_t calculatedTarget,
                   std::int32_t modelType, std::int32_t logLevel, std::string traceFileName, Calendar calendar,
                   std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
                   std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses) {
    setCommon(referenceDate, modelType, logLevel, std::move(traceFileName), std::move(calendar), dateAdjusterRule,
              spotDate, miniStrikeSize, usingImpVols, std::move(guesses));
    m_spot = spot;
    m_premiumAdjusted = premiumAdjusted;
    m_calculatedTarget = calculatedTarget;
    // The references are copied into new shared objects, so unlike the pointer overload this
    // object shares no curve object with the caller.
    buildForex(std::move(expiryDates), std::move(optionTypes), std::move(strikes), std::move(premiums),
               std::move(impVols), boost::make_shared<YieldCurve>(domesticCurve),
               boost::make_shared<YieldCurve>(foreignCurve), boost::make_shared<FXForwardPointsCurve>(fxForwardPointsCurve));
}

// ---- from parameters ----

LocalVol::LocalVol(const Date& referenceDate, double spot, ForwardCurve forwardCurve,
                   const YieldCurve& riskFreeRateCurve, std::int32_t modelType, std::vector<double> parameters,
                   double dividend, Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate) {
    // Builds an equity object from known parameters, with no quotes and no fit. The checks come
    // before any member is assigned, and setCommon is not used, so the settings it would supply
    // are assigned one by one below.
    if (modelType == LOCALVOL_HESTON && parameters.size() < 5)
        throw std::runtime_error("Heston model requires 5 parameters: v0, theta, kappa, rho, eta");
    if (modelType == LOCALVOL_DUPIRE && parameters.size() < 6)
        throw std::runtime_error(
            "Dupire model requires 6 parameters: k_coeff, t_coeff, k2_coeff, t2_coeff, tk_coeff, constant");
    if (modelType != LOCALVOL_HESTON && modelType != LOCALVOL_DUPIRE && modelType != LOCALVOL_DUPIRE_NLSF)
        throw std::runtime_error("Unsupported LocalVol model type");
    m_referenceDate = referenceDate;
    m_assetClass = ASSET_EQUITY;
    m_spot = spot;
    m_dividend = dividend;
    m_underlyingRate = dividend;
    m_riskFreeRateCurve = boost::make_shared<YieldCurve>(riskFreeRateCurve);
    m_forwardCurve = std::move(forwardCurve);
    m_dayCounter = DayCounter(DayCounter::Act252);
    m_miniStrikeSize = 3;
    m_calculatedTarget = 1;
    m_logLevel = 6;
    m_usingImpVols = false;
    m_calendar = std::move(calendar);
    m_dateAdjusterRule = dateAdjusterRule;
    // A missing spot date becomes the reference date plus two days here, without asking the
    // calendar.
    m_spotDate = spotDate.IsNull() ? referenceDate + 2 : spotDate;
    m_parameters = std::move(parameters);
    m_modelType = modelType;
    // The model's input carries just the spot and the asset class; its quote vectors stay empty.
    LocalVolInput input;
    input.spot = m_spot;
    input.assetClass = ASSET_EQUITY;
    switch (modelType) {
    case LOCALVOL_HESTON: m_model = std::make_shared<Heston>(input, 6, ""); break;
    case LOCALVOL_DUPIRE: m_model = std::make_shared<Dupire>(input, 6, ""); break;
    default: m_model = std::make_shared<DupireNLSF>(input, 6, ""); break;
    }
}

// ---- implied spot ----

double LocalVol::ImpliedSpot(std::vector<double> premiums, std::vector<Date> expiryDates,
                             std::vector<std::int32_t> optionTypes, std::vector<double> strikes,
                             std::vector<double> impVols) const {
    static constexpr const char* where = "kez::LocalVol::ImpliedSpot";
    // Finds the spot at which Black-Scholes prices from the quoted volatilities come closest to
    // the quoted premiums. It works on the unfiltered vectors, so it makes its own size check and
    // skips zero volatilities itself.
    const std::size_t n = expiryDates.size();
    if (premiums.size() != n || optionTypes.size() != n || strikes.size() != n || impVols.size() != n)
        KEZ_FAIL_IN(where, "premiums, option types, strikes and implied volatilities must hold one entry per expiry (",
                    n, " expiries)");
    // The optimiser receives a plain pointer to this local record, which therefore has to live
    // until the search has ended.
    SpotSearch search;
    LocalVolInput& in = search.quotes;
    in.assetClass = m_assetClass;
    for (std::size_t i = 0; i < n; ++i) {
        if (impVols[i] == 0.0) continue;
        const Date delivery = valueDate(expiryDates[i]);
        in.maturities.push_back(timeTo(expiryDates[i]));
        in.strikes.push_back(strikes[i]);
        in.optionTypes.push_back(optionTypes[i]);
        in.premiums.push_back(premiums[i]);
        in.riskFreeRates.push_back(m_useSingleRiskFreeRate ? m_riskFreeRate
                                                           : curveRate(*m_riskFreeRateCurve, delivery));
        in.underlyingRates.push_back(0.0);
        in.impliedVols.push_back(impVols[i]);
        // The first kept quote supplies the starting level, a forward taken two days after its
        // expiry.
        if (in.maturities.size() == 1) in.spot = m_forwardCurve.ForwardRate(expiryDates[i] + 2);
    }
    if (in.maturities.empty()) KEZ_FAIL_IN(where, "no quote has a non-zero implied volatility to imply the spot from");
    const double F0 = in.spot;
    // The bounds are multiples of this level, so a zero, negative or NaN start would leave no
    // valid interval.
    if (!(F0 > 0.0) || !std::isfinite(F0))
        KEZ_FAIL_IN(where, "the forward curve gives no positive forward (", F0, ") to start the spot search from");

    NloptHandle opt(NLOPT_LN_NELDERMEAD, 1);
    if (opt.get() == nullptr) throw kImplySpotFailed;
    // The search stays between half and twice the starting level: a start of 100 limits the result
    // to 50 to 200.
    const double lower = 0.5 * F0, upper = 2.0 * F0;
    double x = F0, value = 0.0;
    // NLopt reports success with positive codes, so after a failed step the remaining ones are
    // skipped and the code reaches the final check.
    nlopt_result code = nlopt_set_lower_bounds(opt.get(), &lower);
    if (code > 0) code = nlopt_set_upper_bounds(opt.get(), &upper);
    if (code > 0) code = nlopt_set_min_objective(opt.get(), impliedSpotObjective, &search);
    // Reaching the limit of 50 evaluations is also a positive code in NLopt, so the best point
    // found by then is accepted.
    if (code > 0) code = nlopt_set_maxeval(opt.get(), 50);
    if (code > 0) code = nlopt_set_xtol_rel(opt.get(), 1e-5);
    if (code > 0) code = nlopt_set_ftol_rel(opt.get(), 1e-5);
    if (code > 0) code = nlopt_optimize(opt.get(), &x, &value);
    // Comes before the general check so that the caller gets the original pricing error and not
    // the generic message.
    if (search.failure) std::rethrow_exception(search.failure);
    // A NaN objective (NaN quotes) would otherwise come back as a spot.
    if (code < 0 || !std::isfinite(value) || !std::isfinite(x)) throw kImplySpotFailed;
    return x;
}

} // namespace kez
