/*
 * Adapts three path-dependent payoffs to the Payoff interface, leaving the payoff rules themselves
 * to the shared functions of ExoticPathRules.hpp. Each class keeps a terms record plus the vectors
 * it refers to. On each PathValue call it copies the record, points the copy at its own vectors,
 * wraps the caller's levels in an ArrayPath and passes both to the shared function. No call
 * changes a member, so the result depends on the constructor's terms and the levels passed in.
 */
#pragma once

#include <utility>
#include <vector>

#include "kez/engines/ExoticPathRules.hpp"
#include "kez/engines/GBM.hpp"

namespace kez {

// The autocallable payoff of one daily path (the shared rule of ExoticPathRules.hpp): value per unit
// of notional, discounted. Types 1 snowball, 2 phoenix, 3 barrier, 4 no knock-out, 5 double range,
// 6 triple range; days are calendar days from valuation, D the days to expiry.
class AutoCallPay final : public Payoff {
public:
    AutoCallPay() = default;
    AutoCallPay(double accRate, double knockInPrice, std::vector<int> knockInDays, double knockOutPrice,
                std::vector<int> knockOutDays, double knockOutCoupon, double noTouchCoupon, double extraCoupon,
                int productType, double observationPrice, int daysToExpiry)
        : m_knockInDays(std::move(knockInDays)), m_knockOutDays(std::move(knockOutDays)) {
        // The initialiser is positional, so it must follow the field order of AutoCallTerms;
        // swapping two double fields there would still compile and misplace values here. The two
        // nullptr, 0 pairs are the day lists, left unset because a stored pointer would still
        // refer to the source object's vector after this object is copied.
        m_terms = AutoCallTerms<double>{accRate,       knockInPrice,  knockOutPrice,     knockOutCoupon,
                                        noTouchCoupon, extraCoupon,   observationPrice,  nullptr,
                                        0,             nullptr,       0,                 productType,
                                        daysToExpiry};
    }

    // The payoff needs the whole path, so a single number yields 0; the value comes from
    // PathValue.
    double operator()(double) const override { return 0.0; }

    double PathValue(const double* levels, int count) const {
        AutoCallTerms<double> t = m_terms;
        // The pointers are set on the local copy, so they refer to this object's vectors and are
        // used just for this call. An empty list gives a count of 0.
        t.knockInDays = m_knockInDays.data();
        t.knockInCount = static_cast<int>(m_knockInDays.size());
        t.knockOutDays = m_knockOutDays.data();
        t.knockOutCount = static_cast<int>(m_knockOutDays.size());
        // The observation price fills the slot where the two forwards below pass their spot.
        ArrayPath<double> path{levels, count, m_terms.observationPrice};
        return AutoCallPathValue(t, path);
    }

private:
    AutoCallTerms<double> m_terms{};
    std::vector<int> m_knockInDays;
    std::vector<int> m_knockOutDays;
};

// The target-redemption forward's payoff of one daily path (the shared rule), with the path's start
// level read for a fixing on day 0.
class TarfPay final : public Payoff {
public:
    TarfPay() = default;
    TarfPay(double strike, double leverage, double target, double faceValue, int buySell, double bonusAmount,
            std::vector<double> discounts, std::vector<int> maturityDays, int payoffStyle, double spot)
        : m_discounts(std::move(discounts)), m_days(std::move(maturityDays)), m_spot(spot) {
        m_terms = TarfTerms<double>{strike, leverage, target, faceValue, buySell, bonusAmount, nullptr, nullptr, 0,
                                    payoffStyle};
    }

    double operator()(double) const override { return 0.0; }

    double PathValue(const double* levels, int count) const {
        TarfTerms<double> t = m_terms;
        t.discounts = m_discounts.data();
        t.fixingDays = m_days.data();
        // The shorter list sets the count, so it exceeds neither array: 12 days with 10 discounts
        // give 10 fixings and the last two days are dropped. If either list is empty, the count is
        // 0.
        t.fixingCount = static_cast<int>(m_days.size() < m_discounts.size() ? m_days.size() : m_discounts.size());
        ArrayPath<double> path{levels, count, m_spot};
        return TarfPathValue(t, path);
    }

private:
    TarfTerms<double> m_terms{};
    std::vector<double> m_discounts;
    std::vector<int> m_days;
    double m_spot = 0.0;
};

// The pivot forward's payoff of one daily path (the shared rule), per unit of notional.
class PivotTarfPay final : public Payoff {
public:
    PivotTarfPay() = default;
    PivotTarfPay(double highStrike, double pivot, double lowStrike, double leverage, double target,
                 std::vector<double> discounts, std::vector<int> maturityDays, int payoffStyle, double spot)
        : m_discounts(std::move(discounts)), m_days(std::move(maturityDays)), m_spot(spot) {
        // Unlike TarfTerms, this record takes no face value or buy/sell sign, so a caller has to
        // apply both to the result.
        m_terms = PivotTarfTerms<double>{highStrike, pivot, lowStrike, leverage, target, nullptr, nullptr, 0,
                                         payoffStyle};
    }

    double operator()(double) const override { return 0.0; }

    double PathValue(const double* levels, int count) const {
        PivotTarfTerms<double> t = m_terms;
        t.discounts = m_discounts.data();
        t.fixingDays = m_days.data();
        // Same rule as in TarfPay: surplus days or discounts at the end of the longer list are
        // ignored without an error.
        t.fixingCount = static_cast<int>(m_days.size() < m_discounts.size() ? m_days.size() : m_discounts.size());
        ArrayPath<double> path{levels, count, m_spot};
        return PivotTarfPathValue(t, path);
    }

private:
    PivotTarfTerms<double> m_terms{};
    std::vector<double> m_discounts;
    std::vector<int> m_days;
    double m_spot = 0.0;
};

} // namespace kez
