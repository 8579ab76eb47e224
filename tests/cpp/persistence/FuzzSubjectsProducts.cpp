// Fuzz subjects of the instruments, swaps, bonds and overnight areas.

#include <boost/make_shared.hpp>

#include <map>
#include <vector>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/curves/CrossCurrencySpreadCurve.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/overnight/IBFuture.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/overnight/OvernightRateLinkedSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"
#include "kez/swaps/ZeroCouponInflationSwap.hpp"
#include "overnight/OvernightFixtures.hpp"
#include "persistence/FuzzSubjects.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

namespace kez_test {

using namespace kez;

namespace {

// Many samples count from this date. It is a Wednesday, kSpot the Friday after it and k3M a
// Thursday, so none of the three falls on a weekend.
const Date kProductRef(15, 1, 2025);
const Date kSpot(17, 1, 2025);
const Date k3M(17, 4, 2025);
const DayCounter kAct360(DayCounter::Act360);
const DayCounter kAct365(DayCounter::Act365Fixed);

using Make = std::function<boost::shared_ptr<ObjectInterface>()>;

// The arguments are taken by value and kept in the closure, and each call builds a new T from
// them, so a target that one document has changed is not handed to the next. An argument that is
// itself a shared pointer would be common to every object built; the subjects with a calendar
// therefore create it inside a function of their own.
template <typename T, typename... Args>
Make made(Args... args) {
    return [=] { return boost::shared_ptr<ObjectInterface>(boost::make_shared<T>(args...)); };
}

// Needs a T that can be built without arguments; FXNDF and FXSwap below pass a second made<T>(...)
// as the target instead.
template <typename T>
Make blank() {
    return [] { return boost::shared_ptr<ObjectInterface>(boost::make_shared<T>()); };
}

// T is deduced from the return type of a plain function. A lambda would not match, since template
// deduction does not look through its conversion to a function pointer. The function runs on each
// call, so every sample is a fresh object.
template <typename T>
Make copyOf(T (*build)()) {
    return [build] { return boost::shared_ptr<ObjectInterface>(boost::make_shared<T>(build())); };
}

boost::shared_ptr<Calendar> weekendsAndMayDay() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(1, 5, 2025)});
    return calendar;
}

FixedLeg fixedLeg() { return FixedTerms().build(); }
FloatingLeg floatingLeg() { return FloatTerms().build(); }
VanillaSwap vanillaSwap() { return plainSwap(0.03); }
BasisSwap basisSwap() {
    BasisTerms terms;
    terms.baseMargin = 0.0015;
    return terms.build();
}

// The same calendar pointer goes into each calendar position. crossCurrencySpreadCurve repeats
// this argument list with another end date and with 0 instead of 1 after the 1e6, so a change to
// the constructor has to be carried through both calls.
CrossCurrencySwap crossCurrencySwap() {
    const auto cal = boost::make_shared<Calendar>();
    const DayCounter dc(DayCounter::Act365Fixed);
    return CrossCurrencySwap(kProductRef, kProductRef, ymd(2027, 1, 15), cal, dc, 0.001, 1.25, Quarterly, Quarterly, cal, nullptr,
                             nullptr, 1e6, 1, 0, 0, cal, cal, nullptr, 0, 0, -100.0, -100.0, -100.0, -100.0,
                             ModifiedFollowing, ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0,
                             cal, cal, dc);
}

ZeroCouponInflationSwap zeroCouponSwap() {
    return ZeroCouponInflationSwap(Period("5Y"), kProductRef, kProductRef, ymd(2030, 1, 15), 0.02, 100.0, kAct365, kAct365,
                                   ymd(2029, 10, 15), 5.0);
}

PeriodOnPeriodInflationSwap periodSwap() {
    const std::vector<Date> dates{kProductRef, ymd(2026, 1, 15)};
    return PeriodOnPeriodInflationSwap(Period("1Y"), kProductRef, ymd(2024, 12, 15), ymd(2026, 1, 15), 0.02, Calendar(),
                                       kAct365, kAct365, Schedule(dates), Schedule(dates));
}

boost::shared_ptr<ObjectInterface> ibFuture() {
    // The future is filled through the map loader, so these keys must follow the member names the
    // loader reads. 3 March 2025 is the first weekday of its month because the 1st is a Saturday,
    // and 0.0821917808219178 is 30 / 365. An error raised by the load leaves through sample(),
    // which the fuzz test calls outside its try block, and fails the test.
    FlatMap map{{"ib:m_startDate", {"2025-02-03"}},   {"ib:m_firstBusinessDayOfNextMonth", {"2025-03-03"}},
                {"ib:m_yield", {"0.043"}},            {"ib:m_notional", {"3000000"}},
                {"ib:m_yearFracFor30Days", {"0.0821917808219178"}}, {"ib:m_currency", {"AUD"}}};
    auto future = boost::make_shared<IBFuture>();
    loadFromMap(*future, map);
    return future;
}

