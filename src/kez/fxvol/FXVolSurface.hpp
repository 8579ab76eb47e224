#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/fxvol/FXSmileCache.hpp"
#include "kez/fxvol/SimpleObjectInterface.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class YieldCurve;
class FXForwardPointsCurve;
class VolatilitySurfaceAdapter;

// The working values of the last strike search (rates, forwards, spots, times, expiry, side and the
// nearest pillar's conventions); the strike lookup fills and reads them.
struct StrikeSolverState {
    double foreignRate = 0.0;
    double domesticRate = 0.0;
    double forward = 0.0;
    double forwardForStrike = 0.0;
    double forwardForDelta = 0.0;
    double spot = 0.0;
    double spotForDelta = 0.0;
    double expiryTime = 0.0;
    double deliveryTime = 0.0;
    Date expiry;
    std::int32_t side = 0;
    std::int32_t deltaType = 0;
    std::int32_t atmVolType = 0;
};

// The one-sided, delta-quoted FX volatility surface of one currency pair.
//
// Quote matrices (`XMatrix`) hold one column per delta string (one value per pillar): column(i)
// is the quote row of m_deltaStrings[i], cols() counts the delta strings, rows() the pillars. A
// surface is in one of three forms, fixed by its constructor: quote form (delta quotes, smile code
// below 10), engine form (delta quotes, smile code 10 or more: the smile engine behind the quote
// adapter answers rates, forwards and ATM volatilities) and strike form (strike grids).
//
// The curves are the surface's own copies, immutable behind shared pointers: copies of the surface
// share them, and the setters install new copies. Copies also share the (immutable) adapter of an
// engine-form surface; the smile caches start empty in a copy.
class FXVolSurface : public virtual SimpleObjectInterface {
public:
    // Which side of the spot/forward/rates triangle is derived from the others.
    enum CalculatedTarget : std::int32_t { TargetFXForward = 1, TargetCCY1 = 2, TargetCCY2 = 3 };

