#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

class Date;
class YieldCurve;

// Delta-quoted FX smile engine. Built once from per-expiry quotes (ATM volatility, 25- and
// 10-delta risk reversals and butterflies, optional 5- and 2-delta wings), the spot and the two
// rates, it turns every expiry into a table of smile pillars (strike, forward put delta and
// volatility) with spline tables on both axes, and afterwards answers volatility, forward and
// rate queries at any date. A built engine never changes: queries are const and may run from
// several threads at once; products copy it by value.
//
// Codes: surface type 0 variance on log-moneyness, 1 original, 2 forward-delta natural spline,
// 3 modified, 4 forward-delta implicit spline, 5 strike natural spline, 6 and 7 the inverted forms
// of 0 and 5, 8 and 9 the extended-wing forms of 5 and 0, 10 log-moneyness with wing ratios.
// Interest-rate type 1 deposit rates (full form only), 2 continuous zero rates, 3 discount factors.
// ATM type 1 delta-neutral straddle, 2 ATM forward, 3 ATM spot. Delta type 0 spot, 1 forward.
// Butterfly type 1 market strangle, 2 smile strangle. Time interpolation 1 linear in volatility,
// 2 linear in total variance, 4 spline in total variance, 5 variance per pillar with a smile spline
// at the date, any other value spline in volatility across 8 expiries.
// Query codes: callPut 1 call, anything else put; kind 1 delta, 2 strike; timeBasis 1 calendar
// pillar times, else weekday times; splineFlag 1 linear smiles, else cubic.
class VolatilitySurface : public virtual ObjectInterface {
public:
    VolatilitySurface();

    // Quote form: rates are zero rates (type 2) or discount factors to delivery (type 3).
    VolatilitySurface(std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall,
                      bool unadjustedDeltas, std::int32_t interestRateType, std::int32_t surfaceType,
                      std::int32_t timeInterpolation, std::vector<std::int32_t> expiryDates,
                      std::vector<std::int32_t> deliveryDates, std::vector<double> atmVols,
                      std::vector<double> fly25, std::vector<double> fly10, std::vector<double> riskReversal25,
                      std::vector<double> riskReversal10, std::vector<double> domesticRates,
                      std::vector<double> foreignRates, std::vector<std::int32_t> deltaTypes,
                      std::vector<std::int32_t> atmVolTypes, std::vector<std::int32_t> butterflyTypes,
                      std::vector<double> callWingRatios, std::vector<double> putWingRatios,
                      std::vector<double> shortDateDays, std::vector<double> shortDateWeights);

    // The quote form with date objects; the arguments are copied.
    VolatilitySurface(const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall,
                      bool unadjustedDeltas, std::int32_t interestRateType, std::int32_t surfaceType,
                      std::int32_t timeInterpolation, const std::vector<std::int32_t>& expiryDates,
                      const std::vector<std::int32_t>& deliveryDates, const std::vector<double>& atmVols,
                      const std::vector<double>& fly25, const std::vector<double>& fly10,
                      const std::vector<double>& riskReversal25, const std::vector<double>& riskReversal10,
                      const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
                      const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                      const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
                      const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
                      const std::vector<double>& shortDateWeights);

    // Curve form: the rates are the curves' continuous zero rates at each expiry date.
    VolatilitySurface(const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall,
                      bool unadjustedDeltas, std::int32_t interestRateType, std::int32_t surfaceType,
                      std::int32_t timeInterpolation, const std::vector<Date>& expiryDates,
                      const std::vector<Date>& deliveryDates, const std::vector<double>& atmVols,
                      const std::vector<double>& fly25, const std::vector<double>& fly10,
                      const std::vector<double>& riskReversal25, const std::vector<double>& riskReversal10,
                      const YieldCurve& domesticCurve, const YieldCurve& foreignCurve,
                      const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                      const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
                      const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
                      const std::vector<double>& shortDateWeights);

