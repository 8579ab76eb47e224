/*
 * Works out amortised cost, effective-rate income and profit figures for a bond holding over one
 * period, and maps classification names to and from accounting classes. ComputeBondAccounting goes
 * through FixedRateBond::AmortizedCostSchedule when it has a bond and through
 * Ifrs9AmortizationSummary when it has only an instrument; for a period that is not empty, both
 * end in Ifrs9Amortization::Compute. That calculation works per 100 of face, and the accounting
 * step then scales amounts to the position and splits them by class.
 */
#include "kez/bonds/Ifrs9.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <iostream>
#include <sstream>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/BondInstrument.hpp"
#include "kez/bonds/FixedRateBond.hpp"

namespace kez {

namespace {

// Blanks out and letters up in the "C" locale, byte by byte: the bytes of Chinese characters are
// neither blanks nor letters there, whatever the process locale says.
std::string ifrs9Normalised(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r') continue;
        out.push_back(u >= 'a' && u <= 'z' ? static_cast<char>(u - 'a' + 'A') : c);
    }
    return out;
}

struct Form {
    const char* text;
    Ifrs9Classification classification;
};

// Each text is compared with a whole normalised key, so a new entry must be written without blanks
// and with its Latin letters in capitals, or it never matches. "available for sale" becomes
// "AVAILABLEFORSALE" and gives FVOCI.
const Form kForms[] = {
    {"FVTPL", FVTPL},
    {"TPL", FVTPL},
    {"TRADING", FVTPL},
    {"TRADE", FVTPL},
    {"TRADING_SECURITIES", FVTPL},
    {"交易类", FVTPL},
    {"交易性", FVTPL},
    {"交易性金融资产", FVTPL},
    {"以公允价值计量且其变动计入当期损益的金融资产", FVTPL},
    {"FVOCI", FVOCI},
    {"OCI", FVOCI},
    {"AFS", FVOCI},
    {"AVAILABLE_FOR_SALE", FVOCI},
    {"AVAILABLEFORSALE", FVOCI},
    {"AVAILABLE-FOR-SALE", FVOCI},
    {"可供出售", FVOCI},
    {"可供出售类", FVOCI},
    {"可供出售金融资产", FVOCI},
    {"其他债权投资", FVOCI},
    {"AC", AC},
    {"HTM", AC},
    {"AMORTIZED_COST", AC},
    {"AMORTISED_COST", AC},
    {"AMORTIZED", AC},
    {"AMORTISED", AC},
    {"AC_AMORTIZED", AC},
    {"HELD_TO_MATURITY", AC},
    {"HELD-TO-MATURITY", AC},
    {"成本摊余", AC},
    {"摊余成本", AC},
    {"成本摊余类", AC},
    {"债权投资", AC},
    {"持有至到期投资", AC},
};

} // namespace

Ifrs9Classification Ifrs9ClassificationFromString(const std::string& text) {
    const std::string key = ifrs9Normalised(text);
    if (key.empty()) return UNKNOWN;
    for (const Form& form : kForms)
        if (key == form.text) return form.classification;
    return UNKNOWN;
}

// Takes an int, so a number outside the enumeration also gives "UNKNOWN".
std::string Ifrs9ClassificationToString(int classification) {
    switch (classification) {
    case FVTPL: return "FVTPL";
    case FVOCI: return "FVOCI";
    case AC: return "AC";
    default: return "UNKNOWN";
    }
}

AmortizationResult Ifrs9Amortization::Compute(const Date& s, const Date& e, double price,
                                              const IFinancialInstrument& instrument) const {
    AmortizationResult r;
    const Date maturity = instrument.MaturityDate();
    if (!(s < e) || maturity < e) return r;
    r.cashFlow = instrument.CashFlowOn(e);
    // A rate of zero or below counts as not given, and the yield is then solved from the clean
    // price at the start date.
    r.eir = m_eir > 0.0 ? m_eir : instrument.YieldFromCleanPrice(s, price);
    const double yf = instrument.YearFraction(s, e);
    r.couponAccrual = instrument.AccrualIncome(s, e);
    r.interestIncome = yf * r.eir * (price > 0.0 ? price : 100.0);
    // With a price of 98, a rate of 5%, half a year and a coupon accrual of 2, income is 0.5 *
    // 0.05 * 98 = 2.45 and the cost becomes 98 + 2.45 - 2 = 98.45.
    r.amortizedCost = price + r.interestIncome - r.couponAccrual;
    // At maturity the cost ends at exactly 100, however large the residual; income and coupon
    // accrual keep their computed values. A residual of up to 1e-6 is dropped without a message.
    if (e == maturity) {
        const double residual = r.amortizedCost - 100.0;
        if (std::fabs(residual) > 1e-6) {
            std::ostringstream line;
            line << "Adjusted rounding error at maturity: " << residual << "\n";
            std::cerr << line.str();
        }
        r.amortizedCost = 100.0;
    }
    return r;
}

