// The two persistence forms of the overnight-rate curve: its yield-curve part, its bootstrapped
// part, then its own members (the dependent curves and the calendar as member objects, its
// settings, and its two caches keyed by times).
//
// A dependent curve that the curve plays itself is never written (it would write the curve
// inside itself without end); reading points it back at the curve, as the copy constructor does.
// A curve read back is not solved again.
//
// Readers read every part aside (the yield-curve and bootstrapped parts through CurvePartsRead)
// and check it before the curve takes any of it, so a failed load leaves the curve as it was. A
// role the curve is not marked to play needs a curve of its own. Stored cache entries must be
// whole days from the reference date, discount factors positive, and compounding structures run
// forward, start from the curve's own next pillar and step over exactly their days; the flat form
// adds them to the curve's own entries only while those still hold (same pillars, calendar and
// day count), else to empty caches.

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/CurvePartsReading.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/persistence/Persistence.hpp"

// Writes the curve as a flat map of text lists or as a property tree, and reads either back. Both
// writers take the caches through DiscountFactorMap and DiscountFactorCompoundingMap, which turn
// day-numbered entries into tables keyed by times. Both readers fill a ReadState and end in
// takeRead, which checks it, merges the stored cache entries into a private DayCaches and then
// replaces the members. Live caches are copied out under a shared lock of m_cacheMutex and swapped
// under an exclusive one. A reader commits its LoadScope only after takeRead has returned.
KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightRateCurve", kez::OvernightRateCurve)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

// --- The caches in their stored shapes -------------------------------------------------------

OvernightRateCurve::DiscountFactorTable OvernightRateCurve::DiscountFactorMap() const {
    // A shared lock lets several threads copy the caches out at once while the swaps in the merge
    // methods and takeRead are kept out. The table returned is a copy, so the caller works on it
    // without the lock.
    const std::shared_lock<std::shared_mutex> lock(m_cacheMutex);
    DiscountFactorTable table;
    for (const auto& [start, row] : m_caches.dfByStart) {
        // Cache keys are day serial numbers. They go out as times, and storedDay turns those back
        // into dates when the table is read.
        auto& out = table[timeOf(Date(start))];
        for (const auto& [end, value] : row) out[timeOf(Date(end))] = value;
    }
    return table;
}

// Each structure becomes a list of vectors. The first holds one number, the index of the first
// pillar after the start, and each later one belongs to a segment: its element k is the number of
// steps that are k days long. A segment {0, 3, 0, 1} is three one-day steps and one three-day
// step, six days in all.
OvernightRateCurve::CompoundingTable OvernightRateCurve::DiscountFactorCompoundingMap() const {
    const std::shared_lock<std::shared_mutex> lock(m_cacheMutex);
    CompoundingTable table;
    for (const auto& [start, row] : m_caches.compoundingByStart) {
        const Date a(start);
        // Finds the first pillar strictly after the start, so m_dates must be in ascending order.
        // With pillars on days 10, 20 and 30, a start on day 10 gives index 1, and a start on day
        // 30 gives 3, the size, which is written as -1. mergeCompounding repeats this search to
        // check the stored number, so the two must change together.
        const auto first = std::upper_bound(m_dates.begin(), m_dates.end(), a) - m_dates.begin();
        auto& out = table[timeOf(a)];
        for (const auto& [end, structure] : row) {
            std::vector<std::vector<double>> vectors;
            vectors.push_back({first == static_cast<std::ptrdiff_t>(m_dates.size()) ? -1.0 : static_cast<double>(first)});
            // Just the step counts of a segment are written. Its pillar follows from its position
            // in the list, and whether the end is a business day is asked of the calendar again,
            // so mergeCompounding restores both itself.
            for (const Segment& segment : structure->segments)
                vectors.emplace_back(segment.count.begin(), segment.count.end());
            out[timeOf(Date(end))] = std::move(vectors);
        }
    }
    return table;
}

namespace {

// Errors from the two merge helpers carry these names even when the merge runs as part of a load
// through takeRead.
const char* const kMergeDiscountFactors = "kez::OvernightRateCurve::MergeDiscountFactorMap";
const char* const kMergeCompounding = "kez::OvernightRateCurve::MergeDiscountFactorCompoundingMap";

// The date a stored time stands for: times are whole days / 365 from the reference date.
Date storedDay(const char* where, const Date& reference, double t, const char* what) {
    // A time written for day 7 is 7/365, and multiplying by 365 may give a value a hair away from
    // 7. The tolerance of a millionth of a day absorbs that rounding, while a time such as 0.5
    // (182.5 days) is refused.
    const double days = 365.0 * t;
    // The size test is written as a negated comparison so that NaN fails it too. It also bounds
    // the value before llround turns it into an integer.
    if (!(std::fabs(days) < 1e6) || std::fabs(days - std::nearbyint(days)) > 1e-6)
        KEZ_FAIL_IN(where, "The ", what, " time ", t, " is not a whole number of days from the reference date");
    return reference + static_cast<std::int64_t>(std::llround(days));
}

} // namespace

// Adds the table to the given caches and overwrites entries for the same pair of days. It throws
// at the first bad entry with the earlier ones already added, so callers pass a private copy and
// swap it in only after the call has returned.
void OvernightRateCurve::mergeDiscountFactors(DayCaches& into, const DiscountFactorTable& table,
                                              const Date& reference) {
    for (const auto& [t1, row] : table) {
        const Date a = storedDay(kMergeDiscountFactors, reference, t1, "start");
        for (const auto& [t2, value] : row) {
            const Date b = storedDay(kMergeDiscountFactors, reference, t2, "end");
            // Only equal days are refused here; a start later than its end passes, unlike in
            // mergeCompounding. The value test covers NaN and infinity as well as zero and
            // negative numbers.
            if (a == b || !std::isfinite(value) || !(value > 0.0))
                KEZ_FAIL_IN(kMergeDiscountFactors, "The discount factor from ", a.ToISOString(), " to ",
                            b.ToISOString(), " is ", value, "; a stored discount factor is positive and spans days");
            // At the limit both maps are emptied together, so that they go on holding the same
            // pairs. A table longer than the limit therefore leaves just the entries that came
            // after the last emptying.
            if (into.dfExact.size() >= kCacheLimit) {
                into.dfExact.clear();
                into.dfByStart.clear();
            }
            // The same value is stored twice: under one key packed from both days, and by start
            // and then end, which is the form DiscountFactorMap writes from.
            into.dfExact[dayKey(a.SerialNumber(), b.SerialNumber())] = value;
            into.dfByStart[a.SerialNumber()][b.SerialNumber()] = value;
        }
    }
}

