/*
 * Prices target redemption forwards, in a single-strike and a pivot form, by simulating daily spot
 * paths on the CPU or GPU. The constructors fill parallel vectors of times, rates, volatilities,
 * discounts and maturity days, either from given vectors or from a generated schedule and a
 * volatility surface. Price checks these vectors and hands them to a payoff. Greeks go through
 * PriceWithBump, which changes the object's own market, prices it and restores it, so one object
 * must not be used by two threads during a greek. The implied strike and target are found by
 * bisection over freshly built trial trades.
 */
#include "kez/engines/TargetRedemptionForward.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCallPay.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

constexpr const char* kTrfConstructor = "kez::TargetRedemptionForward::TargetRedemptionForward";
constexpr const char* kPivotConstructor = "kez::PivotTargetRedemptionForward::PivotTargetRedemptionForward";
constexpr double kDay = 1.0 / 365.0;

// The pricing and discount code walks these vectors with one shared index, so each must have as
// many entries as there are expiries.
void checkTrfLengths(const std::vector<double>& expirys, const std::vector<double>& settlements,
                  const std::vector<double>& accRates, const std::vector<double>& undRates,
                  const std::vector<double>& vols, const char* function) {
    const std::size_t n = expirys.size();
    if (settlements.size() != n) KEZ_FAIL_IN(function, "Expirys should be same size with settlements!");
    if (accRates.size() != n) KEZ_FAIL_IN(function, "Expirys should be same size with accRates!");
    if (undRates.size() != n) KEZ_FAIL_IN(function, "Expirys should be same size with undRates!");
    if (vols.size() != n) KEZ_FAIL_IN(function, "Expirys should be same size with vols!");
}

std::vector<int> daysOf(const std::vector<double>& expirys) {
    std::vector<int> days;
    days.reserve(expirys.size());
    for (double t : expirys) {
        const double d = t * 365.0;
        // Out-of-range or NaN times become 0 days, refused when pricing.
        days.push_back(d >= 0.0 && d < 1e9 ? static_cast<int>(d) : 0);
    }
    return days;
}

// Bisection on a bracket whose ends have residuals of opposite signs; the result is a mid point whose
// residual is within tolerance, anything else is an Error naming `what`. With a trace, each step is
// written to it, and so is the root when `closeTrace` is set.
double bisect(const std::function<double(double)>& residual, double lower, double upper, double tolerance,
              int maxIterations, const char* what, ImpliedStrikeTrace* trace = nullptr, bool closeTrace = false) {
    // Written as a negation so that a NaN tolerance is refused too.
    if (!(tolerance > 0.0) || maxIterations < 1)
        KEZ_FAIL("implied ", what, ": tolerance must be > 0 and iterations >= 1");
    const auto found = [&](double root, double r) {
        if (trace && closeTrace) trace->Close(root, r);
        return root;
    };
    const double rl = residual(lower);
    // An end that already fits is returned at once, before the sign test, so a root exactly on the
    // edge of the bracket is accepted although the product of the residuals would not be negative.
    if (std::fabs(rl) <= tolerance) return found(lower, rl);
    double ru = residual(upper);
    if (std::fabs(ru) <= tolerance) return found(upper, ru);
    // The negated comparison also catches a NaN residual at either end, since a product with NaN
    // is never below zero.
    if (!(rl * ru < 0.0))
        KEZ_FAIL("implied ", what, ": no root between ", lower, " and ", upper, " (residuals ", rl, ", ", ru, ")");
    for (int i = 1; i <= maxIterations; ++i) {
        const double mid = 0.5 * (lower + upper);
        const double r = residual(mid);
        // The trace receives the bracket as it was before this step narrows it.
        if (trace) trace->Iteration(i, lower, upper, r);
        if (r != r) KEZ_FAIL("implied ", what, ": price is NaN at ", mid);
        if (std::fabs(r) <= tolerance) return found(mid, r);
        // The end whose residual has the sign of the mid point is replaced, which keeps the root
        // inside. With residuals -1 at the lower end, 3 at the upper and 1 at the middle, the
        // upper end moves. Only ru is updated, because the residual at the lower end keeps its
        // sign throughout and is not read again.
        if (r * ru > 0.0) {
            upper = mid;
            ru = r;
        } else {
            lower = mid;
        }
    }
    KEZ_FAIL(" Dorvy Bisection Method didn't converge: can't find implied ", what, ". ");
}

} // namespace

