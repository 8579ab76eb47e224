#pragma once

// Cross-check hooks of the funding and credit wrappers: the figures of a product that a Python
// wrapper built, read through its handle.

#include <string>
#include <vector>

// The fee and contingent legs (ExactPV) of the credit default swap behind an MCreditDefaultSwap
// handle, on a hazard-rate curve bootstrapped at the swap's valuation date from the quotes (Act360,
// convention 1, a flat continuous discount rate on Act365Fixed), then the survival probabilities
// at the query dates.
std::vector<double> wrappedCreditDefaultSwapLegs(void* swapHandle, double rate, double recovery,
                                                 const std::vector<std::string>& quoteEnds,
                                                 const std::vector<double>& quoteSpreads,
                                                 const std::vector<std::string>& queryDates);