    // Full form: explicit wing extrapolation flags, optional 5- and 2-delta quotes and deposit day
    // counts (empty, or domestic then foreign). Failures other than plain texts become
    // "VolatilitySurface: error in constructor 2".
    VolatilitySurface(std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall,
                      bool unadjustedDeltas, bool extrapolateTo5Delta, bool extrapolateTo1Delta,
                      std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
                      std::vector<std::int32_t> expiryDates, std::vector<std::int32_t> deliveryDates,
                      std::vector<double> atmVols, std::vector<double> fly25, std::vector<double> fly10,
                      std::vector<double> riskReversal25, std::vector<double> riskReversal10,
                      std::vector<double> domesticRates, std::vector<double> foreignRates,
                      std::vector<std::int32_t> deltaTypes, std::vector<std::int32_t> atmVolTypes,
                      std::vector<std::int32_t> butterflyTypes, std::vector<double> fly5, std::vector<double> fly2,
                      std::vector<double> riskReversal5, std::vector<double> riskReversal2,
                      std::vector<std::int32_t> dayCounts);

    VolatilitySurface(const VolatilitySurface&) = default;
    VolatilitySurface& operator=(const VolatilitySurface&) = default;
    ~VolatilitySurface() override;

    const std::type_info& GetTypeInfo() const override;

    // Input checks shared by the constructors; throws plain texts, first failure wins.
    static void checkParameters(std::int32_t referenceDate, std::int32_t spotDate, double spot,
                                const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
                                const std::vector<std::int32_t>& expiryDates,
                                const std::vector<std::int32_t>& deliveryDates, const std::vector<double>& atmVols,
                                const std::vector<double>& fly25, const std::vector<double>& riskReversal25,
                                const std::vector<double>& fly10, const std::vector<double>& riskReversal10,
                                const std::vector<double>& fly5, const std::vector<double>& riskReversal5,
                                const std::vector<double>& fly2, const std::vector<double>& riskReversal2,
                                bool extrapolateTo5Delta);

    // --- Queries --------------------------------------------------------------------------------

    // Volatility at a delta (kind 1) or strike (kind 2) for an expiry date; the delivery date comes
    // from DeliveryDate. forwardDeltaCode 1: the delta is a forward delta, otherwise a spot delta.
    double GetVolatility(double x, std::int32_t date, std::int32_t kind, std::int32_t callPut = 1,
                         std::int32_t timeBasis = 1, std::int32_t splineFlag = 2,
                         std::int32_t forwardDeltaCode = 0) const;
    // The dispatch of GetVolatility with explicit dates: strike queries on delta-space smiles and
    // delta queries on strike-space smiles go through the solvers.
    double VolatilityByKind(std::int32_t callPut, std::int32_t kind, std::int32_t expiryDate,
                            std::int32_t deliveryDate, double x, std::int32_t timeBasis, std::int32_t splineFlag,
                            bool forwardDelta) const;
    // The smile read on the axis of `kind` without solving.
    double EvaluateVolatility(std::int32_t callPut, std::int32_t kind, std::int32_t expiryDate,
                              std::int32_t deliveryDate, double x, std::int32_t timeBasis, std::int32_t splineFlag,
                              bool forwardDelta) const;
    double VolatilityFromStrike(std::int32_t expiryDate, std::int32_t deliveryDate, double strike,
                                std::int32_t splineFlag) const;
    // ATM volatility at a date, interpolated between the quoted ATM volatilities.
    double ATMVolAtDate(std::int32_t date) const;
    // Forward for a time in years from the spot date.
    double GetForward(double t) const;
    double DomesticRate(double t) const;
    double ForeignRate(double t) const;
    // Zero rate or discount factor at a date, measured from the spot date.
    double InterpolateRate(std::int32_t date, bool foreign, bool discountFactor) const;
    // Per expiry: [expiry date, delivery date] and then its smile volatilities.
    std::vector<std::vector<double>> ViewVolatilities() const;
    // Delivery date of an expiry date, interpolated over the quoted expiries.
    std::int32_t DeliveryDate(std::int32_t expiryDate) const;

    // Strike whose delta under the smile equals `delta` (a positive magnitude).
    double solveStrikeFromDelta(std::int32_t callPut, std::int32_t expiryDate, std::int32_t deliveryDate, double delta,
                                std::int32_t timeBasis, std::int32_t splineFlag, bool forwardDelta,
                                double forward = 0.0) const;
    // Strike with a given forward delta at a fixed volatility.
    double BisectionSolveStrikeFromForwardDelta(std::int32_t callPut, double forwardDelta, double forward, double vol,
                                                double expiryTime, bool plainDelta) const;
    // Volatility at a strike on a delta-space smile.
    double solvePointsDeltaFromStrike(std::int32_t callPut, std::int32_t expiryDate, std::int32_t deliveryDate,
                                      double strike, std::int32_t timeBasis, std::int32_t splineFlag) const;

