/*
 * Builds a forward rate agreement from text dates, owns it, and records it in the type registry
 * when its handle is first asked for.
 */
#include "MoneyMarketCrossCheckHooks.hpp"

#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>

KEZ_TYPE_NAME(kez::ForwardRateAgreement, "class kez::ForwardRateAgreement")

HookForwardRateAgreement::HookForwardRateAgreement(const std::string& settlement, const std::string& start,
                                                   const std::string& end, const std::string& tenor, double strike,
                                                   double notional)
    : m_fra(new kez::ForwardRateAgreement(kez::Date(settlement), kez::Date(start), kez::Date(end), kez::Period(tenor),
                                          "3m-6m", strike, kez::DayCounter(kez::DayCounter::Act365Fixed),
                                          boost::make_shared<kez::Calendar>(), 0, kez::ModifiedFollowing, false,
                                          false, notional)) {}

// Defaulted here because unique_ptr needs the complete type to delete it, and the header only
// declares it. Members go in reverse order, so the registration ends before the agreement is
// deleted.
HookForwardRateAgreement::~HookForwardRateAgreement() = default;

// A registration that already has a handle is reused, so repeated calls do not track the object
// again.
void* HookForwardRateAgreement::getHandler() {
    if (!m_registration.handle()) m_registration = kez::TypeRegistry::instance().track(m_fra.get());
    return reinterpret_cast<void*>(m_registration.handle());
}
