/*
 * Checks the dates and list elements of a raw curve entry and throws std::invalid_argument at the
 * first one that cannot be read. refuseBadEntryElements checks the dates for most kinds, then
 * picks the list checks by curve kind. The list helpers return the texts they accepted, and later
 * checks use those texts to name a bad number by tenor, label or expiry. Nothing is converted for
 * the builder: the entry is left unchanged and the builder reads it again.
 */
#include "kez/marketdata/raw/EntryElementChecks.hpp"

#include <stdexcept>
#include <utility>

#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez::raw {

namespace {

// Keeps messages short: a dump of more than 40 characters is cut to its first 40 plus "...". A
// text is shown with its JSON quotes, which tells "5" from 5.
std::string shownValue(const Json& value) {
    const std::string text = value.dump();
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

std::string position(std::size_t i, std::size_t count) {
    return "at position " + std::to_string(i + 1) + " of " + std::to_string(count);
}

// Callers rely on this never returning: they go on to read the value as the type just checked,
// with no return of their own.
[[noreturn]] void refuse(const std::string& field, const std::string& why) {
    throw std::invalid_argument("bad field '" + field + "': " + why);
}

// Null means absent, or an entry that is not an object. A member present with the JSON value null
// gives a non-null pointer, so callers can tell the two apart. The pointer refers into entry and
// must not outlive it.
const Json* member(const Json& entry, const char* key) {
    if (!entry.is_object()) return nullptr;
    const auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

// Why a tenor text is no period, or nothing: the builders read the trimmed text or the part after
// a feed's letter prefix ("FX3M"), so a text either of them reads passes.
std::optional<std::string> tenorProblem(const std::string& given) {
    // A named local, because the views in the loop refer to its characters.
    const std::string text = trimText(given);
    std::string reason;
    for (const std::string_view form : {std::string_view(text), normalizeTenorView(text)}) {
        if (form.empty()) continue;
        try {
            (void)Period(std::string(form));
            return std::nullopt;
        } catch (const std::exception& e) {
            // The first failure is kept, so the message speaks of the text as given and not of the
            // form without its prefix.
            if (reason.empty()) reason = e.what();
        } catch (...) {
            if (reason.empty()) reason = "not a period";
        }
    }
    // Reached only when no form was read. The result then holds a value even if the reason is
    // empty, so callers must test for presence, not for content.
    return reason;
}

// The texts of a tenor list, each one a period; an absent member or one of another type is left
// to the builder's own reading.
std::vector<std::string> requireTenors(const Json& entry, const char* field, const std::string& shownField) {
    // Stays empty when the list is absent or not an array; requireMatrix takes that as "no names
    // known" and skips its count check.
    std::vector<std::string> texts;
    const Json* list = member(entry, field);
    if (list == nullptr || !list->is_array()) return texts;
    const std::size_t count = list->size();
    for (std::size_t i = 0; i < count; ++i) {
        const Json& value = (*list)[i];
        // Blank texts are refused here because tenorProblem skips empty forms and would have no
        // reason to give.
        if (!value.is_string() || trimText(value.get_ref<const std::string&>()).empty())
            refuse(shownField, badTenorText(i, count, value));
        const std::string& text = value.get_ref<const std::string&>();
        if (const std::optional<std::string> problem = tenorProblem(text))
            refuse(shownField,
                   "the tenor " + position(i, count) + " is " + shownValue(value) + ", not a tenor (" + *problem + ")");
        texts.push_back(trimText(text));
    }
    return texts;
}

// The labels of a list of quote labels or option types: texts with something besides blanks.
std::vector<std::string> requireTexts(const Json& entry, const char* field, const char* noun) {
    std::vector<std::string> texts;
    const Json* list = member(entry, field);
    if (list == nullptr || !list->is_array()) return texts;
    const std::size_t count = list->size();
    for (std::size_t i = 0; i < count; ++i) {
        const Json& value = (*list)[i];
        if (!value.is_string())
            refuse(field, std::string("the ") + noun + " " + position(i, count) + " is " +
                              (value.is_null() ? std::string("null") : shownValue(value) + ", not a text"));
        if (trimText(value.get_ref<const std::string&>()).empty())
            refuse(field, std::string("the ") + noun + " " + position(i, count) + " is " + shownValue(value) +
                              ", an empty text");
        // Stored as given, blanks included, whereas requireTenors stores the trimmed text.
        texts.push_back(value.get<std::string>());
    }
    return texts;
}

// Every element a number (a decimal text counts as its number); `label(i)` names element i.
template <class Label>
void requireNumbers(const Json& entry, const char* field, Label&& label) {
    const Json* list = member(entry, field);
    if (list == nullptr || !list->is_array()) return;
    // label is called only for a failing element, so no message text is built for good data. An
    // empty list passes.
    for (std::size_t i = 0; i < list->size(); ++i)
        if (!readQuoteNumber((*list)[i])) refuse(field, label(i, list->size(), (*list)[i]));
}

// Unlike the plain lists, a matrix that is present but not an array is refused, a null included.
// With 2 tenors and 3 labels it must have 2 rows of 3 numbers; a count is compared only when its
// names are known.
void requireMatrix(const Json& entry, const char* field, const std::vector<std::string>& tenors,
                   const std::vector<std::string>& labels) {
    const Json* rows = member(entry, field);
    if (rows == nullptr) return;
    if (!rows->is_array())
        refuse(field, shownValue(*rows) + " is not a list of rows (one per tenor, one number per quote label)");
    if (!tenors.empty() && rows->size() != tenors.size())
        refuse(field, std::to_string(rows->size()) + " rows for " + std::to_string(tenors.size()) + " Tenors");
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Json& row = (*rows)[i];
        // The fallback name serves only when no tenors were given, since otherwise the row count
        // has just been matched. The column name below works the same way.
        const std::string tenor = i < tenors.size() ? tenors[i] : "row " + std::to_string(i + 1);
        if (!row.is_array()) refuse(field, "the " + tenor + " row is " + shownValue(row) + ", not a list of numbers");
        if (!labels.empty() && row.size() != labels.size())
            refuse(field, "the " + tenor + " row has " + std::to_string(row.size()) + " numbers for " +
                              std::to_string(labels.size()) + " DeltaStrings");
        for (std::size_t j = 0; j < row.size(); ++j)
            if (!readQuoteNumber(row[j])) {
                const std::string label = j < labels.size() ? labels[j] : "column " + std::to_string(j + 1);
                refuse(field, badQuoteText(field, tenor + " " + label, row[j]));
            }
    }
}

// The expiries come first because the messages for types, strikes, premiums and volatilities quote
// them. The lengths of the lists are not compared with each other here.
void checkOptionQuotes(const Json& entry) {
    const Json* expiries = member(entry, "ExpiryDates");
    std::vector<std::string> dates;
    if (expiries != nullptr && expiries->is_array()) {
        const std::size_t count = expiries->size();
        for (std::size_t i = 0; i < count; ++i) {
            const Json& value = (*expiries)[i];
            const std::string where = "the expiry " + position(i, count) + " is ";
            if (!value.is_string())
                refuse("ExpiryDates",
                       where + (value.is_null() ? std::string("null") : shownValue(value) + ", not a date text"));
            const std::string text = trimText(value.get_ref<const std::string&>());
            bool read = false;
            try {
                // A text that parses to the default Date counts as unread, just as one that makes
                // the parser throw.
                read = !text.empty() && Date(toSlashedDate(text)) != Date();
            } catch (...) { // the date parser throws plain texts too
            }
            // Has to stay outside the try block, whose catch-all would swallow the exception that
            // refuse throws.
            if (!read) refuse("ExpiryDates", where + shownValue(value) + ", not a date");
            // Added only after passing, so dates[i] belongs to expiry i.
            dates.push_back(text);
        }
    }
    const Json* strikes = member(entry, "Strikes");
    // An option is named by its place, expiry and strike, as far as the lists give them.
    const auto option = [&](std::size_t i, std::size_t count) {
        std::string text = "the option " + position(i, count);
        std::string detail;
        if (i < dates.size()) detail = "expiry " + dates[i];
        // The strike is quoted only if it reads as a number, so a bad strike is not used to name
        // its own option. Without expiries, the second of 4 options with strike 105 becomes "the
        // option at position 2 of 4 (strike 105)".
        if (strikes != nullptr && strikes->is_array() && i < strikes->size() && readQuoteNumber((*strikes)[i]))
            detail += (detail.empty() ? "" : ", ") + std::string("strike ") + shownValue((*strikes)[i]);
        return detail.empty() ? text : text + " (" + detail + ")";
    };
    const Json* types = member(entry, "OptionTypes");
    if (types != nullptr && types->is_array())
        for (std::size_t i = 0; i < types->size(); ++i) {
            const Json& value = (*types)[i];
            bool read = value.is_string();
            // The parsed type is thrown away; only whether the parser throws matters.
            if (read) try {
                    (void)parseOptionType(value.get_ref<const std::string&>());
                } catch (const std::exception&) {
                    read = false;
                }
            if (!read)
                refuse("OptionTypes", option(i, types->size()) + " has the type " +
                                          (value.is_null() ? std::string("null") : shownValue(value)) +
                                          ", not Call or Put");
        }
    for (const char* field : {"Strikes", "Premiums", "ImpVols"}) {
        // The noun comes from the first letter of the field and anything but S or P becomes
        // "volatility", so another field in this list may need its own case.
        const char* noun = field[0] == 'S' ? "strike" : field[0] == 'P' ? "premium" : "volatility";
        requireNumbers(entry, field, [&](std::size_t i, std::size_t count, const Json& value) {
            return option(i, count) + " has the " + noun + " " +
                   (value.is_null() ? std::string("null") : shownValue(value) + ", not a number");
        });
    }
}

// A date member, when present, is a text the entry's date reader reads. The reference and settlement
// dates must be given; a spot or value date may be the empty text, which the builders read as the
// reference date.
void requireDates(const Json& entry) {
    // The flag tells whether an empty text is accepted. Both spellings of a key are checked when
    // both are present, even though a builder may read just one.
    static const std::pair<const char*, bool> keys[] = {{"ReferenceDate", false},  {"referenceDate", false},
                                                        {"SettlementDate", false}, {"SpotDate", true},
                                                        {"ValueDate", true},       {"valueDate", true}};
    for (const auto& [key, emptyMeansReference] : keys) {
        const Json* value = member(entry, key);
        if (value == nullptr) continue;
        if (!value->is_string())
            refuse(key,
                   value->is_null() ? std::string("the date is null") : shownValue(*value) + " is not a date text");
        const std::string& text = value->get_ref<const std::string&>();
        if (text.empty()) {
            if (emptyMeansReference) continue;
            refuse(key, "the date is an empty text");
        }
        bool read = false;
        try {
            // An empty optional and an exception both count as unread. The refusal follows after
            // the try block so that the catch-all cannot swallow it.
            read = readEntryDate(text).has_value();
        } catch (...) { // the date parser throws plain texts too
        }
        if (!read) refuse(key, shownValue(*value) + " is not a date");
    }
}

} // namespace

std::string badListElementText(std::string_view field, std::size_t i, std::size_t count, const Json& value) {
    // The tests run in order and whatever is left, such as "ZeroRates" or "ParYields", is called a
    // rate. For "DiscountFactors" with i = 0, count = 4 and the text "x", the result is: the
    // discount factor at position 1 of 4 is "x", not a number.
    const char* noun = field == "Times"                                 ? "time"
                       : field.find("Factor") != std::string_view::npos ? "discount factor"
                       : field.find("Vol") != std::string_view::npos    ? "volatility"
                                                                        : "rate";
    return std::string("the ") + noun + " " + position(i, count) + " is " +
           (value.is_null() ? std::string("null") : shownValue(value) + ", not a number");
}

void refuseBadEntryElements(RawCurveKind kind, const Json& entry) {
    // The two kinds left out also reach the default case below, so their entries pass without any
    // check here.
    if (kind != RawCurveKind::HistVol && kind != RawCurveKind::BondSpreadCurve) requireDates(entry);
    switch (kind) {
    case RawCurveKind::YieldCurve:
    case RawCurveKind::YieldCurve2:
    case RawCurveKind::FXForwardPointsCurve:
    case RawCurveKind::FXForwardPointsCurve2:
    case RawCurveKind::CreditCurve: (void)requireTenors(entry, "Tenors", "Tenors"); break;
    case RawCurveKind::SwapCurve: {
        const Json* blocks = member(entry, "CalibrationSet");
        if (blocks == nullptr || !blocks->is_object()) break;
        for (const auto& block : blocks->items())
            if (block.value().is_object())
                (void)requireTenors(block.value(), "Tenors", "Tenors' of the block '" + block.key());
        break;
    }
    case RawCurveKind::BondCurve:
        for (const char* field : {"Times", "ZeroRates", "DiscountFactors", "ParYields"})
            requireNumbers(entry, field, [field](std::size_t i, std::size_t count, const Json& value) {
                return badListElementText(field, i, count, value);
            });
        break;
    case RawCurveKind::ForwardCurve: {
        const Json* expiries = member(entry, "ExpiryDates");
        // An empty "ExpiryDates" list counts as absent, and the tenors then name the rates.
        const bool byDates = expiries != nullptr && expiries->is_array() && !expiries->empty();
        std::vector<std::string> labels;
        if (byDates) {
            // Passing an object that holds only the expiries reuses the date check without testing
            // any option lists the entry may carry. Once it returns, every element is known to be
            // a text, which the next line relies on.
            checkOptionQuotes(Json{{"ExpiryDates", *expiries}});
            for (const Json& value : *expiries) labels.push_back(trimText(value.get<std::string>()));
        } else {
            labels = requireTenors(entry, "Tenors", "Tenors");
        }
        requireNumbers(entry, "UnderlyingRates", [&labels](std::size_t i, std::size_t count, const Json& value) {
            // There may be more rates than labels, so the index is tested first: with 3 labels, a
            // null fourth rate of 4 reads "the rate at position 4 of 4 is null".
            return i < labels.size() ? badQuoteText("UnderlyingRates", labels[i], value)
                                     : badListElementText("UnderlyingRates", i, count, value);
        });
        break;
    }
    case RawCurveKind::FXVolSurface:
    case RawCurveKind::FXVolSurface2: {
        const std::vector<std::string> tenors = requireTenors(entry, "Tenors", "Tenors");
        const std::vector<std::string> labels = requireTexts(entry, "DeltaStrings", "quote label");
        // FXVolSurface has only "Volatilities" checked and FXVolSurface2 only the bid and ask
        // matrices; the first letter of the field separates them.
        for (const char* field : {"Volatilities", "BidVolatilities", "AskVolatilities"})
            if (kind == RawCurveKind::FXVolSurface ? field[0] == 'V' : field[0] != 'V')
                requireMatrix(entry, field, tenors, labels);
        break;
    }
    case RawCurveKind::VolSurface:
    case RawCurveKind::LocalVol: checkOptionQuotes(entry); break;
    default: break;
    }
}

} // namespace kez::raw