    // Replaces the 25- and 10-delta smile flies (one per expiry) and sets the smiles up again, as a
    // new engine from the same inputs with these flies would have them. For the fly fit's trial
    // engine, which no one else holds while it changes.
    void SetSmileFlies(const std::vector<double>& fly25, const std::vector<double>& fly10);

    // --- Read access --------------------------------------------------------------------------
    std::int32_t referenceDate() const { return m_referenceDate; }
    std::int32_t spotDate() const { return m_spotDate; }
    double spot() const { return m_spot; }
    std::int32_t expiryCount() const { return m_expiryCount; }
    std::int32_t surfaceType() const { return m_surfaceType; }
    std::int32_t timeInterpolation() const { return m_timeInterpolation; }
    std::int32_t pillarCount() const { return m_pillarCount; }
    bool inverted() const { return m_inverted; }
    bool extendedWings() const { return m_extendedWings; }
    bool implicitSplineEnds() const { return m_implicitSplineEnds; }
    bool unadjustedDeltas() const { return m_unadjustedDeltas; }
    const std::vector<std::int32_t>& expiryDates() const { return m_expiryDates; }
    const std::vector<std::int32_t>& deliveryDates() const { return m_deliveryDates; }
    const std::vector<double>& expiryTimes() const { return m_expiryTimes; }
    const std::vector<double>& expiryBusinessTimes() const { return m_expiryBusinessTimes; }
    const std::vector<double>& deliveryTimes() const { return m_deliveryTimes; }
    const std::vector<double>& domesticRates() const { return m_domesticRates; }
    const std::vector<double>& foreignRates() const { return m_foreignRates; }
    const std::vector<double>& forwards() const { return m_forwards; }
    const std::vector<double>& atmVols() const { return m_atmVols; }
    const std::vector<double>& atmStrikes() const { return m_atmStrikes; }
    const std::vector<double>& atmDeltas() const { return m_atmDeltas; }
    const std::vector<double>& fly25() const { return m_fly25; }
    const std::vector<double>& fly10() const { return m_fly10; }
    const std::vector<double>& fly5() const { return m_fly5; }
    const std::vector<double>& fly1() const { return m_fly1; }
    const std::vector<double>& riskReversal5() const { return m_riskReversal5; }
    const std::vector<double>& riskReversal1() const { return m_riskReversal1; }
    const std::vector<double>& putStrike25() const { return m_putStrike25; }
    const std::vector<double>& putStrike10() const { return m_putStrike10; }
    const std::vector<double>& callStrike25() const { return m_callStrike25; }
    const std::vector<double>& callStrike10() const { return m_callStrike10; }
    const std::vector<double>& shortDateTimes() const { return m_shortDateTimes; }
    const std::vector<double>& shortDateCumulativeWeights() const { return m_shortDateCumulativeWeights; }
    const std::vector<std::vector<double>>& smileValues() const { return m_smileValues; }
    const std::vector<std::vector<double>>& strikeAxis() const { return m_strikeAxis; }
    const std::vector<std::vector<double>>& deltaAxis() const { return m_deltaAxis; }
    std::int32_t domesticDayCount() const { return m_domesticDayCount; }
    std::int32_t foreignDayCount() const { return m_foreignDayCount; }

private:
    struct Inputs;
    void build(Inputs& in);
    void addExpiry(Inputs& in, std::size_t k);
    void atmPoint(double F, double rf, double rd, double vol, double T, double t, std::int32_t atmType,
                  std::int32_t deltaType);
    void convertButterflies(const Inputs& in, std::size_t k);
    void extrapolateWings(std::size_t k);
    void wingStrikes();
    void pillarTables();
    void checkPillars(const std::vector<double>& strikes, const std::vector<double>& deltas,
                      const std::vector<double>& values) const;
    void addExtendedWings();
    void invert();

