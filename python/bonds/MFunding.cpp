#include "bonds/MFunding.hpp"

#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "bonds/MBondBase.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

KEZ_TYPE_NAME(kez::RepurchaseProduct, "class kez::RepurchaseProduct")
KEZ_TYPE_NAME(kez::LoanAndDepos, "class kez::LoanAndDepos")

namespace kez {

namespace {

using bindinghelpers::calendarHandleOf;
using bindinghelpers::dashed;
using bindinghelpers::text2k;

// A copy of the calendar behind a handle recorded as Calendar, else the located error.
boost::shared_ptr<Calendar> fundingCalendarCopy(void* handle, const char* function, const char* message) {
    if (!recordedAs(handle, typeid(Calendar))) KEZ_FAIL_IN(function, message);
    return cloneCalendarFromHandle(handle, function);
}

} // namespace

// ---------------------------------------------------------------- MRepurchaseProduct

MRepurchaseProduct::MRepurchaseProduct(const std::string& valueDate, const std::string& startDate,
                                       const std::string& endDate, double repoRate, double coupon, int dayCounter,
                                       double currentCapital, int startValueRule, double startValueParameter,
                                       MBondBase* underlyingSecurity, double underlyingDirty, int repoType,
                                       MCalendar* paymentCalendar, int unused) {
    if (underlyingSecurity == nullptr || paymentCalendar == nullptr) return;
    build(valueDate, startDate, endDate, repoRate, coupon, dayCounter, currentCapital, startValueRule,
          startValueParameter, underlyingSecurity->getHandler(), underlyingDirty, repoType,
          calendarHandleOf(paymentCalendar), unused);
}

MRepurchaseProduct::MRepurchaseProduct(const std::string& valueDate, const std::string& startDate,
                                       const std::string& endDate, double repoRate, double coupon, int dayCounter,
                                       double currentCapital, int startValueRule, double startValueParameter,
                                       void* underlyingSecurity, double underlyingDirty, int repoType,
                                       void* paymentCalendar, int unused) {
    if (underlyingSecurity == nullptr || paymentCalendar == nullptr) return;
    build(valueDate, startDate, endDate, repoRate, coupon, dayCounter, currentCapital, startValueRule,
          startValueParameter, underlyingSecurity, underlyingDirty, repoType, paymentCalendar, unused);
}

void MRepurchaseProduct::build(const std::string& valueDate, const std::string& startDate,
                               const std::string& endDate, double repoRate, double coupon, int dayCounter,
                               double currentCapital, int startValueRule, double startValueParameter,
                               void* bondHandle, double underlyingDirty, int repoType, void* calendarHandle,
                               int unused) {
    const char* const function = "MRepurchaseProduct::MRepurchaseProduct";
    // A bond object that holds no bond hands out no handle: an empty wrapper, as for None.
    if (bondHandle == nullptr) return;
    const boost::shared_ptr<Calendar> calendar = fundingCalendarCopy(
        calendarHandle, function, "MRepurchaseProduct: paymentCalendar type error! Expected Calendar*");
    const boost::shared_ptr<FixedRateBond> bond = MBondBase::sharedFromHandle(bondHandle);
    if (!bond) KEZ_FAIL_IN(function, "MRepurchaseProduct: underlyingSecurity type error! Expected FixedRateBond*");
    const Date value(valueDate);
    const Date start(startDate);
    const Date end(endDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    m_repo.reset(new RepurchaseProduct(value, start, end, repoRate, coupon, counter, currentCapital, startValueRule,
                                       startValueParameter, bond, underlyingDirty, repoType, *calendar, unused));
}

// The registration goes first, so that the handle is refused before the product is freed.
MRepurchaseProduct::~MRepurchaseProduct() { m_registration.reset(); }

const char* MRepurchaseProduct::ValueDate() { return m_repo ? dashed(m_repo->ValueDate()) : nullptr; }
const char* MRepurchaseProduct::StartDate() { return m_repo ? dashed(m_repo->StartDate()) : nullptr; }
const char* MRepurchaseProduct::EndDate() { return m_repo ? dashed(m_repo->EndDate()) : nullptr; }
double MRepurchaseProduct::RepoRate() { return m_repo ? m_repo->RepoRate() : 0.0; }
double MRepurchaseProduct::Coupon() { return m_repo ? m_repo->Coupon() : 0.0; }
double MRepurchaseProduct::CurrentCapital() { return m_repo ? m_repo->CurrentCapital() : 0.0; }
double MRepurchaseProduct::UnderlyingDirty() { return m_repo ? m_repo->UnderlyingDirty() : 0.0; }
double MRepurchaseProduct::StartNominal() { return m_repo ? m_repo->StartNominal() : 0.0; }
double MRepurchaseProduct::EndNominal() { return m_repo ? m_repo->EndNominal() : 0.0; }
double MRepurchaseProduct::Accrual() { return m_repo ? m_repo->Accrual() : 0.0; }
double MRepurchaseProduct::Interest() { return m_repo ? m_repo->Interest() : 0.0; }
double MRepurchaseProduct::NPV() { return m_repo ? m_repo->NPV() : 0.0; }

double MRepurchaseProduct::Price(MYieldCurve* curve, bool flag) {
    if (curve == nullptr) return 0.0;
    return Price(curve->getHandler(), flag);
}

double MRepurchaseProduct::Price(void* curve, bool) {
    if (curve == nullptr) return 0.0;
    if (!recordedAs(curve, typeid(YieldCurve)))
        KEZ_FAIL_IN("MRepurchaseProduct::Price", "MRepurchaseProduct::Price: curve type error! Expected YieldCurve*");
    if (!m_repo) return 0.0;
    const RepurchaseProduct::Curve held = curveFromHandle(curve, "MRepurchaseProduct::Price", false);
    return static_cast<const RepurchaseProduct&>(*m_repo).Price(held);
}

void* MRepurchaseProduct::getHandler() { return handOutTracked<RepurchaseProduct>(m_registration, m_repo.get()); }
MRepurchaseProduct* MRepurchaseProduct::getInstance() { return this; }

// ---------------------------------------------------------------- MLoanAndDepos

MLoanAndDepos::MLoanAndDepos(const std::string& valueDate, const std::string& settlementDate,
                             const std::string& startDate, const std::string& endDate, double rateOrMargin,
                             double notional, bool isLoan, bool isFloatingRate, int dayCounter, int frequency,
                             bool scheduleFlag, MCalendar* calendar, const char* fixingPeriods, double fixingRate) {
    if (calendar == nullptr) return;
    build(valueDate, settlementDate, startDate, endDate, rateOrMargin, notional, isLoan, isFloatingRate, dayCounter,
          frequency, scheduleFlag, calendarHandleOf(calendar), fixingPeriods, fixingRate);
}

MLoanAndDepos::MLoanAndDepos(const std::string& valueDate, const std::string& settlementDate,
                             const std::string& startDate, const std::string& endDate, double rateOrMargin,
                             double notional, bool isLoan, bool isFloatingRate, int dayCounter, int frequency,
                             bool scheduleFlag, void* calendar, const char* fixingPeriods, double fixingRate) {
    if (calendar == nullptr) return;
    build(valueDate, settlementDate, startDate, endDate, rateOrMargin, notional, isLoan, isFloatingRate, dayCounter,
          frequency, scheduleFlag, calendar, fixingPeriods, fixingRate);
}

void MLoanAndDepos::build(const std::string& valueDate, const std::string& settlementDate,
                          const std::string& startDate, const std::string& endDate, double rateOrMargin,
                          double notional, bool isLoan, bool isFloatingRate, int dayCounter, int frequency,
                          bool scheduleFlag, void* calendarHandle, const char* fixingPeriods, double fixingRate) {
    const boost::shared_ptr<Calendar> calendar = fundingCalendarCopy(
        calendarHandle, "MLoanAndDepos::MLoanAndDepos", "MLoanAndDepos: calendar type error! Expected Calendar*");
    std::vector<Period> periods;
    StaticParse::tryParseVecPeriod(periods, fixingPeriods == nullptr ? "" : fixingPeriods);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date end(endDate);
    const Date start(startDate);
    const Date settlement(settlementDate);
    const Date value(valueDate);
    m_loan.reset(new LoanAndDepos(value, settlement, start, end, rateOrMargin, notional, isLoan, isFloatingRate,
                                  counter, static_cast<Frequency>(frequency), scheduleFlag, calendar, periods,
                                  fixingRate));
}

// The registration goes first, so that the handle is refused before the loan is freed.
MLoanAndDepos::~MLoanAndDepos() { m_registration.reset(); }

namespace {

// The curve of a loan's curve argument, held for the call; empty for None.
boost::shared_ptr<YieldCurve> loanCurve(const LoanCurveArgument& argument, const char* method, const char* name) {
    const std::string function = std::string("MLoanAndDepos::") + method;
    switch (argument.kind) {
    case LoanCurveArgument::YieldCurveObject: {
        auto* wrapper = static_cast<MYieldCurve*>(argument.object);
        wrapper->getHandler();
        return wrapper->keeper();
    }
    case LoanCurveArgument::SwapCurveObject: {
        auto* wrapper = static_cast<MSwapCurve*>(argument.object);
        wrapper->getHandler();
        return wrapper->keeper();
    }
    case LoanCurveArgument::BondCurveObject: {
        auto* wrapper = static_cast<MBondCurve*>(argument.object);
        wrapper->getHandler();
        return wrapper->keeper();
    }
    case LoanCurveArgument::ParametricCurveObject: {
        // The parametric curve stays with its wrapper, alive for the call.
        const ParametricCurve* curve =
            resolveAs<ParametricCurve>(static_cast<MParametricCurve*>(argument.object)->getHandler());
        if (curve == nullptr) return boost::shared_ptr<YieldCurve>();
        return boost::shared_ptr<YieldCurve>(const_cast<ParametricCurve*>(curve), [](YieldCurve*) {});
    }
    case LoanCurveArgument::Handle:
        if (!recordedAs(argument.object, typeid(YieldCurve)))
            KEZ_FAIL_IN(function, function, ": ", name, " type error! Expected YieldCurve*");
        return curveFromHandle(argument.object, function.c_str(), false);
    default:
        return boost::shared_ptr<YieldCurve>();
    }
}

} // namespace

double MLoanAndDepos::NPV(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve) {
    const boost::shared_ptr<YieldCurve> estimation = loanCurve(estimationCurve, "NPV", "estimationCurve");
    const boost::shared_ptr<YieldCurve> discount = loanCurve(discountCurve, "NPV", "discountCurve");
    if (!m_loan || !estimation || !discount) return 0.0;
    return m_loan->Price(estimation, discount);
}

double MLoanAndDepos::Price(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve) {
    const boost::shared_ptr<YieldCurve> estimation = loanCurve(estimationCurve, "Price", "estimationCurve");
    const boost::shared_ptr<YieldCurve> discount = loanCurve(discountCurve, "Price", "discountCurve");
    if (!m_loan || !estimation || !discount) return 0.0;
    return m_loan->Price(estimation, discount);
}

const char* MLoanAndDepos::Cashflows(LoanCurveArgument estimationCurve, LoanCurveArgument discountCurve) {
    const boost::shared_ptr<YieldCurve> estimation = loanCurve(estimationCurve, "Cashflows", "estimationCurve");
    const boost::shared_ptr<YieldCurve> discount = loanCurve(discountCurve, "Cashflows", "discountCurve");
    if (!m_loan || !discount) return nullptr;
    CashFlowTable table = m_loan->CashFlows(estimation, discount);
    // The core table is the deposit's, unsigned and discounted to settlement. Here each row carries the
    // holder's sign, its DF runs to the value date, and the start exchange has its own row, so that
    // the PV column adds up to NPV.
    const LoanAndDepos& loan = *m_loan;
    const double sign = loan.m_isLoan ? -1.0 : 1.0;
    const double toValue = discount->DiscountFactor(loan.m_valueDate, loan.m_settlement);
    const double startDf =
        loan.m_startDate < loan.m_settlement ? 1.0 : discount->DiscountFactor(loan.m_settlement, loan.m_startDate);
    const double startSerial = static_cast<double>(loan.m_startDate);
    if (!table.rows.empty()) {
        table.rows.insert(table.rows.begin() + 1, {{"Payment", startSerial},
                                                   {"Accrual_Start", startSerial},
                                                   {"Accrual_End", startSerial},
                                                   {"Days", 0.0},
                                                   {"Year_Frac", 0.0},
                                                   {"Rate", 0.0},
                                                   {"Amount", -loan.m_notional},
                                                   {"DF", startDf},
                                                   {"PV", -loan.m_notional * startDf}});
    }
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        double amount = 0.0, df = 1.0;
        for (auto& cell : table.rows[r]) {
            if (cell.first == "Amount")
                amount = cell.second *= sign;
            else if (cell.first == "DF")
                df = cell.second *= toValue;
        }
        for (auto& cell : table.rows[r])
            if (cell.first == "PV") cell.second = amount * df;
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(17);
    out << '[';
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0) out << ',';
        out << '{';
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            if (c > 0) out << ',';
            out << '"' << table.rows[r][c].first << "\":" << table.rows[r][c].second;
        }
        out << '}';
    }
    out << ']';
    return GlobHandler::instance().fillStr10k(out.str());
}

double MLoanAndDepos::Notional() { return m_loan ? m_loan->Notional() : 0.0; }
const char* MLoanAndDepos::EndDate() { return m_loan ? dashed(m_loan->EndDate()) : nullptr; }
const char* MLoanAndDepos::GetNextCouponDate() { return m_loan ? dashed(m_loan->GetNextCouponDate()) : nullptr; }
const char* MLoanAndDepos::GetPreviousCouponDate() {
    return m_loan ? dashed(m_loan->GetPreviousCouponDate()) : nullptr;
}

void* MLoanAndDepos::getHandler() { return handOutTracked<LoanAndDepos>(m_registration, m_loan.get()); }
MLoanAndDepos* MLoanAndDepos::getInstance() { return this; }

} // namespace kez
