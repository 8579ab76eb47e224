/*
 * Answers questions on a calibrated LocalVol (forwards, rates, volatilities, paths) and makes
 * changed copies of it for risk runs. Dates go through valueDate unless the caller says they are
 * delivery dates, the asset class picks the source of each figure, and volatilities and paths are
 * passed on to the model held in m_model. The changed copies start from a copy of the object and
 * leave the source as it was; they must keep m_parameters, the input and the model in step. The
 * last part turns an FX volatility surface into a list of quotes and feeds it to the general
 * constructor.
 */
#include "kez/vol/LocalVol.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/vol/LocalVolModel.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kez {

// Single gate to m_model: every query that needs a model comes through here, so a default-built
// object raises instead of dereferencing null. The caller passes its own name, which makes the
// error name the method that was asked.
const LocalVolModel& LocalVol::model(const char* where) const {
    if (!m_model) KEZ_FAIL_IN(where, "the LocalVol holds no model (a default-built object answers nothing)");
    return *m_model;
}

double LocalVol::GetSpot() const { return m_spot; }

// Raises for the other asset classes rather than returning 0, which would pass for a real dividend
// yield.
double LocalVol::GetDividend() const {
    if (m_assetClass != ASSET_EQUITY) KEZ_FAIL_IN("kez::LocalVol::GetDividend", "dividend for Equity only!");
    return m_dividend;
}

// Moves the date to its value date once, at the top, and then works on the moved date only. Forex
// reads the mid outright from the forward points, a future reads its forward curve, and Equity
// grows the spot at the rate less the dividend.
double LocalVol::GetForward(const Date& date, bool isDeliveryDate) const {
    const Date c = isDeliveryDate ? date : valueDate(date);
    switch (m_assetClass) {
    case ASSET_FOREX:
        if (!m_fxForwardPointsCurve) KEZ_FAIL_IN("kez::LocalVol::GetForward", "the LocalVol has no forward points");
        return m_fxForwardPointsCurve->FXForwardOutright(c, "MID");
    case ASSET_FUTURE: return m_forwardCurve.ForwardRate(c);
    case ASSET_EQUITY: {
        // The rate is needed by the Equity forward only.
        const double r = GetRiskFreeRate(c, true);
        // With spot 100, rate 5%, dividend 2% and half a year this gives 100 x exp(0.5 x 0.03) =
        // 101.51. The rate above was asked for with isDeliveryDate true because c is already a
        // value date; false would move it a second time.
        return m_spot * std::exp(timeTo(c) * (r - m_dividend));
    }
    default: KEZ_FAIL_IN("kez::LocalVol::GetForward", "the asset class not support forwrd()!");
    }
}

// The flat rate takes precedence over a curve and is the same for every date, so code that
// installs a curve must also clear m_useSingleRiskFreeRate, as WithCurves does.
double LocalVol::GetRiskFreeRate(const Date& date, bool isDeliveryDate) const {
    if (m_useSingleRiskFreeRate) return m_riskFreeRate;
    if (!m_riskFreeRateCurve) KEZ_FAIL_IN("kez::LocalVol::GetRiskFreeRate", "the LocalVol has no risk-free curve");
    return curveRate(*m_riskFreeRateCurve, isDeliveryDate ? date : valueDate(date));
}

double LocalVol::GetUnderlyingRate(const Date& date, bool isDeliveryDate) const {
    static constexpr const char* where = "kez::LocalVol::GetUnderlyingRate";
    switch (m_assetClass) {
    case ASSET_EQUITY: return m_dividend;
    case ASSET_FOREX:
        if (!m_underlyingCurve) KEZ_FAIL_IN(where, "no underlyging rate or curve!");
        return curveRate(*m_underlyingCurve, isDeliveryDate ? date : valueDate(date));
    case ASSET_FUTURE:
        if (m_useSingleUnderlyingRate) return m_underlyingRate;
        // A future without a flat rate may have no curve, or one without variables; both mean no
        // carry, so the answer is 0 and not an error.
        if (!m_underlyingCurve || m_underlyingCurve->m_variables.empty()) return 0.0;
        return curveRate(*m_underlyingCurve, isDeliveryDate ? date : valueDate(date));
    default: KEZ_FAIL_IN(where, "no underlyging rate or curve!");
    }
}

// Returns a new curve object, default-built when there is none, so the caller need not test for
// null.
YieldCurve LocalVol::GetRiskFreeRateCurve() const {
    return m_riskFreeRateCurve ? YieldCurve(*m_riskFreeRateCurve) : YieldCurve();
}

