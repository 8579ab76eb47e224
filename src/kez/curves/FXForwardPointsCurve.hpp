#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/curves/GenericCurve.hpp"

namespace kez {

class YieldCurve;

// How a forward-points curve was made.
enum FXForwardPointsKind : std::int32_t {
    FXForwardPointsKindNone = 0,
    FXForwardPointsKindPair = 1,
    FXForwardPointsKindPoints = 2,
    FXForwardPointsKindOutright = 3,
    FXForwardPointsKindCross = 4,
    FXForwardPointsKindImplied = 5
};

// How a cross value is formed from the legs' values x1 and x2.
enum CrossDirection : std::int32_t {
    CrossDivide = 0,         // x1 / x2
    CrossInverseDivide = 1,  // x2 / x1
    CrossMultiply = 2,       // x1 x2
    CrossInverseMultiply = 3 // 1 / (x1 x2)
};

// Optional settings of a cross curve, each a (set, value) pair.
struct CrossOptions {
    // Leg 1 (2) is quoted pivot/currency when true, currency/pivot when false. Both must be set to
    // be used.
    std::pair<bool, bool> IsCur1Direct{false, true};
    std::pair<bool, bool> IsCur2Direct{false, true};
    // Set true: the curve spot always comes from the legs.
    std::pair<bool, bool> CrossFXSpot{false, true};
};

// The FX forward points of one currency pair over time: a spot per quote side ("BID", "MID",
// "ASK"), the spot date, pillar tenors with their points and an interpolation of the points over
// Act/365 pillar times. Outright = spot + points / scale factor. A built curve is only read.
class FXForwardPointsCurve : public virtual GenericCurve {
public:
    FXForwardPointsCurve();
    FXForwardPointsCurve(const FXForwardPointsCurve& other);
    // Points quoted for a USD/CNY-style pair; a scale factor of 0 takes the pair's factor. The
    // tenors and points are kept: a caller done with its own lists can move them in.
    FXForwardPointsCurve(const Date& referenceDate, std::vector<Period> tenors, std::vector<double> points,
                         double spot, int interpolationMethod, Calendar calendar, double scaleFactor);
    // Points of the pair the text names ("EUR/USD" or "EURUSD"); a scale factor not above 0 takes
    // the pair's factor, which a pair outside the currency table does not have.
    FXForwardPointsCurve(const Date& referenceDate, std::vector<Period> tenors, std::vector<double> points,
                         double spot, int interpolationMethod, Calendar calendar, const std::string& pair,
                         double scaleFactor);
    // Outright forwards, turned into points (outright - spot) x scale factor.
    FXForwardPointsCurve(const Date& referenceDate, const std::vector<double>& outrights,
                         const std::vector<Period>& tenors, int interpolationMethod, Calendar calendar, double spot,
                         double scaleFactor);
    // Points implied by covered interest parity from the term and base currencies' curves, on the
    // union of their pillar dates (at least four after the reference date). The curves are copied.
    FXForwardPointsCurve(const Date& referenceDate, double spot, const YieldCurve& termCurve,
                         const YieldCurve& baseCurve, Calendar calendar, double scaleFactor);
    // Cross pair from two pair-built legs sharing one currency. A null reference date means leg 1's;
    // a scale factor not above 0 is resolved from the pair; a spot not above 0 is computed.
    FXForwardPointsCurve(const FXForwardPointsCurve& leg1, const FXForwardPointsCurve& leg2, Calendar calendar,
                         const Date& referenceDate, const std::string& crossPair, double scaleFactor, double spot,
                         const CrossOptions& options);
    FXForwardPointsCurve(const FXForwardPointsCurve& leg1, const FXForwardPointsCurve& leg2, Calendar calendar,
                         const Date& referenceDate, const std::string& crossPair, double scaleFactor, double spot);
    FXForwardPointsCurve& operator=(const FXForwardPointsCurve&) = delete;
    ~FXForwardPointsCurve() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    virtual boost::shared_ptr<FXForwardPointsCurve> Clone() const;
    // A copy whose spots and points (every side) are this curve's times the factor, so that its
    // outrights are this curve's times the factor, while forward over spot, and every rate implied
    // from it, stays as it was. The scale factor is kept: it converts points, whatever their level.
    // The factor must be positive and finite.
    boost::shared_ptr<FXForwardPointsCurve> Scaled(double factor) const;