// Rebuilds structures from their stored vectors and checks each against the given pillars and
// calendar. These are parameters, not members, because takeRead calls this with the values just
// read, before the curve holds them. As with the discount factors, a failure leaves the target
// partly filled.
void OvernightRateCurve::mergeCompounding(DayCaches& into, const CompoundingTable& table, const Date& reference,
                                          const std::vector<Date>& dates, const Calendar& calendar) {
    const auto whole = [](double v, const char* what) {
        // NaN fails the first comparison and is refused. The upper bound of 1e9 keeps the cast
        // below within a 32-bit integer, whose largest value is 2147483647.
        if (!(v >= 0.0 && v <= 1e9) || v != std::floor(v))
            KEZ_FAIL_IN(kMergeCompounding, "A compounding structure holds ", what, " ", v,
                        ", which is not a whole number of steps");
        return static_cast<std::int32_t>(v);
    };
    for (const auto& [t1, row] : table) {
        const Date a = storedDay(kMergeCompounding, reference, t1, "start");
        const std::size_t firstAfter =
            static_cast<std::size_t>(std::upper_bound(dates.begin(), dates.end(), a) - dates.begin());
        // The stored index must equal the one these pillars give. A structure computed on other
        // pillars is thus refused when its index differs, instead of being placed on the wrong
        // pillars.
        const double expectedFirst = firstAfter == dates.size() ? -1.0 : static_cast<double>(firstAfter);
        for (const auto& [t2, vectors] : row) {
            const Date b = storedDay(kMergeCompounding, reference, t2, "end");
            const std::string interval = a.ToISOString() + " to " + b.ToISOString();
            // Every structure is walked forward from its start; one that does not end after it
            // would send a query round in circles.
            if (!(a < b)) KEZ_FAIL_IN(kMergeCompounding, "The compounding structure from ", interval, " ends before it starts");
            // The shortest valid structure has two vectors: the pillar index and one segment. The
            // sizes are tested first, so that reading vectors[0][0] is within bounds.
            if (vectors.size() < 2 || vectors[0].size() != 1 || vectors[0][0] != expectedFirst)
                KEZ_FAIL_IN(kMergeCompounding, "The compounding structure from ", interval,
                            " does not start with the index of the curve's first pillar after its start (",
                            expectedFirst, ") and its steps");
            Structure structure;
            std::int64_t days = 0;
            for (std::size_t j = 1; j < vectors.size(); ++j) {
                Segment segment;
                // The first segment runs from the start date and gets no pillar here. Each later
                // one begins at the next pillar: with firstAfter 4, vectors[2] belongs to pillar 4
                // and vectors[3] to pillar 5.
                if (j > 1) {
                    const std::size_t pillar = firstAfter + j - 2;
                    // A pillar that falls on the end day opens no segment, since nothing is left
                    // to step over after it. The index test comes first because a start beyond the
                    // last pillar has firstAfter equal to the size.
                    if (pillar >= dates.size() || !(dates[pillar] < b))
                        KEZ_FAIL_IN(kMergeCompounding, "The compounding structure from ", interval, " has ",
                                    vectors.size() - 1, " segments: more than the curve's pillars within it allow");
                    segment.pillar = static_cast<int>(pillar);
                }
                for (std::size_t k = 0; k < vectors[j].size(); ++k) {
                    const std::int32_t count = whole(vectors[j][k], "a step count");
                    // The position k is the step length in days, so position 0 would count steps
                    // that go nowhere. The slot still exists and must hold 0.
                    if (k == 0 && count != 0)
                        KEZ_FAIL_IN(kMergeCompounding, "The compounding structure from ", interval,
                                    " counts steps of no days");
                    // Sums step length times count over all segments: {0, 4, 0, 1} adds 4 x 1 and
                    // 1 x 3, seven days.
                    days += static_cast<std::int64_t>(k) * count;
                    // Counts are never negative, so a sum past the interval cannot come back to
                    // it. Stopping here keeps the sum small and leaves the error to the comparison
                    // after the loop.
                    if (days > static_cast<std::int64_t>(b - a)) break;
                    segment.count.push_back(count);
                }
                structure.segments.push_back(std::move(segment));
            }
            if (days != static_cast<std::int64_t>(b - a))
                KEZ_FAIL_IN(kMergeCompounding, "The steps of the compounding structure from ", interval,
                            " do not add up to its ", b - a, " days");
            // Not part of the stored form, so it is worked out from the calendar that goes with
            // these structures.
            structure.endsOnBusinessDay = calendar.IsBusinessDay(b);
            const std::uint64_t key = dayKey(a.SerialNumber(), b.SerialNumber());
            // Removes a structure already held for this pair of days, so that the stored one takes
            // its place.
            into.compounding.erase(key);
            into.keepStructure(key, std::move(structure));
        }
    }
}

// The entries are checked and merged in a copy, and the exclusive lock is held just for the swap.
// A bad table thus throws before the live caches are touched. The lock is declared after the copy
// and so released before it: the old caches are freed with the lock already open.
void OvernightRateCurve::MergeDiscountFactorMap(const DiscountFactorTable& table) {
    DayCaches caches = copyOfCaches();
    mergeDiscountFactors(caches, table, m_referenceDate);
    const std::unique_lock<std::shared_mutex> lock(m_cacheMutex);
    m_caches.swap(caches);
}

