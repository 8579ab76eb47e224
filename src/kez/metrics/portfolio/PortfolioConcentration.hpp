#pragma once

#include "kez/metrics/framework/MetricResult.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// How one metric's exposure spreads over the buckets of a dimension. Weights are shares of the
// total absolute exposure; hhi is on the 0-10000 scale.
struct ConcentrationResult {
    Metric metric = Metric::DV01;
    std::string dimension;
    double hhi = 0.0;
    double top_n_ratio = 0.0;
    std::int32_t top_n = 5;
    double max_bucket_ratio = 0.0;
    double effective_buckets = 0.0;
    std::string max_bucket;
    std::map<std::string, double> bucket_weights;
};

// Absolute values summed per non-empty bucket value; non-finite values are left out, zeros still
// open their bucket.
std::map<std::string, double> exposureByBucket(const std::vector<MetricResult>& records);

// The concentration of the records' exposures over their bucket values. The metric is the first
// record's; an empty list or one without bucket values gives the initial values.
ConcentrationResult computeConcentration(const std::vector<MetricResult>& records, const std::string& dimension,
                                         std::int32_t topN);

// HHI, top-N ratio, largest-bucket ratio and effective buckets as CONCENTRATION records. The
// portfolio key is accepted for the callers' symmetry and not written.
std::vector<MetricResult> concentrationMetrics(const ConcentrationResult& concentration,
                                               const std::string& portfolioKey);

#ifndef SWIG
// Netting-set id to the instrument ids of the positions in the set.
using NettingSetTable = std::map<std::string, std::vector<std::string>>;

// The positions grouped by netting set, each group in list order: a position goes to the set
// whose list holds its instrument id (the last such set in key order when several do), else to
// "DEFAULT". Groups without a position are absent. A null position stays (in "DEFAULT") for its
// user to refuse. Any pointer-like type to something with getInstrumentId() will do.
template <class Position>
std::map<std::string, std::vector<Position>> groupByNettingSet(const NettingSetTable& nettingSets,
                                                               const std::vector<Position>& positions) {
    std::map<std::string, const std::string*> membership;
    for (const auto& set : nettingSets)
        for (const std::string& id : set.second) membership[id] = &set.first;
    std::map<std::string, std::vector<Position>> groups;
    static const std::string unlisted = "DEFAULT";
    for (const Position& position : positions) {
        const auto it = position ? membership.find(position->getInstrumentId()) : membership.end();
        groups[it == membership.end() ? unlisted : *it->second].push_back(position);
    }
    return groups;
}
#endif

} // namespace metrics
} // namespace kez
