/*
 * Builds a structured product from a package in a definition file and returns either its price
 * with a standard error or its equity rho. Both entry points go through one builder, so they
 * differ in what they ask of the product and in whether a curve may be attached. The price run has
 * to call Price before it reads VariablePaths, because the error is computed from the values that
 * pricing keeps.
 */
#include "StructuredProductCrossCheckHooks.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kezhooks {

namespace {

// Root of the sample variance over n. {2, 4, 6} has mean 4 and squares 8, giving sqrt(8 / 2 / 3),
// about 1.155. Both the n - 1 divisor and the mean require at least two values, which the caller
// checks.
double structuredProductHooksError(const std::vector<double>& values) {
    const double n = static_cast<double>(values.size());
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= n;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1) / n);
}

// Shared construction for the price and rho runs. Trade terms that the package's script refers to
// by name travel in the variables map, while market data and dates are constructor arguments.
kez::StructuredDerivativeProduct structuredProductHooksBuild(const std::string& configPath,
                                                              const std::string& packageName, int referenceSerial,
                                                              int expirySerial, double spot, double strike,
                                                              int callPut, double volatility, double underlyingRate,
                                                              double riskFreeRate, int direction, int paths,
                                                              bool withCurve) {
    if (paths < 2 || expirySerial <= referenceSerial)
        throw std::invalid_argument("structured product hooks: paths must exceed 1 and the expiry follow the "
                                    "reference date");
    const kez::StructuredDerivativeProductDef definition(packageName, configPath);
    std::map<std::string, double> variables{{"Strike", strike}};
    // A callPut of 0 leaves the variable out of the map altogether instead of passing the value 0,
    // for packages that do not take it.
    if (callPut != 0)
        variables["CallPut"] = callPut;
    const kez::Date reference(referenceSerial), expiry(expirySerial);
    // Stays null unless withCurve is set, and the product then has riskFreeRate alone to discount
    // with.
    boost::shared_ptr<kez::YieldCurve> curve;
    if (withCurve) {
        std::vector<kez::Date> dates;
        // Nodes at 1, 2, 5, 10 and 30 years of 365 days, given one equal rate each, make the curve
        // flat. The rate vector is sized from dates, so adding a node here needs no second change.
        for (int days : {365, 730, 1825, 3650, 10950})
            dates.push_back(reference + days);
        curve = boost::make_shared<kez::YieldCurve>(reference, dates, std::vector<double>(dates.size(), riskFreeRate),
                                                    kez::Continuous, 1, 2);
    }
    // riskFreeRate is passed with or without the curve, so the two rho variants differ in the
    // curve argument alone.
    return kez::StructuredDerivativeProduct(definition, reference, reference, expiry, kez::Date(), spot, 1.0,
                                            volatility, 1, underlyingRate, kez::Calendar(), curve, riskFreeRate,
                                            kez::DayCounter(kez::DayCounter::Act365Fixed), 2, direction, paths,
                                            variables, {}, {}, 6);
}

} // namespace

StructuredProductRun structuredProductPriceRun(const std::string& configPath, const std::string& packageName,
                                               int referenceSerial, int expirySerial, double spot, double strike,
                                               int callPut, double volatility, double underlyingRate,
                                               double riskFreeRate, int direction, int paths) {
    kez::StructuredDerivativeProduct product =
        structuredProductHooksBuild(configPath, packageName, referenceSerial, expirySerial, spot, strike, callPut,
                                    volatility, underlyingRate, riskFreeRate, direction, paths, false);
    StructuredProductRun run;
    run.price = product.Price(true);
    const auto& values = product.VariablePaths();
    const auto opt = values.find("OPT");
    // Fewer than two values would make the error divide by zero, so that case is reported together
    // with a missing "OPT".
    if (opt == values.end() || opt->second.size() < 2)
        throw std::runtime_error("structuredProductPriceRun: the pricing kept no per-path values of OPT");
    run.priceError = structuredProductHooksError(opt->second);
    // The number of values actually kept, which is what the error was computed from, and not a
    // copy of the paths argument.
    run.paths = static_cast<int>(opt->second.size());
    return run;
}

StructuredProductRhoRun structuredProductRhoRun(const std::string& configPath, const std::string& packageName,
                                                int referenceSerial, int expirySerial, double spot, double strike,
                                                int callPut, double volatility, double underlyingRate,
                                                double riskFreeRate, int direction, int paths, bool withCurve) {
    kez::StructuredDerivativeProduct product =
        structuredProductHooksBuild(configPath, packageName, referenceSerial, expirySerial, spot, strike, callPut,
                                    volatility, underlyingRate, riskFreeRate, direction, paths, withCurve);
    StructuredProductRhoRun run;
    // Both figures are asked of the same product object, so they share its inputs, and no Price
    // call precedes them here.
    run.rho = product.EquityRho(false);
    run.rhoAmount = product.EquityRho(true);
    return run;
}

} // namespace kezhooks
