// The two persistence forms of a calibration set: its typed instrument collections, in a fixed
// order, each element a member object of its collection's class (CalibrationSetCollections.hpp).
//
// A read builds every collection it finds aside and changes the set only when all were read: a
// collection the document does not name keeps its instruments, one it names is replaced. The
// instrument count follows the collections held. Collections of instrument classes whose
// persistence this library does not have yet are refused by name, in both directions, rather
// than skipped; the swaps, which sit above this area, register theirs when the library loads.

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CalibrationSetCollections.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"

// Saves a calibration set to a flat key map or a property tree and restores it from either. The
// sixteen collections take three routes: some are written and read directly in their own class,
// five go through the function tables held by registered<T>() and reached through Registered<T>,
// and the rest pass as CalibrationInstrument pointers through asInstruments and typedItems. The
// four public methods walk the collections in the same order and hand one WrittenObjectList from
// each to the next. A read copies the set's collections into ReadAside, overwrites those the
// document names, then moves them all back and commits the scope. Tables and conversion rows must
// be registered before a set holding such instruments is saved or restored.
KEZ_REGISTER_PERSISTENT_CLASS("kez::CalibrationSet", kez::CalibrationSet)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

// The stored names of one collection, used whether or not its class can be persisted at the
// moment. In the flat map, with prefix "cs", two vanilla swaps give the count entry
// "cs:m_vanillaSwapObjects" and elements "cs_vs1" and "cs_vs2"; the tree uses the collection name
// and no suffix.
struct Unsupported {
    // Part of the stored format. If it changed, existing documents would seem not to name the
    // collection, and a read would keep the set's old instruments without an error.
    const char* collection;
    // Must differ from the suffix of every other collection, since all elements share the set's
    // prefix. Documents written under another suffix fail on reading: the count is found but the
    // first element is not.
    const char* suffix;
    // Text for messages. It begins with "class ", so it is not the name createPersistentObject is
    // given; fromMap passes plain names such as "kez::ZeroCouponInflationSwap" for that.
    const char* className;
};

// The collections whose classes have no persistence yet, by name.
[[noreturn]] void refuseCollection(const Unsupported& u, const char* doing) {
    KEZ_FAIL("Calibration set collection ", u.collection, ": instruments of class ", u.className, " can not be ",
             doing, " yet");
}

using calibration_set_collections::readCollection;
using calibration_set_collections::writeCollection;

// Gives the tree form the same name as the flat-map reader, so the type of the first argument
// picks the form. Both leave items untouched when the document does not name the collection, which
// is why callers need not test the result.
template <typename T>
void readCollection(const ptree& tree, const char* name, std::vector<boost::shared_ptr<T>>& items,
                    WrittenObjectList& list) {
    calibration_set_collections::readCollectionTree(tree, name, items, list);
}

// The two overnight basis collections use these records for their names alone. They go through
// asInstruments and typedItems, so refuseCollection is never reached for them.
constexpr Unsupported kOvernightBasis{"m_overnightRateLiborBasisSwaps", "_ol",
                                      "class kez::OvernightRateLiborBasisSwap"};
constexpr Unsupported kXccyOvernightBasis{"m_crossCurrencyOvernightRateBasisSwaps", "_oc",
                                          "class kez::CrossCurrencyOvernightRateBasisSwap"};
// This record and the vanilla, basis, cross-currency and bond ones below are bound to a Registered
// object, which refuses the collection while its class has no function table.
constexpr Unsupported kCreditDefaultSwaps{"m_creditDefaultSwaps", "_cd", "class kez::CreditDefaultSwap"};
constexpr Unsupported kVanillaSwaps{"m_vanillaSwapObjects", "_vs", "class kez::VanillaSwap"};
constexpr Unsupported kBasisSwaps{"m_basisSwapObjects", "_bs", "class kez::BasisSwap"};
constexpr Unsupported kXccySwaps{"m_xccySwapObjects", "_xs", "class kez::CrossCurrencySwap"};
// Like the overnight basis records, the two inflation records supply names only; their instruments
// are converted through the set's rows and not through Registered.
constexpr Unsupported kZcInflation{"m_zcInflationSwapObjects", "_iz", "class kez::ZeroCouponInflationSwap"};
constexpr Unsupported kPpInflation{"m_ppInflationSwapObjects", "_ip", "class kez::PeriodOnPeriodInflationSwap"};
constexpr Unsupported kBonds{"m_FixedRateBondObjects", "_fb", "class kez::FixedRateBond"};

