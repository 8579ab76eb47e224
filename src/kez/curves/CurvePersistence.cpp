// One file over a thousand lines on purpose: every curve class's stored forms below compose the
// same file-local part readers (generic, yield, bootstrapped) and their read-aside states, so a
// split would only move those states into a header for the sake of the line count.
//
// The two persistence forms of the curve family: the generic-curve part, the yield curve, the
// bootstrapped part and the swap curve, which composes the other three.
//
// Flat key map prefixes: generic "gc", yield "yc" (generic part under "<P>_gc"), bootstrapped
// "tc" (generic part "<P>_gc", calibration set "<P>_cs", swap-pricing curves "<P>_y1".."<P>_y4"),
// swap curve "sc" (yield part "<P>_yc", bootstrapped part "<P>_tc", calendar "<P>_ca").
// Property tree: one node; a swap curve holds the yield part's children, then the bootstrapped
// part's (whose generic children repeat the yield part's), then its own.
//
// Reading: every part is read aside into a state of its own and the curve changes only when the
// whole document was read; member objects (calendar, calibration set, swap-pricing curves) are
// read through the member routines, inside one load scope, so a failed read leaves neither the
// curve nor the object store changed. A role that the curve plays itself (its flag in
// m_isCurveBootstrapped) is written as nothing and read back as the curve itself (the flag), so
// that saving a curve never writes the curve again inside itself. A curve with a parametric form
// refuses both forms: neither could carry the form.

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/CrossCurrencySpreadCurve.hpp"
#include "kez/curves/CurvePartsReading.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"

// Readers below turn a class name found in a document into an object with createPersistentObject,
// so these names belong to the stored format: renaming one affects documents already written with
// it.
KEZ_REGISTER_PERSISTENT_CLASS("kez::GenericCurve", kez::GenericCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::YieldCurve", kez::YieldCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::BootstrappedCurve", kez::BootstrappedCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::SwapCurve", kez::SwapCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::ParametricCurve", kez::ParametricCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::SingleCurrencySpreadCurve", kez::SingleCurrencySpreadCurve)
KEZ_REGISTER_PERSISTENT_CLASS("kez::CrossCurrencySpreadCurve", kez::CrossCurrencySpreadCurve)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

// --- Generic-curve part ----------------------------------------------------------------------

struct GenericState {
    // Also names the curve in the messages of applyGeneric, which is why it is moved out only
    // after the checks there.
    std::string label;
    int lastTimeIndex = 0;
    double firstTime = 0.0, lastTime = 0.0, rateAtFirst = 0.0, rateAtLast = 0.0;
    Date referenceDate;
    int interpolatedVariable = 0, interpolationMethod = 0;
    std::vector<Date> dates;
    std::vector<double> times, variables, bids, offers, splineLowerNodes;
    std::vector<std::vector<double>> splineTable;
    // Has stored forms of its own, which are nested in the generic part.
    CurveInterpolation interpolation;
};

// Gives the flat reader its starting point: entries missing from the map then keep the curve's
// current values. The tree reader does not use it and starts from a blank state.
GenericState captureGeneric(const GenericCurve& c) {
    GenericState s;
    s.label = c.m_label;
    s.lastTimeIndex = c.m_last_time_index;
    s.firstTime = c.m_first_time;
    s.lastTime = c.m_last_time;
    s.rateAtFirst = c.m_rate_value_at_first_time;
    s.rateAtLast = c.m_rate_value_at_last_time;
    s.referenceDate = c.m_referenceDate;
    s.interpolatedVariable = c.m_interpolatedVariable;
    s.interpolationMethod = c.m_interpolationMethod;
    s.dates = c.m_dates;
    s.times = c.m_times;
    s.variables = c.m_variables;
    s.bids = c.m_bids;
    s.offers = c.m_offers;
    s.splineLowerNodes = c.m_spline_lower_nodes;
    s.splineTable = c.m_spline_table;
    s.interpolation = c.m_interpolation;
    return s;
}

// Takes the state over in two stages: the checks that can refuse it come first, then the members
// are moved across. A refusal therefore leaves the curve untouched, and the callers rely on this
// by applying the generic part before their other parts.
void applyGeneric(GenericCurve& c, GenericState&& s) {
    // The pillars a curve answers from are finite and pair one to one.
    for (const auto* member : {&s.times, &s.variables})
        for (double v : *member)
            if (!std::isfinite(v))
                KEZ_FAIL("Curve ", s.label, ": ", member == &s.times ? "m_times" : "m_variables", " holds ", v,
                         ", not a finite number");
    // Sizes are compared when both lists hold something, so a curve with times and no variables
    // yet still loads. Three times with two variables are refused, as the last time would have no
    // value to pair with.
    if (!s.times.empty() && !s.variables.empty() && s.times.size() != s.variables.size())
        KEZ_FAIL("Curve ", s.label, ": ", s.times.size(), " m_times but ", s.variables.size(), " m_variables");
    c.m_label = std::move(s.label);
    c.m_last_time_index = s.lastTimeIndex;
    c.m_first_time = s.firstTime;
    c.m_last_time = s.lastTime;
    c.m_rate_value_at_first_time = s.rateAtFirst;
    c.m_rate_value_at_last_time = s.rateAtLast;
    c.m_referenceDate = s.referenceDate;
    c.m_interpolatedVariable = s.interpolatedVariable;
    c.m_interpolationMethod = s.interpolationMethod;
    c.m_dates = std::move(s.dates);
    c.m_times = std::move(s.times);
    c.m_variables = std::move(s.variables);
    c.m_bids = std::move(s.bids);
    c.m_offers = std::move(s.offers);
    c.m_spline_lower_nodes = std::move(s.splineLowerNodes);
    c.m_spline_table = std::move(s.splineTable);
    c.m_interpolation = std::move(s.interpolation);
}

// A child read by `read` whose conversion errors name the child.
template <typename Read>
auto namingChild(const std::string& name, Read read) -> decltype(read()) {
    // Works for readers that return nothing as well, since returning a void call is allowed in a
    // void function. The handlers run from specific to general: a conversion error is thrown again
    // with the child's name added, while path errors and Error pass unchanged. Anything else,
    // running out of memory included, becomes an Error naming the child.
    try {
        return read();
    } catch (const boost::property_tree::ptree_bad_data& e) {
        // The offending data is replaced by an empty string, so the message text is what a caller
        // has to go by.
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + name + ")", std::string());
    } catch (const boost::property_tree::ptree_bad_path&) {
        throw;
    } catch (const Error&) {
        throw;
    } catch (...) {
        // The enumeration readers throw bare texts.
        KEZ_FAIL("Child ", name, ": ", currentFailureText());
    }
}

// Enumerations are stored by name and kept as integers in the curve. This function and
// variableName are the two directions for the curve variable; interpolationMethod and methodName
// are the pair for the method. Renumbering an enumeration therefore leaves stored documents valid,
// while renaming a value does not.
int curveVariable(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return static_cast<int>(stringToCurveVariable(t)); });
}

int interpolationMethod(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return static_cast<int>(stringToInterpolationMethod(t)); });
}

std::string variableName(int value) { return CurveVariableToString(static_cast<CurveVariable>(value)); }
std::string methodName(int value) { return InterpolationMethodToString(static_cast<InterpolationMethod>(value)); }

// The child names must match those asked for in readGenericTree letter by letter. A member added
// here also needs a field in GenericState, a line in both readers, in genericMap and in
// captureGeneric and applyGeneric; forgetting applyGeneric would read the value and then drop it.
ptree genericTree(const GenericCurve& c, WrittenObjectList& list) {
    ptree tree;
    tree.put(exact("m_label"), c.m_label);
    tree.put(exact("m_last_time_index"), IntegerToText(c.m_last_time_index));
    PutNumber(tree, "m_first_time", c.m_first_time);
    PutNumber(tree, "m_last_time", c.m_last_time);
    PutNumber(tree, "m_rate_value_at_first_time", c.m_rate_value_at_first_time);
    PutNumber(tree, "m_rate_value_at_last_time", c.m_rate_value_at_last_time);
    // Dates are written with a dash between their parts, here and in the flat form, so the two
    // forms carry the same text.
    tree.put(exact("m_referenceDate"), c.m_referenceDate.ToString("-"));
    tree.put(exact("m_interpolatedVariable"), variableName(c.m_interpolatedVariable));
    tree.put(exact("m_interpolationMethod"), methodName(c.m_interpolationMethod));
    AppendTree(tree, "m_dates", textVectorNode(datesToStrings(c.m_dates)));
    AppendTree(tree, "m_times", VectorToPtree(c.m_times));
    AppendTree(tree, "m_variables", VectorToPtree(c.m_variables));
    AppendTree(tree, "m_bids", VectorToPtree(c.m_bids));
    AppendTree(tree, "m_offers", VectorToPtree(c.m_offers));
    AppendTree(tree, "m_spline_lower_nodes", VectorToPtree(c.m_spline_lower_nodes));
    AppendTree(tree, "m_spline_table", MatrixToPtree(c.m_spline_table));
    AppendTree(tree, "m_interpolation", c.m_interpolation.toPtree(list));
    return tree;
}