// Forex only: other asset classes get a default-built curve, also where GetUnderlyingRate reads a
// curve for a future.
YieldCurve LocalVol::GetUnderlyingCurve() const {
    return m_assetClass == ASSET_FOREX && m_underlyingCurve ? YieldCurve(*m_underlyingCurve) : YieldCurve();
}

// Raises when the object does not use an implied dividend; when it does but holds no curve yet,
// the result is a default-built one. GetImpliedDividendCurve follows the same two steps.
ForwardCurve LocalVol::GetImpliedForwardCurve() const {
    if (!m_useImpliedDividend)
        KEZ_FAIL_IN("kez::LocalVol::GetImpliedForwardCurve",
                    "Implied Forward Curve is available only when using implied dividend!");
    return m_impliedForwardCurve ? *m_impliedForwardCurve : ForwardCurve();
}

YieldCurve LocalVol::GetImpliedDividendCurve() const {
    if (!m_useImpliedDividend)
        KEZ_FAIL_IN("kez::LocalVol::GetImpliedDividendCurve",
                    "Implied Dividend Curve is available only when using implied dividend!");
    return m_impliedDividendCurve ? YieldCurve(*m_impliedDividendCurve) : YieldCurve();
}

double LocalVol::GetVolatility(double strike, const Date& date) const {
    const LocalVolModel& m = model("kez::LocalVol::GetVolatility");
    // An empty parameter vector has fewer than six entries, which tells the model to use its
    // calibrated ones.
    static const std::vector<double> none;
    return m.LocalVolatility(strike, timeTo(date), none);
}