// One table of functions for each class T, its pointers null until registration.
template <typename T>
CalibrationSet::CollectionPersistence<T>& registered() {
    // A function-local static is built on first use, so a static initialiser in another source
    // file can register here whatever order the files are initialised in. A namespace-scope object
    // with a dynamic initialiser would not give that guarantee.
    static CalibrationSet::CollectionPersistence<T> persistence;
    return persistence;
}

// A collection whose class registers its persistence; refused by name until it has.
template <typename T>
struct Registered {
    // A reference, so the record must outlive this object; the ones bound below are
    // namespace-scope constants.
    const Unsupported& names;

    // Looked up on each call instead of being stored, so a table registered after this object was
    // built is still seen.
    const CalibrationSet::CollectionPersistence<T>& io() const { return registered<T>(); }
    // All four functions are required even though a call uses just one. A table with a null among
    // them counts as not registered, so a class can not be savable in one form and refused in the
    // other.
    bool available() const { return io().toMap && io().fromMap && io().toPtree && io().fromPtree; }

    void write(FlatMap& map, const std::string& prefix, const std::vector<boost::shared_ptr<T>>& items,
               WrittenObjectList& list) const {
        // Tested before available(), so a set without these instruments can be saved while their
        // class is unregistered. No count entry is written either, so a later read of that map
        // leaves the target's own collection as it is.
        if (items.empty()) return;
        if (!available()) refuseCollection(names, "saved");
        io().toMap(map, prefix, names.collection, names.suffix, items, list);
    }
    void write(ptree& tree, const std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) const {
        if (items.empty()) return;
        if (!available()) refuseCollection(names, "saved");
        io().toPtree(tree, names.collection, items, list);
    }
    void read(const FlatMap& map, const std::string& prefix, std::vector<boost::shared_ptr<T>>& items,
              WrittenObjectList& list) const {
        // The entry is looked up first, so a map that does not name the collection can be read
        // without the class being registered. An entry with a count of 0 still names it and is
        // refused when the table is missing.
        if (!findEntry(map, prefix + ":" + names.collection)) return;
        if (!available()) refuseCollection(names, "restored");
        // The returned bool adds nothing here, because the entry was already found above.
        io().fromMap(map, prefix, names.collection, names.suffix, items, list);
    }
    void read(const ptree& tree, std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) const {
        // Same order as in the flat form: a missing node keeps items and asks nothing of the
        // registration.
        if (!tree.get_child_optional(exact(names.collection))) return;
        if (!available()) refuseCollection(names, "restored");
        io().fromPtree(tree, names.collection, items, list);
    }
};

// These five bind a class to its names. The type argument and the record must match, since the
// compiler can not check that the record's strings describe T.
const Registered<VanillaSwap> kVanilla{kVanillaSwaps};
const Registered<BasisSwap> kBasis{kBasisSwaps};
const Registered<CrossCurrencySwap> kXccy{kXccySwaps};
const Registered<CreditDefaultSwap> kCds{kCreditDefaultSwaps};
const Registered<FixedRateBond> kFixedRateBonds{kBonds};