// Starts from blank values, so what the curve held before does not show through as it does in
// readGenericMap. The curve itself is used just for its interpolation object, which is copied and
// then read into.
GenericState readGenericTree(const GenericCurve& c, const ptree& tree, WrittenObjectList& list) {
    GenericState s;
    s.label = treeText(tree, "m_label");
    s.lastTimeIndex = treeInteger(tree, "m_last_time_index");
    s.firstTime = treeNumber(tree, "m_first_time");
    s.lastTime = treeNumber(tree, "m_last_time");
    s.rateAtFirst = treeNumber(tree, "m_rate_value_at_first_time");
    s.rateAtLast = treeNumber(tree, "m_rate_value_at_last_time");
    s.referenceDate = treeDate(tree, "m_referenceDate");
    s.interpolatedVariable = curveVariable(treeText(tree, "m_interpolatedVariable"), "m_interpolatedVariable");
    s.interpolationMethod = interpolationMethod(treeText(tree, "m_interpolationMethod"), "m_interpolationMethod");
    s.dates = treeDates(child(tree, "m_dates"), "m_dates");
    // Wraps the conversion so that a bad number in a list is reported with the name of the list;
    // the element alone would not tell which of the five lists it came from.
    const auto numbers = [&tree](const char* name) {
        return namingChild(name, [&] { return PtreeToVector<double>(child(tree, name)); });
    };
    s.times = numbers("m_times");
    s.variables = numbers("m_variables");
    s.bids = numbers("m_bids");
    s.offers = numbers("m_offers");
    s.splineLowerNodes = numbers("m_spline_lower_nodes");
    s.splineTable = namingChild("m_spline_table", [&] { return PtreeToMatrix(child(tree, "m_spline_table")); });
    // Reading into a copy keeps the curve's own interpolation as it was if this child, or a later
    // step of the load, fails.
    s.interpolation = c.m_interpolation;
    namingChild("m_interpolation", [&] { s.interpolation.fromPtree(child(tree, "m_interpolation"), list); });
    return s;
}

// Builds keys as prefix, colon and member name, while nested parts extend the prefix with an
// underscore. For a plain yield curve with prefix "yc" the times are under "yc_gc:m_times" and the
// interpolation under the prefix "yc_gc_ip"; a swap curve has the times twice, under "sc_yc_gc"
// and "sc_tc_gc".
FlatMap genericMap(const GenericCurve& c, WrittenObjectList& list, const std::string& prefix) {
    FlatMap map;
    map[prefix + ":m_label"] = {c.m_label};
    map[prefix + ":m_last_time_index"] = {IntegerToText(c.m_last_time_index)};
    map[prefix + ":m_first_time"] = {NumberToText(c.m_first_time)};
    map[prefix + ":m_last_time"] = {NumberToText(c.m_last_time)};
    map[prefix + ":m_rate_value_at_first_time"] = {NumberToText(c.m_rate_value_at_first_time)};
    map[prefix + ":m_rate_value_at_last_time"] = {NumberToText(c.m_rate_value_at_last_time)};
    map[prefix + ":m_referenceDate"] = {c.m_referenceDate.ToString("-")};
    map[prefix + ":m_interpolatedVariable"] = {variableName(c.m_interpolatedVariable)};
    map[prefix + ":m_interpolationMethod"] = {methodName(c.m_interpolationMethod)};
    map[prefix + ":m_dates"] = datesToStrings(c.m_dates);
    map[prefix + ":m_times"] = VectorToFlatList(c.m_times);
    map[prefix + ":m_variables"] = VectorToFlatList(c.m_variables);
    map[prefix + ":m_bids"] = VectorToFlatList(c.m_bids);
    map[prefix + ":m_offers"] = VectorToFlatList(c.m_offers);
    map[prefix + ":m_spline_lower_nodes"] = VectorToFlatList(c.m_spline_lower_nodes);
    map[prefix + ":m_spline_table"] = MatrixToFlatList(c.m_spline_table);
    mergeFlatMap(map, c.m_interpolation.toFlatMap(list, prefix + "_ip"));
    return map;
}

// Reads the entries present over `s`, which holds the values that absent entries keep.
void readGenericMap(GenericState& s, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    // The caller decides what `s` holds beforehand, which is how two copies of the generic part
    // can be read one over the other.
    readFlatText(map, prefix + ":m_label", s.label);
    readFlatInteger(map, prefix + ":m_last_time_index", s.lastTimeIndex);
    readFlatNumber(map, prefix + ":m_first_time", s.firstTime);
    readFlatNumber(map, prefix + ":m_last_time", s.lastTime);
    readFlatNumber(map, prefix + ":m_rate_value_at_first_time", s.rateAtFirst);
    readFlatNumber(map, prefix + ":m_rate_value_at_last_time", s.rateAtLast);
    readFlatDate(map, prefix + ":m_referenceDate", s.referenceDate);
    // One scratch string serves both enumerations. It is converted only when the entry was found,
    // so an absent method cannot pick up the text left by the variable.
    std::string text;
    if (readFlatText(map, prefix + ":m_interpolatedVariable", text))
        s.interpolatedVariable = curveVariable(text, prefix + ":m_interpolatedVariable");
    if (readFlatText(map, prefix + ":m_interpolationMethod", text))
        s.interpolationMethod = interpolationMethod(text, prefix + ":m_interpolationMethod");
    if (const auto* texts = findEntry(map, prefix + ":m_dates")) s.dates = flatDates(*texts, prefix + ":m_dates");
    // The names passed in carry their own colon, as in ":m_times", so the prefix is joined to them
    // directly. A list that is present replaces the old one as a whole; elements are not merged.
    const auto numbers = [&](const char* name, std::vector<double>& member) {
        if (const auto* texts = findEntry(map, prefix + name)) member = flatNumbers(*texts, prefix + name);
    };
    numbers(":m_times", s.times);
    numbers(":m_variables", s.variables);
    numbers(":m_bids", s.bids);
    numbers(":m_offers", s.offers);
    numbers(":m_spline_lower_nodes", s.splineLowerNodes);
    if (const auto* texts = findEntry(map, prefix + ":m_spline_table"))
        s.splineTable = flatMatrix(*texts, prefix + ":m_spline_table");
    // Called whether or not the map has entries under the prefix, so the interpolation decides for
    // itself what absent entries mean.
    s.interpolation.fromFlatMap(map, list, prefix + "_ip");
}

// --- Yield-curve part ------------------------------------------------------------------------

struct YieldState {
    // Held inside the yield state because the flat reader of the bootstrapped part reads its own
    // generic copy over this one before it is applied.
    GenericState generic;
    double zeroRateSpread = 0.0;
    bool isBOD = false;
};

// Called on the target of a load as well as on a curve being written. applyYield sets neither the
// parametric members nor m_rateMove, so a target that had them would go on answering from them
// after taking the stored pillars.
void refuseParametric(const YieldCurve& c) {
    if (c.m_isParametricCurve || c.m_parametricForm) throw kNotImplementedForClass;
    // A scenario curve answers from its base curve and a shock, neither of which the written
    // members hold: stored, it would read back as a different curve.
    if (c.m_rateMove)
        KEZ_FAIL("YieldCurve: a scenario curve moved from its base curve is not stored; store the base curve");
}

// Extends the generic tree in place instead of nesting it, so the yield members and the generic
// members are siblings in one node.
ptree yieldTree(const YieldCurve& c, WrittenObjectList& list) {
    ptree tree = genericTree(c, list);
    PutNumber(tree, "m_ZeroRateSpread", c.m_ZeroRateSpread);
    tree.put(exact("m_bIsBOD"), c.m_bIsBOD ? "true" : "false");
    return tree;
}

// The zero-rate spread is read as a plain required member, while the flag may be missing. A
// missing flag gives false even if the curve holds true at the moment; the flat reader would keep
// the true.
YieldState readYieldTree(const YieldCurve& c, const ptree& tree, WrittenObjectList& list) {
    YieldState s;
    s.generic = readGenericTree(c, tree, list);
    s.zeroRateSpread = treeNumber(tree, "m_ZeroRateSpread");
    // Documents of curves without the flag read as an end-of-day curve.
    s.isBOD = tree.get_child_optional(exact("m_bIsBOD")) ? treeFlag(tree, "m_bIsBOD") : false;
    return s;
}

