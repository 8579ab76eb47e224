#pragma once

#include "kez/metrics/framework/MetricResult.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// Where an adapter lays out the records of one call. The list methods collect them in a vector; a
// caller that keeps every record in storage of its own (the Python module gives each record its own
// object) passes a sink of its own, so that each record is built once where it stays instead of in
// a list that is then moved out of record by record.
class MetricRecordSink {
public:
    virtual ~MetricRecordSink() = default;
    // Room for `count` more records; a hint.
    virtual void reserve(std::size_t count) = 0;
    // A new last record, a copy of `record`; the reference holds until the next add.
    virtual MetricResult& add(const MetricResult& record) = 0;
    // A new last record, `record` moved in; the reference holds until the next add.
    virtual MetricResult& add(MetricResult&& record) = 0;
    // A new last record MetricResult(metric, value, currency, unit); the reference holds until the
    // next add.
    virtual MetricResult& add(Metric metric, double value, const std::string& currency, UnitCode unit) = 0;
    // The records added so far, the one at `index` (the reference holds until the next add), and
    // the last one taken back.
    virtual std::size_t size() const = 0;
    virtual MetricResult& at(std::size_t index) = 0;
    virtual void dropLast() = 0;
};

// The sink of the list methods: appends to the vector it is given.
class MetricVectorSink final : public MetricRecordSink {
public:
    explicit MetricVectorSink(std::vector<MetricResult>& records) : records_(records) {}
    void reserve(std::size_t count) override { records_.reserve(records_.size() + count); }
    MetricResult& add(const MetricResult& record) override { return records_.emplace_back(record); }
    MetricResult& add(MetricResult&& record) override { return records_.emplace_back(std::move(record)); }
    MetricResult& add(Metric metric, double value, const std::string& currency, UnitCode unit) override {
        return records_.emplace_back(metric, value, currency, unit);
    }
    std::size_t size() const override { return records_.size(); }
    MetricResult& at(std::size_t index) override { return records_[index]; }
    void dropLast() override { records_.pop_back(); }

private:
    std::vector<MetricResult>& records_;
};

// The list form of an adapter's sink method: `fill` lays the records out into a vector sink.
template <class Fill>
std::vector<MetricResult> collectRecords(Fill&& fill) {
    std::vector<MetricResult> out;
    MetricVectorSink sink(out);
    fill(sink);
    return out;
}

} // namespace metrics
} // namespace kez
