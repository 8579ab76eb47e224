/*
 * Gives calibration instruments their default behaviour: most calls a concrete class leaves alone
 * throw a string literal telling what is not implemented. The thrown values are const char*, not
 * std::exception, so only a handler for that type or catch (...) stops them. CalibrationSet relies
 * on className, Label, EndDate, LastRelevantDate and Quote when it files or describes an
 * instrument.
 */
#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

CalibrationInstrument::CalibrationInstrument() = default;
// ObjectInterface is a virtual base, so the most derived class initialises it; a subclass's own
// copy constructor must name it again, or the base part is default-constructed there.
CalibrationInstrument::CalibrationInstrument(const CalibrationInstrument& other)
    : ObjectInterface(other), PriceableObject(other), m_tenor(other.m_tenor), m_label(other.m_label),
      m_risktype(other.m_risktype) {}
CalibrationInstrument::~CalibrationInstrument() = default;

// typeid on a polymorphic object gives the dynamic type, so a subclass reports itself even without
// an override.
const std::type_info& CalibrationInstrument::GetTypeInfo() const { return typeid(*this); }

// CalibrationSet::add picks the collection by the long form, so a subclass that keeps this default
// is refused there.
std::string CalibrationInstrument::className(bool shortForm) const {
    return shortForm ? "CalibrationInstrument" : "class kez::CalibrationInstrument";
}

double CalibrationInstrument::MarketRate() { throw "MarketRate() not yet implemented for this class"; }
double CalibrationInstrument::NPV(const Curve&, const Curve&, const Curve&, const Curve&, double) {
    throw "NPV function not yet implemented for this class";
}
double CalibrationInstrument::NPV(const Curve&) { throw "NPV function not yet implemented for this class"; }
std::map<Date, double> CalibrationInstrument::dNPVdZ(const Curve&, const Curve&, const Curve&, const Curve&, double,
                                                     int) {
    throw "dNPVdZ function not yet implemented for this class";
}
void CalibrationInstrument::Bump(double) { throw "Bump() not yet implemented for this class"; }
kez::DayCounter CalibrationInstrument::DayCounter() { throw "DayCounter() not yet implemented for this class"; }
double CalibrationInstrument::yield() { throw "yield() not yet implemented for this class"; }
double CalibrationInstrument::Bid() { throw "Bid() not yet implemented for this class"; }
double CalibrationInstrument::Mid() { throw "Mid() not yet implemented for this class"; }
double CalibrationInstrument::Ask() { throw "Ask() not yet implemented for this class"; }
double CalibrationInstrument::Notional() { throw "Notional() not yet implemented for this class"; }
Schedule CalibrationInstrument::PaymentDates() { throw "PaymentDates() not yet implemented for this class"; }
Schedule CalibrationInstrument::FixingDates() { throw "FixingDates() not yet implemented for this class"; }
Date CalibrationInstrument::MaturityDate() { throw "MaturityDate() not yet implemented for this class"; }
Date CalibrationInstrument::StartDate() { throw "StartDate() not yet implemented for this class"; }
Date CalibrationInstrument::EndDate() { throw "EndDate() not yet implemented for this class"; }
std::string CalibrationInstrument::Currency() { throw "Currency() not yet implemented for this class"; }
Date CalibrationInstrument::LastRelevantDate(bool, bool, bool, bool) {
    throw "LastRelevantDate() not yet implemented for this class";
}
Period CalibrationInstrument::Tenor() { throw "Tenor() not yet implemented for this class"; }
// Reads the field and not Tenor(), which throws by default.
std::string CalibrationInstrument::Identifier() { return m_tenor.text(); }
// Throws even when m_label is filled; a class must override this before a set can file it under a
// maturity.
std::string CalibrationInstrument::Label() { throw "Label() not yet implemented for this class"; }
Date CalibrationInstrument::FixingDate() { throw "FixingDate() not yet implemented for this class"; }
void CalibrationInstrument::Quote(double) { throw "Quote() not yet implemented for this class"; }
double CalibrationInstrument::Quote() { throw "Quote() not yet implemented for this class"; }
boost::shared_ptr<CalibrationInstrument> CalibrationInstrument::clone() {
    throw "Cloning is not implemented for this instrument";
}
// An empty m_risktype means the default "PV01"; other text is returned unchanged.
std::string CalibrationInstrument::RiskType() { return m_risktype.empty() ? std::string("PV01") : m_risktype; }

} // namespace kez
