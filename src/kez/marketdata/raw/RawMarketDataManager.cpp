/*
 * Turns dated JSON files under a root directory into curves, surfaces and prices. A getter goes
 * through buildFromDay, which takes the day's index from loadDailyIndex, looks up the entry by
 * identifier and kind, and hands it to a builder of m_loader. Prices take another path: the day's
 * index only names the price files, and priceFromDataFile scans the CSV text row by row at each
 * call. Parsed days sit in a least-recently-used cache, and FXVolSurface2 objects in a second
 * cache behind its own mutex. Both caches depend on the root, so setRoot empties them when it
 * changes the root and the rules.
 */
#include "kez/marketdata/raw/RawMarketDataManager.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kez/bonds/BondCurve.hpp"
#include "kez/core/RegularFile.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"

#include <mutex>

namespace kez {

using raw::Json;

namespace {

const std::string kRawManagerPrefix = "KEZ_MARKET_DATA_";

// The date a daily file name carries: the prefix (case counts), eight date characters, anything,
// and ".json" in any case.
std::optional<Date> rawManagerFileDate(const std::string& name) {
    // The shortest accepted name has 29 characters: 16 of prefix, 8 of date and 5 of ".json". The
    // length test comes first because the substr calls below count on it.
    if (name.size() < 29 || name.compare(0, kRawManagerPrefix.size(), kRawManagerPrefix) != 0) return std::nullopt;
    std::string extension = name.substr(name.size() - 5);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".json") return std::nullopt;
    // The eight characters may be no date at all. An exception from the conversion and a serial
    // number of 0 (the null date) both mean that the file is not a daily file, so one odd name
    // cannot stop a directory listing.
    try {
        const Date date(raw::toSlashedDate(name.substr(kRawManagerPrefix.size(), 8)));
        if (date.SerialNumber() == 0) return std::nullopt;
        return date;
    } catch (...) {
        return std::nullopt;
    }
}

// Whether the bytes are UTF-8 text (no overlong forms, surrogates or code points past U+10FFFF).
bool rawManagerValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes and cannot start a character, and 0xC0 and 0xC1
        // could only start overlong two-byte forms. Leaving them out here is why the range check
        // after the loop needs no case for extra == 1.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes. With E2 82 at the end of the text, extra is 2 and
        // two bytes remain, so 2 <= 2 refuses it before p[2] is read.
        if (static_cast<std::size_t>(end - p) <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (p[k] & 0x3F);
        }
        // The lead byte alone does not settle the range: E0 80 80 decodes to 0, an overlong form,
        // ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000, past the last code point.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}

// Splits at every comma and trims each field; quotes have no special meaning. The result is never
// empty: a blank line gives one empty field, "a,,b" gives three fields, and a trailing comma adds
// an empty last one. The caller relies on this to tell a blank line from a short row.
std::vector<std::string> rawManagerCsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(raw::trimText(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

} // namespace

// m_root is declared before m_loader, so it is already resolved when the body passes it to the
// loader.
RawMarketDataManager::RawMarketDataManager(const std::string& root) : m_root(resolveRoot(root)) {
    m_loader.setDataRoot(m_root);
    m_loader.loadQualityConfig(m_root);
}

// The result for a relative root is absolute, so a later change of the working directory does not
// move it. Only the candidate under the working directory is tested for existence; an absolute
// root or the module fallback may name a directory that is not there, and the listing is then
// empty.
std::string RawMarketDataManager::resolveRoot(const std::string& root) {
    namespace fs = std::filesystem;
    // An empty root stays empty instead of becoming the working directory; listDailyFiles takes it
    // to mean no files.
    if (root.empty()) return root;
    const fs::path given(root);
    if (given.is_absolute()) return given.lexically_normal().string();
    const fs::path first = (fs::current_path() / given).lexically_normal();
    if (fs::is_directory(first)) return first.string();
    const std::string module = MUtilsSystem::getModuleDirectory();
    if (!module.empty()) return (fs::path(module) / given).lexically_normal().string();
    return first.string();
}

void RawMarketDataManager::setRoot(const std::string& root) {
    const std::string resolved = resolveRoot(root);
    // The rules are read before anything changes, so that a bad file leaves the manager as it was.
    raw::QualityRules rules = m_loader.qualityRules();
    // The copy starts from the rules in force and parsing works on that copy, so an exception here
    // leaves m_loader untouched.
    raw::parseQualityConfig(raw::findQualityConfig(resolved), rules);
    m_root = resolved;
    m_loader.setDataRoot(m_root);
    m_loader.setQualityRules(std::move(rules));
    // The cache keys hold a date but no root, so entries left behind would answer for the new root
    // with the old root's data. The map stores iterators into m_indexOrder, so the two must be
    // emptied together.
    m_indexCache.clear();
    m_indexOrder.clear();
    std::unique_lock<std::shared_mutex> lock(m_fxVolSurface2Mutex);
    m_fxVolSurface2Cache.clear();
}

// File system errors end in a shorter or empty list, not an exception: an unreadable root gives no
// files, an entry whose status cannot be read is passed over, and a failed increment ends the loop
// with what was found so far.
std::map<std::int32_t, std::string> RawMarketDataManager::listDailyFiles() const {
    namespace fs = std::filesystem;
    std::map<std::int32_t, std::string> files;
    if (m_root.empty()) return files;
    std::error_code error;
    const fs::path root = fs::path(m_root).lexically_normal();
    if (!fs::is_directory(root, error) || error) return files;
    fs::directory_iterator it(root, error);
    const fs::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError) continue;
        const std::string name = it->path().filename().string();
        const std::optional<Date> date = rawManagerFileDate(name);
        if (!date) continue;
        const std::string canonical = kRawManagerPrefix + raw::dateKey(*date) + ".json";
        // Several names can carry one date, and directory order is unspecified, so the choice must
        // not depend on which comes first. The canonical name replaces any other and is never
        // replaced; between two others the smaller in byte order stays, so suffix "_a" beats "_b"
        // whichever is met first.
        auto found = files.find(date->SerialNumber());
        if (found == files.end()) files.emplace(date->SerialNumber(), name);
        else if (found->second != canonical && (name == canonical || name < found->second)) found->second = name;
    }
    return files;
}

