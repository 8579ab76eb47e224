// The two persistence forms of the FX calibration instruments: the outright and the forward-point
// quote write the instrument base (label, risk type, tenor and the priceable part) and then their
// own members; the FX swap and the NDF persist the instrument base alone, through the base's
// operations, which they inherit.
//
// Flat key map: own keys "<P>:m_<member>" ("fo" or "fp" for an empty P), the base under
// "<P>_ci" and its priceable part under "<P>_ci_po"; flags are "Y" / "N".
// Property tree: one node shared with the base. The forward-point quote's own label follows the
// base's as a second "m_label" child instead of overwriting it: the first child is the base
// label, the last one the quote's own (a document with a single child gives both its text). Its
// tenor is the base's tenor, so its one "m_tenor" child serves both.
//
// Reading: all own values are read aside, then the base reads (changing the base only when its
// read succeeded), and only then are the own members set, so a failed read leaves the instrument
// as it was.

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::FXForwardPoint", kez::FXForwardPoint)
KEZ_REGISTER_PERSISTENT_CLASS("kez::FXForwardOutright", kez::FXForwardOutright)
// Persisted as calibration instruments; named so that the object store and member nodes can hold them.
KEZ_REGISTER_PERSISTENT_CLASS("kez::FXSwap", kez::FXSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::FXNDF", kez::FXNDF)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

// --- FXForwardOutright -----------------------------------------------------------------------

struct OutrightValues {
    Date reference, spot, start, end;
    double forward = 0.0, notional = 0.0;
    std::string base, term;
};

OutrightValues fxCurrentValues(const FXForwardOutright& o) {
    return OutrightValues{o.m_referenceDate, o.m_spotDate,  o.m_startDate, o.m_endDate,
                          o.m_forwardOutright, o.m_notional, o.m_baseCcy,  o.m_termCcy};
}

void setFxValues(FXForwardOutright& o, OutrightValues&& v) {
    o.m_referenceDate = v.reference;
    o.m_spotDate = v.spot;
    o.m_startDate = v.start;
    o.m_endDate = v.end;
    o.m_forwardOutright = v.forward;
    o.m_notional = v.notional;
    o.m_baseCcy = std::move(v.base);
    o.m_termCcy = std::move(v.term);
}

// --- FXForwardPoint --------------------------------------------------------------------------

struct PointValues {
    Date reference, spot, start, end;
    Period tenor;
    double bid = 0.0, mid = 0.0, ask = 0.0, scaleFactor = 0.0;
    double bidNear = 0.0, midNear = 0.0, askNear = 0.0, bidFar = 0.0, midFar = 0.0, askFar = 0.0;
    bool baseNotionalCcy = true;
    std::string label;
};

PointValues fxCurrentValues(const FXForwardPoint& p) {
    PointValues v;
    v.reference = p.m_referenceDate;
    v.spot = p.m_spotDate;
    v.start = p.m_startDate;
    v.end = p.m_endDate;
    v.tenor = p.m_tenor;
    v.bid = p.m_bid;
    v.mid = p.m_mid;
    v.ask = p.m_ask;
    v.scaleFactor = p.m_scaleFactor;
    v.bidNear = p.m_bidNear;
    v.midNear = p.m_midNear;
    v.askNear = p.m_askNear;
    v.bidFar = p.m_bidFar;
    v.midFar = p.m_midFar;
    v.askFar = p.m_askFar;
    v.baseNotionalCcy = p.m_baseNotionalCcy;
    v.label = p.m_label;
    return v;
}

void setFxValues(FXForwardPoint& p, PointValues&& v) {
    p.m_referenceDate = v.reference;
    p.m_spotDate = v.spot;
    p.m_startDate = v.start;
    p.m_endDate = v.end;
    p.m_tenor = std::move(v.tenor);
    p.m_bid = v.bid;
    p.m_mid = v.mid;
    p.m_ask = v.ask;
    p.m_scaleFactor = v.scaleFactor;
    p.m_bidNear = v.bidNear;
    p.m_midNear = v.midNear;
    p.m_askNear = v.askNear;
    p.m_bidFar = v.bidFar;
    p.m_midFar = v.midFar;
    p.m_askFar = v.askFar;
    p.m_baseNotionalCcy = v.baseNotionalCcy;
    p.m_label = std::move(v.label);
}

// The numbers of the quote in their order of writing.
struct NumberMember {
    const char* name;
    double PointValues::*value;
};

constexpr NumberMember kPointNumbers[] = {
    {"m_bid", &PointValues::bid},         {"m_mid", &PointValues::mid},         {"m_ask", &PointValues::ask},
    {"m_scaleFactor", &PointValues::scaleFactor}, {"m_bidNear", &PointValues::bidNear},
    {"m_midNear", &PointValues::midNear}, {"m_askNear", &PointValues::askNear}, {"m_bidFar", &PointValues::bidFar},
    {"m_midFar", &PointValues::midFar},   {"m_askFar", &PointValues::askFar}};

} // namespace

