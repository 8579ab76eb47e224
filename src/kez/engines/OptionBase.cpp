/*
 * Computes every greek by finite differences: the engine is cloned, one or two inputs of the clone
 * are changed, and the clone is priced. The public greeks first ask usesOwnGreeks; a closed-form
 * engine goes through its virtual calculateBS* operations, any other engine goes straight to
 * NumericalGreek. The calculateBS* defaults also end in NumericalGreek, so an engine that
 * overrides only some of them still answers the rest. Bumps are written to the clone's protected
 * fields, so a derived engine must read its market inputs from these fields when it prices.
 */
#include "kez/engines/OptionBase.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kez {

namespace {

constexpr double kBaseDay = 1.0 / 365.0;

// A bump sized from its input; a zero input would give a zero bump and a 0/0 greek.
double relativeBump(double value, double fraction) {
    const double h = std::fabs(value) * fraction;
    return h == 0.0 ? 1e-4 : h;
}

} // namespace

// A NaN delivery time stays NaN instead of being clamped to 0, so it can still show up in the
// results.
OptionBase::OptionBase(double spot, double rd, double rf, double sigma, double T, double Td, double forward,
                       int method)
    : m_spot(spot), m_rd(rd), m_rf(rf), m_sigma(sigma), m_T(T), m_Td(Td != Td ? Td : std::max(Td, 0.0)),
      m_forward(forward), m_method(method) {}

OptionBase::~OptionBase() = default;

double OptionBase::NumericalGreek(const std::string& name, bool raw) const {
    static const struct {
        const char* name;
        Greek greek;
    } kNames[] = {{"Delta", Greek::Delta}, {"Gamma", Greek::Gamma},   {"Vega", Greek::Vega},
                  {"Theta", Greek::Theta}, {"Rho", Greek::Rho},       {"Phi", Greek::Phi},
                  {"ForwardDelta", Greek::ForwardDelta}, {"Vanna", Greek::Vanna}, {"Volga", Greek::Volga}};
    for (const auto& entry : kNames)
        if (name == entry.name) return NumericalGreek(entry.greek, raw);
    throw std::runtime_error("Unknown Greek: " + name);
}

double OptionBase::NumericalGreek(Greek greek, bool raw) const {
    const double S = m_spot;
    const double norm = raw ? 1.0 : 1.0 / S;
    // Each call clones the unbumped engine again, so bumps never add up. An engine that carries a
    // random generator hands the same state to each clone, so the differences below compare prices
    // made from the same draws.
    const auto priced = [this](auto&& bump) {
        std::unique_ptr<OptionBase> clone = Clone();
        bump(*clone);
        return clone->Price();
    };
    const auto base = [&] { return priced([](OptionBase&) {}); };

    switch (greek) {
    case Greek::Delta: {
        const double P0 = base();
        double h = S / 10000.0;
        if (h == 0.0) h = 1e-5;
        const double up = priced([&](OptionBase& o) { o.m_spot = S + h; });
        const double down = priced([&](OptionBase& o) { o.m_spot = S - h; });
        const double delta = (up - down) / (2.0 * h);
        // The premium adjustment subtracts the price per unit of spot: a raw delta of 0.55 with
        // price 0.022 at spot 1.10 gives 0.55 - 0.02 = 0.53.
        return raw ? delta : delta - P0 / S;
    }
    case Greek::Gamma: {
        const double P0 = base();
        // Ten times the step of Delta, because the second difference is divided by h squared,
        // which magnifies any noise in the three prices.
        double h = S / 1000.0;
        if (h == 0.0) h = 1e-5;
        const double up = priced([&](OptionBase& o) { o.m_spot = S + h; });
        const double down = priced([&](OptionBase& o) { o.m_spot = S - h; });
        double gamma = (up - 2.0 * P0 + down) / (h * h) * S;
        if (raw) gamma *= S;
        return gamma / 100.0;
    }
    case Greek::Vega: {
        const double P0 = base();
        const double h = relativeBump(m_sigma, 0.01);
        const double up = priced([&](OptionBase& o) { o.m_sigma = m_sigma + h; });
        // Engines that hold no forward normalise by the spot's forward to delivery.
        const double F = m_forward != 0.0 ? m_forward : S * std::exp((m_rd - m_rf) * m_Td);
        // One-sided difference: with sigma 0.10 the bump is 0.001, and the final division by 100
        // turns a change per 1.00 of volatility into one per 0.01.
        return (up - P0) / h * (raw ? 1.0 : 1.0 / F) / 100.0;
    }
    case Greek::Theta: {
        if (!(m_T > kBaseDay)) {
            // The price is computed and dropped, so an engine whose Price throws still does so for
            // a short expiry.
            base();
            // NaN in, NaN out: only a known short expiry has no day to roll.
            return m_T != m_T ? m_T : 0.0;
        }
        const double P0 = base();
        const double later = priced([&](OptionBase& o) { o.m_T = m_T - kBaseDay; });
        // Dividing by a day of 1/365 and then by 365 cancels out, which leaves the plain price
        // change over one day times the normalisation.
        return (later - P0) / kBaseDay * norm / 365.0;
    }
    case Greek::Rho: {
        const double P0 = base();
        const double h = relativeBump(m_rd, 0.1);
        const double up = priced([&](OptionBase& o) { o.m_rd = m_rd + h; });
        return (up - P0) / h * norm / 100.0;
    }
    case Greek::Phi: {
        const double P0 = base();
        const double h = relativeBump(m_rf, 0.01);
        const double up = priced([&](OptionBase& o) { o.m_rf = m_rf + h; });
        return (up - P0) / h * norm / 100.0;
    }
    case Greek::ForwardDelta:
        // Inherits the raw or premium-adjusted choice from Delta and then removes the carry to
        // delivery.
        return NumericalGreek(Greek::Delta, raw) * std::exp(-(m_rd - m_rf) * m_Td);
    case Greek::Vanna: {
        const double P0 = base();
        const double A = priced([&](OptionBase& o) { o.m_spot = S + 1e-4; });
        const double B = priced([&](OptionBase& o) { o.m_sigma = m_sigma + 1e-4; });
        const double C = priced([&](OptionBase& o) {
            o.m_spot = S + 1e-4;
            o.m_sigma = m_sigma + 1e-4;
        });
        // Cross difference over the corners of a square: C has both bumps, A and B one each. The
        // divisor 1e-8 is the product of the two 1e-4 bumps and must change with them.
        return (C - A - B + P0) / 1e-8 * norm * S / 100.0;
    }
    case Greek::Volga: {
        const double P0 = base();
        const double up = priced([&](OptionBase& o) { o.m_sigma = m_sigma + 1e-4; });
        const double down = priced([&](OptionBase& o) { o.m_sigma = m_sigma - 1e-4; });
        return (up - 2.0 * P0 + down) / 1e-8 * norm / 100.0;
    }
    }
    // Reached only by a value outside the enumerators, since each case returns.
    throw std::runtime_error("Unknown Greek");
}

