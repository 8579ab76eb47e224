/*
 * Lets Python drive the swap exposure calculators with plain texts, numbers and untyped handles in
 * place of the library's own dates, periods and curves. Two classes, one for vanilla and one for
 * cross-currency swaps, each hold a calculator behind a shared pointer and answer either for one
 * horizon or with a map over horizons. Swaps reach them as adapters, which the free functions at
 * the end build from registered handles, so an adapter has to exist before a calculation can be
 * asked for. What stands under the SWIG guard is for C++ callers and is skipped by the wrapper
 * generator.
 */
#pragma once
// The Python faces of the swap exposure calculators: dates and horizons as texts, credit curves as
// registered handles, horizon maps keyed by their tenor texts.
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCCYPFECalculator.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

// Copying this object copies the shared pointer, so both copies work on one calculator. The const
// on the methods protects the pointer and not the calculator behind it, because a shared pointer
// does not pass constness on.
class MSwapPFECalculator {
public:
    MSwapPFECalculator();
    explicit MSwapPFECalculator(const metrics::SwapPFEConfig& config);

    // An omitted confidence arrives as NaN, which no real level can equal, so it stays
    // distinguishable from any number a caller passes. It has to be tested with std::isnan, since
    // NaN == NaN is false.
    double calculateSwapVaR(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                            const std::string& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateSwapES(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                           const std::string& horizon,
                           double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateSwapPFE(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                            const std::string& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    // Takes no confidence, because an expected exposure is a mean and not a quantile.
    double calculateSwapEE(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                           const std::string& horizon) const;
    std::map<std::string, double>
    calculateSwapExposure(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                          const std::string& horizon,
                          double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    // The keys are texts, so the map iterates in character order and not by length of time: 2W, 6M
    // and 10Y come out as 10Y, 2W, 6M. Callers that need a time axis must sort by the tenor
    // itself.
    std::map<std::string, double> calculateSwapVaRCurve(const metrics::VanillaSwapAdapter& swap,
        const std::string& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateSwapESCurve(const metrics::VanillaSwapAdapter& swap,
        const std::string& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateSwapPFECurve(const metrics::VanillaSwapAdapter& swap,
        const std::string& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateSwapEECurve(const metrics::VanillaSwapAdapter& swap,
                                                       const std::string& valuationDate) const;
    // creditCurve: a CreditCurve handle or None (CVA 0).
    double calculateSwapCVA(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                            void* creditCurve, double recoveryRate) const;
    // Works without a credit curve handle, as the default probabilities come in as numbers beside
    // their dates. The loss is given directly where calculateSwapCVA takes a recovery rate; the
    // two are complements, so a recovery of 0.4 corresponds to an lgd of 0.6.
    double calculateSwapCVAWithPDLGD(const metrics::VanillaSwapAdapter& swap, const std::string& valuationDate,
                                     const std::vector<std::string>& dates, const std::vector<double>& pds,
                                     double lgd) const;
    // Returns a copy, so changing the result does not reconfigure the calculator. m_calc is
    // dereferenced without a test, which is why each constructor must leave it set.
    metrics::SwapPFEConfig getConfig() const { return m_calc->getConfig(); }
#ifndef SWIG
    // The reference is to the member itself and ends with this object; copy the pointer to keep
    // the calculator longer.
    const boost::shared_ptr<metrics::SwapPFECalculator>& shared() const { return m_calc; }
#endif

private:
    // Shared rather than held by value, so that C++ code which took it through shared() can
    // outlive the Python object.
    boost::shared_ptr<metrics::SwapPFECalculator> m_calc;
};

// Follows the same pattern as MSwapPFECalculator, with one more choice on the calculations: the
// currency in which the result is expressed.
class MXCCYPFECalculator {
public:
    MXCCYPFECalculator();
    explicit MXCCYPFECalculator(const metrics::XCCYPFEConfig& config);

    // The currency flag comes after confidence, so C++ callers must give both to change it. A lone
    // false as fourth argument converts to a confidence of 0.0 and leaves the result in the term
    // currency.
    double calculateXCCYVaR(const metrics::XCurrencySwapAdapter& swap, const std::string& valuationDate,
                            const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN(),
                            bool resultInTermCurrency = true) const;
    double calculateXCCYES(const metrics::XCurrencySwapAdapter& swap, const std::string& valuationDate,
                           const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN(),
                           bool resultInTermCurrency = true) const;
    double calculateXCCYPFE(const metrics::XCurrencySwapAdapter& swap, const std::string& valuationDate,
                            const std::string& horizon, double confidence = std::numeric_limits<double>::quiet_NaN(),
                            bool resultInTermCurrency = true) const;
    // With no confidence in the list, the flag is the fourth argument here, one place earlier than
    // in the quantile methods.
    double calculateXCCYEE(const metrics::XCurrencySwapAdapter& swap, const std::string& valuationDate,
                           const std::string& horizon, bool resultInTermCurrency = true) const;
    std::map<std::string, double> calculateXCCYVaRCurve(const metrics::XCurrencySwapAdapter& swap,
                                                        const std::string& valuationDate,
                                                        double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                        bool resultInTermCurrency = true) const;
    std::map<std::string, double> calculateXCCYESCurve(const metrics::XCurrencySwapAdapter& swap,
                                                       const std::string& valuationDate,
                                                       double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                       bool resultInTermCurrency = true) const;
    std::map<std::string, double> calculateXCCYPFECurve(const metrics::XCurrencySwapAdapter& swap,
                                                        const std::string& valuationDate,
                                                        double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                        bool resultInTermCurrency = true) const;
    std::map<std::string, double> calculateXCCYEECurve(const metrics::XCurrencySwapAdapter& swap,
                                                       const std::string& valuationDate,
                                                       bool resultInTermCurrency = true) const;
    // creditCurve is an untyped pointer, so the compiler accepts any object's address and a wrong
    // kind of handle can only be noticed at run time.
    double calculateXCCYCVA(const metrics::XCurrencySwapAdapter& swap, const std::string& valuationDate,
                            void* creditCurve, double recoveryRate, bool resultInTermCurrency = true) const;
    metrics::XCCYPFEConfig getConfig() const { return m_calc->getConfig(); }
#ifndef SWIG
    const boost::shared_ptr<metrics::XCCYPFECalculator>& shared() const { return m_calc; }
#endif

private:
    boost::shared_ptr<metrics::XCCYPFECalculator> m_calc;
};

// The base date text moved by a tenor text ('O/N', '<n>D', '<n>W', '<n>M', '<n>Y'); other texts raise.
std::string advanceByTenor(const std::string& base, const std::string& tenor);

#ifndef SWIG
// The adapters from registered handles: a vanilla swap is copied, a cross-currency swap shared (its
// Python wrapper is kept alive by the adapter's proxy).
metrics::VanillaSwapAdapter* mNewVanillaSwapAdapter(void* swap, const std::string& instrumentId,
                                                    const std::string& tradeId, const std::string& portfolioKey);
// Because the swap is shared, the adapter and the handle refer to one object, whereas the vanilla
// adapter keeps the swap as it was when copied.
metrics::XCurrencySwapAdapter* mNewXCurrencySwapAdapter(void* swap, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey);
// Gives back a shared pointer, so the caller can hold the curve for as long as a calculation needs
// it.
boost::shared_ptr<YieldCurve> mSwapRiskCurve(void* handle, const char* where);
boost::shared_ptr<CreditCurve> mSwapRiskCreditCurve(void* handle, const char* where);
Date mSwapRiskDate(const std::string& text, const char* argument);
#endif

} // namespace kez