// Gives one row per date and one column per strike. The arguments are taken by value because an
// empty one is filled with the object's own quotes. Those lists hold one entry per quote, repeats
// included, so 3 quotes with both arguments empty give a 3 x 3 table, not 3 values.
std::vector<std::vector<double>> LocalVol::GetVolatility(std::vector<Date> dates, std::vector<double> strikes) const {
    const LocalVolModel& m = model("kez::LocalVol::GetVolatility");
    if (dates.empty()) dates = m_expiryDates;
    if (strikes.empty()) strikes = m_strikes;
    const std::vector<double> none;
    std::vector<std::vector<double>> rows;
    rows.reserve(dates.size());
    for (const Date& d : dates) {
        // The time depends on the date alone, so it is worked out once per row.
        const double T = timeTo(d);
        std::vector<double> row;
        row.reserve(strikes.size());
        for (double K : strikes) row.push_back(m.LocalVolatility(K, T, none));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<double> LocalVol::Strikes() const {
    std::vector<double> s = m_strikes;
    // NaN strikes would break the ordering; they have no place in a list of distinct strikes.
    s.erase(std::remove_if(s.begin(), s.end(), [](double k) { return std::isnan(k); }), s.end());
    std::sort(s.begin(), s.end());
    // unique drops equal neighbours only, hence the sort before it: 100, 90, 100 becomes 90, 100,
    // 100 and then 90, 100.
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

// Reads the bounds from the model's input, not from m_lowerGuess and m_upperGuess of this object.
LocalVol::Guesses LocalVol::ParamRanges() const {
    const LocalVolInput& in = model("kez::LocalVol::ParamRanges").GetInput();
    return {in.lowerBounds, in.upperBounds};
}

HestonPaths LocalVol::SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                                    std::int32_t paths) const {
    return model("kez::LocalVol::SimulatePaths").SimulatePaths(spot, time, rate, underlyingRate, steps, paths);
}

HestonPaths LocalVol::SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                                    std::int32_t paths, std::uint32_t seed) const {
    const LocalVolModel& m = model("kez::LocalVol::SimulatePaths");
    // The seeded overload belongs to Heston alone and is not virtual, so it is reached through the
    // cast. For other kinds the seed is dropped and the call goes to the virtual method, which
    // raises for kinds that cannot simulate.
    if (const auto* heston = dynamic_cast<const Heston*>(&m))
        return heston->SimulatePaths(spot, time, rate, underlyingRate, steps, paths, seed);
    return m.SimulatePaths(spot, time, rate, underlyingRate, steps, paths);
}

// ---- bumped copies ----

LocalVol LocalVol::WithParameters(const std::vector<double>& parameters) const {
    // The copy first points at the same model as the source. It gets a model of its own by clone,
    // never by changing the shared one, and its m_parameters are set to match.
    LocalVol copy(*this);
    copy.m_parameters = parameters;
    if (m_model) copy.m_model = m_model->CloneWithParameters(parameters);
    return copy;
}

LocalVol LocalVol::WithCurves(const boost::shared_ptr<YieldCurve>& riskFreeCurve,
                              const boost::shared_ptr<ForwardCurve>& forwardCurve) const {
    LocalVol copy(*this);
    // With neither curve given, the plain copy is returned before the model input is read again.
    if (!riskFreeCurve && !forwardCurve) return copy;
    // A Forex object takes its forwards from the forward points, so a forward curve passed for it
    // is ignored.
    if (forwardCurve && m_assetClass != ASSET_FOREX) copy.m_forwardCurve = *forwardCurve;
    if (riskFreeCurve && m_assetClass == ASSET_FOREX) {
        // Which curves follow depends on what the quotes leave to be implied. Kind 2 takes the new
        // risk-free curve and implies the underlying curve again from the points. Kind 3 keeps
        // both its curves, so the new one has no effect. Any other kind takes the new curve and
        // keeps the underlying one.
        if (m_calculatedTarget == 2) {
            copy.m_riskFreeRateCurve = riskFreeCurve;
            copy.m_underlyingCurve =
                boost::make_shared<YieldCurve>(m_fxForwardPointsCurve, riskFreeCurve, false, m_calendar);
        } else if (m_calculatedTarget != 3) {
            copy.m_riskFreeRateCurve = riskFreeCurve;
            // Points quoted as such stay; points implied by the two curves are implied again.
            if (m_fxForwardPointsCurve && m_fxForwardPointsCurve->m_isImplied && m_underlyingCurve)
                copy.m_fxForwardPointsCurve = boost::make_shared<FXForwardPointsCurve>(
                    m_referenceDate, m_spot, *riskFreeCurve, *m_underlyingCurve, m_calendar,
                    m_fxForwardPointsCurve->m_scaleFactor);
        }
    } else if (riskFreeCurve) {
        copy.m_riskFreeRateCurve = riskFreeCurve;
        // Without this GetRiskFreeRate would go on returning the flat rate and never look at the
        // new curve.
        copy.m_useSingleRiskFreeRate = false;
    }
    // Comes last, once all the curves of the copy are in place.
    copy.ReadModelInput("kez::LocalVol::WithCurves");
    return copy;
}

// Moves the whole market by one factor: spot, strikes, premiums and forwards scale together while
// rates, times and volatilities stay. With factor 1.1, spot 100, strike 110 and premium 5 become
// 110, 121 and 5.5, so moneyness and implied volatility are unchanged. The given parameters are
// adapted to the new level and set on a new model, with no calibration.
LocalVol LocalVol::WithScaledUnderlying(double factor, const std::vector<double>& parameters) const {
    static constexpr const char* where = "kez::LocalVol::WithScaledUnderlying";
    // Written as a negated comparison so that NaN is refused as well; isfinite then catches
    // infinity.
    if (!(factor > 0.0) || !std::isfinite(factor))
        KEZ_FAIL_IN(where, "the underlying factor ", factor, " is not a positive finite number");
    if (m_modelType != LOCALVOL_HESTON && m_modelType != LOCALVOL_DUPIRE && m_modelType != LOCALVOL_DUPIRE_NLSF)
        KEZ_FAIL_IN(where, "model type ", m_modelType, " is no local-volatility model (3, 4 or 5)");
    // The size is checked up front because the code below indexes the entries directly, and
    // because a Dupire model given fewer than six would fall back on its calibrated ones.
    const std::size_t count = m_modelType == LOCALVOL_HESTON ? 5 : 6;
    if (parameters.size() < count)
        KEZ_FAIL_IN(where, "model type ", m_modelType, " needs ", count, " parameters, ", parameters.size(), " given");
    const auto scale = [factor](std::vector<double>& v) {
        for (double& x : v) x *= factor;
    };
    LocalVol copy(*this);
    copy.m_spot *= factor;
    scale(copy.m_strikes);
    scale(copy.m_premiums);
    scale(copy.m_rawStrikes);
    scale(copy.m_rawPremiums);
    copy.m_forwardCurve = m_forwardCurve.Scaled(factor);
    if (m_impliedForwardCurve)
        copy.m_impliedForwardCurve = boost::make_shared<ForwardCurve>(m_impliedForwardCurve->Scaled(factor));
    if (m_assetClass == ASSET_FOREX && m_fxForwardPointsCurve) {
        // Outrights move with the spot, F' = F x factor: the points (F - S) scale as well, and
        // F / S, on which the two rate curves agree, stays. A rate curve implied from the points
        // (quote kinds 2 and 3) reads the moved points, at the same rates.
        const boost::shared_ptr<FXForwardPointsCurve> points = m_fxForwardPointsCurve->Scaled(factor);
        const auto onMovedPoints = [&](const boost::shared_ptr<YieldCurve>& curve) {
            // A curve that is not implied from the points holds rates only; it does not move and
            // the copy shares it with the source.
            if (!curve || !curve->m_isImpliedCurve || !curve->m_impliedFxPointsCurve) return curve;
            // Copied before its points are replaced, since the source object still uses the
            // original curve.
            auto moved = boost::make_shared<YieldCurve>(*curve);
            // A curve read back may hold its own copy of the points: that copy moves alike.
            moved->m_impliedFxPointsCurve = curve->m_impliedFxPointsCurve == m_fxForwardPointsCurve
                                                ? points
                                                : curve->m_impliedFxPointsCurve->Scaled(factor);
            return moved;
        };
        copy.m_riskFreeRateCurve = onMovedPoints(m_riskFreeRateCurve);
        copy.m_underlyingCurve = onMovedPoints(m_underlyingCurve);
        // The copy's own points are the very object handed to the curves above, so sharing between
        // points and curves is kept.
        copy.m_fxForwardPointsCurve = points;
    }
    // A reference into the copy: the scaling below changes the copy's stored input, and the new
    // model is then built on those scaled values.
    LocalVolInput& in = copy.m_input;
    in.spot *= factor;
    scale(in.forwards);
    scale(in.strikes);
    scale(in.premiums);
    scale(in.bidPremiums);
    scale(in.askPremiums);

    std::vector<double> p = parameters;
    std::shared_ptr<LocalVolModel> created;
    if (m_modelType == LOCALVOL_DUPIRE) {
        // The coefficients read ln(K / F), which the move leaves as it was; the grid forwards after
        // them move with the underlying.
        for (std::size_t i = 6; i < p.size(); ++i) p[i] *= factor;
        // Log level 6 here and below: a trace file is opened at level 0 only, so no bump writes
        // one.
        created = std::make_shared<Dupire>(in, 6, m_traceFileName);
    } else if (m_modelType == LOCALVOL_DUPIRE_NLSF) {
        // The polynomial reads the strike itself: sigma'(K) = sigma(K / factor).
        p[0] /= factor;
        // Each coefficient is divided by the factor once for every power of the strike in its
        // term: K, K squared and K x T. The terms in time alone and the constant stay. With factor
        // 2 a K coefficient of 0.001 becomes 0.0005, and strike 200 now gives the 0.1 that strike
        // 100 gave before.
        p[2] /= factor * factor;
        p[4] /= factor;
        created = std::make_shared<DupireNLSF>(in, 6, m_traceFileName);
    } else if (m_model) {
        // The variance process does not read the underlying's level: the parameters stay. A model
        // made from its parameters keeps no input: it takes the object's asset class.
        in.assetClass = m_assetClass;
        created = std::make_shared<Heston>(in, 6, m_traceFileName);
    }
    // A source without a model yields a copy without one; only the copy's parameters are then
    // adapted.
    if (m_model && created) {
        created->SetParameters(p);
        copy.m_model = created;
    }
    // Moved from only after SetParameters has taken its own copy; the other way round the model
    // would receive an empty vector.
    copy.m_parameters = std::move(p);
    return copy;
}

// Modes 0 and 1 bump the parameters, relatively and absolutely, and clone the model with them. Any
// other mode adds x to the implied volatilities of the quotes and builds a new LocalVol from them.
LocalVol LocalVol::CreateBumped(double x, std::int32_t mode) const {
    // The unsigned cast turns negative modes into large numbers, so this one comparison admits 0
    // and 1 only.
    if (static_cast<std::uint32_t>(mode) <= 1u) {
        LocalVol copy(*this);
        std::vector<double>& p = copy.m_parameters;
        if (m_modelType == LOCALVOL_HESTON && p.size() >= 5) {
            if (mode == 1) {
                // The second entry is a variance, so the shift is made on its square root: 0.04
                // with x = 0.01 gives (0.2 + 0.01) squared = 0.0441.
                p[1] = std::pow(std::sqrt(p[1]) + x, 2);
                // The fifth entry is already the square root of v0.
                p[4] = p[4] + x;
            } else {
                p[1] *= 1.0 + x;
                p[4] *= 1.0 + x;
            }
        } else if (m_modelType == LOCALVOL_DUPIRE || m_modelType == LOCALVOL_DUPIRE_NLSF) {
            if (mode == 1) {
                // The sixth entry is the constant term, so adding x lifts the fitted polynomial by
                // x at every strike and time.
                if (p.size() >= 6) p[5] += x;
            } else {
                // Scaling all six coefficients scales the polynomial itself: 0.20 with x = 0.01
                // becomes 0.202. Entries after the sixth are the forwards a Dupire model recorded,
                // not coefficients, and must stay.
                for (std::size_t i = 0; i < std::min<std::size_t>(6, p.size()); ++i) p[i] *= 1.0 + x;
            }
        }
        // The copy's volatilities and paths follow its own parameters; the source keeps its model.
        if (m_model) copy.m_model = m_model->CloneWithParameters(p);
        return copy;
    }

    static constexpr const char* where = "kez::LocalVol::CreateBumped";
    std::vector<double> vols;
    std::vector<Date> expiries = m_expiryDates;
    std::vector<std::int32_t> types = m_optionTypes;
    std::vector<double> strikes = m_strikes;
    std::vector<double> premiums = m_premiums;
    // The raw volatilities are preferred, but only when there is one per raw quote.
    if (m_hasRawQuotes && m_usingImpVols && m_rawImpVols.size() == m_rawExpiryDates.size()) {
        vols = m_rawImpVols;
        if (m_assetClass == ASSET_EQUITY) {
            // The raw lists are taken together, so that entry i of each still describes the same
            // quote as volatility i.
            expiries = m_rawExpiryDates;
            types = m_rawOptionTypes;
            strikes = m_rawStrikes;
            premiums = m_rawPremiums;
        }
    } else if (m_usingImpVols && !m_impVols.empty()) {
        vols = m_impVols;
    } else {
        // Last resort: the implied volatilities kept in the model input.
        vols = m_input.impliedVols;
    }
    if (vols.empty())
        KEZ_FAIL_IN(where, "no implied volatility to shift: the LocalVol was built from premiums alone");
    // An absolute shift in volatility points: 0.20 with x = 0.01 becomes 0.21.
    for (double& v : vols) v += x;
    const Guesses guesses{m_lowerGuess, m_upperGuess};

    switch (m_assetClass) {
    case ASSET_EQUITY:
        return LocalVol(m_referenceDate, m_spot, expiries, types, strikes, premiums, *m_riskFreeRateCurve, m_dividend,
                        m_modelType, 6, "", m_calendar, m_dateAdjusterRule, m_spotDate, vols, m_miniStrikeSize, true,
                        m_useImpliedDividend, guesses);
    case ASSET_FUTURE:
        // A flat-rate object has an empty curve: it is rebuilt on its flat rate.
        if (m_useSingleRiskFreeRate)
            return LocalVol(m_referenceDate, expiries, types, strikes, premiums, m_riskFreeRate, m_forwardCurve,
                            m_modelType, 6, "", m_calendar, m_dateAdjusterRule, m_spotDate, vols, m_miniStrikeSize,
                            true, Guesses());
        return LocalVol(m_referenceDate, expiries, types, strikes, premiums, *m_riskFreeRateCurve, m_forwardCurve,
                        m_modelType, 6, "", m_calendar, m_dateAdjusterRule, m_spotDate, vols, m_miniStrikeSize, true,
                        Guesses());
    case ASSET_FOREX: {
        // The kept premiums are already per unit of the pair's price: not adjusted again.
        LocalVol rebuilt(m_referenceDate, m_spot, expiries, types, strikes, premiums, false, m_riskFreeRateCurve,
                         m_underlyingCurve, m_fxForwardPointsCurve, m_calculatedTarget, m_modelType, 6, "",
                         m_calendar, m_dateAdjusterRule, m_spotDate, vols, m_miniStrikeSize, true, guesses);
        // The rebuild was told not to adjust the premiums, so the source's flag is put back by
        // hand for the copy to report the same convention.
        rebuilt.m_premiumAdjusted = m_premiumAdjusted;
        return rebuilt;
    }
    default: KEZ_FAIL_IN(where, "the LocalVol holds no quotes to rebuild from (asset class ", m_assetClass, ")");
    }
}

// ---- FX surface ----

namespace {

// Finds the option type in a delta label, in either case. P is looked for before C, so a label
// with both is a put. A label with neither, such as ATM, goes by the strike: below the forward a
// put, at or above it a call.
std::int32_t optionTypeOfText(const std::string& text, double strike, double forward) {
    std::string upper;
    // toupper is undefined for negative values other than EOF, which a plain char outside ASCII
    // can be; hence the cast to unsigned char.
    for (char c : text) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper.find('P') != std::string::npos) return 1;
    if (upper.find('C') != std::string::npos) return 0;
    return strike < forward ? 1 : 0;
}

// The surface holds its curves as const while the constructor wants curves it may keep as
// non-const, so each is copied. The text names the missing curve in the error.
template <typename Curve>
boost::shared_ptr<Curve> copyOf(const boost::shared_ptr<const Curve>& curve, const char* what) {
    if (!curve) KEZ_FAIL_IN("kez::LocalVol::LocalVol", "the FX volatility surface has no ", what);
    return boost::make_shared<Curve>(*curve);
}

} // namespace

