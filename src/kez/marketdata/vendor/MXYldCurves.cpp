#include "kez/marketdata/vendor/MXYldCurves.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

const double kMXYldMissing = std::numeric_limits<double>::quiet_NaN();

// An empty cell is a missing side; any other text reads as the C library reads it.
double mxYldSide(const std::string& cell) {
    std::size_t i = 0;
    while (i < cell.size() && (cell[i] == ' ' || cell[i] == '\t')) ++i;
    if (i == cell.size()) return kMXYldMissing;
    return std::strtod(cell.c_str(), nullptr);
}

Date mxYldDate(const std::string& text) { return text.empty() ? Date() : Date(text); }

bool mxYldIsBlank(const std::vector<double>& r) {
    return r.size() >= 4 && r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0 && r[3] == 0.0;
}

} // namespace

std::array<std::string, 4> MXYldCurves::SplitCurveName(const std::string& name) {
    std::array<std::string, 4> fields;
    std::size_t field = 0, from = 0;
    while (field < 4) {
        const std::size_t bang = name.find('!', from);
        fields[field++] = name.substr(from, bang == std::string::npos ? std::string::npos : bang - from);
        if (bang == std::string::npos) break;
        from = bang + 1;
    }
    return fields;
}

boost::shared_ptr<Calendar> MXYldCurves::calendarOf(const std::string& vendorName) {
    if (!calendarSet) return boost::make_shared<Calendar>();
    return calendarSet->GetCalendar(vendorName);
}

boost::shared_ptr<Calendar> MXYldCurves::pairCalendar(const std::string& pair) {
    if (pair.size() < 4) throw std::out_of_range("invalid string position");
    if (!currencySet) return calendarOf("");
    if (pair.size() >= 7 && pair.compare(4, 3, pair, 0, 3) == 0)
        return calendarOf(currencySet->GetCurrencyValue("Payment Calendar", pair.substr(0, 3)));
    return calendarOf(currencySet->GetFXPairValue("Payment Calendar", pair));
}

Date MXYldCurves::tableDate(MXTableReader* reader, const std::string& curveName, const std::string& instrument) {
    if (!reader) return Date();
    const std::vector<std::string> dates = reader->GetColumn("Matry Date", curveName);
    const std::vector<std::string> tenors = reader->GetColumn("Tenor", curveName);
    for (std::size_t i = 0; i < tenors.size() && i < dates.size(); ++i)
        if (tenors[i] == instrument && !dates[i].empty()) return Date(dates[i]);
    return Date();
}

Date MXYldCurves::InstrumentStartDate(const std::string& curveName, const std::string& instrument) {
    const auto f = SplitCurveName(curveName);
    const Date& ref = referenceDate;
    if (instrument == "O/N") return ref;
    const std::string& type = f[1];
    if (type == "SWAP POINT" || type == "CONTANGO") {
        if (!currencySet || !calendarSet) return ref;
        const std::string pair = currencySet->GetFXGeneratorValue("FX Pair", f[2]);
        if (instrument == "T/N") {
            const auto c = pair.empty() ? calendarOf(currencySet->GetCurrencyValue("Payment Calendar", f[0]))
                                        : calendarOf(currencySet->GetFXPairValue("Payment Calendar", pair));
            return c->AddBusinessDays(ref, 1);
        }
        return pair.empty() ? currencySet->CurrencySpotDate(f[0], ref) : currencySet->FXPairSpotDate(pair, ref);
    }
    if (type == "DEPOSIT") {
        if (!currencySet || !calendarSet) return ref;
        if (instrument == "T/N" || instrument == "S/N")
            return calendarOf(currencySet->GetCurrencyValue("Payment Calendar", f[0]))
                ->AddBusinessDays(ref, instrument == "T/N" ? 1 : 2);
        return currencySet->CurrencySpotDate(f[0], ref);
    }
    if (f[2].empty() || !generatorSet) return ref;
    MXGeneratorSet& g = *generatorSet;
    if (type == "DEP.GEN.") {
        if (instrument == "T/N" || instrument == "S/N")
            return calendarOf(g.GetGeneratorValue("Payment Calendar", f[2], "DEPO"))
                ->AddBusinessDays(ref, instrument == "T/N" ? 1 : 2);
        return g.SettlementDate(ref, f[2], "DEPO");
    }
    if (type == "SHORT FUT." || type == "LONG FUT.") {
        Date d = tableDate(rateCurves.get(), curveName, instrument);
        if (d.IsNull()) d = ref;
        const std::string lag = g.GetFutureValue("Settle Lag", f[2]);
        const auto c = calendarOf(g.GetFutureValue("Payment Calendar", f[2]));
        return calendarSet ? calendarSet->ApplyDateConvention(lag, c, d) : d;
    }
    if (type == "FRA.GEN") return g.SettlementDate(ref, f[2], "FRA");
    if (type == "SWAP" || type == "BASIS SWAP" || type == "INFL SWAP") return g.SettlementDate(ref, f[2], "SWAP");
    if (type == "BOND") return g.SettlementDate(ref, f[2], "BOND");
    if (type == "DFSWAP") return g.SettlementDate(ref, f[2], "DFSWAP");
    return ref;
}