// Works like MergeDiscountFactorMap, but checks against the curve's present pillars and calendar.
// The calendar is dereferenced without a test, so it must be set before this is called.
void OvernightRateCurve::MergeDiscountFactorCompoundingMap(const CompoundingTable& table) {
    DayCaches caches = copyOfCaches();
    mergeCompounding(caches, table, m_referenceDate, m_dates, *m_businessDayCalendarPtr);
    const std::unique_lock<std::shared_mutex> lock(m_cacheMutex);
    m_caches.swap(caches);
}

namespace {

// The dependent curves: member, flat suffix, tree name, role.
struct Role {
    // A pointer to member lets the readers and writers treat the four dependent curves in one loop
    // instead of four copies of the same code.
    YieldCurvePtr OvernightRateCurve::*member;
    const char* suffix;
    const char* name;
    std::size_t role;
};
// The role number indexes m_isCurveBootstrapped, ReadState::curves and the roleKeys lists of both
// readers, so renumbering a role means changing those too. kTreeOrder instead picks entries by
// their position in this array.
constexpr Role kRoles[] = {{&OvernightRateCurve::m_estimationCurve1, "_e1", "m_estimationCurve1", 0},
                           {&OvernightRateCurve::m_discountingCurve1, "_d1", "m_discountingCurve1", 1},
                           {&OvernightRateCurve::m_estimationCurve2, "_e2", "m_estimationCurve2", 2},
                           {&OvernightRateCurve::m_discountingCurve2, "_d2", "m_discountingCurve2", 3}};
// The tree writes them in this order.
constexpr std::size_t kTreeOrder[] = {0, 2, 1, 3};

// A flag list too short to cover the role counts as not playing it, so the dependent curve is then
// written out.
bool playsItself(const OvernightRateCurve& c, std::size_t role) {
    return role < c.m_isCurveBootstrapped.size() && c.m_isCurveBootstrapped[role];
}

// --- Flat lists of the three maps ---

std::vector<std::string> overridesToList(const OvernightRateCurve::OverrideMap& map) {
    // Lays each entry out as its key, the number of values and the values. An entry 0.5 with
    // values 1 and 2 gives the four texts for 0.5, 2, 1, 2. An empty map gives an empty list.
    std::vector<std::string> out;
    for (const auto& [key, values] : map) {
        out.push_back(NumberToText(key));
        out.push_back(IntegerToText(static_cast<std::int32_t>(values.size())));
        for (const double v : values) out.push_back(NumberToText(v));
    }
    return out;
}

// Each start time is followed by the number of its pairs and then by end time and value in turn.
// The count is of pairs, so a count of 2 is followed by four texts.
std::vector<std::string> dfTableToList(const OvernightRateCurve::DiscountFactorTable& table) {
    std::vector<std::string> out;
    for (const auto& [t1, row] : table) {
        out.push_back(NumberToText(t1));
        out.push_back(IntegerToText(static_cast<std::int32_t>(row.size())));
        for (const auto& [t2, value] : row) {
            out.push_back(NumberToText(t2));
            out.push_back(NumberToText(value));
        }
    }
    return out;
}

// Nests three counts: end times per start, vectors per end time, and numbers per vector. A single
// structure with first pillar 3 and one segment {0, 5} comes out as t1, 1, t2, 2, 1, 3, 2, 0, 5.
std::vector<std::string> compoundingToList(const OvernightRateCurve::CompoundingTable& table) {
    std::vector<std::string> out;
    for (const auto& [t1, row] : table) {
        out.push_back(NumberToText(t1));
        out.push_back(IntegerToText(static_cast<std::int32_t>(row.size())));
        for (const auto& [t2, vectors] : row) {
            out.push_back(NumberToText(t2));
            out.push_back(IntegerToText(static_cast<std::int32_t>(vectors.size())));
            for (const auto& v : vectors) {
                out.push_back(IntegerToText(static_cast<std::int32_t>(v.size())));
                for (const double x : v) out.push_back(NumberToText(x));
            }
        }
    }
    return out;
}

// Reads a flattened list in order; running out of texts raises naming the key.
class ListReader {
public:
    // Keeps a reference to the texts, not a copy, so the list must outlive the reader. The key is
    // copied and serves the error messages.
    ListReader(const std::vector<std::string>& texts, std::string key) : m_texts(texts), m_key(std::move(key)) {}
    bool done() const { return m_next >= m_texts.size(); }
    double number() { return flatNumber(next(), m_key); }
    // Checks a count before the callers size a vector with it, so a corrupt number raises an error
    // instead of asking for a huge allocation. With three texts left a count of 3 passes and 4 is
    // refused; 0 is valid.
    std::size_t count() {
        const std::int32_t n = flatInteger(next(), m_key);
        // Each counted entry takes at least one further text.
        if (n < 0 || static_cast<std::size_t>(n) > m_texts.size() - m_next)
            KEZ_FAIL("Entry ", m_key, ": the count ", n, " does not fit the texts that follow");
        return static_cast<std::size_t>(n);
    }

private:
    const std::string& next() {
        if (m_next >= m_texts.size())
            throw std::out_of_range("invalid vector subscript (" + m_key + ": the list ends too early)");
        return m_texts[m_next++];
    }
    const std::vector<std::string>& m_texts;
    std::string m_key;
    std::size_t m_next = 0;
};

// Adds to the map it is given: a key already there gets the new values and other keys stay.
// fromMap passes in a copy of the curve's own overrides, so the flat form updates them, while the
// tree form replaces them.
void readOverrides(const std::vector<std::string>& texts, const std::string& key, OvernightRateCurve::OverrideMap& map) {
    ListReader in(texts, key);
    while (!in.done()) {
        const double t = in.number();
        std::vector<double> values(in.count());
        for (double& v : values) v = in.number();
        map[t] = std::move(values);
    }
}

OvernightRateCurve::DiscountFactorTable readDfTable(const std::vector<std::string>& texts, const std::string& key) {
    OvernightRateCurve::DiscountFactorTable table;
    ListReader in(texts, key);
    while (!in.done()) {
        // A start time that appears twice in the list adds to the same row, whereas ptreeToDfTable
        // lets the later row replace the earlier one.
        auto& row = table[in.number()];
        for (std::size_t n = in.count(); n > 0; --n) {
            // The end time needs a statement of its own. In row[in.number()] = in.number() the
            // right side is evaluated first, which would swap time and value.
            const double t2 = in.number();
            row[t2] = in.number();
        }
    }
    return table;
}

OvernightRateCurve::CompoundingTable readCompoundingTable(const std::vector<std::string>& texts, const std::string& key) {
    OvernightRateCurve::CompoundingTable table;
    ListReader in(texts, key);
    while (!in.done()) {
        auto& row = table[in.number()];
        for (std::size_t n = in.count(); n > 0; --n) {
            const double t2 = in.number();
            std::vector<std::vector<double>> vectors(in.count());
            // Each vector has its own count in front of its numbers. A count of 0 is readable and
            // gives an empty vector; mergeCompounding later refuses that for the first vector and
            // accepts it for a segment without steps.
            for (auto& v : vectors) {
                v.resize(in.count());
                for (double& x : v) x = in.number();
            }
            row[t2] = std::move(vectors);
        }
    }
    return table;
}

// The integers are values of InterpolationMethod and are written by name, so stored curves do not
// depend on how the enumeration is numbered.
std::vector<std::string> methodsToTexts(const std::vector<int>& methods) {
    std::vector<std::string> out;
    for (const int m : methods) out.push_back(InterpolationMethodToString(static_cast<InterpolationMethod>(m)));
    return out;
}

std::vector<int> textsToMethods(const std::vector<std::string>& texts) {
    std::vector<int> out;
    for (const auto& t : texts) out.push_back(static_cast<int>(stringToInterpolationMethod(t)));
    return out;
}

// --- Tree nodes of the three maps ---

double nameAsNumber(const std::string& name) { return boost::lexical_cast<double>(name); }

// Appends a child and hands it the node without copying it (the property tree of this Boost has
// no move construction, and a pushed node is copied twice).
ptree& adoptCurveNode(ptree& tree, const std::string& name, ptree& node) {
    ptree& child = tree.push_back(ptree::value_type(name, ptree()))->second;
    // Leaves the caller's node empty. Callers therefore hand over a named local or a node they are
    // finished with, and must use the returned child if they need the content again.
    child.swap(node);
    return child;
}

// push_back takes the name as it stands. The tree's put would treat it as a path and split a time
// such as 0.5 at the dot into two nested nodes. The returned reference stays valid while more
// siblings are added.
ptree& addChild(ptree& tree, const std::string& name) {
    return tree.push_back(ptree::value_type(name, ptree()))->second;
}

// The array form of a vector (children "0", "1", ... holding number texts), built in place.
void fillNumberArray(ptree& node, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        node.push_back(ptree::value_type(std::to_string(i), ptree()))->second.data() = NumberToText(values[i]);
}

// Caches hold thousands of numbers: plain number texts are read directly, anything else by the
// tree's own conversion.
double curveTreeValue(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The number must use up the whole text. Trailing characters, an empty text, infinities, NaN
    // and values out of range all fall through to ReadTreeNumber, which decides whether they are
    // acceptable.
    if (ec == std::errc() && ptr == end && std::isfinite(value) && !text.empty() && text[0] != '+') return value;
    return ReadTreeNumber(text);
}

// Children named "0", "1", ... in order are read directly; any other naming is placed by the
// general array reader.
std::vector<double> readNumberArray(const ptree& node) {
    std::vector<double> values;
    values.reserve(node.size());
    for (const auto& child : node) {
        // At the first name out of sequence the values gathered so far are dropped and the whole
        // node is read again. Children "0", "2" match at the first and fall back at the second,
        // where "1" was expected. An empty node gives an empty vector.
        if (child.first != std::to_string(values.size())) return PtreeToVector<double>(node);
        values.push_back(curveTreeValue(child.second.data()));
    }
    return values;
}

void addOverrides(ptree& tree, const std::string& name, const OvernightRateCurve::OverrideMap& map) {
    ptree& node = addChild(tree, name);
    for (const auto& [key, values] : map) {
        ptree vector = VectorToPtree(values);
        adoptCurveNode(node, NumberToText(key), vector);
    }
}

// Builds a new map, so what it returns holds just the tree's entries. If two names read as the
// same number, the later child wins.
OvernightRateCurve::OverrideMap ptreeToOverrides(const ptree& node) {
    OvernightRateCurve::OverrideMap map;
    for (const auto& child : node) map[nameAsNumber(child.first)] = PtreeToVector<double>(child.second);
    return map;
}

void addDfTable(ptree& tree, const std::string& name, const OvernightRateCurve::DiscountFactorTable& table) {
    ptree& node = addChild(tree, name);
    for (const auto& [t1, row] : table) {
        ptree& inner = addChild(node, NumberToText(t1));
        for (const auto& [t2, value] : row)
            inner.push_back(ptree::value_type(NumberToText(t2), ptree()))->second.data() = NumberToText(value);
    }
}

OvernightRateCurve::DiscountFactorTable ptreeToDfTable(const ptree& node) {
    OvernightRateCurve::DiscountFactorTable table;
    for (const auto& child : node) {
        std::map<double, double> row;
        // Names are compared as numbers here, not as texts, so two spellings of one time end up in
        // a single entry.
        for (const auto& grandchild : child.second) row[nameAsNumber(grandchild.first)] = curveTreeValue(grandchild.second.data());
        table[nameAsNumber(child.first)] = std::move(row);
    }
    return table;
}

void addCompounding(ptree& tree, const std::string& name, const OvernightRateCurve::CompoundingTable& table) {
    ptree& node = addChild(tree, name);
    for (const auto& [t1, row] : table) {
        ptree& inner = addChild(node, NumberToText(t1));
        for (const auto& [t2, vectors] : row) {
            // The matrix form: one unnamed child per vector, each an array.
            ptree& matrix = addChild(inner, NumberToText(t2));
            for (const auto& vector : vectors) fillNumberArray(addChild(matrix, ""), vector);
        }
    }
}

OvernightRateCurve::CompoundingTable ptreeToCompounding(const ptree& node) {
    OvernightRateCurve::CompoundingTable table;
    for (const auto& child : node) {
        std::map<double, std::vector<std::vector<double>>> row;
        for (const auto& grandchild : child.second) {
            std::vector<std::vector<double>> vectors;
            // The names of the vectors are ignored, since the writer leaves them empty; their
            // order alone tells the pillar index from the segments. The numbers inside each vector
            // do go by name.
            for (const auto& vector : grandchild.second) vectors.push_back(readNumberArray(vector.second));
            row[nameAsNumber(grandchild.first)] = std::move(vectors);
        }
        table[nameAsNumber(child.first)] = std::move(row);
    }
    return table;
}

// A fresh curve of the class that the swap-pricing curve of the role has, so that a member read
// inline comes back as what it was written as; a default yield curve otherwise.
YieldCurvePtr slotFor(const std::vector<YieldCurvePtr>& pricing, std::size_t role, const YieldCurvePtr& current) {
    // Used by the flat reader, which must offer an object of the right class before loading into
    // it. If the present curve already has the class of the pricing curve it is offered itself; if
    // it is missing or of another class, a new object is created.
    if (role < pricing.size() && pricing[role]) {
        if (!current || typeid(*current) != pricing[role]->GetTypeInfo())
            return boost::dynamic_pointer_cast<YieldCurve>(createPersistentObject(pricing[role]->GetTypeInfo()));
    }
    return current ? current : boost::make_shared<YieldCurve>();
}

// Follows the same rule for short lists as playsItself, but looks at the flags just read, since
// the curve still holds its former ones while loading.
bool playsRole(const std::vector<bool>& played, std::size_t role) { return role < played.size() && played[role]; }

} // namespace

