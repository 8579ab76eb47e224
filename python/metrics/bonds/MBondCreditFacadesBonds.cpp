// The bond, bond-forward and bond-future facades.

#include "metrics/bonds/MBondCreditFacades.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/BondForwardAdapter.hpp"
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "BindingHelpers.hpp"
#include "bonds/MBond.hpp"
#include "bonds/MBondBase.hpp"
#include "bonds/MBondCurves.hpp"
#include "bonds/MBondDerivatives.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {
namespace bondcreditfacadesbonds {

// The bond adapter copies what it is given; the pointer only lends the wrapper's bond for the call.
boost::shared_ptr<metrics::BondAdapter> bondFacadeNewBondAdapter(MBondBase* bond, const char* instrumentId,
                                                              const char* tradeId, int productType) {
    // Recorded before the check, as callers of the handle expect (a null bond records nothing).
    if (bond != nullptr) bond->getHandler();
    // shared() is asked only of a non-null wrapper. A null pointer and a wrapper that holds no
    // bond both leave held empty, so the one check below refuses either with the same text.
    const boost::shared_ptr<FixedRateBond> held = bond != nullptr ? bond->shared() : boost::shared_ptr<FixedRateBond>();
    if (!held) throw std::invalid_argument("FixedRateBond pointer is null");
    // The int becomes a ProductType by a plain cast, so renumbering that enum would silently
    // change what the codes of Python callers mean.
    return boost::shared_ptr<metrics::BondAdapter>(new metrics::BondAdapter(
        held, facade::textOf(instrumentId), facade::textOf(tradeId), static_cast<metrics::ProductType>(productType)));
}

// The curve of a wrapper for a previous-day argument: its handle recorded, null refused naming the role.
template <class Wrapper>
boost::shared_ptr<YieldCurve> bondFacadePreviousCurve(Wrapper* wrapper, const char* role) {
    // A null handle or an empty keeper each counts as having no curve. The wrapper itself must not
    // be null here: the callers test that before they call.
    if (wrapper->getHandler() == nullptr || !wrapper->keeper())
        throw std::invalid_argument(std::string(role) +
                                    "::getHandler() returned null pointer. The curve object may have been disposed "
                                    "or destroyed.");
    return wrapper->keeper();
}

// Needs both curves, of one wrapper class since a single Wrapper parameter covers them, and
// forwards the prices untouched. A refusal here comes before the core is called, so it leaves the
// adapter's previous-day data as it was.
template <class Wrapper>
void bondFacadePreviousTwoCurves(metrics::BondAdapter& core, Wrapper* valuation, Wrapper* benchmark, const char* className,
                       double price1, double price2) {
    // The text names the class and not the role: a null swap curve in either place gives
    // "MSwapCurve pointer is null".
    if (valuation == nullptr || benchmark == nullptr)
        throw std::invalid_argument(std::string(className) + " pointer is null");
    // Both handles are taken before either is checked.
    void* valuationHandle = valuation->getHandler();
    void* benchmarkHandle = benchmark->getHandler();
    // Called for its exception, not its result. C++ leaves the evaluation order of function
    // arguments open, so without these two lines a pair of null handles could be reported under
    // either role; here the valuation curve is named first.
    if (valuationHandle == nullptr) bondFacadePreviousCurve(valuation, "prevValuationCurve");
    if (benchmarkHandle == nullptr) bondFacadePreviousCurve(benchmark, "prevBenchmarkCurve");
    // A non-null handle is not enough: the helper also refuses an empty keeper, so the core
    // receives two non-empty pointers.
    core.setPreviousMarketData(bondFacadePreviousCurve(valuation, "prevValuationCurve"),
                               bondFacadePreviousCurve(benchmark, "prevBenchmarkCurve"), price1, price2);
}

// Benchmark and spread are required, credit is optional. The tests run in order: null wrappers,
// benchmark handle, spread curve, credit curve, and last the benchmark's keeper while the core's
// arguments are built. The core is reached only when all have passed.
template <class Wrapper>
void bondFacadePreviousSpreadCurves(metrics::BondAdapter& core, Wrapper* benchmark, MBondSpreadCurve* spread,
                          MCreditCurve* credit, const char* className, double price1, double price2) {
    if (benchmark == nullptr || spread == nullptr)
        throw std::invalid_argument(std::string(className) + " or MBondSpreadCurve pointer is null");
    void* benchmarkHandle = benchmark->getHandler();
    void* spreadHandle = spread->getHandler();
    if (benchmarkHandle == nullptr) bondFacadePreviousCurve(benchmark, "prevBenchmarkCurve");
    // The same two-part test as in bondFacadePreviousCurve, with the role written into the text.
    if (spreadHandle == nullptr || !spread->keeper())
        throw std::invalid_argument(
            "prevSpreadCurve::getHandler() returned null pointer. The curve object may have been disposed or "
            "destroyed.");
    // Stays empty when credit is null, and the core is then given an empty pointer. A credit
    // wrapper that is passed but holds no curve is an error, not another way to leave the curve
    // out.
    boost::shared_ptr<CreditCurve> creditCurve;
    if (credit != nullptr) {
        creditCurve = credit->keeper();
        if (!creditCurve)
            throw std::invalid_argument(
                "prevCreditCurve::getHandler() returned null pointer. The curve object may have been disposed or "
                "destroyed.");
    }
    core.setPreviousMarketData(bondFacadePreviousCurve(benchmark, "prevBenchmarkCurve"), spread->keeper(), creditCurve,
                               price1, price2);
}

// The text is parsed anew at each call, so one that Period refuses raises before the core's risk
// method starts.
Period bondFacadeHorizon(const char* horizon) { return Period(facade::textOf(horizon)); }

} // namespace bondcreditfacadesbonds
} // namespace