Date MXYldCurves::InstrumentMaturityDate(const std::string& curveName, const std::string& instrument,
                                         const Date& start) {
    if (!calendarSet || !currencySet || !generatorSet) return Date();
    const auto f = SplitCurveName(curveName);
    const std::string& type = f[1];
    MXGeneratorSet& g = *generatorSet;
    const Date& ref = referenceDate;
    if (type == "BOND") return mxYldDate(g.GetBondValue("Matry Date", f[2]));
    if (type == "DFSWAP") {
        if (instrument.empty()) throw std::out_of_range("invalid string position");
        if (instrument[0] == '#') return tableDate(spreadCurves.get(), curveName, instrument);
        const auto c = calendarOf(g.GetGeneratorValue("Payment Calendar", f[2], "DFSWAP"));
        if (start.IsNull()) KEZ_FAIL("Can't adjust a null date");
        const Date d = c->Adjust(start + Period(instrument), Following);
        int year = d.Year();
        int month = ((d.Month() + 2) / 3) * 3;
        if (d.Month() == month && d.DayOfMonth() > 20) month += 3;
        if (month > 12) {
            month -= 12;
            ++year;
        }
        return Date(20, month, year);
    }
    if (type == "SHORT FUT.") {
        std::string name = f[2];
        std::string tenor = g.GetFutureValue("Index Tenor", name);
        const std::size_t lch = name.find(" LCH");
        if (tenor.empty() && lch != std::string::npos) {
            name = name.substr(0, lch);
            tenor = g.GetFutureValue("Index Tenor", name);
        }
        if (tenor.empty()) return start;
        const auto c = calendarOf(g.GetFutureValue("Payment Calendar", name));
        if (start.IsNull()) KEZ_FAIL("Can't adjust a null date");
        return c->Adjust(start + Period(tenor), Following);
    }
    if (type == "LONG FUT.") return tableDate(rateCurves.get(), curveName, instrument);
    if (type == "FRA.GEN") {
        const std::string q = g.GetGeneratorValue("Frequency", f[2], "FRA");
        if (q == "0d") return tableDate(rateCurves.get(), curveName, instrument);
        const std::string table = g.generators.CurrentTable();
        const auto c = calendarOf(g.GetGeneratorValue("Payment Calendar", "", ""));
        g.generators.SelectTable(table);
        const std::string e = g.GetGeneratorValue("EOM Rule", "", "");
        const bool eom = e == "1" || e == "2", beom = e == "2";
        const std::string flag = g.GetGeneratorValue("Generic Flag", "", "");
        const long generic = flag.empty() ? 0 : std::strtol(flag.c_str(), nullptr, 10);
        std::string period = q;
        Date base = start;
        if (generic >= 5000) {
            const std::size_t dash = instrument.find('-');
            period = dash == std::string::npos ? instrument : instrument.substr(dash + 1);
        } else {
            base = g.FraStartDate(start, Date(), instrument, "", eom, false);
        }
        if (base.IsNull()) KEZ_FAIL("Can't adjust a null date");
        return c->AddPeriod(base, Period(period), eom, beom);
    }
    boost::shared_ptr<Calendar> c;
    std::string v;
    int lag = 0;
    if (type == "DEP.GEN.") {
        c = calendarOf(g.GetGeneratorValue("Payment Calendar", f[2], "DEPO"));
        v = g.GetGeneratorValue("Date Convention", f[2], "DEPO");
    } else if (type == "SWAP" || type == "BASIS SWAP" || type == "INFL SWAP") {
        c = calendarOf(g.GetGeneratorValue("Payment Calendar", f[2], "SWAP"));
        const auto conv = g.GetSwapGeneratorValues("Date Convention", f[2]);
        v = conv.first.empty() ? conv.second : conv.first;
        const std::string l = g.GetSwapGeneratorValues("Payment Lag", f[2]).first;
        if (!l.empty()) lag = static_cast<int>(std::strtol(l.c_str(), nullptr, 10));
    } else if (type == "SWAP POINT" || type == "CONTANGO") {
        c = calendarOf(currencySet->GetFXPairValue("Payment Calendar", currencySet->GetFXGeneratorValue("FX Pair", f[2])));
    } else {
        c = calendarOf(currencySet->GetCurrencyValue("Payment Calendar", f[0]));
        v = currencySet->GetCurrencyValue("Date Convention", f[0]);
    }
    if (instrument == "OD") {
        if (ref.IsNull()) KEZ_FAIL("Can't adjust a null date");
        return c->Adjust(ref, Following);
    }
    if (instrument == "O/N") return c->AddBusinessDays(ref, 1);
    if (instrument == "T/N") return c->AddBusinessDays(ref, 2);
    if (instrument == "S/N") return c->AddBusinessDays(start, 1);
    if (v.empty()) v = "Modified Following";
    bool eom = false, beom = false;
    if (type == "DEPOSIT" || type == "DEP.GEN.") {
        const std::string e = type == "DEPOSIT" ? calendarSet->GetConventionValue("End to End", v)
                                                : g.GetGeneratorValue("EOM Rule", f[2], "DEPO");
        eom = e != "0";
        beom = e == "2";
    } else if (type == "SWAP POINT") {
        eom = beom = true;
    } else {
        const auto e = g.GetSwapGeneratorValues("EOM Rule", f[2]);
        eom = e.first != "0" || e.second != "0";
        beom = e.first == "2" || e.second == "2";
    }
    if (start.IsNull()) KEZ_FAIL("Can't adjust a null date");
    Date m = c->Adjust(c->Advance(start, Period(instrument), eom, beom), Calendar::stringToDateAdjusterRule(v));
    if (lag != 0) m = c->AddBusinessDays(m, lag);
    return m;
}

