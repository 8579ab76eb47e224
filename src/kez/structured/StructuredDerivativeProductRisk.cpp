// The product's risk figures: VaR, CVaR and PFE read from the horizon paths its script records, their
// curves over the horizons, and the reason a figure is not available.
#include "kez/structured/StructuredDerivativeProduct.hpp"

#include "kez/core/MUtilsText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

namespace {
namespace structured_risk {

constexpr double kProductNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPriceErrorShare = 0.03;
const char* const kNotPriced = "VAdovazStructure not initialized. Please call Price() first.";

} // namespace structured_risk
} // namespace

// ---------------------------------------------------------------- VaR, CVaR and PFE

void StructuredDerivativeProduct::EnsurePriced() {
    if (!m_structure) throw std::runtime_error(structured_risk::kNotPriced);
    if (!m_priced) Price(true);
}

void StructuredDerivativeProduct::collectVariablePaths() {
    if (m_pathsCollected && m_structure) return;
    if (!m_structure) throw std::runtime_error(structured_risk::kNotPriced);
    Price(true);
    if (m_variablePaths.empty()) {
        for (const auto& name : m_structure->CollectedVariableNames()) {
            std::vector<double> values = m_structure->CollectedValues(name);
            if (!values.empty()) m_variablePaths[toUpper(name)] = std::move(values);
        }
    }
    m_pathsCollected = true;
}

double StructuredDerivativeProduct::interpolatedQuantile(const std::vector<double>& sorted, double confidence) {
    const std::size_t n = sorted.size();
    if (n == 1) return sorted[0];
    const double pos = static_cast<double>(n - 1) * confidence;
    const std::size_t j = pos > 0.0 ? static_cast<std::size_t>(pos) : 0;
    if (j < n - 1) {
        const double w = pos - static_cast<double>(j);
        return (1.0 - w) * sorted[j] + w * sorted[j + 1];
    }
    return sorted[n - 1];
}

double StructuredDerivativeProduct::tailMean(const std::vector<double>& sorted, double confidence) {
    const std::size_t n = sorted.size();
    const double scaled = std::floor(static_cast<double>(n) * confidence);
    std::size_t k = scaled > 0.0 ? static_cast<std::size_t>(scaled) : 0;
    if (k >= n) k = n - 1;
    const double v = std::max(0.0, sorted[k]);
    if (v == 0.0) return 0.0;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = k; i < n; ++i)
        if (sorted[i] > 0.0) {
            sum += sorted[i];
            ++count;
        }
    return count == 0 ? v : std::max(0.0, sum / static_cast<double>(count));
}

bool StructuredDerivativeProduct::beyondExpiry(const Period& horizon) const {
    if (m_inputs.expiryDate.IsNull() || m_inputs.referenceDate.IsNull()) return false;
    const Date date = HorizonDate(m_inputs.referenceDate, horizon, m_inputs.calendar);
    return m_inputs.expiryDate.SerialNumber() < date.SerialNumber();
}

const std::vector<double>& StructuredDerivativeProduct::horizonPaths(const char* prefix, const char* measure,
                                                                     const Period& horizon) {
    const auto it = m_variablePaths.find(toUpper(std::string(prefix) + horizon.text()));
    if (it == m_variablePaths.end() || it->second.empty())
        throw std::runtime_error(std::string("Variable paths not found for ") + measure +
                                 " horizon: " + horizon.text());
    return it->second;
}

double StructuredDerivativeProduct::horizonLoss(double horizonValue) const {
    // The holder's loss: the position's value today, direction x the script's value V0 = -Price /
    // direction, less its value at the horizon, direction x the script's horizon value, both the
    // amounts of a bought holder.
    return -(m_price + m_inputs.direction * horizonValue);
}

std::vector<double> StructuredDerivativeProduct::sortedLosses(const std::vector<double>& values) const {
    std::vector<double> losses(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) losses[i] = horizonLoss(values[i]);
    std::sort(losses.begin(), losses.end());
    return losses;
}

double StructuredDerivativeProduct::checkedConfidence(double confidence) {
    const double level = std::isnan(confidence) ? kConfiguredConfidence : confidence;
    if (!(level > 0.0 && level <= 1.0)) {
        char value[64];
        std::snprintf(value, sizeof value, "%.17g", level);
        throw std::invalid_argument(std::string("confidenceLevel must lie in (0, 1] (0.99 for 99 %), got ") + value);
    }
    return level;
}