double OptionBase::calculateBSDelta(bool raw) { return NumericalGreek(Greek::Delta, raw); }
double OptionBase::calculateBSGamma(bool raw) { return NumericalGreek(Greek::Gamma, raw); }
double OptionBase::calculateBSVega(bool raw) { return NumericalGreek(Greek::Vega, raw); }
double OptionBase::calculateBSTheta(bool raw) { return NumericalGreek(Greek::Theta, raw); }
double OptionBase::calculateBSRho(bool raw) { return NumericalGreek(Greek::Rho, raw); }
double OptionBase::calculateBSPhi(bool raw) { return NumericalGreek(Greek::Phi, raw); }
double OptionBase::calculateBSForwardDelta(bool raw) { return NumericalGreek(Greek::ForwardDelta, raw); }
double OptionBase::calculateBSVanna(bool raw) { return NumericalGreek(Greek::Vanna, raw); }
double OptionBase::calculateBSVolga(bool raw) { return NumericalGreek(Greek::Volga, raw); }

double OptionBase::Delta(bool raw) { return usesOwnGreeks() ? calculateBSDelta(raw) : NumericalGreek(Greek::Delta, raw); }
double OptionBase::Gamma(bool raw) { return usesOwnGreeks() ? calculateBSGamma(raw) : NumericalGreek(Greek::Gamma, raw); }
double OptionBase::Vega(bool raw) { return usesOwnGreeks() ? calculateBSVega(raw) : NumericalGreek(Greek::Vega, raw); }
double OptionBase::Theta(bool raw) { return usesOwnGreeks() ? calculateBSTheta(raw) : NumericalGreek(Greek::Theta, raw); }
double OptionBase::Rho(bool raw) { return usesOwnGreeks() ? calculateBSRho(raw) : NumericalGreek(Greek::Rho, raw); }
double OptionBase::Phi(bool raw) { return usesOwnGreeks() ? calculateBSPhi(raw) : NumericalGreek(Greek::Phi, raw); }
double OptionBase::ForwardDelta(bool raw) {
    return usesOwnGreeks() ? calculateBSForwardDelta(raw) : NumericalGreek(Greek::ForwardDelta, raw);
}
double OptionBase::Vanna(bool raw) { return usesOwnGreeks() ? calculateBSVanna(raw) : NumericalGreek(Greek::Vanna, raw); }
double OptionBase::Volga(bool raw) { return usesOwnGreeks() ? calculateBSVolga(raw) : NumericalGreek(Greek::Volga, raw); }

} // namespace kez
