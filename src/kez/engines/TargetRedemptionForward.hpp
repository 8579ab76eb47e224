#pragma once

#include <string>
#include <vector>

#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/ImpliedStrikeTrace.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// Target-redemption forward on one level, priced by Monte Carlo over daily paths. At each fixing
// the holder gains faceValue x the favourable difference to the strike and loses leverage x the
// unfavourable one; the deal knocks out when the gains reach the target (payoff styles: 0 the
// knock-out fixing pays in full, 1 nothing, 2 only up to the target; a bonus is paid at knock-out).
// Times are years from valuation; the path uses the last fixing's rates and volatility.
class TargetRedemptionForward {
public:
    // Spot, strike, target and leverage must be > 0 and the five vectors of one length. Discounts are
    // exp(-accRate_i x settlement_i); maturity days are expiry_i x 365 truncated.
    TargetRedemptionForward(double spot, double strike, double target, double leverage, int buySell,
                            std::vector<double> expirys, std::vector<double> settlements,
                            std::vector<double> accRates, std::vector<double> undRates, std::vector<double> vols,
                            int payoffStyle, double faceValue, double bonusAmount, int numSimulation);
    // Schedule form: settlements every `frequency` from firstSettlementDate to expiryDate (those after
    // the reference date), fixings two business days before each; rates, volatilities and
    // discounts read from the surface (LoadMarketData). dateAdjuster is accepted and unused.
    TargetRedemptionForward(const Date& referenceDate, const Date& expiryDate, Frequency frequency, double spot,
                            double strike, double target, double leverage, int buySell, int payoffStyle,
                            double faceValue, double bonusAmount, Calendar calendar, VolatilitySurface volSurface,
                            const Date& prevSettlementDate, const Date& firstSettlementDate, int dateAdjuster,
                            bool endToEnd, bool longStub, bool endStub, DayCounter dayCounter, bool applyDayCount,
                            int numSimulation);
    virtual ~TargetRedemptionForward() = default;

    void GenerateSchedule(const Date& referenceDate, const Date& expiryDate, Frequency frequency,
                          const Calendar& calendar, const Date& prevSettlementDate, const Date& firstSettlementDate,
                          const DayCounter& dayCounter, bool endToEnd, bool longStub, bool endStub,
                          bool applyDayCount, DateAdjusterRule rule);
    // Accrual rates from the surface's domestic curve, underlying rates from its foreign curve, the
    // volatility at GetStrike() and fixing date, domestic discount factors to the settlement dates;
    // maturity days are the settlement dates' days after the reference date. A surface without pillars
    // leaves no discounts, so that pricing fails.
    void LoadMarketData();
    void RegenerateSchedule(const Date& referenceDate);
    Schedule FixingSchedule() const;
    Schedule SettlementSchedule() const;
    TargetRedemptionForward(const TargetRedemptionForward&) = delete;
    TargetRedemptionForward& operator=(const TargetRedemptionForward&) = delete;

    // Position value -buySell x mean path value. Run modes: -1 GPU when present else CPU threads;
    // 1 CPU threads; 2 GPU ("No GPU Installed!" without one); 3 the GPU kernel emulated on the CPU;
    // other values one thread. Fixing lists too long for the GPU record price on CPU threads.
    virtual double Price(int mode) const;
    virtual double GetStrike() const { return m_strike; }

    // The price with one input moved ("spot"/"forward", "volatility", "rd", "rf", "time"/"t"); the
    // product is left as it was, also when pricing fails. An unknown name is an Error.
    double PriceWithBump(const std::string& name, double x, int mode);
    double LastExpiryTime() const;

    // Finite-difference Greeks of the signed position price (see the source for the scalings).
    double Delta(bool subtractPriceOverSpot, int mode = 0);
    double ForwardDelta(bool subtractPriceOverSpot, int mode = 0);
    double Gamma(bool timesSpot, int mode = 0);
    double Vega(bool timesSpot, int mode = 0);
    double Theta(bool timesSpot, int mode = 0);
    double Rho(bool domestic, int mode = 0);

    // The strike (searched in [0.6, 1.2] x spot) and the target (bracket grown by doubling) that
    // reprice this product to `price` within `tolerance`; Error when no root is found. The strike
    // searches (this one and the pivot's) write their iteration trace (ImpliedStrikeTrace).
    double StrikeImpliedFromPrice(double price, int mode, double tolerance, int maxIterations) const;
    double TargetImpliedFromPrice(double price, int mode, double tolerance, int maxIterations) const;