std::string StructuredDerivativeProduct::stillHorizonReason(const std::vector<double>& values, const Period& horizon) {
    // A horizon value that revalues the holder's position is the expectation of its discounted
    // payments given the path so far: on the simulation that priced it, each path's discounted
    // horizon value less that path's discounted payments (OPT) averages 0 within three standard
    // errors of those differences. Pairing the two on each path carries the price's own Monte Carlo
    // error into the test, at any size of the price (near a barrier the note's value passes 0).
    // A proxy that misses (a constant coupon on every path while the note's value moves with the
    // spot) would make the spread of its losses a figure of the proxy, not of the position, on
    // either side of the trade.
    const std::size_t n = values.size();
    if (n == 0) return std::string();
    const double years =
        m_inputs.referenceDate.IsNull()
            ? 0.0
            : static_cast<double>(HorizonDate(m_inputs.referenceDate, horizon, m_inputs.calendar).SerialNumber() -
                                  m_inputs.referenceDate.SerialNumber()) /
                  365.0;
    const double discount = std::exp(-m_inputs.rate * years);
    // The script's own value today, a bought holder's amount.
    const double price = m_inputs.direction == 0 ? -m_price : -m_price / m_inputs.direction;
    const auto paid = m_variablePaths.find("OPT");
    const bool paired = paid != m_variablePaths.end() && paid->second.size() == n;
    double mean = 0.0, meanGap = 0.0, low = values[0], high = values[0], paidLow = 0.0, paidHigh = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mean += values[i];
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
        if (paired) meanGap += values[i] * discount - paid->second[i];
    }
    mean /= static_cast<double>(n);
    meanGap /= static_cast<double>(n);
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = paired ? values[i] * discount - paid->second[i] - meanGap : (values[i] - mean) * discount;
        squares += d * d;
    }
    if (paired) {
        paidLow = *std::min_element(paid->second.begin(), paid->second.end());
        paidHigh = *std::max_element(paid->second.begin(), paid->second.end());
    }
    const double standardError = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1) / static_cast<double>(n)) : 0.0;
    const double gap = paired ? meanGap : mean * discount - price;
    // Rounding of the dates the script reads (t() in six decimals) and of the sums.
    const double rounding = 1e-6 * std::max(std::fabs(price), std::fabs(mean * discount)) + 1e-9;
    // Without the paths' payments the price's own error is unknown: 3 % of the price stands for it.
    const double allowed =
        3.0 * standardError + rounding + (paired ? 0.0 : structured_risk::kPriceErrorShare * std::fabs(price));
    const std::string name = "the horizon value VAR_VALUE_" + horizon.text() + " that the script of '" + m_inputs.name +
                             "' writes does not revalue the product: ";
    const std::string tail = ", so its VaR and ES would be those of the script's proxy, not of the position";
    // One value on every path while the payments differ from path to path: the position's value at
    // the horizon would have to be unmoved by everything the paths did until then.
    if (paired && high - low <= rounding && paidHigh - paidLow > rounding)
        return name + "it is the same on every path while the payments vary from path to path" + tail;
    if (std::isfinite(gap) && std::fabs(gap) <= allowed) return std::string();
    char meanText[64], priceText[64], errorText[64];
    std::snprintf(meanText, sizeof meanText, "%.8g", mean * discount);
    std::snprintf(priceText, sizeof priceText, "%.8g", price);
    std::snprintf(errorText, sizeof errorText, "%.6g", standardError);
    if (paired)
        return name + "its discounted mean over the paths, " + meanText + ", is not the price " + priceText +
               " within three standard errors (" + errorText +
               ") of its differences from each path's discounted payments" + tail;
    return name + "its discounted mean over the paths, " + meanText + ", is not the price " + priceText +
           " within three standard errors (" + errorText + ") and 3 % of the price" + tail;
}

double StructuredDerivativeProduct::VaR(const Period& horizon, double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    if (beyondExpiry(horizon)) return 0.0;
    const auto& values = horizonPaths("VAR_VALUE_", "VaR", horizon);
    if (!stillHorizonReason(values, horizon).empty()) return structured_risk::kProductNaN;
    return std::max(0.0, interpolatedQuantile(sortedLosses(values), confidence));
}