// Collections of classes above this area (overnight index swaps, interbank futures) travel as
// calibration instruments: written by their own forms, read into objects of the class the
// collection holds, and converted back through the set's registered rows.
template <typename T>
std::vector<CalibrationInstrumentPtr> asInstruments(const std::vector<boost::shared_ptr<T>>& items) {
    std::vector<CalibrationInstrumentPtr> out;
    out.reserve(items.size());
    // The overload of AsInstrument is chosen by T, so a class without one does not compile. An
    // empty element stays in place as an empty pointer, which lets writeCollection fail with its
    // true position instead of saving a shorter collection.
    for (const auto& item : items) out.push_back(item ? CalibrationSet::AsInstrument(item) : CalibrationInstrumentPtr());
    return out;
}

// The way back from asInstruments. T is deduced from the cast function alone, as the incoming
// pointers do not carry it. The result has the same length and order as the input, or the call
// fails.
template <typename T>
std::vector<boost::shared_ptr<T>> typedItems(const std::vector<CalibrationInstrumentPtr>& items, const char* name,
                                             const char* className,
                                             boost::shared_ptr<T> (*cast)(const CalibrationInstrumentPtr&)) {
    std::vector<boost::shared_ptr<T>> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An empty element and one of another class both end as a null pointer, and both fail
        // below. Position i counts from 0 here, while flat keys count from 1: a wrong second
        // element is reported as element 1 though its key ends in 2.
        boost::shared_ptr<T> typed = items[i] ? cast(items[i]) : boost::shared_ptr<T>();
        if (!typed)
            KEZ_FAIL("Calibration set collection ", name, ": element ", i, " is not of class ", className);
        out.push_back(std::move(typed));
    }
    return out;
}

// Flat-map reader for collections handled as calibration instruments. It does the work of the
// shared readCollection, but builds each element from className, because the pointer type does not
// tell which class to create. False means the map does not name the collection and items is
// unchanged.
bool readUpperCollection(const FlatMap& map, const std::string& prefix, const char* name, const char* suffix,
                         const char* className, std::vector<CalibrationInstrumentPtr>& items,
                         WrittenObjectList& list) {
    const std::string key = prefix + ":" + name;
    const auto* texts = findEntry(map, key);
    if (!texts) return false;
    const std::int32_t count = flatInteger(firstText(*texts, key), key);
    std::vector<CalibrationInstrumentPtr> read;
    // A count of 2 under "cs:m_ibFutureObjects" reads "cs_if1" and "cs_if2". With a count of 0 or
    // less the loop does not run and the function returns true with an empty collection, so the
    // caller empties its own.
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::string element = prefix + suffix + std::to_string(k);
        CalibrationInstrumentPtr item = boost::dynamic_pointer_cast<CalibrationInstrument>(createPersistentObject(className));
        // The cast gives null both when no object was created and when the object is not a
        // calibration instrument, so this check must come before the element is loaded.
        if (!item) KEZ_FAIL("Calibration set collection ", key, ": ", className, " is not a calibration instrument");
        if (!loadMemberObjectFromMap(item, map, list, element))
            KEZ_FAIL("Calibration set collection ", key, " counts ", count, " elements but the map holds no element ",
                     element);
        read.push_back(std::move(item));
    }
    // Assigned only after the last element was read; a failure above leaves the caller's vector
    // unchanged.
    items = std::move(read);
    return true;
}

// The persisted collections, read aside from the set's own so that a failed read leaves the set
// as it was.
struct ReadAside {
    // Starts from copies of the set's vectors, and that is what keeps a collection the document
    // does not name. The copies share the instruments themselves and do not clone them. A
    // collection added to the set must be added here, in moveInto and in its sum; if it were
    // missing here but moved below, each read would empty it.
    explicit ReadAside(const CalibrationSet& set)
        : cds(set.m_creditDefaultSwaps), swaps(set.m_overnightIndexSwaps), onBasis(set.m_overnightRateLiborBasisSwaps),
          xccyOnBasis(set.m_crossCurrencyOvernightRateBasisSwaps), zcInflation(set.m_zcInflationSwapObjects),
          ppInflation(set.m_ppInflationSwapObjects), ibFutures(set.m_ibFutureObjects),
          overnight(set.m_overnightRateObjects), diros(set.m_diroObjects), futures(set.m_diroFutureObjects),
          vanilla(set.m_vanillaSwapObjects), basis(set.m_basisSwapObjects), xccy(set.m_xccySwapObjects),
          bonds(set.m_FixedRateBondObjects), fxPoints(set.m_FXForwardPointObjects),
          fras(set.m_ForwardRateAgreementObjects) {}