// ------------------------------------------------------------------------------------------------
// Quotes and links

void MXYldCurves::readQuotes(MXTableReader* reader, const std::string& table, int occurrence, const char* bidColumn,
                             const char* askColumn, bool linkedTest, Quote& quote) {
    if (quote.size() < 3) throw std::out_of_range("invalid vector subscript");
    if (!reader) return;
    if (linkedTest) {
        const auto entry = m_links.find(table);
        if (entry != m_links.end() && entry->second.count(reader->GetValue("Tenor", occurrence, table))) return;
    }
    if (!reader->SelectTable(table)) return;
    const double bid = mxYldSide(reader->GetValue(bidColumn, occurrence, table));
    const double ask = mxYldSide(reader->GetValue(askColumn, occurrence, table));
    quote[1] = bid;
    quote[2] = ask;
    // A one-sided quote is that side, not half of it.
    quote[0] = std::isnan(bid) ? ask : std::isnan(ask) ? bid : (bid + ask) * 0.5;
}

void MXYldCurves::GetRateQuotes(const std::string& c, int o, Quote& q) {
    readQuotes(rateCurves.get(), c, o, "Mkt BidRate", "Mkt AskRate", true, q);
}
void MXYldCurves::GetConversionSpreads(const std::string& c, int o, Quote& q) {
    readQuotes(rateCurves.get(), c, o, "Cnv BidSpread", "Cnv AskSpread", false, q);
}
void MXYldCurves::GetSpreadQuotes(const std::string& c, int o, Quote& q) {
    readQuotes(spreadCurves.get(), c, o, "Mkt BidSprd", "Mkt AskSprd", true, q);
}
void MXYldCurves::GetFXForwardQuotes(const std::string& pair, int o, Quote& q) {
    readQuotes(fxForwards.get(), FXForwardTableKey(pair), o, "Mkt BidRate", "Mkt AskRate", false, q);
}
void MXYldCurves::GetFXSpotQuotes(const std::string& pair, Quote& q) {
    if (pair.size() < 4) throw std::out_of_range("invalid string position");
    std::string key = pair;
    key[3] = '!';
    readQuotes(fxSpots.get(), key, 1, "Mkt BidRate", "Mkt AskRate", false, q);
}