AmortizationSummary Ifrs9AmortizationSummary(const IFinancialInstrument& instrument, const Date& s, const Date& e,
                                             double price) {
    AmortizationSummary out;
    // Compute would return its default-built result here, but with no time elapsed the cost has to
    // stay at the price.
    if (!(s < e)) {
        out.amortizedCost = price;
        return out;
    }
    const AmortizationResult r = Ifrs9Amortization(0.0).Compute(s, e, price, instrument);
    out.amortizedCost = r.amortizedCost;
    out.eir = r.eir;
    out.interestIncome = r.interestIncome;
    out.couponAccrual = r.couponAccrual;
    out.amortization = r.interestIncome - r.couponAccrual;
    out.cashFlow = r.cashFlow;
    return out;
}

AmortizationResult FixedRateBond::AmortizedCostSchedule(const Date& s, const Date& e, double price, double eir) const {
    // A private copy: the instrument re-settles and solves on it, never on this bond.
    boost::shared_ptr<FixedRateBond> copy(clone());
    return Ifrs9Amortization(eir).Compute(s, e, price, BondInstrument(copy));
}

BondAccountingResult ComputeBondAccounting(const BondAccountingInput& in) {
    BondAccountingResult out;
    // Turns a per-100 figure into a position amount: 98.5 on a face of 1,000,000 gives 985,000.
    // Without a positive face, figures stay per 100.
    const auto scale = [&](double x) { return in.positionFace > 0.0 ? x * in.positionFace / 100.0 : x; };
    out.classification = in.classification;
    out.cleanPrice = in.cleanPrice;
    out.previousCleanPrice = in.previousCleanPrice;
    out.amortizedCostBalance = in.amortizedCostBalance;
    out.dailyCouponAccrual = in.dailyCouponAccrual;
    out.realizedPnl = in.realizedPnl;
    out.marketValue = scale(in.cleanPrice);
    out.accumulatedOci = in.openingOci;
    const double fv = scale(in.cleanPrice - in.previousCleanPrice);
    // Without a bond or instrument, or with an unknown class, only the copied inputs, the market
    // value and the opening OCI are filled in.
    if ((!in.bond && !in.instrument) || in.classification == UNKNOWN) return out;
    const double cost = in.averageCost > 0.0 ? in.averageCost : in.amortizedCostBalance;
    AmortizationSummary& summary = out.summary;
    if (in.bond) {
        if (in.startDate < in.endDate) {
            const AmortizationResult r = in.bond->AmortizedCostSchedule(in.startDate, in.endDate, cost, in.eirOverride);
            // Filled by position, so the order must match the fields of AmortizationSummary.
            summary = {r.amortizedCost, r.eir, r.interestIncome, r.couponAccrual, r.interestIncome - r.couponAccrual,
                       r.cashFlow};
        } else {
            summary = {cost, 0.0, 0.0, 0.0, 0.0, 0.0};
        }
    } else {
        summary = Ifrs9AmortizationSummary(*in.instrument, in.startDate, in.endDate, cost);
    }
    out.amortizedCostPer100 = summary.amortizedCost;
    out.eir = summary.eir;
    out.interestIncome = scale(summary.interestIncome);
    out.amortization = scale(summary.amortization);
    out.fairValueChange = fv;
    switch (in.classification) {
    case FVTPL:
        out.unrealizedPnl = fv;
        out.pnlImpact = out.accountingPnl = fv + in.dailyCouponAccrual + in.realizedPnl;
        break;
    case FVOCI: {
        out.pnlImpact = out.interestIncome + in.realizedPnl;
        // Closing gap between price and cost, less the opening gap. With prices of 98.5 then 99
        // and costs of 98 then 98.1, it is 0.9 - 0.5 = 0.4 per 100, or 4,000 on a face of
        // 1,000,000.
        const double oci = scale(in.cleanPrice - out.amortizedCostPer100) - scale(in.previousCleanPrice - cost);
        out.unrealizedPnl = out.ociImpact = oci;
        out.accountingPnl = out.interestIncome + in.realizedPnl + oci;
        break;
    }
    default:
        // Reached for AC, since UNKNOWN has already returned: the price move shows in
        // fairValueChange but not in profit.
        out.pnlImpact = out.accountingPnl = out.interestIncome + in.realizedPnl;
        break;
    }
    out.accumulatedOci = in.openingOci + out.ociImpact;
    return out;
}

} // namespace kez