boost::shared_ptr<ObjectInterface> floatingDeposit() {
    return boost::make_shared<LoanAndDepos>(Date(20, 3, 2025), Date(20, 3, 2025), kProductRef, ymd(2027, 1, 15), 0.0025,
                                            2.5e6, false, true, kAct360, Quarterly, false, weekendsAndMayDay(),
                                            std::vector<Period>{Period("3M")}, 0.031);
}

// Spread curves solved to basis swaps (single currency) and cross-currency swaps quoted at the
// fair values of a curve 40 bp above the market.
template <typename Swap, typename Build>
CalibrationSetPtr quotedSet(Build build) {
    const YieldCurvePtr market = flatCurvePtr(kProductRef, 0.03);
    const YieldCurvePtr target = flatCurvePtr(kProductRef, 0.034);
    auto set = boost::make_shared<CalibrationSet>();
    // y = 1 and y = 3 give swaps ending on 15 January 2026 and 15 January 2028. The build function
    // receives only the end date, so the tenor is set here to agree with it.
    for (int y : {1, 3}) {
        auto swap = boost::make_shared<Swap>(build(Date(15, 1, 2025 + y)));
        swap->m_tenor = Period(y, Years);
        // Each swap is quoted at its fair value on the target curve, with the market curve in the
        // other three places. The quotes therefore agree with one another, and the solver is not
        // asked to fit arbitrary numbers.
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    return set;
}

boost::shared_ptr<ObjectInterface> singleCurrencySpreadCurve() {
    // Flat at 3 % like the market curve inside quotedSet, though a separate object. The two rates
    // must stay equal, or the curve would be solved against another market than the one the swaps
    // were quoted on.
    const YieldCurvePtr market = flatCurvePtr(kProductRef, 0.03);
    const auto set = quotedSet<BasisSwap>([](const Date& end) {
        BasisTerms terms;
        terms.end = end;
        return terms.build();
    });
    return boost::make_shared<SingleCurrencySpreadCurve>(kProductRef, set, YieldCurvePtr(), 1, 2, true, 0, YieldCurvePtr(),
                                                         market, market, market, 0);
}

boost::shared_ptr<ObjectInterface> crossCurrencySpreadCurve() {
    const YieldCurvePtr market = flatCurvePtr(kProductRef, 0.03);
    const auto set = quotedSet<CrossCurrencySwap>([](const Date& end) {
        // This swap only lends its base payment calendar; the one returned is built anew with the
        // end date that quotedSet asks for. The 1.25 passed to it is the same number that ends the
        // spread curve's argument list below.
        CrossCurrencySwap swap = crossCurrencySwap();
        CrossCurrencySwap longer(kProductRef, kProductRef, end, swap.m_basepaymentCalendar, kAct365, 0.001, 1.25, Quarterly,
                                 Quarterly, swap.m_basepaymentCalendar, nullptr, nullptr, 1e6, 0, 0, 0,
                                 swap.m_basepaymentCalendar, swap.m_basepaymentCalendar, nullptr, 0, 0, -100.0, -100.0,
                                 -100.0, -100.0, ModifiedFollowing, ModifiedFollowing, false, false, true, 0, 0,
                                 swap.m_basepaymentCalendar, swap.m_basepaymentCalendar, true, 0, 0,
                                 swap.m_basepaymentCalendar, swap.m_basepaymentCalendar, kAct365);
        return longer;
    });
    return boost::make_shared<CrossCurrencySpreadCurve>(kProductRef, set, YieldCurvePtr(), 1, 2, true, 0, YieldCurvePtr(),
                                                        market, market, market, 1.25);
}

// An overnight leg compounding daily against a term leg, as a basis swap's legs.
boost::shared_ptr<ObjectInterface> overnightLinkedLeg() {
    const BasisSwap plain = BasisTerms().build();
    return boost::make_shared<OvernightRateLinkedLeg>(*plain.m_baseLeg, true, -2,
                                                      std::map<Date, double>{{ymd(2025, 1, 14), 0.031}});
}

boost::shared_ptr<ObjectInterface> overnightLinkedSwap() {
    const BasisSwap plain = basisSwap();
    WrittenObjectList list;
    // The swap is put together as a flat map and then loaded. Each leg writes its keys under its
    // own prefix, ls_vb for the base and ls_vt for the term, so merging them does not make one
    // overwrite the other. The base leg is wrapped as an overnight leg first, which gives the map
    // the keys of that class. The map holds text, so the notional and the date are written as
    // strings.
    FlatMap map = OvernightRateLinkedLeg(*plain.m_baseLeg, true, 0, {}).toMap(list, "ls_vb");
    mergeFlatMap(map, plain.m_termLeg->toMap(list, "ls_vt"));
    map["ls:m_settlementDate"] = {"2025-01-15"};
    map["ls:m_baseFrequency"] = {"Quarterly"};
    map["ls:m_termFrequency"] = {"Quarterly"};
    map["ls:m_notional"] = {"1000000"};
    map["ls_ci:m_tenor"] = {"2Y"};
    auto swap = boost::make_shared<OvernightRateLinkedSwap>();
    loadFromMap(*swap, map);
    return swap;
}

// The fields are filled by position, so their order must match FuzzSubject: name, sample, blank
// target, use, map, tree. The last two flags choose the stored forms the test tries; a class
// without a tree form has to pass false for tree, as both inflation swaps do, or the tree round
// would run on it.
FuzzSubject subject(const char* name, Make sample, Make target, bool map = true, bool tree = true) {
    return FuzzSubject{name, std::move(sample), std::move(target), useGenerically, map, tree};
}

} // namespace