TargetRedemptionForward::TargetRedemptionForward(double spot, double strike, double target, double leverage,
                                                 int buySell, std::vector<double> expirys,
                                                 std::vector<double> settlements, std::vector<double> accRates,
                                                 std::vector<double> undRates, std::vector<double> vols,
                                                 int payoffStyle, double faceValue, double bonusAmount,
                                                 int numSimulation)
    : m_numSimulations(numSimulation), m_strike(strike), m_target(target), m_leverage(leverage),
      m_buySell(buySell), m_spot(spot), m_faceValue(faceValue), m_bonusAmount(bonusAmount),
      m_payoffStyle(payoffStyle), m_expirys(std::move(expirys)), m_settlements(std::move(settlements)),
      m_accRates(std::move(accRates)), m_undRates(std::move(undRates)), m_vols(std::move(vols)) {
    // A NaN in one of these four inputs fails its comparison and is refused together with zero and
    // negative values.
    if (!(spot > 0.0 && leverage > 0.0 && strike > 0.0 && target > 0.0))
        KEZ_FAIL_IN(kTrfConstructor, "spot, stike, target and leverage should greater than zero!");
    // The members are checked, not the parameters, because the parameters have already been moved
    // from.
    checkTrfLengths(m_expirys, m_settlements, m_accRates, m_undRates, m_vols, kTrfConstructor);
    // Needs the accrual rates and settlement times in place, and must follow the length check so
    // that each rate has its settlement.
    rebuildDiscounts();
    m_maturityDays = daysOf(m_expirys);
}

TargetRedemptionForward::TargetRedemptionForward(
    const Date& referenceDate, const Date& expiryDate, Frequency frequency, double spot, double strike, double target,
    double leverage, int buySell, int payoffStyle, double faceValue, double bonusAmount, Calendar calendar,
    VolatilitySurface volSurface, const Date& prevSettlementDate, const Date& firstSettlementDate, int,
    bool endToEnd, bool longStub, bool endStub, DayCounter dayCounter, bool applyDayCount, int numSimulation)
    : m_numSimulations(numSimulation), m_strike(strike), m_target(target), m_leverage(leverage),
      m_buySell(buySell), m_spot(spot), m_faceValue(faceValue), m_bonusAmount(bonusAmount),
      m_payoffStyle(payoffStyle) {
    if (!(spot > 0.0 && leverage > 0.0 && strike > 0.0 && target > 0.0))
        KEZ_FAIL_IN(kTrfConstructor, "spot, stike, target and leverage should greater than zero!");
    if (!(referenceDate < expiryDate)) KEZ_FAIL_IN(kTrfConstructor, "referenceDate must greater than expiryDate!");
    // The order matters from here on: the schedule supplies the dates and the surface the market,
    // and LoadMarketData reads both. The unnamed int parameter of this constructor has no effect.
    GenerateSchedule(referenceDate, expiryDate, frequency, calendar, prevSettlementDate, firstSettlementDate,
                     dayCounter, endToEnd, longStub, endStub, applyDayCount, DateAdjusterRule::Actual);
    m_volSurface = std::move(volSurface);
    // Marks the object as able to rebuild its dates, which RegenerateSchedule and the time bump of
    // PriceWithBump depend on.
    m_builtFromSchedule = true;
    LoadMarketData();
}

void TargetRedemptionForward::GenerateSchedule(const Date& referenceDate, const Date& expiryDate,
                                               Frequency frequency, const Calendar& calendar,
                                               const Date& prevSettlementDate, const Date& firstSettlementDate,
                                               const DayCounter& dayCounter, bool endToEnd, bool longStub,
                                               bool endStub, bool applyDayCount, DateAdjusterRule rule) {
    constexpr const char* kFunction = "kez::TargetRedemptionForward::GenerateSchedule";
    // All argument checks and the generation of the dates come before the first member is written,
    // so a failure there leaves the earlier schedule in place. A null previous settlement date
    // skips the two checks that involve it.
    if (!(referenceDate < expiryDate))
        KEZ_FAIL_IN(kFunction, "Has matured. Reference Date: ", referenceDate, " should < to maturity: ", expiryDate,
                    ".");
    if (!prevSettlementDate.IsNull() && !(prevSettlementDate < referenceDate))
        KEZ_FAIL_IN(kFunction, "Previous Settlement Date:", prevSettlementDate,
                    " should < Reference Date: ", referenceDate, ".");
    if (!prevSettlementDate.IsNull() && firstSettlementDate > prevSettlementDate)
        KEZ_FAIL_IN(kFunction, "First Settlement Date:", firstSettlementDate,
                    " should  <= to Previous Settlement Date: ", prevSettlementDate, ".");
    if (Period(frequency).length() < 1) KEZ_FAIL_IN(kFunction, "Frequency must be greater than zero.");
    const Schedule generated(firstSettlementDate, expiryDate, frequency, calendar, rule, endToEnd, longStub, endStub,
                             false, true, true, Date(), false);
    std::vector<Date> settlements;
    std::vector<Date> fixings;
    for (const Date& d : generated.Dates()) {
        // A settlement on the reference date itself counts as past. For a running trade the
        // schedule still starts at the first settlement date, and this test drops the periods that
        // are already over.
        if (d <= referenceDate) continue;
        settlements.push_back(d);
        // Each fixing lies two business days before its settlement, so both lists have the same
        // length and entry i of one belongs to entry i of the other.
        fixings.push_back(calendar.AddBusinessDays(d, -2));
    }
    m_referenceDate = referenceDate;
    // The expiry is kept as given because a later regeneration has to start from it; the adjusted
    // date serves as the limit for moving the valuation date.
    m_unadjustedExpiry = expiryDate;
    m_expiryDate = calendar.Adjust(expiryDate, DateAdjusterRule::ModifiedFollowing);
    m_frequency = frequency;
    m_calendar = calendar;
    m_prevSettlementDate = prevSettlementDate;
    m_firstSettlementDate = firstSettlementDate;
    m_dayCounter = dayCounter;
    m_endToEnd = endToEnd;
    m_longStub = longStub;
    m_endStub = endStub;
    m_applyDayCount = applyDayCount;
    m_rollRule = rule;
    m_settlementSchedule = Schedule(settlements);
    m_fixingSchedule = Schedule(fixings);
    m_settlements.clear();
    m_expirys.clear();
    // Both sets of times are measured from the reference date, so they have to be recomputed
    // whenever that date moves.
    for (const Date& d : settlements) m_settlements.push_back(dayCounter.YearFraction(referenceDate, d));
    for (const Date& d : fixings) m_expirys.push_back(dayCounter.YearFraction(referenceDate, d));
}