std::string MXYldCurves::FXForwardTableKey(const std::string& pair) {
    if (pair.size() < 3) throw std::out_of_range("invalid string position");
    std::string key = pair;
    if (key.size() >= 4) key[3] = '!';
    static const std::map<std::string, std::string> suffixes = {
        {"USD-PEN", "!ND FWD"},    {"USD-RUB", "!ND FWD"},    {"USD-THB", "!ND FWD"},    {"USD-TWD", "!ND FWD"},
        {"USD-CNY", "!OUTRIGHT"},  {"USD-INR", "!OUTRIGHT"},  {"USD-IDR", "!OUTRIGHT"},  {"USD-KRW", "!OUTRIGHT"},
        {"USD-MYR", "!OUTRIGHT"},  {"USD-PHP", "!OUTRIGHT"},  {"USD-VND", "!OUTRIGHT"},  {"USD-CNH", "!DELIVERABLE"}};
    const auto it = suffixes.find(pair);
    return key + (it == suffixes.end() ? std::string("!NA") : it->second);
}

Date MXYldCurves::FXForwardStartDate(const std::string& pair, const std::string& instrument) {
    if (pair.size() < 4) throw std::out_of_range("invalid string position");
    if (instrument == "O/N") return referenceDate;
    if (!currencySet || !calendarSet) return referenceDate;
    if (instrument == "T/N") return pairCalendar(pair)->AddBusinessDays(referenceDate, 1);
    const bool same = pair.size() >= 7 && pair.compare(4, 3, pair, 0, 3) == 0;
    return same ? currencySet->CurrencySpotDate(pair.substr(0, 3), referenceDate)
                : currencySet->FXPairSpotDate(pair, referenceDate);
}

Date MXYldCurves::FXForwardMaturityDate(const std::string& pair, const std::string& instrument, const Date& start) {
    if (pair.size() < 4) throw std::out_of_range("invalid string position");
    if (!calendarSet || !currencySet || !generatorSet) return Date();
    const auto c = pairCalendar(pair);
    if (instrument == "OD") {
        if (referenceDate.IsNull()) KEZ_FAIL("Can't adjust a null date");
        return c->Adjust(referenceDate, Following);
    }
    if (instrument == "O/N" || instrument == "T/N" || instrument == "S/N") return c->AddBusinessDays(start, 1);
    const DateAdjusterRule rule =
        instrument == "1W" || instrument == "2W" || instrument == "3W" ? Following : ModifiedFollowing;
    if (start.IsNull()) KEZ_FAIL("Can't adjust a null date");
    return c->Adjust(c->Advance(start, Period(instrument), true, true), rule);
}

