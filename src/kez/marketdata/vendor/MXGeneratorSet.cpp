/*
 * Looks up the conventions of vendor instrument generators, futures, indexes and bonds, picks the
 * curve assigned to a request, and derives settlement, fixing and FRA start dates. A generator
 * table is named by the generator plus a suffix for the instrument type, and selecting it moves a
 * cursor that reads with an empty name rely on. Where a value belongs to the index, currency or
 * date convention, the lookup goes on to that reader. A table that can't be selected gives an
 * empty value or the unchanged date, whereas a date calculation that reaches the calendar set
 * fails without one.
 */
#include "kez/marketdata/vendor/MXGeneratorSet.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

std::string mxGeneratorNoBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Gives an empty string for a negative position or a row too short to reach it, so an absent
// optional column reads as a blank cell in the assignment key.
std::string mxGeneratorCell(const MXTableReader::Row& row, int p) {
    return p >= 0 && static_cast<std::size_t>(p) < row.size() ? row[static_cast<std::size_t>(p)] : std::string();
}

} // namespace

MXGeneratorSet::MXGeneratorSet(boost::shared_ptr<MXCalendarSet> calendars, boost::shared_ptr<MXCurrencySet> currencies)
    : calendarSet(std::move(calendars)), currencySet(std::move(currencies)) {}

// An unknown type gives an empty suffix, so the bare generator name is then taken as the table
// name.
std::string MXGeneratorSet::suffixOf(const std::string& type) const {
    const auto it = typeSuffixes.find(type);
    return it == typeSuffixes.end() ? std::string() : it->second;
}

// Moves the generators cursor and tells whether a table is there to read. An empty generator name
// leaves the cursor where it is and ignores the type.
bool MXGeneratorSet::selectGenerator(const std::string& generator, const std::string& type) {
    if (generator.empty()) return !generators.CurrentTable().empty();
    std::string suffix;
    if (!type.empty()) {
        suffix = suffixOf(type);
    } else {
        // With no type given, the first table found for the generator supplies the suffix, cut to
        // 10 characters. For generator "GEN" and a first match "GEN!AB" the suffix is "!AB".
        const std::vector<std::string> found = generators.FindTables(generator + "%");
        if (found.empty()) return false;
        suffix = found.front().size() > generator.size() ? found.front().substr(generator.size(), 10) : std::string();
    }
    return generators.SelectTable(generator + suffix);
}

// Reads the current table, so a generator must be selected first. The plain column wins, then the
// first leg's, then the second's: "Currency" falls through to "Currency1" and "Currency2". This
// lets callers that want a single value read tables with one column per leg.
std::string MXGeneratorSet::plainGeneratorValue(const std::string& column) {
    std::string value = generators.GetValue(column, 1, "");
    if (value.empty()) value = generators.GetValue(column + "1", 1, "");
    if (value.empty()) value = generators.GetValue(column + "2", 1, "");
    return value;
}

std::string MXGeneratorSet::GetGeneratorValue(const std::string& column, const std::string& generator,
                                              const std::string& type) {
    if (column == "Discount Curve" || column == "Forward Curve") {
        std::string name = generator;
        if (!generator.empty()) {
            // A named generator gets a curve here only as a cap; swap curves come per leg from
            // GetSwapGeneratorValues.
            if (type != "CAP" || !selectGenerator(generator, type)) return "";
        } else {
            // With no name given, the current table must itself be a cap's. Its name is cut at the
            // "!": "GEN!AB" gives the generator "GEN" for the curve lookup and the suffix "!AB" to
            // compare with the cap suffix. A name without "!" throws.
            const std::string current = generators.CurrentTable();
            if (current.empty()) return "";
            const std::size_t bang = current.find('!');
            if (bang == std::string::npos) throw std::out_of_range("invalid string position");
            if (current.substr(bang, 10) != suffixOf("CAP")) return "";
            name = current.substr(0, bang);
        }
        const std::string currency = plainGeneratorValue("Currency");
        const std::string index = plainGeneratorValue("Float Index");
        return ResolveCurveName(name, "", currency, index, column == "Discount Curve" ? "DISCOUNTS" : "FORWARDS", "",
                                "", "");
    }
    if (!selectGenerator(generator, type)) return "";
    if (column == "Index Tenor") {
        const std::string index = plainGeneratorValue("Float Index");
        // The tenor is kept with the index, not the generator. Blanks are dropped, so "3 M"
        // becomes "3M".
        return index.empty() ? std::string() : mxGeneratorNoBlanks(indexes.GetValue("Tenor", 1, index));
    }
    if (column == "EOM Rule") {
        const std::string convention = plainGeneratorValue("Date Convention");
        return calendarSet ? calendarSet->GetConventionValue("End to End", convention) : std::string();
    }
    return plainGeneratorValue(column);
}

