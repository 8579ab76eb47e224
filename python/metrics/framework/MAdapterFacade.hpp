#pragma once

// The shared frame of the Python metric-adapter classes (MVanillaSwapAdapter, MFundAdapter, ...):
// each owns one core adapter, forwards the metric calls to it and hands texts back through a buffer
// of its own. What a core adapter keeps by address (a product, a curve, a calendar, a calculator)
// is kept alive here too, so dropping a Python object never leaves the adapter with a dangling
// pointer.
//
// Python sees each class through a declaration of its own in the interface files, built from the
// declaration macros of kezFacadeCommon.i; this header is the C++ side of those declarations.

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/metrics/framework/CashFlowRecords.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"

#include "BindingHelpers.hpp"

namespace kez {

class Calendar;
class CreditCurve;
class YieldCurve;
class MBondCurve;
class MCalendar;
class MCreditCurve;
class MSwapCurve;
class MYieldCurve;

namespace facade {

// A Python text argument: None reads as the empty text.
inline std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The text, or `fallback` when it is None or empty.
inline std::string textOr(const char* text, const char* fallback) {
    return text == nullptr || text[0] == '\0' ? std::string(fallback) : std::string(text);
}

// A facade constructor's currency: None reads "CNY"; an empty text is left to the core adapter,
// which reads it the same.
inline std::string currencyOf(const char* currency) {
    return currency == nullptr ? std::string("CNY") : std::string(currency);
}

// A swap handle shared with the wrapper that handed it out: a null handle raises
// std::invalid_argument `nullText`, one of another class or one whose swap is gone a HandleTypeError
// naming `argument`.
template <class Swap, class Wrapper>
boost::shared_ptr<Swap> sharedSwap(void* handle, const char* nullText, const char* argument, const char* expected) {
    if (handle == nullptr) throw std::invalid_argument(nullText);
    bindinghelpers::resolveExactHandle<Swap>(handle, argument, expected);
    boost::shared_ptr<Swap> swap = Wrapper::sharedFromHandle(handle);
    if (!swap)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, argument,
                                              std::string(argument) + ": the swap behind the handle is gone");
    return swap;
}

// A shared pointer that refers to the object without owning it.
template <class T>
boost::shared_ptr<T> unowned(T* object) {
    return boost::shared_ptr<T>(object, [](T*) {});
}

// The text buffer of one facade: each call replaces the text handed back before.
class ReturnedText {
public:
    // Copies the text up to its first NUL into a fresh buffer of exactly its length plus one.
    const char* hold(const std::string& text);

private:
    std::unique_ptr<char[]> m_buffer;
};

// A curve argument resolved for a core setter: the address the setter takes (the curve registered
// as YieldCurve under its wrapper's handle) and a shared owner that keeps it alive.
struct CurveArgument {
    YieldCurve* curve = nullptr;
    boost::shared_ptr<YieldCurve> owner;
};

// Strict form: a null wrapper raises std::invalid_argument "<wrapper> pointer is null", a wrapper
// without a curve "<wrapper>::getHandler() returned null pointer. The curve object may have been
// disposed or destroyed.".
CurveArgument strictCurve(MYieldCurve* curve);
CurveArgument strictCurve(MSwapCurve* curve);
CurveArgument strictCurve(MBondCurve* curve);
// Present form, of the swap and credit facades: false for a null wrapper (the setter does
// nothing); a wrapper without a curve raises as in the strict form, whatever its class.
template <class Wrapper>
bool presentCurve(Wrapper* wrapper, CurveArgument& out) {
    if (wrapper == nullptr) return false;
    out = strictCurve(wrapper);
    return true;
}
// Lenient form: false for a null wrapper (the setter does nothing); an MBondCurve or MSwapCurve
// without a curve raises as in the strict form, an MYieldCurve without one passes a null curve.
bool lenientCurve(MYieldCurve* curve, CurveArgument& out);
bool lenientCurve(MSwapCurve* curve, CurveArgument& out);
bool lenientCurve(MBondCurve* curve, CurveArgument& out);

// The credit curve an MCreditCurve holds; a null wrapper raises "MCreditCurve pointer is null".
boost::shared_ptr<CreditCurve> creditCurveOf(MCreditCurve* curve);

// The calendar of a constructor's calendar argument (an MCalendar): a default Calendar of its own for
// None; otherwise the wrapper's calendar, shared with it ("MCalendar::getHandler: m_ruvCal is null"
// when the wrapper holds none).
boost::shared_ptr<Calendar> calendarOf(MCalendar* calendar);

} // namespace facade

// The core adapter of one facade and what it shares with the Python objects it was given.
template <class Core>
class AdapterFacade {
public:
    AdapterFacade(const AdapterFacade&) = delete;
    AdapterFacade& operator=(const AdapterFacade&) = delete;
    virtual ~AdapterFacade() = default;

    // The core adapter's address as an opaque handle (not recorded in the type registry).
    void* getHandler() { return static_cast<void*>(m_core.get()); }
    // The address of the core adapter's repricing interface; null without a core adapter.
    void* getIUnifiedRepricingHandler() {
        if (!m_core) return nullptr;
        return static_cast<void*>(static_cast<metrics::IUnifiedRepricing*>(m_core.get()));
    }