using namespace bondcreditfacadesbonds;

// ---------------------------------------------------------------- MBondAdapter

MBondAdapter::MBondAdapter(MBond* bond, const char* instrumentId, const char* tradeId, int productType)
    : AdapterFacade(bondFacadeNewBondAdapter(bond, instrumentId, tradeId, productType)) {}

// This wrapper and MBond both convert to MBondBase, so they share one factory and one error for a
// missing bond. MCallableBond takes its own route below.
MBondAdapter::MBondAdapter(MFixedRateBond* bond, const char* instrumentId, const char* tradeId, int productType)
    : AdapterFacade(bondFacadeNewBondAdapter(bond, instrumentId, tradeId, productType)) {}

// The base starts with an empty core because the handle has to be resolved first. m_core is filled
// last, and an exception before that aborts construction, so no facade with an empty core is left
// behind.
MBondAdapter::MBondAdapter(MCallableBond* bond, const char* instrumentId, const char* tradeId, int productType)
    : AdapterFacade(nullptr) {
    // A null wrapper and a wrapper with a null handle fold into one case, refused with one text.
    void* handle = bond != nullptr ? bond->getHandler() : nullptr;
    if (handle == nullptr) throw std::invalid_argument("CallableBond pointer is null");
    // The handle is a void pointer, so the compiler cannot vouch for its class. The registry has
    // to confirm CallableBond before the cast to Bond, which would otherwise reinterpret some
    // other object.
    const CallableBond* callable =
        bindinghelpers::resolveExactHandle<CallableBond>(handle, "MBondAdapter (bond)", "CallableBond");
    // The core adapter takes its own copy of the bond; this pointer only lends it for the call.
    const boost::shared_ptr<Bond> lent(static_cast<Bond*>(const_cast<CallableBond*>(callable)), [](Bond*) {});
    m_core.reset(new metrics::BondAdapter(lent, facade::textOf(instrumentId), facade::textOf(tradeId),
                                          static_cast<metrics::ProductType>(productType)));
}

// The core adapter copies each curve; the owner is not kept past the call.
#define BOND_CREDIT_FACADES_BOND_CURVE(method)                                                         \
    void MBondAdapter::method(MYieldCurve* curve) { m_core->method(facade::strictCurve(curve).owner); } \
    void MBondAdapter::method(MSwapCurve* curve) { m_core->method(facade::strictCurve(curve).owner); }  \
    void MBondAdapter::method(MBondCurve* curve) { m_core->method(facade::strictCurve(curve).owner); }