// Returns the first and the second leg's value as a pair. Two empty strings mean the swap table
// could not be selected; an empty generator name reads the current table.
std::pair<std::string, std::string> MXGeneratorSet::GetSwapGeneratorValues(const std::string& column,
                                                                           const std::string& generator) {
    if (!generator.empty() && !generators.SelectTable(generator + suffixOf("SWAP"))) return {"", ""};
    // Both legs' values of a column, falling back to the plain column for the first leg.
    auto legs = [this](const std::string& c) -> std::pair<std::string, std::string> {
        std::pair<std::string, std::string> v(generators.GetValue(c + "1", 1, ""), generators.GetValue(c + "2", 1, ""));
        if (v.first.empty() && v.second.empty()) v.first = generators.GetValue(c, 1, "");
        return v;
    };
    if (column == "Discount Curve" || column == "Forward Curve") {
        std::string name = generator;
        if (name.empty()) {
            name = generators.CurrentTable();
            if (name.empty()) return {"", ""};
            // If the name has no "!", find gives npos and substr keeps the whole name, where the
            // cap branch of GetGeneratorValue throws.
            name = name.substr(0, name.find('!'));
        }
        const auto index = legs("Float Index");
        const auto currency = legs("Currency");
        const bool discount = column == "Discount Curve";
        std::string genType;
        // The generator type narrows the curve lookup in two cases: discounting legs of different
        // currencies, and forecasting legs of the same currency. The other two combinations ask
        // with an empty type.
        if (currency.first != currency.second && discount) genType = "CUR. SWAP";
        if (currency.first == currency.second && !discount) genType = "IR SWAP";
        const std::string calc = discount ? "DISCOUNTS" : "FORWARDS";
        std::pair<std::string, std::string> result;
        // A leg without a float index has no forward curve, but its discount curve is still
        // resolved.
        if (discount || !index.first.empty())
            result.first = ResolveCurveName(name, genType, currency.first, index.first, calc, "", "", "");
        if (discount || !index.second.empty())
            result.second = ResolveCurveName(name, genType, currency.second, index.second, calc, "", "", "");
        return result;
    }
    if (column == "FX Curve") {
        const auto currency = legs("Currency");
        if (currency.first == currency.second) return {"", ""};
        // A USD leg takes a fixed curve name that depends on the other currency; any other
        // currency goes through the assignments under type "FX". For EUR against USD the first
        // value is the curve assigned to EUR and the second is "USD OIS".
        auto fx = [this](const std::string& own, const std::string& other) {
            if (own == "USD") return std::string(other == "SGD" ? "USD DEPO" : "USD OIS");
            return ResolveCurveName("", "FX", own, "", "FORWARDS", "", "", "");
        };
        return {fx(currency.first, currency.second), fx(currency.second, currency.first)};
    }
    if (column == "Forward Lag") {
        const auto currency = legs("Currency");
        if (currency.first == currency.second) return {"", ""};
        if (!currencySet) return {"", ""};
        // The pair's table may be stored in either order. For legs EUR and USD, "EUR-USD" is used
        // if it exists and "USD-EUR" otherwise. The lag belongs to the pair as a whole, so the
        // second value stays empty.
        std::string pair = currency.first + "-" + currency.second;
        if (!currencySet->fxPairs.HasTable(pair)) pair = currency.second + "-" + currency.first;
        return {currencySet->GetFXPairValue("Settle Lag", pair), ""};
    }
    if (column == "Forward Calendar" || column == "Floating Calendar") {
        const auto index = legs("Float Index");
        const auto currency = legs("Currency");
        std::pair<std::string, std::string> result;
        if (!index.first.empty()) result.first = GetIndexValue("Floating Calendar", index.first);
        if (!index.second.empty()) result.second = GetIndexValue("Floating Calendar", index.second);
        // The currencies' payment calendars step in only when neither index gave a calendar. If
        // one leg found its own, the other leg stays empty.
        if (result.first.empty() && result.second.empty() && !(currency.first.empty() && currency.second.empty()) &&
            currencySet) {
            result.first = currencySet->GetCurrencyValue("Payment Calendar", currency.first);
            result.second = currencySet->GetCurrencyValue("Payment Calendar", currency.second);
        }
        return result;
    }
    if (column == "EOM Rule") {
        const auto conventions = legs("Date Convention");
        if (!calendarSet) return {"", ""};
        return {calendarSet->GetConventionValue("End to End", conventions.first),
                calendarSet->GetConventionValue("End to End", conventions.second)};
    }
    return legs(column);
}

