#include "kez/instruments/FXForwardPoint.hpp"

#include "kez/curves/YieldCurve.hpp"

namespace kez {

FXForwardPoint::FXForwardPoint() = default;

FXForwardPoint::FXForwardPoint(const Date& referenceDate, const Date& spotDate, const Date& startDate,
                               const Date& endDate, double bidNear, double midNear, double askNear, double bidFar,
                               double midFar, double askFar, double scaleFactor, bool baseNotionalCcy,
                               const std::string& tenor)
    : m_scaleFactor(scaleFactor), m_bidNear(bidNear), m_midNear(midNear), m_askNear(askNear), m_bidFar(bidFar),
      m_midFar(midFar), m_askFar(askFar), m_baseNotionalCcy(baseNotionalCcy), m_referenceDate(referenceDate),
      m_spotDate(spotDate), m_startDate(startDate), m_endDate(endDate), m_label(tenor) {
    m_tenor = Period(tenor);
    if (IsPreSpot()) {
        // A swap from before spot to spot or earlier: the bid takes the near ask and the far bid.
        m_bid = askNear - bidFar;
        m_mid = midNear - midFar;
        m_ask = bidNear - askFar;
    } else {
        m_bid = bidFar;
        m_mid = midFar;
        m_ask = askFar;
    }
}

FXForwardPoint::FXForwardPoint(const FXForwardPoint& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), m_bid(other.m_bid),
      m_mid(other.m_mid), m_ask(other.m_ask), m_scaleFactor(other.m_scaleFactor), m_bidNear(other.m_bidNear),
      m_midNear(other.m_midNear), m_askNear(other.m_askNear), m_bidFar(other.m_bidFar), m_midFar(other.m_midFar),
      m_askFar(other.m_askFar), m_baseNotionalCcy(other.m_baseNotionalCcy), m_referenceDate(other.m_referenceDate),
      m_spotDate(other.m_spotDate), m_startDate(other.m_startDate), m_endDate(other.m_endDate),
      m_label(other.m_label) {}

FXForwardPoint::~FXForwardPoint() = default;

const std::type_info& FXForwardPoint::GetTypeInfo() const { return typeid(*this); }

std::string FXForwardPoint::className(bool shortForm) const {
    return shortForm ? "FXForwardPoint" : "class kez::FXForwardPoint";
}

boost::shared_ptr<CalibrationInstrument> FXForwardPoint::clone() {
    return boost::shared_ptr<CalibrationInstrument>(new FXForwardPoint(*this));
}

double FXForwardPoint::Price(const Curve&, const Curve& c2, const Curve&, const Curve& c4, double S) {
    const double Pn = m_midNear / m_scaleFactor;
    const double Pf = m_midFar / m_scaleFactor;
    const Date& s = m_spotDate;
    const Date& a = m_startDate;
    const Date& e = m_endDate;
    const auto DF2 = [&](const Date& x, const Date& y) { return c2->DiscountFactor(x, y); };
    const auto DF4 = [&](const Date& x, const Date& y) { return c4->DiscountFactor(x, y); };
    double b;
    if (m_baseNotionalCcy) {
        if (a < s) {
            b = (S - Pn) / (S * DF4(a, s)) - 1.0 / DF2(a, s);
            if (e < s) b += 1.0 / DF2(e, s) - (S - Pf) / (S * DF4(e, s));
            else b += DF2(s, e) - DF4(s, e) * (S + Pf) / S;
        } else {
            b = DF4(s, a) - DF2(s, a) + DF2(s, e) - DF4(s, e) * (S + Pf) / S;
        }
    } else {
        if (a < s) {
            b = (1.0 / S - Pn) / DF2(a, s) - 1.0 / (S * DF4(a, s));
            if (e < s) b += 1.0 / (S * DF4(e, s)) - (1.0 / S - Pf) / DF2(e, s);
            else b += DF4(s, e) / S - DF2(s, e) * (1.0 / S + Pf);
        } else {
            b = DF2(s, a) / S - DF4(s, a) / S + DF4(s, e) / S - DF2(s, e) * (1.0 / S + Pf);
        }
    }
    return DF2(m_referenceDate, s) * b;
}

double FXForwardPoint::NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double spot) {
    return Price(c1, c2, c3, c4, spot);
}

double FXForwardPoint::Bid() { return m_bid; }
double FXForwardPoint::Mid() { return m_mid; }
double FXForwardPoint::Ask() { return m_ask; }

void FXForwardPoint::Bump(double size) {
    // The quote is the far points, or near minus far before spot: move the points the price
    // reads so that the quote and the price move together.
    if (IsPreSpot()) m_midNear += size;
    else m_midFar += size;
    m_mid += size;
}

void FXForwardPoint::Quote(double quote) {
    if (IsPreSpot()) m_midNear = m_midFar + quote;
    else m_midFar = quote;
    m_mid = quote;
}
double FXForwardPoint::Quote() { return m_mid; }
Date FXForwardPoint::StartDate() { return m_startDate; }
Date FXForwardPoint::EndDate() { return m_endDate; }
Period FXForwardPoint::Tenor() { return m_tenor; }
std::string FXForwardPoint::Label() { return m_label; }

Date FXForwardPoint::LastRelevantDate(bool, bool, bool, bool) { return IsPreSpot() ? m_startDate : m_endDate; }

} // namespace kez