    // Moves the collections into `set`; the number of instruments the set then holds, in all of
    // its collections.
    std::uint32_t moveInto(CalibrationSet& set) {
        // Vector move assignments with the standard allocator do not throw, so once this sequence
        // starts the set can not be left half replaced. The members are given away, so an object
        // of this type serves one read.
        set.m_creditDefaultSwaps = std::move(cds);
        set.m_overnightIndexSwaps = std::move(swaps);
        set.m_overnightRateLiborBasisSwaps = std::move(onBasis);
        set.m_crossCurrencyOvernightRateBasisSwaps = std::move(xccyOnBasis);
        set.m_zcInflationSwapObjects = std::move(zcInflation);
        set.m_ppInflationSwapObjects = std::move(ppInflation);
        set.m_ibFutureObjects = std::move(ibFutures);
        set.m_overnightRateObjects = std::move(overnight);
        set.m_diroObjects = std::move(diros);
        set.m_diroFutureObjects = std::move(futures);
        set.m_vanillaSwapObjects = std::move(vanilla);
        set.m_basisSwapObjects = std::move(basis);
        set.m_xccySwapObjects = std::move(xccy);
        set.m_FixedRateBondObjects = std::move(bonds);
        set.m_FXForwardPointObjects = std::move(fxPoints);
        set.m_ForwardRateAgreementObjects = std::move(fras);
        // Summed from the set after the moves, since the vectors here have been emptied by then. A
        // set with 3 vanilla swaps and 2 bonds, read from a document that names only 4 bonds, ends
        // with 3 + 4 = 7.
        const std::size_t count =
            set.m_overnightIndexSwaps.size() + set.m_overnightRateLiborBasisSwaps.size() +
            set.m_crossCurrencyOvernightRateBasisSwaps.size() + set.m_creditDefaultSwaps.size() +
            set.m_overnightRateObjects.size() + set.m_diroObjects.size() + set.m_diroFutureObjects.size() +
            set.m_ibFutureObjects.size() + set.m_vanillaSwapObjects.size() + set.m_basisSwapObjects.size() +
            set.m_xccySwapObjects.size() + set.m_zcInflationSwapObjects.size() + set.m_ppInflationSwapObjects.size() +
            set.m_FixedRateBondObjects.size() + set.m_FXForwardPointObjects.size() +
            set.m_ForwardRateAgreementObjects.size();
        return static_cast<std::uint32_t>(count);
    }

    std::vector<boost::shared_ptr<CreditDefaultSwap>> cds;
    std::vector<boost::shared_ptr<kez::OvernightIndexSwap>> swaps;
    std::vector<boost::shared_ptr<OvernightRateLiborBasisSwap>> onBasis;
    std::vector<boost::shared_ptr<CrossCurrencyOvernightRateBasisSwap>> xccyOnBasis;
    std::vector<boost::shared_ptr<ZeroCouponInflationSwap>> zcInflation;
    std::vector<boost::shared_ptr<PeriodOnPeriodInflationSwap>> ppInflation;
    std::vector<boost::shared_ptr<IBFuture>> ibFutures;
    std::vector<boost::shared_ptr<OvernightRate>> overnight;
    std::vector<boost::shared_ptr<Diro>> diros;
    std::vector<boost::shared_ptr<DiroFuture>> futures;
    std::vector<boost::shared_ptr<VanillaSwap>> vanilla;
    std::vector<boost::shared_ptr<BasisSwap>> basis;
    std::vector<boost::shared_ptr<CrossCurrencySwap>> xccy;
    std::vector<boost::shared_ptr<FixedRateBond>> bonds;
    std::vector<boost::shared_ptr<FXForwardPoint>> fxPoints;
    std::vector<boost::shared_ptr<ForwardRateAgreement>> fras;
};

} // namespace