// Each use defines three overloads, one per curve wrapper, so these four lines make twelve
// setters. The argument is both the facade's and the core's method name, so the two must stay
// spelled alike.
BOND_CREDIT_FACADES_BOND_CURVE(SetBenchmarkCurve)
BOND_CREDIT_FACADES_BOND_CURVE(SetSwapCurve)
BOND_CREDIT_FACADES_BOND_CURVE(SetPreviousCurve)
BOND_CREDIT_FACADES_BOND_CURVE(setValuationCurve)
#undef BOND_CREDIT_FACADES_BOND_CURVE

void MBondAdapter::SetCreditCurve(MCreditCurve* curve) { m_core->SetCreditCurve(facade::creditCurveOf(curve)); }

void MBondAdapter::SetSpreadCurve(MBondSpreadCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MBondSpreadCurve pointer is null");
    // Called so that the handle is recorded, not for its result; the curve itself travels through
    // keeper().
    curve->getHandler();
    m_core->SetSpreadCurve(curve->keeper());
}

void MBondAdapter::setCurrency(const char* currency) { m_core->setCurrency(facade::textOf(currency)); }
// This and the numeric setters down to setOpeningYield add no unit conversion or range check, so a
// value reaches the core exactly as it was given.
void MBondAdapter::SetFundingRate(double rate) { m_core->SetFundingRate(rate); }
void MBondAdapter::SetRecoveryRate(double rate) { m_core->SetRecoveryRate(rate); }
void MBondAdapter::SetReinvestmentRate(double rate) { m_core->SetReinvestmentRate(rate); }
void MBondAdapter::setMarketPrice(double price) { m_core->setMarketPrice(price); }
void MBondAdapter::setMarketYieldFromTrade(double yield) { m_core->setMarketYieldFromTrade(yield); }
void MBondAdapter::setOpeningTradePrice(double price) { m_core->setOpeningTradePrice(price); }
void MBondAdapter::setOpeningYield(double yield) { m_core->setOpeningYield(yield); }

void MBondAdapter::addClassification(const char* key, const char* value) {
    m_core->addClassification(facade::textOf(key), facade::textOf(value));
}

const char* MBondAdapter::getClassification(const char* key) {
    // Going through a const reference to the interface makes name lookup start in
    // IUnifiedRepricing and admits only its const methods.
    const metrics::IUnifiedRepricing& repricing = *m_core;
    return returnText(repricing.getClassification(facade::textOf(key)));
}

std::vector<metrics::MetricResult> MBondAdapter::calculateCampisiAttribution() {
    return m_core->calculateCampisiAttribution();
}

// The three risk figures share one shape: horizon text to Period, then the core method of the same
// name. With "10D" and the default confidence, the core gets a ten-day period and 0.95.
double MBondAdapter::calculateVaR(const char* horizon, double confidence) {
    return m_core->calculateVaR(bondFacadeHorizon(horizon), confidence);
}
double MBondAdapter::calculateES(const char* horizon, double confidence) {
    return m_core->calculateES(bondFacadeHorizon(horizon), confidence);
}
double MBondAdapter::calculatePFE(const char* horizon, double confidence) {
    return m_core->calculatePFE(bondFacadeHorizon(horizon), confidence);
}

// The class name is typed by hand in each overload and printed as given when a pointer is null, so
// it has to match the wrapper type.
void MBondAdapter::setPreviousMarketData(MYieldCurve* valuationCurve, MYieldCurve* benchmarkCurve, double price1,
                                         double price2) {
    bondFacadePreviousTwoCurves(*m_core, valuationCurve, benchmarkCurve, "MYieldCurve", price1, price2);
}
void MBondAdapter::setPreviousMarketData(MSwapCurve* valuationCurve, MSwapCurve* benchmarkCurve, double price1,
                                         double price2) {
    bondFacadePreviousTwoCurves(*m_core, valuationCurve, benchmarkCurve, "MSwapCurve", price1, price2);
}
void MBondAdapter::setPreviousMarketData(MBondCurve* valuationCurve, MBondCurve* benchmarkCurve, double price1,
                                         double price2) {
    bondFacadePreviousTwoCurves(*m_core, valuationCurve, benchmarkCurve, "MBondCurve", price1, price2);
}
// The type of the second argument selects between this form and the two-curve form above. A null
// benchmark or spread gives "MYieldCurve or MBondSpreadCurve pointer is null".
void MBondAdapter::setPreviousMarketData(MYieldCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                                         MCreditCurve* creditCurve, double price1, double price2) {
    bondFacadePreviousSpreadCurves(*m_core, benchmarkCurve, spreadCurve, creditCurve, "MYieldCurve", price1, price2);
}
void MBondAdapter::setPreviousMarketData(MSwapCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                                         MCreditCurve* creditCurve, double price1, double price2) {
    bondFacadePreviousSpreadCurves(*m_core, benchmarkCurve, spreadCurve, creditCurve, "MSwapCurve", price1, price2);
}
void MBondAdapter::setPreviousMarketData(MBondCurve* benchmarkCurve, MBondSpreadCurve* spreadCurve,
                                         MCreditCurve* creditCurve, double price1, double price2) {
    bondFacadePreviousSpreadCurves(*m_core, benchmarkCurve, spreadCurve, creditCurve, "MBondCurve", price1, price2);
}