    std::vector<metrics::MetricResult> calculateValuationMetrics() { return m_core->calculateValuationMetrics(); }
    std::vector<metrics::MetricResult> calculateRiskMetrics() { return m_core->calculateRiskMetrics(); }
    std::vector<metrics::MetricResult> calculateAttributionMetrics() { return m_core->calculateAttributionMetrics(); }
    std::vector<metrics::MetricResult> calculateCarryMetrics() { return m_core->calculateCarryMetrics(); }
    std::vector<metrics::MetricResult> calculateCreditRiskMetrics() { return m_core->calculateCreditRiskMetrics(); }
    std::vector<metrics::MetricResult> calculateKRDMetrics() { return m_core->calculateKRDMetrics(); }
    std::vector<std::vector<metrics::CashFlow>> calculateCashflows(bool option = false) {
        return m_core->calculateCashflows(option);
    }

    metrics::ProductType getProductType() { return m_core->getProductType(); }
    const char* getInstrumentId() { return returnText(m_core->getInstrumentId()); }
    const char* getTradeId() { return returnText(m_core->getTradeId()); }
    const char* getPortfolioKey() { return returnText(m_core->getPortfolioKey()); }
    const char* getCurrency() { return returnText(m_core->getCurrency()); }
    const char* getMaturityDate() { return returnText(m_core->getMaturityDate()); }
    double getNotional() { return m_core->getNotional(); }
    void setPortfolioKey(const char* key) { m_core->setPortfolioKey(facade::textOf(key)); }
    void addClassification(const char* key, const char* value) {
        m_core->addClassification(facade::textOf(key), facade::textOf(value));
    }
    // Through the repricing interface, which every classified core adapter answers.
    const char* getClassification(const char* key) {
        return returnText(static_cast<metrics::IUnifiedRepricing&>(*m_core).getClassification(facade::textOf(key)));
    }

#ifndef SWIG
    const boost::shared_ptr<Core>& core() const { return m_core; }
    // The core adapter for a holder outside this facade (a portfolio): it owns the adapter and
    // everything the facade keeps alive for it, so it stays valid after the facade is dropped.
    boost::shared_ptr<Core> sharedCore() const {
        if (!m_core) return {};
        auto kept = std::make_shared<std::map<std::string, boost::shared_ptr<void>>>(m_kept);
        boost::shared_ptr<Core> core = m_core;
        return boost::shared_ptr<Core>(m_core.get(), [core, kept](Core*) mutable {
            core.reset();
            kept.reset();
        });
    }
#endif

protected:
    explicit AdapterFacade(boost::shared_ptr<Core> core) : m_core(std::move(core)) {}

    const char* returnText(const std::string& text) { return m_text.hold(text); }

    // Keeps `owner` alive under the slot name (one per thing the core keeps by address, e.g.
    // "discountCurve"); a later object in the same slot replaces it.
    void keep(const std::string& slot, boost::shared_ptr<void> owner) {
        if (owner)
            m_kept[slot] = std::move(owner);
        else
            m_kept.erase(slot);
    }

    // A strict curve setter: resolves the wrapper, calls `set` with the curve, keeps its owner.
    template <class Wrapper, class Set>
    void setStrictCurve(Wrapper* curve, const char* slot, Set set) {
        facade::CurveArgument argument = facade::strictCurve(curve);
        set(argument.curve);
        keep(slot, argument.owner);
    }
    // A lenient curve setter: nothing for a null wrapper or without a core adapter.
    template <class Wrapper, class Set>
    void setLenientCurve(Wrapper* curve, const char* slot, Set set) {
        if (!m_core) return;
        facade::CurveArgument argument;
        if (!facade::lenientCurve(curve, argument)) return;
        set(argument.curve);
        keep(slot, argument.owner);
    }

    boost::shared_ptr<Core> m_core;

private:
    facade::ReturnedText m_text;
    std::map<std::string, boost::shared_ptr<void>> m_kept;
};

} // namespace kez

// The three overloads of one curve setter (MYieldCurve, MSwapCurve, MBondCurve), each calling
// `call` with `curve` bound to the YieldCurve address: e.g.
//   KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(curve))
#define KEZ_FACADE_CURVE_SETTER_FORM(method, form, call)                                               \
    void method(::kez::MYieldCurve* wrapper) {                                                          \
        form(wrapper, #method, [&](::kez::YieldCurve* curve) { call; });                                \
    }                                                                                                  \
    void method(::kez::MSwapCurve* wrapper) {                                                           \
        form(wrapper, #method, [&](::kez::YieldCurve* curve) { call; });                                \
    }                                                                                                  \
    void method(::kez::MBondCurve* wrapper) {                                                           \
        form(wrapper, #method, [&](::kez::YieldCurve* curve) { call; });                                \
    }
#define KEZ_FACADE_STRICT_CURVE_SETTER(method, call) KEZ_FACADE_CURVE_SETTER_FORM(method, setStrictCurve, call)
#define KEZ_FACADE_LENIENT_CURVE_SETTER(method, call) KEZ_FACADE_CURVE_SETTER_FORM(method, setLenientCurve, call)