template <typename T>
void CalibrationSet::RegisterCollectionPersistence(const CollectionPersistence<T>& persistence) {
    // Replaces the whole table, so the last registration for a class wins. There is no lock around
    // it.
    registered<T>() = persistence;
}

// The template is defined in this source file because the tables live in its unnamed namespace.
// Callers elsewhere link only against the instantiations listed here, so a further class needs its
// own line as well as a Registered object.
template void CalibrationSet::RegisterCollectionPersistence<VanillaSwap>(const CollectionPersistence<VanillaSwap>&);
template void CalibrationSet::RegisterCollectionPersistence<BasisSwap>(const CollectionPersistence<BasisSwap>&);
template void CalibrationSet::RegisterCollectionPersistence<CrossCurrencySwap>(
    const CollectionPersistence<CrossCurrencySwap>&);
template void CalibrationSet::RegisterCollectionPersistence<kez::CreditDefaultSwap>(
    const CollectionPersistence<kez::CreditDefaultSwap>&);
template void CalibrationSet::RegisterCollectionPersistence<FixedRateBond>(const CollectionPersistence<FixedRateBond>&);

FlatMap CalibrationSet::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "cs");
    FlatMap map;
    // The six collections passed through asInstruments are written from a temporary vector of
    // converted pointers; the set's own vectors are not touched.
    writeCollection(map, prefix, "m_overnightIndexSwaps", "_oi", asInstruments(m_overnightIndexSwaps), list);
    // The overnight basis swaps have no stored form: an element written in full raises the
    // class's "Function not implemented for this class".
    writeCollection(map, prefix, kOvernightBasis.collection, kOvernightBasis.suffix,
                    asInstruments(m_overnightRateLiborBasisSwaps), list);
    writeCollection(map, prefix, kXccyOvernightBasis.collection, kXccyOvernightBasis.suffix,
                    asInstruments(m_crossCurrencyOvernightRateBasisSwaps), list);
    kCds.write(map, prefix, m_creditDefaultSwaps, list);
    // Collections such as this one need neither a table nor a conversion: the shared template is
    // instantiated for their class directly in this file.
    writeCollection(map, prefix, "m_overnightRateObjects", "_on", m_overnightRateObjects, list);
    writeCollection(map, prefix, "m_diroObjects", "_bi", m_diroObjects, list);
    writeCollection(map, prefix, "m_diroFutureObjects", "_bf", m_diroFutureObjects, list);
    writeCollection(map, prefix, "m_ibFutureObjects", "_if", asInstruments(m_ibFutureObjects), list);
    kVanilla.write(map, prefix, m_vanillaSwapObjects, list);
    kBasis.write(map, prefix, m_basisSwapObjects, list);
    kXccy.write(map, prefix, m_xccySwapObjects, list);
    writeCollection(map, prefix, kZcInflation.collection, kZcInflation.suffix, asInstruments(m_zcInflationSwapObjects),
                    list);
    writeCollection(map, prefix, kPpInflation.collection, kPpInflation.suffix, asInstruments(m_ppInflationSwapObjects),
                    list);
    kFixedRateBonds.write(map, prefix, m_FixedRateBondObjects, list);
    writeCollection(map, prefix, "m_FXForwardPointObjects", "_fp", m_FXForwardPointObjects, list);
    writeCollection(map, prefix, "m_ForwardRateAgreementObjects", "_fr", m_ForwardRateAgreementObjects, list);
    return map;
}