// ---------------------------------------------------------------- MBondForwardAdapter

namespace {

// Only a null text takes the default. A standard exception from the day-count reader is rethrown
// as invalid_argument, quoting the text and keeping the reader's own reason in brackets.
DayCounter forwardDayCounter(const char* text) {
    if (text == nullptr) return DayCounter(DayCounter::Act365Fixed);
    try {
        return DayCounter(std::string(text));
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("MBondForwardAdapter: dayCounter '") + text +
                                    "' is not a day count the library knows (" + e.what() + ")");
    }
}

} // namespace

// Every argument test runs before the bond is built, and m_core is set in the last statement, so a
// refused argument aborts construction with nothing half made. When several arguments are bad, the
// first test in the order below decides the error.
MBondForwardAdapter::MBondForwardAdapter(const char* issueDate, const char* maturityDate, double coupon,
                                         int couponFrequency, double issuePrice, const char* forwardDate,
                                         double notional, const char* instrumentId, const char* tradeId,
                                         const char* portfolioKey, const char* currency, const char* dayCounter,
                                         MCalendar* calendar)
    : AdapterFacade(nullptr) {
    // The dates are parsed first because the delivery test below compares Date values, not texts.
    // A forward date equal to the issue date passes that test.
    const Date issue{facade::textOf(issueDate)};
    const Date maturity{facade::textOf(maturityDate)};
    const Date forward{facade::textOf(forwardDate)};
    // None keeps Act365Fixed; any text, the empty one included, is read by the day-count table as every
    // reader reads it, and one the table does not hold is refused naming the argument.
    const DayCounter counter = forwardDayCounter(dayCounter);
    // Checked like every calendar argument; the bond is built on its own conventions.
    facade::calendarOf(calendar);

    // 0 and negative stand for "par" (documented); NaN or infinity is no price at all.
    if (!std::isfinite(issuePrice))
        throw std::invalid_argument("MBondForwardAdapter (issuePrice): expected a finite price per 100 (0 or negative "
                                    "for 100), got " +
                                    std::to_string(issuePrice));
    // A price of 98.5 stays 98.5, while 0.0 and -1.0 both become 100.0. NaN would also fail the
    // comparison and turn into 100.0, which is why the finite test has to come first.
    const double price = issuePrice > 0.0 ? issuePrice : 100.0;
    // A delivery before the bond exists has no forward price: carrying back would price a past trade.
    if (forward < issue)
        throw std::invalid_argument("MBondForwardAdapter (forwardDate): the forward date " +
                                    facade::textOf(forwardDate) + " is before the issue date " +
                                    facade::textOf(issueDate));
    // A notional is never made up: a zero, NaN or infinite one is refused, a negative one is the short.
    if (!std::isfinite(notional) || notional == 0.0)
        throw std::invalid_argument("MBondForwardAdapter (notional): expected a finite, non-zero amount in currency "
                                    "(negative for a short), got " +
                                    std::to_string(notional));
    // Zero and negative coupons pass. The rate is a decimal, so 3 percent is given as 0.03.
    if (!std::isfinite(coupon))
        throw std::invalid_argument("MBondForwardAdapter (coupon): expected a finite decimal rate, got " +
                                    std::to_string(coupon));
    // The sign is kept: -5000000 reaches the core as a short of five million.
    const double amount = notional;
    // Only a null currency becomes "CNY"; an empty text stays empty.
    const std::string currencyText = currency == nullptr ? std::string("CNY") : std::string(currency);

    // The bond is built from the arguments alone, with no Python wrapper behind it. The facade
    // stores no share of its own, so after this constructor the bond lives only as long as the
    // core holds on to it.
    const boost::shared_ptr<FixedRateBond> bond = boost::make_shared<FixedRateBond>(
        issue, maturity, static_cast<Frequency>(couponFrequency), coupon, INTEREST, issue, price, counter);
    m_core.reset(new metrics::BondForwardAdapter(bond, forward, amount, facade::textOf(instrumentId),
                                                 facade::textOf(tradeId), facade::textOf(portfolioKey),
                                                 currencyText));
}

