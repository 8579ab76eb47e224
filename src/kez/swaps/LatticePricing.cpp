/*
 * Values fixed legs, floating legs and vanilla swaps on a short-rate lattice. Each LatticePrice
 * clears the lattice's node values, has the legs add their cash flows to them, and gets the price
 * from Rollback. A leg adds a period's flow on the layer of the period's first payment date,
 * discounted node by node from the period's second payment date. The node values are shared state
 * that deposits only add to, so the reset has to come first, and both legs of a swap can use one
 * lattice.
 */
#include "kez/core/Error.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/SRLattice.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace kez {

namespace {

SRLattice& require(const boost::shared_ptr<SRLattice>& lattice) {
    if (!lattice) KEZ_FAIL("Lattice pricing needs a lattice");
    return *lattice;
}

const Date& dateAt(const Schedule& s, std::size_t i, const char* what) {
    if (i >= s.Size()) KEZ_FAIL("The leg's ", what, " do not cover period ", i);
    return s.Dates()[i];
}

double checkedAt(const std::vector<double>& v, std::size_t i, const char* what) {
    if (i >= v.size()) KEZ_FAIL("The leg's ", what, " do not cover period ", i);
    return v[i];
}

} // namespace

void FixedLeg::PlaceLatticeCashFlows(const boost::shared_ptr<SRLattice>& lattice) {
    SRLattice& L = require(lattice);
    const std::vector<Date>& d = m_paymentSchedule.Dates();
    const std::size_t N = d.size();
    // N payment dates bound N - 1 periods, period c running from d[c] to d[c + 1], so a single
    // date deposits nothing. Returning here also keeps N - 1 below from wrapping round when N is
    // 0.
    if (N < 2) return;
    if (!L.yieldCurve) KEZ_FAIL("The lattice has no yield curve to date it");
    const Date& ref = L.yieldCurve->m_referenceDate;
    // Skips the periods whose first date lies before the curve's reference date: with that date
    // between d[0] and d[1], b becomes 1 and period 0 is left out. If b reaches N - 1, no period
    // remains.
    std::size_t b = 0;
    while (b < N - 1 && d[b] < ref) ++b;
    std::vector<double> df;
    for (std::size_t c = b; c + 1 < N; ++c) {
        const int r = L.stepIndex(d[c]);
        L.latticeDiscountFactor(df, r, L.timeFromLayer(r, L.timeOf(d[c + 1])), false);
        const double y = m_dayCounter.YearFraction(dateAt(m_calculationStartDates, c, "accrual starts"),
                                                   dateAt(m_calculationEndDates, c, "accrual ends"));
        // A face of 100, a rate of 0.05 and a year fraction of 0.5 give an amount of 2.5, or 102.5
        // in the last period.
        const double rate = checkedAt(m_rates, c, "rates");
        const double face = checkedAt(m_faceValues, c, "face values");
        // The principal is repaid whole, not accrued over the last period like a coupon.
        const double amount = face * rate * y + (c + 2 == N ? face : 0.0);
        std::vector<SRNode>& nodes = L.layers[static_cast<std::size_t>(r)].nodes;
        for (std::size_t i = 0; i < df.size(); ++i) nodes[i].value += amount * m_payReceiveType * df[i];
    }
}

double FixedLeg::LatticePrice(const boost::shared_ptr<SRLattice>& lattice) {
    SRLattice& L = require(lattice);
    L.ResetValues();
    PlaceLatticeCashFlows(lattice);
    if (m_paymentSchedule.Size() == 0) return 0.0;
    return L.Rollback(m_paymentSchedule.Dates().back());
}

void FloatingLeg::PlaceLatticeCashFlows(const boost::shared_ptr<SRLattice>& lattice) {
    SRLattice& L = require(lattice);
    const std::vector<Date>& d = m_paymentSchedule.Dates();
    const std::size_t N = d.size();
    std::vector<double> dfStart, dfEnd, dfPay;
    for (std::size_t a = 0; a + 1 < N; ++a) {
        const int r = L.stepIndex(d[a]);
        const Date& start = dateAt(m_calculationStartDates, a, "accrual starts");
        const Date& end = dateAt(m_calculationEndDates, a, "accrual ends");
        Date rateEnd;
        double l = 0.0;
        if (m_useIndexEstimation) {
            const Date& fixing = dateAt(m_fixingDates, a, "fixing dates");
            if (a >= m_tenorSchedule.size()) KEZ_FAIL("The leg's index tenors do not cover period ", a);
            rateEnd = m_fixingCalendar->AddPeriod(fixing, m_tenorSchedule[a], true, false);
            l = m_dayCounter.YearFraction(fixing, rateEnd);
        } else {
            rateEnd = end;
            l = m_dayCounter.YearFraction(start, rateEnd);
        }
        // The forward rate below divides by l.
        if (l == 0.0) KEZ_FAIL("Floating period ", a, " has an empty index period");
        L.latticeDiscountFactor(dfStart, r, L.timeFromLayer(r, L.timeOf(d[a])), false);
        L.latticeDiscountFactor(dfEnd, r, L.timeFromLayer(r, L.timeOf(rateEnd)), false);
        L.latticeDiscountFactor(dfPay, r, L.timeFromLayer(r, L.timeOf(d[a + 1])), false);
        const double w = m_dayCounter.YearFraction(start, end);
        const double face = checkedAt(m_faceValues, a, "face values");
        // The principal is repaid whole, not accrued over the last period like a coupon.
        const double principal = a + 2 == N ? face : 0.0;
        std::vector<SRNode>& nodes = L.layers[static_cast<std::size_t>(r)].nodes;
        for (std::size_t i = 0; i < dfPay.size(); ++i) {
            // The simple rate implied by the node's two discount factors: 1.0 at the start, 0.98
            // at the end and l = 0.5 give about 0.0408.
            const double forward = (dfStart[i] / dfEnd[i] - 1.0) / l;
            nodes[i].value += (forward * face * w + principal) * m_payReceiveType * dfPay[i];
        }
    }
}

double FloatingLeg::LatticePrice(const boost::shared_ptr<SRLattice>& lattice) {
    SRLattice& L = require(lattice);
    L.ResetValues();
    PlaceLatticeCashFlows(lattice);
    // back() on an empty schedule would be undefined, so a leg without dates is worth zero.
    if (m_paymentSchedule.Size() == 0) return 0.0;
    return L.Rollback(m_paymentSchedule.Dates().back());
}

double VanillaSwap::LatticePrice(const boost::shared_ptr<SRLattice>& lattice) {
    SRLattice& L = require(lattice);
    // One reset serves both legs. Calling each leg's own LatticePrice instead would wipe the first
    // leg's deposits before the second's were added.
    L.ResetValues();
    m_fixedLeg->PlaceLatticeCashFlows(lattice);
    m_floatingLeg->PlaceLatticeCashFlows(lattice);
    return L.Rollback(EndDate());
}

} // namespace kez