void CalibrationSet::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "cs");
    // Opened before the first element is loaded, so that it covers all of them. An exception on
    // the way leaves the function without reaching commit().
    LoadScope scope(&list);
    ReadAside read(*this);
    // Shared by the six reads below. It may still hold the previous collection, but it is used
    // only after a reader returned true, and by then its contents have been replaced.
    std::vector<CalibrationInstrumentPtr> upper;
    // When the map does not name the collection, read.swaps keeps the copy taken from the set.
    // When a conversion fails, typedItems raises before the assignment.
    if (readUpperCollection(map, prefix, "m_overnightIndexSwaps", "_oi", "kez::OvernightIndexSwap", upper, list))
        read.swaps = typedItems(upper, "m_overnightIndexSwaps", "kez::OvernightIndexSwap",
                                &CalibrationSet::AsOvernightIndexSwap);
    if (readUpperCollection(map, prefix, kOvernightBasis.collection, kOvernightBasis.suffix,
                            "kez::OvernightRateLiborBasisSwap", upper, list))
        read.onBasis = typedItems(upper, kOvernightBasis.collection, "kez::OvernightRateLiborBasisSwap",
                                  &CalibrationSet::AsOvernightRateLiborBasisSwap);
    if (readUpperCollection(map, prefix, kXccyOvernightBasis.collection, kXccyOvernightBasis.suffix,
                            "kez::CrossCurrencyOvernightRateBasisSwap", upper, list))
        read.xccyOnBasis = typedItems(upper, kXccyOvernightBasis.collection, "kez::CrossCurrencyOvernightRateBasisSwap",
                                      &CalibrationSet::AsCrossCurrencyOvernightRateBasisSwap);
    kCds.read(map, prefix, read.cds, list);
    readCollection(map, prefix, "m_overnightRateObjects", "_on", read.overnight, list);
    readCollection(map, prefix, "m_diroObjects", "_bi", read.diros, list);
    readCollection(map, prefix, "m_diroFutureObjects", "_bf", read.futures, list);
    if (readUpperCollection(map, prefix, "m_ibFutureObjects", "_if", "kez::IBFuture", upper, list))
        read.ibFutures = typedItems(upper, "m_ibFutureObjects", "kez::IBFuture", &CalibrationSet::AsIBFuture);
    kVanilla.read(map, prefix, read.vanilla, list);
    kBasis.read(map, prefix, read.basis, list);
    kXccy.read(map, prefix, read.xccy, list);
    if (readUpperCollection(map, prefix, kZcInflation.collection, kZcInflation.suffix, "kez::ZeroCouponInflationSwap",
                            upper, list))
        read.zcInflation = typedItems(upper, kZcInflation.collection, "kez::ZeroCouponInflationSwap",
                                      &CalibrationSet::AsZeroCouponInflationSwap);
    if (readUpperCollection(map, prefix, kPpInflation.collection, kPpInflation.suffix,
                            "kez::PeriodOnPeriodInflationSwap", upper, list))
        read.ppInflation = typedItems(upper, kPpInflation.collection, "kez::PeriodOnPeriodInflationSwap",
                                      &CalibrationSet::AsPeriodOnPeriodInflationSwap);
    kFixedRateBonds.read(map, prefix, read.bonds, list);
    readCollection(map, prefix, "m_FXForwardPointObjects", "_fp", read.fxPoints, list);
    readCollection(map, prefix, "m_ForwardRateAgreementObjects", "_fr", read.fras, list);
    // The first change to the set. Everything that can reject the document has run by now, so a
    // failed read leaves both the collections and the count as they were.
    m_instrumentCount = read.moveInto(*this);
    scope.commit();
}

