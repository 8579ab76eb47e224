#include "kez/instruments/FXForwardOutright.hpp"

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"

namespace kez {

FXForwardOutright::FXForwardOutright() = default;

FXForwardOutright::FXForwardOutright(double forward, double notional, const Date& referenceDate,
                                     const Date& spotDate, const Date& endDate, const std::string& currencyPair)
    : m_referenceDate(referenceDate), m_spotDate(spotDate), m_startDate(spotDate), m_endDate(endDate),
      m_forwardOutright(forward), m_notional(notional), m_baseCcy(MUtilsText::baseCurrency(currencyPair)),
      m_termCcy(MUtilsText::quoteCurrency(currencyPair)), m_firstReferenceValue(forward),
      m_firstReferenceValueSet(true) {}

FXForwardOutright::FXForwardOutright(const FXForwardOutright& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other),
      m_referenceDate(other.m_referenceDate), m_spotDate(other.m_spotDate), m_startDate(other.m_startDate),
      m_endDate(other.m_endDate), m_forwardOutright(other.m_forwardOutright), m_notional(other.m_notional),
      m_baseCcy(other.m_baseCcy), m_termCcy(other.m_termCcy), m_fxForwardPointsCurve(other.m_fxForwardPointsCurve),
      m_discountCurve(other.m_discountCurve), m_quoteSide(other.m_quoteSide),
      m_firstReferenceValue(other.m_firstReferenceValue), m_firstReferenceValueSet(other.m_firstReferenceValueSet),
      m_secondReferenceValue(other.m_secondReferenceValue),
      m_secondReferenceValueSet(other.m_secondReferenceValueSet), m_firstShift(other.m_firstShift),
      m_secondShift(other.m_secondShift) {}

FXForwardOutright::~FXForwardOutright() = default;

const std::type_info& FXForwardOutright::GetTypeInfo() const { return typeid(*this); }

std::string FXForwardOutright::className(bool shortForm) const {
    return shortForm ? "FXForwardOutright" : "class kez::FXForwardOutright";
}

double FXForwardOutright::Notional() { return m_notional; }
Date FXForwardOutright::EndDate() { return m_endDate; }

std::vector<std::string> FXForwardOutright::ValuationCurveKeys() {
    return {GetAttribute("yc_baseest"), GetAttribute("yc_basedisc"), GetAttribute("yc_termest"),
            GetAttribute("yc_termdisc"), std::string(), std::string()};
}

double FXForwardOutright::Price(const Curve& c1, const Curve&, const Curve& c3, const Curve& c4, double S) {
    const Date& e = m_endDate;
    const Date& s = m_spotDate;
    const std::string& side = m_quoteSide.empty() ? std::string("MID") : m_quoteSide;
    double F = S;
    if (e < s) {
        if (c1 && c3) {
            const double d1 = c1->DiscountFactor(e, s);
            if (d1 != 0.0) F = S * c3->DiscountFactor(e, s) / d1;
        } else if (m_fxForwardPointsCurve) {
            // The outright of the pre-spot date itself; at the spot date the curve gives its spot.
            F = m_fxForwardPointsCurve->FXForwardOutright(e, side);
        }
    } else if (s < e) {
        if (c1 && c3) {
            const double d3 = c3->DiscountFactor(e, s);
            if (d3 != 0.0) F = S * c1->DiscountFactor(e, s) / d3;
        } else if (m_fxForwardPointsCurve) {
            F = m_fxForwardPointsCurve->FXForwardOutright(e, side);
        }
    }
    const double discount = c4 ? c4->DiscountFactor(m_referenceDate, e) : 1.0;
    return m_notional * (F - m_forwardOutright) * discount;
}

double FXForwardOutright::Forward(const PointsCurve& curve) const {
    const PointsCurve& c = curve ? curve : m_fxForwardPointsCurve;
    return c ? c->FXForwardOutright(m_endDate, "MID") : m_forwardOutright;
}

double FXForwardOutright::NPV(const PointsCurve& curve, const Curve& discount) const {
    const double F = Forward(curve);
    const Curve& d = discount ? discount : m_discountCurve;
    const double D = d ? d->DiscountFactor(m_referenceDate, m_endDate) : 1.0;
    return (F - m_forwardOutright) * D * m_notional;
}

double FXForwardOutright::PV(bool absolute) const {
    const double v = NPV(PointsCurve(), Curve());
    if (absolute) return v;
    return std::fabs(m_notional) > 0.0 ? v / std::fabs(m_notional) : 0.0;
}

double FXForwardOutright::FrtbFxDelta(double rate, bool direct, double factor) const {
    const double m = factor == 1.0 ? rate : factor;
    if (direct) return (1.01 * rate - rate) * m_notional * m / 0.01;
    return (1.0 / (1.01 * rate) - 1.0 / rate) * m_notional * m / 0.01;
}

std::pair<double, double> FXForwardOutright::FrtbFxDeltas(double a, double b, double c) const {
    const double w = c == 1.0 ? b : c;
    return {(a * 1.01 / b - a / b) * m_notional * w / 0.01, (a / (b * 1.01) - a / b) * m_notional * w / 0.01};
}

namespace {

const double kOutrightGirrTimes[] = {0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 15.0, 20.0, 30.0};
const char* const kOutrightGirrTenors[] = {"3M", "6M", "1Y", "2Y", "3Y", "5Y", "10Y", "15Y", "20Y", "30Y"};

// The vertex values as simple Act/360 rates at the vertex tenors, as the FRTB curves are built.
YieldCurvePtr girrCurve(const Date& reference, const std::vector<double>& values) {
    std::vector<Period> tenors;
    for (const char* t : kOutrightGirrTenors)
        tenors.emplace_back(t);
    return YieldCurvePtr(new YieldCurve(reference, tenors, values, NoFrequency, 0, 2, Calendar(),
                                            DayCounter(DayCounter::Act360), Date()));
}

} // namespace

std::vector<std::vector<double>> FXForwardOutright::FrtbGirrDeltas(const Curve& c1, const Curve& c2, const Curve& c3,
                                                                   const Curve& c4, double S, double scale) {
    constexpr std::size_t n = sizeof(kOutrightGirrTimes) / sizeof(kOutrightGirrTimes[0]);
    static_assert(n == sizeof(kOutrightGirrTenors) / sizeof(kOutrightGirrTenors[0]), "Girr Delta Size should be same!");
    if (!c1 || !c3) KEZ_FAIL("FRTB GIRR deltas need the base and term estimation curves");
    const double bump = 1e-4;
    std::vector<std::vector<double>> out;
    for (int leg = 0; leg < 2; ++leg) {
        const Curve& source = leg == 0 ? c1 : c3;
        std::vector<double> z;
        for (double t : kOutrightGirrTimes)
            z.push_back(source->InterpolatedValue(t));
        const auto priceOn = [&](const Curve& r) {
            return (leg == 0 ? Price(r, c2, c3, c4, S) : Price(c1, c2, r, c4, S)) * scale;
        };
        const double base = priceOn(girrCurve(source->m_referenceDate, z));
        std::vector<double> deltas;
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<double> bumped = z;
            bumped[k] += bump;
            deltas.push_back((priceOn(girrCurve(source->m_referenceDate, bumped)) - base) / bump);
        }
        out.push_back(std::move(deltas));
    }
    return out;
}

void FXForwardOutright::SetFirstReferenceValue(double value) {
    m_firstReferenceValue = value;
    m_firstReferenceValueSet = true;
}

void FXForwardOutright::SetSecondReferenceValue(double value) {
    m_secondReferenceValue = value;
    m_secondReferenceValueSet = true;
}

void FXForwardOutright::AddShifts(double first, double second) {
    m_firstShift += first;
    m_secondShift += second;
}

} // namespace kez
