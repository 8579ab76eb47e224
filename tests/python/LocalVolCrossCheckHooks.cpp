/*
 * Exercises the Dupire model in two directions: from quotes to fitted parameters and volatilities,
 * and from given coefficients to quote prices. Both start from the same input builder, which
 * leaves the premiums out because only the fit has them. The pricing direction uses a small
 * subclass to place coefficients in the model without calibrating it.
 */
#include "LocalVolCrossCheckHooks.hpp"

#include <cstdint>
#include <stdexcept>

#include "kez/vol/LocalVolModel.hpp"

namespace kezhooks {

namespace {

// Copies the quote vectors without comparing their lengths, so callers must pass vectors that
// match. Premiums are left for the caller to set.
kez::LocalVolInput makeInput(int assetClass, int forwardMode, double spot, const std::vector<double>& forwards,
                             const std::vector<double>& maturities, const std::vector<double>& strikes,
                             const std::vector<int>& optionTypes, const std::vector<double>& riskFreeRates,
                             const std::vector<double>& underlyingRates) {
    kez::LocalVolInput in;
    in.assetClass = assetClass;
    in.forwardMode = forwardMode;
    in.spot = spot;
    in.forwards = forwards;
    in.maturities = maturities;
    in.strikes = strikes;
    // Copied element by element, so the field's element type need not be int.
    in.optionTypes.assign(optionTypes.begin(), optionTypes.end());
    in.riskFreeRates = riskFreeRates;
    in.underlyingRates = underlyingRates;
    return in;
}

// A Dupire model that takes its coefficients from the caller instead of a fit.
struct GivenDupire : kez::Dupire {
    using kez::Dupire::Dupire;
    // Replaces the whole parameter vector, whatever the constructor left there. The count is not
    // tested here; dupireQuotePrices does that first.
    void set(const std::vector<double>& p) { m_parameters = p; }
};

} // namespace

std::vector<double> dupireFit(int assetClass, int forwardMode, double spot, const std::vector<double>& forwards,
                              const std::vector<double>& maturities, const std::vector<double>& strikes,
                              const std::vector<int>& optionTypes, const std::vector<double>& premiums,
                              const std::vector<double>& riskFreeRates, const std::vector<double>& underlyingRates,
                              const std::vector<double>& queryStrikes, const std::vector<double>& queryTimes) {
    // Tested before the calibration, since the query loop reads both vectors with one index.
    if (queryStrikes.size() != queryTimes.size())
        throw std::invalid_argument("dupireFit: query strikes and times differ in length");
    kez::LocalVolInput in = makeInput(assetClass, forwardMode, spot, forwards, maturities, strikes, optionTypes,
                                      riskFreeRates, underlyingRates);
    // Must be set before the model is built from this input.
    in.premiums = premiums;
    kez::Dupire model(in, 6, "");
    model.Calibration(6, "");
    // The parameters lead and the volatilities follow in query order, so with n queries the last n
    // entries are the volatilities.
    std::vector<double> out = model.GetParameters();
    for (std::size_t i = 0; i < queryStrikes.size(); ++i)
        out.push_back(model.LocalVolatility(queryStrikes[i], queryTimes[i], {}));
    return out;
}

std::vector<double> dupireQuotePrices(const std::vector<double>& coefficients, int assetClass, int forwardMode,
                                      double spot, const std::vector<double>& forwards,
                                      const std::vector<double>& maturities, const std::vector<double>& strikes,
                                      const std::vector<int>& optionTypes, const std::vector<double>& riskFreeRates,
                                      const std::vector<double>& underlyingRates) {
    if (coefficients.size() != 6) throw std::invalid_argument("dupireQuotePrices: six coefficients expected");
    const kez::LocalVolInput in = makeInput(assetClass, forwardMode, spot, forwards, maturities, strikes,
                                            optionTypes, riskFreeRates, underlyingRates);
    GivenDupire model(in, 6, "");
    // The coefficients go in after construction and before pricing; no calibration runs in between
    // that could overwrite them.
    model.set(coefficients);
    return kez::LocalVolModel::QuotePrices(model, in);
}

} // namespace kezhooks