    FXVolSurface();
    // Market quotes in call/put or risk-reversal/butterfly notation; one delta type and one ATM
    // convention (ATM forward when isATMFwd, else delta-neutral straddle) for every tenor. A null
    // spot date is derived from the calendar. timeInterpolation is handed to the smile engine in
    // engine form (smileInterp 10 and above) and kept for rebuilds.
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                 const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                 const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve, const Calendar& calendar,
                 std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                 const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                 const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair,
                 std::int32_t timeInterpolation);
    // Per-pillar conventions; never builds the smile engine. The spot date is kept as given (a
    // null one is derived from the calendar while the quotes are read).
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                 const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                 const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                 const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve, const Calendar& calendar,
                 std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                 const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, const Date& spotDate,
                 std::int32_t calculatedTarget, const std::string& pair);
    // Per-pillar conventions with one put and one call wing ratio for every tenor (0 takes the
    // defaults 3.7 and 2.2).
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                 const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                 const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                 double putWingRatio, double callWingRatio, bool premiumAdjusted, const YieldCurve& foreignRateCurve,
                 const YieldCurve& domesticRateCurve, const Calendar& calendar, std::int32_t dateAdjusterRule,
                 std::int32_t smileInterp, const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                 std::int32_t calculatedTarget, const std::string& pair);
    // The same with wing ratios per tenor, stored as given (checked when they are read).
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                 const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                 const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                 const std::vector<double>& putWingRatios, const std::vector<double>& callWingRatios,
                 bool premiumAdjusted, const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                 const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                 const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                 std::int32_t calculatedTarget, const std::string& pair);
    // Strike grids by expiry date; each delivery date is the spot date of its expiry.
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Date>& maturityDates,
                 const std::vector<std::string>& deltaStrings, const XMatrix& strikes, const XMatrix& volatilities,
                 const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve, const Calendar& calendar,
                 std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                 const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                 const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair);
    // Strike grids by tenor.
    FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                 const std::vector<std::string>& deltaStrings, const XMatrix& strikes, const XMatrix& volatilities,
                 const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve, const Calendar& calendar,
                 std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                 const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                 const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair);

    // Copies every member and shares the adapter; the smile caches and the solver state start empty.
    FXVolSurface(const FXVolSurface& other);
    FXVolSurface& operator=(FXVolSurface&& other) noexcept;
    FXVolSurface& operator=(const FXVolSurface&) = delete;
    ~FXVolSurface() override;

    const std::type_info& GetTypeInfo() const override;
    std::string GetTypeName() const override;
    virtual boost::shared_ptr<FXVolSurface> Clone() const;

    // ---- quote texts and pillar conventions -------------------------------------------------
    // (put flag, signed delta) of a call/put text: "25P" (1, -0.25), "25C" (0, 0.25), "ATM" (0, 0);
    // every "D" is ignored. Anything else raises "Delta string wrong format!".
    static std::pair<std::int32_t, double> DeltaStringToValue(const std::string& text);
    // The call/put normalisation of a quote text (no "D"; CALL, CAL, PUT, ATMM to C, C, P, ATM).
    static std::string NormaliseDeltaString(const std::string& text);
    void CheckParameters() const;
    // Brings the surface's own quote texts into call/put notation and values them.
    void processDeltaStrings();
    void processWingRatios();
    void SetWingRatio(double value, bool isCall);
    void SetWingRatios(const std::vector<double>& ratios, bool isCall);
    double findClosestWingRatio(const Date& expiry, bool isCall);
    std::int32_t findClosestATMVolType(const Date& expiry) const;
    std::int32_t findClosestDeltaType(const Date& expiry) const;
    static std::string ExpiryKey(const Date& expiry);
    bool HasSmileParams(const std::string& key) const;
    bool HasSmileInterpolation(const std::string& key) const;
    double CachedStrike(const std::string& deltaString, const Date& expiry) const;

    // ---- smile between pillars --------------------------------------------------------------
    // The smile (one volatility per row) at each target day between the pillars: the ATM row in
    // total variance over weighted days, the other rows linear in day x volatility. Volatilities
    // are pillar-major (vols[p][row]); day offsets count from the reference serial. atmRow < 0
    // takes the middle row (rows - 1) / 2. Returns -1 and writes nothing when a target lies
    // outside the pillars. The day weights override the rule for single days (keyed by offset
    // from the reference date) and are emptied on return.
    std::int32_t InterpolateSmileByTime(std::int32_t referenceSerial, const std::vector<std::int32_t>& pillarDays,
                                        const std::vector<std::vector<double>>& vols,
                                        const std::vector<std::int32_t>& targetDays, double businessDayWeight,
                                        double weekendWeight, double holidayWeight,
                                        std::map<std::int32_t, double>& dayWeights,
                                        std::vector<std::vector<double>>& result, std::int32_t atmRow = -1) const;
    // Every row's volatility at an expiry between the first and the last pillar (inclusive); the
    // row whose delta is 0 is the one interpolated in variance. Event dates weigh their own day.
    std::vector<double> interpolateVolsInTime(const Date& expiry, double businessDayWeight, double weekendWeight,
                                              double holidayWeight,
                                              const std::map<Date, double>& eventWeights) const;

    // ---- rates, forwards and ATM ------------------------------------------------------------
    double GetDomesticRate(const Date& date, bool isDeliveryDate, bool fromCurve) const;
    double GetForeignRate(const Date& date, bool isDeliveryDate, bool fromCurve) const;
    double GetCurveDomesticRate(const Date& date, bool isDeliveryDate) const;
    double GetCurveForeignRate(const Date& date, bool isDeliveryDate) const;
    double GetForward(const Date& date, bool isDeliveryDate, bool fromCurve) const;
    double GetCurveForward(const Date& date, bool isDeliveryDate) const;
    double GetForwardPoint(const Date& date, bool isDeliveryDate, bool fromCurve) const;
    double GetCurveForwardPoint(const Date& date, bool isDeliveryDate) const;
    double GetATMVol(const Date& expiry) const;
    std::vector<double> GetParams(const Date& expiry) const;

    // ---- volatility and strike lookups (FXVolSurfaceLookup.cpp) ---------------------------------
    // Safe for concurrent callers: the smiles built are kept per expiry and working forward under
    // the cache's lock, and every strike search keeps its state to itself.
    //
    // The volatility at a strike for an expiry under the surface's smile model (floored at 1e-6;
    // a NaN strike gives NaN). A forward of 0 or NaN means the surface's own; overrides replace
    // the quotes "ATM", "25RR", "25BF", "10RR", "10BF" for this call (ten or more are ignored).
    double GetVolatility(double strike, const Date& expiry, double forward) const;
    double GetVolatility(double strike, const Date& expiry, double forward,
                         const std::map<std::string, double>& overrides) const;
    // The volatility of a quote label: a call/put label at its strike, or a risk reversal or
    // butterfly ("25RR", "RR25", "BF 10") recomputed from the smile.
    double GetVolatility(const std::string& label, const Date& expiry, double forward,
                         const std::map<std::string, double>& overrides) const;
    double GetVolatility(const std::string& label, const Date& expiry, double forward) const;
    // The strike of a call/put label for an expiry (forward 0 or NaN: the surface's own).
    double GetStrike(const std::string& label, const Date& expiry, double forward) const;
    // The strike of a label for a tenor: the quoted volatility's strike for a quoted pair.
    double GetStrike(const std::string& label, const Period& tenor) const;
    // The market quotes of the smile at an expiry ("ATM", "25RR", "25BF", "10RR", "10BF", those
    // whose rows the surface has).
    std::map<std::string, double> SmileParametersAt(const Date& expiry) const;
    std::map<std::string, double> smileQuotesAtExpiry(const Date& expiry) const;
    std::map<std::string, double> smileQuotesFromVols(const std::vector<double>& rowVols) const;
    std::vector<double> applyQuoteOverrides(std::vector<double> rowVols,
                                            const std::map<std::string, double>& overrides) const;
    static double wingVolatility(const std::vector<double>& deltas, const std::vector<double>& vols, double ratio,
                                 bool callSide);
    // ("RR" or "BF", number) of a risk-reversal or butterfly label; ("", NaN) when there is none.
    static std::pair<std::string, double> parseQuoteNotation(const std::string& label);
    // The smiles kept by the lookups.
    const FXSmileCache& SmileCache() const { return m_lookupCache; }

    // ---- setters (each resets the caches; an engine-form surface rebuilds its engine first) ---
    void SetDomesticRateCurve(const YieldCurve& curve);
    void SetForeignRateCurve(const YieldCurve& curve);
    void SetFXForwardPointsCurve(const FXForwardPointsCurve& curve);
    void SetVolatilities(const XMatrix& volatilities);

    const YieldCurve& DomesticRateCurve() const { return *m_domesticRateCurve; }
    const YieldCurve& ForeignRateCurve() const { return *m_foreignRateCurve; }
    const FXForwardPointsCurve& ForwardPointsCurve() const { return *m_fxForwardPointsCurve; }
    bool IsEngineForm() const { return static_cast<bool>(m_adapter); }
    const boost::shared_ptr<const VolatilitySurfaceAdapter>& Adapter() const { return m_adapter; }

    boost::shared_ptr<const VolatilitySurfaceAdapter> m_adapter;
    Currency m_baseCurrency;
    Currency m_termCurrency;
    std::int32_t m_calculatedTarget = 0;
    bool m_smileCached = false;
    std::map<std::string, std::vector<double>> m_smileParams;
    std::map<std::string, Interpolation<double, double, double>> m_smileInterpolators;
    std::map<std::string, std::map<Date, double>> m_strikeCache;
    std::vector<Date> m_expiryDates;
    std::vector<Date> m_deliveryDates;
    std::vector<double> m_expiryTimes;
    std::vector<double> m_deliveryTimes;
    std::vector<std::string> m_deltaStrings;
    std::vector<double> m_putWingRatios;
    std::vector<double> m_callWingRatios;
    Date m_referenceDate;
    Date m_spotDate;
    double m_spot = 0.0;
    std::vector<Period> m_tenors;
    std::vector<double> m_deltas;
    XMatrix m_strikes;
    bool m_strikeSurface = false;
    XMatrix m_volatilities;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    std::int32_t m_dateAdjusterRule = 0;
    std::vector<std::int32_t> m_phi;
    std::vector<std::int32_t> m_deltaTypes;
    std::vector<std::int32_t> m_atmVolTypes;
    bool m_premiumAdjusted = false;
    std::string m_pair;
    std::int32_t m_smileInterp = 0;
    boost::shared_ptr<const YieldCurve> m_foreignRateCurve;
    boost::shared_ptr<const YieldCurve> m_domesticRateCurve;
    boost::shared_ptr<const FXForwardPointsCurve> m_fxForwardPointsCurve;
    StrikeSolverState m_solverState;
    // The adapter's own arguments besides the members above, so that a setter can rebuild it.
    std::int32_t m_engineDeltaType = 0;
    bool m_engineATMFwd = false;
    std::int32_t m_engineTimeInterpolation = 0;
    Date m_engineSpotDate;
    // The smiles the lookups built; emptied with the other caches.
    mutable FXSmileCache m_lookupCache;
    // forwardPointsFactor of the pair, resolved once (the currencies never change).
    double m_pairPointsFactor = 10000.0;

