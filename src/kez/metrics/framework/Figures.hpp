#pragma once
// The one way an adapter writes its figures. A figure is declared once, as the record it gives
// with its value not yet known (the value NaN), and its body returns the value. The list makes the
// record from the declaration and the value; when the body throws, it makes the stand-in from the
// same declaration: NaN, flagged ERROR_FALLBACK with the reason, in the record's place. So one
// figure that cannot be computed never stops the others, never reads as a result, and its record
// says what it is either way.
//
//     Figures figures(sink);
//     figures.add(record(Metric::PV, kNaN, "Present Value", "currency"), [&] { return swap.NPV(); });
//     figures.family(keyRateRecords(tenors), [&] { return keyRates(tenors); });
//
// A step whose failure is the whole call's (the inputs every figure reads) is a plain statement
// before the figures, not a figure. A figure that does not apply to the position says so in its
// body (FigureValue::absent, with why) or is not added.
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// A figure's value as its body returns it: a number (the usual case, converted implicitly), a
// number a fallback route made (DEGRADED with the reason), a value that could not be made
// (ERROR_FALLBACK, NaN, with the reason, for a body that knows without throwing; `fallback` keeps
// the number a stored record has always carried beside that flag), or no record at all for a
// figure that does not apply to the position.
struct FigureValue {
    double value = std::numeric_limits<double>::quiet_NaN();
    MetricProvenance provenance = MetricProvenance::NORMAL;
    std::string reason;
    bool present = true;
    // An ERROR_FALLBACK value that keeps its number (see fallback); every other flagged value is
    // NaN.
    bool keepsValue = false;

    FigureValue(double v) : value(v) {} // NOLINT(google-explicit-constructor): a number is a value
    FigureValue(double v, MetricProvenance p, std::string why) : value(v), provenance(p), reason(std::move(why)) {}

    static FigureValue degraded(double v, std::string why) {
        return FigureValue(v, MetricProvenance::DEGRADED, std::move(why));
    }
    static FigureValue failed(std::string why) {
        return FigureValue(std::numeric_limits<double>::quiet_NaN(), MetricProvenance::ERROR_FALLBACK, std::move(why));
    }
    // The number a route gives in place of a figure it could not make (a 0 laid out for a report),
    // flagged ERROR_FALLBACK with the reason: unlike `failed`, the record keeps the number.
    static FigureValue fallback(double v, std::string why) {
        FigureValue f(v, MetricProvenance::ERROR_FALLBACK, std::move(why));
        f.keepsValue = true;
        return f;
    }
    // The figure does not apply (a quantity of a flat position): no record. `why` is for the reader
    // of the code; nothing records it.
    static FigureValue absent(const char* why) {
        (void)why;
        FigureValue v(std::numeric_limits<double>::quiet_NaN());
        v.present = false;
        return v;
    }
};

// `value`, or the failure `why` for a NaN the body did not state itself (a NaN given as a plain
// number, neither flagged nor absent): a NaN is no result and never leaves as a normal figure.
inline FigureValue nanAsFailure(FigureValue value, const char* why) {
    if (!value.present || value.provenance == MetricProvenance::ERROR_FALLBACK || !std::isnan(value.value))
        return value;
    return FigureValue::failed(why);
}

// An input that several figures read, made once by the first that asks: a failure to make it is
// the failure of each figure that reads it, with the same text.
//
//     FigureInput bumped([&] { return bumpedValues(swap); });
//     figures.add(dv01Record, [&] { return dv01(bumped()); });
template <class Make>
class FigureInput {
public:
    using Value = std::decay_t<std::invoke_result_t<Make&>>;
    explicit FigureInput(Make make) : make_(std::move(make)) {}
    FigureInput(const FigureInput&) = delete;
    FigureInput& operator=(const FigureInput&) = delete;