void MXYldCurves::readLinks(MXTableReader* reader, const std::string& curveName, int occurrence, bool spread,
                            std::vector<Link>& links) {
    if (!reader) return;
    const std::string flag = reader->GetValue("Linked Flag", occurrence, curveName);
    if (flag != "1" && flag != "2") return;
    const auto f = SplitCurveName(curveName);
    for (const char* leg : {"1", "2"}) {
        const std::string n(leg);
        const std::string ccy = reader->GetValue("Link Cncy " + n, occurrence, curveName);
        const std::string gen = reader->GetValue("Link Gen " + n, occurrence, curveName);
        const std::string tenor = reader->GetValue("Link Tenor " + n, occurrence, curveName);
        if (spread)
            links.emplace_back(f[0] + "!" + ccy + "!" + gen + "!" + f[3], tenor);
        else
            links.emplace_back(ccy + "!" + reader->GetValue("Link Type " + n, occurrence, curveName) + "!" +
                                   (gen.empty() ? std::string("DEFAULT!") : gen),
                               tenor);
        if (flag == "1") break;
    }
}

void MXYldCurves::GetRateLinks(const std::string& c, int o, std::vector<Link>& l) {
    readLinks(rateCurves.get(), c, o, false, l);
}
void MXYldCurves::GetSpreadLinks(const std::string& c, int o, std::vector<Link>& l) {
    readLinks(spreadCurves.get(), c, o, true, l);
}

// ------------------------------------------------------------------------------------------------
// Loaders

void MXYldCurves::loadCurves(MXTableReader* reader, const std::string& curveName, bool spread) {
    if (!reader) return;
    const std::vector<std::string> curves = curveName.empty() ? reader->FindTables("") : std::vector<std::string>{curveName};
    for (const std::string& k : curves) {
        if (!reader->HasTable(k)) continue;
        InstrumentMap instruments;
        const auto existing = m_quotes.find(k);
        if (existing != m_quotes.end()) instruments = existing->second;
        const std::vector<std::string> tenors = reader->GetColumn("Tenor", k);
        for (std::size_t j = 0; j < tenors.size(); ++j) {
            const int occurrence = static_cast<int>(j + 1);
            const std::string& instrument = tenors[j];
            std::vector<Link> links;
            readLinks(reader, k, occurrence, spread, links);
            if (!links.empty()) m_links[k][instrument] = links;
            const Date s = InstrumentStartDate(k, instrument);
            const Date m = InstrumentMaturityDate(k, instrument, s);
            FieldMap fields;
            const auto known = instruments.find(instrument);
            if (known != instruments.end()) fields = known->second;
            fields["dates"] = {static_cast<double>(s.SerialNumber()), static_cast<double>(m.SerialNumber())};
            Quote& mkt = fields["mkt"];
            if (mkt.size() < 3) mkt.assign(3, 0.0);
            if (spread) {
                GetSpreadQuotes(k, occurrence, mkt);
            } else {
                GetRateQuotes(k, occurrence, mkt);
                Quote& sprd = fields["sprd"];
                if (sprd.size() < 3) sprd.assign(3, 0.0);
                GetConversionSpreads(k, occurrence, sprd);
            }
            instruments[instrument] = fields;
            m_quotes[k] = instruments;
        }
    }
}

void MXYldCurves::LoadRateCurve(const std::string& curveName) { loadCurves(rateCurves.get(), curveName, false); }
void MXYldCurves::LoadSpreadCurve(const std::string& curveName) { loadCurves(spreadCurves.get(), curveName, true); }

