/*
 * Wraps a BDT data record and a BDT tree for callers that pass texts, plain numbers and handles.
 * MBDTData parses three texts into a BDTData, whose handle can then feed the first MBDTTree
 * constructor; the second constructor takes a yield curve handle instead of the record and the
 * short rate terms. Either way the finished tree sits in m_tree, and the pricing methods forward
 * to it. Each wrapper owns its core object and the registration behind the handle it gives out.
 */
#include "rateoptions/MBDT.hpp"

#include <typeinfo>
#include <vector>

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "kez/time/DayCounter.hpp"

KEZ_TYPE_NAME(kez::BDTData, "class kez::BDTData")
KEZ_TYPE_NAME(kez::BDTTree, "class kez::BDTTree")

namespace kez {

namespace {

using bindinghelpers::datesOf;
using bindinghelpers::numbersOf;

// The braces make a list with one element, true. Both tree constructors pass it as their last
// argument.
const std::vector<bool> kSilent{true};

} // namespace

// The texts are parsed into locals before anything is allocated, so a parse that throws leaves no
// record behind. Volatilities are read first, then rates, then dates, which decides whose error
// appears when several texts are bad.
MBDTData::MBDTData(const char* dates, const char* rates, const char* volatilities, int yieldKind,
                   int volatilityKind) {
    const std::vector<double> vols = numbersOf(volatilities);
    const std::vector<double> values = numbersOf(rates);
    const std::vector<Date> when = datesOf(dates);
    m_data.reset(new BDTData(when, values, vols, yieldKind, volatilityKind));
}

// The registration goes first, so that the handle is refused before the record is freed.
MBDTData::~MBDTData() { m_registration.reset(); }

// The handle refers to the record this wrapper owns, so the wrapper must outlive its use.
// m_registration is kept as a member so that the destructor can withdraw the handle before m_data
// goes.
void* MBDTData::getHandler() { return handOutTracked<BDTData>(m_registration, m_data.get()); }

// Builds the tree from a BDTData handle, with the short rate and its volatility given by the
// caller.
MBDTTree::MBDTTree(double couponRate, int couponFrequency, const std::string& valuationDate,
                   const std::string& maturityDate, int optionType, bool embeddedOption, double redemptionValue,
                   const char* exercisePrices, const char* exerciseDates, void* bdtData, double shortRate,
                   double shortRateVolatility, double minimumLocalVolatility, double weight,
                   double optionAdjustedSpread, int latticePoints, int dayCounter) {
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // A handle that does not resolve to a BDTData comes back as null and is turned into the
    // located error below.
    const BDTData* data = resolveAs<BDTData>(bdtData);
    if (data == nullptr) KEZ_FAIL_IN("MBDTTree::MBDTTree", "MBDTTree: bdtData type error! Expected BDTData*");
    // The pointer is only borrowed from whoever owns the record. The tree is built from this copy,
    // and the original is not read again after this line.
    const BDTData copy(*data);
    // Dates are parsed before prices, yet BDTTree takes the prices (strikes) first and the dates
    // second.
    const std::vector<Date> exercise = datesOf(exerciseDates);
    const std::vector<double> strikes = numbersOf(exercisePrices);
    const Date maturity(maturityDate);
    const Date valuation(valuationDate);
    m_tree.reset(new BDTTree(couponRate, couponFrequency, valuation, maturity, optionType, embeddedOption,
                             redemptionValue, strikes, exercise, copy, shortRate, shortRateVolatility,
                             minimumLocalVolatility, weight, optionAdjustedSpread, latticePoints, counter, kSilent));
}

// Builds the tree from a yield curve handle; setting1 to setting5 are passed on in order without a
// check here.
MBDTTree::MBDTTree(double couponRate, int couponFrequency, const std::string& valuationDate,
                   const std::string& maturityDate, int optionType, bool embeddedOption, double redemptionValue,
                   const char* exercisePrices, const char* exerciseDates, void* yieldCurve,
                   double minimumLocalVolatility, double weight, double optionAdjustedSpread, int latticePoints,
                   int dayCounter, int setting1, int setting2, double setting3, double setting4, int setting5) {
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // The recorded type must be exactly YieldCurve, and this is tested before the handle is
    // converted, so a wrong handle gets this message.
    if (!recordedAs(yieldCurve, typeid(YieldCurve)))
        KEZ_FAIL_IN("MBDTTree::MBDTTree", "MBDTTree: yieldCurve type error! Expected YieldCurve*");
    // The local shared pointer keeps the curve alive until the constructor returns, so it cannot
    // be freed while the tree is being built from it.
    const boost::shared_ptr<YieldCurve> curve = curveFromHandle(yieldCurve, "MBDTTree::MBDTTree", false);
    const std::vector<Date> exercise = datesOf(exerciseDates);
    const std::vector<double> strikes = numbersOf(exercisePrices);
    const Date maturity(maturityDate);
    const Date valuation(valuationDate);
    // Here the valuation date comes first, ahead of the coupon terms, unlike the call in the other
    // constructor. Many neighbouring arguments are numbers that convert silently, so a swapped
    // pair would still compile.
    m_tree.reset(new BDTTree(valuation, couponRate, couponFrequency, maturity, optionType, embeddedOption,
                             redemptionValue, strikes, exercise, *curve, minimumLocalVolatility, weight,
                             optionAdjustedSpread, latticePoints, counter, setting1, setting2, setting3, setting4,
                             setting5, kSilent));
}

// The registration goes first, so that the handle is refused before the tree is freed.
MBDTTree::~MBDTTree() { m_registration.reset(); }

// Both constructors either fill m_tree or throw, so this and the methods below use it without a
// null test.
double MBDTTree::Price() { return m_tree->Price(); }
double MBDTTree::OptionPrice() { return m_tree->OptionPrice(); }
double MBDTTree::OptionFreePrice() { return m_tree->OptionFreePrice(); }
double MBDTTree::OptionAdjustSpread(double price, double tolerance, int maxIterations) {
    return m_tree->OptionAdjustSpread(price, tolerance, maxIterations);
}
double MBDTTree::BinaryTreeDiscountSpread(double price, double tolerance, int maxIterations) {
    return m_tree->BinaryTreeDiscountSpread(price, tolerance, maxIterations);
}
double MBDTTree::Duration(double price, double bump, double tolerance, int maxIterations) {
    return m_tree->Duration(price, bump, tolerance, maxIterations);
}
double MBDTTree::Convexity(double price, double bump, double tolerance, int maxIterations) {
    return m_tree->Convexity(price, bump, tolerance, maxIterations);
}
double MBDTTree::PVBP(double price, double bump, double tolerance, int maxIterations) {
    return m_tree->PVBP(price, bump, tolerance, maxIterations);
}
// The notional sits between bump and tolerance, a place where PVBP has no argument. All of these
// are doubles, so a call copied from PVBP needs care with the order.
double MBDTTree::DV01(double price, double bump, double notional, double tolerance, int maxIterations) {
    return m_tree->DV01(price, bump, notional, tolerance, maxIterations);
}
// Works as in MBDTData: the handle is tied to m_registration and stands for the tree this wrapper
// owns.
void* MBDTTree::getHandler() { return handOutTracked<BDTTree>(m_registration, m_tree.get()); }

} // namespace kez
