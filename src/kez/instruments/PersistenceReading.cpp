/*
 * Turns the texts of flat key maps and property trees into numbers, dates, periods and flags, and
 * writes texts and flags back into trees. A flat read goes from findEntry through firstText to a
 * converter, which gets the key only to name it in a failure. A tree read goes through exact and
 * child to treeText; numbers and flags then pass through treeValue, while dates join the flat
 * converters. The functions keep no state, and the references and pointers they return point into
 * the caller's map, list or tree.
 */
#include "kez/instruments/PersistenceReading.hpp"

#include <boost/lexical_cast.hpp>

#include <exception>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/persistence/PtreeConversions.hpp"
#include "kez/persistence/ValueEncoding.hpp"

namespace kez {
namespace persistence_reading {

namespace {

// The message of whatever a date, period or day-counter constructor throws.
std::string describeCurrent() {
    // The bare throw raises the exception being handled again so that its type picks the handler;
    // with none being handled it would end the program. Error is tried first so that message()
    // supplies the text. A type outside these four leaves the function as it came.
    try {
        throw;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return text ? text : "";
    } catch (const std::string& text) {
        return text;
    }
}

template <typename F>
auto treeValue(const ptree& tree, const std::string& name, F read) {
    // Fetched outside the try, so a missing child's ptree_bad_path passes through unchanged and
    // the text is at hand as the data of the new ptree_bad_data.
    const std::string& text = treeText(tree, name);
    try {
        return read(text);
    } catch (const boost::property_tree::ptree_bad_data& e) {
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + name + ")", text);
    }
}

} // namespace

std::string currentFailureText() {
    // Covers what describeCurrent lets through: a thrown int, for instance, yields the fixed text.
    try {
        return describeCurrent();
    } catch (...) {
        return "unknown failure";
    }
}

// Works only inside a catch block, since currentFailureText raises the current exception again to
// read it.
void failUnreadable(const std::string& key, const std::string& text) {
    KEZ_FAIL("Entry ", key, ": \"", text, "\" can not be read: ", currentFailureText());
}

void failUnprintable(const std::string& text) { KEZ_FAIL(text); }

void requireValidMember(bool valid, const std::string& key) {
    if (!valid)
        KEZ_FAIL("Entry ", key, " is required: the document does not hold it and the object read into has no "
                 "valid value for it");
}

// Paths split at "." by default; with '\0' as separator a name such as "a.b" stays one key and
// does not descend to b below a.
ptree::path_type exact(const std::string& name) { return ptree::path_type(name, '\0'); }

// Null means absent, while a key with an empty list gives a non-null pointer. The readFlat
// functions turn the first into false and leave the second to firstText, which throws.
const std::vector<std::string>* findEntry(const FlatMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Later texts are ignored: {"5", "7"} gives "5".
const std::string& firstText(const std::vector<std::string>& list, const std::string& key) {
    if (list.empty()) throw std::out_of_range("invalid vector subscript (" + key + ")");
    return list.front();
}

double flatNumber(const std::string& text, const std::string& key) {
    try {
        return TextToNumber(text);
    } catch (const boost::bad_lexical_cast&) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a number");
    }
}

std::int32_t flatInteger(const std::string& text, const std::string& key) {
    try {
        return TextToInteger(text);
    } catch (const boost::bad_lexical_cast&) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a whole number");
    }
}

// An empty list gives an empty vector here, where the single-value readers throw. One bad text
// abandons the whole result.
std::vector<double> flatNumbers(const std::vector<std::string>& list, const std::string& key) {
    std::vector<double> values;
    values.reserve(list.size());
    for (const auto& text : list) values.push_back(flatNumber(text, key));
    return values;
}

// The conversion takes the list as a whole, so a failure names the key but not the element. A
// failed cast gets a fixed text, whereas invalid_argument keeps its own.
std::vector<std::vector<double>> flatMatrix(const std::vector<std::string>& list, const std::string& key) {
    try {
        return FlatListToMatrix(list);
    } catch (const boost::bad_lexical_cast&) {
        KEZ_FAIL("Entry ", key, ": a matrix element is not a number");
    } catch (const std::invalid_argument& e) {
        KEZ_FAIL("Entry ", key, ": ", e.what());
    }
}

Date flatDate(const std::string& text, const std::string& key) {
    try {
        return Date(text);
    } catch (...) {
        // An exception type that describeCurrent has no handler for leaves from here as itself, in
        // place of this Error. The same holds for readDayCounter and readPeriod.
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a date: ", describeCurrent());
    }
}