// Lists one quote per expiry and delta label, expiry by expiry: 3 expiries and 5 labels give 15
// entries in each of the four parallel vectors. Without labels from the caller the surface's own
// are used.
FXQuoteRecord LocalVol::BuildInputFromFXVolSurface(const FXVolSurface& surface, bool optionTypeByStrike,
                                                   std::vector<std::string> deltaStrings) {
    static constexpr const char* where = "kez::LocalVol::BuildInputFromFXVolSurface";
    if (deltaStrings.empty()) deltaStrings = surface.m_deltaStrings;
    if (deltaStrings.empty()) KEZ_FAIL_IN(where, "BuildInputFromFXVolSurface: deltaStrings is empty");
    if (surface.m_expiryDates.empty())
        KEZ_FAIL_IN(where, "BuildInputFromFXVolSurface: FXVolSurface has no expiry dates");
    FXQuoteRecord record;
    for (const Date& expiry : surface.m_expiryDates) {
        // One forward per expiry serves the strike, the volatility and the option type, which
        // keeps the three consistent.
        const double F = surface.GetForward(expiry, false, false);
        for (const std::string& text : deltaStrings) {
            const double K = surface.GetStrike(text, expiry, F);
            const double vol = surface.GetVolatility(K, expiry, F, {});
            record.expiryDates.push_back(expiry);
            record.optionTypes.push_back(optionTypeByStrike ? (K < F ? 1 : 0) : optionTypeOfText(text, K, F));
            record.strikes.push_back(K);
            record.volatilities.push_back(vol);
        }
    }
    return record;
}