// Reads the contract's own columns and turns to its currency or index for values kept there. A
// named contract becomes the current table, so later calls with an empty name can go on reading
// it.
std::string MXGeneratorSet::GetFutureValue(const std::string& column, const std::string& future) {
    if (!future.empty() && !futures.SelectTable(future)) return "";
    if (futures.CurrentTable().empty()) return "";
    if (column == "Payment Calendar") {
        const std::string currency = futures.GetValue("Currency", 1, "");
        return currency.empty() || !currencySet ? std::string() : currencySet->GetCurrencyValue("Payment Calendar", currency);
    }
    const std::string index = futures.GetValue("Index", 1, "");
    if (column == "Index Tenor") {
        // "3M" is the default tenor, both when no indexes are loaded and when a contract without
        // an index has a tenor not given in "DAYS".
        if (!indexes.loaded) return "3M";
        if (!index.empty()) return mxGeneratorNoBlanks(indexes.GetValue("Tenor", 1, index));
        const std::string tenor = futures.GetValue("Tenor", 1, "");
        const std::size_t days = tenor.find("DAYS");
        if (days == std::string::npos) return "3M";
        // Keeps the text up to and including the D of "DAYS". In "90 DAYS" the word starts at
        // position 3, so the first 4 characters, "90 D", become "90D".
        return mxGeneratorNoBlanks(tenor.substr(0, days + 1));
    }
    if (column == "Day Counter")
        return indexes.loaded && !index.empty() ? indexes.GetValue("Day Counter", 1, index) : std::string();
    std::string value = futures.GetValue(column, 1, "");
    // The contract's own lag wins; the index's lag fills in for a blank one.
    if (column == "Settle Lag" && value.empty() && indexes.loaded && !index.empty())
        value = indexes.GetValue("Settle Lag", 1, index);
    return value;
}

// Selects the index as a side effect, which FixingDate relies on when it reads the fixing lag
// afterwards. An empty index name reads the current table.
std::string MXGeneratorSet::GetIndexValue(const std::string& column, const std::string& index) {
    if (!index.empty() && !indexes.SelectTable(index)) return "";
    if (indexes.CurrentTable().empty()) return "";
    if (column == "Floating Calendar") {
        const std::string convention = indexes.GetValue("Date Convention", 1, "");
        const std::string currency = indexes.GetValue("Currency", 1, "");
        std::string result;
        // The calendar of the index's date convention comes first. The currency's payment calendar
        // is used when that gives nothing, be it for a blank convention, a missing calendar set or
        // a convention without a calendar.
        if (!convention.empty() && calendarSet) result = calendarSet->GetConventionValue("Calendar", convention);
        if (result.empty() && currencySet) result = currencySet->GetCurrencyValue("Payment Calendar", currency);
        return result;
    }
    if (column == "EOM Rule") {
        const std::string convention = indexes.GetValue("Date Convention", 1, "");
        return calendarSet ? calendarSet->GetConventionValue("End to End", convention) : std::string();
    }
    return indexes.GetValue(column, 1, "");
}

std::string MXGeneratorSet::GetBondValue(const std::string& column, const std::string& bond) {
    if (!bond.empty() && !bonds.SelectTable(bond)) return "";
    return bonds.GetValue(column, 1, "");
}