// The generic part gets a prefix of its own, while the two members added here sit directly under
// the caller's prefix: "yc_gc:m_label" but "yc:m_ZeroRateSpread".
FlatMap yieldMap(const YieldCurve& c, WrittenObjectList& list, const std::string& prefix) {
    FlatMap map = genericMap(c, list, prefix + "_gc");
    map[prefix + ":m_ZeroRateSpread"] = {NumberToText(c.m_ZeroRateSpread)};
    map[prefix + ":m_bIsBOD"] = {BooleanToFlatText(c.m_bIsBOD)};
    return map;
}

// Overlays the map on the curve's present values. A map with the single entry
// "yc:m_ZeroRateSpread" thus changes the spread and leaves the dates, times and variables as they
// were.
YieldState readYieldMap(const YieldCurve& c, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    YieldState s;
    s.generic = captureGeneric(c);
    readGenericMap(s.generic, map, list, prefix + "_gc");
    s.zeroRateSpread = c.m_ZeroRateSpread;
    readFlatNumber(map, prefix + ":m_ZeroRateSpread", s.zeroRateSpread);
    s.isBOD = c.m_bIsBOD;
    readFlatFlag(map, prefix + ":m_bIsBOD", s.isBOD);
    return s;
}

// The spread is checked before applyGeneric, which makes its own checks before assigning. Once
// applyGeneric returns nothing is left to refuse, so callers should run this ahead of their other
// apply steps.
void applyYield(YieldCurve& c, YieldState&& s) {
    if (!std::isfinite(s.zeroRateSpread))
        KEZ_FAIL("YieldCurve: m_ZeroRateSpread ", s.zeroRateSpread, " is not a finite number");
    applyGeneric(c, std::move(s.generic));
    c.m_ZeroRateSpread = s.zeroRateSpread;
    c.m_bIsBOD = s.isBOD;
}

// --- A plain yield curve's own members beyond the yield part ----------------------------------
//
// A plain yield curve counts time from dates by its day counter, and a curve implied from another
// currency's curve and FX forward points answers from those two: neither the yield part nor the
// generic part carries them, so a restored curve would give other discount factors. The plain
// curve's own operations write them after the yield part; documents without them keep what the
// curve holds (flat key map) or read as a curve that is not implied (tree).
//   flat key map  "<P>:m_dayCounter"; for an implied curve also "<P>:m_isImpliedCurve",
//                 "<P>:m_isCCY2", "<P>:m_impliedBaseCurve" = [class] with the source curve under
//                 "<P>_ib" and the points curve under "<P>_fx"
//   tree          "m_dayCounter"; for an implied curve also "m_isImpliedCurve", "m_isCCY2" and the
//                 member nodes "m_impliedBaseCurve", "m_impliedFxPointsCurve"

struct ImpliedState {
    DayCounter dayCounter;
    bool implied = false, isCCY2 = false;
    YieldCurvePtr base;
    boost::shared_ptr<FXForwardPointsCurve> points;
};

// The values are matched to the fields of ImpliedState by position. The two flags are both bool,
// so reordering the fields there without changing this line would still compile and swap their
// meanings.
ImpliedState captureImplied(const YieldCurve& c) {
    return ImpliedState{c.m_dayCounter, c.m_isImpliedCurve, c.m_isCCY2, c.m_impliedBaseCurve, c.m_impliedFxPointsCurve};
}

// Runs for derived curves too. The readers hand those back the values captured from the curve, so
// for them the step changes nothing.
void applyImplied(YieldCurve& c, ImpliedState&& s) {
    c.m_dayCounter = s.dayCounter;
    c.m_isImpliedCurve = s.implied;
    c.m_isCCY2 = s.isCCY2;
    c.m_impliedBaseCurve = std::move(s.base);
    c.m_impliedFxPointsCurve = std::move(s.points);
}

// Only a plain yield curve: a class built on it that calls these operations as its yield part
// writes and reads its own members (its own day counter among them).
bool plainYieldCurve(const YieldCurve& c) { return typeid(c) == typeid(YieldCurve); }

// Asks for the flag and both curves together, which matches what readImpliedMap demands of an
// implied curve when it reads one back.
bool writesImplied(const YieldCurve& c) {
    return c.m_isImpliedCurve && c.m_impliedBaseCurve && c.m_impliedFxPointsCurve;
}

// The implied flag is written when true and otherwise left out, and the reader takes its absence
// as false. A document of an ordinary curve therefore gains one child, the day counter.
void impliedTree(ptree& tree, const YieldCurve& c, WrittenObjectList& list) {
    if (!plainYieldCurve(c)) return;
    tree.put(exact("m_dayCounter"), c.m_dayCounter.ToString());
    if (!writesImplied(c)) return;
    putFlag(tree, "m_isImpliedCurve", true);
    putFlag(tree, "m_isCCY2", c.m_isCCY2);
    addMemberObjectToPtree(tree, "m_impliedBaseCurve", c.m_impliedBaseCurve, list);
    addMemberObjectToPtree(tree, "m_impliedFxPointsCurve", c.m_impliedFxPointsCurve, list);
}

// A document without the implied flag yields a state with no source and points curves, so loading
// it into an implied curve turns that curve into an ordinary one. The day counter is the
// exception: when missing, the curve's own is kept.
ImpliedState readImpliedTree(const YieldCurve& c, const ptree& tree, WrittenObjectList& list) {
    ImpliedState s;
    if (!plainYieldCurve(c)) return captureImplied(c);
    s.dayCounter = tree.get_child_optional(exact("m_dayCounter"))
                       ? readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter")
                       : c.m_dayCounter;
    if (!tree.get_child_optional(exact("m_isImpliedCurve")) || !treeFlag(tree, "m_isImpliedCurve")) return s;
    s.implied = true;
    s.isCCY2 = treeFlag(tree, "m_isCCY2");
    // The base curve may be of a derived class, so its node says which one to create. The points
    // curve has a fixed class and is created here before it is read.
    loadPolymorphicMemberFromPtree(s.base, child(tree, "m_impliedBaseCurve"), list, "m_impliedBaseCurve");
    s.points = boost::make_shared<FXForwardPointsCurve>();
    readMemberObjectFromPtree(s.points, tree, "m_impliedFxPointsCurve", list);
    return s;
}

// The class name of the source curve is stored as an entry of its own, because the flat keys under
// "_ib" are read into an object that must exist already. The points curve needs no such entry, its
// class being fixed.
void impliedMap(FlatMap& map, const YieldCurve& c, WrittenObjectList& list, const std::string& prefix) {
    if (!plainYieldCurve(c)) return;
    map[prefix + ":m_dayCounter"] = {c.m_dayCounter.ToString()};
    if (!writesImplied(c)) return;
    map[prefix + ":m_isImpliedCurve"] = {BooleanToFlatText(true)};
    map[prefix + ":m_isCCY2"] = {BooleanToFlatText(c.m_isCCY2)};
    map[prefix + ":m_impliedBaseCurve"] = {classNameText(*c.m_impliedBaseCurve)};
    mergeFlatMap(map, saveMemberObjectToMap(c.m_impliedBaseCurve, list, prefix + "_ib"));
    mergeFlatMap(map, saveMemberObjectToMap(c.m_impliedFxPointsCurve, list, prefix + "_fx"));
}

// Starts from what the curve holds, then replaces single pieces that the map provides. The
// completeness check comes last because the flag, the source curve and the points curve may each
// come from either side.
ImpliedState readImpliedMap(const YieldCurve& c, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    ImpliedState s = captureImplied(c);
    if (!plainYieldCurve(c)) return s;
    std::string text;
    if (readFlatText(map, prefix + ":m_dayCounter", text)) s.dayCounter = readDayCounter(text, prefix + ":m_dayCounter");
    readFlatFlag(map, prefix + ":m_isImpliedCurve", s.implied);
    readFlatFlag(map, prefix + ":m_isCCY2", s.isCCY2);
    if (readFlatText(map, prefix + ":m_impliedBaseCurve", text)) {
        // The cast gives null when the named class exists but is not a yield curve, and the load
        // returns false when nothing is stored under the prefix. Both are refused here, as a name
        // without its curve would leave a blank source curve to answer from.
        YieldCurvePtr base = boost::dynamic_pointer_cast<YieldCurve>(createPersistentObject(text));
        if (!base) KEZ_FAIL("Implied curve ", prefix, ":m_impliedBaseCurve: ", text, " is not a yield curve");
        if (!loadMemberObjectFromMap(base, map, list, prefix + "_ib"))
            KEZ_FAIL("Implied curve ", prefix, "_ib of ", text, " has no entries in the map");
        s.base = std::move(base);
    }
    // Asks first whether entries exist, so that a map without them keeps the current points curve
    // instead of replacing it with an empty one.
    if (hasMemberEntries(map, prefix + "_fx")) {
        boost::shared_ptr<FXForwardPointsCurve> points = boost::make_shared<FXForwardPointsCurve>();
        loadMemberObjectFromMap(points, map, list, prefix + "_fx");
        s.points = std::move(points);
    }
    // Example: a map that sets the flag and the source curve but has nothing under "_fx" passes if
    // the curve already holds a points curve and is refused if it does not.
    if (s.implied && (!s.base || !s.points))
        KEZ_FAIL("Implied curve ", prefix, ": the source curve or the forward-point curve is missing");
    return s;
}

