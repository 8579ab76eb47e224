#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

struct OptionGreeks {
    double delta = 0.0;
    double gamma = 0.0;
    double vega = 0.0;
    double theta = 0.0;
    double rho = 0.0;
    double price = 0.0;
    // The part of theta that comes from the time to delivery alone (the forward's and the
    // discounting's run, -dV/dTd per year, the expiry time held); the rest comes from the expiry
    // time. NaN when the option does not split its theta: the whole of it runs on the expiry time.
    double theta_delivery = std::numeric_limits<double>::quiet_NaN();
};

// The option's market and Greeks at an earlier date, which the attribution explains the PnL against.
struct OptionPreviousState {
    double spot = 0.0;
    double volatility = 0.0;
    double rate = 0.0;
    OptionGreeks greeks;
    double price = 0.0;
    std::string snapshot_date;
    bool initialized = false;
};

// The adapter of an option position.
class OptionInstrument : public Instrument {
public:
    virtual double getStrike() const = 0;
    virtual std::string getExpiryDate() const = 0;
    // Years from the reference date to expiry (Act/365), which places the option's risk in a
    // maturity bucket; NaN when the adapter cannot tell.
    virtual double getTimeToExpiry() const { return std::numeric_limits<double>::quiet_NaN(); }
    virtual double getUnderlyingPrice() const = 0;
    virtual OptionGreeks getCurrentGreeks() const = 0;
    virtual double getCurrentSpot() const { return getUnderlyingPrice(); }
    virtual double getCurrentVolatility() const { return 0.0; }
    virtual double getCurrentRate() const { return 0.0; }
    virtual std::string getUnderlyingId() const = 0;
    virtual std::string getRiskClass() const = 0;
    // A day when there is a previous state to explain against, else nothing.
    virtual double getTimeDelta() const { return previous_state_.initialized ? 1.0 / 365.0 : 0.0; }

    // The Greeks explanation against the previous state when there is one; otherwise an MTM record
    // and six price-proportional placeholder records (flagged PLACEHOLDER: they are not computed
    // from any market move).
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // Delta, gamma, vega, theta, rho and residual PnL since `previous`; per horizon when one is named,
    // followed by the unified attribution when none is. A current input that cannot be had (spot,
    // volatility, rate, price) flags the terms that read it, the residual among them, in their places.
    std::vector<MetricResult> calculateGreeksAttribution(const OptionPreviousState& previous,
                                                         const std::string& horizon, double timeDelta) const;

    void setPreviousState(const OptionPreviousState& state) { previous_state_ = state; }
    const OptionPreviousState& getPreviousState() const { return previous_state_; }
    bool hasPreviousState() const { return previous_state_.initialized; }
    // Stores the state under the horizon; an empty horizon or exactly "DAILY" is the daily state
    // and changes nothing here.
    void setHorizonPreviousState(const std::string& horizon, const OptionPreviousState& state);
    const std::map<std::string, OptionPreviousState>& getHorizonPreviousStates() const { return horizon_states_; }

private:
    // A Greeks P&L record as declared, its value not known yet (NaN). An explain record (a horizon
    // given, empty for the daily explain) takes its measure-currency value from its value and, for a
    // named horizon, says it in its description and bucket; the records without a previous state
    // (no horizon) carry none in the measure currency.
    MetricResult greekPnlRecord(Metric metric, const std::string& description, const std::string& riskFactorId,
                                const std::string& bucketValue, const std::string& riskClass,
                                const std::string* horizon) const;

protected:
    // The currency of the Greeks P&L records: the option's premium currency where the product names
    // one, else the library default currency.
    virtual std::string greeksPnlCurrency() const { return kDefaultCurrency; }
    // The theta term of the explain against `previous` over timeDelta years of the expiry time: the
    // previous theta times that time. An adapter whose option runs its forward and discounting over a
    // time of their own moves the previous theta_delivery by that time's move instead.
    virtual double thetaPnl(const OptionPreviousState& previous, double timeDelta) const {
        return timeDelta * previous.greeks.theta;
    }

    OptionPreviousState previous_state_;
    std::map<std::string, OptionPreviousState> horizon_states_;
};

} // namespace metrics
} // namespace kez