double StructuredDerivativeProduct::CVaR(const Period& horizon, double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    if (beyondExpiry(horizon)) return 0.0;
    const auto& values = horizonPaths("VAR_VALUE_", "CVaR", horizon);
    if (!stillHorizonReason(values, horizon).empty()) return structured_risk::kProductNaN;
    return tailMean(sortedLosses(values), confidence);
}

double StructuredDerivativeProduct::PFE(const Period& horizon, double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    const auto& values = horizonPaths("PFE_VALUE_", "PFE", horizon);
    std::vector<double> exposures(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) exposures[i] = std::max(0.0, -horizonLoss(values[i]));
    std::sort(exposures.begin(), exposures.end());
    return StructuredDerivativeProduct::interpolatedQuantile(exposures, confidence);
}

std::vector<Period> StructuredDerivativeProduct::curveHorizons(bool pfe) const {
    std::vector<Period> horizons = pfe ? m_pfeHorizons : m_varHorizons;
    if (horizons.empty()) {
        const auto package = m_packages.find(m_inputs.name);
        if (package != m_packages.end()) {
            const HorizonConfig& config = pfe ? package->second.m_pfeConfig : package->second.m_varConfig;
            if (config.m_enabled)
                for (const auto& text : config.m_defaultHorizons) horizons.emplace_back(text);
        }
    }
    if (horizons.empty() && !pfe) horizons.emplace_back("10D");
    return horizons;
}

namespace {
namespace structured_risk {

template <class Measure>
std::map<Period, double> curveOf(const std::vector<Period>& horizons, Measure measure) {
    std::map<Period, double> curve;
    for (const Period& horizon : horizons) {
        try {
            curve.emplace(horizon, measure(horizon));
        } catch (const std::exception&) {
            // a horizon without paths is left out of the curve
        }
    }
    return curve;
}

} // namespace structured_risk
} // namespace

std::string StructuredDerivativeProduct::RiskUnavailableReason(const std::string& horizon, bool pfe) {
    try {
        EnsurePriced();
    } catch (const std::exception& e) {
        return std::string("pricing failed: ") + e.what();
    }
    if (horizon.empty()) {
        std::string reasons;
        for (const Period& h : curveHorizons(pfe)) {
            const std::string r = RiskUnavailableReason(h.text(), pfe);
            if (!r.empty()) reasons += (reasons.empty() ? "" : "; ") + r;
        }
        return reasons;
    }
    Period period;
    try {
        period = Period(horizon);
    } catch (const std::exception& e) {
        return "the horizon '" + horizon + "' is not a period (" + e.what() + ")";
    }
    const std::string key = toUpper(std::string(pfe ? "PFE_VALUE_" : "VAR_VALUE_") + period.text());
    const auto it = m_variablePaths.find(key);
    if (it != m_variablePaths.end() && !it->second.empty()) {
        if (pfe || beyondExpiry(period)) return std::string();
        return stillHorizonReason(it->second, period);
    }
    const char* section = pfe ? "pfe_config" : "var_config";
    const auto package = m_packages.find(m_inputs.name);
    const bool configured =
        package != m_packages.end() && (pfe ? package->second.m_pfeConfig : package->second.m_varConfig).m_enabled;
    std::string reason = "no " + key + " event: " +
                         (configured ? std::string("the ") + section + " of '" + m_inputs.name +
                                           "' does not schedule horizon " + period.text()
                                     : "the definition of '" + m_inputs.name + "' has no " + section);
    if (!m_inputs.expiryDate.IsNull() && !m_inputs.referenceDate.IsNull()) {
        const Date date = HorizonDate(m_inputs.referenceDate, period, m_inputs.calendar);
        if (m_inputs.expiryDate < date)
            reason += "; the horizon date " + date.ToISOString() + " is after the expiry " +
                      m_inputs.expiryDate.ToISOString();
    }
    return reason;
}

std::map<Period, double> StructuredDerivativeProduct::VaRCurve(double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    return structured_risk::curveOf(curveHorizons(false), [&](const Period& h) { return VaR(h, confidence); });
}

std::map<Period, double> StructuredDerivativeProduct::CVaRCurve(double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    return structured_risk::curveOf(curveHorizons(false), [&](const Period& h) { return CVaR(h, confidence); });
}

std::map<Period, double> StructuredDerivativeProduct::PFECurve(double confidence) {
    confidence = checkedConfidence(confidence);
    EnsurePriced();
    return structured_risk::curveOf(curveHorizons(true), [&](const Period& h) { return PFE(h, confidence); });
}

} // namespace kez