void TargetRedemptionForward::LoadMarketData() {
    m_accRates.clear();
    m_undRates.clear();
    m_vols.clear();
    m_discounts.clear();
    m_maturityDays.clear();
    const double K = GetStrike();
    const std::vector<Date>& fixings = m_fixingSchedule.Dates();
    const std::vector<Date>& settlements = m_settlementSchedule.Dates();
    // In this case the day counts run to the settlement dates, while the vector constructors
    // derive them from the expiry times.
    for (const Date& d : settlements) m_maturityDays.push_back(d.SerialNumber() - m_referenceDate.SerialNumber());
    // Without a surface or a strike there is no market to read. The rates and volatilities become
    // zeros of the right length, but the discounts stay empty, so checkPricing refuses the object
    // instead of letting it price on zeros.
    if (m_volSurface.expiryDates().empty() || K == 0.0) {
        m_accRates.assign(fixings.size(), 0.0);
        m_undRates.assign(fixings.size(), 0.0);
        m_vols.assign(fixings.size(), 0.0);
        return;
    }
    for (std::size_t j = 0; j < fixings.size(); ++j) {
        // Rates and volatility are read at the fixing date, the discount at the settlement date
        // with the same index. The volatility is taken at the strike, so a change of strike calls
        // for another load.
        const std::int32_t d = fixings[j].SerialNumber();
        m_accRates.push_back(m_volSurface.InterpolateRate(d, false, false));
        m_undRates.push_back(m_volSurface.InterpolateRate(d, true, false));
        m_vols.push_back(m_volSurface.GetVolatility(K, d, 2, 1, 1, 2, 0));
        m_discounts.push_back(m_volSurface.InterpolateRate(settlements[j].SerialNumber(), false, true));
    }
}

void TargetRedemptionForward::RegenerateSchedule(const Date& referenceDate) {
    // An object built from plain vectors has no dates to roll and is left as it is.
    if (!m_builtFromSchedule) return;
    // GenerateSchedule assigns m_calendar from the argument it receives, so it is given a copy and
    // not the member itself.
    const Calendar calendar = m_calendar;
    GenerateSchedule(referenceDate, m_unadjustedExpiry, m_frequency, calendar, m_prevSettlementDate,
                     m_firstSettlementDate, m_dayCounter, m_endToEnd, m_longStub, m_endStub, m_applyDayCount,
                     m_rollRule);
    // The new schedule may hold fewer dates than the old one, so the market vectors have to be
    // reloaded to match it.
    LoadMarketData();
}