// The name does more than label the subject. The test adds its hash to the seed, so a renamed
// class gets other mutations, and it becomes part of the test's name, where two equal names are
// refused by GoogleTest.
std::vector<FuzzSubject> instrumentSubjects() {
    return {
        subject("kez::Diro", made<Diro>(kAct360, kProductRef, kProductRef + 91, 0.0312), blank<Diro>()),
        subject("kez::DiroFuture", made<DiroFuture>(kAct360, kProductRef + 63, kProductRef + 154, 97.125, 0.0001),
                blank<DiroFuture>()),
        subject("kez::OvernightRate", made<OvernightRate>(kAct360, kProductRef, kProductRef + 1, -0.0045), blank<OvernightRate>()),
        subject("kez::ShortEndInstrument", made<ShortEndInstrument>(kAct360, kProductRef, kProductRef + 182),
                blank<ShortEndInstrument>()),
        subject("kez::ForwardRateAgreement",
                [] {
                    return boost::shared_ptr<ObjectInterface>(boost::make_shared<ForwardRateAgreement>(
                        kProductRef, "1M-4M", 0.0275, kAct360, weekendsAndMayDay(), 0u, false, ModifiedFollowing, false,
                        true, 1e7));
                },
                blank<ForwardRateAgreement>()),
        subject("kez::IBFuture", ibFuture, blank<IBFuture>()),
        subject("kez::CalibrationInstrument",
                [] {
                    auto instrument = boost::make_shared<CalibrationInstrument>();
                    instrument->m_label = "3M";
                    instrument->m_tenor = Period("3M");
                    instrument->m_currency = "EUR";
                    return boost::shared_ptr<ObjectInterface>(instrument);
                },
                blank<CalibrationInstrument>()),
        subject("kez::FXForwardPoint",
                made<FXForwardPoint>(kProductRef, kSpot, kSpot, k3M, 59.0, 60.0, 61.0, 59.5, 60.25, 61.5, 10000.0, true,
                                     std::string("3M")),
                blank<FXForwardPoint>()),
        subject("kez::FXForwardOutright", made<FXForwardOutright>(1.1075, -2.5e6, kProductRef, kSpot, k3M, std::string("EUR/USD")),
                blank<FXForwardOutright>()),
        // No object of these two is made without terms: documents are read into other built ones.
        subject("kez::FXNDF", made<FXNDF>(kProductRef, kProductRef, k3M, 7.1, 1e6, true, std::string("USD/CNY"), std::string()),
                made<FXNDF>(kProductRef, kProductRef, kProductRef + 30, 7.0, 2e6, false, std::string("USD/CNY"), std::string())),
        subject("kez::FXSwap", made<FXSwap>(1.10, 1.11, 5e6, kProductRef, kSpot, kSpot, k3M, std::string("EUR/USD"), true),
                made<FXSwap>(1.20, 1.21, 1e6, kProductRef, kSpot, kSpot, kSpot + 30, std::string("EUR/USD"), false)),
    };
}

