#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class CurvePartsRead;
class OvernightRateCurve;

// The binding of an overnight-rate curve to its vector objective, with the finite-difference
// Jacobian of its last solve (shared by copies until one solves again).
struct SolverObjective {
    OvernightRateCurve* curve = nullptr;
    boost::shared_ptr<std::vector<std::vector<double>>> jacobian;

    std::vector<double> operator()(const std::vector<double>& x) const;
};

// Newton iteration with a finite-difference Jacobian (reused from the binding when it has the
// right size) improved by Broyden updates. At most 100 steps; a step or an objective that is not
// finite raises. It stops on a small step alone: `residual`, when given, receives the objective at
// the point returned, for the caller to judge the fit.
std::vector<double> GlobalSolver(SolverObjective& objective, std::vector<double> x0,
                                 std::vector<double>* residual = nullptr);

// The Wichmann-Hill generator (AS 183) from the fixed seeds of the smoothed fit.
struct WichmannHill {
    std::int32_t s1 = 71, s2 = 16899, s3 = 3272;
    double next();
};

// The downhill simplex of the smoothed fit: x holds the start on entry and the best vertex on
// return; calls holds the largest number of evaluations allowed on entry and the number made on
// return. Method 0 contracts toward the centroid, 1 toward the best vertex.
void SimplexMinimize(OvernightRateCurve& curve, int n, double* x, double& fmin, int& calls, double tolerance,
                     int method, double (*objective)(OvernightRateCurve&, const double*));
double SmoothedFitObjective(OvernightRateCurve& curve, const double* x);
double DefaultSmoothingWeight(OvernightRateCurve& curve, const double* x);

// The first central-bank rate announcement of the currency on or after the date; the null date
// when the known dates end before it. Dates registered for a currency take precedence over the
// built-in rule ("AUD": the first Tuesday of every month but January).
Date CentralBankMeetingDate(const std::string& currency, const Date& date);
void RegisterCentralBankMeetingDates(const std::string& currency, std::vector<Date> dates);

// The curve of daily overnight rates of one currency, solved in its constructor from overnight
// rates, overnight index swaps and interbank futures, with pillars at central-bank meeting
// effective dates or at maturities, past fixings, rate overrides and an optional smoothed section.
// Discount factors compound the overnight rates over business days. Queries fill its caches under
// a lock of their own, so a built curve answers any number of threads at once.
class OvernightRateCurve : public YieldCurve, public BootstrappedCurve {
public:
    using OverrideMap = std::map<double, std::vector<double>>;