std::vector<Date> RawMarketDataManager::getAvailableDates() const {
    std::vector<Date> dates;
    // The map is keyed by date serial, which makes the dates ascending and free of duplicates.
    for (const auto& file : listDailyFiles()) dates.emplace_back(file.first);
    return dates;
}

// Only a successful parse is cached. A failed day is tried again on the next call, while a cached
// day is returned without looking at the disk, so a changed file is seen only after the day is
// evicted or setRoot is called.
boost::shared_ptr<const raw::RawMarketDataIndex> RawMarketDataManager::loadDailyIndex(const Date& date,
                                                                                      std::string* error) {
    if (error != nullptr) error->clear();
    const auto fail = [error](const std::string& text) {
        if (error != nullptr) *error = text;
        return boost::shared_ptr<const raw::RawMarketDataIndex>();
    };
    const std::string key = raw::dateKey(date);
    if (key.empty()) return fail("invalid valuation_date (empty yyyymmdd key)");
    const auto cached = m_indexCache.find(key);
    if (cached != m_indexCache.end()) {
        // splice moves the list node to the front without invalidating iterators, so the one
        // stored in the map stays valid.
        m_indexOrder.splice(m_indexOrder.begin(), m_indexOrder, cached->second.second);
        return cached->second.first;
    }
    std::string path = raw::joinDataPath(m_root, kRawManagerPrefix + key + ".json");
    std::string text;
    try {
        // A false result leads to the directory scan, which is thus paid for only when the
        // canonical file cannot be opened. An exception, such as for a file over the size limit,
        // skips the scan and is reported as it is.
        if (!raw::readWholeFile(path, raw::kMaxRawFileBytes, text)) {
            // A name that the listing accepts for the date (another case of the extension, a suffix).
            const auto files = listDailyFiles();
            const auto listed = files.find(date.SerialNumber());
            const std::string canonical = path;
            if (listed == files.end()) return fail("cannot open " + canonical);
            path = raw::joinDataPath(m_root, listed->second);
            if (!raw::readWholeFile(path, raw::kMaxRawFileBytes, text)) return fail("cannot open " + path);
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    boost::shared_ptr<const raw::RawMarketDataIndex> index;
    try {
        index = boost::make_shared<const raw::RawMarketDataIndex>(raw::parseStrictJson(text), m_root);
    } catch (const std::exception& e) {
        return fail(std::string("JSON parse error: ") + e.what() + " | file=" + path);
    } catch (...) {
        return fail("JSON parse failed (non-std exception) | file=" + path);
    }
    // The key goes into the list first because the map entry stores the iterator to it.
    m_indexOrder.push_front(key);
    m_indexCache.emplace(key, std::make_pair(index, m_indexOrder.begin()));
    // The 65th day pushes out the one at the back of the list. The new day is at the front and
    // cannot be the victim. The map entry goes first, since back() supplies its key. Callers still
    // holding the evicted index keep it alive through their shared pointer.
    if (m_indexCache.size() > kIndexCacheDays) {
        m_indexCache.erase(m_indexOrder.back());
        m_indexOrder.pop_back();
    }
    return index;
}

// Common path of the curve and surface getters. A day that cannot be loaded and an identifier
// missing for the kind both give null, without calling build. The local shared pointer keeps the
// index alive while build works with references to it.
template <class T, class Build>
boost::shared_ptr<T> RawMarketDataManager::buildFromDay(const std::string& id, const Date& date,
                                                        raw::RawCurveKind kind, Build&& build) {
    const boost::shared_ptr<const raw::RawMarketDataIndex> index = loadDailyIndex(date);
    if (!index) return {};
    const Json* entry = index->findCurve(id, kind);
    if (entry == nullptr) return {};
    return build(*entry, *index);
}

boost::shared_ptr<YieldCurve> RawMarketDataManager::getYieldCurve(const std::string& id, const Date& date) {
    return buildFromDay<YieldCurve>(id, date, raw::RawCurveKind::YieldCurve,
                                    [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                        // An entry of the implied form is built as such; any other
                                        // is declined there without a line.
                                        boost::shared_ptr<YieldCurve> curve = m_loader.buildImpliedYieldCurve(entry, &index);
                                        // Any null from the implied builder leads here, so the
                                        // same entry is then tried in the ordinary form.
                                        if (!curve) curve = m_loader.buildYieldCurve(entry, &index);
                                        return curve;
                                    });
}

boost::shared_ptr<YieldCurve2> RawMarketDataManager::getYieldCurve2(const std::string& id, const Date& date) {
    return buildFromDay<YieldCurve2>(id, date, raw::RawCurveKind::YieldCurve2,
                                     [this](const Json& entry, const raw::RawMarketDataIndex&) {
                                         // This builder needs the entry alone. The getter stores
                                         // no result, so each call builds again from the cached
                                         // day.
                                         return m_loader.buildYieldCurve2(entry);
                                     });
}

boost::shared_ptr<SwapCurve> RawMarketDataManager::getSwapCurve(const std::string& id, const Date& date) {
    return buildFromDay<SwapCurve>(id, date, raw::RawCurveKind::SwapCurve,
                                   [this](const Json& entry, const raw::RawMarketDataIndex&) {
                                       return m_loader.buildSwapCurve(entry);
                                   });
}

boost::shared_ptr<BondCurve> RawMarketDataManager::getBondCurve(const std::string& id, const Date& date) {
    return buildFromDay<BondCurve>(id, date, raw::RawCurveKind::BondCurve,
                                   [this](const Json& entry, const raw::RawMarketDataIndex&) {
                                       return m_loader.buildBondCurve(entry);
                                   });
}

boost::shared_ptr<BondSpreadCurve> RawMarketDataManager::getBondSpreadCurve(const std::string& id, const Date& date) {
    return buildFromDay<BondSpreadCurve>(id, date, raw::RawCurveKind::BondSpreadCurve,
                                         [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                             // The index address is lent for the duration of the
                                             // call: the day may later leave the cache and be
                                             // destroyed, so a built object must not depend on it.
                                             return m_loader.buildBondSpreadCurve(entry, &index);
                                         });
}

boost::shared_ptr<CreditCurve> RawMarketDataManager::getCreditCurve(const std::string& id, const Date& date) {
    return buildFromDay<CreditCurve>(id, date, raw::RawCurveKind::CreditCurve,
                                     [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                         return m_loader.buildCreditCurve(entry, &index);
                                     });
}

boost::shared_ptr<FXForwardPointsCurve> RawMarketDataManager::getFXForwardPointsCurve(const std::string& id,
                                                                                      const Date& date) {
    return buildFromDay<FXForwardPointsCurve>(id, date, raw::RawCurveKind::FXForwardPointsCurve,
                                              [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                                  return m_loader.buildFXForwardPointsCurve(entry, &index);
                                              });
}

boost::shared_ptr<FXForwardPointsCurve2> RawMarketDataManager::getFXForwardPointsCurve2(const std::string& id,
                                                                                        const Date& date) {
    return buildFromDay<FXForwardPointsCurve2>(id, date, raw::RawCurveKind::FXForwardPointsCurve2,
                                               [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                                   return m_loader.buildFXForwardPointsCurve2(entry, &index);
                                               });
}

boost::shared_ptr<FXVolSurface> RawMarketDataManager::getFXVolSurface(const std::string& id, const Date& date) {
    return buildFromDay<FXVolSurface>(id, date, raw::RawCurveKind::FXVolSurface,
                                      [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                          return m_loader.buildFXVolSurface(entry, &index);
                                      });
}

boost::shared_ptr<FXVolSurface2> RawMarketDataManager::getFXVolSurface2(const std::string& id, const Date& date) {
    // The key is the date key, '|' and the identifier, so one identifier on two days gives two
    // entries.
    std::string key = raw::dateKey(date);
    key += '|';
    key += id;
    {
        std::shared_lock<std::shared_mutex> lock(m_fxVolSurface2Mutex);
        const auto found = m_fxVolSurface2Cache.find(key);
        if (found != m_fxVolSurface2Cache.end()) return found->second;
    }
    // No lock is held while building, so readers of stored surfaces are not held up. The mutex
    // guards m_fxVolSurface2Cache alone; a miss also changes m_indexCache through loadDailyIndex,
    // and therefore falls under the rule of one caller at a time.
    const boost::shared_ptr<FXVolSurface2> surface = buildFromDay<FXVolSurface2>(
        id, date, raw::RawCurveKind::FXVolSurface2, [this](const Json& entry, const raw::RawMarketDataIndex& index) {
            return m_loader.buildFXVolSurface2(entry, &index);
        });
    // A null result is not stored, so a later call tries again.
    if (!surface) return surface;
    std::unique_lock<std::shared_mutex> lock(m_fxVolSurface2Mutex);
    // A surface another thread stored first is the one every caller gets.
    return m_fxVolSurface2Cache.emplace(std::move(key), surface).first->second;
}

boost::shared_ptr<ForwardCurve> RawMarketDataManager::getForwardCurve(const std::string& id, const Date& date) {
    return buildFromDay<ForwardCurve>(id, date, raw::RawCurveKind::ForwardCurve,
                                      [this](const Json& entry, const raw::RawMarketDataIndex&) {
                                          return m_loader.buildForwardCurve(entry);
                                      });
}

boost::shared_ptr<VolSurface> RawMarketDataManager::getVolSurface(const std::string& id, const Date& date,
                                                                  std::string* error) {
    if (error != nullptr) error->clear();
    return buildFromDay<VolSurface>(id, date, raw::RawCurveKind::VolSurface,
                                    [this, error](const Json& entry, const raw::RawMarketDataIndex& index) {
                                        // The builder fills the error text, so it stays empty when
                                        // the day or the entry is not found and the builder is
                                        // never reached.
                                        return m_loader.buildVolSurface(entry, &index, error);
                                    });
}

boost::shared_ptr<LocalVol> RawMarketDataManager::getLocalVol(const std::string& id, const Date& date,
                                                              std::string* error) {
    if (error != nullptr) error->clear();
    return buildFromDay<LocalVol>(id, date, raw::RawCurveKind::LocalVol,
                                  [this, error](const Json& entry, const raw::RawMarketDataIndex& index) {
                                      return m_loader.buildLocalVol(entry, &index, error);
                                  });
}

std::optional<double> RawMarketDataManager::getPrice(const std::string& code, const std::string& productType,
                                                     const Date& date, std::string* error) {
    if (error != nullptr) error->clear();
    if (code.empty()) return std::nullopt;
    // The reason for a day that cannot be loaded reaches the caller here, unlike in buildFromDay.
    const boost::shared_ptr<const raw::RawMarketDataIndex> index = loadDailyIndex(date, error);
    if (!index) return std::nullopt;
    const Json& prices = index->priceDataIndex();
    if (!prices.is_object()) return std::nullopt;
    if (!productType.empty()) {
        const auto it = prices.find(productType);
        if (it == prices.end() || !it->is_object()) return std::nullopt;
        return priceFromDataFile(*it, code, date, error);
    }
    // With no product type the first file that yields a price wins, so the name order decides
    // between files quoting the same code.
    for (const auto& item : prices.items()) // members in ascending byte order
        if (item.value().is_object())
            if (const std::optional<double> price = priceFromDataFile(item.value(), code, date, error)) return price;
    return std::nullopt;
}

std::optional<double> RawMarketDataManager::priceFromDataFile(const Json& entry, const std::string& rawCode,
                                                              const Date& date, std::string* error) const {
    // The CSV fields are trimmed, so the code must be trimmed too or it could never equal one.
    const std::string code = raw::trimText(rawCode);
    std::string file;
    // "hist_file" is consulted only when "current_file" is absent or not a string.
    if (entry.contains("current_file") && entry["current_file"].is_string()) file = entry["current_file"].get<std::string>();
    else if (entry.contains("hist_file") && entry["hist_file"].is_string()) file = entry["hist_file"].get<std::string>();
    if (file.empty()) return std::nullopt;
    const std::string path = raw::joinDataPath(m_root, file);
    // The file name comes from the data and could lead out of the root, for example through "..".
    // The path returned by the check is the one opened below; the joined path serves only for
    // messages.
    const std::optional<std::string> inside = raw::pathInsideRoot(m_root, path);
    if (!inside) {
        const std::string text = "price file outside the market-data root: " + path;
        raw::logMessage(raw::kRawLogWarn, "RawMarketDataManager::getPrice", text);
        if (error != nullptr) *error = text;
        return std::nullopt;
    }
    RegularFileStream in;
    const RegularFileRead outcome = in.open(*inside, raw::kMaxRawFileBytes);
    if (outcome == RegularFileRead::NotRegular || outcome == RegularFileRead::TooLarge) {
        const std::string text = regularFileReadMessage(outcome, path);
        raw::logMessage(raw::kRawLogWarn, "RawMarketDataManager::getPrice", text);
        if (error != nullptr) *error = text;
        return std::nullopt;
    }
    // Other failures to open give no price and no error text.
    if (outcome != RegularFileRead::Ok) return std::nullopt;
    const std::string instrumentColumn = entry.value("instrument_column", std::string("instrument_code"));
    const std::string dateColumn = entry.value("date_column", std::string("valuation_date"));
    const std::string priceColumn = entry.value("price_column", std::string("close"));
    const std::string key = raw::dateKey(date);
    if (key.empty()) return std::nullopt;
    // What stopped a price from being read is kept, naming the file and the line, so that a caller
    // told "no price" learns whether the file was empty, cut short or unreadable.
    const auto refuse = [&](const std::string& reason) -> std::optional<double> {
        if (error != nullptr) *error = "price file " + path + ": " + reason;
        return std::nullopt;
    };
    std::string line;
    if (!std::getline(in, line)) return refuse("the file is empty (line 1 holds no header)");
    if (!rawManagerValidUtf8(line)) return refuse("line 1 is not UTF-8 text");
    const std::vector<std::string> header = rawManagerCsvFields(line);
    std::optional<std::size_t> instrumentAt, dateAt, priceAt;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == instrumentColumn) instrumentAt = i;
        else if (header[i] == dateColumn) dateAt = i;
        else if (header[i] == priceColumn) priceAt = i;
        else if (priceColumn == "close" && header[i] == "price") priceAt = i;
    }
    // Reached when the configured price column is not in the header. With "settle" configured and
    // the header "instrument_code,close", priceAt becomes 1.
    if (!priceAt)
        for (std::size_t i = 0; i < header.size() && !priceAt; ++i)
            if (header[i] == "price" || header[i] == "close") priceAt = i;
    // The date column is optional: without it rows are not filtered by date, and the instrument's
    // first readable row supplies the price.
    if (!instrumentAt || !priceAt)
        return refuse("line 1 (the header) lacks the column '" + (instrumentAt ? priceColumn : instrumentColumn) + "'");
    // With the instrument at 0, the date at 1 and the price at 4 this is 4, so a row needs at
    // least five fields. A missing date column counts as 0 and does not raise the maximum.
    const std::size_t lastNeeded = std::max({*instrumentAt, *priceAt, dateAt.value_or(0)});
    std::size_t lineNumber = 1;
    std::string problem;
    // Keeps the first problem only. It is reported if the scan ends without a price, and dropped
    // when a later row supplies one.
    const auto keep = [&problem](const std::string& reason) {
        if (problem.empty()) problem = reason;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber);
        if (!rawManagerValidUtf8(line)) {
            keep(at + " is not UTF-8 text; the row is skipped");
            continue;
        }
        const std::vector<std::string> row = rawManagerCsvFields(line);
        // A blank line is one empty field and is let through without a note. The width is checked
        // before the code is compared, so a short row of another instrument is noted too.
        if (row.size() <= lastNeeded && !(row.size() == 1 && row[0].empty())) {
            keep(at + " has " + std::to_string(row.size()) + " fields where the header has " +
                 std::to_string(header.size()) + " (a row cut short); the row is skipped");
            continue;
        }
        // The index checks are still needed, because a blank line passes the width test above.
        if (*instrumentAt >= row.size() || *priceAt >= row.size() || row[*instrumentAt] != code) continue;
        // Only the first eight characters count, so a yyyymmdd date followed by a time still
        // matches the key.
        if (dateAt && *dateAt < row.size() && row[*dateAt].substr(0, 8) != key) continue;
        // The whole field must be the number: "10.5x" or "1O.5" read by their leading digits would
        // give a price nobody wrote.
        const std::string& field = row[*priceAt];
        const char* begin = field.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would reject a good number.
        errno = 0;
        const double price = std::strtod(begin, &end);
        // An empty field leaves end at begin. For "10.5x" end stops after four of five characters.
        // A number too large for a double sets ERANGE, and "nan" or "inf" parse in full and are
        // caught by isfinite.
        if (end == begin || end != begin + field.size() || errno == ERANGE || !std::isfinite(price)) {
            keep(at + ": the " + priceColumn + " field '" + field + "' is not a number; the row is skipped");
            continue;
        }
        // The first matching row with a readable price ends the scan; later rows for the same
        // instrument and date are not looked at.
        return price;
    }
    // A noted problem is reported before the header-only case. If the rows were well formed and
    // none matched, the result is none with no text added, which sets "not quoted" apart from "not
    // readable".
    if (!problem.empty()) return refuse(problem);
    if (lineNumber == 1) return refuse("the file holds only its header (line 1) and no price");
    return std::nullopt;
}

} // namespace kez