// --- Bootstrapped part -----------------------------------------------------------------------

struct BootState {
    CalibrationSetPtr set;
    bool useGlobalSolver = false, haveFirstShortRate = false;
    int pillarEndDate = 0, interpolationOffset = 0;
    double shortRate = 0.0;
    std::vector<bool> flags;
    std::vector<double> firstGuesses;
    std::vector<std::vector<double>> dZdR;
    // Indexed by role, in parallel with `flags`: where a flag is true the entry is kept empty.
    std::vector<YieldCurvePtr> pricingCurves;
};

// Copies the pointers, not the objects, so the state shares its calibration set and pricing curves
// with the curve.
BootState captureBoot(const BootstrappedCurve& c) {
    BootState s;
    s.set = c.m_instrumentsPortfolio;
    s.useGlobalSolver = c.m_useGlobalSolver;
    s.haveFirstShortRate = c.haveFirstShortRateAlready;
    s.pillarEndDate = c.m_pillarEndDate;
    s.interpolationOffset = c.m_interpolationOffset;
    s.shortRate = c.m_shortRate;
    s.flags = c.m_isCurveBootstrapped;
    s.firstGuesses = c.m_firstGuesses;
    s.dZdR = c.m_dZdR;
    s.pricingCurves = c.m_yieldCurvesForSwapPricing;
    return s;
}

// Makes no checks, so it belongs after the steps that may still refuse. It empties the state:
// anything to be worked out from the set or the flags must be worked out before this call.
void applyBoot(BootstrappedCurve& c, BootState&& s) {
    c.m_instrumentsPortfolio = std::move(s.set);
    c.m_useGlobalSolver = s.useGlobalSolver;
    c.haveFirstShortRateAlready = s.haveFirstShortRate;
    c.m_pillarEndDate = s.pillarEndDate;
    c.m_interpolationOffset = s.interpolationOffset;
    c.m_shortRate = s.shortRate;
    c.m_isCurveBootstrapped = std::move(s.flags);
    c.m_firstGuesses = std::move(s.firstGuesses);
    c.m_dZdR = std::move(s.dZdR);
    c.m_yieldCurvesForSwapPricing = std::move(s.pricingCurves);
}

// The flag list can be shorter than the curve list; a role without a flag counts as not played,
// and its curve is then written.
bool playsRole(const BootstrappedCurve& c, std::size_t i) {
    return i < c.m_isCurveBootstrapped.size() && c.m_isCurveBootstrapped[i];
}

// A role whose flag says the curve plays it holds nothing: the flag stands for the curve, and a
// document that names a curve there (the curve itself, by reference) must not make the curve
// hold itself.
void clearOwnRoles(BootState& s) {
    // Bounded by the shorter of the two lists. With flags false, true, false, false the entry at
    // position 1 is emptied and the other three stay.
    for (std::size_t i = 0; i < s.pricingCurves.size() && i < s.flags.size(); ++i)
        if (s.flags[i]) s.pricingCurves[i].reset();
}

// The stored roles number 0 to 3.
constexpr std::int32_t kRoles = 4;

// The generic children are written again although a combined curve already has them from its yield
// part. The calibration set is the one source from which the readers of the derived curves rebuild
// their pillars, so the pillar list itself is not written.
ptree bootTree(const BootstrappedCurve& c, WrittenObjectList& list) {
    ptree tree = genericTree(c, list);
    addMemberObjectToPtree(tree, "m_instrumentsPortfolio", c.m_instrumentsPortfolio, list);
    tree.put(exact("m_useGlobalSolver"), c.m_useGlobalSolver ? "true" : "false");
    tree.put(exact("haveFirstShortRateAlready"), c.haveFirstShortRateAlready ? "true" : "false");
    tree.put(exact("m_pillarEndDate"), IntegerToText(c.m_pillarEndDate));
    PutNumber(tree, "m_shortRate", c.m_shortRate);
    tree.put(exact("m_interpolationOffset"), IntegerToText(c.m_interpolationOffset));
    AppendTree(tree, "m_isCurveBootstrapped", VectorToPtree(c.m_isCurveBootstrapped));
    AppendTree(tree, "m_firstGuesses", VectorToPtree(c.m_firstGuesses));
    AppendTree(tree, "m_dZdR", MatrixToPtree(c.m_dZdR));
    ptree curves;
    for (std::size_t i = 0; i < c.m_yieldCurvesForSwapPricing.size(); ++i) {
        const YieldCurvePtr& curve = c.m_yieldCurvesForSwapPricing[i];
        // Roles that are empty or played by the curve leave no child. The rest are keyed by their
        // position, so gaps survive: curves at 0 and 3 give the children "0" and "3".
        if (!curve || playsRole(c, i)) continue;
        const std::string key = std::to_string(i);
        AppendTree(curves, key, saveMemberObjectToPtree(curve, list, "m_yieldCurvesForSwapPricing." + key));
    }
    if (!curves.empty()) AppendTree(tree, "m_yieldCurvesForSwapPricing", std::move(curves));
    return tree;
}

// Reads the bootstrapped members alone; for the combined curves the generic children come in
// through readYieldTree. The calibration set and the pricing-curve node may be absent.
BootState readBootTree(const BootstrappedCurve& c, const ptree& tree, WrittenObjectList& list) {
    BootState s;
    // A curve written without a calibration set reads with an empty one, as a new curve has.
    s.set = c.m_instrumentsPortfolio ? c.m_instrumentsPortfolio : boost::make_shared<CalibrationSet>();
    // An absent node is reported by the return value. The current set is then replaced by an empty
    // one, so the instruments of the target do not stay behind a document that has none.
    if (!readMemberObjectFromPtree(s.set, tree, "m_instrumentsPortfolio", list, false))
        s.set = boost::make_shared<CalibrationSet>();
    s.useGlobalSolver = treeFlag(tree, "m_useGlobalSolver");
    s.haveFirstShortRate = treeFlag(tree, "haveFirstShortRateAlready");
    s.pillarEndDate = treeInteger(tree, "m_pillarEndDate");
    s.shortRate = treeNumber(tree, "m_shortRate");
    s.interpolationOffset = treeInteger(tree, "m_interpolationOffset");
    s.flags = namingChild("m_isCurveBootstrapped", [&] { return PtreeToVector<bool>(child(tree, "m_isCurveBootstrapped")); });
    s.firstGuesses = namingChild("m_firstGuesses", [&] { return PtreeToVector<double>(child(tree, "m_firstGuesses")); });
    s.dZdR = namingChild("m_dZdR", [&] { return PtreeToMatrix(child(tree, "m_dZdR")); });
    // Roles are as many as the flags (the curve's own roles stay empty: the flag stands for the
    // curve); a curve with no swap-pricing curve has no node.
    s.pricingCurves.assign(s.flags.size() < kRoles ? s.flags.size() : kRoles, YieldCurvePtr());
    if (const auto curves = tree.get_child_optional(exact("m_yieldCurvesForSwapPricing"))) {
        // The child's key is its position. Positions outside 0 to 3 are refused before they are
        // used as an index; a valid one beyond the current size enlarges the list, so with two
        // flags a child "3" makes it four long with position 2 empty.
        for (const auto& entry : *curves) {
            const std::string key = "m_yieldCurvesForSwapPricing." + entry.first;
            const std::int32_t position = flatInteger(entry.first, key);
            if (position < 0 || position >= kRoles)
                throw std::out_of_range("invalid vector subscript (" + key + ")");
            YieldCurvePtr curve;
            loadPolymorphicMemberFromPtree(curve, entry.second, list, key);
            if (s.pricingCurves.size() <= static_cast<std::size_t>(position))
                s.pricingCurves.resize(static_cast<std::size_t>(position) + 1);
            s.pricingCurves[static_cast<std::size_t>(position)] = std::move(curve);
        }
    }
    // Runs after both lists are known, since it needs the flags to tell which entries to drop.
    clearOwnRoles(s);
    return s;
}

