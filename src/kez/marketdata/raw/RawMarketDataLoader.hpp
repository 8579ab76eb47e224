#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "kez/marketdata/raw/QualityRules.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"

namespace kez {

class YieldCurve;
class YieldCurve2;
class BondCurve;
class SwapCurve;
class BondSpreadCurve;
class CreditCurve;
class FXForwardPointsCurve;
class FXForwardPointsCurve2;
class FXVolSurface;
class FXVolSurface2;
class ForwardCurve;
class VolSurface;
class LocalVol;
class HistVols;

namespace raw {
class BuildContext;
// Entries by identifier that a caller without an index (or beyond it) lends to the FX-points
// resolvers.
using ExtraEntries = std::map<std::string, Json>;
} // namespace raw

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
    void setQualityRules(raw::QualityRules rules);
    // Installs the rules file of the directory (raw::findQualityConfig); without one the rules in
    // force stay. A file that cannot be read as rules raises std::invalid_argument naming it and the
    // key, with the rules unchanged.
    void loadQualityConfig(const std::string& directory);

    // The quality gate: the repaired copy of the entry, or none when the checks reject it.
    std::optional<raw::Json> applyQualityCheck(const raw::Json& entry, raw::RawCurveKind kind) const;
    // The same gate for a builder: false when the checks reject the entry. An entry the gate passes
    // without a finding is read in place, with the gate's quotes; any other is copied and repaired.
    bool passQualityGate(const raw::Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated) const;
    // The same with the members the gate reads already found by the builder's walk over `entry`.
    bool passQualityGate(const raw::Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated,
                         const raw::QualityQuickMembers& members) const;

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

    // The builders below resolve the curves an entry names from the index. A top-level call passes
    // no context; the resolvers hand theirs on, so that each input is built once per call and an
    // entry naming itself, directly or through others (or a chain deeper than 32), gives null with
    // one ERROR line "dependency cycle: <kind>:<id> -> ...".

    // "YieldCurve" entry naming an FX forward-points curve, the other currency's curve and
    // "IsCCY2": the curve implied by covered interest parity. Null without a line when the entry is
    // not of that form.
    boost::shared_ptr<YieldCurve> buildImpliedYieldCurve(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                                         raw::BuildContext* context = nullptr) const;
    // The curve an identifier names: a "YieldCurve" entry (implied, else plain), else a
    // "SwapCurve", else a "BondCurve" entry; a later kind is not tried when an earlier one exists.
    boost::shared_ptr<YieldCurve> resolveYieldCurveDependency(const raw::RawMarketDataIndex* index,
                                                              const std::string& id,
                                                              raw::BuildContext* context = nullptr) const;
    boost::shared_ptr<BondSpreadCurve> buildBondSpreadCurve(const raw::Json& entry,
                                                            const raw::RawMarketDataIndex* index,
                                                            raw::BuildContext* context = nullptr) const;
    // CDS spreads (basis points) by tenor bootstrapped to hazard rates; a repeated tenor keeps its
    // last spread.
    boost::shared_ptr<CreditCurve> buildCreditCurve(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                                    raw::BuildContext* context = nullptr) const;

    // Quoted, derived (one side of an "FXForwardPointsCurve2") or cross of two legs.
    boost::shared_ptr<FXForwardPointsCurve> buildFXForwardPointsCurve(const raw::Json& entry,
                                                                      const raw::RawMarketDataIndex* index,
                                                                      const raw::ExtraEntries* extraEntries = nullptr,
                                                                      raw::BuildContext* context = nullptr) const;
    // Quoted bid/ask or cross of two legs; a cross without "ScaleFactor" takes the factor of its
    // two currencies.
    boost::shared_ptr<FXForwardPointsCurve2> buildFXForwardPointsCurve2(
        const raw::Json& entry, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries = nullptr,
        raw::BuildContext* context = nullptr) const;
    // The curve an identifier names: the index's entry of the kind, else the extra entry under it.
    boost::shared_ptr<FXForwardPointsCurve> resolveFXForwardPointsCurve(const std::string& id,
                                                                        const raw::RawMarketDataIndex* index,
                                                                        const raw::ExtraEntries* extraEntries,
                                                                        raw::BuildContext* context = nullptr) const;
    boost::shared_ptr<FXForwardPointsCurve2> resolveFXForwardPointsCurve2(const std::string& id,
                                                                          const raw::RawMarketDataIndex* index,
                                                                          const raw::ExtraEntries* extraEntries,
                                                                          raw::BuildContext* context = nullptr) const;

    boost::shared_ptr<FXVolSurface> buildFXVolSurface(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                                      raw::BuildContext* context = nullptr) const;
    boost::shared_ptr<FXVolSurface2> buildFXVolSurface2(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                                        raw::BuildContext* context = nullptr) const;
    boost::shared_ptr<ForwardCurve> buildForwardCurve(const raw::Json& entry) const;
    // Option quotes in the index, two-curve or futures form. The error text, when given, is
    // cleared and then receives the reason of a null result ("VolSurface: ...").
    boost::shared_ptr<VolSurface> buildVolSurface(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                                  std::string* errorText = nullptr,
                                                  raw::BuildContext* context = nullptr) const;
    // Option quotes in the FX, index, two-curve or futures form ("LocalVol: ...").
    boost::shared_ptr<LocalVol> buildLocalVol(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                              std::string* errorText = nullptr,
                                              raw::BuildContext* context = nullptr) const;

    // A "HistVol" entry: the instrument's prices from the CSV file that the index's price-data
    // entry names (under the data root), dated on or before the entry's reference date, one per
    // date (the last row read), the last "SampleNum" of them. Null with the reason in the message
    // ("HistVol: ..."); on success the message notes rows merged by date, else stays empty.
    boost::shared_ptr<HistVols> buildHistVol(const raw::Json& entry, const raw::RawMarketDataIndex* index,
                                             std::string* message = nullptr) const;
    // The entry made from a product type and an instrument (an empty model means "EWMA"), built.
    boost::shared_ptr<HistVols> buildHistVolFromPriceData(const raw::RawMarketDataIndex* index,
                                                          const std::string& productType,
                                                          const std::string& instrumentCode,
                                                          const std::string& referenceDate, int sampleNum,
                                                          const std::string& model, const std::string& returnMethod,
                                                          double annualFactor, std::string* message = nullptr) const;

private:
    // The full examination of passQualityGate: the repaired copy, read in place of the entry.
    bool passFullQualityGate(const raw::Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated) const;
    std::string m_dataRoot;
    raw::QualityRules m_qualityRules;
    // m_qualityRules written out (QualityRules::fingerprint), kept beside them so that a cached build
    // can tell whether the gate would see the same rules without running it.
    std::string m_rulesFingerprint;
};

// The swap-curve caches shared by every loader of the process: built curves (least recently used
// dropped beyond kSwapCurveCacheCapacity) and entries that yielded no quote record.
constexpr std::size_t kSwapCurveCacheCapacity = 256;
void clearSwapCurveNegativeCache();
void clearSwapCurveCaches();
std::size_t swapCurveCacheSize();

} // namespace kez