// Tries keys from the most to the least specific in the assignment map of the given currency and
// calc type. The index's own discount curve is the fallback, whatever the calc type, when nothing
// matches, when currency or calc type is blank, or when the assignment table is absent.
std::string MXGeneratorSet::ResolveCurveName(const std::string& generator, const std::string& generatorType,
                                             const std::string& currency, const std::string& index,
                                             const std::string& calcType, const std::string& collateral,
                                             const std::string& typology, const std::string& securityType) {
    std::string fallback;
    if (!index.empty() && indexes.loaded) fallback = indexes.GetValue("Discount Curve", 1, index);
    if (currency.empty() || calcType.empty()) return fallback;
    if (!curveAssignments.loaded || !curveAssignments.HasTable(curveAssignmentTable)) return fallback;
    // The map depends on both the reader's content and the chosen table, so a change in either one
    // forces a rebuild.
    if (m_assignmentVersion != curveAssignments.Version() || m_assignmentTable != curveAssignmentTable) {
        m_assignments.clear();
        const int pc = curveAssignments.ColumnIndex("Currency"), pt = curveAssignments.ColumnIndex("CalcType"),
                  pv = curveAssignments.ColumnIndex("Curve");
        // The order of these six columns must stay the same as the order of the fields in request
        // below, since keys are compared position by position.
        const int keys[6] = {curveAssignments.ColumnIndex("GenType"),    curveAssignments.ColumnIndex("Index"),
                             curveAssignments.ColumnIndex("Generator"),  curveAssignments.ColumnIndex("Collateral"),
                             curveAssignments.ColumnIndex("Typology"),   curveAssignments.ColumnIndex("SecType")};
        for (const auto& row : curveAssignments.GetRows(curveAssignmentTable)) {
            if (pc < 0 || pt < 0 || pv < 0) break;
            const std::size_t need = static_cast<std::size_t>(std::max(pc, std::max(pt, pv)));
            if (row.size() <= need) continue;
            const std::string& curve = row[static_cast<std::size_t>(pv)];
            // Curves with "CVA_" in their name never enter the map, so a request that matches just
            // such a row moves on to a less specific key.
            if (curve.find("CVA_") != std::string::npos) continue;
            AssignmentKey key;
            for (int i = 0; i < 6; ++i) key[static_cast<std::size_t>(i)] = mxGeneratorCell(row, keys[i]);
            // If two rows have the same currency, calc type and key, the later row replaces the
            // earlier.
            m_assignments[{row[static_cast<std::size_t>(pc)], row[static_cast<std::size_t>(pt)]}][key] = curve;
        }
        m_assignmentVersion = curveAssignments.Version();
        m_assignmentTable = curveAssignmentTable;
    }
    curveAssignments.SelectTable(curveAssignmentTable);
    const auto group = m_assignments.find({currency, calcType});
    if (group == m_assignments.end() || group->second.empty()) return fallback;
    const auto& map = group->second;
    const AssignmentKey request = {generatorType, index, generator, collateral, typology, securityType};
    auto lookup = [&map](const AssignmentKey& key, std::string& out) {
        const auto it = map.find(key);
        if (it == map.end()) return false;
        out = it->second;
        return true;
    };
    std::string result;
    if (lookup(request, result)) return result;
    for (int i = 5; i >= 0; --i) {
        AssignmentKey k = request;
        k[static_cast<std::size_t>(i)].clear();
        if (lookup(k, result)) return result;
    }
    // Tries one field together with the generator type, then that field alone, with the remaining
    // fields blank.
    auto pairOf = [&](std::size_t at) {
        AssignmentKey both{}, alone{};
        both[0] = generatorType;
        both[at] = request[at];
        alone[at] = request[at];
        return lookup(both, result) || lookup(alone, result);
    };
    // Discounting prefers a match on the generator to one on the collateral, while forecasting
    // goes by the index.
    if (!generator.empty() && calcType == "DISCOUNTS" && pairOf(2)) return result;
    if (!index.empty() && calcType == "FORWARDS" && pairOf(1)) return result;
    if (!collateral.empty() && calcType == "DISCOUNTS" && pairOf(3)) return result;
    // The last attempts are the generator type alone and the wholly blank key, which serves as the
    // default for this currency and calc type.
    AssignmentKey typeAlone{};
    typeAlone[0] = generatorType;
    if (lookup(typeAlone, result) || lookup(AssignmentKey{}, result)) return result;
    return fallback;
}

