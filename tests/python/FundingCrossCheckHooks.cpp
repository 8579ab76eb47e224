/*
 * Reprices both legs of an existing credit default swap on a credit curve bootstrapped from
 * quotes. The handle is resolved first, because its valuation date anchors the discount curve, the
 * quoted swaps and the credit curve. The result holds the fee leg, the contingent leg and then one
 * survival probability per query date, in the order given.
 */
#include "FundingCrossCheckHooks.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

#include "HandOut.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/CreditDefaultSwapLegs.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/Calendar.hpp"

std::vector<double> wrappedCreditDefaultSwapLegs(void* swapHandle, double rate, double recovery,
                                                 const std::vector<std::string>& quoteEnds,
                                                 const std::vector<double>& quoteSpreads,
                                                 const std::vector<std::string>& queryDates) {
    const kez::CreditDefaultSwap* swap = kez::resolveAs<kez::CreditDefaultSwap>(swapHandle);
    // A handle that does not resolve to a credit default swap stops here, before any member is
    // read.
    if (swap == nullptr) throw std::invalid_argument("wrappedCreditDefaultSwapLegs: not a credit default swap handle");
    const kez::Date valuation = swap->m_valuationDate;
    // A single pillar 30000 days out, about 82 years, carries the flat rate.
    auto discount = boost::make_shared<kez::YieldCurve>(valuation, std::vector<kez::Date>{valuation + 30000},
                                                        std::vector<double>{rate}, kez::Continuous, 2, 4);
    // The day counter is replaced before the bootstrap below first uses the curve.
    discount->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    const auto calendar = boost::make_shared<kez::Calendar>();
    const kez::DayCounter act360(kez::DayCounter::Act360);
    auto set = boost::make_shared<kez::CalibrationSet>();
    // Each quote becomes a swap starting at the valuation date. The loop follows quoteEnds, and
    // at() throws if there are fewer spreads than end dates; extra spreads are ignored.
    for (std::size_t i = 0; i < quoteEnds.size(); ++i)
        set->add(boost::make_shared<kez::CreditDefaultSwap>(1e7, valuation, kez::Date(quoteEnds[i]), valuation,
                                                            quoteSpreads.at(i), recovery, calendar, act360, 1,
                                                            "quote"));
    const auto credit = boost::make_shared<kez::CreditCurve>(valuation, set, discount, 4, 4);
    std::vector<double> out{swap->m_feeLeg->ExactPV(credit, discount), swap->m_contingentLeg->ExactPV(credit, discount)};
    for (const std::string& d : queryDates) out.push_back(credit->NoDefaultProbability(kez::Date(d)));
    return out;
}