// Pricing curves go under "_y1", "_y2" and so on, one more than their position, whereas the tree
// uses the position itself: the curve at position 2 is child "2" there and "_y3" here.
FlatMap bootMap(const BootstrappedCurve& c, WrittenObjectList& list, const std::string& prefix) {
    FlatMap map = genericMap(c, list, prefix + "_gc");
    mergeFlatMap(map, saveMemberObjectToMap(c.m_instrumentsPortfolio, list, prefix + "_cs"));
    map[prefix + ":m_useGlobalSolver"] = {BooleanToFlatText(c.m_useGlobalSolver)};
    map[prefix + ":haveFirstShortRateAlready"] = {BooleanToFlatText(c.haveFirstShortRateAlready)};
    map[prefix + ":m_pillarEndDate"] = {IntegerToText(c.m_pillarEndDate)};
    map[prefix + ":m_shortRate"] = {NumberToText(c.m_shortRate)};
    map[prefix + ":m_interpolationOffset"] = {IntegerToText(c.m_interpolationOffset)};
    map[prefix + ":m_isCurveBootstrapped"] = VectorToFlatList(c.m_isCurveBootstrapped);
    map[prefix + ":m_firstGuesses"] = VectorToFlatList(c.m_firstGuesses);
    map[prefix + ":m_dZdR"] = MatrixToFlatList(c.m_dZdR);
    // Keeps one entry per role, empty for those not written. The place in this list is what ties a
    // class name to its "_y" prefix on reading, so dropping the empty ones would shift the curves
    // to other roles.
    std::vector<std::string> classes;
    for (std::size_t i = 0; i < c.m_yieldCurvesForSwapPricing.size(); ++i) {
        const YieldCurvePtr& curve = c.m_yieldCurvesForSwapPricing[i];
        if (!curve || playsRole(c, i)) {
            classes.emplace_back();
            continue;
        }
        classes.push_back(classNameText(*curve));
        mergeFlatMap(map, saveMemberObjectToMap(curve, list, prefix + "_y" + std::to_string(i + 1)));
    }
    map[prefix + ":m_yieldCurvesForSwapPricing"] = std::move(classes);
    return map;
}

// `generic` holds the generic part read so far (the yield part's, for a combined curve), over
// which this part's copy is read.
BootState readBootMap(const BootstrappedCurve& c, GenericState& generic, const FlatMap& map, WrittenObjectList& list,
                      const std::string& prefix) {
    // Writes into the caller's generic state, not into the state returned. When a swap curve's map
    // has different labels under "sc_yc_gc" and "sc_tc_gc", the second wins because it is read
    // later; if the second is missing, the first stays.
    readGenericMap(generic, map, list, prefix + "_gc");
    BootState s = captureBoot(c);
    loadMemberObjectFromMap(s.set, map, list, prefix + "_cs");
    readFlatFlag(map, prefix + ":m_useGlobalSolver", s.useGlobalSolver);
    readFlatFlag(map, prefix + ":haveFirstShortRateAlready", s.haveFirstShortRate);
    readFlatInteger(map, prefix + ":m_pillarEndDate", s.pillarEndDate);
    readFlatNumber(map, prefix + ":m_shortRate", s.shortRate);
    readFlatInteger(map, prefix + ":m_interpolationOffset", s.interpolationOffset);
    // The text "Y" means true and other text means false, without an error. The list is replaced
    // as a whole, so a shorter stored list gives fewer flags.
    if (const auto* texts = findEntry(map, prefix + ":m_isCurveBootstrapped")) {
        s.flags.clear();
        for (const auto& text : *texts) s.flags.push_back(text == "Y");
    }
    if (const auto* texts = findEntry(map, prefix + ":m_firstGuesses"))
        s.firstGuesses = flatNumbers(*texts, prefix + ":m_firstGuesses");
    if (const auto* texts = findEntry(map, prefix + ":m_dZdR")) s.dZdR = flatMatrix(*texts, prefix + ":m_dZdR");
    // Without this entry the current pricing curves are kept and nothing under the "_y" prefixes
    // is looked at.
    if (const auto* texts = findEntry(map, prefix + ":m_yieldCurvesForSwapPricing")) {
        std::vector<YieldCurvePtr> curves;
        for (std::size_t i = 0; i < texts->size(); ++i) {
            const std::string& className = (*texts)[i];
            const std::string key = prefix + "_y" + std::to_string(i + 1);
            // An empty name holds the place of a role with no stored curve. With four names of
            // which just the second is filled, entries are read under "_y2" alone and the result
            // still has four positions.
            if (className.empty()) {
                curves.emplace_back();
                continue;
            }
            YieldCurvePtr curve;
            // Caught and raised again to add the role and the entry that named the class; the
            // inner message alone does not say which curve of the document was at fault.
            try {
                curve = boost::dynamic_pointer_cast<YieldCurve>(createPersistentObject(className));
            } catch (const Error& e) {
                KEZ_FAIL("Swap-pricing curve ", key, " (", prefix, ":m_yieldCurvesForSwapPricing): ", e.message());
            }
            if (!curve) KEZ_FAIL("Swap-pricing curve ", key, ": ", className, " is not a yield curve");
            if (!loadMemberObjectFromMap(curve, map, list, key))
                KEZ_FAIL("Swap-pricing curve ", key, " of ", className, " has no entries in the map");
            curves.push_back(std::move(curve));
        }
        s.pricingCurves = std::move(curves);
    }
    // Applied even when the map had no list of curves, because the flags may have changed over
    // curves that were kept.
    clearOwnRoles(s);
    return s;
}

// Moves the subtrees out, so the source must not be used afterwards. Callers pass a temporary.
void appendChildren(ptree& into, ptree&& from) {
    for (auto& child : from) AppendTree(into, child.first, std::move(child.second));
}

// --- Swap curve ------------------------------------------------------------------------------

void refuseParametric(const SwapCurve& c) {
    // The cast selects the overload for yield curves. Without it the call would pick this same
    // function again and never return.
    refuseParametric(static_cast<const YieldCurve&>(c));
    if (c.m_parametricCurve) throw kNotImplementedForClass;
}

} // namespace

// --- GenericCurve ----------------------------------------------------------------------------

FlatMap GenericCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    // "gc" is the default prefix, used when the caller gives none.
    return genericMap(*this, list, effectivePrefix(prefix, "gc"));
}

void GenericCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    // Captures, overlays, then applies, so that an entry which fails to convert is met while the
    // curve is still unchanged.
    GenericState s = captureGeneric(*this);
    readGenericMap(s, map, list, effectivePrefix(prefix, "gc"));
    applyGeneric(*this, std::move(s));
}

ptree GenericCurve::toPtree(WrittenObjectList& list) const { return genericTree(*this, list); }

void GenericCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    // The argument is evaluated before applyGeneric starts, so a document that cannot be read
    // throws before the curve is touched.
    applyGeneric(*this, readGenericTree(*this, tree, list));
}

// --- YieldCurve ------------------------------------------------------------------------------

FlatMap YieldCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    refuseParametric(*this);
    prefix = effectivePrefix(prefix, "yc");
    FlatMap map = yieldMap(*this, list, prefix);
    // Added by this method and not by yieldMap, because the swap and spread curves call yieldMap
    // directly and look after their day counters elsewhere.
    impliedMap(map, *this, list, prefix);
    return map;
}

void YieldCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    refuseParametric(*this);
    prefix = effectivePrefix(prefix, "yc");
    // Opened before the first member object is read, since member objects read from the document
    // may enter the list. An exception before commit leaves the scope uncommitted.
    LoadScope scope(&list);
    YieldState yield = readYieldMap(*this, map, list, prefix);
    ImpliedState implied = readImpliedMap(*this, map, list, prefix);
    // applyYield goes first as it can still refuse the state, for example over a time that is not
    // finite. applyImplied just assigns, so the curve cannot end up with new implied members on
    // old pillars.
    applyYield(*this, std::move(yield));
    applyImplied(*this, std::move(implied));
    scope.commit();
}

ptree YieldCurve::toPtree(WrittenObjectList& list) const {
    refuseParametric(*this);
    ptree tree = yieldTree(*this, list);
    impliedTree(tree, *this, list);
    return tree;
}

void YieldCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    refuseParametric(*this);
    LoadScope scope(&list);
    // Both parts come from the same node; their child names do not overlap, so the order of these
    // two reads does not affect the values.
    YieldState yield = readYieldTree(*this, tree, list);
    ImpliedState implied = readImpliedTree(*this, tree, list);
    applyYield(*this, std::move(yield));
    applyImplied(*this, std::move(implied));
    scope.commit();
}

// --- BootstrappedCurve -----------------------------------------------------------------------

FlatMap BootstrappedCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    return bootMap(*this, list, effectivePrefix(prefix, "tc"));
}

void BootstrappedCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    LoadScope scope(&list);
    // On its own this class has no yield part to supply the generic state, so it is captured here
    // and passed in for the bootstrapped reader to fill.
    GenericState generic = captureGeneric(*this);
    BootState s = readBootMap(*this, generic, map, list, effectivePrefix(prefix, "tc"));
    // Comes before applyBoot because its checks may throw, and applyBoot has none.
    applyGeneric(*this, std::move(generic));
    applyBoot(*this, std::move(s));
    scope.commit();
}

ptree BootstrappedCurve::toPtree(WrittenObjectList& list) const { return bootTree(*this, list); }

void BootstrappedCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    applyBoot(*this, readBootTree(*this, tree, list));
    scope.commit();
}

// --- SwapCurve -------------------------------------------------------------------------------

namespace {

// The swap curve's own members, in the order in which fromMap lists them when it fills the struct
// by position.
struct SwapState {
    boost::shared_ptr<Calendar> calendar;
    bool isBase = false;
    // The swap curve's own day counter, stored by the swap curve and not by the yield part, which
    // writes one for plain yield curves alone.
    DayCounter dayCounter;
    std::vector<std::string> pillarLabels;
    std::vector<Date> pillarDates;
};

// Flags come from a document and may be fewer than four, so a missing one reads as false instead
// of being read past the end.
bool roleFlag(const std::vector<bool>& flags, std::size_t i) { return i < flags.size() && flags[i]; }

} // namespace

FlatMap SwapCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    refuseParametric(*this);
    prefix = effectivePrefix(prefix, "sc");
    // Calls the part writers and not YieldCurve::toMap, which would add the implied-curve entries.
    // The parts get prefixes of their own, so the generic part is in the map twice, under
    // "sc_yc_gc" and "sc_tc_gc" for the default prefix.
    FlatMap map = yieldMap(*this, list, prefix + "_yc");
    mergeFlatMap(map, bootMap(*this, list, prefix + "_tc"));
    mergeFlatMap(map, saveMemberObjectToMap(m_swapCalendar, list, prefix + "_ca"));
    map[prefix + ":m_isBase"] = {BooleanToFlatText(m_isBase)};
    map[prefix + ":m_dayCounter"] = {m_dayCounter.ToString()};
    map[prefix + ":m_pillarLabels"] = m_pillarLabels;
    map[prefix + ":m_pillarDates"] = datesToStrings(m_pillarDates);
    return map;
}

// Works in three stages: read the parts, derive the pillars and swap settings from the calibration
// set, then assign. The derived values are worked out before the first assignment so that a
// failure in them still leaves the curve as it was.
void SwapCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    refuseParametric(*this);
    prefix = effectivePrefix(prefix, "sc");
    LoadScope scope(&list);
    YieldState yield = readYieldMap(*this, map, list, prefix + "_yc");
    // Is handed the yield part's generic state because a swap curve has a single generic part, a
    // virtual base shared by its yield and bootstrapped sides. That is also why one applyYield
    // covers both.
    BootState boot = readBootMap(*this, yield.generic, map, list, prefix + "_tc");
    SwapState own{m_swapCalendar, m_isBase, m_dayCounter, m_pillarLabels, m_pillarDates};
    loadMemberObjectFromMap(own.calendar, map, list, prefix + "_ca");
    readFlatFlag(map, prefix + ":m_isBase", own.isBase);
    std::string text;
    if (readFlatText(map, prefix + ":m_dayCounter", text)) own.dayCounter = readDayCounter(text, prefix + ":m_dayCounter");
    if (const auto* texts = findEntry(map, prefix + ":m_pillarLabels")) own.pillarLabels = *texts;
    if (const auto* texts = findEntry(map, prefix + ":m_pillarDates"))
        own.pillarDates = flatDates(*texts, prefix + ":m_pillarDates");
    // Pillars are not stored; they are built again from the set just read, under the pillar-end
    // rule and role flags of the document and not those of the target. Without a set the list is
    // empty.
    const InstrumentsByDate pillars = boot.set ? boot.set->InstrumentsByMaturity(boot.pillarEndDate, roleFlag(boot.flags, 1),
                                                                                roleFlag(boot.flags, 2),
                                                                                roleFlag(boot.flags, 3))
                                               : InstrumentsByDate();
    // Also derived from the set. Without one the present frequency and start lag are carried
    // through unchanged.
    const int fixedLegFrequency = boot.set ? boot.set->FirstSwapSetting() : m_fixedLegFrequency;
    const int swapStartLag = boot.set ? boot.set->FirstSwapStartLag() : m_swapStartLag;
    applyYield(*this, std::move(yield));
    // Empties `boot`, so the pillars, frequency and lag above must have been taken from it by now.
    applyBoot(*this, std::move(boot));
    m_swapCalendar = std::move(own.calendar);
    m_isBase = own.isBase;
    m_dayCounter = own.dayCounter;
    m_pillarLabels = std::move(own.pillarLabels);
    m_pillarDates = std::move(own.pillarDates);
    SetPillarInstruments(pillars);
    // Must follow SetPillarInstruments: kinds worked out earlier would describe the pillars the
    // curve had before the load.
    classifyPillars();
    m_fixedLegFrequency = fixedLegFrequency;
    m_swapStartLag = swapStartLag;
    scope.commit();
}

ptree SwapCurve::toPtree(WrittenObjectList& list) const {
    refuseParametric(*this);
    ptree tree = yieldTree(*this, list);
    appendChildren(tree, bootTree(*this, list));
    // The child is called "m_calendar" although the member is m_swapCalendar; fromPtree asks for
    // the same name, so the two must change together.
    addMemberObjectToPtree(tree, "m_calendar", m_swapCalendar, list);
    tree.put(exact("m_isBase"), m_isBase ? "true" : "false");
    tree.put(exact("m_dayCounter"), m_dayCounter.ToString());
    AppendTree(tree, "m_pillarLabels", textVectorNode(m_pillarLabels));
    AppendTree(tree, "m_pillarDates", textVectorNode(datesToStrings(m_pillarDates)));
    return tree;
}

void SwapCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    refuseParametric(*this);
    LoadScope scope(&list);
    YieldState yield = readYieldTree(*this, tree, list);
    BootState boot = readBootTree(*this, tree, list);
    SwapState own;
    // An absent calendar node leaves this starting value in place: the curve's own calendar, or a
    // new one if it has none. The other members read below start from blanks, not from the curve.
    own.calendar = m_swapCalendar ? m_swapCalendar : boost::make_shared<Calendar>();
    readMemberObjectFromPtree(own.calendar, tree, "m_calendar", list, false);
    own.isBase = treeFlag(tree, "m_isBase");
    own.dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    own.pillarLabels =
        namingChild("m_pillarLabels", [&] { return PtreeToVector<std::string>(child(tree, "m_pillarLabels")); });
    own.pillarDates = treeDates(child(tree, "m_pillarDates"), "m_pillarDates");
    // The set is used without the null test of fromMap, because readBootTree supplies an empty set
    // when the document has none.
    const InstrumentsByDate pillars = boot.set->InstrumentsByMaturity(
        boot.pillarEndDate, roleFlag(boot.flags, 1), roleFlag(boot.flags, 2), roleFlag(boot.flags, 3));
    const int fixedLegFrequency = boot.set->FirstSwapSetting();
    const int swapStartLag = boot.set->FirstSwapStartLag();
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    m_swapCalendar = std::move(own.calendar);
    m_isBase = own.isBase;
    m_dayCounter = own.dayCounter;
    m_pillarLabels = std::move(own.pillarLabels);
    m_pillarDates = std::move(own.pillarDates);
    SetPillarInstruments(pillars);
    classifyPillars();
    m_fixedLegFrequency = fixedLegFrequency;
    m_swapStartLag = swapStartLag;
    scope.commit();
}

} // namespace kez

// --- Spread curves -----------------------------------------------------------------------------
//
// The yield-curve part, the bootstrapped part, then the spread level (underlying curve, first and
// last pillar dates, extrapolation) and, for the cross-currency curve, its FX curves and rate.
// Readers read every part aside and change the curve only when all of it read; an absent member
// curve is the only thing passed over. The pillars are then rebuilt from the calibration set as
// the constructors build them.