private:
    void resetCaches();
    void clearSolverState();
    // Members shared by the quote constructors (step 1 of every quote form).
    void storeCommon(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                     const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                     const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve, const Calendar& calendar,
                     std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                     const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted,
                     std::int32_t calculatedTarget, const std::string& pair);
    void buildPerPillar(const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes);
    void tenorDates();
    void buildStrikeForm(const XMatrix& strikes, std::int32_t deltaType, bool isATMFwd, bool fromDates);
    boost::shared_ptr<const VolatilitySurfaceAdapter> makeAdapter(const XMatrix& volatilities,
                                                                  const YieldCurve& foreignRateCurve,
                                                                  const YieldCurve& domesticRateCurve) const;
    // The working date of a query: the date itself, or its spot date when it is not a delivery date.
    Date workingDate(const Date& date, bool isDeliveryDate) const;
    // The same, moved to the day after the reference date when it is not after it.
    Date rateDate(const Date& date, bool isDeliveryDate) const;
    double curveRate(const YieldCurve& curve, const Date& date) const;
    double pointsScale() const;
    // Index of the first row with delta 0, or -1.
    std::int32_t atmRowIndex() const;
    // The ATM volatility at a day offset between two pillars, in variance over weighted days.
    // ---- lookups (FXVolSurfaceLookup.cpp) ----
    using Working = FXSmileWorking;
    struct StrikeSearch;
    Working working(const Date& expiry, double forward) const;
    std::vector<double> rowVolsAt(const Date& expiry, double T) const;
    // The smile of the working quantities (null when a point is not a number).
    std::shared_ptr<const FXSmile> buildSmile(const Working& w, const std::map<std::string, double>* overrides) const;
    // Whether the expiry lies before the first pillar or after the last, its rows continued in time.
    bool outsidePillars(const Date& expiry) const;
    // Refuses delta nodes whose strikes do not rise from the puts through the ATM to the calls.
    void checkNodeOrder(const Working& w, const std::vector<double>& deltas, const std::vector<std::int32_t>& sides,
                        const std::vector<double>& strikes) const;
    // The kept smile of the expiry and forward argument, built and kept when missing.
    std::shared_ptr<const FXSmile> smileFor(const Date& expiry, double forward) const;
    static double evaluateSmile(const FXSmile& smile, double strike);
    double solveStrike(const std::string& label, double delta, std::int32_t phi, const FXSmile& smile, double M,
                       bool secantFallback) const;
    double atmStrike(const Working& w, double M) const;
    double engineStrike(const std::string& label, const Date& expiry, const Date& delivery, double forward) const;
    double atmBetweenPillars(std::int32_t referenceSerial, std::int32_t t, std::int32_t t1, std::int32_t t2,
                             double vol1, double vol2,
                             double businessDayWeight, double weekendWeight, double holidayWeight,
                             const std::map<std::int32_t, double>& dayWeights) const;
};

} // namespace kez
