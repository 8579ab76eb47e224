#pragma once

// Python-facing Black-Derman-Toy inputs and trees for a bond with an option. Both hand out handles
// recorded under their core classes; the tree copies the input record or curve it is given.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class BDTData;
class BDTTree;

class MBDTData {
public:
    // JSON arrays of dates, rates and volatilities of one length; yieldKind 0 zero-coupon yields,
    // other par-bond yields; volatilityKind 0 none, 2 par-bond volatilities, other zero-coupon ones.
    MBDTData(const char* dates, const char* rates, const char* volatilities, int yieldKind, int volatilityKind);
    ~MBDTData();
    MBDTData(const MBDTData&) = delete;
    MBDTData& operator=(const MBDTData&) = delete;

    // The record's handle, recorded as BDTData while this object lives.
    void* getHandler();

private:
    std::unique_ptr<BDTData> m_data;
    TypeRegistry::Registration m_registration;
};

class MBDTTree {
public:
    // Data form: the tree fitted to an MBDTData record (its handle).
    MBDTTree(double couponRate, int couponFrequency, const std::string& valuationDate, const std::string& maturityDate,
             int optionType, bool embeddedOption, double redemptionValue, const char* exercisePrices,
             const char* exerciseDates, void* bdtData, double shortRate, double shortRateVolatility,
             double minimumLocalVolatility, double weight, double optionAdjustedSpread, int latticePoints,
             int dayCounter);
    // Curve form: the tree fitted to a yield curve (its handle); the last five settings are kept only.
    MBDTTree(double couponRate, int couponFrequency, const std::string& valuationDate, const std::string& maturityDate,
             int optionType, bool embeddedOption, double redemptionValue, const char* exercisePrices,
             const char* exerciseDates, void* yieldCurve, double minimumLocalVolatility, double weight,
             double optionAdjustedSpread, int latticePoints, int dayCounter, int setting1, int setting2,
             double setting3, double setting4, int setting5);
    ~MBDTTree();
    MBDTTree(const MBDTTree&) = delete;
    MBDTTree& operator=(const MBDTTree&) = delete;

    double Price();
    double OptionPrice();
    double OptionFreePrice();
    double OptionAdjustSpread(double price, double tolerance, int maxIterations);
    double BinaryTreeDiscountSpread(double price, double tolerance, int maxIterations);
    double Duration(double price, double bump, double tolerance, int maxIterations);
    double Convexity(double price, double bump, double tolerance, int maxIterations);
    double PVBP(double price, double bump, double tolerance, int maxIterations);
    double DV01(double price, double bump, double notional, double tolerance, int maxIterations);
    // The tree's handle, recorded as BDTTree while this object lives.
    void* getHandler();

private:
    std::unique_ptr<BDTTree> m_tree;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