Schedule TargetRedemptionForward::FixingSchedule() const {
    // Objects built from plain vectors never generate a schedule, so asking them for one ends
    // here.
    if (m_fixingSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::TargetRedemptionForward::FixingSchedule", "Schedule not generated!");
    return m_fixingSchedule;
}

Schedule TargetRedemptionForward::SettlementSchedule() const {
    if (m_settlementSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::TargetRedemptionForward::SettlementSchedule", "Schedule not generated!");
    return m_settlementSchedule;
}

void TargetRedemptionForward::rebuildDiscounts() {
    // Discount factors to each settlement at the accrual rate.
    m_discounts.clear();
    // A rate of 0.05 and a settlement in 2 years give exp(-0.1), about 0.905. For an object built
    // from a schedule, this replaces the factors read from the surface with ones derived from the
    // accrual rates.
    for (std::size_t i = 0; i < m_accRates.size(); ++i)
        m_discounts.push_back(i < m_settlements.size() ? std::exp(-m_accRates[i] * m_settlements[i]) : 0.0);
}

void TargetRedemptionForward::checkPricing(const char* function) const {
    // The two vectors are filled separately, and a difference in size also reveals an object whose
    // market was never loaded.
    if (m_discounts.size() != m_maturityDays.size())
        KEZ_FAIL_IN(function, "maturity days should be same size with discounts!");
    if (m_maturityDays.empty()) KEZ_FAIL_IN(function, "no fixing to price");
    // The last day is the number of simulated steps, so it has to be positive and within the step
    // limit, and no other fixing may lie beyond it.
    const int last = m_maturityDays.back();
    if (last < 1 || last > mc::kMaxSteps)
        KEZ_FAIL_IN(function, "last maturity day must lie in 1..", mc::kMaxSteps, ", not ", last);
    for (int d : m_maturityDays)
        if (d < 1 || d > last) KEZ_FAIL_IN(function, "maturity days must lie in 1..", last, ", not ", d);
}

double TargetRedemptionForward::Price(int mode) const {
    constexpr const char* kFunction = "kez::TargetRedemptionForward::Price";
    checkPricing(kFunction);
    // Mode 2 insists on a real device and fails without one. Mode 3 takes the emulated GPU, -1
    // chooses a device if the environment allows it and one is present, 1 uses CPU workers, and
    // other values run on the calling thread.
    if (mode == 2 && !HasCudaDevice()) KEZ_FAIL_IN(kFunction, "No GPU Installed!");
    // The whole path runs on one flat drift and one flat volatility, those of the last fixing; the
    // rates of earlier fixings reach the price only through their discount factors.
    const double drift = m_accRates.back() - m_undRates.back();
    const double vol = m_vols.back();
    const int days = m_maturityDays.back();
    // More fixings than kGpuMaxDays turn the GPU off even when it was requested: mode 2 then uses
    // CPU workers and mode 3 the calling thread.
    const bool fits = static_cast<int>(m_discounts.size()) <= kGpuMaxDays;
    const bool gpu = fits && (mode == 2 || mode == 3 || (mode == -1 && mc::DefaultModeMayUseGpu() && HasCudaDevice()));
    double value = 0.0;
    if (gpu) {
        static thread_local TarfGpuParams record;
        // The record outlives the call, one for each thread, so it is reset first; otherwise the
        // entries of an earlier trade with more fixings would remain in the arrays.
        record = TarfGpuParams{};
        record.strike = static_cast<float>(m_strike);
        record.leverage = static_cast<float>(m_leverage);
        record.target = static_cast<float>(m_target);
        record.faceValue = static_cast<float>(m_faceValue);
        record.buySell = m_buySell;
        record.bonusAmount = static_cast<float>(m_bonusAmount);
        for (std::size_t i = 0; i < m_discounts.size(); ++i) {
            record.discounts[i] = static_cast<float>(m_discounts[i]);
            record.fixingDays[i] = m_maturityDays[i];
        }
        record.fixingCount = static_cast<int>(m_discounts.size());
        record.payoffStyle = m_payoffStyle;
        // Growth over one day under geometric Brownian motion: the first number is the drift
        // factor with half the variance taken off, the second the daily volatility, where the
        // constant equals the square root of 1/365. A volatility of 0.10 gives about 0.0052 per
        // day. Changing kDay would require changing the constant too.
        const cmc::GBM_GPU gbm{static_cast<float>(std::exp((drift - 0.5 * vol * vol) * kDay)),
                               static_cast<float>(vol * 0.05234239225902137)};
        value = PriceTarfOnGpu(m_deviceAccumulator, m_numSimulations, record, gbm, 1.0, m_spot, days,
                               mode == 3 ? GpuBackend::Emulated : GpuBackend::Device);
    } else {
        // The payoff receives the discount factors and the fixing days itself, which is why the
        // simulation below is given a scale of 1.0.
        const TarfPay payoff(m_strike, m_leverage, m_target, m_faceValue, m_buySell, m_bonusAmount, m_discounts,
                             m_maturityDays, m_payoffStyle, m_spot);
        // The simulator starts from m_mcSeed on each call, so on the CPU with an unchanged number
        // of workers the same inputs give the same price, and a bumped price differs by the bump
        // and not by new draws.
        GBM simulator(drift, vol, kDay, m_mcSeed);
        value = (mode == -1 || mode == 1 || mode == 2)
                    ? mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, m_numSimulations),
                                                 m_numSimulations, payoff, simulator, m_mcSeed, 1.0, m_spot, days)
                    : mc::RunMonteCarloOnOneThread(m_numSimulations, payoff, simulator, 1.0, m_spot, days);
    }
    // The simulated mean changes sign for m_buySell = 1 and keeps it for -1.
    return -static_cast<double>(m_buySell) * value;
}