    // Where the strike searches write their trace: standard output unless set (null switches it off).
    void SetTraceStream(std::ostream* out) { m_trace = out; }
    std::ostream* TraceStream() const { return m_trace; }

    double Spot() const { return m_spot; }
    const std::vector<double>& Discounts() const { return m_discounts; }
    const std::vector<int>& MaturityDays() const { return m_maturityDays; }
    const std::vector<double>& AccRates() const { return m_accRates; }
    const std::vector<double>& UndRates() const { return m_undRates; }
    const std::vector<double>& Vols() const { return m_vols; }
    unsigned McSeed() const { return m_mcSeed; }
    void SetMcSeed(unsigned seed) { m_mcSeed = seed; }

protected:
    struct Market {
        double spot;
        Date referenceDate;
        std::vector<double> expirys, settlements, accRates, undRates, vols, discounts;
        std::vector<int> maturityDays;
    };
    TargetRedemptionForward() = default;
    void checkPricing(const char* function) const;
    void rebuildDiscounts();
    Market save() const;
    void restore(Market m);
    double gpuOrThreads(int mode, bool& gpu) const;

    int m_numSimulations = 0;
    double m_strike = 0.0;
    double m_target = 0.0;
    double m_leverage = 0.0;
    int m_buySell = 1;
    double m_spot = 0.0;
    std::vector<double> m_discounts;
    double m_faceValue = 1.0;
    double m_bonusAmount = 0.0;
    int m_payoffStyle = 0;
    std::vector<double> m_expirys;
    std::vector<double> m_settlements;
    std::vector<double> m_accRates;
    std::vector<double> m_undRates;
    std::vector<double> m_vols;
    std::vector<int> m_maturityDays;
    unsigned m_mcSeed = 1835156588U;
    std::ostream* m_trace = ImpliedStrikeTrace::StandardOutput();
    // Schedule form.
    bool m_builtFromSchedule = false;
    Calendar m_calendar;
    DayCounter m_dayCounter{6};
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_unadjustedExpiry;
    Frequency m_frequency = NoFrequency;
    Date m_prevSettlementDate;
    Date m_firstSettlementDate;
    bool m_endToEnd = false, m_longStub = false, m_endStub = false, m_applyDayCount = false;
    DateAdjusterRule m_rollRule = DateAdjusterRule::Actual;
    Schedule m_settlementSchedule;
    Schedule m_fixingSchedule;
    VolatilitySurface m_volSurface;
    mutable DeviceAccumulator m_deviceAccumulator;
};

// The pivot variant: gains per unit inside the zone between the low and the high strike around the
// pivot (a level at the pivot uses the low side), knocking out when the gains exceed the target;
// the price is -buySell x faceValue x mean path value.
class PivotTargetRedemptionForward final : public TargetRedemptionForward {
public:
    // Spot, strikes, target and leverage must be > 0 and highStrike > pivot > lowStrike.
    PivotTargetRedemptionForward(double spot, double highStrike, double pivot, double lowStrike, double target,
                                 double leverage, int buySell, std::vector<double> expirys,
                                 std::vector<double> settlements, std::vector<double> accRates,
                                 std::vector<double> undRates, std::vector<double> vols, int payoffStyle,
                                 double faceValue, int numSimulation);

    // Schedule form, as the forward's (volatilities read at the pivot); no bonus.
    PivotTargetRedemptionForward(const Date& referenceDate, const Date& expiryDate, Frequency frequency, double spot,
                                 double highStrike, double pivot, double lowStrike, double target, double leverage,
                                 int buySell, int payoffStyle, double faceValue, Calendar calendar,
                                 VolatilitySurface volSurface, const Date& prevSettlementDate,
                                 const Date& firstSettlementDate, int dateAdjuster, bool endToEnd, bool longStub,
                                 bool endStub, DayCounter dayCounter, bool applyDayCount, int numSimulation);

    double Price(int mode) const override;
    double GetStrike() const override { return m_pivot; }

    // The half-width w (searched in [1e-6, 0.3 x spot]) with strikes pivot +- w that reprices to `price`.
    double StrikeImpliedFromPrice(double price, int mode, double tolerance, int maxIterations) const;

private:
    double m_highStrike;
    double m_pivot;
    double m_lowStrike;
};

} // namespace kez