    // Flat key map (default prefix "fc", the generic-curve part under the same prefix) and
    // property tree; a read changes the curve only when the whole document was read.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // Side "BID", "MID" or "ASK" in any case; empty means "MID". Other sides raise the bare text
    // "BidMidAsk must be Bid, Mid or Ask.".
    virtual double FXForwardPoints(const Date& date, const std::string& side) const;
    // A side the spot map lacks falls back to "MID".
    virtual double FXForwardOutright(const Date& date, const std::string& side) const;

    // (Re)builds the pillar dates, times and interpolation from tenors; the spot is not read.
    void BuildFXForwardPointsCurve(const Date& referenceDate, const std::vector<Period>& tenors,
                                   const std::vector<double>& points, double spot, int interpolationMethod,
                                   const Calendar& calendar);

    // The spot of the side as keyed (no case change); empty means "MID"; 0 when absent.
    double GetSpot(const std::string& side) const;
    // The "MID" spot; raises "FXSpotRates size zero!" when no spot is held.
    double FXSpot() const;
    // The quoted points of the labelled pillar, falling back across the sides when one is 0.
    double PillarQuote(const std::string& label, const std::string& side) const;

    // Time-option window [start, end): the extreme "MID" points, the outright there and the
    // first date it is reached. The end date itself is not examined.
    double TOForwardPoint(const Date& start, const Date& end, bool takeMaximum) const;
    double TOForwardOutright(const Date& start, const Date& end, bool takeMaximum) const;
    Date TimeOptionDate(const Date& start, const Date& end, bool takeMaximum) const;

    // Money-market parity formulas. Day counts of 0 count as 1 (ImpliedFwdPoints and
    // ImpliedForward give no points for a zero day count); a scale factor of 0 takes the pair's.
    static double ImpliedBaseRate(const Currency& base, const Currency& term, double points, double spot,
                                  double termRate, double baseDays, double termDays, double scaleFactor);
    static double ImpliedTermRate(const Currency& base, const Currency& term, double points, double spot,
                                  double baseRate, double baseDays, double termDays, double scaleFactor);
    static double ImpliedFwdPoints(const Currency& base, const Currency& term, double baseRate, double termRate,
                                   double spot, double baseDays, double termDays, double scaleFactor);
    static double ImpliedForward(const Currency& base, const Currency& term, double baseRate, double termRate,
                                 double spot, double baseDays, double termDays, double scaleFactor);
    static double Forward2ImpliedBaseRate(const Currency& base, const Currency& term, double forward, double spot,
                                          double termRate, double baseDays, double termDays, double scaleFactor);
    static double Forward2ImpliedTermRate(const Currency& base, const Currency& term, double forward, double spot,
                                          double baseRate, double baseDays, double termDays, double scaleFactor);

    // Forward / spot at a time from the curve's reference date: from the two curves' discount
    // factors for the implied kind, from the interpolated points otherwise.
    double ForwardOverSpot(double t) const;

    Currency m_baseCurrency;
    Currency m_termCurrency;
    Date m_spotDate;
    std::map<std::string, double> m_FXSpotRates;
    std::vector<Period> m_tenors;
    std::vector<std::string> m_labels;
    double m_scaleFactor = 0.0;
    FXForwardPointsKind m_constructionKind = FXForwardPointsKindNone;
    std::string m_pair;
    bool m_isImplied = false;
    boost::shared_ptr<YieldCurve> m_termCurve;
    boost::shared_ptr<YieldCurve> m_baseCurve;

private:
    void setSpot(double spot);
    // Pillar dates, times, points and interpolation from tenors whose dates are known.
    void setPillars(const Date& referenceDate, const Date& spotDate, const boost::shared_ptr<Calendar>& calendar,
                    std::vector<Period> tenors, std::vector<Date> dates, std::vector<double> points,
                    int interpolationMethod);
    // BuildFXForwardPointsCurve keeping the lists it is handed.
    void buildFromTenors(const Date& referenceDate, std::vector<Period> tenors, std::vector<double> points,
                         int interpolationMethod, const Calendar& calendar);
    // Side 0 bid, 1 mid, 2 ask.
    double pointsAt(double t, int side) const;
};

using FXForwardPointsCurvePtr = boost::shared_ptr<FXForwardPointsCurve>;

// Combines two spot rates: 1 b / a, 2 a b, 3 1 / (a b), else a / b.
double CrossRate(double a, double b, int code);

} // namespace kez