double TargetRedemptionForward::LastExpiryTime() const {
    // The expiry times take precedence; the day counts are only a fallback for an object without
    // them.
    if (!m_expirys.empty()) return m_expirys.back();
    if (!m_maturityDays.empty()) return m_maturityDays.back() / 365.0;
    return 0.0;
}

TargetRedemptionForward::Market TargetRedemptionForward::save() const {
    // Copies each field that a bump can change. The schedule is not part of it; the reference date
    // is enough for restore to generate it again.
    return Market{m_spot, m_referenceDate, m_expirys, m_settlements, m_accRates, m_undRates, m_vols, m_discounts, m_maturityDays};
}

void TargetRedemptionForward::restore(Market m) {
    // This has to come first: regenerating reloads the market vectors from the surface, and the
    // saved values below must have the last word. The dates differ only after a time bump that
    // moved the valuation date.
    if (m_builtFromSchedule && m_referenceDate != m.referenceDate) RegenerateSchedule(m.referenceDate);
    m_spot = m.spot;
    m_expirys = std::move(m.expirys);
    m_settlements = std::move(m.settlements);
    m_accRates = std::move(m.accRates);
    m_undRates = std::move(m.undRates);
    m_vols = std::move(m.vols);
    m_discounts = std::move(m.discounts);
    m_maturityDays = std::move(m.maturityDays);
}

double TargetRedemptionForward::PriceWithBump(const std::string& name, double x, int mode) {
    if (name == "time" || name == "t") {
        // A shift that uses up the remaining time is worth 0 and returns before anything is
        // changed, as does the error for an unknown name.
        if (LastExpiryTime() + x <= 1e-12) return 0.0;
    } else if (name != "spot" && name != "forward" && name != "volatility" && name != "rd" && name != "rf") {
        KEZ_FAIL("unknown bump \"", name, "\" (spot, forward, volatility, rd, rf, time or t)");
    }
    Market saved = save();
    try {
        if (name == "spot" || name == "forward") {
            // A forward bump is treated as a spot bump of the same size.
            m_spot += x;
        } else if (name == "volatility") {
            // The floor keeps volatilities positive: 0.005 bumped by -0.01 becomes 1e-8 and not
            // -0.005.
            for (double& v : m_vols) v = std::max(v + x, 1e-8);
        } else if (name == "rd") {
            for (double& r : m_accRates) r += x;
            // The discounts follow from the accrual rates, so they must be rebuilt before pricing;
            // otherwise only the drift would feel the bump.
            rebuildDiscounts();
        } else if (name == "rf") {
            for (double& r : m_undRates) r += x;
            rebuildDiscounts();
        } else if (m_builtFromSchedule) {
            // The valuation date moves forward by x.
            const double days = std::round(365.0 * x);
            const double serial = m_referenceDate.SerialNumber() + days;
            // Reaching the adjusted expiry date ends the trade. This return leaves from inside the
            // try block, so the market is restored here as well.
            if (!(serial < m_expiryDate.SerialNumber())) {
                restore(std::move(saved));
                return 0.0;
            }
            RegenerateSchedule(Date(static_cast<std::int32_t>(serial)));
        } else {
            // Every time lengthened by x.
            for (double& t : m_expirys) t = std::max(t + x, 0.0);
            for (double& t : m_settlements) t = std::max(t + x, 0.0);
            // The day counts place the fixings on the path and the discounts depend on the
            // settlement times, so both must be derived again from the shifted times.
            m_maturityDays = daysOf(m_expirys);
            rebuildDiscounts();
        }
        const double price = Price(mode);
        // The price is already held in a local, so the market can be put back before returning;
        // the handler below does the same when pricing throws.
        restore(std::move(saved));
        return price;
    } catch (...) {
        restore(std::move(saved));
        throw;
    }
}

// Greeks of the signed position price: Delta (P(h) - P(-h)) / 2h with h = 1e-4 spot, less P / spot
// when asked; Gamma (P(h) - 2P + P(-h)) / h^2 x spot / 100 (x spot again when asked); Vega per unit
// volatility from +-0.01 (x spot when asked); Theta the change over one day (x spot when asked);
// Rho per 1% of the accrual (domestic) or underlying rate, bumped by 1% of its last value (0.001
// when that is below 1e-6).
double TargetRedemptionForward::Delta(bool subtractPriceOverSpot, int mode) {
    if (LastExpiryTime() <= 1e-12 || !(m_spot > 0.0)) return 0.0;
    // At spot 1.10 the step is 0.00011, so the two prices are taken at 1.10011 and 1.09989.
    const double h = 1e-4 * m_spot;
    const double up = PriceWithBump("spot", h, mode);
    const double down = PriceWithBump("spot", -h, mode);
    double delta = (up - down) / (2.0 * h);
    // A zero bump prices the unchanged market along the same route as the two bumped prices.
    if (subtractPriceOverSpot) delta -= PriceWithBump("spot", 0.0, mode) / m_spot;
    return delta;
}