// Shifts the trade date by the generator's convention on its first payment calendar. If no
// generator table is available, the trade date comes back unchanged and nothing is cached.
Date MXGeneratorSet::SettlementDate(const Date& tradeDate, const std::string& generator, const std::string& type) {
    if (!selectGenerator(generator, type)) return tradeDate;
    const std::string key = generators.CurrentTable() + "!" + tradeDate.ToString("-");
    const auto cached = m_settlementDates.find(key);
    if (cached != m_settlementDates.end()) return cached->second;
    if (!calendarSet) KEZ_FAIL("The vendor generator set has no calendar set for '", generators.CurrentTable(), "'");
    const std::string table = generators.CurrentTable();
    const std::string calendarName = generators.GetValue("Payment Calendar1", 1, "");
    // A date adjuster takes precedence over the first leg's settle lag.
    std::string convention = generators.GetValue("Date Adjuster", 1, "");
    if (convention.empty()) convention = generators.GetValue("Settle Lag1", 1, "");
    const Date result = calendarSet->ApplyDateConvention(convention, calendarSet->GetCalendar(calendarName), tradeDate);
    generators.SelectTable(table);
    m_settlementDates.emplace(key, result);
    return result;
}

Date MXGeneratorSet::FixingDate(const Date& date, const std::string& generator, const std::string& type, int leg) {
    if (!selectGenerator(generator, type)) return date;
    std::string index = generators.GetValue("Float Index1", 1, "");
    // Leg 2 reads the second index. Any other leg number reads the first and turns to the second
    // when the first is blank, as in a swap whose floating leg comes second.
    if (index.empty() || leg == 2) index = generators.GetValue("Float Index2", 1, "");
    if (!calendarSet) KEZ_FAIL("The vendor generator set has no calendar set for '", generators.CurrentTable(), "'");
    const auto calendar = calendarSet->GetCalendar(GetIndexValue("Floating Calendar", index));
    // The GetIndexValue call above has selected this index, so the lag comes from the same table
    // as the calendar. Reading the lag before that call would take it from whichever index was
    // current.
    const std::string lag = indexes.CurrentTable().empty() ? std::string() : indexes.GetValue("Fixing Lag", 1, "");
    return calendarSet->ApplyDateConvention(lag, calendar, date);
}

Date MXGeneratorSet::FraStartDate(const Date& start, const Date& end, const std::string& tenor,
                                  const std::string& generator, bool endOfMonth, bool businessDay) {
    if (!generator.empty() && !generators.SelectTable(generator + suffixOf("FRA"))) return start;
    if (!calendarSet) KEZ_FAIL("The vendor generator set has no calendar set for FRA '", generator, "'");
    const std::string table = generators.CurrentTable();
    const auto calendar = calendarSet->GetCalendar(plainGeneratorValue("Payment Calendar"));
    // The reads below use an empty generator name, so the cursor has to stand on the FRA's own
    // table.
    generators.SelectTable(table);
    std::string roll = plainGeneratorValue("Date Convention");
    // An IMM roll counts back from the end date by the index tenor: with "3M" the result lies
    // three months before end. The start date and the tenor argument play no part here.
    if (roll == "IMM") {
        const std::string indexTenor = GetGeneratorValue("Index Tenor", "", "");
        const Period p(indexTenor);
        return calendar->Advance(end, Period(-p.length(), p.units()), endOfMonth, false);
    }
    if (roll.empty()) roll = "Modified Following";
    const bool eom = endOfMonth || GetGeneratorValue("EOM Rule", "", "") != "0";
    // Only the part before the "-" moves the start date: "3M-6M" advances it by three months. A
    // tenor without "-" is used whole.
    const Period period(tenor.substr(0, tenor.find('-')));
    if (start.IsNull()) KEZ_FAIL("Can't adjust a null date");
    return calendar->Adjust(calendar->Advance(start, period, eom, businessDay), Calendar::stringToDateAdjusterRule(roll));
}

} // namespace kez
