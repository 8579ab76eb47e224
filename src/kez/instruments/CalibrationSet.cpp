/*
 * Sorts calibration instruments by class name into typed collections and builds from these the
 * date-keyed maps that give a curve its pillars. Some classes are converted here by dynamic cast;
 * the others are reached through process-wide rows of callables, which must be registered before a
 * set holding such a class is filled, listed, cloned or mapped. The map builders choose which
 * collections take part and hand them to one filing routine, which finds the date and settles
 * collisions. Instruments are held by shared pointer, so copied sets, returned lists and maps
 * refer to the same objects, while clone makes new ones.
 */
#include "kez/instruments/CalibrationSet.hpp"

#include <boost/pointer_cast.hpp>

#include "kez/core/Error.hpp"
#include "kez/core/Logger.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"

namespace kez {

namespace {

// Second check after add has matched the class name: an object whose name fits but whose type does
// not is refused here. The cast pointer shares ownership with the caller's, so later changes to
// the instrument show through the set.
template <typename T>
void fileInto(std::vector<boost::shared_ptr<T>>& collection, const CalibrationInstrumentPtr& instrument,
              const char* typeName) {
    boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(instrument);
    if (!typed)
        KEZ_FAIL_IN("CalibrationSet::add", "Cannot convert a calibration instrument to object '", typeName, "'");
    collection.push_back(typed);
}

// Collections whose classes are not part of this library yet can only be empty; an entry there
// would have no maturity rule, so it is refused rather than left out of a curve.
template <typename T>
void requireNoEntries(const std::vector<boost::shared_ptr<T>>& collection, const char* what) {
    if (!collection.empty())
        KEZ_FAIL_IN("CalibrationSet::InstrumentsByMaturity", "No maturity rule for the ", what, " of the set");
}

// The one warning of an instrument left out of a curve for another on its date.
void warnLeftOut(const CalibrationInstrumentPtr& kept, const CalibrationInstrumentPtr& dropped, const Date& maturity,
                 const char* curve) {
    // The level is tested first, so the texts, with their Label and Quote calls, are built only
    // when the warning will be written. Both instruments have already been through
    // fileUnderMaturity, or its Label call, by the time this runs.
    if (shouldLog(loglevel::warn))
        logWarn("Calibration set: " + describeCalibrationInstrument(kept, kept->Label()) + " replaces " +
                describeCalibrationInstrument(dropped, dropped->Label()) + ", which matures on the same date " +
                maturity.ToISOString() + " and is left out of the " + curve);
}

// Files one instrument under its maturity (kind 2: its end date). A curve has one pillar per date:
// two instruments that mature on one date cannot both be fitted, and keeping either would leave
// the other's quote mispriced without a word, so the set is refused naming both. Credit quotes
// are the exception (`later`): tenors that roll to one quarter date are one pillar, the later
// quote winning, which is said.
void fileUnderMaturity(InstrumentsByDate& map, const CalibrationInstrumentPtr& instrument, int kind, bool a, bool b,
                       bool c, bool d, bool later = false) {
    // Kind 2 ignores the four flags. Any other kind passes them on in the order base estimation,
    // base discount, term estimation, term discount.
    const Date maturity = kind == 2 ? instrument->EndDate() : instrument->LastRelevantDate(a, b, c, d);
    // Read before the slot is created, so an instrument whose Label throws leaves no null entry in
    // the map.
    const std::string label = instrument->Label();
    // The lookup inserts a null pointer for a new date, so a null slot means the date is free.
    // Filing the very same object twice on one date is accepted; only a different object counts as
    // a collision. For example, two deposits ending on one day: the first fills the slot, the
    // second finds another pointer there and is refused unless `later` is set.
    CalibrationInstrumentPtr& slot = map[maturity];
    if (slot && slot != instrument && !later)
        throw std::invalid_argument("Calibration set: " + describeCalibrationInstrument(instrument, label) + " and " +
                                    describeCalibrationInstrument(slot, slot->Label()) + " both mature on " +
                                    maturity.ToISOString() +
                                    ": a curve has one pillar per date, so one of them must go");
    // Reached with a different occupant only when `later` is set. It must come before the
    // assignment, since the slot still holds the instrument to be named as dropped.
    if (slot && slot != instrument) warnLeftOut(instrument, slot, maturity, "curve");
    slot = instrument;
    // Writes into the shared instrument, not into a copy: building a map from a const set can fill
    // m_label, and other holders of the object see it. Threads that build maps over the same
    // unlabelled instruments therefore need outside synchronisation.
    if (slot->m_label.empty()) slot->m_label = label;
}

// Files the collection's instruments under their maturities (kind 2: end dates).
template <typename T>
void feed(InstrumentsByDate& map, const std::vector<boost::shared_ptr<T>>& collection, int kind, bool a, bool b, bool c,
          bool d) {
    // The typed pointer converts implicitly to CalibrationInstrumentPtr, which needs the full
    // definition of T; classes without one here go through feedRow or feedVanilla.
    for (const auto& typed : collection) {
        // `later` keeps its default, so two different instruments on one date are refused.
        fileUnderMaturity(map, typed, kind, a, b, c, d);
    }
}

// The four false values are fillers that kind 2 does not read.
template <typename T>
void feedEnd(InstrumentsByDate& map, const std::vector<boost::shared_ptr<T>>& collection) {
    feed(map, collection, 2, false, false, false, false);
}

// The row is a function-local static, built at the first call, so a registration that runs during
// another source file's static initialisation finds it ready whatever the initialisation order.
// The later assignment is not synchronised: register before other threads use sets. The other row
// accessors below work the same way.
CalibrationSet::VanillaSwapRow& vanillaRow() {
    static CalibrationSet::VanillaSwapRow row;
    return row;
}

const CalibrationSet::VanillaSwapRow& requireVanillaRow() {
    const CalibrationSet::VanillaSwapRow& row = vanillaRow();
    // A row that was not registered, or only in part, fails here with a clear message and not at a
    // call through an empty entry. Vanilla swaps need two entries more than the other kinds, read
    // by FirstSwapSetting and FirstSwapStartLag.
    if (!row.cast || !row.asInstrument || !row.deepCopy || !row.fixedSetting || !row.startLag)
        KEZ_FAIL_IN("CalibrationSet::add", "Vanilla swaps are not available to calibration sets");
    return row;
}

CalibrationSet::CreditDefaultSwapRow& creditRow() {
    static CalibrationSet::CreditDefaultSwapRow row;
    return row;
}

const CalibrationSet::CreditDefaultSwapRow& requireCreditRow() {
    const CalibrationSet::CreditDefaultSwapRow& row = creditRow();
    // Guards the three conversions the set uses: from an instrument, to an instrument, and to an
    // independent copy.
    if (!row.cast || !row.asInstrument || !row.deepCopy)
        KEZ_FAIL_IN("CalibrationSet::add", "Credit default swaps are not available to calibration sets");
    return row;
}

void feedVanilla(InstrumentsByDate& map, const std::vector<boost::shared_ptr<VanillaSwap>>& collection, int kind,
                 bool a, bool b, bool c, bool d) {
    // Leaves before the row is asked for, so a set without vanilla swaps can be mapped in a
    // program that never registered them.
    if (collection.empty()) return;
    const CalibrationSet::VanillaSwapRow& row = requireVanillaRow();
    for (const auto& typed : collection) {
        fileUnderMaturity(map, row.asInstrument(typed), kind, a, b, c, d);
    }
}

CalibrationSet::SwapRow<BasisSwap>& basisRow() {
    static CalibrationSet::SwapRow<BasisSwap> row;
    return row;
}

CalibrationSet::SwapRow<CrossCurrencySwap>& xccyRow() {
    static CalibrationSet::SwapRow<CrossCurrencySwap> row;
    return row;
}

// Returns the reference it was given, not a copy, so callers see the registered row itself. `what`
// begins the error text and should be a capitalised plural, as in "Basis swaps are not available
// to calibration sets".
template <typename Swap>
const CalibrationSet::SwapRow<Swap>& requireRow(const CalibrationSet::SwapRow<Swap>& row, const char* what) {
    if (!row.cast || !row.asInstrument || !row.deepCopy)
        KEZ_FAIL_IN("CalibrationSet::add", what, " are not available to calibration sets");
    return row;
}

CalibrationSet::SwapRow<ZeroCouponInflationSwap>& zcInflationRow() {
    static CalibrationSet::SwapRow<ZeroCouponInflationSwap> row;
    return row;
}

CalibrationSet::SwapRow<PeriodOnPeriodInflationSwap>& ppInflationRow() {
    static CalibrationSet::SwapRow<PeriodOnPeriodInflationSwap> row;
    return row;
}

const CalibrationSet::SwapRow<ZeroCouponInflationSwap>& requireZcInflationRow() {
    return requireRow(zcInflationRow(), "Zero-coupon inflation swaps");
}
const CalibrationSet::SwapRow<PeriodOnPeriodInflationSwap>& requirePpInflationRow() {
    return requireRow(ppInflationRow(), "Period-on-period inflation swaps");
}

CalibrationSet::SwapRow<OvernightIndexSwap>& oisRow() {
    static CalibrationSet::SwapRow<OvernightIndexSwap> row;
    return row;
}

CalibrationSet::SwapRow<IBFuture>& ibFutureRow() {
    static CalibrationSet::SwapRow<IBFuture> row;
    return row;
}

CalibrationSet::SwapRow<OvernightRateLiborBasisSwap>& onBasisRow() {
    static CalibrationSet::SwapRow<OvernightRateLiborBasisSwap> row;
    return row;
}

CalibrationSet::SwapRow<CrossCurrencyOvernightRateBasisSwap>& xccyOnBasisRow() {
    static CalibrationSet::SwapRow<CrossCurrencyOvernightRateBasisSwap> row;
    return row;
}

const CalibrationSet::SwapRow<OvernightRateLiborBasisSwap>& requireOnBasisRow() {
    return requireRow(onBasisRow(), "Overnight basis swaps");
}
const CalibrationSet::SwapRow<CrossCurrencyOvernightRateBasisSwap>& requireXccyOnBasisRow() {
    return requireRow(xccyOnBasisRow(), "Cross-currency overnight basis swaps");
}

const CalibrationSet::SwapRow<OvernightIndexSwap>& requireOisRow() {
    return requireRow(oisRow(), "Overnight index swaps");
}
const CalibrationSet::SwapRow<IBFuture>& requireIBFutureRow() { return requireRow(ibFutureRow(), "Interbank futures"); }

const CalibrationSet::SwapRow<BasisSwap>& requireBasisRow() { return requireRow(basisRow(), "Basis swaps"); }
const CalibrationSet::SwapRow<CrossCurrencySwap>& requireXccyRow() {
    return requireRow(xccyRow(), "Cross-currency swaps");
}

CalibrationSet::FixedRateBondRow& bondRow() {
    static CalibrationSet::FixedRateBondRow row;
    return row;
}

// Passing through requireRow and feedRow works because the bond row has the SwapRow shape; it
// needs no extra entries as the vanilla row does.
const CalibrationSet::FixedRateBondRow& requireBondRow() { return requireRow(bondRow(), "Fixed-rate bonds"); }

// Files swaps the set reaches through a registered row under their maturities (kind 2: end dates).
template <typename Swap>
void feedRow(InstrumentsByDate& map, const std::vector<boost::shared_ptr<Swap>>& collection,
             const CalibrationSet::SwapRow<Swap>& (*require)(), int kind, bool a, bool b, bool c, bool d) {
    // `require` comes in as a function and not as a row, so the registration check is put off
    // until there is something to file. An empty collection thus never fails for a missing row.
    if (collection.empty()) return;
    const CalibrationSet::SwapRow<Swap>& row = require();
    for (const auto& typed : collection) {
        fileUnderMaturity(map, row.asInstrument(typed), kind, a, b, c, d);
    }
}

// Counterpart of fileInto for registered classes. The row's cast does the conversion, so the
// definition of Swap is not needed here. The row argument is evaluated by the caller first: an
// unregistered class fails as unavailable, a registered one of the wrong type as not convertible.
template <typename Swap>
void fileRow(std::vector<boost::shared_ptr<Swap>>& collection, const CalibrationInstrumentPtr& instrument,
             const CalibrationSet::SwapRow<Swap>& row, const char* name) {
    boost::shared_ptr<Swap> typed = row.cast(instrument);
    if (!typed) KEZ_FAIL_IN("CalibrationSet::add", "Cannot convert a calibration instrument to object '", name, "'");
    collection.push_back(typed);
}

// Copies with T's copy constructor and files the result through add, so it is dispatched and
// counted like any new instrument. The target must not be the set that owns the collection: add
// would append to the vector being iterated.
template <typename T>
void copyEach(CalibrationSet& target, const std::vector<boost::shared_ptr<T>>& collection) {
    for (const auto& instrument : collection)
        target.add(CalibrationInstrumentPtr(new T(*instrument)));
}

} // namespace

CalibrationSet::CalibrationSet() = default;

// A shallow copy: the collections are new but their pointers lead to the same instruments, so a
// quote changed through one set shows in the other; use clone for independent instruments. The
// enable_shared_from_this base is freshly constructed, as the new set has no owning pointer yet.
CalibrationSet::CalibrationSet(const CalibrationSet& other)
    : ObjectInterface(other), boost::enable_shared_from_this<CalibrationSet>(),
      m_overnightIndexSwaps(other.m_overnightIndexSwaps),
      m_overnightRateLiborBasisSwaps(other.m_overnightRateLiborBasisSwaps),
      m_crossCurrencyOvernightRateBasisSwaps(other.m_crossCurrencyOvernightRateBasisSwaps),
      m_creditDefaultSwaps(other.m_creditDefaultSwaps), m_overnightRateObjects(other.m_overnightRateObjects),
      m_diroObjects(other.m_diroObjects), m_diroFutureObjects(other.m_diroFutureObjects),
      m_ibFutureObjects(other.m_ibFutureObjects), m_vanillaSwapObjects(other.m_vanillaSwapObjects),
      m_basisSwapObjects(other.m_basisSwapObjects), m_xccySwapObjects(other.m_xccySwapObjects),
      m_zcInflationSwapObjects(other.m_zcInflationSwapObjects),
      m_ppInflationSwapObjects(other.m_ppInflationSwapObjects), m_FixedRateBondObjects(other.m_FixedRateBondObjects),
      m_FXForwardPointObjects(other.m_FXForwardPointObjects),
      m_ForwardRateAgreementObjects(other.m_ForwardRateAgreementObjects), m_instrumentCount(other.m_instrumentCount) {}

// Instruments enter in record order, which fixes the order inside each collection and so decides
// which vanilla swap is the first one. A null or unknown instrument ends the construction with
// add's error, and no set results.
CalibrationSet::CalibrationSet(std::vector<CurveData> records) {
    for (const CurveData& record : records)
        for (const CalibrationInstrumentPtr& instrument : record.m_instruments)
            add(instrument);
}

CalibrationSet::~CalibrationSet() = default;

const std::type_info& CalibrationSet::GetTypeInfo() const { return typeid(*this); }

// Dispatches on the exact text of className(false), so changing a class's long name cuts it off
// from its branch. Some classes are also accepted under alternative spellings. A new class needs
// its own branch here and matching entries in the copy constructor, GetAllInstruments, clear and
// clone, besides the map builders that should see it.
void CalibrationSet::add(const CalibrationInstrumentPtr& instrument) {
    // Must precede className, which is called through the pointer.
    if (!instrument) KEZ_FAIL("Instrument added to the calibration set is not a valid calibration instrument");
    const std::string name = instrument->className(false);
    if (name == "class kez::OvernightIndexSwap")
        fileRow(m_overnightIndexSwaps, instrument, requireOisRow(), "class kez::OvernightIndexSwap");
    else if (name == "class kez::IBFuture")
        fileRow(m_ibFutureObjects, instrument, requireIBFutureRow(), "class kez::IBFuture");
    else if (name == "class kez::OvernightRateLiborBasisSwap")
        fileRow(m_overnightRateLiborBasisSwaps, instrument, requireOnBasisRow(),
                "class kez::OvernightRateLiborBasisSwap");
    else if (name == "class kez::CrossCurrencyOvernightRateBasisSwap")
        fileRow(m_crossCurrencyOvernightRateBasisSwaps, instrument, requireXccyOnBasisRow(),
                "class kez::CrossCurrencyOvernightRateBasisSwap");
    else if (name == "class kez::CreditDefaultSwap") {
        // The kez:: qualifier is required: inside this class the bare name finds the member
        // function CreditDefaultSwap, not the type.
        boost::shared_ptr<kez::CreditDefaultSwap> typed = requireCreditRow().cast(instrument);
        // A null result means the object carries the name but is not of the type; storing it would
        // put a null in the collection that later loops dereference or convert.
        if (!typed)
            KEZ_FAIL_IN("CalibrationSet::add", "Cannot convert a calibration instrument to object '",
                        "class kez::CreditDefaultSwap", "'");
        m_creditDefaultSwaps.push_back(typed);
    } else if (name == "class kez::OvernightRate" || name == "N3ruv13OvernightRateE" || name == "N3kez13OvernightRateE")
        fileInto(m_overnightRateObjects, instrument, "class kez::OvernightRate");
    else if (name == "class kez::Diro" || name == "N3ruv4DiroE" || name == "N3kez4DiroE")
        fileInto(m_diroObjects, instrument, "class kez::Diro");
    else if (name == "class kez::DiroFuture" || name == "N3ruv10DiroFutureE" || name == "N3kez10DiroFutureE")
        fileInto(m_diroFutureObjects, instrument, "class kez::DiroFuture");
    else if (name == "class kez::ForwardRateAgreement" || name == "N3ruv20ForwardRateAgreementE" ||
             name == "N3kez20ForwardRateAgreementE")
        fileInto(m_ForwardRateAgreementObjects, instrument, "class kez::ForwardRateAgreement");
    else if (name == "class kez::VanillaSwap" || name == "N3ruv11VanillaSwapE" || name == "N3kez11VanillaSwapE") {
        // requireVanillaRow runs before the cast, so adding a swap without a registration fails at
        // once and not later, when the curve is built.
        boost::shared_ptr<VanillaSwap> typed = requireVanillaRow().cast(instrument);
        if (!typed)
            KEZ_FAIL_IN("CalibrationSet::add", "Cannot convert a calibration instrument to object '",
                        "class kez::VanillaSwap", "'");
        m_vanillaSwapObjects.push_back(typed);
    } else if (name == "class kez::BasisSwap" || name == "N3ruv9BasisSwapE" || name == "N3kez9BasisSwapE")
        fileRow(m_basisSwapObjects, instrument, requireBasisRow(), "class kez::BasisSwap");
    else if (name == "class kez::CrossCurrencySwap")
        fileRow(m_xccySwapObjects, instrument, requireXccyRow(), "class kez::CrossCurrencySwap");
    else if (name == "class kez::FixedRateBond")
        fileRow(m_FixedRateBondObjects, instrument, requireBondRow(), "class kez::FixedRateBond");
    else if (name == "class kez::ZeroCouponInflationSwap")
        fileRow(m_zcInflationSwapObjects, instrument, requireZcInflationRow(), "class kez::ZeroCouponInflationSwap");
    else if (name == "class kez::PeriodOnPeriodInflationSwap")
        fileRow(m_ppInflationSwapObjects, instrument, requirePpInflationRow(),
                "class kez::PeriodOnPeriodInflationSwap");
    else if (name == "class kez::FXForwardPoint")
        fileInto(m_FXForwardPointObjects, instrument, "class kez::FXForwardPoint");
    else
        KEZ_FAIL("Instrument added to the calibration set is not a valid calibration instrument");
    // Comes after the branches, so an instrument that was refused is not counted.
    ++m_instrumentCount;
}

// The order is by collection and not by time of adding: a deposit added before an overnight index
// swap still comes after it. Inside one collection the order of adding is kept. The pointers share
// the set's instruments, so changing one changes the set.
std::vector<CalibrationInstrumentPtr> CalibrationSet::GetAllInstruments() const {
    std::vector<CalibrationInstrumentPtr> out;
    // The row is asked for inside the loop, so classes the set does not hold need no registration.
    for (const auto& i : m_overnightIndexSwaps)
        out.push_back(requireOisRow().asInstrument(i));
    for (const auto& i : m_overnightRateLiborBasisSwaps)
        out.push_back(requireOnBasisRow().asInstrument(i));
    for (const auto& i : m_crossCurrencyOvernightRateBasisSwaps)
        out.push_back(requireXccyOnBasisRow().asInstrument(i));
    for (const auto& i : m_creditDefaultSwaps)
        out.push_back(requireCreditRow().asInstrument(i));
    // These collections hold classes that convert to the base pointer directly, with no row in
    // between.
    for (const auto& i : m_overnightRateObjects)
        out.push_back(i);
    for (const auto& i : m_diroObjects)
        out.push_back(i);
    for (const auto& i : m_diroFutureObjects)
        out.push_back(i);
    for (const auto& i : m_ibFutureObjects)
        out.push_back(requireIBFutureRow().asInstrument(i));
    for (const auto& i : m_vanillaSwapObjects)
        out.push_back(requireVanillaRow().asInstrument(i));
    for (const auto& i : m_basisSwapObjects)
        out.push_back(requireBasisRow().asInstrument(i));
    for (const auto& i : m_xccySwapObjects)
        out.push_back(requireXccyRow().asInstrument(i));
    for (const auto& i : m_FixedRateBondObjects)
        out.push_back(requireBondRow().asInstrument(i));
    for (const auto& i : m_zcInflationSwapObjects)
        out.push_back(requireZcInflationRow().asInstrument(i));
    for (const auto& i : m_ppInflationSwapObjects)
        out.push_back(requirePpInflationRow().asInstrument(i));
    for (const auto& i : m_FXForwardPointObjects)
        out.push_back(i);
    for (const auto& i : m_ForwardRateAgreementObjects)
        out.push_back(i);
    return out;
}

// Drops only this set's shares; an instrument also held by a copied set, a map or a caller lives
// on.
void CalibrationSet::clear() {
    m_overnightIndexSwaps.clear();
    m_overnightRateLiborBasisSwaps.clear();
    m_crossCurrencyOvernightRateBasisSwaps.clear();
    m_creditDefaultSwaps.clear();
    m_overnightRateObjects.clear();
    m_diroObjects.clear();
    m_diroFutureObjects.clear();
    m_ibFutureObjects.clear();
    m_vanillaSwapObjects.clear();
    m_basisSwapObjects.clear();
    m_xccySwapObjects.clear();
    m_zcInflationSwapObjects.clear();
    m_ppInflationSwapObjects.clear();
    m_FixedRateBondObjects.clear();
    m_FXForwardPointObjects.clear();
    m_ForwardRateAgreementObjects.clear();
}

// Deep copy: new instruments go through add, so a row's deepCopy must return an object with the
// same long class name or the copy lands elsewhere or is refused. Order inside each collection is
// kept, so the first vanilla swap stays the first.
boost::shared_ptr<CalibrationSet> CalibrationSet::clone() const {
    boost::shared_ptr<CalibrationSet> copy(new CalibrationSet());
    for (const auto& i : m_overnightIndexSwaps)
        copy->add(requireOisRow().deepCopy(i));
    for (const auto& i : m_overnightRateLiborBasisSwaps)
        copy->add(requireOnBasisRow().deepCopy(i));
    for (const auto& i : m_crossCurrencyOvernightRateBasisSwaps)
        copy->add(requireXccyOnBasisRow().deepCopy(i));
    for (const auto& i : m_creditDefaultSwaps)
        copy->add(requireCreditRow().deepCopy(i));
    // Directly known classes are copied by their own copy constructors and need no row.
    copyEach(*copy, m_overnightRateObjects);
    copyEach(*copy, m_diroObjects);
    copyEach(*copy, m_diroFutureObjects);
    for (const auto& i : m_ibFutureObjects)
        copy->add(requireIBFutureRow().deepCopy(i));
    for (const auto& i : m_vanillaSwapObjects)
        copy->add(requireVanillaRow().deepCopy(i));
    for (const auto& i : m_basisSwapObjects)
        copy->add(requireBasisRow().deepCopy(i));
    for (const auto& i : m_xccySwapObjects)
        copy->add(requireXccyRow().deepCopy(i));
    for (const auto& i : m_FixedRateBondObjects)
        copy->add(requireBondRow().deepCopy(i));
    for (const auto& i : m_zcInflationSwapObjects)
        copy->add(requireZcInflationRow().deepCopy(i));
    for (const auto& i : m_ppInflationSwapObjects)
        copy->add(requirePpInflationRow().deepCopy(i));
    copyEach(*copy, m_FXForwardPointObjects);
    copyEach(*copy, m_ForwardRateAgreementObjects);
    return copy;
}

// Index counts from zero in the order of adding: with two swaps held, 0 and 1 are valid and 2
// fails. A negative argument turns into a large unsigned value and fails too.
boost::shared_ptr<kez::CreditDefaultSwap> CalibrationSet::CreditDefaultSwap(std::uint32_t index) const {
    if (index >= m_creditDefaultSwaps.size()) KEZ_FAIL("Cannot find credit default swap # ", index);
    return m_creditDefaultSwaps[index];
}

// Same bounds rule as CreditDefaultSwap. This member also hides the type's name inside the class,
// hence kez:: in the signatures.
boost::shared_ptr<kez::OvernightIndexSwap> CalibrationSet::OvernightIndexSwap(std::uint32_t index) const {
    if (index >= m_overnightIndexSwaps.size()) KEZ_FAIL("Cannot find overnight indexed swap # ", index);
    return m_overnightIndexSwaps[index];
}

// Replaces the whole row without checking it; an entry left empty is noticed only at the first
// use, by requireVanillaRow. The last registration wins for the whole process, including sets that
// are already filled. The registrations below follow the same rule.
void CalibrationSet::RegisterVanillaSwapRow(const VanillaSwapRow& row) { vanillaRow() = row; }
void CalibrationSet::RegisterCreditDefaultSwapRow(const CreditDefaultSwapRow& row) { creditRow() = row; }
void CalibrationSet::RegisterBasisSwapRow(const SwapRow<kez::BasisSwap>& row) { basisRow() = row; }
void CalibrationSet::RegisterCrossCurrencySwapRow(const SwapRow<kez::CrossCurrencySwap>& row) { xccyRow() = row; }
void CalibrationSet::RegisterFixedRateBondRow(const FixedRateBondRow& row) { bondRow() = row; }
void CalibrationSet::RegisterZeroCouponInflationSwapRow(const SwapRow<kez::ZeroCouponInflationSwap>& row) {
    zcInflationRow() = row;
}
void CalibrationSet::RegisterPeriodOnPeriodInflationSwapRow(const SwapRow<kez::PeriodOnPeriodInflationSwap>& row) {
    ppInflationRow() = row;
}
void CalibrationSet::RegisterOvernightIndexSwapRow(const SwapRow<kez::OvernightIndexSwap>& row) { oisRow() = row; }
void CalibrationSet::RegisterIBFutureRow(const SwapRow<kez::IBFuture>& row) { ibFutureRow() = row; }
void CalibrationSet::RegisterOvernightRateLiborBasisSwapRow(const SwapRow<kez::OvernightRateLiborBasisSwap>& row) {
    onBasisRow() = row;
}
void CalibrationSet::RegisterCrossCurrencyOvernightRateBasisSwapRow(
    const SwapRow<kez::CrossCurrencyOvernightRateBasisSwap>& row) {
    xccyOnBasisRow() = row;
}

// Lets callers that hold only the typed pointer reach the common interface. Like the other
// conversions here, it fails if the class has not been registered.
CalibrationInstrumentPtr CalibrationSet::AsInstrument(const boost::shared_ptr<kez::OvernightIndexSwap>& swap) {
    return requireOisRow().asInstrument(swap);
}
CalibrationInstrumentPtr CalibrationSet::AsInstrument(const boost::shared_ptr<kez::IBFuture>& future) {
    return requireIBFutureRow().asInstrument(future);
}
// Hands back the cast's result unchecked, so a caller must test for null; add is the one that
// turns a failed cast into an error.
boost::shared_ptr<kez::OvernightIndexSwap> CalibrationSet::AsOvernightIndexSwap(const CalibrationInstrumentPtr& i) {
    return requireOisRow().cast(i);
}
boost::shared_ptr<kez::IBFuture> CalibrationSet::AsIBFuture(const CalibrationInstrumentPtr& i) {
    return requireIBFutureRow().cast(i);
}

// The overloads are chosen by the static pointer type, so a caller holding a
// CalibrationInstrumentPtr needs the As... functions for the way back.
CalibrationInstrumentPtr CalibrationSet::AsInstrument(const boost::shared_ptr<kez::OvernightRateLiborBasisSwap>& swap) {
    return requireOnBasisRow().asInstrument(swap);
}
CalibrationInstrumentPtr CalibrationSet::AsInstrument(
    const boost::shared_ptr<kez::CrossCurrencyOvernightRateBasisSwap>& swap) {
    return requireXccyOnBasisRow().asInstrument(swap);
}
CalibrationInstrumentPtr CalibrationSet::AsInstrument(const boost::shared_ptr<kez::ZeroCouponInflationSwap>& swap) {
    return requireZcInflationRow().asInstrument(swap);
}
CalibrationInstrumentPtr CalibrationSet::AsInstrument(const boost::shared_ptr<kez::PeriodOnPeriodInflationSwap>& swap) {
    return requirePpInflationRow().asInstrument(swap);
}
boost::shared_ptr<kez::OvernightRateLiborBasisSwap> CalibrationSet::AsOvernightRateLiborBasisSwap(
    const CalibrationInstrumentPtr& i) {
    return requireOnBasisRow().cast(i);
}
boost::shared_ptr<kez::CrossCurrencyOvernightRateBasisSwap> CalibrationSet::AsCrossCurrencyOvernightRateBasisSwap(
    const CalibrationInstrumentPtr& i) {
    return requireXccyOnBasisRow().cast(i);
}
boost::shared_ptr<kez::ZeroCouponInflationSwap> CalibrationSet::AsZeroCouponInflationSwap(
    const CalibrationInstrumentPtr& i) {
    return requireZcInflationRow().cast(i);
}
boost::shared_ptr<kez::PeriodOnPeriodInflationSwap> CalibrationSet::AsPeriodOnPeriodInflationSwap(
    const CalibrationInstrumentPtr& i) {
    return requirePpInflationRow().cast(i);
}

// Asks the swap added first and assumes nothing about the rest. Without vanilla swaps the answer
// is 1, given before the row is required, so no registration is needed.
int CalibrationSet::FirstSwapSetting() const {
    if (m_vanillaSwapObjects.empty()) return 1;
    return requireVanillaRow().fixedSetting(*m_vanillaSwapObjects.front());
}

// Negative lags are cut to zero: a lag of -2 gives 0, a lag of 2 stays 2. A set without vanilla
// swaps gives 0 as well.
int CalibrationSet::FirstSwapStartLag() const {
    if (m_vanillaSwapObjects.empty()) return 0;
    const int lag = requireVanillaRow().startLag(*m_vanillaSwapObjects.front());
    return lag < 0 ? 0 : lag;
}

InstrumentsByDate CalibrationSet::InstrumentsByMaturity() const {
    // A bond curve's pillars: a bond maturing on a bill's date wins over the bill (the bond's
    // price is the curve's quote there), which is said; two bills or two bonds on one date are
    // refused like any two instruments that share a pillar.
    InstrumentsByDate map, bills;
    // Kind 0 dates bonds by LastRelevantDate with all flags off, whereas the bills below use their
    // end dates. The bonds must be in the map before the merge, since the merge tests bills
    // against them.
    feedRow(map, m_FixedRateBondObjects, &requireBondRow, 0, false, false, false, false);
    // Bills get a map of their own because filing them straight into the bond map would throw on a
    // date shared with a bond. Two different bills on one date still fail here.
    feedEnd(bills, m_diroObjects);
    for (const auto& bill : bills) {
        // With a bond and a bill both on date D, the lookup finds the bond, the bill is only named
        // in the warning, and D keeps one pillar. A bill on a free date is inserted unchanged.
        const auto bond = map.find(bill.first);
        if (bond == map.end())
            map.insert(bill);
        else
            warnLeftOut(bond->second, bill.second, bill.first, "bond curve");
    }
    return map;
}

// The last argument sets `later`, which here means later in the order of adding, not a later
// tenor: of two swaps ending on one date, the one added second stays. An empty set returns before
// the row is required.
InstrumentsByDate CalibrationSet::InstrumentsByMaturityCredit() const {
    InstrumentsByDate map;
    if (m_creditDefaultSwaps.empty()) return map;
    const CalibrationSet::CreditDefaultSwapRow& row = requireCreditRow();
    for (const auto& typed : m_creditDefaultSwaps)
        fileUnderMaturity(map, row.asInstrument(typed), 2, false, false, false, false, true);
    return map;
}

// The flags are accepted but not read; everything is filed by end date. The type of the first
// argument separates this overload from the one taking an int and three flags: passing a bool
// where a kind is meant selects this one without a compile error.
InstrumentsByDate CalibrationSet::InstrumentsByMaturity(bool, bool, bool, bool) const {
    InstrumentsByDate map;
    feedEnd(map, m_overnightRateObjects);
    feedEnd(map, m_diroObjects);
    feedEnd(map, m_FXForwardPointObjects);
    // Cross-currency swaps share the map with the deposits and forward points, so a swap ending on
    // a forward point's date is refused.
    feedRow(map, m_xccySwapObjects, &requireXccyRow, 2, false, false, false, false);
    return map;
}

// Only the three swap collections follow the caller's kind and flags; overnight rates, deposits
// and futures go by end date throughout. With a kind other than 2, the map can therefore mix end
// dates with last relevant dates, and a collision is judged on the resulting dates.
InstrumentsByDate CalibrationSet::InstrumentsByMaturity(int kind, bool a, bool b, bool c, bool d) const {
    InstrumentsByDate map;
    feedEnd(map, m_overnightRateObjects);
    feedEnd(map, m_diroObjects);
    feedRow(map, m_ibFutureObjects, &requireIBFutureRow, 2, false, false, false, false);
    feedRow(map, m_overnightIndexSwaps, &requireOisRow, kind, a, b, c, d);
    feedRow(map, m_overnightRateLiborBasisSwaps, &requireOnBasisRow, kind, a, b, c, d);
    feedRow(map, m_crossCurrencyOvernightRateBasisSwaps, &requireXccyOnBasisRow, kind, a, b, c, d);
    return map;
}

InstrumentsByDate CalibrationSet::InstrumentsByMaturitySpread(int kind, bool a, bool b, bool c, bool d) const {
    InstrumentsByDate map;
    feedRow(map, m_overnightRateLiborBasisSwaps, &requireOnBasisRow, kind, a, b, c, d);
    feedRow(map, m_basisSwapObjects, &requireBasisRow, kind, a, b, c, d);
    feedEnd(map, m_diroFutureObjects);
    // The caller's flags are not used for vanilla swaps: only term estimation is switched on. With
    // kind 2 this makes no difference, as the end date is taken.
    feedVanilla(map, m_vanillaSwapObjects, kind, false, false, true, false);
    feedEnd(map, m_diroObjects);
    feedEnd(map, m_overnightRateObjects);
    // Forward rate agreements get base estimation alone, again whatever flags the caller gave;
    // kind still decides between the end date and the last relevant date.
    feed(map, m_ForwardRateAgreementObjects, kind, true, false, false, false);
    return map;
}

// The three flags are base discount, term estimation and term discount. Base estimation is fixed
// to false for the vanilla swaps, which is why the parameters start at b.
InstrumentsByDate CalibrationSet::InstrumentsByMaturity(int kind, bool b, bool c, bool d) const {
    InstrumentsByDate map;
    feedEnd(map, m_diroFutureObjects);
    feedVanilla(map, m_vanillaSwapObjects, kind, false, b, c, d);
    feedEnd(map, m_diroObjects);
    feedEnd(map, m_overnightRateObjects);
    feed(map, m_ForwardRateAgreementObjects, kind, true, false, false, false);
    return map;
}

// Builds the name used in collision errors and warnings. The label is passed in, so this function
// does not call Label itself. The instrument must not be null. For a plain CalibrationInstrument
// with label 5Y the result is CalibrationInstrument '5Y', because its Quote throws; an empty label
// leaves out the quoted part.
std::string describeCalibrationInstrument(const CalibrationInstrumentPtr& instrument, const std::string& label) {
    std::string text = instrument->className(true) + (label.empty() ? std::string() : " '" + label + "'");
    // The handler has to catch everything, since the default Quote throws a string literal that a
    // std::exception handler would miss.
    try {
        // The quote is fetched before anything is appended, so a failure leaves the class and
        // label text whole.
        text += detail::concat(" quoted ", instrument->Quote());
    } catch (...) {
        // An instrument without a quote is named by its class and label alone.
    }
    return text;
}

} // namespace kez