void MXYldCurves::LoadFXForwardCurve(const std::string& curveName) {
    if (!fxForwards || !fxSpots) return;
    std::vector<std::string> pairs;
    if (curveName.empty()) {
        pairs = fxSpots->FindTables("");
        pairs.push_back("USD!USD");
    } else {
        pairs.push_back(curveName.substr(0, 7));
    }
    for (std::string q : pairs) {
        if (q.size() < 4) continue;
        q[3] = '-';
        const std::string key = FXForwardTableKey(q);
        MXTableReader* source = nullptr;
        if (fxForwards->SelectTable(key))
            source = fxForwards.get();
        else if (fxForwards2 && fxForwards2->SelectTable(key))
            source = fxForwards2.get();
        if (!source) continue;
        const std::string curveKey = q + "!FWD POINT";
        InstrumentMap instruments;
        const auto existing = m_quotes.find(curveKey);
        if (existing != m_quotes.end()) instruments = existing->second;
        const std::vector<std::string> tenors = source->GetColumn("Tenor", key);
        for (std::size_t j = 0; j < tenors.size(); ++j) {
            const std::string& instrument = tenors[j];
            const Date s = FXForwardStartDate(q, instrument);
            const Date m = FXForwardMaturityDate(q, instrument, s);
            FieldMap fields;
            const auto known = instruments.find(instrument);
            if (known != instruments.end()) fields = known->second;
            fields["dates"] = {static_cast<double>(s.SerialNumber()), static_cast<double>(m.SerialNumber())};
            Quote& mkt = fields["mkt"];
            if (mkt.size() < 3) mkt.assign(3, 0.0);
            GetFXForwardQuotes(q, static_cast<int>(j + 1), mkt);
            instruments[instrument] = fields;
            m_quotes[curveKey] = instruments;
        }
    }
}

void MXYldCurves::LoadFXSpotCurve(const std::string& pair) {
    if (!fxSpots) return;
    std::vector<std::string> pairs;
    if (pair.empty()) {
        pairs = fxSpots->FindTables("");
        pairs.push_back("USD!USD");
    } else {
        pairs.push_back(pair);
    }
    for (std::string q : pairs) {
        if (q.size() < 4) continue;
        q[3] = '-';
        InstrumentMap instruments;
        const auto existing = m_quotes.find(q);
        if (existing != m_quotes.end()) instruments = existing->second;
        FieldMap fields = instruments["SPOT"];
        std::vector<double>& dates = fields["dates"];
        if (dates.size() < 2) dates.assign(2, 0.0);
        dates[0] = static_cast<double>(FXForwardStartDate(q, "SPOT").SerialNumber());
        Quote& mkt = fields["mkt"];
        if (mkt.size() < 3) mkt.assign(3, 0.0);
        GetFXSpotQuotes(q, mkt);
        instruments["SPOT"] = fields;
        m_quotes[q] = instruments;
    }
}

// ------------------------------------------------------------------------------------------------
// Lookups

std::vector<double> MXYldCurves::GetInstrumentQuote(const std::string& curveName, const std::string& instrument,
                                                    const std::string& side) {
    std::vector<std::string> path;
    return quoteOf(curveName, instrument, side, path);
}

