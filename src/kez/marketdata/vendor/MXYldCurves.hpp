#pragma once

#include <boost/shared_ptr.hpp>

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kez/marketdata/vendor/MXCalendarSet.hpp"
#include "kez/marketdata/vendor/MXCurrencySet.hpp"
#include "kez/marketdata/vendor/MXGeneratorSet.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/time/Date.hpp"

namespace kez {

class VanillaSwap;

// The vendor curve tables (rates, FX spots, spreads, FX forward points) and what is read from
// them on demand: instrument dates, quote triples (mid, bid, ask), linked instruments and the
// quote store that keeps every curve once loaded. The host fills the readers and sets; any of
// them may be absent (null).
class MXYldCurves {
public:
    using Quote = std::vector<double>;
    using Link = std::pair<std::string, std::string>; // (linked curve, linked instrument)
    using FieldMap = std::map<std::string, std::vector<double>>;
    using InstrumentMap = std::map<std::string, FieldMap>;

    Date referenceDate;
    boost::shared_ptr<MXTableReader> rateCurves, fxSpots, spreadCurves, fxForwards, fxForwards2;
    boost::shared_ptr<MXGeneratorSet> generatorSet;
    boost::shared_ptr<MXCalendarSet> calendarSet;
    boost::shared_ptr<MXCurrencySet> currencySet;

    static std::array<std::string, 4> SplitCurveName(const std::string& curveName);

    Date InstrumentStartDate(const std::string& curveName, const std::string& instrument);
    Date InstrumentMaturityDate(const std::string& curveName, const std::string& instrument, const Date& start);

    // Quote readers: a present side is its cell as a number; an empty side is missing (NaN) and
    // the mid is then the present side alone (NaN when both are missing).
    void GetRateQuotes(const std::string& curveName, int occurrence, Quote& quote);
    void GetConversionSpreads(const std::string& curveName, int occurrence, Quote& quote);
    void GetSpreadQuotes(const std::string& curveName, int occurrence, Quote& quote);
    void GetFXForwardQuotes(const std::string& pair, int occurrence, Quote& quote);
    void GetFXSpotQuotes(const std::string& pair, Quote& quote);
    static std::string FXForwardTableKey(const std::string& pair);
    Date FXForwardStartDate(const std::string& pair, const std::string& instrument);
    Date FXForwardMaturityDate(const std::string& pair, const std::string& instrument, const Date& start);
    void GetRateLinks(const std::string& curveName, int occurrence, std::vector<Link>& links);
    void GetSpreadLinks(const std::string& curveName, int occurrence, std::vector<Link>& links);

    void LoadRateCurve(const std::string& curveName);
    void LoadSpreadCurve(const std::string& curveName);
    void LoadFXForwardCurve(const std::string& curveName);
    void LoadFXSpotCurve(const std::string& pair);

    // (start serial, maturity serial, value, spread); zeros when nothing is found. Links that
    // lead back to an instrument already being valued raise an Error naming the cycle.
    std::vector<double> GetInstrumentQuote(const std::string& curveName, const std::string& instrument,
                                           const std::string& side);
    // One value per "curve!instrument" name; a bare pair "CCY-CCY" reads that pair's "SPOT".
    std::vector<double> GetQuotes(const std::vector<std::string>& names, const std::string& side);

    // A fixed-against-floating swap on the conventions of a vendor swap generator.
    boost::shared_ptr<VanillaSwap> BuildGenericVanillaSwap(const std::string& generator, const Date& start,
                                                           const std::string& tenor, bool flag);

    const std::map<std::string, InstrumentMap>& QuoteStore() const { return m_quotes; }
    const std::map<std::string, std::map<std::string, std::vector<Link>>>& LinkStore() const { return m_links; }

private:
    void readQuotes(MXTableReader* reader, const std::string& table, int occurrence, const char* bidColumn,
                    const char* askColumn, bool linkedTest, Quote& quote);
    void readLinks(MXTableReader* reader, const std::string& curveName, int occurrence, bool spread,
                   std::vector<Link>& links);
    void loadCurves(MXTableReader* reader, const std::string& curveName, bool spread);
    std::vector<double> quoteOf(const std::string& curveName, const std::string& instrument, const std::string& side,
                                std::vector<std::string>& path);
    Date tableDate(MXTableReader* reader, const std::string& curveName, const std::string& instrument);
    boost::shared_ptr<Calendar> calendarOf(const std::string& vendorName);
    boost::shared_ptr<Calendar> pairCalendar(const std::string& pair);

    std::map<std::string, InstrumentMap> m_quotes;
    std::map<std::string, std::map<std::string, std::vector<Link>>> m_links;
};

} // namespace kez
