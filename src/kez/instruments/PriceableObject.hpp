/*
 * Declares a base for products that keeps trade data in public members and offers pricing and risk
 * operations as virtual methods. A product overrides just the overloads whose market inputs it can
 * use, and callers reach them through the base. Trade terms travel as text through SetAttribute
 * and GetAttribute, which a product's pricing code reads back when it runs. The map and tree
 * methods convert an object to and from its stored form, passing one list of written objects along
 * by reference.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Date.hpp"

namespace kez {

class MXMarketTable;
class MarketCurveSet;
class YieldCurve;

// The table the cash-flow operations return: rows of (text, number) cells.
struct CashFlowTable {
    std::vector<std::vector<std::pair<std::string, double>>> rows;
};

// The common base of every priceable product: trade attributes, additional flows and the pricing
// and risk operations, each of which fails with its own text unless a product supports it.
class PriceableObject : public virtual ObjectInterface {
public:
    using Curve = boost::shared_ptr<YieldCurve>;
    using Shared = boost::shared_ptr<ObjectInterface>;
    using Table = boost::shared_ptr<MXMarketTable>;
    using CurveSet = boost::shared_ptr<MarketCurveSet>;

    PriceableObject();
    PriceableObject(const PriceableObject& other);
    // Assignment copies member by member, so afterwards both objects hold the same m_sharedObject
    // rather than two separate ones.
    PriceableObject& operator=(const PriceableObject&) = default;
    ~PriceableObject() override;

    // Keys are lower-cased on every read and write; blanks are kept.
    std::string GetAttribute(std::string key) const;
    void SetAttribute(std::string key, const std::string& value);

    // A product that overrides one Price overload hides the others by C++ name lookup, so it needs
    // "using PriceableObject::Price" to keep them callable on its own type.
    virtual double Price(const Shared& a, const Shared& b, const Shared& c, const Shared& d, const Shared& e,
                         const std::string& s1, const std::string& s2);
    virtual double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x, const Curve& fx1,
                         const Curve& fx2);
    virtual double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x);
    virtual double Price(const Curve& c0, const Curve& c1);
    // A bare nullptr fits each of the one-argument forms, so a caller has to pass a typed pointer
    // to select one.
    virtual double Price(const Table& table);
    virtual double Price(const CurveSet& curveSet);
    virtual double Price(const Shared& a);
    virtual double PriceFX(const Shared& a, const Shared& b, const Shared& c);
    virtual std::vector<double> PV01(const Shared& a, const Shared& b, const std::string& s1, const std::string& s2);
    virtual std::vector<double> PV01(const Shared& a);
    virtual double Vega(const Shared& a, const Shared& b, const Shared& c, const Shared& d);
    virtual double Vega(const Shared& a, const Shared& b, const Shared& c, const Shared& d, const Shared& e,
                        const std::string& s1, const std::string& s2);
    virtual double Vomma(const Shared& a, const Shared& b, const Shared& c, const Shared& d, const Shared& e,
                         const std::string& s1, const std::string& s2, int k);
    virtual double Vomma(const Shared& a, const Shared& b, const Shared& c, const Shared& d, int k);
    virtual std::vector<double> Vanna(const Shared& a, const Shared& b, const std::string& s1, const std::string& s2,
                                      int k);
    virtual std::vector<double> dVegadS(const Shared& a, const Shared& b, const Shared& c, const std::string& s1,
                                        const std::string& s2, int k);
    virtual CashFlowTable CashFlows(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3);
    virtual CashFlowTable CashFlows(const Curve& c0, const Curve& c1);
    virtual CashFlowTable CashFlows(const Table& table);
    virtual CashFlowTable CashFlows(const CurveSet& curveSet);
    virtual CashFlowTable CashFlows();
    virtual bool IsCsaKey(const std::string& name, const std::vector<std::string>& values);
    virtual bool SetParameter(const std::string& name, const std::vector<std::string>& values);
    virtual bool SetParameter(const std::string& name, const std::vector<double>& values, int start);
    virtual std::vector<std::string> ValuationCurveKeys();
    virtual std::string className(bool shortForm) const;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // A list rather than a map keyed by date, so two flows on one date stay separate entries.
    std::list<std::pair<Date, double>> m_additionalFlows;
    std::map<std::string, std::string> m_referenceData;
    // Reading a level with operator[] inserts an empty entry when the key is absent; use find
    // where the data must stay unchanged.
    std::map<std::string, std::map<std::string, std::list<std::pair<std::string, double>>>> m_valuationData;
    std::string m_csaCurveKey;
    std::string m_currency;
    // The void pointer still destroys the object through its original deleter, but a reader must
    // know the real type to cast it back.
    boost::shared_ptr<void> m_sharedObject;
};

} // namespace kez