// --- Taking over what a reader read ------------------------------------------------------------

struct OvernightRateCurve::ReadState {
    // Indexed by role number. An empty entry is refused by takeRead unless the curve plays that
    // role itself; for a played role the entry is only passing, as pointAtSelf runs after it has
    // been stored.
    YieldCurvePtr curves[4];
    // The names under which the document should have held the four curves, in role order. They
    // differ between the two forms and are used just in the error message.
    std::vector<std::string> roleKeys;
    boost::shared_ptr<Calendar> calendar;
    double fx = 0.0, weight = 0.0, tolerance = 0.0;
    int method = 0, lag = 0, n = 0, extra = 0;
    Date switchDate, switchBack;
    kez::DayCounter dayCount;
    std::string currency;
    bool overridesExist = false, fast = false, fromFixings = false, defaultWeight = false, doNotSolve = false;
    std::vector<double> fixingValues;
    std::vector<Date> inputMeetings, fixingDates, meetings, switchDates;
    std::vector<int> methods;
    OverrideMap overrides;
    DiscountFactorTable discountFactors;
    CompoundingTable compounding;
    // Says whether stored cache entries may be added to the curve's own. The flat reader sets it
    // and the tree reader clears it; takeRead still has its own conditions on top.
    bool keepCaches = false;
};