std::vector<double> MXYldCurves::quoteOf(const std::string& c, const std::string& i, const std::string& side,
                                         std::vector<std::string>& path) {
    const std::string here = c + "!" + i;
    for (const std::string& seen : path) {
        if (seen != here) continue;
        std::string cycle;
        for (const std::string& p : path) cycle += p + " -> ";
        KEZ_FAIL("Linked instruments form a cycle: ", cycle, here);
    }
    path.push_back(here);
    std::vector<double> r(4, 0.0);
    if (!m_quotes.count(c)) {
        if (i == "SPOT") {
            LoadFXSpotCurve(c);
        } else {
            LoadRateCurve(c);
            if (!m_quotes.count(c)) LoadFXForwardCurve(c);
            if (!m_quotes.count(c)) LoadSpreadCurve(c);
        }
    }
    std::vector<double> v1(4, 0.0), v2(4, 0.0);
    bool linked = false;
    const auto linkCurve = m_links.find(c);
    if (linkCurve != m_links.end()) {
        const auto entry = linkCurve->second.find(i);
        if (entry != linkCurve->second.end()) {
            linked = true;
            const std::vector<Link> links = entry->second;
            if (!links.empty()) v1 = quoteOf(links[0].first, links[0].second, side, path);
            if (links.size() >= 2) v2 = quoteOf(links[1].first, links[1].second, side, path);
        }
    }
    path.pop_back();
    auto curve = m_quotes.find(c);
    if (curve == m_quotes.end()) return r;
    auto inst = curve->second.find(i);
    if (inst == curve->second.end() && side == "man") {
        Date s, m;
        if (c.find("!FWD POINT") != std::string::npos) {
            const std::string p = c.substr(0, 7);
            s = FXForwardStartDate(p, i);
            m = FXForwardMaturityDate(p, i, s);
        } else {
            s = InstrumentStartDate(c, i);
            m = InstrumentMaturityDate(c, i, s);
        }
        curve = m_quotes.find(c);
        inst = curve->second.emplace(i, FieldMap{{"dates", {double(s.SerialNumber()), double(m.SerialNumber())}}}).first;
    }
    if (inst == curve->second.end()) return r;
    const FieldMap& fields = inst->second;
    const auto dates = fields.find("dates");
    if (dates != fields.end()) {
        if (dates->second.size() < 2) throw std::out_of_range("invalid vector subscript");
        r[0] = dates->second[0];
        r[1] = dates->second[1];
    }
    const std::string s = toLower(side);
    if (s == "man") return r;
    std::size_t k = 1;
    std::size_t p = s.find("bid");
    if (p != std::string::npos) {
        k = 2;
    } else if ((p = s.find("ask")) != std::string::npos) {
        k = 3;
    } else {
        p = s.find("mid");
    }
    if (linked) {
        if (mxYldIsBlank(v2))
            r[2] = v1[2];
        else if (mxYldIsBlank(v1))
            r[2] = v2[2];
        else if (v2[1] == v1[1])
            KEZ_FAIL("The instruments linked to '", here, "' mature on the same date: no line runs through them");
        else
            r[2] = v1[2] + (v2[2] - v1[2]) / (v2[1] - v1[1]) * (r[1] - v1[1]);
    } else {
        std::string field = "mkt";
        if (p == std::string::npos && !s.empty()) field = s;
        if (p != std::string::npos && p >= 2) {
            field = s.substr(0, p);
            if (!field.empty() && field.back() == ' ') field.pop_back();
        }
        if (!fields.count(field)) field = "mkt";
        const auto value = fields.find(field);
        if (value != fields.end()) {
            if (value->second.size() < k) throw std::out_of_range("invalid vector subscript");
            r[2] = value->second[k - 1];
        }
    }
    const auto spread = fields.find("sprd");
    if (spread != fields.end()) {
        if (spread->second.size() < k) throw std::out_of_range("invalid vector subscript");
        r[3] = spread->second[k - 1];
    }
    return r;
}

std::vector<double> MXYldCurves::GetQuotes(const std::vector<std::string>& names, const std::string& side) {
    if (names.empty()) throw std::runtime_error("Error: there were no instruments in the list");
    std::vector<double> result(names.size(), 0.0);
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        const std::vector<std::string> pieces = splitByAny(name, "!");
        if (pieces.size() < 2) {
            // A bare pair "CCY-CCY" is the pair's spot rate.
            if (name.size() == 7 && name[3] == '-') result[n] = GetInstrumentQuote(name, "SPOT", side)[2];
            continue;
        }
        const std::string& instrument = pieces.back();
        const std::string curve = name.substr(0, name.size() - instrument.size() - 1);
        result[n] = GetInstrumentQuote(curve, instrument, side)[2];
    }
    return result;
}

