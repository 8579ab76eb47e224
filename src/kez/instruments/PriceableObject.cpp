/*
 * Supplies the base behaviour of priceable objects: an attribute store, the CSA curve key, and
 * defaults for pricing, sensitivities and cash flows. Those defaults compute nothing and throw a
 * const char* message, as does ValuationCurveKeys. SetParameter instead answers false, so an
 * unsupported parameter is reported by the result and an unsupported calculation by an exception.
 * Attribute keys pass through toLower on both writing and reading, which keeps the two sides in
 * step.
 */
#include "kez/instruments/PriceableObject.hpp"

#include "kez/core/MUtilsText.hpp"

namespace kez {

namespace {
// Thrown as plain pointers, so a handler for std::exception does not take them; it needs const
// char* or a catch-all. The literals live as long as the program, which keeps the pointer valid
// after unwinding.
const char* const kPriceableName = "Price(...) Not Implemented for this class";
const char* const kCashFlows = "CashFlows(...) Not Implemented for this class";
} // namespace

PriceableObject::PriceableObject() = default;
PriceableObject::PriceableObject(const PriceableObject& other) = default;
PriceableObject::~PriceableObject() = default;

std::string PriceableObject::GetAttribute(std::string key) const {
    // Uses find because operator[] would insert and is not available on a const map. An absent key
    // and a stored empty text give the same result.
    const auto it = m_referenceData.find(toLower(key));
    return it == m_referenceData.end() ? std::string() : it->second;
}

// Overwrites an earlier value: setting "Desk" and then "DESK" leaves one entry holding the second
// value.
void PriceableObject::SetAttribute(std::string key, const std::string& value) { m_referenceData[toLower(key)] = value; }

// No overload forwards to another, so providing one leaves the others throwing. A derived class
// that declares any Price also hides the inherited ones from calls on its own type unless it adds
// a using-declaration.
double PriceableObject::Price(const Shared&, const Shared&, const Shared&, const Shared&, const Shared&,
                              const std::string&, const std::string&) {
    throw kPriceableName;
}
double PriceableObject::Price(const Curve&, const Curve&, const Curve&, const Curve&, double, const Curve&,
                              const Curve&) {
    throw kPriceableName;
}
double PriceableObject::Price(const Curve&, const Curve&, const Curve&, const Curve&, double) { throw kPriceableName; }
double PriceableObject::Price(const Curve&, const Curve&) { throw kPriceableName; }
double PriceableObject::Price(const Table&) { throw kPriceableName; }
double PriceableObject::Price(const CurveSet&) { throw kPriceableName; }
double PriceableObject::Price(const Shared&) { throw kPriceableName; }
double PriceableObject::PriceFX(const Shared&, const Shared&, const Shared&) {
    throw "PriceFX(...) Not Implemented for this class";
}
std::vector<double> PriceableObject::PV01(const Shared&, const Shared&, const std::string&, const std::string&) {
    throw "PV01 not implemented for this object";
}
std::vector<double> PriceableObject::PV01(const Shared&) { throw "PV01 not implemented for this object"; }
double PriceableObject::Vega(const Shared&, const Shared&, const Shared&, const Shared&) {
    throw "Vega(...) Not Implemented for this class";
}
double PriceableObject::Vega(const Shared&, const Shared&, const Shared&, const Shared&, const Shared&,
                             const std::string&, const std::string&) {
    throw "Vega(...) Not Implemented for this class";
}
double PriceableObject::Vomma(const Shared&, const Shared&, const Shared&, const Shared&, const Shared&,
                              const std::string&, const std::string&, int) {
    throw "Vomma(...) Not Implemented for this class";
}
double PriceableObject::Vomma(const Shared&, const Shared&, const Shared&, const Shared&, int) {
    throw "Vomma(...) Not Implemented for this class";
}
std::vector<double> PriceableObject::Vanna(const Shared&, const Shared&, const std::string&, const std::string&, int) {
    throw "Vanna(...) Not Implemented for this class";
}
std::vector<double> PriceableObject::dVegadS(const Shared&, const Shared&, const Shared&, const std::string&,
                                             const std::string&, int) {
    throw "dVegadS(...) Not Implemented for this class";
}
CashFlowTable PriceableObject::CashFlows(const Curve&, const Curve&, const Curve&, const Curve&) { throw kCashFlows; }
CashFlowTable PriceableObject::CashFlows(const Curve&, const Curve&) { throw kCashFlows; }
CashFlowTable PriceableObject::CashFlows(const Table&) { throw kCashFlows; }
CashFlowTable PriceableObject::CashFlows(const CurveSet&) { throw kCashFlows; }
CashFlowTable PriceableObject::CashFlows() { throw kCashFlows; }

// Stores only the first value: "CSA" with {"A", "B"} keeps "A". With an empty list it returns
// false and the earlier key stays, so false does not prove that the name was a different one.
bool PriceableObject::IsCsaKey(const std::string& name, const std::vector<std::string>& values) {
    if (trimBlanks(toLower(name)) == "csa" && !values.empty()) {
        m_csaCurveKey = values.front();
        return true;
    }
    return false;
}

// Refuses every name, "csa" included, because IsCsaKey is not consulted here; a class that accepts
// that key has to call it itself.
bool PriceableObject::SetParameter(const std::string&, const std::vector<std::string>&) { return false; }
bool PriceableObject::SetParameter(const std::string&, const std::vector<double>&, int) { return false; }

// Throws rather than returning an empty list, so a caller can tell "not supported" from "no keys".
std::vector<std::string> PriceableObject::ValuationCurveKeys() { throw "Function Not Implemented for this class"; }

// Both forms are literals, not taken from the runtime type, so they do not follow a derived class.
std::string PriceableObject::className(bool shortForm) const {
    return shortForm ? "PriceableObject" : "class kez::PriceableObject";
}

} // namespace kez
