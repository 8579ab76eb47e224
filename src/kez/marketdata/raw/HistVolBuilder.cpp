/*
 * Turns an index entry and a price-history file into a HistVols, starting from a stored entry or
 * from one put together out of a product, an instrument and a date. All routes end in
 * RawMarketDataLoader::buildHistVol, which reads the rows up to the reference date, keeps the
 * latest ones and hands over dates and prices in ascending order. The manager methods first load
 * the index of the day, and the price-data route may move the reference date before it builds.
 * Failure is a null pointer with a text in the optional message; a non-null result can carry a
 * text too, as a notice, so success is judged by the pointer.
 */
#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>

#include "kez/marketdata/raw/HistPriceReader.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/math/HistVols.hpp"

namespace kez {

using raw::Json;

namespace {

// Matching is exact and case-sensitive, and whatever is not listed gives 0: "CLOSE_TO_CLOSE", the
// default in buildHistVol, is one such text, and so is "ewma".
int histVolModelCode(const std::string& text) {
    if (text == "EWMA") return 1;
    if (text == "KESTRAM") return 2;
    if (text == "RISKMETRICS") return 3;
    return 0;
}

int histVolReturnMethodCode(const std::string& text) { return text == "RETURN" ? 0 : 1; }

// The first of the keys that is present, read as a text (a present key of another kind raises the
// JSON type error, which the build reports).
std::string histVolFirstPresent(const Json& entry, const char* first, const char* second) {
    // Presence decides, not content: with "label" set to an empty text and "curve_id" filled, the
    // empty text comes back, and buildHistVol then refuses the entry for a missing label.
    if (entry.contains(first)) return entry.at(first).get<std::string>();
    if (entry.contains(second)) return entry.at(second).get<std::string>();
    return {};
}

// yyyy-mm-dd and yyyy/mm/dd become yyyymmdd; other texts stay as they are.
std::string histVolCompactReference(const std::string& text) {
    // Only the fifth character is tested, so "2024-12-31" becomes "20241231", while "31-12-2024",
    // with a digit there, comes back unchanged and fails the eight-character check in
    // buildHistVolFromPriceData.
    if (text.size() == 10 && (text[4] == '-' || text[4] == '/')) return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    return text;
}

// Writes the arguments in the form of a stored entry, so that buildHistVol needs no second path
// for them. The key spellings, "Lamda" included, must match what is looked up there, since a
// misspelt optional key would fall back to a default without an error.
Json histVolEntryFromPriceData(const std::string& productType, const std::string& instrument,
                               const std::string& referenceYmd, int sampleNum, const std::string& model,
                               const std::string& returnMethod, double annualFactor) {
    Json entry = Json::object();
    entry["curve_id"] = "GENERIC_HISTVOL_" + productType + "_" + instrument;
    entry["label"] = instrument;
    entry["ReferenceDate"] = referenceYmd;
    // A size below 2 is raised to 2 here, whereas a stored entry with 0 or less gets 100 from
    // histVolSampleNum.
    entry["SampleNum"] = sampleNum < 2 ? 2 : sampleNum;
    entry["Model"] = model;
    entry["ReturnMethod"] = returnMethod.empty() ? std::string("LOG_RETURN") : returnMethod;
    entry["AnnualFactor"] = annualFactor > 0.0 && std::isfinite(annualFactor) ? annualFactor : 252.0;
    entry["Lamda"] = 0.94;
    entry["InterpolationMethod"] = "LINEARINTERPOLATION";
    entry["DayCounter"] = "Act365Fixed";
    entry["price_data_ref"] = Json{{"product_type", productType},
                                   {"instrument_code", instrument},
                                   {"date_column", "valuation_date"},
                                   {"price_column", "price"}};
    return entry;
}

// "SampleNum" as a count: 0 or less (or no finite number) means 100; a count beyond the int range is
// cut to it rather than converted with undefined behaviour.
int histVolSampleNum(const Json& entry) {
    const auto it = entry.find("SampleNum");
    if (it == entry.end()) return 100;
    if (!it->is_number()) return it->get<int>(); // raises the JSON type error the build reports
    const double value = it->get<double>();
    if (!std::isfinite(value) || value <= 0.0) return 100;
    if (value >= 2147483647.0) return 2147483647;
    const int count = static_cast<int>(value);
    // A fraction below one passes the test above and is cut to 0 by the cast, so 0.5 also ends as
    // 100, while 20.9 gives 20.
    return count <= 0 ? 100 : count;
}

// Needs the eight digits of a yyyymmdd text and passes day, month and year in that order:
// "20241231" gives Date(31, 12, 2024).
Date histVolDateOf(const std::string& compact) {
    return Date(std::atoi(compact.substr(6, 2).c_str()), std::atoi(compact.substr(4, 2).c_str()),
                std::atoi(compact.substr(0, 4).c_str()));
}

} // namespace

// The price file is read only after the entry, the date and the price-data index have held up.
// Exceptions raised on the way are logged and become a null pointer with a text.
boost::shared_ptr<HistVols> RawMarketDataLoader::buildHistVol(const Json& entry, const raw::RawMarketDataIndex* index,
                                                              std::string* message) const {
    if (message != nullptr) message->clear();
    const auto fail = [message](const std::string& text) {
        if (message != nullptr) *message = text;
        return boost::shared_ptr<HistVols>();
    };
    try {
        const std::string label = histVolFirstPresent(entry, "label", "curve_id");
        const std::string referenceText = histVolFirstPresent(entry, "ReferenceDate", "referenceDate");
        if (label.empty() || referenceText.empty() || index == nullptr)
            return fail("HistVol: missing label, ReferenceDate, or RawMarketDataIndex");
        const Date reference = *raw::readEntryDate(referenceText);
        // Rows are filtered against the parsed date, so that a day-first reference such as
        // 31-12-2024 never lets in rows of the following year.
        const std::string refYmd = raw::dateKey(reference);
        if (refYmd.empty()) return fail("HistVol: invalid ReferenceDate '" + referenceText + "'");
        const auto ref = entry.find("price_data_ref");
        if (ref == entry.end() || !ref->is_object()) return fail("HistVol: missing or invalid price_data_ref object");
        const std::string productType = raw::trimText(ref->value("product_type", std::string()));
        const std::string instrument = raw::trimText(ref->value("instrument_code", std::string()));
        if (productType.empty() || instrument.empty())
            return fail("HistVol: empty product_type or instrument_code in price_data_ref");
        const Json& prices = index->priceDataIndex();
        // A price-data index that is no object gives end() here, and the test below asks for the
        // object first, so that iterator is never dereferenced.
        const auto priceEntry = prices.is_object() ? prices.find(productType) : prices.end();
        if (!prices.is_object() || priceEntry == prices.end() || !priceEntry->is_object())
            return fail("HistVol: price_data_index has no entry for product_type=" + productType);
        raw::HistPriceRows rows;
        std::string error;
        if (!raw::readHistPriceRows(m_dataRoot, *priceEntry, *ref, productType, instrument, refYmd, rows, error))
            return fail(error);
        const int sampleNum = histVolSampleNum(entry);
        const std::size_t keep = std::min(rows.rows.size(), static_cast<std::size_t>(sampleNum));
        // The text carries the count of the instrument's lines, which tells an instrument that is
        // absent from the file (0) from one whose rows were all filtered out.
        if (keep == 0)
            return fail("HistVol: no price rows after date filter (refYmd=" + refYmd +
                        ", instMatchLines=" + std::to_string(rows.matchedLines) + ", rows=0 file=" + rows.path + ")");
        std::vector<Date> dates;
        std::vector<double> quotes;
        dates.reserve(keep);
        quotes.reserve(keep);
        // Rows ascend by date, so counting from the end takes the latest ones and keeps their
        // order: 300 rows and a sample of 100 give the indices 200 to 299. With only 40 rows all
        // 40 are used, as the sample is an upper limit.
        for (std::size_t i = rows.rows.size() - keep; i < rows.rows.size(); ++i) {
            dates.push_back(histVolDateOf(rows.rows[i].compactDate));
            quotes.push_back(rows.rows[i].price);
        }
        const int model = histVolModelCode(entry.value("Model", std::string("CLOSE_TO_CLOSE")));
        const int returnMethod = histVolReturnMethodCode(entry.value("ReturnMethod", std::string("LOG_RETURN")));
        const double annualFactor = entry.value("AnnualFactor", 252.0);
        const double lambda = entry.value("Lamda", 0.94);
        const int interpolation = raw::parseInterpolationMethod(entry.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        const DayCounter dayCounter = raw::readDayCounter(entry, "DayCounter", "Act365Fixed");
        boost::shared_ptr<HistVols> result = boost::make_shared<HistVols>(
            label, reference, dates, quotes, sampleNum, model, returnMethod, annualFactor, lambda, interpolation, dayCounter);
        if (message != nullptr && (rows.mergedRows > 0 || rows.skippedPrices > 0)) {
            *message = "HistVol: " + std::to_string(rows.mergedRows) +
                       " rows merged with a later row of the same date (the last read kept), " +
                       std::to_string(rows.skippedPrices) + " rows without a finite price skipped (file=" + rows.path + ")";
        }
        return result;
    } catch (const std::exception& e) {
        raw::logBuildFailure("buildHistVol", &e);
        return fail(std::string("HistVol: ") + e.what());
    } catch (const char* text) {
        // The date parser refuses with plain texts.
        raw::logBuildFailure("buildHistVol", nullptr);
        return fail(std::string("HistVol: ") + (text != nullptr ? text : "unknown exception"));
    } catch (...) {
        raw::logBuildFailure("buildHistVol", nullptr);
        return fail("HistVol: unknown exception");
    }
}

// Normalises the arguments, writes them as an entry and leaves the rest, including the parsing of
// the date, to buildHistVol. An empty model means "EWMA" here, while
// RawMarketDataManager::getHistVolFromPriceData takes "CLOSE_TO_CLOSE".
boost::shared_ptr<HistVols> RawMarketDataLoader::buildHistVolFromPriceData(
    const raw::RawMarketDataIndex* index, const std::string& productType, const std::string& instrumentCode,
    const std::string& referenceDate, int sampleNum, const std::string& model, const std::string& returnMethod,
    double annualFactor, std::string* message) const {
    if (message != nullptr) message->clear();
    const auto fail = [message](const std::string& text) {
        if (message != nullptr) *message = text;
        return boost::shared_ptr<HistVols>();
    };
    if (index == nullptr) return fail("HistVol: RawMarketDataIndex is null");
    const std::string product = raw::trimText(productType);
    const std::string instrument = raw::trimText(instrumentCode);
    if (product.empty() || instrument.empty()) return fail("HistVol: product_type or instrument_code is empty");
    const std::string reference = histVolCompactReference(raw::trimText(referenceDate));
    if (reference.size() != 8) return fail("HistVol: invalid ReferenceDate '" + referenceDate + "'");
    const Json entry = histVolEntryFromPriceData(product, instrument, reference, sampleNum,
                                                 model.empty() ? std::string("EWMA") : model, returnMethod, annualFactor);
    return buildHistVol(entry, index, message);
}

boost::shared_ptr<HistVols> RawMarketDataManager::getHistVol(const std::string& id, const Date& date,
                                                             std::string* message) {
    if (message != nullptr) message->clear();
    const auto fail = [message](const std::string& text) {
        if (message != nullptr) *message = text;
        return boost::shared_ptr<HistVols>();
    };
    std::string loadError;
    // The local pointer keeps the index alive until the build returns; the entry found below and
    // the raw index pointer handed to the loader both rest on it.
    const boost::shared_ptr<const raw::RawMarketDataIndex> index = loadDailyIndex(date, &loadError);
    if (!index) return fail("RawMarketDataManager: loadDailyIndex failed for " + raw::dateKey(date) + ". " + loadError);
    try {
        const Json* entry = index->findCurve(id, raw::RawCurveKind::HistVol);
        if (entry == nullptr) return fail("RawMarketDataManager: HistVol curve_id not in index: " + id);
        return m_loader.buildHistVol(*entry, index.get(), message);
    } catch (const std::exception& e) {
        return fail(std::string("RawMarketDataManager: ") + e.what());
    }
}

// Scans the instrument's dates, shifts the reference date if the history starts later and the
// caller allows it, then builds through the loader. effectiveReference is emptied at the start and
// filled only on a shift, before the build runs, so a filled text counts only with a non-null
// result.
boost::shared_ptr<HistVols> RawMarketDataManager::getHistVolFromPriceData(
    const std::string& productType, const std::string& instrumentCode, const Date& date, int sampleNum,
    const std::string& model, const std::string& returnMethod, double annualFactor, std::string* message,
    const std::string& fallbackMode, std::string* effectiveReference) {
    if (message != nullptr) message->clear();
    if (effectiveReference != nullptr) effectiveReference->clear();
    const auto fail = [message](const std::string& text) {
        if (message != nullptr) *message = text;
        return boost::shared_ptr<HistVols>();
    };
    const std::string key = raw::dateKey(date);
    std::string loadError;
    const boost::shared_ptr<const raw::RawMarketDataIndex> index = loadDailyIndex(date, &loadError);
    if (!index) return fail("RawMarketDataManager: loadDailyIndex failed for " + key + ". " + loadError);
    const std::string product = raw::trimText(productType);
    const std::string instrument = raw::trimText(instrumentCode);
    if (product.empty() || instrument.empty())
        return fail("RawMarketDataManager: product_type or instrument_code is empty");
    Json entry = histVolEntryFromPriceData(product, instrument, key, sampleNum,
                                           model.empty() ? std::string("CLOSE_TO_CLOSE") : model, returnMethod,
                                           annualFactor);
    // Read back from the entry because the size may have been raised to 2; scan and build must
    // work with one count, or the window end would not fit the sample.
    const int sampleCount = entry["SampleNum"].get<int>();
    const Json& prices = index->priceDataIndex();
    raw::HistScanSummary summary;
    std::string scanError;
    bool scanned = false, fallback = false;
    if (prices.is_object()) {
        const auto priceEntry = prices.find(product);
        if (priceEntry != prices.end() && priceEntry->is_object()) {
            // A failed scan does not stop the call: the build still runs with the requested date,
            // and the scan's text is passed on only if that build succeeds.
            scanned = raw::scanHistPriceDates(m_root, *priceEntry, product, instrument, key, sampleCount, &summary,
                                              &scanError);
            // The shift needs no row on or before the requested date and enough rows in all. With
            // a sample of 20, a request for 20240102 and 60 later dates, windowEnd is the 20th
            // earliest, and a build up to it finds the first 20. With 19 rows the reference date
            // stays where it is.
            if (scanned && summary.rowsOnOrBefore == 0 && raw::trimText(fallbackMode) == "use_first_available_window" &&
                summary.matchingRows >= static_cast<std::size_t>(sampleCount) && !summary.windowEnd.empty()) {
                fallback = true;
                entry["ReferenceDate"] = summary.windowEnd;
                if (effectiveReference != nullptr) *effectiveReference = summary.windowEnd;
            }
        }
    }
    std::string buildMessage;
    const boost::shared_ptr<HistVols> result = m_loader.buildHistVol(entry, index.get(), &buildMessage);
    if (!result) return fail(buildMessage);
    if (message != nullptr) {
        // One text wins: a shift is reported ahead of a scan failure, and either takes the place
        // of the build's own notice on merged or skipped rows.
        if (fallback)
            *message = "HistVol fallback to first available window (requested_ref=" + key +
                       ", effective_ref=" + summary.windowEnd + ", earliest_match=" + summary.earliestMatch +
                       ", rows_total=" + std::to_string(summary.matchingRows) + ", file=" + summary.path + ")";
        else if (!scanned && !scanError.empty())
            *message = scanError;
        else
            *message = buildMessage;
    }
    return result;
}

} // namespace kez