double TargetRedemptionForward::ForwardDelta(bool subtractPriceOverSpot, int mode) {
    // No carry is taken out here: the result equals the spot delta.
    return Delta(subtractPriceOverSpot, mode);
}

double TargetRedemptionForward::Gamma(bool timesSpot, int mode) {
    if (LastExpiryTime() <= 1e-12 || !(m_spot > 0.0)) return 0.0;
    const double h = 1e-4 * m_spot;
    const double up = PriceWithBump("spot", h, mode);
    const double down = PriceWithBump("spot", -h, mode);
    const double mid = PriceWithBump("spot", 0.0, mode);
    double gamma = (up - 2.0 * mid + down) / (h * h) * m_spot / 100.0;
    if (timesSpot) gamma *= m_spot;
    return gamma;
}

double TargetRedemptionForward::Vega(bool timesSpot, int mode) {
    if (LastExpiryTime() <= 1e-12) return 0.0;
    // The divisor 0.02 is the whole distance between the two volatilities, not the single bump.
    double vega = (PriceWithBump("volatility", 0.01, mode) - PriceWithBump("volatility", -0.01, mode)) / 0.02;
    if (timesSpot && m_spot > 0.0) vega *= m_spot;
    return vega;
}

double TargetRedemptionForward::Theta(bool timesSpot, int mode) {
    // With a day or less to run there is no later price to compare with.
    if (LastExpiryTime() <= kDay) return 0.0;
    // The baseline also uses a time bump, of zero length. An object built from a schedule
    // therefore regenerates its dates and reloads its market on both sides, and the difference
    // shows only the shifted day.
    double theta = PriceWithBump("time", kDay, mode) - PriceWithBump("time", 0.0, mode);
    if (timesSpot && m_spot > 0.0) theta *= m_spot;
    return theta;
}

double TargetRedemptionForward::Rho(bool domestic, int mode) {
    if (LastExpiryTime() <= 1e-12) return 0.0;
    const std::vector<double>& rates = domestic ? m_accRates : m_undRates;
    // The last rate of 0.05 gives a step of 0.0005. A rate of 0.00005 would give 5e-7, too small,
    // so 0.001 is used; the negated test sends a NaN rate there too.
    double h = rates.empty() ? 0.0 : std::fabs(rates.back()) / 100.0;
    if (!(h >= 1e-6)) h = 0.001;
    const char* name = domestic ? "rd" : "rf";
    // Dividing by 2h gives the change per 1.00 of rate, and the 100 brings it to 1%. Both prices
    // come from rebuilt discounts, so they are comparable for an object built from a schedule as
    // well.
    return (PriceWithBump(name, h, mode) - PriceWithBump(name, -h, mode)) / (2.0 * h) / 100.0;
}

double TargetRedemptionForward::StrikeImpliedFromPrice(double price, int mode, double tolerance,
                                                       int maxIterations) const {
    if (price != price) KEZ_FAIL("implied strike: price is NaN");
    const auto residual = [&](double strike) {
        // Each trial is a new trade made by the vector constructor, with discounts and day counts
        // derived from the current vectors, so this object stays unchanged and the method can be
        // const.
        TargetRedemptionForward trial(m_spot, strike, m_target, m_leverage, m_buySell, m_expirys, m_settlements,
                                      m_accRates, m_undRates, m_vols, m_payoffStyle, m_faceValue, m_bonusAmount,
                                      m_numSimulations);
        // The same seed for each trial makes the residual depend on the strike alone; with new
        // draws its sign could change at random and mislead the bisection.
        trial.m_mcSeed = m_mcSeed;
        return price - trial.Price(mode);
    };
    ImpliedStrikeTrace trace(m_trace);
    // Only strikes between 60% and 120% of spot are searched: at spot 1.10 from 0.66 to 1.32. A
    // price that needs a strike outside ends in the error about a missing root.
    return bisect(residual, 0.6 * m_spot, 1.2 * m_spot, tolerance, maxIterations, "strike", &trace, true);
}