FlatMap FXForwardOutright::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "fo");
    FlatMap map = saveBaseToMap(list, prefix + "_ci");
    map[prefix + ":m_referenceDate"] = {m_referenceDate.ToString("-")};
    map[prefix + ":m_spotDate"] = {m_spotDate.ToString("-")};
    map[prefix + ":m_startDate"] = {m_startDate.ToString("-")};
    map[prefix + ":m_endDate"] = {m_endDate.ToString("-")};
    map[prefix + ":m_forwardOutright"] = {NumberToText(m_forwardOutright)};
    map[prefix + ":m_notional"] = {NumberToText(m_notional)};
    map[prefix + ":m_baseCcy"] = {m_baseCcy};
    map[prefix + ":m_termCcy"] = {m_termCcy};
    return map;
}

void FXForwardOutright::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fo");
    OutrightValues v = fxCurrentValues(*this);
    readFlatDate(map, prefix + ":m_referenceDate", v.reference);
    readFlatDate(map, prefix + ":m_spotDate", v.spot);
    readFlatDate(map, prefix + ":m_startDate", v.start);
    readFlatDate(map, prefix + ":m_endDate", v.end);
    readFlatNumber(map, prefix + ":m_forwardOutright", v.forward);
    readFlatNumber(map, prefix + ":m_notional", v.notional);
    readFlatText(map, prefix + ":m_baseCcy", v.base);
    readFlatText(map, prefix + ":m_termCcy", v.term);
    loadBaseFromMap(map, list, prefix + "_ci");
    setFxValues(*this, std::move(v));
}

ptree FXForwardOutright::toPtree(WrittenObjectList& list) const {
    ptree tree = saveBaseToPtree(list);
    putText(tree, "m_referenceDate", m_referenceDate.ToString("-"));
    putText(tree, "m_spotDate", m_spotDate.ToString("-"));
    putText(tree, "m_startDate", m_startDate.ToString("-"));
    putText(tree, "m_endDate", m_endDate.ToString("-"));
    PutNumber(tree, "m_forwardOutright", m_forwardOutright);
    PutNumber(tree, "m_notional", m_notional);
    putText(tree, "m_baseCcy", m_baseCcy);
    putText(tree, "m_termCcy", m_termCcy);
    return tree;
}

void FXForwardOutright::fromPtree(const ptree& tree, WrittenObjectList& list) {
    OutrightValues v;
    v.reference = treeDate(tree, "m_referenceDate");
    v.spot = treeDate(tree, "m_spotDate");
    v.start = treeDate(tree, "m_startDate");
    v.end = treeDate(tree, "m_endDate");
    v.forward = treeNumber(tree, "m_forwardOutright");
    v.notional = treeNumber(tree, "m_notional");
    v.base = treeText(tree, "m_baseCcy");
    v.term = treeText(tree, "m_termCcy");
    loadBaseFromPtree(tree, list);
    setFxValues(*this, std::move(v));
}