// The common end of both readers. It checks the roles and calendar, works out all derived values
// and merges the caches aside, and only then assigns the members. A new check or a computation
// that may throw belongs above the call of apply.
void OvernightRateCurve::takeRead(CurvePartsRead&& parts, ReadState& read) {
    static const char* const kWhere = "kez::OvernightRateCurve::Load";
    // Everything that can fail comes first: the curve changes only after it.
    std::vector<bool> played = parts.rolesPlayed();
    // Brings the flags to exactly four, with missing ones as not played, so the indexing below is
    // within bounds.
    played.resize(4, false);
    for (std::size_t role = 0; role < 4; ++role) {
        if (played[role]) continue;
        const YieldCurvePtr& curve = read.curves[role];
        // A role the curve does not play needs a curve of its own: the curve itself there would be
        // written inside itself without end.
        if (!curve || curve.get() == static_cast<const YieldCurve*>(this))
            KEZ_FAIL_IN(kWhere, "The overnight-rate curve does not play role ", role + 1,
                        " itself (m_isCurveBootstrapped) but the document gives no curve for it (",
                        read.roleKeys[role], ")");
    }
    // Must come before the merge of the compounding structures, which dereferences the calendar.
    if (!read.calendar) KEZ_FAIL_IN(kWhere, "The overnight-rate curve read has no business-day calendar");
    // Computed here because the lookup depends on the roles and may fail, although the result is
    // not used until the members are in place. Without a calibration set the curve gets no pillar
    // instruments.
    const InstrumentsByDate pillars =
        parts.calibrationSet()
            ? parts.calibrationSet()->InstrumentsByMaturity(1, played[0], played[1], played[2], played[3])
            : InstrumentsByDate();
    // The length of one day under the day count just read, taken at the new reference date.
    // Counting actual days over 365 it is 1/365, about 0.00274.
    const double oneDay = read.dayCount.YearFraction(parts.referenceDate(), parts.referenceDate() + 1);
    // Cached discount factors and structures hold only for the pillars, days and calendar they
    // were computed on.
    const bool cachesHold = read.keepCaches && parts.referenceDate() == m_referenceDate && parts.dates() == m_dates &&
                            parts.variables() == m_variables && read.calendar == m_businessDayCalendarPtr &&
                            read.dayCount == m_dayCount;
    // The comparisons above must run while the curve still holds its old members. Calendars are
    // compared by pointer, so a newly loaded calendar object leads to empty caches even if it has
    // the same holidays.
    DayCaches caches = cachesHold ? copyOfCaches() : DayCaches();
    mergeDiscountFactors(caches, read.discountFactors, parts.referenceDate());
    // Uses the dates and calendar just read, since the curve's own may be about to change. This is
    // the last check of the document's content before the members are assigned.
    mergeCompounding(caches, read.compounding, parts.referenceDate(), parts.dates(), *read.calendar);

    // From here on the curve changes. The parts are given up in this call, so everything needed
    // from them has been taken above.
    std::move(parts).apply(*this, *this);
    for (const Role& role : kRoles) this->*role.member = read.curves[role.role];
    m_businessDayCalendarPtr = std::move(read.calendar);
    m_FX = read.fx;
    m_breakPointSelectionMethod = read.method;
    m_lagToEffectiveDate = read.lag;
    m_n = read.n;
    m_weight = read.weight;
    m_tolerance = read.tolerance;
    m_extraOffset = read.extra;
    m_switchDate = read.switchDate;
    m_switchBackDate = read.switchBack;
    m_dayCount = read.dayCount;
    m_currency = std::move(read.currency);
    m_overridesExist = read.overridesExist;
    m_useFastMethodForDFs = read.fast;
    m_curveFromFixings = read.fromFixings;
    m_useDefaultWeight = read.defaultWeight;
    m_doNotSolve = read.doNotSolve;
    m_fixingValues = std::move(read.fixingValues);
    m_inputMeetingDates = std::move(read.inputMeetings);
    m_fixingDates = std::move(read.fixingDates);
    m_meetingDates = std::move(read.meetings);
    m_interpolationMethodSwitchDates = std::move(read.switchDates);
    m_interpolationMethods = std::move(read.methods);
    m_overrides = std::move(read.overrides);
    // Not stored in either form but set anew, matching the 365 days a year that storedDay assumes
    // for the stored times. It is separate from m_dayCount, which is read.
    m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    m_oneDayFraction = oneDay;
    m_isCurveBootstrapped = std::move(played);
    // Gives the list a slot for each of the four roles before pointAtSelf runs. That call has to
    // follow the assignment of the role flags and dependent curves, since both have just been
    // replaced.
    m_yieldCurvesForSwapPricing.resize(4);
    pointAtSelf();
    m_activeInstruments.clear();
    SetPillarInstruments(pillars);
    const std::unique_lock<std::shared_mutex> lock(m_cacheMutex);
    // The swap exchanges the generation along with the entries, so the new number must be set
    // first. Taking it from the live caches under the lock makes it one higher than that of the
    // caches being replaced.
    caches.generation = m_caches.generation + 1;
    m_caches.swap(caches);
}