    OvernightRateCurve();
    OvernightRateCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, int breakPointSelectionMethod,
                       const std::vector<int>& interpolationMethods, int interpolatedVariable,
                       const std::vector<Date>& inputMeetingDates, const std::vector<Date>& fixingDates,
                       const std::vector<double>& fixingValues, const std::vector<Date>& switchDates,
                       const YieldCurvePtr& estimationCurve1, const YieldCurvePtr& discountingCurve1,
                       const YieldCurvePtr& estimationCurve2, const YieldCurvePtr& discountingCurve2, double fx,
                       const OverrideMap& overrides, const std::vector<Date>& interpolationMethodSwitchDates,
                       const boost::shared_ptr<Calendar>& calendar, const kez::DayCounter& dayCount,
                       bool useDefaultWeight, double weight, double tolerance, bool doNotSolve);
    OvernightRateCurve(const OvernightRateCurve& other);
    ~OvernightRateCurve() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    // Not persisted yet: the four forms refuse with the library's default text.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    double DiscountFactor(double t1, double t2) const override;
    double DiscountFactor(const Date& date1, const Date& date2) const override;
    double DiscountFactor(double t) const override;
    double DiscountFactor(const Date& date) const override;
    using YieldCurve::DiscountFactor;
    double InterpolatedValue(double t) const override;
    double OvernightRate(double t) const;
    double OvernightRate(const Date& date) const;
    double ContinuousZeroRateToDate(const Date& date) const;

    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override;
    double ObjectiveFunction(double x) override;

    CurveMap bumpedCurves(const Date& endDate, double bumpSize, const Date& startDate) override;
    BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                         const std::map<int, BootstrappedCurvePtr>& curves) override;
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) override;
    BootstrappedCurvePtr cloneRebootstrapCurve() override;
    BootstrappedCurvePtr cloneCurve() override;
    // The curve family: one new curve per name of the first map, the four maps giving estimation
    // curve 1, discounting curve 1, estimation curve 2 and discounting curve 2 in step; the fifth
    // is not read.
    CurveMap RebuildCurvesForBumpedDependentCurves(const CurveMap& estimation1, const CurveMap& discounting1,
                                                   const CurveMap& estimation2, const CurveMap& discounting2,
                                                   const CurveMap& fifth) override;
    CurveMap RebuildCurveForBumpedDependentMDO(const CurveMap& estimation1, const CurveMap& discounting1,
                                               const CurveMap& estimation2, const CurveMap& discounting2) override;

    const Calendar& BusinessDayCalendar() const { return *m_businessDayCalendarPtr; }
    // The instruments the pillars were solved to, by maturity.
    const InstrumentsByDate& InstrumentsByMaturity() const { return m_pillarInstruments; }

    YieldCurvePtr m_estimationCurve1;
    YieldCurvePtr m_discountingCurve1;
    YieldCurvePtr m_estimationCurve2;
    YieldCurvePtr m_discountingCurve2;
    double m_FX = 0.0;
    std::vector<Date> m_inputMeetingDates;
    std::vector<Date> m_fixingDates;
    std::vector<double> m_fixingValues;
    std::vector<int> m_interpolationMethods;
    std::vector<Date> m_interpolationMethodSwitchDates;
    std::int32_t m_breakPointSelectionMethod = 0;
    std::string m_currency;
    boost::shared_ptr<Calendar> m_businessDayCalendarPtr;
    std::int32_t m_lagToEffectiveDate = 0;
    kez::DayCounter m_dayCount;
    OverrideMap m_overrides;
    bool m_overridesExist = false;
    Date m_switchDate;
    std::vector<Date> m_meetingDates;
    bool m_useFastMethodForDFs = false;
    bool m_curveFromFixings = false;
    SolverObjective m_objective;
    std::int32_t m_n = 0;
    Date m_switchBackDate;
    double m_weight = 0.0;
    bool m_useDefaultWeight = false;
    double m_tolerance = 0.0;
    bool m_doNotSolve = false;
    std::int32_t m_extraOffset = 0;

    // The instruments each objective evaluation prices, in maturity order (the section being solved).
    std::vector<CalibrationInstrumentPtr> m_activeInstruments;

    // The two caches in their stored shapes, keyed by times from the reference date: discount
    // factors by start and end; per interval, [index of the first pillar after its start, or -1],
    // then the step counts (by step length in days) of each part between pillars. The setters
    // merge, replacing entries of the same interval.
    using DiscountFactorTable = std::map<double, std::map<double, double>>;
    using CompoundingTable = std::map<double, std::map<double, std::vector<std::vector<double>>>>;
    DiscountFactorTable DiscountFactorMap() const;
    CompoundingTable DiscountFactorCompoundingMap() const;
    void MergeDiscountFactorMap(const DiscountFactorTable& table);
    void MergeDiscountFactorCompoundingMap(const CompoundingTable& table);

    // Cache sizes, for tests and benchmarks.
    std::size_t DiscountFactorCacheSize() const;
    std::size_t CompoundingCacheSize() const;
    void ClearDiscountFactorCache() const;