double TargetRedemptionForward::TargetImpliedFromPrice(double price, int mode, double tolerance,
                                                       int maxIterations) const {
    if (price != price) KEZ_FAIL("implied target: price is NaN");
    const auto residual = [&](double target) {
        TargetRedemptionForward trial(m_spot, m_strike, target, m_leverage, m_buySell, m_expirys, m_settlements,
                                      m_accRates, m_undRates, m_vols, m_payoffStyle, m_faceValue, m_bonusAmount,
                                      m_numSimulations);
        trial.m_mcSeed = m_mcSeed;
        return price - trial.Price(mode);
    };
    const double lower = 1e-6;
    // The first upper end grows with the size of the trade: strike 7 and face value 100 give the
    // largest of 1, 7 and 1000, so 1000.
    double upper = std::max(std::max(1.0, m_strike * m_faceValue * 0.01), 10.0 * m_faceValue);
    const double rl = residual(lower);
    double ru = residual(upper);
    // The upper end is doubled until the residuals differ in sign, at most 15 times, which is
    // 32768 times the first value. Each doubling costs a full pricing.
    for (int k = 0; k < 15 && rl * ru > 0.0; ++k) {
        upper *= 2.0;
        ru = residual(upper);
    }
    // Equal signs are acceptable when one end is already within tolerance, because bisect returns
    // such an end before it tests the signs.
    if (rl * ru > 0.0 && std::fabs(rl) > tolerance && std::fabs(ru) > tolerance)
        KEZ_FAIL("implied target: Function has same signs at ends of interval [", lower, ", ", upper, "]");
    return bisect(residual, lower, upper, tolerance, maxIterations, "target");
}

PivotTargetRedemptionForward::PivotTargetRedemptionForward(double spot, double highStrike, double pivot,
                                                           double lowStrike, double target, double leverage,
                                                           int buySell, std::vector<double> expirys,
                                                           std::vector<double> settlements,
                                                           std::vector<double> accRates,
                                                           std::vector<double> undRates, std::vector<double> vols,
                                                           int payoffStyle, double faceValue, int numSimulation)
    : m_highStrike(highStrike), m_pivot(pivot), m_lowStrike(lowStrike) {
    // The base part is default-constructed here, so the checks run on the parameters, before they
    // are moved into the members below.
    if (!(spot > 0.0 && highStrike > 0.0 && lowStrike > 0.0 && target > 0.0 && leverage > 0.0))
        KEZ_FAIL_IN(kPivotConstructor, "spot, stike, target and leverage should greater than zero!");
    // Both inequalities are strict, and together with a positive low strike they also make the
    // pivot positive. A NaN pivot fails them.
    if (!(highStrike > pivot && pivot > lowStrike))
        KEZ_FAIL_IN(kPivotConstructor, "highStrike must greater than pivot, and pivot greater than lowStrike!");
    checkTrfLengths(expirys, settlements, accRates, undRates, vols, kPivotConstructor);
    m_numSimulations = numSimulation;
    m_target = target;
    m_leverage = leverage;
    m_buySell = buySell;
    m_spot = spot;
    m_payoffStyle = payoffStyle;
    m_faceValue = faceValue;
    m_expirys = std::move(expirys);
    m_settlements = std::move(settlements);
    m_accRates = std::move(accRates);
    m_undRates = std::move(undRates);
    m_vols = std::move(vols);
    // Must follow the assignment of the rates and settlement times, which it reads as members.
    rebuildDiscounts();
    m_maturityDays = daysOf(m_expirys);
}

PivotTargetRedemptionForward::PivotTargetRedemptionForward(
    const Date& referenceDate, const Date& expiryDate, Frequency frequency, double spot, double highStrike,
    double pivot, double lowStrike, double target, double leverage, int buySell, int payoffStyle, double faceValue,
    Calendar calendar, VolatilitySurface volSurface, const Date& prevSettlementDate, const Date& firstSettlementDate,
    int, bool endToEnd, bool longStub, bool endStub, DayCounter dayCounter, bool applyDayCount, int numSimulation)
    : m_highStrike(highStrike), m_pivot(pivot), m_lowStrike(lowStrike) {
    if (!(spot > 0.0 && highStrike > 0.0 && lowStrike > 0.0 && target > 0.0 && leverage > 0.0))
        KEZ_FAIL_IN(kPivotConstructor, "spot, stike, target and leverage should greater than zero!");
    if (!(highStrike > pivot && pivot > lowStrike))
        KEZ_FAIL_IN(kPivotConstructor, "highStrike must greater than pivot, and pivot greater than lowStrike!");
    if (!(referenceDate < expiryDate)) KEZ_FAIL_IN(kPivotConstructor, "referenceDate must greater than expiryDate!");
    m_numSimulations = numSimulation;
    m_target = target;
    m_leverage = leverage;
    m_buySell = buySell;
    m_spot = spot;
    m_payoffStyle = payoffStyle;
    m_faceValue = faceValue;
    // Needs only its arguments and may run before the surface is stored; LoadMarketData below
    // needs both the dates and the surface.
    GenerateSchedule(referenceDate, expiryDate, frequency, calendar, prevSettlementDate, firstSettlementDate,
                     dayCounter, endToEnd, longStub, endStub, applyDayCount, DateAdjusterRule::Actual);
    m_volSurface = std::move(volSurface);
    m_builtFromSchedule = true;
    LoadMarketData();
}