// The record is built once and passed on whole, because the constructor below reads its expiries,
// types, strikes and volatilities as separate arguments.
LocalVol::LocalVol(const FXVolSurface& surface, std::int32_t modelType, std::int32_t logLevel,
                   std::string traceFileName, std::int32_t miniStrikeSize, bool optionTypeByStrike,
                   std::vector<std::string> deltaStrings, Guesses guesses)
    : LocalVol(surface, BuildInputFromFXVolSurface(surface, optionTypeByStrike, std::move(deltaStrings)), modelType,
               logLevel, std::move(traceFileName), miniStrikeSize, std::move(guesses)) {}

// The surface quotes volatilities, not prices: the premiums are passed as zeros, one per strike to
// keep the lengths equal, and the quotes are carried by the volatilities of the record.
LocalVol::LocalVol(const FXVolSurface& surface, const FXQuoteRecord& record, std::int32_t modelType,
                   std::int32_t logLevel, std::string traceFileName, std::int32_t miniStrikeSize, Guesses guesses)
    : LocalVol(surface.m_referenceDate, surface.m_spot, record.expiryDates, record.optionTypes, record.strikes,
               std::vector<double>(record.strikes.size(), 0.0), surface.m_premiumAdjusted,
               copyOf(surface.m_domesticRateCurve, "domestic curve"),
               copyOf(surface.m_foreignRateCurve, "foreign curve"),
               copyOf(surface.m_fxForwardPointsCurve, "forward-points curve"), surface.m_calculatedTarget,
               modelType, logLevel, std::move(traceFileName), surface.m_calendar, surface.m_dateAdjusterRule,
               surface.m_spotDate, record.volatilities, miniStrikeSize, true, std::move(guesses)) {}

} // namespace kez