std::vector<Date> flatDates(const std::vector<std::string>& list, const std::string& key) {
    std::vector<Date> dates;
    dates.reserve(list.size());
    for (const auto& text : list) dates.push_back(flatDate(text, key));
    return dates;
}

DayCounter readDayCounter(const std::string& text, const std::string& key) {
    try {
        return DayCounter(text);
    } catch (...) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a day count: ", describeCurrent());
    }
}

Period readPeriod(const std::string& text, const std::string& key) {
    try {
        return Period(text);
    } catch (...) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a period: ", describeCurrent());
    }
}

// The assignment comes after the conversion, so a throw leaves value as it was, just as a missing
// key does. The other readFlat functions follow the same order.
bool readFlatNumber(const FlatMap& map, const std::string& key, double& value) {
    const auto* list = findEntry(map, key);
    if (!list) return false;
    value = flatNumber(firstText(*list, key), key);
    return true;
}

bool readFlatInteger(const FlatMap& map, const std::string& key, int& value) {
    const auto* list = findEntry(map, key);
    if (!list) return false;
    value = flatInteger(firstText(*list, key), key);
    return true;
}

bool readFlatText(const FlatMap& map, const std::string& key, std::string& value) {
    const auto* list = findEntry(map, key);
    if (!list) return false;
    value = firstText(*list, key);
    return true;
}

// The result tells whether the key is present, value what it says. Only the exact text "Y" sets
// value to true; "y" or "true" sets it to false and still returns true.
bool readFlatFlag(const FlatMap& map, const std::string& key, bool& value) {
    const auto* list = findEntry(map, key);
    if (!list) return false;
    value = firstText(*list, key) == "Y";
    return true;
}

bool readFlatDate(const FlatMap& map, const std::string& key, Date& value) {
    const auto* list = findEntry(map, key);
    if (!list) return false;
    value = flatDate(firstText(*list, key), key);
    return true;
}

const ptree& child(const ptree& tree, const std::string& name) { return tree.get_child(exact(name)); }

const std::string& treeText(const ptree& tree, const std::string& name) { return child(tree, name).data(); }

double treeNumber(const ptree& tree, const std::string& name) {
    return treeValue(tree, name, [](const std::string& t) { return ReadTreeNumber(t); });
}

std::int32_t treeInteger(const ptree& tree, const std::string& name) {
    return treeValue(tree, name, [](const std::string& t) { return ReadTreeInteger(t); });
}

bool treeFlag(const ptree& tree, const std::string& name) {
    return treeValue(tree, name, [](const std::string& t) { return ReadTreeBoolean(t); });
}

// A missing child raises ptree_bad_path as for numbers, but an unreadable text raises Error from
// flatDate, not ptree_bad_data.
Date treeDate(const ptree& tree, const std::string& name) { return flatDate(treeText(tree, name), name); }

const std::string& ownLabel(const ptree& tree) {
    const std::string* label = nullptr;
    // Each match overwrites the pointer, so children "A" then "B" under m_label give "B". With no
    // match, the treeText call below raises the usual ptree_bad_path.
    for (const auto& entry : tree)
        if (entry.first == "m_label") label = &entry.second.data();
    if (!label) return treeText(tree, "m_label");
    return *label;
}

ptree textVectorNode(const std::vector<std::string>& texts) {
    ptree node;
    for (std::size_t i = 0; i < texts.size(); ++i) AppendElement(node, i, texts[i]);
    return node;
}

// Expects the list node itself, unlike treeDate, which looks up the child; name serves only the
// failure message.
std::vector<Date> treeDates(const ptree& node, const std::string& name) {
    return flatDates(PtreeToVector<std::string>(node), name);
}

void appendText(ptree& tree, const std::string& name, const std::string& text) {
    tree.push_back(ptree::value_type(name, ptree()))->second.data() = text;
}

void putText(ptree& tree, const std::string& name, const std::string& text) {
    // As put on a one-name path: the first child of that name takes the text, else one is added.
    const auto found = tree.find(name);
    // find compares whole keys rather than paths, so a "." in the name needs no exact() here.
    if (found != tree.not_found())
        found->second.data() = text;
    else
        tree.push_back(ptree::value_type(name, ptree()))->second.data() = text;
}

// The tree spelling differs from the "Y" that readFlatFlag compares with.
void putFlag(ptree& tree, const std::string& name, bool value) { putText(tree, name, value ? "true" : "false"); }

} // namespace persistence_reading
} // namespace kez