namespace kez {

namespace {

// Filled by position in readSpreadMap, so the order of the fields matters there.
struct SpreadState {
    YieldCurvePtr underlying;
    Date firstDate, lastDate;
    int extrapolation = 0;
};

std::string extrapolationName(int value) {
    return SpreadExtrapolationMethodToString(static_cast<SpreadExtrapolationMethod>(value));
}

// An empty pointer writes nothing, and the reader takes that as no news about the member.
void curveMemberToMap(FlatMap& map, const YieldCurvePtr& curve, WrittenObjectList& list, const std::string& key) {
    if (curve) mergeFlatMap(map, saveMemberObjectToMap(curve, list, key));
}

// The member read aside; the current curve when the map holds nothing for it.
YieldCurvePtr curveMemberFromMap(const YieldCurvePtr& current, const FlatMap& map, WrittenObjectList& list,
                                 const std::string& key) {
    // The object to read into is of the current curve's class, or a plain yield curve when there
    // is none. The tree reader differs in taking the class from the node.
    YieldCurvePtr curve = current ? current : boost::make_shared<YieldCurve>();
    // Returns the old pointer and not the blank curve made above. For the FX curves this matters:
    // an empty pointer makes FxBaseCurve and FxTermCurve fall back on the role curves, and a blank
    // curve in its place would be used for pricing.
    if (!loadMemberObjectFromMap(curve, map, list, key)) return current;
    return curve;
}

// A curve node is read as the class it names; an absent node keeps the current curve.
YieldCurvePtr curveMemberFromTree(const YieldCurvePtr& current, const ptree& tree, WrittenObjectList& list,
                                  const char* name) {
    const auto node = tree.get_child_optional(exact(name));
    if (!node) return current;
    YieldCurvePtr curve;
    loadPolymorphicMemberFromPtree(curve, *node, list, name);
    return curve;
}

// Since the parameter is a SpreadCurve, m_underlyingCurve is here the curve under the spreads,
// even when the object is a cross-currency curve with a member of the same name. The prefix
// arrives ready to use; for "xc" the parts go under "xc_yc", "xc_tc" and "xc_uc".
FlatMap spreadMap(const SpreadCurve& c, WrittenObjectList& list, const std::string& prefix) {
    FlatMap map = yieldMap(c, list, prefix + "_yc");
    mergeFlatMap(map, bootMap(c, list, prefix + "_tc"));
    curveMemberToMap(map, c.m_underlyingCurve, list, prefix + "_uc");
    map[prefix + ":m_firstDate"] = {c.m_firstDate.ToString("-")};
    map[prefix + ":m_lastDate"] = {c.m_lastDate.ToString("-")};
    map[prefix + ":m_spreadExtrapolation"] = {extrapolationName(c.m_spreadExtrapolation)};
    return map;
}

SpreadState readSpreadMap(const SpreadCurve& c, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    // Seeds the state with the present values, so absent dates and an absent extrapolation stay as
    // they are.
    SpreadState s{c.m_underlyingCurve, c.m_firstDate, c.m_lastDate, c.m_spreadExtrapolation};
    s.underlying = curveMemberFromMap(c.m_underlyingCurve, map, list, prefix + "_uc");
    readFlatDate(map, prefix + ":m_firstDate", s.firstDate);
    readFlatDate(map, prefix + ":m_lastDate", s.lastDate);
    std::string text;
    if (readFlatText(map, prefix + ":m_spreadExtrapolation", text))
        s.extrapolation = static_cast<int>(stringToSpreadExtrapolationMethod(text));
    return s;
}

ptree spreadTree(const SpreadCurve& c, WrittenObjectList& list) {
    ptree tree = yieldTree(c, list);
    appendChildren(tree, bootTree(c, list));
    if (c.m_underlyingCurve) addMemberObjectToPtree(tree, "m_underlyingCurve", c.m_underlyingCurve, list);
    tree.put(exact("m_firstDate"), c.m_firstDate.ToString("-"));
    tree.put(exact("m_lastDate"), c.m_lastDate.ToString("-"));
    tree.put(exact("m_spreadExtrapolation"), extrapolationName(c.m_spreadExtrapolation));
    return tree;
}

// The dates and the extrapolation are asked for outright; the underlying curve alone may be
// missing, in which case the present one is kept.
SpreadState readSpreadTree(const SpreadCurve& c, const ptree& tree, WrittenObjectList& list) {
    SpreadState s;
    s.underlying = curveMemberFromTree(c.m_underlyingCurve, tree, list, "m_underlyingCurve");
    s.firstDate = treeDate(tree, "m_firstDate");
    s.lastDate = treeDate(tree, "m_lastDate");
    s.extrapolation = static_cast<int>(stringToSpreadExtrapolationMethod(treeText(tree, "m_spreadExtrapolation")));
    return s;
}

// Assigns without checks, so it can follow applyYield, where a refusal may still come. As in
// spreadMap, the parameter's type selects the underlying curve of the spreads.
void applySpread(SpreadCurve& c, SpreadState&& s) {
    c.m_underlyingCurve = std::move(s.underlying);
    c.m_firstDate = s.firstDate;
    c.m_lastDate = s.lastDate;
    c.m_spreadExtrapolation = s.extrapolation;
}

// Returns a reference into `boot`, so the result has to be used before applyBoot moves the set
// away. The callers take the pillars from it at once.
const CalibrationSetPtr& requireSet(const BootState& boot, const char* curve) {
    if (!boot.set) KEZ_FAIL("The ", curve, " read has no calibration set to rebuild its pillars from");
    return boot.set;
}

// A curve whose set gives it no pillar could not have been built: it is not taken either.
const InstrumentsByDate& requirePillars(const InstrumentsByDate& pillars, const char* curve) {
    // Called before anything is applied, so a set that yields no pillars is refused while the
    // curve still has its old ones.
    if (pillars.empty()) KEZ_FAIL("The calibration set of the ", curve, " read gives it no pillar instrument");
    return pillars;
}

} // namespace

FlatMap SpreadCurve::toMap(WrittenObjectList& list, std::string prefix) const { return spreadMap(*this, list, prefix); }

// Handles the spread level without rebuilding pillars. The derived classes repeat this sequence
// instead of calling it, because they must build and check their pillars before the first
// assignment and before the commit.
void SpreadCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    LoadScope scope(&list);
    YieldState yield = readYieldMap(*this, map, list, prefix + "_yc");
    BootState boot = readBootMap(*this, yield.generic, map, list, prefix + "_tc");
    SpreadState spread = readSpreadMap(*this, map, list, prefix);
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    // The order of the three applies is fixed by applyYield, which must come first because it is
    // the one that can throw over the values read.
    applySpread(*this, std::move(spread));
    scope.commit();
}

ptree SpreadCurve::toPtree(WrittenObjectList& list) const { return spreadTree(*this, list); }

void SpreadCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    YieldState yield = readYieldTree(*this, tree, list);
    BootState boot = readBootTree(*this, tree, list);
    SpreadState spread = readSpreadTree(*this, tree, list);
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    applySpread(*this, std::move(spread));
    scope.commit();
}

// The pillars come from the overload of the calibration set that the constructor uses (basis and
// overnight basis swaps with the short end, swaps and FRAs), under the curve's pillar-end rule.
FlatMap SingleCurrencySpreadCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    // The default prefix is "bc", so the underlying curve goes under "bc_uc" and the pillar-end
    // rule under "bc_tc:m_pillarEndDate".
    return spreadMap(*this, list, effectivePrefix(prefix, "bc"));
}

void SingleCurrencySpreadCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "bc");
    LoadScope scope(&list);
    YieldState yield = readYieldMap(*this, map, list, prefix + "_yc");
    BootState boot = readBootMap(*this, yield.generic, map, list, prefix + "_tc");
    SpreadState spread = readSpreadMap(*this, map, list, prefix);
    // All the arguments come from the state just read. Using the members would build the pillars
    // under the target's old flags and pillar-end rule.
    const InstrumentsByDate pillars = requireSet(boot, "single-currency spread curve")
                                          ->InstrumentsByMaturitySpread(boot.pillarEndDate, roleFlag(boot.flags, 0),
                                                                        roleFlag(boot.flags, 1), roleFlag(boot.flags, 2),
                                                                        roleFlag(boot.flags, 3));
    requirePillars(pillars, "single-currency spread curve");
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    applySpread(*this, std::move(spread));
    SetPillarInstruments(pillars);
    // Follows SetPillarInstruments so that the kinds are worked out for the new pillars.
    classifyPillars();
    scope.commit();
}

ptree SingleCurrencySpreadCurve::toPtree(WrittenObjectList& list) const { return spreadTree(*this, list); }

void SingleCurrencySpreadCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    YieldState yield = readYieldTree(*this, tree, list);
    BootState boot = readBootTree(*this, tree, list);
    SpreadState spread = readSpreadTree(*this, tree, list);
    // Same call as in fromMap, so the two stored forms of one curve give the same pillars.
    const InstrumentsByDate pillars = requireSet(boot, "single-currency spread curve")
                                          ->InstrumentsByMaturitySpread(boot.pillarEndDate, roleFlag(boot.flags, 0),
                                                                        roleFlag(boot.flags, 1), roleFlag(boot.flags, 2),
                                                                        roleFlag(boot.flags, 3));
    requirePillars(pillars, "single-currency spread curve");
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    applySpread(*this, std::move(spread));
    SetPillarInstruments(pillars);
    classifyPillars();
    scope.commit();
}

