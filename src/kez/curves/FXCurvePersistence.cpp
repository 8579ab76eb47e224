// The two persistence forms of the FX forward-points curve: the generic-curve part (its pillars,
// points and interpolation), then the pair's own members.
//
// Flat key map, prefix P ("fc" when empty): the generic part under P itself, the interpolator
// under "<P>_ip", the own keys "<P>:m_labels", ":m_scaleFactor", ":m_spotDate", ":m_baseCurrency",
// ":m_termCurrency", ":m_tenors", ":m_FXSpotRates" (side, rate, side, rate, ...).
// Property tree: the generic children, then "m_scaleFactor", "m_spotDate", "m_baseCurrency",
// "m_termCurrency", "m_labels", "m_FXSpotRates", "m_tenors".
//
// After these come the members that make a curve usable as it was built: how it was made and
// its pair (a cross is built only from pair-made legs), and for a curve implied from two yield
// curves the curves themselves (its forward-over-spot reads them, not the points), written as
// member objects of their own classes ("<P>_tm" and "<P>_bm", their classes under
// "<P>:m_termCurve" and "<P>:m_baseCurve"; tree children "m_termCurve" and "m_baseCurve").
// Documents without them read as a curve of no particular kind.
//
// Reading: everything is read aside; the curve changes only when the whole document was read,
// and a failed read leaves the object store as it was. The labels keep their empty texts in the
// tree, the last ones included. The flat reader replaces the tenors and the spot rates rather
// than adding to what the curve held, so that a read restores exactly what was written.
// Points are measured in Act/365 from the reference date, whichever curve is read into.

#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::FXForwardPointsCurve", kez::FXForwardPointsCurve)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

struct FXState {
    double scaleFactor = 0.0;
    Date spotDate;
    Currency base, term;
    std::vector<std::string> labels;
    std::map<std::string, double> spots;
    std::vector<Period> tenors;
    FXForwardPointsKind kind = FXForwardPointsKindNone;
    std::string pair;
    bool isImplied = false;
    YieldCurvePtr termCurve, baseCurve;
};

FXState capture(const FXForwardPointsCurve& c) {
    FXState s;
    s.scaleFactor = c.m_scaleFactor;
    s.spotDate = c.m_spotDate;
    s.base = c.m_baseCurrency;
    s.term = c.m_termCurrency;
    s.labels = c.m_labels;
    s.spots = c.m_FXSpotRates;
    s.tenors = c.m_tenors;
    s.kind = c.m_constructionKind;
    s.pair = c.m_pair;
    s.isImplied = c.m_isImplied;
    s.termCurve = c.m_termCurve;
    s.baseCurve = c.m_baseCurve;
    return s;
}

void apply(FXForwardPointsCurve& c, FXState&& s) {
    c.m_scaleFactor = s.scaleFactor;
    c.m_spotDate = s.spotDate;
    c.m_baseCurrency = s.base;
    c.m_termCurrency = s.term;
    c.m_labels = std::move(s.labels);
    c.m_FXSpotRates = std::move(s.spots);
    c.m_tenors = std::move(s.tenors);
    c.m_constructionKind = s.kind;
    c.m_pair = std::move(s.pair);
    c.m_isImplied = s.isImplied;
    c.m_termCurve = std::move(s.termCurve);
    c.m_baseCurve = std::move(s.baseCurve);
    c.m_dayCounter = DayCounter(DayCounter::Act365Fixed);
}

Currency readCurrency(const std::string& text, const std::string& key) {
    try {
        return Currency(text);
    } catch (const char* message) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a currency: ", message ? message : "");
    } catch (const std::exception& e) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a currency: ", e.what());
    }
}

FXForwardPointsKind readKind(std::int32_t value, const std::string& key) {
    if (value < FXForwardPointsKindNone || value > FXForwardPointsKindImplied)
        KEZ_FAIL("Entry ", key, ": ", value, " is not a kind of forward-points curve");
    return static_cast<FXForwardPointsKind>(value);
}

std::vector<std::string> tenorTexts(const std::vector<Period>& tenors) {
    std::vector<std::string> texts;
    texts.reserve(tenors.size());
    for (const Period& tenor : tenors) texts.push_back(tenor.ToString());
    return texts;
}