FlatMap FXForwardPoint::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "fp");
    FlatMap map = saveBaseToMap(list, prefix + "_ci");
    const PointValues v = fxCurrentValues(*this);
    map[prefix + ":m_referenceDate"] = {m_referenceDate.ToString("-")};
    map[prefix + ":m_spotDate"] = {m_spotDate.ToString("-")};
    map[prefix + ":m_startDate"] = {m_startDate.ToString("-")};
    map[prefix + ":m_endDate"] = {m_endDate.ToString("-")};
    map[prefix + ":m_tenor"] = {m_tenor.ToString()};
    for (const NumberMember& member : kPointNumbers)
        map[prefix + ":" + member.name] = {NumberToText(v.*member.value)};
    map[prefix + ":m_baseNotionalCcy"] = {BooleanToFlatText(m_baseNotionalCcy)};
    map[prefix + ":m_label"] = {m_label};
    return map;
}

void FXForwardPoint::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fp");
    PointValues v = fxCurrentValues(*this);
    readFlatDate(map, prefix + ":m_referenceDate", v.reference);
    readFlatDate(map, prefix + ":m_spotDate", v.spot);
    readFlatDate(map, prefix + ":m_startDate", v.start);
    readFlatDate(map, prefix + ":m_endDate", v.end);
    const std::string tenorKey = prefix + ":m_tenor";
    const auto* tenor = findEntry(map, tenorKey);
    if (tenor) v.tenor = readPeriod(firstText(*tenor, tenorKey), tenorKey);
    for (const NumberMember& member : kPointNumbers)
        readFlatNumber(map, prefix + ":" + member.name, v.*member.value);
    readFlatFlag(map, prefix + ":m_baseNotionalCcy", v.baseNotionalCcy);
    readFlatText(map, prefix + ":m_label", v.label);
    loadBaseFromMap(map, list, prefix + "_ci");
    // The quote's tenor is the base's: its own entry, when present, is the one the quote was
    // written with; without it the base entry stands.
    if (!tenor) v.tenor = m_tenor;
    setFxValues(*this, std::move(v));
}

ptree FXForwardPoint::toPtree(WrittenObjectList& list) const {
    ptree tree = saveBaseToPtree(list);
    const PointValues v = fxCurrentValues(*this);
    putText(tree, "m_referenceDate", m_referenceDate.ToString("-"));
    putText(tree, "m_spotDate", m_spotDate.ToString("-"));
    putText(tree, "m_startDate", m_startDate.ToString("-"));
    putText(tree, "m_endDate", m_endDate.ToString("-"));
    putText(tree, "m_tenor", m_tenor.ToString());
    for (const NumberMember& member : kPointNumbers) PutNumber(tree, member.name, v.*member.value);
    putText(tree, "m_baseNotionalCcy", m_baseNotionalCcy ? "true" : "false");
    appendText(tree, "m_label", m_label);
    return tree;
}

void FXForwardPoint::fromPtree(const ptree& tree, WrittenObjectList& list) {
    PointValues v;
    v.reference = treeDate(tree, "m_referenceDate");
    v.spot = treeDate(tree, "m_spotDate");
    v.start = treeDate(tree, "m_startDate");
    v.end = treeDate(tree, "m_endDate");
    v.tenor = readPeriod(treeText(tree, "m_tenor"), "m_tenor");
    for (const NumberMember& member : kPointNumbers) v.*member.value = treeNumber(tree, member.name);
    // A flag stored as a number reads as set when the number is not 0.
    const std::string& flag = treeText(tree, "m_baseNotionalCcy");
    if (flag == "true" || flag == "false" || flag == "1" || flag == "0")
        v.baseNotionalCcy = treeFlag(tree, "m_baseNotionalCcy");
    else
        v.baseNotionalCcy = treeNumber(tree, "m_baseNotionalCcy") != 0.0;
    v.label = ownLabel(tree);
    loadBaseFromPtree(tree, list);
    setFxValues(*this, std::move(v));
}

} // namespace kez
