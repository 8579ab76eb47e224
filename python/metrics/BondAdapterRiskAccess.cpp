/*
 * Converts tenor texts, risk profiles and Python calculator objects into the forms the bond
 * adapter takes or returns.
 */
#include "BondAdapterRiskAccess.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace kez {

// The argument's name goes into the message so that the caller sees which tenor was refused. The
// second handler covers thrown values that are not std::exception and so have no text to add.
Period bondAdapterHorizon(const std::string& text, const char* argument) {
    try {
        return Period(text);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(argument) + ": not a tenor: '" + text + "' (" + e.what() + ")");
    } catch (...) {
        throw std::invalid_argument(std::string(argument) + ": not a tenor: '" + text + "'");
    }
}

std::map<std::string, double> bondAdapterProfile(const std::map<Period, double>& profile) {
    std::map<std::string, double> out;
    // The result is ordered by text, not by length of time: "10Y" sorts before "2Y".
    for (const auto& point : profile) out[point.first.text()] = point.second;
    return out;
}

// The adapter keeps its own calculator built from the settings: the Python object may go.
void bondAdapterAttachVaRCalculator(metrics::BondAdapter& adapter, const MBondVaRCalculator* calculator) {
    adapter.setVaRCalculator(calculator ? boost::make_shared<metrics::BondVaRCalculator>(calculator->getConfig())
                                        : boost::shared_ptr<metrics::BondVaRCalculator>());
}

// A null calculator passes a null pointer to the adapter in place of a new calculator.
void bondAdapterAttachPFECalculator(metrics::BondAdapter& adapter, const MBondPFECalculator* calculator) {
    adapter.setPFECalculator(calculator ? boost::make_shared<metrics::BondPFECalculator>(calculator->getConfig())
                                        : boost::shared_ptr<metrics::BondPFECalculator>());
}

} // namespace kez