    const Value& operator()() {
        if (!tried_) {
            tried_ = true;
            try {
                value_.emplace(make_());
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

    // Whether the input could be made, making it on the first ask. For a declaration that the
    // input decides (the record of the route it took), chosen before the figure that reads it;
    // that figure then stands in, with the failure's text, when the input could not be made.
    bool ok() {
        if (!tried_) {
            try {
                (void)(*this)();
            } catch (...) {
                // Kept in error_: the figure that reads the input rethrows it.
            }
        }
        return !error_;
    }

private:
    Make make_;
    std::optional<Value> value_;
    std::exception_ptr error_;
    bool tried_ = false;
};

// Fills a declared record with its value: the value, the measure-currency value when the
// declaration left it NaN (a record in its measure currency; one declared with a number there, 0
// for a record without a measure currency, keeps it), and the provenance and reason of a value
// that is not NORMAL (an ERROR_FALLBACK value is NaN, but for FigureValue::fallback's number).
void fillDeclaredRecord(MetricResult& record, const FigureValue& value);

// The reason text of a stand-in from the text of the exception the body threw.
using FigureReason = std::function<std::string(const std::string& exceptionText)>;

// The figures of one adapter call, written into a sink (or a list) as each is added.
//
// A declaration is the record itself, made by one of the adapter's builders with the value NaN, or
// a declaration object with `MetricResult& into(MetricRecordSink&) const` that lays the record out
// in the sink where it stays (the form for an adapter whose records are many and cheap to
// compute, where building and moving a record would cost more than its figure).
class Figures {
public:
    explicit Figures(MetricRecordSink& sink) : sink_(&sink) {}
    explicit Figures(std::vector<MetricResult>& out) : vectorSink_(std::in_place, out), sink_(&*vectorSink_) {}
    Figures(const Figures&) = delete;
    Figures& operator=(const Figures&) = delete;

    // The reason every stand-in of this list carries, made from the exception's text (the text
    // itself when none is set).
    Figures& onFailure(FigureReason reason) {
        reason_ = std::move(reason);
        return *this;
    }

    void reserve(std::size_t count) { sink_->reserve(count); }

    // One record: `declared` with the value `value()` returns.
    template <class Declared, class Value>
    void add(Declared&& declared, Value&& value) {
        addImpl(std::forward<Declared>(declared), std::forward<Value>(value), nullptr);
    }

    // One record whose stand-in says `context: <exception text>` instead of the list's reason.
    template <class Declared, class Value>
    void add(Declared&& declared, const char* context, Value&& value) {
        addImpl(std::forward<Declared>(declared), std::forward<Value>(value), context);
    }

    // Records declared together and computed together (a price and its yield, the key-rate
    // buckets, the horizons of an exposure profile): `values()` returns one value per declared
    // record, in order (numbers or FigureValues). On a failure, or a count that does not match,
    // every declared record stands in.
    template <class Values>
    void family(std::vector<MetricResult> declared, Values&& values) {
        familyImpl(std::move(declared), std::forward<Values>(values), nullptr);
    }
    template <class Values>
    void family(std::vector<MetricResult> declared, const char* context, Values&& values) {
        familyImpl(std::move(declared), std::forward<Values>(values), context);
    }

    // A figure whose record may be left out when its body throws, for the reason written here;
    // the failure and the reason go to the log.
    template <class Declared, class Value>
    void optional(Declared&& declared, const char* whyAbsent, Value&& value) {
        MetricResult& r = lay(std::forward<Declared>(declared));
        FigureValue v = failedValue();
        if (compute(v, std::forward<Value>(value))) {
            fillOne(r, v);
        } else {
            sink_->dropLast();
            leftOut(whyAbsent);
        }
    }

private:
    static FigureValue failedValue() { return FigureValue(std::numeric_limits<double>::quiet_NaN()); }

    MetricResult& lay(MetricResult&& declared) { return sink_->add(std::move(declared)); }
    MetricResult& lay(const MetricResult& declared) { return sink_->add(declared); }
    template <class Declaration>
    MetricResult& lay(const Declaration& declaration) {
        return declaration.into(*sink_);
    }

    template <class Value>
    bool compute(FigureValue& v, Value&& value) {
        try {
            v = std::forward<Value>(value)();
            return true;
        } catch (...) {
            noteFailure();
            return false;
        }
    }

    template <class Declared, class Value>
    void addImpl(Declared&& declared, Value&& value, const char* context) {
        MetricResult& r = lay(std::forward<Declared>(declared));
        using Result = std::decay_t<std::invoke_result_t<Value&>>;
        if constexpr (std::is_arithmetic_v<Result>) {
            // A plain number, the usual case: no FigureValue on the way.
            double x;
            try {
                x = static_cast<double>(std::forward<Value>(value)());
            } catch (...) {
                noteFailure();
                standIn(r, context);
                return;
            }
            r.value = x;
            if (std::isnan(r.value_measure_ccy)) r.value_measure_ccy = x;
        } else {
            FigureValue v = failedValue();
            if (compute(v, std::forward<Value>(value)))
                fillOne(r, v);
            else
                standIn(r, context);
        }
    }

    template <class Values>
    void familyImpl(std::vector<MetricResult> declared, Values&& values, const char* context) {
        const std::size_t first = sink_->size();
        for (MetricResult& r : declared) sink_->add(std::move(r));
        bool done = false;
        try {
            auto got = std::forward<Values>(values)();
            if (got.size() != declared.size()) {
                failure_ = "the figure gave " + std::to_string(got.size()) + " values for " +
                           std::to_string(declared.size()) + " records";
            } else {
                done = true;
                for (std::size_t i = 0; i < declared.size() && done; ++i) {
                    const FigureValue v(got[i]);
                    if (!v.present)
                        failure_ = "a record of a family cannot be absent", done = false;
                    else
                        fillValue(sink_->at(first + i), v);
                }
            }
        } catch (...) {
            noteFailure();
        }
        if (done) return;
        // One reason for the whole family, made once.
        const std::string why = reasonFor(context);
        for (std::size_t i = first; i < first + declared.size(); ++i) flagFailed(sink_->at(i), why);
    }

    // Keeps the text of the exception being handled.
    void noteFailure();
    // The last record laid out takes its value; a value marked absent takes the record back.
    void fillOne(MetricResult& record, const FigureValue& value) {
        if (value.present)
            fillValue(record, value);
        else
            sink_->dropLast();
    }
    static void fillValue(MetricResult& record, const FigureValue& value) { fillDeclaredRecord(record, value); }
    void standIn(MetricResult& record, const char* context) { flagFailed(record, reasonFor(context)); }
    // The stand-in's reason: `context: <exception text>`, else the list's reason, else the text.
    std::string reasonFor(const char* context) const;
    static void flagFailed(MetricResult& record, const std::string& why);
    void leftOut(const char* whyAbsent);

    // The sink over the caller's vector, for a list written into one.
    std::optional<MetricVectorSink> vectorSink_;
    MetricRecordSink* sink_;
    FigureReason reason_;
    std::string failure_;
};

} // namespace metrics
} // namespace kez
