#pragma once
// A product's figures as an ordered list of measures. A measure is a named function that reads its
// inputs and appends its records; the list runs them in order and holds every one to the same
// rule: a measure that throws keeps none of the records it had appended, and its stand-in records
// take their place, NaN and flagged ERROR_FALLBACK with the reason, so that one figure that cannot
// be computed never stops the others nor reads as a result.
#include "kez/metrics/framework/MetricResult.hpp"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

struct Measure {
    // Appends the measure's records to the list.
    using Body = std::function<void(std::vector<MetricResult>& out)>;
    // The records that stand for the measure's own when it throws (each is flagged by the list).
    using StandIns = std::function<std::vector<MetricResult>()>;
    // The reason a stand-in carries, from the text of the exception the measure threw.
    using Reason = std::function<std::string(const std::string& exceptionText)>;
    // Runs after a measure that returned, on the records it appended (from index `first`): the
    // place for a rule that flags what a fallback made.
    using Settle = std::function<void(std::vector<MetricResult>& out, std::size_t first)>;
    // The one stand-in record, made only when the measure throws: the form for a list that is
    // run often, since a record is a dozen texts to build.
    using MakeStandIn = std::function<MetricResult()>;

    Body body;
    StandIns standIns;
    MakeStandIn makeStandIn;
    Reason reason;
    Settle settle;
    // Set by `raising`: the measure's failure is the caller's.
    bool raises = false;
    // Set by `optional`: why the measure's records may be absent when it throws.
    std::string absentBecause;

    // A measure with stand-ins: its failure leaves them, flagged, in its records' place.
    Measure(Body b, StandIns s, Reason r = Reason(), Settle t = Settle())
        : body(std::move(b)), standIns(std::move(s)), reason(std::move(r)), settle(std::move(t)) {}
    // One stand-in record, the usual case (kept once, however often the list is copied).
    Measure(Body b, MetricResult standIn, Reason r = Reason(), Settle t = Settle());
    Measure(Body b, MakeStandIn makeStandIn, Reason r = Reason(), Settle t = Settle());
    // A measure whose exception leaves the list as it was thrown, its own records taken back and
    // the measures after it not run: for a figure no stand-in can replace.
    static Measure raising(Body b, Settle t = Settle());
    // A measure whose records may be left out when it throws, for the reason written where it is
    // listed (a family whose records depend on what it reads, say); the failure and that reason go
    // to the log. There is no other way to write a measure without stand-ins.
    static Measure optional(Body b, std::string whyAbsent);
};

// Runs `measures` in order, appending to `out`. A measure that throws: the records it appended are
// taken back and its stand-ins appended flagged ERROR_FALLBACK (value NaN) with `reason(text)`, or
// with the exception's text itself when it has no reason function; one made by `optional` leaves
// nothing and logs the failure with its reason; one made by `raising` rethrows. A measure that
// returns: its `settle` runs on what it appended.
void runMeasures(std::vector<MetricResult>& out, const std::vector<Measure>& measures);
// The same for a list written in place, which is run where it stands rather than copied.
void runMeasures(std::vector<MetricResult>& out, std::initializer_list<Measure> measures);

// The same, into a new list.
std::vector<MetricResult> runMeasures(const std::vector<Measure>& measures);
std::vector<MetricResult> runMeasures(std::initializer_list<Measure> measures);

} // namespace metrics
} // namespace kez