std::vector<FuzzSubject> swapSubjects() {
    return {
        subject("kez::SingleCurrencySpreadCurve", singleCurrencySpreadCurve, blank<SingleCurrencySpreadCurve>()),
        subject("kez::CrossCurrencySpreadCurve", crossCurrencySpreadCurve, blank<CrossCurrencySpreadCurve>()),
        subject("kez::FixedLeg", copyOf(fixedLeg), blank<FixedLeg>()),
        subject("kez::FloatingLeg", copyOf(floatingLeg), blank<FloatingLeg>()),
        subject("kez::VanillaSwap", copyOf(vanillaSwap), blank<VanillaSwap>()),
        subject("kez::BasisSwap", copyOf(basisSwap), blank<BasisSwap>()),
        subject("kez::CrossCurrencySwap", copyOf(crossCurrencySwap), blank<CrossCurrencySwap>()),
        // The inflation swaps have the flat key map form only.
        subject("kez::OvernightRateLinkedLeg", overnightLinkedLeg, blank<OvernightRateLinkedLeg>()),
        subject("kez::OvernightRateLinkedSwap", overnightLinkedSwap, blank<OvernightRateLinkedSwap>()),
        subject("kez::ZeroCouponInflationSwap", copyOf(zeroCouponSwap), blank<ZeroCouponInflationSwap>(), true, false),
        subject("kez::PeriodOnPeriodInflationSwap", copyOf(periodSwap), blank<PeriodOnPeriodInflationSwap>(), true,
                false),
    };
}

namespace {

// An overnight curve fitted to three overnight index swaps: a default curve stores nothing that
// reads back, so the samples are built ones.
boost::shared_ptr<Calendar> weekendsOnly() { return boost::make_shared<Calendar>(); }

OvernightRateCurvePtr fittedOvernightCurve() {
    const auto calendar = weekendsOnly();
    auto set = boost::make_shared<CalibrationSet>();
    const Date start = referenceDate();
    for (const auto& [months, rate] : std::vector<std::pair<int, double>>{{6, 0.041}, {12, 0.039}, {24, 0.037}}) {
        OisTerms terms;
        terms.start = start;
        // Advancing by months can land on a weekend, and Following moves such a date on: Saturday
        // 5 July 2025 would become Monday 7 July. The curve below gets the same calendar, so swaps
        // and curve agree on business days.
        terms.end = calendar->Adjust(start.Advance(months, Months), Following);
        terms.rate = rate;
        terms.tenor = std::to_string(months) + "M";
        set->add(makeOis(terms, *calendar));
    }
    return makeCurve(start, set, calendar);
}

boost::shared_ptr<ObjectInterface> overnightCurve() { return fittedOvernightCurve(); }

boost::shared_ptr<ObjectInterface> overnightIndexSwap() {
    OisTerms terms;
    terms.start = referenceDate();
    // 5 January 2026 is a Monday, so the date needs no adjusting. The calendar is a temporary that
    // lives until makeOis returns.
    terms.end = Date(5, 1, 2026);
    return makeOis(terms, *weekendsOnly());
}

} // namespace

// CashFlowStrip is the one subject in this list whose sample is itself default-built. Its
// documents start from a strip to which nothing was added, and the sample and the blank target are
// alike.
std::vector<FuzzSubject> bondAndOvernightSubjects() {
    return {
        subject("kez::FixedRateBond",
                [] {
                    return boost::shared_ptr<ObjectInterface>(boost::make_shared<FixedRateBond>(
                        weekendsAndMayDay(), Date(17, 3, 2025), Date(15, 3, 2035), Semiannual, 0.035,
                        DayCounter(DayCounter::ActActICMA)));
                },
                blank<FixedRateBond>()),
        subject("kez::BondFuture",
                [] {
                    // The tick size is not among the constructor's arguments here, so it is set on
                    // the finished object before that is passed on as an ObjectInterface.
                    auto f = boost::make_shared<BondFuture>(weekendsAndMayDay(), Date(10, 3, 2025), Period("10Y"),
                                                            Date(1, 6, 2025), 0.03, 2,
                                                            DayCounter(DayCounter::ActActICMA), 1e6);
                    f->m_tickSize = 0.005;
                    return boost::shared_ptr<ObjectInterface>(f);
                },
                blank<BondFuture>()),
        subject("kez::LoanAndDepos", floatingDeposit, blank<LoanAndDepos>()),
        subject("kez::CashFlowStrip", blank<CashFlowStrip>(), blank<CashFlowStrip>()),
        subject("kez::OvernightIndexSwap", overnightIndexSwap, blank<OvernightIndexSwap>()),
        subject("kez::OvernightRateCurve", overnightCurve, blank<OvernightRateCurve>()),
    };
}

} // namespace kez_test