// The core setter takes a raw pointer and is handed over as a callback, so setLenientCurve decides
// when it runs and with which curve. The three overloads differ only in the wrapper type and
// should change together.
void MBondForwardAdapter::setDiscountCurve(MYieldCurve* curve) {
    setLenientCurve(curve, "discountCurve", [&](YieldCurve* held) { m_core->setDiscountCurve(held); });
}
void MBondForwardAdapter::setDiscountCurve(MSwapCurve* curve) {
    setLenientCurve(curve, "discountCurve", [&](YieldCurve* held) { m_core->setDiscountCurve(held); });
}
void MBondForwardAdapter::setDiscountCurve(MBondCurve* curve) {
    setLenientCurve(curve, "discountCurve", [&](YieldCurve* held) { m_core->setDiscountCurve(held); });
}

// The argument is not looked at: null raises nothing, no handle is recorded and the core is left
// unchanged.
void MBondForwardAdapter::SetPreviousCurve(MYieldCurve*) {}
void MBondForwardAdapter::SetPreviousCurve(MSwapCurve*) {}
void MBondForwardAdapter::SetPreviousCurve(MBondCurve*) {}

// ---------------------------------------------------------------- MBondFutureAdapter

namespace {
namespace bondcreditfacadesbonds {

// The core adapter copies the contract; the pointer only lends it for the call.
boost::shared_ptr<metrics::BondFutureAdapter> bondFacadeNewBondFutureAdapter(void* handle, const char* instrumentId,
                                                                   const char* tradeId, int productType) {
    // Both constructors end here, so a null wrapper, a wrapper with a null handle and a null raw
    // handle all give this error.
    if (handle == nullptr) throw std::invalid_argument("BondFuture pointer is null");
    const BondFuture* future =
        bindinghelpers::resolveExactHandle<BondFuture>(handle, "MBondFutureAdapter (future)", "BondFuture");
    // The empty deleter leaves ownership with the contract's holder. With the default one, the
    // contract would be deleted when lent goes out of scope, while its holder still points to it.
    const boost::shared_ptr<ObjectInterface> lent(const_cast<BondFuture*>(future), [](ObjectInterface*) {});
    return boost::shared_ptr<metrics::BondFutureAdapter>(new metrics::BondFutureAdapter(
        lent, facade::textOf(instrumentId), facade::textOf(tradeId), static_cast<metrics::ProductType>(productType)));
}

} // namespace bondcreditfacadesbonds
} // namespace

// The wrapper is reduced to its handle, so it passes the same registry check as a handle given
// directly.
MBondFutureAdapter::MBondFutureAdapter(MBondFuture* future, const char* instrumentId, const char* tradeId,
                                       int productType)
    : AdapterFacade(bondFacadeNewBondFutureAdapter(future != nullptr ? future->getHandler() : nullptr, instrumentId, tradeId,
                                         productType)) {}

MBondFutureAdapter::MBondFutureAdapter(void* future, const char* instrumentId, const char* tradeId, int productType)
    : AdapterFacade(bondFacadeNewBondFutureAdapter(future, instrumentId, tradeId, productType)) {}

void MBondFutureAdapter::setValuationCurve(MYieldCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    curve->getHandler();
    // The core takes a raw pointer. If keeper() returns by value, that temporary share lives until
    // the end of the statement, so the curve cannot vanish during the call.
    m_core->setValuationCurve(curve->keeper().get());
}

void MBondFutureAdapter::setPortfolioKey(const char*) {}

} // namespace kez