ptree CalibrationSet::toPtree(WrittenObjectList& list) const {
    ptree tree;
    // The tree takes no prefix: elements hang below the collection's own node, so names need to be
    // distinct only within this set's tree.
    addMemberCollectionToPtree(tree, "m_overnightIndexSwaps", asInstruments(m_overnightIndexSwaps), list);
    addMemberCollectionToPtree(tree, kOvernightBasis.collection, asInstruments(m_overnightRateLiborBasisSwaps), list);
    addMemberCollectionToPtree(tree, kXccyOvernightBasis.collection,
                               asInstruments(m_crossCurrencyOvernightRateBasisSwaps), list);
    kCds.write(tree, m_creditDefaultSwaps, list);
    addMemberCollectionToPtree(tree, "m_overnightRateObjects", m_overnightRateObjects, list);
    addMemberCollectionToPtree(tree, "m_diroObjects", m_diroObjects, list);
    addMemberCollectionToPtree(tree, "m_diroFutureObjects", m_diroFutureObjects, list);
    addMemberCollectionToPtree(tree, "m_ibFutureObjects", asInstruments(m_ibFutureObjects), list);
    kVanilla.write(tree, m_vanillaSwapObjects, list);
    kBasis.write(tree, m_basisSwapObjects, list);
    kXccy.write(tree, m_xccySwapObjects, list);
    // The inflation swaps have no tree form: an element written in full raises.
    addMemberCollectionToPtree(tree, kZcInflation.collection, asInstruments(m_zcInflationSwapObjects), list);
    addMemberCollectionToPtree(tree, kPpInflation.collection, asInstruments(m_ppInflationSwapObjects), list);
    kFixedRateBonds.write(tree, m_FixedRateBondObjects, list);
    addMemberCollectionToPtree(tree, "m_FXForwardPointObjects", m_FXForwardPointObjects, list);
    addMemberCollectionToPtree(tree, "m_ForwardRateAgreementObjects", m_ForwardRateAgreementObjects, list);
    return tree;
}

void CalibrationSet::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    ReadAside read(*this);
    if (tree.get_child_optional(exact("m_overnightIndexSwaps")))
        read.swaps = typedItems(readMemberCollectionFromPtree<CalibrationInstrument>(tree, "m_overnightIndexSwaps", list, true),
                                "m_overnightIndexSwaps", "kez::OvernightIndexSwap", &CalibrationSet::AsOvernightIndexSwap);
    // Serves collections of different classes: items and cast are generic, and typedItems takes
    // the element class from cast. The target is assigned only after the whole collection was read
    // and converted, and is left alone when the node is missing.
    const auto readUpperTree = [&](const Unsupported& u, auto& items, auto cast) {
        if (tree.get_child_optional(exact(u.collection)))
            items = typedItems(readMemberCollectionFromPtree<CalibrationInstrument>(tree, u.collection, list, true),
                               u.collection, u.className, cast);
    };
    readUpperTree(kOvernightBasis, read.onBasis, &CalibrationSet::AsOvernightRateLiborBasisSwap);
    readUpperTree(kXccyOvernightBasis, read.xccyOnBasis, &CalibrationSet::AsCrossCurrencyOvernightRateBasisSwap);
    kCds.read(tree, read.cds, list);
    readCollection(tree, "m_overnightRateObjects", read.overnight, list);
    readCollection(tree, "m_diroObjects", read.diros, list);
    readCollection(tree, "m_diroFutureObjects", read.futures, list);
    if (tree.get_child_optional(exact("m_ibFutureObjects")))
        read.ibFutures = typedItems(readMemberCollectionFromPtree<CalibrationInstrument>(tree, "m_ibFutureObjects", list, true),
                                    "m_ibFutureObjects", "kez::IBFuture", &CalibrationSet::AsIBFuture);
    kVanilla.read(tree, read.vanilla, list);
    kBasis.read(tree, read.basis, list);
    kXccy.read(tree, read.xccy, list);
    readUpperTree(kZcInflation, read.zcInflation, &CalibrationSet::AsZeroCouponInflationSwap);
    readUpperTree(kPpInflation, read.ppInflation, &CalibrationSet::AsPeriodOnPeriodInflationSwap);
    kFixedRateBonds.read(tree, read.bonds, list);
    readCollection(tree, "m_FXForwardPointObjects", read.fxPoints, list);
    readCollection(tree, "m_ForwardRateAgreementObjects", read.fras, list);
    // As in fromMap, the set changes only after the last collection was read, and the commit
    // follows that change.
    m_instrumentCount = read.moveInto(*this);
    scope.commit();
}

} // namespace kez