// --- Flat key map ----------------------------------------------------------------------------

FlatMap OvernightRateCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    // fromMap derives its prefix in the same way, so the keys agree. With P equal to "oc", the
    // yield-curve part goes under "oc_yc", the first estimation curve under "oc_e1" and the
    // curve's own members under keys such as "oc:m_FX".
    const std::string P = effectivePrefix(prefix, "oc");
    FlatMap map = YieldCurve::toMap(list, P + "_yc");
    mergeFlatMap(map, BootstrappedCurve::toMap(list, P + "_tc"));
    for (const Role& role : kRoles)
        if (!playsItself(*this, role.role)) mergeFlatMap(map, saveMemberObjectToMap(this->*role.member, list, P + role.suffix));
    mergeFlatMap(map, saveMemberObjectToMap(m_businessDayCalendarPtr, list, P + "_ca"));
    const std::string k = P + ":";
    // Each map entry is a list of texts, so a single value is stored as a list of one.
    map[k + "m_FX"] = {NumberToText(m_FX)};
    map[k + "m_breakPointSelectionMethod"] = {IntegerToText(m_breakPointSelectionMethod)};
    map[k + "m_lagToEffectiveDate"] = {IntegerToText(m_lagToEffectiveDate)};
    map[k + "m_n"] = {IntegerToText(m_n)};
    map[k + "m_weight"] = {NumberToText(m_weight)};
    map[k + "m_tolerance"] = {NumberToText(m_tolerance)};
    map[k + "m_extraOffset"] = {IntegerToText(m_extraOffset)};
    map[k + "m_switchDate"] = {m_switchDate.ToString("-")};
    map[k + "m_switchBackDate"] = {m_switchBackDate.ToString("-")};
    map[k + "m_dayCount"] = {m_dayCount.ToString()};
    map[k + "m_currency"] = {m_currency};
    map[k + "m_overridesExist"] = {BooleanToFlatText(m_overridesExist)};
    map[k + "m_useFastMethodForDFs"] = {BooleanToFlatText(m_useFastMethodForDFs)};
    map[k + "m_curveFromFixings"] = {BooleanToFlatText(m_curveFromFixings)};
    map[k + "m_useDefaultWeight"] = {BooleanToFlatText(m_useDefaultWeight)};
    map[k + "m_doNotSolve"] = {BooleanToFlatText(m_doNotSolve)};
    map[k + "m_fixingValues"] = VectorToFlatList(m_fixingValues);
    map[k + "m_inputMeetingDates"] = datesToStrings(m_inputMeetingDates);
    map[k + "m_fixingDates"] = datesToStrings(m_fixingDates);
    map[k + "m_meetingDates"] = datesToStrings(m_meetingDates);
    map[k + "m_interpolationMethodSwitchDates"] = datesToStrings(m_interpolationMethodSwitchDates);
    map[k + "m_interpolationMethods"] = methodsToTexts(m_interpolationMethods);
    map[k + "m_overrides"] = overridesToList(m_overrides);
    // This call and the next lock the caches separately, so entries added in between may show up
    // in one table and not the other. That does no harm, as each table is merged on its own when
    // read.
    map[k + "m_discountFactorMap"] = dfTableToList(DiscountFactorMap());
    map[k + "m_discountFactorCompoundingMap"] = compoundingToList(DiscountFactorCompoundingMap());
    return map;
}

void OvernightRateCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "oc");
    const std::string k = P + ":";
    LoadScope scope(&list);
    // Every part and member is read aside and taken over once the whole map has been read.
    CurvePartsRead parts = CurvePartsRead::fromMap(*this, *this, map, list, P + "_yc", P + "_tc");
    ReadState read;
    for (const Role& role : kRoles) {
        // Starts from the curve's present dependent curve, which stays in place if the map has no
        // entry for the role.
        read.curves[role.role] = this->*role.member;
        // A played role was never written, so there is nothing to look for.
        if (playsRole(parts.rolesPlayed(), role.role)) continue;
        YieldCurvePtr slot = slotFor(parts.swapPricingCurves(), role.role, read.curves[role.role]);
        // The slot is taken over only if the loader reports that it found an entry. If there is
        // none and the curve had no dependent curve either, the entry stays empty and takeRead
        // raises the error.
        if (loadMemberObjectFromMap(slot, map, list, P + role.suffix)) read.curves[role.role] = std::move(slot);
    }
    read.roleKeys = {P + "_e1", P + "_d1", P + "_e2", P + "_d2"};
    // The curve's own calendar is offered first. If the loader leaves this pointer alone, the
    // pointer comparison in takeRead still holds and the present caches can be kept.
    boost::shared_ptr<Calendar> calendar = m_businessDayCalendarPtr ? m_businessDayCalendarPtr : boost::make_shared<Calendar>();
    loadMemberObjectFromMap(calendar, map, list, P + "_ca");
    read.calendar = calendar;

    // Members the map leaves out keep the curve's own values.
    read.fx = m_FX, read.weight = m_weight, read.tolerance = m_tolerance;
    read.method = m_breakPointSelectionMethod, read.lag = m_lagToEffectiveDate, read.n = m_n,
    read.extra = m_extraOffset;
    readFlatNumber(map, k + "m_FX", read.fx);
    readFlatInteger(map, k + "m_breakPointSelectionMethod", read.method);
    readFlatInteger(map, k + "m_lagToEffectiveDate", read.lag);
    readFlatInteger(map, k + "m_n", read.n);
    readFlatNumber(map, k + "m_weight", read.weight);
    readFlatNumber(map, k + "m_tolerance", read.tolerance);
    readFlatInteger(map, k + "m_extraOffset", read.extra);
    read.switchDate = m_switchDate, read.switchBack = m_switchBackDate;
    readFlatDate(map, k + "m_switchDate", read.switchDate);
    readFlatDate(map, k + "m_switchBackDate", read.switchBack);
    read.dayCount = m_dayCount;
    if (const auto* texts = findEntry(map, k + "m_dayCount"))
        read.dayCount = readDayCounter(firstText(*texts, k + "m_dayCount"), k + "m_dayCount");
    read.currency = m_currency;
    readFlatText(map, k + "m_currency", read.currency);
    read.overridesExist = m_overridesExist, read.fast = m_useFastMethodForDFs, read.fromFixings = m_curveFromFixings,
    read.defaultWeight = m_useDefaultWeight, read.doNotSolve = m_doNotSolve;
    readFlatFlag(map, k + "m_overridesExist", read.overridesExist);
    readFlatFlag(map, k + "m_useFastMethodForDFs", read.fast);
    readFlatFlag(map, k + "m_curveFromFixings", read.fromFixings);
    readFlatFlag(map, k + "m_useDefaultWeight", read.defaultWeight);
    readFlatFlag(map, k + "m_doNotSolve", read.doNotSolve);
    read.fixingValues = m_fixingValues;
    if (const auto* texts = findEntry(map, k + "m_fixingValues"))
        read.fixingValues = flatNumbers(*texts, k + "m_fixingValues");
    // An entry that is present replaces the whole list; an absent one keeps the current dates.
    const auto readDates = [&](const char* name, const std::vector<Date>& current) {
        const auto* texts = findEntry(map, k + name);
        return texts ? flatDates(*texts, k + name) : current;
    };
    read.inputMeetings = readDates("m_inputMeetingDates", m_inputMeetingDates);
    read.fixingDates = readDates("m_fixingDates", m_fixingDates);
    read.meetings = readDates("m_meetingDates", m_meetingDates);
    read.switchDates = readDates("m_interpolationMethodSwitchDates", m_interpolationMethodSwitchDates);
    read.methods = m_interpolationMethods;
    if (const auto* texts = findEntry(map, k + "m_interpolationMethods")) read.methods = textsToMethods(*texts);
    read.overrides = m_overrides;
    // The shortest usable list is a key and a count of 0, two texts. An empty list, which is how
    // an empty map is written, is skipped, so the curve's own overrides then stay as they are.
    if (const auto* texts = findEntry(map, k + "m_overrides"); texts && texts->size() >= 2)
        readOverrides(*texts, k + "m_overrides", read.overrides);
    // A list that is absent or too short leaves this table empty, and takeRead has no discount
    // factors to add.
    if (const auto* texts = findEntry(map, k + "m_discountFactorMap"); texts && texts->size() >= 2)
        read.discountFactors = readDfTable(*texts, k + "m_discountFactorMap");
    if (const auto* texts = findEntry(map, k + "m_discountFactorCompoundingMap"); texts && texts->size() >= 2)
        read.compounding = readCompoundingTable(*texts, k + "m_discountFactorCompoundingMap");
    // The flat form adds the stored cache entries to the curve's own, while these still hold.
    read.keepCaches = true;
    takeRead(std::move(parts), read);
    scope.commit();
}

// --- Property tree ---------------------------------------------------------------------------

