#pragma once

#include "kez/cuda/ScriptPathBody.hpp"
#include "kez/script/ReportWriter.hpp"
#include "kez/time/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kez {

// A one-underlying market model of the script Monte Carlo: per path, the spot and the discount
// factor at every event date, from the normals of the path's generator.
template <class T>
class Model {
public:
    virtual ~Model() = default;
    virtual std::unique_ptr<Model> clone() const = 0;
    // Builds the time grid of the ascending event dates; called before every path.
    virtual void init(const std::vector<Date>& eventDates) = 0;
    virtual std::size_t randomCount() const = 0;
    // Fills spots and discounts (one per event) and, at log level 0, the writer's daily path row.
    virtual void generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                              ReportWriter& writer) = 0;
    virtual void setLogLevel(std::int32_t level) = 0;
};

// What the four models share. The daily grid of every model starts at the valuation date (day 0,
// the spot) and steps one calendar day at a time to the last event; events on or before the
// valuation date read the spot, which the simulator replaces by their known fixings.
template <class T>
class ScriptModelBase : public Model<T> {
public:
    void setLogLevel(std::int32_t level) override { logLevel = level; }

protected:
    ScriptModelBase(const Date& valuation, T spot, T volatility, T rate1, T rate2, T discountRate,
                    std::int32_t daysPerYear);
    // Day offsets and times (days / timeBasis, floored at 0 when asked).
    void initCommon(const std::vector<Date>& eventDates, double timeBasis, bool floorTimes);
    // Days the daily grid steps: the last event's offset, 0 when none lies ahead.
    std::int32_t dailySteps() const;
    void fillDiscounts(std::vector<T>& discounts) const;

    Date valuationDate;
    T spot, rate1, rate2, volatility, driftCorrection, discountRate;
    std::vector<T> times;
    std::vector<std::int32_t> dayOffsets;
    std::int32_t logLevel = 6;
    std::int32_t daysPerYear;
};

template <class T>
class SimpleBlackScholes : public ScriptModelBase<T> {
public:
    SimpleBlackScholes(const Date& valuation, T spot, T volatility, T rate1, T rate2, T discountRate,
                       std::int32_t daysPerYear);
    std::unique_ptr<Model<T>> clone() const override;
    // Daily stepping when KEZ_BS_DAILY_STEPS starts with "1", at log level 0, or without events;
    // otherwise the exact Brownian values at the events: the last event's on normal 0 of the path,
    // each one before it on the bridge from the event before (event i on normal i + 1), past events
    // keeping their normals unused. The variable is read at every call.
    void init(const std::vector<Date>& eventDates) override;
    std::size_t randomCount() const override { return static_cast<std::size_t>(m_randomCount); }
    void generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                      ReportWriter& writer) override;
    bool eventStepping() const { return m_eventStepping; }

private:
    std::vector<T> m_steps, m_sqrtSteps;
    std::int32_t m_randomCount = 100;
    bool m_eventStepping = false;
};

template <class T>
class SimpleBachelier : public ScriptModelBase<T> {
public:
    SimpleBachelier(const Date& valuation, T spot, T volatility, T rate1, T rate2, T discountRate,
                    std::int32_t daysPerYear);
    std::unique_ptr<Model<T>> clone() const override;
    void init(const std::vector<Date>& eventDates) override;
    std::size_t randomCount() const override { return static_cast<std::size_t>(m_randomCount); }
    void generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                      ReportWriter& writer) override;

private:
    std::int32_t m_randomCount = 0;
    T m_step = T(1) / T(365);
};

// Parameters: kappa, theta, xi, rho, sigma0 (initial variance sigma0^2); later entries ignored.
template <class T>
class SimpleHeston : public ScriptModelBase<T> {
public:
    SimpleHeston(const Date& valuation, T spot, T volatility, T rate1, T rate2, const std::vector<T>& parameters,
                 T discountRate, std::int32_t daysPerYear);
    std::unique_ptr<Model<T>> clone() const override;
    void init(const std::vector<Date>& eventDates) override;
    std::size_t randomCount() const override { return 2 * static_cast<std::size_t>(m_stepCount); }
    void generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                      ReportWriter& writer) override;

private:
    T m_step = T(1) / T(365);
    std::vector<T> m_parameters;
    std::int32_t m_stepCount = 100;
};

// Parameters: six local-volatility coefficients c0..c5, optionally a reference spot and exactly
// fifteen forward values (22 entries), which give the forward curve on localVolTenorGrid.
template <class T>
class SimpleDupire : public ScriptModelBase<T> {
public:
    SimpleDupire(const Date& valuation, T spot, T volatility, T rate1, T rate2, const std::vector<T>& parameters,
                 T discountRate, std::int32_t daysPerYear);
    std::unique_ptr<Model<T>> clone() const override;
    void init(const std::vector<Date>& eventDates) override;
    std::size_t randomCount() const override { return 2 * static_cast<std::size_t>(m_stepCount); }
    void generatePath(const std::vector<T>& normals, std::vector<T>& spots, std::vector<T>& discounts,
                      ReportWriter& writer) override;
    // The forward the local volatility is read against at time t.
    T forward(T t);

private:
    // The device kernels' forward rule over this model's parameters.
    ScriptDupireForward sharedForward() const;

    std::vector<T> m_coefficients;
    std::vector<T> m_parameters;
    std::int32_t m_stepCount = 100;
};

extern template class ScriptModelBase<double>;
extern template class SimpleBlackScholes<double>;
extern template class SimpleBachelier<double>;
extern template class SimpleHeston<double>;
extern template class SimpleDupire<double>;

} // namespace kez