    // Algorithms on the pillar rows.
    double smileValue(std::size_t row, bool deltaKind, double z, std::int32_t splineFlag) const;
    double rateAt(const std::vector<double>& rates, double t, bool discountFactor) const;
    double atmVolatilityAt(std::int32_t date) const;
    double pillarVarianceInterpolation(std::size_t k, bool deltaKind, double x, double t, double T, double A,
                                       double W, double w) const;
    // The 8 expiries around expiry k of the spline across expiries (fewer than 8: out of range).
    std::size_t firstOfEight(std::size_t k) const;
    // The natural spline through (expiry time, value) of the 8 expiries from `first`, at T.
    double splineAcrossExpiries(std::size_t first, double T, const double* values, bool totalVariance) const;
    std::size_t firstExpiryOnOrAfter(std::int32_t date) const;
    double forwardDelta(std::int32_t callPut, double K, double F, double vol, double T) const;
    double spotScale(std::size_t k) const;

    std::int32_t m_domesticDayCount = -1;
    std::int32_t m_foreignDayCount = -1;
    std::int32_t m_referenceDate = 0;
    std::int32_t m_spotDate = 0;
    std::int32_t m_expiryCount = 0;
    double m_spot = 0.0;
    std::vector<std::int32_t> m_expiryDates;
    std::vector<std::int32_t> m_expiryDays;
    std::vector<double> m_expiryTimes;
    std::vector<std::int32_t> m_expiryWeekdays;
    std::vector<double> m_expiryBusinessTimes;
    std::vector<std::int32_t> m_deliveryDates;
    std::vector<std::int32_t> m_deliveryDays;
    std::vector<double> m_deliveryTimes;
    std::vector<std::int32_t> m_deliveryWeekdays;
    std::vector<double> m_deliveryBusinessTimes;
    std::vector<double> m_domesticDiscountFactors;
    std::vector<double> m_foreignDiscountFactors;
    std::vector<double> m_domesticRates;
    std::vector<double> m_foreignRates;
    std::vector<double> m_forwards;
    std::vector<std::int32_t> m_riskReversalSigns;
    std::vector<double> m_atmVols;
    std::vector<double> m_atmStrikes;
    std::vector<double> m_atmDeltas;
    std::vector<double> m_fly25, m_fly10, m_fly5, m_fly2, m_fly1;
    std::vector<double> m_riskReversal25, m_riskReversal10, m_riskReversal5, m_riskReversal2, m_riskReversal1;
    std::vector<double> m_callVol25, m_callVol10, m_callVol5, m_callVol2, m_callVol1;
    std::vector<double> m_putVol25, m_putVol10, m_putVol5, m_putVol2, m_putVol1;
    std::vector<double> m_callStrike25, m_callStrike10, m_callStrike5, m_callStrike2, m_callStrike1;
    std::vector<double> m_putStrike25, m_putStrike10, m_putStrike5, m_putStrike2, m_putStrike1;
    std::vector<double> m_farCallVols, m_farPutVols;
    std::vector<double> m_farCallStrikes, m_farPutStrikes;
    std::vector<double> m_callWingRatios, m_putWingRatios;
    std::vector<double> m_shortDateTimes;
    std::vector<double> m_shortDateCumulativeWeights;
    std::int32_t m_pillarCount = 0;
    std::vector<std::vector<double>> m_smileValues;
    std::vector<std::vector<double>> m_strikeAxis;
    std::vector<std::vector<double>> m_deltaAxis;
    std::vector<std::vector<double>> m_strikeSecondDerivatives;
    std::vector<std::vector<double>> m_deltaSecondDerivatives;
    bool m_extrapolateTo5Delta = false;
    bool m_extrapolateTo1Delta = false;
    bool m_forwardDeltaAxis = true;
    std::vector<std::int32_t> m_deltaTypes;
    std::vector<std::int32_t> m_atmVolTypes;
    bool m_unadjustedDeltas = true;
    bool m_implicitSplineEnds = false;
    std::int32_t m_surfaceType = 0;
    std::int32_t m_timeInterpolation = 2;
    bool m_inverted = false;
    bool m_extendedWings = false;
    // The 5- and 1-delta wings were extrapolated from the 25- and 10-delta quotes.
    bool m_wingsExtrapolated = false;
};

} // namespace kez