ptree OvernightRateCurve::toPtree(WrittenObjectList& list) const {
    ptree tree = YieldCurve::toPtree(list);
    ptree boot = BootstrappedCurve::toPtree(list);
    // The bootstrapped part's children go to the same level as the yield-curve part's, not into a
    // node of their own. They are swapped over one by one, which leaves boot with emptied nodes.
    for (auto& child : boot) adoptCurveNode(tree, child.first, child.second);
    for (const std::size_t i : kTreeOrder) {
        const Role& role = kRoles[i];
        const YieldCurvePtr& curve = this->*role.member;
        // A missing curve is left out without an error. Reading such a tree succeeds only if the
        // reading curve already has a curve for that role.
        if (curve && !playsItself(*this, role.role)) addMemberObjectToPtree(tree, role.name, curve, list);
    }
    if (m_businessDayCalendarPtr) addMemberObjectToPtree(tree, "m_businessDayCalendarPtr", m_businessDayCalendarPtr, list);
    putText(tree, "m_FX", NumberToText(m_FX));
    putText(tree, "m_breakPointSelectionMethod", IntegerToText(m_breakPointSelectionMethod));
    putText(tree, "m_lagToEffectiveDate", IntegerToText(m_lagToEffectiveDate));
    putText(tree, "m_n", IntegerToText(m_n));
    putText(tree, "m_weight", NumberToText(m_weight));
    putText(tree, "m_tolerance", NumberToText(m_tolerance));
    putText(tree, "m_extraOffset", IntegerToText(m_extraOffset));
    putText(tree, "m_switchDate", m_switchDate.ToString("-"));
    putText(tree, "m_switchBackDate", m_switchBackDate.ToString("-"));
    putText(tree, "m_dayCount", m_dayCount.ToString());
    putText(tree, "m_currency", m_currency);
    putFlag(tree, "m_overridesExist", m_overridesExist);
    putFlag(tree, "m_useFastMethodForDFs", m_useFastMethodForDFs);
    putFlag(tree, "m_curveFromFixings", m_curveFromFixings);
    putFlag(tree, "m_useDefaultWeight", m_useDefaultWeight);
    putFlag(tree, "m_doNotSolve", m_doNotSolve);
    ptree fixingValues = VectorToPtree(m_fixingValues);
    adoptCurveNode(tree, "m_fixingValues", fixingValues);
    addOverrides(tree, "m_overrides", m_overrides);
    addDfTable(tree, "m_discountFactorMap", DiscountFactorMap());
    addCompounding(tree, "m_discountFactorCompoundingMap", DiscountFactorCompoundingMap());
    // These five lists share one node form, so they are converted to texts first and added in one
    // loop, in this order.
    const std::pair<const char*, std::vector<std::string>> texts[] = {
        {"m_inputMeetingDates", datesToStrings(m_inputMeetingDates)},
        {"m_fixingDates", datesToStrings(m_fixingDates)},
        {"m_meetingDates", datesToStrings(m_meetingDates)},
        {"m_interpolationMethodSwitchDates", datesToStrings(m_interpolationMethodSwitchDates)},
        {"m_interpolationMethods", methodsToTexts(m_interpolationMethods)}};
    for (const auto& [name, values] : texts) {
        // A named local is needed because adoptCurveNode swaps the content out of it.
        ptree node = textVectorNode(values);
        adoptCurveNode(tree, name, node);
    }
    return tree;
}

void OvernightRateCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    CurvePartsRead parts = CurvePartsRead::fromPtree(*this, *this, tree, list);
    ReadState read;
    for (const Role& role : kRoles) {
        // A tree without a node for the role keeps the present dependent curve, as in the flat
        // form.
        read.curves[role.role] = this->*role.member;
        if (playsRole(parts.rolesPlayed(), role.role)) continue;
        const auto node = tree.get_child_optional(exact(role.name));
        if (!node) continue;
        // The slot starts empty, so the present dependent curve is not offered to the loader. The
        // flat reader differs here: it prepares an object through slotFor.
        YieldCurvePtr slot;
        loadPolymorphicMemberFromPtree(slot, *node, list, role.name);
        read.curves[role.role] = std::move(slot);
    }
    // Here the keys are node names, in role order and not in the order in which the tree writes
    // them.
    read.roleKeys = {"m_estimationCurve1", "m_discountingCurve1", "m_estimationCurve2", "m_discountingCurve2"};
    boost::shared_ptr<Calendar> calendar = m_businessDayCalendarPtr ? m_businessDayCalendarPtr : boost::make_shared<Calendar>();
    readMemberObjectFromPtree(calendar, tree, "m_businessDayCalendarPtr", list, false);
    read.calendar = calendar;

    // Unlike in fromMap, the members from here on are not preset from the curve: their values come
    // from the tree alone.
    read.fx = treeNumber(tree, "m_FX");
    read.method = treeInteger(tree, "m_breakPointSelectionMethod");
    read.lag = treeInteger(tree, "m_lagToEffectiveDate");
    read.n = treeInteger(tree, "m_n");
    read.weight = treeNumber(tree, "m_weight");
    read.tolerance = treeNumber(tree, "m_tolerance");
    read.extra = treeInteger(tree, "m_extraOffset");
    read.switchDate = treeDate(tree, "m_switchDate");
    read.switchBack = treeDate(tree, "m_switchBackDate");
    read.dayCount = readDayCounter(treeText(tree, "m_dayCount"), "m_dayCount");
    read.currency = treeText(tree, "m_currency");
    read.overridesExist = treeFlag(tree, "m_overridesExist");
    read.fast = treeFlag(tree, "m_useFastMethodForDFs");
    read.fromFixings = treeFlag(tree, "m_curveFromFixings");
    read.defaultWeight = treeFlag(tree, "m_useDefaultWeight");
    read.doNotSolve = treeFlag(tree, "m_doNotSolve");
    read.fixingValues = PtreeToVector<double>(child(tree, "m_fixingValues"));
    // The converters return new maps, so overrides missing from the tree are dropped, whereas the
    // flat form would keep them.
    read.overrides = ptreeToOverrides(child(tree, "m_overrides"));
    read.discountFactors = ptreeToDfTable(child(tree, "m_discountFactorMap"));
    read.compounding = ptreeToCompounding(child(tree, "m_discountFactorCompoundingMap"));
    read.inputMeetings = treeDates(child(tree, "m_inputMeetingDates"), "m_inputMeetingDates");
    read.fixingDates = treeDates(child(tree, "m_fixingDates"), "m_fixingDates");
    read.meetings = treeDates(child(tree, "m_meetingDates"), "m_meetingDates");
    // The last two may be absent (empty then); present, they must read.
    if (const auto node = tree.get_child_optional(exact("m_interpolationMethodSwitchDates")))
        read.switchDates = treeDates(*node, "m_interpolationMethodSwitchDates");
    if (const auto node = tree.get_child_optional(exact("m_interpolationMethods")))
        read.methods = textsToMethods(PtreeToVector<std::string>(*node));
    // The tree replaces the caches.
    read.keepCaches = false;
    takeRead(std::move(parts), read);
    // An exception from any step above skips this, and the scope ends uncommitted.
    scope.commit();
}

} // namespace kez
