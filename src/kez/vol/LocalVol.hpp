#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVolModel.hpp"

namespace kez {

class YieldCurve;
class FXForwardPointsCurve;
class FXVolSurface;

// Quotes sampled from an FX volatility surface: one entry per quote in each vector, expiry first.
struct FXQuoteRecord {
    std::vector<Date> expiryDates;
    std::vector<std::int32_t> optionTypes;  // 0 call, 1 put
    std::vector<double> strikes;
    std::vector<double> volatilities;
};

// A calibrated local-volatility model of one underlying (asset class 1 Forex, 2 Equity, 3 Future)
// with the quotes, rates, curves and dates it was built from. Every constructor from quotes cleans
// them, prepares the model input and calibrates (model type 3 Heston, 4 Dupire, 5 DupireNLSF);
// afterwards the object is only read. Copies share the model and the curves.
class LocalVol {
public:
    using Guesses = std::pair<std::vector<double>, std::vector<double>>;

    // An empty object: only a target of assignment; its queries raise.
    LocalVol();
    // Future on a forward curve, rates from a risk-free curve.
    LocalVol(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
             std::vector<double> strikes, std::vector<double> premiums, const YieldCurve& riskFreeRateCurve,
             ForwardCurve forwardCurve, std::int32_t modelType, std::int32_t logLevel, std::string traceFileName,
             Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
             std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses);
    // Future on a forward curve with one flat continuously compounded risk-free rate.
    LocalVol(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes,
             std::vector<double> strikes, std::vector<double> premiums, double riskFreeRate,
             ForwardCurve forwardCurve, std::int32_t modelType, std::int32_t logLevel, std::string traceFileName,
             Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
             std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses);
    // Equity with a flat dividend yield, or (useImpliedDividend) dividends implied by call/put pairs.
    LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
             std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
             const YieldCurve& riskFreeRateCurve, double dividend, std::int32_t modelType, std::int32_t logLevel,
             std::string traceFileName, Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate,
             std::vector<double> impVols, std::int32_t miniStrikeSize, bool usingImpVols, bool useImpliedDividend,
             Guesses guesses);
    // Forex on shared curves. calculatedTarget: 1 forward points from the two curves, 2 foreign
    // curve implied from the points and the domestic curve, 3 domestic curve implied from the points
    // and the foreign curve. premiumAdjusted premiums are per unit of spot.
    LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
             std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
             bool premiumAdjusted, const boost::shared_ptr<YieldCurve>& domesticCurve,
             const boost::shared_ptr<YieldCurve>& foreignCurve,
             const boost::shared_ptr<FXForwardPointsCurve>& fxForwardPointsCurve, std::int32_t calculatedTarget,
             std::int32_t modelType, std::int32_t logLevel, std::string traceFileName, Calendar calendar,
             std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
             std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses);
    // Forex on copies of the given curves.
    LocalVol(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
             std::vector<std::int32_t> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
             bool premiumAdjusted, const YieldCurve& domesticCurve, const YieldCurve& foreignCurve,
             const FXForwardPointsCurve& fxForwardPointsCurve, std::int32_t calculatedTarget,
             std::int32_t modelType, std::int32_t logLevel, std::string traceFileName, Calendar calendar,
             std::int32_t dateAdjusterRule, const Date& spotDate, std::vector<double> impVols,
             std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses);
    // Given parameters, no calibration (Equity). A null spot date is the reference date + 2 days.
    LocalVol(const Date& referenceDate, double spot, ForwardCurve forwardCurve, const YieldCurve& riskFreeRateCurve,
             std::int32_t modelType, std::vector<double> parameters, double dividend, Calendar calendar,
             std::int32_t dateAdjusterRule, const Date& spotDate);
    // Forex, calibrated to quotes sampled from an FX surface (the surface is read, its curves copied).
    LocalVol(const FXVolSurface& surface, std::int32_t modelType, std::int32_t logLevel, std::string traceFileName,
             std::int32_t miniStrikeSize, bool optionTypeByStrike, std::vector<std::string> deltaStrings,
             Guesses guesses);
    LocalVol(const FXVolSurface& surface, const FXQuoteRecord& record, std::int32_t modelType,
             std::int32_t logLevel, std::string traceFileName, std::int32_t miniStrikeSize, Guesses guesses);

    LocalVol(const LocalVol&) = default;
    LocalVol& operator=(const LocalVol&) = default;
    LocalVol(LocalVol&&) = default;
    LocalVol& operator=(LocalVol&&) = default;
    ~LocalVol();

    // For each surface expiry and delta text (the surface's own when none are given): the strike
    // of the text at the forward and the smile volatility there. optionTypeByStrike: put below the
    // forward, call otherwise; else a text with "P" is a put, with "C" a call, and an at-the-money
    // text a put below the forward and a call otherwise.
    static FXQuoteRecord BuildInputFromFXVolSurface(const FXVolSurface& surface, bool optionTypeByStrike,
                                                    std::vector<std::string> deltaStrings);

    // ---- queries ----
    double GetSpot() const;
    double GetDividend() const;
    // isDeliveryDate false: the date is an expiry and its value date is used.
    double GetForward(const Date& date, bool isDeliveryDate) const;
    double GetRiskFreeRate(const Date& date, bool isDeliveryDate) const;
    double GetUnderlyingRate(const Date& date, bool isDeliveryDate) const;
    YieldCurve GetRiskFreeRateCurve() const;
    YieldCurve GetUnderlyingCurve() const;
    ForwardCurve GetImpliedForwardCurve() const;
    YieldCurve GetImpliedDividendCurve() const;
    bool UsingSingleRiskFreeRate() const { return m_useSingleRiskFreeRate; }
    bool UsingSingleUnderlyingRate() const { return m_useSingleUnderlyingRate; }
    // Local volatility at a strike and date (time by the object's day counter).
    double GetVolatility(double strike, const Date& date) const;
    // One row per date, one column per strike; empty lists mean the cleaned quotes'.
    std::vector<std::vector<double>> GetVolatility(std::vector<Date> dates, std::vector<double> strikes) const;
    std::vector<Date> ExpiryDates() const { return m_expiryDates; }
    // Distinct quote strikes, ascending.
    std::vector<double> Strikes() const;
    std::int32_t GetModelType() const { return m_modelType; }
    std::int32_t GetAssetClass() const { return m_assetClass; }
    std::string GetTraceFileName() const { return m_traceFileName; }
    std::vector<double> Parameters() const { return m_parameters; }
    // (lower, upper) bounds of the model's input.
    Guesses ParamRanges() const;
    Calendar GetCalendar() const { return m_calendar; }
    // The inputs a model rebuilt from shocked parameters takes over (scenario shocks).
    const ForwardCurve& GetForwardCurve() const { return m_forwardCurve; }
    std::int32_t GetDateAdjusterRule() const { return m_dateAdjusterRule; }
    const Date& GetReferenceDate() const { return m_referenceDate; }
    bool HasRiskFreeRateCurve() const { return static_cast<bool>(m_riskFreeRateCurve); }
    HestonPaths SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                              std::int32_t paths) const;
    // The same with a seed, for repeatable runs (Heston models only simulate).
    HestonPaths SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                              std::int32_t paths, std::uint32_t seed) const;

    // mode 0: parameters x (1 + shift); mode 1: parameters + shift (Heston: theta through its square
    // root, the square root of v0 directly); other modes: rebuilt from implied volatilities + shift.
    // The copy has its own model; this object is unchanged.
    LocalVol CreateBumped(double shift, std::int32_t mode) const;
    // A copy whose model answers from the given list in the form Parameters() gives (a Dupire
    // model's six coefficients first, its forwards after), on this object's quotes and forwards.
    LocalVol WithParameters(const std::vector<double>& parameters) const;
    // A copy on an underlying moved by factor, sticky in moneyness: spot, forwards, strikes and
    // premiums scale by factor, and the copy answers at (factor x K, T) what a model on the given
    // parameters (this object's form) answers at (K, T); a Heston model, homogeneous in the
    // underlying, keeps them as given. A Forex copy reads a scaled copy of the forward-points curve
    // (spot and points times factor) and keeps its rates.
    LocalVol WithScaledUnderlying(double factor, const std::vector<double>& parameters) const;
    // A copy on other curves, its parameters kept (a null curve leaves this object's): the risk-free
    // curve takes the place of this object's (or of its flat rate), for Forex the domestic one, and
    // what the object implies from it follows (kind 1: the forward points from the two curves; kind
    // 2: the foreign curve from the points); a domestic curve implied by the points (kind 3) is no
    // input and stays. A Future or Equity object takes the forward curve. The model input is read
    // again on the new curves.
    LocalVol WithCurves(const boost::shared_ptr<YieldCurve>& riskFreeCurve,
                        const boost::shared_ptr<ForwardCurve>& forwardCurve) const;

    // The spot at which Black-Scholes prices at the quotes' implied volatilities best match their
    // premiums (Nelder-Mead within [0.5, 2] x the forward two days after the first kept expiry).
    double ImpliedSpot(std::vector<double> premiums, std::vector<Date> expiryDates,
                       std::vector<std::int32_t> optionTypes, std::vector<double> strikes,
                       std::vector<double> impVols) const;

    // Read access for tests and callers that need the pieces.
    const LocalVolInput& GetInput() const { return m_input; }
    const std::shared_ptr<const LocalVolModel>& GetModel() const { return m_model; }
    const std::vector<double>& GetPremiums() const { return m_premiums; }
    const std::vector<double>& GetImpVols() const { return m_impVols; }
    const std::vector<double>& GetMaturities() const { return m_maturities; }
    const std::vector<Date>& GetDeliveryDates() const { return m_deliveryDates; }
    const DayCounter& GetDayCounter() const { return m_dayCounter; }
    const Date& GetSpotDate() const { return m_spotDate; }

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    void DataClean(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes, std::vector<double> strikes,
                   std::vector<double> premiums, std::vector<double> impVols);
    // repricePremiums false keeps the premiums as they stand (a model rebuilt from its stored form).
    void PrepareCalibrationInput(std::vector<double> riskFreeRates, std::vector<double> underlyingRates,
                                 std::vector<double> forwards, bool repricePremiums = true);
    // The model input and the model itself rebuilt from the members a stored form sets (quotes,
    // rates, curves, parameters); the settings no stored form carries (calendar, date rule, forward
    // target, guesses) are kept. Nothing is calibrated: the model answers from m_parameters.
    void RebuildModelFromState();
    // The model input read again from the members (quotes, rates, curves), and a model of the same
    // kind on it answering from m_parameters; the premiums are kept. where names the caller in errors.
    void ReadModelInput(const char* where);
    void Calibration(std::int32_t modelType, std::int32_t logLevel, std::string traceName);
    void BuildImpliedDividend(const YieldCurve& riskFreeCurve);

    void setCommon(const Date& referenceDate, std::int32_t modelType, std::int32_t logLevel,
                   std::string traceFileName, Calendar calendar, std::int32_t dateAdjusterRule, const Date& spotDate,
                   std::int32_t miniStrikeSize, bool usingImpVols, Guesses guesses);
    void buildFuture(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes, std::vector<double> strikes,
                     std::vector<double> premiums, std::vector<double> impVols, bool implySpot);
    void buildForex(std::vector<Date> expiryDates, std::vector<std::int32_t> optionTypes, std::vector<double> strikes,
                    std::vector<double> premiums, std::vector<double> impVols,
                    const boost::shared_ptr<YieldCurve>& domesticCurve, const boost::shared_ptr<YieldCurve>& foreignCurve,
                    const boost::shared_ptr<FXForwardPointsCurve>& fxForwardPointsCurve);
    Date valueDate(const Date& date) const;
    double curveRate(const YieldCurve& curve, const Date& date) const;
    double timeTo(const Date& date) const { return m_dayCounter.YearFraction(m_referenceDate, date); }
    const LocalVolModel& model(const char* where) const;

    std::vector<double> m_parameters;
    std::vector<double> m_lowerGuess;
    std::vector<double> m_upperGuess;
    LocalVolInput m_input;
    std::shared_ptr<const LocalVolModel> m_model;
    Date m_referenceDate;
    std::vector<Date> m_expiryDates;
    std::vector<std::int32_t> m_optionTypes;
    std::vector<double> m_strikes;
    std::vector<double> m_premiums;
    bool m_premiumAdjusted = false;
    std::int32_t m_calculatedTarget = 1;
    std::vector<double> m_impVols;
    bool m_usingImpVols = false;
    std::int32_t m_miniStrikeSize = 0;
    std::vector<Date> m_rawExpiryDates;
    std::vector<std::int32_t> m_rawOptionTypes;
    std::vector<double> m_rawStrikes;
    std::vector<double> m_rawPremiums;
    std::vector<double> m_rawImpVols;
    bool m_hasRawQuotes = false;
    boost::shared_ptr<YieldCurve> m_riskFreeRateCurve;
    boost::shared_ptr<YieldCurve> m_underlyingCurve;
    boost::shared_ptr<FXForwardPointsCurve> m_fxForwardPointsCurve;
    bool m_useSingleRiskFreeRate = false;
    bool m_useSingleUnderlyingRate = false;
    double m_riskFreeRate = 0.0;
    double m_underlyingRate = 0.0;
    Calendar m_calendar;
    std::int32_t m_dateAdjusterRule = 0;
    std::int32_t m_modelType = 0;
    std::int32_t m_logLevel = 0;
    std::string m_traceFileName;
    ForwardCurve m_forwardCurve;
    Date m_spotDate;
    std::vector<double> m_maturities;
    std::vector<double> m_deliveryTimes;
    double m_dividend = 0.0;
    double m_spot = 0.0;
    std::int32_t m_assetClass = 0;
    std::vector<Date> m_deliveryDates;
    DayCounter m_dayCounter;
    bool m_useImpliedDividend = false;
    boost::shared_ptr<ForwardCurve> m_impliedForwardCurve;
    boost::shared_ptr<YieldCurve> m_impliedDividendCurve;
};

} // namespace kez