FlatMap CrossCurrencySpreadCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "xc");
    FlatMap map = spreadMap(*this, list, prefix);
    // The FX curves are written when the curve has its own. One that falls back on a role curve
    // writes nothing here and finds that curve again through its role.
    curveMemberToMap(map, m_fxBaseYieldCurve, list, prefix + "_fb");
    // This is the cross-currency class's own m_underlyingCurve, the term FX curve. The curve under
    // the spreads was written by spreadMap under "_uc"; exchanging the two prefixes would load
    // each curve into the other's place.
    curveMemberToMap(map, m_underlyingCurve, list, prefix + "_ft");
    map[prefix + ":m_fx"] = {NumberToText(m_fx)};
    return map;
}

void CrossCurrencySpreadCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "xc");
    LoadScope scope(&list);
    YieldState yield = readYieldMap(*this, map, list, prefix + "_yc");
    BootState boot = readBootMap(*this, yield.generic, map, list, prefix + "_tc");
    SpreadState spread = readSpreadMap(*this, map, list, prefix);
    YieldCurvePtr fxBase = curveMemberFromMap(m_fxBaseYieldCurve, map, list, prefix + "_fb");
    YieldCurvePtr fxTerm = curveMemberFromMap(m_underlyingCurve, map, list, prefix + "_ft");
    // Starts from the present factor, so a map without the entry leaves it as it is.
    double fx = m_fx;
    readFlatNumber(map, prefix + ":m_fx", fx);
    // Passes the four role flags and no pillar-end rule, as the constructor does. The swap curve
    // gives this method the rule and three flags instead, so the argument lists are not
    // interchangeable.
    const InstrumentsByDate pillars =
        requireSet(boot, "cross-currency spread curve")
            ->InstrumentsByMaturity(roleFlag(boot.flags, 0), roleFlag(boot.flags, 1), roleFlag(boot.flags, 2),
                                    roleFlag(boot.flags, 3));
    requirePillars(pillars, "cross-currency spread curve");
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    applySpread(*this, std::move(spread));
    m_fxBaseYieldCurve = std::move(fxBase);
    m_underlyingCurve = std::move(fxTerm);
    // Needs no solving afterwards: the solved pillar values came in with the generic part, and the
    // factor takes effect the next time an instrument is priced.
    m_fx = fx;
    SetPillarInstruments(pillars);
    // price looks up the kind by pillar index without a bounds check. If the load changed the
    // number of pillars and this step were missing, the index could run past the kinds or pick the
    // wrong pricing route.
    classifyPillars();
    scope.commit();
}

ptree CrossCurrencySpreadCurve::toPtree(WrittenObjectList& list) const {
    ptree tree = spreadTree(*this, list);
    if (m_fxBaseYieldCurve) addMemberObjectToPtree(tree, "m_fxBaseYieldCurve", m_fxBaseYieldCurve, list);
    // Written as "m_fxTermYieldCurve" and not under the member's name, since spreadTree already
    // uses "m_underlyingCurve" for the curve under the spreads in this same node.
    if (m_underlyingCurve) addMemberObjectToPtree(tree, "m_fxTermYieldCurve", m_underlyingCurve, list);
    PutNumber(tree, "m_fx", m_fx);
    return tree;
}

void CrossCurrencySpreadCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    YieldState yield = readYieldTree(*this, tree, list);
    BootState boot = readBootTree(*this, tree, list);
    SpreadState spread = readSpreadTree(*this, tree, list);
    // Both FX curves are read into locals. If the factor or the pillars below fail, the curve
    // still has its former pair.
    YieldCurvePtr fxBase = curveMemberFromTree(m_fxBaseYieldCurve, tree, list, "m_fxBaseYieldCurve");
    YieldCurvePtr fxTerm = curveMemberFromTree(m_underlyingCurve, tree, list, "m_fxTermYieldCurve");
    const double fx = treeNumber(tree, "m_fx");
    const InstrumentsByDate pillars =
        requireSet(boot, "cross-currency spread curve")
            ->InstrumentsByMaturity(roleFlag(boot.flags, 0), roleFlag(boot.flags, 1), roleFlag(boot.flags, 2),
                                    roleFlag(boot.flags, 3));
    requirePillars(pillars, "cross-currency spread curve");
    applyYield(*this, std::move(yield));
    applyBoot(*this, std::move(boot));
    applySpread(*this, std::move(spread));
    m_fxBaseYieldCurve = std::move(fxBase);
    // Sets the term FX curve; the spreads' underlying curve was set by applySpread just above.
    m_underlyingCurve = std::move(fxTerm);
    m_fx = fx;
    SetPillarInstruments(pillars);
    classifyPillars();
    scope.commit();
}

} // namespace kez

// --- The two parts of a derived curve, read aside ----------------------------------------------

namespace kez {

// Defined here because its members are types local to this file, which the header cannot name.
struct CurvePartsRead::State {
    YieldState yield;
    ImpliedState implied;
    BootState boot;
};

// The state exists from construction on, so both readers can fill it straight away. After a move
// the source has none, and its accessors and apply must not be called.
CurvePartsRead::CurvePartsRead() : m_state(std::make_unique<State>()) {}
CurvePartsRead::CurvePartsRead(CurvePartsRead&&) noexcept = default;
CurvePartsRead& CurvePartsRead::operator=(CurvePartsRead&&) noexcept = default;
// This and the two move operations are defaulted here and not in the header because destroying a
// unique_ptr needs the complete State type.
CurvePartsRead::~CurvePartsRead() = default;

// Opens no LoadScope and changes no curve. A caller that wants the object list restored after a
// failure needs its own scope around this call, its further reads and apply, with the commit last.
CurvePartsRead CurvePartsRead::fromMap(const YieldCurve& yield, const BootstrappedCurve& boot, const FlatMap& map,
                                       WrittenObjectList& list, const std::string& yieldPrefix,
                                       const std::string& bootPrefix) {
    refuseParametric(yield);
    CurvePartsRead read;
    // Refers to the heap object behind the pointer, so it stays valid while `read` does.
    State& s = *read.m_state;
    s.yield = readYieldMap(yield, map, list, yieldPrefix);
    s.implied = readImpliedMap(yield, map, list, yieldPrefix);
    // The bootstrapped part's generic copy reads over the yield part's.
    s.boot = readBootMap(boot, s.yield.generic, map, list, bootPrefix);
    return read;
}

CurvePartsRead CurvePartsRead::fromPtree(const YieldCurve& yield, const BootstrappedCurve& boot, const ptree& tree,
                                         WrittenObjectList& list) {
    refuseParametric(yield);
    CurvePartsRead read;
    State& s = *read.m_state;
    // No generic state is passed between the parts here, unlike in fromMap: readBootTree takes
    // none and the yield part's is the one applied.
    s.yield = readYieldTree(yield, tree, list);
    s.implied = readImpliedTree(yield, tree, list);
    s.boot = readBootTree(boot, tree, list);
    return read;
}

// These accessors return references into the state. They must be used before apply, which moves
// the contents out, and must not outlive this object.
const Date& CurvePartsRead::referenceDate() const { return m_state->yield.generic.referenceDate; }
// For a flat map this is the list after the bootstrapped part's generic copy was read over the
// yield part's, so it is what apply will hand to the curve.
const std::vector<Date>& CurvePartsRead::dates() const { return m_state->yield.generic.dates; }
const std::vector<double>& CurvePartsRead::variables() const { return m_state->yield.generic.variables; }
const CalibrationSetPtr& CurvePartsRead::calibrationSet() const { return m_state->boot.set; }
// May be shorter than four entries when the document had fewer flags, so check the size before
// indexing.
const std::vector<bool>& CurvePartsRead::rolesPlayed() const { return m_state->boot.flags; }
const std::vector<YieldCurvePtr>& CurvePartsRead::swapPricingCurves() const { return m_state->boot.pricingCurves; }

// Callable on an rvalue alone, as std::move(read).apply(yield, boot), which marks that the object
// is used up. Both arguments are normally the same curve seen through its two bases. applyYield is
// first because it may refuse the values; the other two steps only assign, so a refusal leaves the
// curve as it was.
void CurvePartsRead::apply(YieldCurve& yield, BootstrappedCurve& boot) && {
    applyYield(yield, std::move(m_state->yield));
    applyImplied(yield, std::move(m_state->implied));
    applyBoot(boot, std::move(m_state->boot));
}

} // namespace kez
