/*
 * Declares the data and calls for classifying a bond position and working out its accounting
 * figures. The caller fills a BondAccountingInput and passes it to ComputeBondAccounting, which
 * returns a BondAccountingResult by value with an AmortizationSummary inside it. Amortisation
 * itself sits behind an abstract policy with a const Compute, so a policy object is not changed by
 * a calculation.
 */
#pragma once

#include <string>

#include "kez/time/Date.hpp"

namespace kez {

class FixedRateBond;
class IFinancialInstrument;

// UNKNOWN is 3, not 0, so a zeroed integer reads as FVTPL; the structs below therefore set UNKNOWN
// explicitly. The enum is unscoped and converts to int without a cast, which
// Ifrs9ClassificationToString relies on.
enum Ifrs9Classification : int { FVTPL = 0, FVOCI = 1, AC = 2, UNKNOWN = 3 };

// Reads a classification from free English or Chinese text; blanks anywhere and letter case do not
// matter. Text it does not know gives UNKNOWN.
Ifrs9Classification Ifrs9ClassificationFromString(const std::string& text);
std::string Ifrs9ClassificationToString(int classification);

// Per 100 of face.
struct AmortizationResult {
    double amortizedCost = 0.0;
    double interestIncome = 0.0;
    double couponAccrual = 0.0;
    double cashFlow = 0.0;
    double eir = 0.0;
};

// The field order differs from AmortizationResult (eir is second here, last there), so copy
// between the two by name, not by position.
struct AmortizationSummary {
    double amortizedCost = 0.0;
    double eir = 0.0;
    double interestIncome = 0.0;
    double couponAccrual = 0.0;
    double amortization = 0.0;
    double cashFlow = 0.0;
};

class IAmortizationPolicy {
public:
    virtual ~IAmortizationPolicy() = default;
    virtual AmortizationResult Compute(const Date& startDate, const Date& endDate, double price,
                                       const IFinancialInstrument& instrument) const = 0;
};

// Effective-interest amortisation; an EIR of 0 or below is solved from the price.
class Ifrs9Amortization : public IAmortizationPolicy {
public:
    explicit Ifrs9Amortization(double eir = 0.0) : m_eir(eir) {}
    AmortizationResult Compute(const Date& startDate, const Date& endDate, double price,
                               const IFinancialInstrument& instrument) const override;
    // Compute is const and cannot store a solved rate here; the rate belonging to a calculation
    // has its own field, AmortizationResult::eir.
    double m_eir;
};

AmortizationSummary Ifrs9AmortizationSummary(const IFinancialInstrument& instrument, const Date& startDate,
                                             const Date& endDate, double price);

// The two pointers are plain and not owned: the struct never deletes them, so the caller must keep
// both objects alive while the input is in use.
struct BondAccountingInput {
    Ifrs9Classification classification = UNKNOWN;
    const IFinancialInstrument* instrument = nullptr;
    const FixedRateBond* bond = nullptr;
    Date startDate;
    Date endDate;
    double averageCost = 0.0;
    double amortizedCostBalance = 0.0;
    double previousCleanPrice = 0.0;
    double cleanPrice = 0.0;
    double positionFace = 0.0;
    double dailyCouponAccrual = 0.0;
    double realizedPnl = 0.0;
    double openingOci = 0.0;
    double eirOverride = 0.0;
};

struct BondAccountingResult {
    Ifrs9Classification classification = UNKNOWN;
    double amortizedCostPer100 = 0.0;
    double eir = 0.0;
    double cleanPrice = 0.0;
    double previousCleanPrice = 0.0;
    double amortizedCostBalance = 0.0;
    double dailyCouponAccrual = 0.0;
    double interestIncome = 0.0;
    double amortization = 0.0;
    double unrealizedPnl = 0.0;
    double realizedPnl = 0.0;
    double fairValueChange = 0.0;
    double pnlImpact = 0.0;
    double ociImpact = 0.0;
    double accountingPnl = 0.0;
    double marketValue = 0.0;
    double impairmentAllowance = 0.0;
    double accumulatedOci = 0.0;
    AmortizationSummary summary;
};

BondAccountingResult ComputeBondAccounting(const BondAccountingInput& input);

} // namespace kez
