#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <utility>
#include <vector>

#include "kez/rateoptions/BDT.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

class YieldCurve;

// Dated yields and yield volatilities (fractions) for a Black-Derman-Toy tree.
class BDTData {
public:
    BDTData(const std::vector<Date>& dates, const std::vector<double>& rates, const std::vector<double>& vols,
            int yieldType, int volMethod);

    std::vector<Date> dates;
    std::vector<double> rates;
    std::vector<double> vols;
    // Nonzero: par-bond yields.
    int yieldType;
    // 0 constant short-rate volatility, 2 par volatilities, else zero-yield volatilities.
    int volMethod;
};

// A bond with an option valued on one Black-Derman-Toy model, with the uniform tree spread that
// reproduces a price and the spread sensitivities around it.
//
// Inputs are fractions (the spread above the curve excepted, which is in percent); prices are
// in the units of the redemption value. The model is shared by copies of a tree and rewritten by
// every operation, so a tree and its copies are used by one thread at a time. Results are cached
// per price (the spread) and per price and bump (the sensitivities).
class BDTTree {
public:
    BDTTree(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
            double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
            const std::vector<double>& yieldTimes, const std::vector<double>& yields,
            const std::vector<double>& volatilities, int parYields, int volatilityMethod, double shortRate,
            double shortRateVolatility, double minimumLocalVolatility, double weightage,
            double spreadAboveYieldCurve, int latticePoints, const std::vector<bool>& outputs);
    BDTTree(double couponRate, int couponFrequency, const Date& valueDate, const Date& maturityDate, int optionType,
            bool embeddedOptions, double redemptionValue, const std::vector<double>& strikes,
            const std::vector<Date>& exerciseDates, const BDTData& data, double shortRate,
            double shortRateVolatility, double minimumLocalVolatility, double weightage,
            double spreadAboveYieldCurve, int latticePoints, const DayCounter& dayCounter,
            const std::vector<bool>& outputs);
    // The five settings i1, i2, x1, x2, i3 are kept and read by nothing.
    BDTTree(const Date& valueDate, double couponRate, int couponFrequency, const Date& maturityDate, int optionType,
            bool embeddedOptions, double redemptionValue, const std::vector<double>& strikes,
            const std::vector<Date>& exerciseDates, const YieldCurve& curve, double minimumLocalVolatility,
            double weightage, double spreadAboveYieldCurve, int latticePoints, const DayCounter& dayCounter, int i1,
            int i2, double x1, double x2, int i3, const std::vector<bool>& outputs);

    // The values at construction (tree spread 0): net of the option, the option, the straight bond.
    double Price() const { return m_price; }
    double OptionPrice() const { return m_optionPrice; }
    double OptionFreePrice() const { return m_optionFreePrice; }

    // The tree spread (fraction) at which the straight value is the price; -1 when no spread in
    // [-0.9, 0.9] gives it. Remembered per price rounded to 8 decimals.
    double OptionAdjustSpread(double price, double tolerance = 1e-6, int maxIterations = 100);
    // The tree spread at which the value net of the option is the price; -1 as above.
    double BinaryTreeDiscountSpread(double price, double tolerance = 1e-6, int maxIterations = 100);

    // Spread sensitivities of the value net of the option around the option-adjusted spread of
    // the price; the spread is always searched to 1e-6 in at most 100 steps. A price without
    // such a spread raises.
    double Duration(double price, double bump, double tolerance = 1e-6, int maxIterations = 100);
    double Convexity(double price, double bump, double tolerance = 1e-6, int maxIterations = 100);
    double PVBP(double price, double bump, double tolerance = 1e-6, int maxIterations = 100);
    // PVBP scaled by notional / 100.
    double DV01(double price, double bump, double notional, double tolerance = 1e-6, int maxIterations = 100);

    const BDT& Model() const { return *m_model; }

private:
    enum RootType { NetOfOption = 0, OptionFree = 1 };
    struct Revaluation {
        bool valued = false;
        double base = 0.0, up = 0.0, down = 0.0;
        bool hasDuration = false, hasConvexity = false, hasPVBP = false;
        double duration = 0.0, convexity = 0.0, pvbp = 0.0;
    };

    void build(const std::vector<bool>& outputs);
    double rootSearch(double target, RootType type, double tolerance, int maxIterations);
    double quantity(double spread, RootType type);
    // The spread of a price for the sensitivities; raises when there is none.
    double spreadFor(double price, const char* operation);
    Revaluation& revalue(double price, double bump, const char* operation);

    double m_couponRate;
    int m_couponFrequency;
    double m_bondMaturity;
    int m_optionType;
    bool m_embeddedOptions;
    double m_redemptionValue;
    std::vector<double> m_strikes, m_exerciseTimes;
    std::vector<double> m_yieldTimes, m_yields, m_volatilities;
    // Dated forms: the coupon times on the exercise dates' axis; empty otherwise.
    std::vector<double> m_couponTimes;
    int m_parYields = 0;
    int m_volatilityMethod = 0;
    double m_shortRate = 0.0, m_shortRateVolatility = 0.0, m_minimumLocalVolatility;
    double m_weightage;
    double m_spreadAboveYieldCurve;
    int m_latticePoints;
    boost::shared_ptr<YieldCurve> m_curve;
    int m_i1 = 0, m_i2 = 0;
    double m_x1 = 0.0, m_x2 = 0.0;
    int m_i3 = 0;

    boost::shared_ptr<BDT> m_model;
    double m_price = 0.0, m_optionPrice = 0.0, m_optionFreePrice = 0.0;

    std::map<double, double> m_spreads;
    std::map<std::pair<double, double>, Revaluation> m_revaluations;
};

} // namespace kez
