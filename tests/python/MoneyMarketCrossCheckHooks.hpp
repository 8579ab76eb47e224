#pragma once

// Test hooks of the money-market adapters: a forward rate agreement built from explicit dates and
// handed out as a ForwardRateAgreement handle, for FRAAdapter (Python has no FRA class of its own).

#include <memory>
#include <string>

#ifndef SWIG
#include "kez/core/TypeRegistry.hpp"
#endif

namespace kez {
class ForwardRateAgreement;
}

// Settlement, calculation start and end dates as texts, the rate tenor ("3M"), the strike (a
// decimal) and the FRA's notional; Act365Fixed, paid at the end, weekends-only calendar.
class HookForwardRateAgreement {
public:
    HookForwardRateAgreement(const std::string& settlement, const std::string& start, const std::string& end,
                             const std::string& tenor, double strike, double notional);
    ~HookForwardRateAgreement();
    HookForwardRateAgreement(const HookForwardRateAgreement&) = delete;
    HookForwardRateAgreement& operator=(const HookForwardRateAgreement&) = delete;
    // Recorded as ForwardRateAgreement while this object lives.
    void* getHandler();

private:
#ifndef SWIG
    std::unique_ptr<kez::ForwardRateAgreement> m_fra;
    kez::TypeRegistry::Registration m_registration;
#endif
};