private:
    // Compounding steps of one part of an interval: count[k] steps of k calendar days, at the rate
    // of the pillar `pillar` (-1: the rate at the interval's start).
    struct Segment {
        int pillar = -1;
        std::vector<std::int32_t> count;
    };
    struct Structure {
        std::vector<Segment> segments;
        // Whether the interval ends on a business day, so that a longer one may continue from it.
        bool endsOnBusinessDay = false;
    };

    // Discount factors by (start, end) serial days, with the ends cached for each start in order so
    // that a longer interval continues from the longest shorter one; and the compounding structure
    // of each interval, which depends only on dates and survives refits. Bounded: each is cleared
    // when full. `generation` counts the changes of pillar values, so that a discount factor
    // computed before one is not kept after it.
    struct DayCaches {
        std::unordered_map<std::uint64_t, double> dfExact;
        std::map<std::int32_t, std::map<std::int32_t, double>> dfByStart;
        std::unordered_map<std::uint64_t, Structure> compounding;
        std::map<std::int32_t, std::map<std::int32_t, const Structure*>> compoundingByStart;
        std::uint64_t generation = 0;

        DayCaches() = default;
        DayCaches(const DayCaches& other);
        DayCaches& operator=(const DayCaches& other) = delete;
        void swap(DayCaches& other) noexcept;
        void keepStructure(std::uint64_t key, Structure structure);
    };

    void build();
    void checkQuotes(const std::vector<CalibrationInstrumentPtr>& instruments) const;
    std::vector<double> solveExact(const std::vector<double>& guesses);
    void setPoints();
    void writeTrial(const double* x, std::size_t n);
    double instrumentNPV(const CalibrationInstrumentPtr& instrument) const;
    double initialValue(const CalibrationInstrumentPtr& instrument, const Date& date) const;
    Date nextMeetingDate(const Date& date) const;
    Date effectiveDate(const Date& meeting) const;
    bool fastMethodExact() const;

    Date dateOf(double t) const;
    double timeOf(const Date& date) const { return static_cast<double>(date - m_referenceDate) / 365.0; }
    double discountDays(std::int32_t start, std::int32_t end) const;
    double slowGrowth(const Date& a, const Date& b) const;
    double fastGrowth(const Date& a, const Date& b) const;
    Structure buildStructure(const Date& a, const Date& b) const;
    double growthOf(const Structure& structure, const Date& a) const;
    void cacheDiscountFactor(std::int32_t start, std::int32_t end, double value, std::uint64_t generation) const;
    DayCaches copyOfCaches() const;
    // The stored caches read back into `into`, each entry checked against the curve's dates and
    // calendar (passed in, for a reader that has not taken them yet).
    static void mergeDiscountFactors(DayCaches& into, const DiscountFactorTable& table, const Date& reference);
    static void mergeCompounding(DayCaches& into, const CompoundingTable& table, const Date& reference,
                                 const std::vector<Date>& dates, const Calendar& calendar);

    boost::shared_ptr<OvernightRateCurve> rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& e1,
                                                  const YieldCurvePtr& d1, const YieldCurvePtr& e2,
                                                  const YieldCurvePtr& d2) const;
    YieldCurvePtr positionCurve(std::size_t position) const;
    void pointAtSelf();
    // A reader's parts and members, checked and then taken over; the curve is unchanged when a
    // check fails.
    struct ReadState;
    void takeRead(CurvePartsRead&& parts, ReadState& read);
    friend double SmoothedFitObjective(OvernightRateCurve&, const double*);
    friend double DefaultSmoothingWeight(OvernightRateCurve&, const double*);

    static std::uint64_t dayKey(std::int32_t start, std::int32_t end) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(start)) << 32) |
               static_cast<std::uint32_t>(end);
    }
    static constexpr std::size_t kCacheLimit = 1u << 18;
    // Readers look up under the shared lock and compute outside it; entries are added under the
    // exclusive one.
    mutable DayCaches m_caches;
    mutable std::shared_mutex m_cacheMutex;
    // Set while the constructor solves the curve, which no other thread can reach yet: the caches
    // are then used without locks.
    bool m_solving = false;
    double m_oneDayFraction = 0.0;
};

using OvernightRateCurvePtr = boost::shared_ptr<OvernightRateCurve>;

} // namespace kez