// ------------------------------------------------------------------------------------------------
// Generic swap

boost::shared_ptr<VanillaSwap> MXYldCurves::BuildGenericVanillaSwap(const std::string& generator, const Date& start,
                                                                    const std::string& tenor, bool flag) {
    if (generator.empty() || tenor.empty())
        KEZ_FAIL_IN("kez::MXYldCurves::BuildGenericVanillaSwap",
                    "Error: cannot build generic vanilla swap without generator or tenor");
    if (!generatorSet) KEZ_FAIL("No generator set to read swap generator '", generator, "' from");
    MXGeneratorSet& g = *generatorSet;
    const std::string paymentName = g.GetSwapGeneratorValues("Payment Calendar", generator).first;
    const std::string floatingName = g.GetSwapGeneratorValues("Floating Calendar", generator).first;
    auto dayCounters = g.GetSwapGeneratorValues("Day Counter", generator);
    auto frequencies = g.GetSwapGeneratorValues("Frequency", generator);
    if (dayCounters.first.empty()) dayCounters.first = "ACTUAL365";
    if (dayCounters.second.empty()) dayCounters.second = dayCounters.first;
    if (frequencies.first.empty()) frequencies.first = "3M";
    if (frequencies.second.empty()) frequencies.second = frequencies.first;
    const auto payment = calendarOf(paymentName);
    const auto floating = floatingName.empty() ? payment : calendarOf(floatingName);
    const DayCounter fixedDc(dayCounters.first), floatDc(dayCounters.second);
    const Frequency fixedFreq = stringToFrequency(frequencies.first), floatFreq = stringToFrequency(frequencies.second);
    const Period period(tenor);
    if (start.IsNull()) KEZ_FAIL("A generic swap on generator '", generator, "' needs a start date");
    const Date end = start + period;
    const Date reference = referenceDate.IsNull() ? start : referenceDate;
    // The swap comes without curves, but its legs price themselves as they are built: a default
    // curve has no dates and fails there. They are built on a curve of zero rates instead, whose
    // values stand until the swap is valued on real curves (FairValue, NPV on curves).
    const YieldCurve none(reference, {Period(1, Days), Period(100, Years)}, {0.0, 0.0}, Continuous, 1, 2, Calendar(),
                          DayCounter(static_cast<std::int32_t>(DayCounter::Act365Fixed)), reference);
    // Every period pays on its adjusted end with no lag, and the floating leg fixes at its start on
    // the floating calendar: a plain swap on the generator's terms, the notional the vendor uses. Its one
    // reset per period needs an averaging rule all the same, read where the reference date falls
    // in a period (0 is none).
    VanillaSwapTerms terms;
    terms.referenceDate = reference;
    terms.startDate = terms.rollDate = start;
    terms.endDate = end;
    terms.payReceive = flag ? 1 : -1;
    terms.notional = 1000000.0;
    terms.paymentCalendar = *payment;
    for (VanillaSwapLegTerms* leg : {&terms.fixed, &terms.floating}) {
        const bool fixed = leg == &terms.fixed;
        leg->paymentFrequency = leg->resetFrequency = fixed ? fixedFreq : floatFreq;
        leg->paymentDateAdjuster = leg->resetDateAdjuster = ModifiedFollowing;
        leg->paymentDayCount = leg->resetDayCount = fixed ? fixedDc : floatDc;
        leg->forward = leg->adjustFirst = leg->adjustLast = true;
    }
    terms.fixingFrequency = floatFreq;
    terms.fixingIndexTenor = Period(floatFreq);
    terms.fixingCalendar = *floating;
    terms.fixingMethod = AVG_COMPOUNDING;
    terms.fixingDayCounter = floatDc;
    return boost::make_shared<VanillaSwap>(terms, none, none, none);
}

} // namespace kez
