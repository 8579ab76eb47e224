#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <vector>

#include "kez/swaps/FloatingLeg.hpp"

namespace kez {

// A floating leg paying the overnight rate accumulated day by day over each calculation period,
// compounded or summed, with the rate held from a cut-off a number of business days before the
// period end, and past fixings for the days before the estimation curve's reference date. Only
// the period rates differ from the floating leg; schedules, margins and discounting are its own.
class OvernightRateLinkedLeg : public FloatingLeg {
public:
    OvernightRateLinkedLeg();
    OvernightRateLinkedLeg(const OvernightRateLinkedLeg& other);
    // The floating leg's schedules, margins and face values with the overnight terms.
    OvernightRateLinkedLeg(const FloatingLeg& leg, bool compounding, int rateCutOff,
                           const std::map<Date, double>& pastFixings);
    ~OvernightRateLinkedLeg() override;

    const std::type_info& GetTypeInfo() const override;

    // Persistence (OvernightLinkedPersistence.cpp); default flat prefix "li".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // Period rates from the overnight rates of the estimation curve, discounted on the other.
    double Price(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve);
    using FloatingLeg::Price;
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double fx) override;
    double PVBP(const YieldCurvePtr&, const YieldCurvePtr&) override { return 0.0; }
    ReportTable Report() const override;

    bool m_compounding = false;
    std::int32_t m_rateCutOff = 0;
    std::map<Date, double> m_pastFixings;

private:
    using FixingCursor = std::map<Date, double>::const_iterator;
    double pastFixing(const Date& day, const Date& firstStart, FixingCursor& at) const;
    // The fixing calendar's business days over the span that pricing steps through, laid out by
    // Price (which changes the leg, like its computed rates) and kept while the calendar, its
    // holidays and the span stay the same.
    void layOutDays(const Date& from, const Date& to);
    // The n-th business day after (n > 0) or before (n < 0) the day; `at` is the index of the
    // answer in the laid-out days, or the days' count when the calendar gave it.
    Date businessDays(const Date& day, int n, std::size_t& at) const;

    std::vector<Date> m_days;
    Date m_daysFrom, m_daysTo;
    const Calendar* m_daysCalendar = nullptr;
    std::uint64_t m_daysVersion = 0;
    // Room for one period's past days, reused from one pricing to the next.
    std::vector<double> m_dayRates, m_dayFractions;
    std::vector<Date> m_dayStarts;
};

using OvernightRateLinkedLegPtr = boost::shared_ptr<OvernightRateLinkedLeg>;

} // namespace kez
