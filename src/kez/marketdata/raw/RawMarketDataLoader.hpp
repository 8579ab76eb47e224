#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "kez/marketdata/raw/QualityRules.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"

namespace kez {

class YieldCurve;
class YieldCurve2;
class BondCurve;
class SwapCurve;

// Turns one raw entry (a JSON object of a daily file or snapshot) into a market object: one builder
// per kind of entry. Builders read the loader and never change it; each returns a new object, or
// null when the entry lacks what it needs, fails the quality gate, or its build throws (then one
// "[ERROR][RawMarketDataLoader::<builder>] <what>" line goes to standard error). No exception
// leaves a builder. Further kinds add a builder here and a getter on the manager.
class RawMarketDataLoader {
public:
    explicit RawMarketDataLoader(const std::string& dataRoot = std::string());

    const std::string& dataRoot() const { return m_dataRoot; }
    void setDataRoot(const std::string& root) { m_dataRoot = root; }
    const raw::QualityRules& qualityRules() const { return m_qualityRules; }
    void setQualityRules(raw::QualityRules rules) { m_qualityRules = std::move(rules); }
    // Installs the rules file of the directory (raw::findQualityConfig); without one the rules in
    // force stay. A file that cannot be read as rules raises std::invalid_argument naming it and the
    // key, with the rules unchanged.
    void loadQualityConfig(const std::string& directory);

    // The quality gate: the repaired copy of the entry, or none when the checks reject it.
    std::optional<raw::Json> applyQualityCheck(const raw::Json& entry, raw::RawCurveKind kind) const;

    // Zero rates at tenors ("YieldCurve" entry), or one side of a "YieldCurve2" entry of the index
    // for an entry derived from a two-sided source.
    boost::shared_ptr<YieldCurve> buildYieldCurve(const raw::Json& entry,
                                                  const raw::RawMarketDataIndex* index = nullptr) const;
    boost::shared_ptr<YieldCurve2> buildYieldCurve2(const raw::Json& entry) const;
    // Times to maturity with zero rates, discount factors or par yields; no quality gate.
    boost::shared_ptr<BondCurve> buildBondCurve(const raw::Json& entry) const;
    // Bootstrapped from the entry's "CalibrationSet" blocks and kept in the process-wide cache under
    // its identifier, settlement text and the content of the repaired entry, so that a changed
    // entry is built afresh. Percent or decimal quotes are decided per block.
    boost::shared_ptr<SwapCurve> buildSwapCurve(const raw::Json& entry) const;

private:
    std::string m_dataRoot;
    raw::QualityRules m_qualityRules;
};

// The swap-curve caches shared by every loader of the process: built curves (least recently used
// dropped beyond kSwapCurveCacheCapacity) and entries that yielded no quote record.
constexpr std::size_t kSwapCurveCacheCapacity = 256;
void clearSwapCurveNegativeCache();
void clearSwapCurveCaches();
std::size_t swapCurveCacheSize();

} // namespace kez