std::vector<Period> readTenors(const std::vector<std::string>& texts, const std::string& key) {
    std::vector<Period> tenors;
    tenors.reserve(texts.size());
    for (const auto& text : texts) tenors.push_back(readPeriod(text, key));
    return tenors;
}

std::map<std::string, double> readSpots(const std::vector<std::string>& texts, const std::string& key) {
    if (texts.size() % 2 != 0) KEZ_FAIL("Entry ", key, ": quote side ", texts.back(), " has no rate");
    std::map<std::string, double> spots;
    for (std::size_t i = 0; i < texts.size(); i += 2) spots[texts[i]] = flatNumber(texts[i + 1], key);
    return spots;
}

// --- Implied-from member curves ---------------------------------------------------------------

void writeCurve(FlatMap& map, const YieldCurvePtr& curve, WrittenObjectList& list, const std::string& classKey,
                const std::string& memberKey) {
    if (!curve) {
        map[classKey] = {};
        return;
    }
    map[classKey] = {classNameText(*curve)};
    mergeFlatMap(map, saveMemberObjectToMap(curve, list, memberKey));
}

void readCurve(YieldCurvePtr& curve, const FlatMap& map, WrittenObjectList& list, const std::string& classKey,
               const std::string& memberKey) {
    const auto* texts = findEntry(map, classKey);
    if (!texts) return;
    if (texts->empty() || texts->front().empty()) {
        curve.reset();
        return;
    }
    const std::string& className = texts->front();
    YieldCurvePtr fresh = boost::dynamic_pointer_cast<YieldCurve>(createPersistentObject(className));
    if (!fresh) KEZ_FAIL("Entry ", classKey, ": ", className, " is not a yield curve");
    if (!loadMemberObjectFromMap(fresh, map, list, memberKey))
        KEZ_FAIL("Entry ", classKey, ": the map holds no entries of the curve under ", memberKey);
    curve = std::move(fresh);
}

// The text vector under `name`; a position the reader refuses names the child.
std::vector<std::string> treeTexts(const ptree& tree, const std::string& name) {
    const ptree& node = child(tree, name);
    try {
        return PtreeToVector<std::string>(node);
    } catch (const std::out_of_range& e) {
        throw std::out_of_range(std::string(e.what()) + " (" + name + ")");
    }
}

YieldCurvePtr readTreeCurve(const ptree& tree, const std::string& name, WrittenObjectList& list) {
    YieldCurvePtr curve;
    if (const auto node = tree.get_child_optional(exact(name))) loadPolymorphicMemberFromPtree(curve, *node, list, name);
    return curve;
}

} // namespace

FlatMap FXForwardPointsCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "fc");
    FlatMap map = GenericCurve::toMap(list, prefix);
    map[prefix + ":m_labels"] = m_labels;
    map[prefix + ":m_scaleFactor"] = {NumberToText(m_scaleFactor)};
    map[prefix + ":m_spotDate"] = {m_spotDate.ToString("-")};
    map[prefix + ":m_baseCurrency"] = {m_baseCurrency.ToString()};
    map[prefix + ":m_termCurrency"] = {m_termCurrency.ToString()};
    map[prefix + ":m_tenors"] = tenorTexts(m_tenors);
    map[prefix + ":m_FXSpotRates"] = MapToFlatList(m_FXSpotRates);
    map[prefix + ":m_constructionKind"] = {IntegerToText(m_constructionKind)};
    map[prefix + ":m_pair"] = {m_pair};
    map[prefix + ":m_isImplied"] = {BooleanToFlatText(m_isImplied)};
    writeCurve(map, m_termCurve, list, prefix + ":m_termCurve", prefix + "_tm");
    writeCurve(map, m_baseCurve, list, prefix + ":m_baseCurve", prefix + "_bm");
    return map;
}

void FXForwardPointsCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fc");
    LoadScope scope(&list);
    FXState s = capture(*this);
    if (const auto* texts = findEntry(map, prefix + ":m_labels")) s.labels = *texts;
    readFlatNumber(map, prefix + ":m_scaleFactor", s.scaleFactor);
    readFlatDate(map, prefix + ":m_spotDate", s.spotDate);
    std::string text;
    if (readFlatText(map, prefix + ":m_baseCurrency", text)) s.base = readCurrency(text, prefix + ":m_baseCurrency");
    if (readFlatText(map, prefix + ":m_termCurrency", text)) s.term = readCurrency(text, prefix + ":m_termCurrency");
    if (const auto* texts = findEntry(map, prefix + ":m_tenors")) s.tenors = readTenors(*texts, prefix + ":m_tenors");
    if (const auto* texts = findEntry(map, prefix + ":m_FXSpotRates"))
        s.spots = readSpots(*texts, prefix + ":m_FXSpotRates");
    int kind = s.kind;
    if (readFlatInteger(map, prefix + ":m_constructionKind", kind)) s.kind = readKind(kind, prefix + ":m_constructionKind");
    readFlatText(map, prefix + ":m_pair", s.pair);
    readFlatFlag(map, prefix + ":m_isImplied", s.isImplied);
    readCurve(s.termCurve, map, list, prefix + ":m_termCurve", prefix + "_tm");
    readCurve(s.baseCurve, map, list, prefix + ":m_baseCurve", prefix + "_bm");
    // The generic part changes the curve only when it was read whole; nothing after it can fail.
    GenericCurve::fromMap(map, list, prefix);
    apply(*this, std::move(s));
    scope.commit();
}

ptree FXForwardPointsCurve::toPtree(WrittenObjectList& list) const {
    ptree tree = GenericCurve::toPtree(list);
    PutNumber(tree, "m_scaleFactor", m_scaleFactor);
    tree.put(exact("m_spotDate"), m_spotDate.ToString("-"));
    tree.put(exact("m_baseCurrency"), m_baseCurrency.ToString());
    tree.put(exact("m_termCurrency"), m_termCurrency.ToString());
    AppendTree(tree, "m_labels", textVectorNode(m_labels));
    AppendTree(tree, "m_FXSpotRates", MapToPtree(m_FXSpotRates));
    AppendTree(tree, "m_tenors", VectorToPtree(tenorTexts(m_tenors)));
    tree.put(exact("m_constructionKind"), IntegerToText(m_constructionKind));
    tree.put(exact("m_pair"), m_pair);
    tree.put(exact("m_isImplied"), m_isImplied ? "true" : "false");
    addMemberObjectToPtree(tree, "m_termCurve", m_termCurve, list);
    addMemberObjectToPtree(tree, "m_baseCurve", m_baseCurve, list);
    return tree;
}

void FXForwardPointsCurve::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    FXState s;
    s.scaleFactor = treeNumber(tree, "m_scaleFactor");
    s.spotDate = treeDate(tree, "m_spotDate");
    s.base = readCurrency(treeText(tree, "m_baseCurrency"), "m_baseCurrency");
    s.term = readCurrency(treeText(tree, "m_termCurrency"), "m_termCurrency");
    s.labels = treeTexts(tree, "m_labels");
    for (const auto& entry : child(tree, "m_FXSpotRates")) {
        const std::string where = "m_FXSpotRates." + entry.first;
        try {
            s.spots[entry.first] = ReadTreeNumber(entry.second.data());
        } catch (const boost::property_tree::ptree_bad_data& e) {
            throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + where + ")", entry.second.data());
        }
    }
    s.tenors = readTenors(treeTexts(tree, "m_tenors"), "m_tenors");
    // Documents written before these members read as a curve of no particular kind.
    if (tree.get_child_optional(exact("m_constructionKind")))
        s.kind = readKind(treeInteger(tree, "m_constructionKind"), "m_constructionKind");
    if (tree.get_child_optional(exact("m_pair"))) s.pair = treeText(tree, "m_pair");
    if (tree.get_child_optional(exact("m_isImplied"))) s.isImplied = treeFlag(tree, "m_isImplied");
    s.termCurve = readTreeCurve(tree, "m_termCurve", list);
    s.baseCurve = readTreeCurve(tree, "m_baseCurve", list);
    GenericCurve::fromPtree(tree, list);
    apply(*this, std::move(s));
    scope.commit();
}

} // namespace kez