double PivotTargetRedemptionForward::Price(int mode) const {
    constexpr const char* kFunction = "kez::PivotTargetRedemptionForward::Price";
    checkPricing(kFunction);
    if (mode == 2 && !HasCudaDevice()) KEZ_FAIL_IN(kFunction, "No GPU Installed!");
    const double drift = m_accRates.back() - m_undRates.back();
    const double vol = m_vols.back();
    const int days = m_maturityDays.back();
    const bool fits = static_cast<int>(m_discounts.size()) <= kGpuMaxDays;
    // The choice between GPU and CPU follows the same modes as for the single-strike trade,
    // including the fallback when there are too many fixings.
    const bool gpu = fits && (mode == 2 || mode == 3 || (mode == -1 && mc::DefaultModeMayUseGpu() && HasCudaDevice()));
    double value = 0.0;
    if (gpu) {
        static thread_local PivotTarfGpuParams record;
        record = PivotTarfGpuParams{};
        // The record carries no face value or direction; both are applied to the simulated mean at
        // the end, so the payoff works per unit of face value.
        record.highStrike = static_cast<float>(m_highStrike);
        record.pivot = static_cast<float>(m_pivot);
        record.lowStrike = static_cast<float>(m_lowStrike);
        record.leverage = static_cast<float>(m_leverage);
        record.target = static_cast<float>(m_target);
        for (std::size_t i = 0; i < m_discounts.size(); ++i) {
            record.discounts[i] = static_cast<float>(m_discounts[i]);
            record.fixingDays[i] = m_maturityDays[i];
        }
        record.fixingCount = static_cast<int>(m_discounts.size());
        record.payoffStyle = m_payoffStyle;
        const cmc::GBM_GPU gbm{static_cast<float>(std::exp((drift - 0.5 * vol * vol) * kDay)),
                               static_cast<float>(vol * 0.05234239225902137)};
        value = PricePivotTarfOnGpu(m_deviceAccumulator, m_numSimulations, record, gbm, 1.0, m_spot, days,
                                    mode == 3 ? GpuBackend::Emulated : GpuBackend::Device);
    } else {
        const PivotTarfPay payoff(m_highStrike, m_pivot, m_lowStrike, m_leverage, m_target, m_discounts,
                                  m_maturityDays, m_payoffStyle, m_spot);
        GBM simulator(drift, vol, kDay, m_mcSeed);
        // Modes -1, 1 and 2 share the paths among workers. The count for -1 comes from the
        // environment, for the other two from the path count and the hardware.
        value = (mode == -1 || mode == 1 || mode == 2)
                    ? mc::RunMonteCarloOnWorkers(mc::ThreadedWorkerCount(mode, m_numSimulations),
                                                 m_numSimulations, payoff, simulator, m_mcSeed, 1.0, m_spot, days)
                    : mc::RunMonteCarloOnOneThread(m_numSimulations, payoff, simulator, 1.0, m_spot, days);
    }
    // With a face value of 100, m_buySell = 1 and a mean of 0.02 the result is -2.
    return -static_cast<double>(m_buySell) * m_faceValue * value;
}

double PivotTargetRedemptionForward::StrikeImpliedFromPrice(double price, int mode, double tolerance,
                                                            int maxIterations) const {
    if (price != price) KEZ_FAIL("implied strike: price is NaN");
    // The unknown is half the distance between the strikes, which lie at the pivot plus w and the
    // pivot minus w, so the value returned is this width and not a strike level.
    const auto residual = [&](double w) {
        PivotTargetRedemptionForward trial(m_spot, m_pivot + w, m_pivot, m_pivot - w, m_target, m_leverage,
                                           m_buySell, m_expirys, m_settlements, m_accRates, m_undRates, m_vols,
                                           m_payoffStyle, m_faceValue, m_numSimulations);
        trial.m_mcSeed = m_mcSeed;
        return price - trial.Price(mode);
    };
    // The width stays below the pivot so that the low strike stays positive.
    const double upper = std::min(0.3 * m_spot, m_pivot * (1.0 - 1e-9));
    ImpliedStrikeTrace trace(m_trace);
    // The search starts at 1e-6 and not at zero because the constructor of the trial refuses
    // strikes equal to the pivot. With the last argument false the trace records the steps but is
    // not closed with the root.
    return bisect(residual, 1e-6, upper, tolerance, maxIterations, "strike", &trace, false);
}

} // namespace kez
