#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <vector>

#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

class OvernightIndexSwap;
class OvernightRateLiborBasisSwap;
class CrossCurrencyOvernightRateBasisSwap;
class CreditDefaultSwap;
class OvernightRate;
class Diro;
class DiroFuture;
class IBFuture;
class VanillaSwap;
class BasisSwap;
class CrossCurrencySwap;
class ZeroCouponInflationSwap;
class PeriodOnPeriodInflationSwap;
class FixedRateBond;
class FXForwardPoint;
class ForwardRateAgreement;
class CurveData;

using InstrumentsByDate = std::map<Date, CalibrationInstrumentPtr>;

// "VanillaSwap '1Y' quoted 0.05" (the label and quote where the instrument has them): enough for a
// user to find the instrument among the quotes.
std::string describeCalibrationInstrument(const CalibrationInstrumentPtr& instrument, const std::string& label);

// The quoted instruments one curve is calibrated to, filed by class into typed collections.
class CalibrationSet : public virtual ObjectInterface, public boost::enable_shared_from_this<CalibrationSet> {
public:
    CalibrationSet();
    CalibrationSet(const CalibrationSet& other);
    CalibrationSet& operator=(const CalibrationSet&) = default;
    // Adds every record's instruments, record by record.
    explicit CalibrationSet(std::vector<CurveData> records);
    ~CalibrationSet() override;

    const std::type_info& GetTypeInfo() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    void add(const CalibrationInstrumentPtr& instrument);
    std::vector<CalibrationInstrumentPtr> GetAllInstruments() const;
    void clear();
    boost::shared_ptr<CalibrationSet> clone() const;

    boost::shared_ptr<kez::CreditDefaultSwap> CreditDefaultSwap(std::uint32_t index) const;
    boost::shared_ptr<kez::OvernightIndexSwap> OvernightIndexSwap(std::uint32_t index) const;
    std::size_t CreditDefaultSwapCount() const { return m_creditDefaultSwaps.size(); }
    std::size_t OvernightIndexSwapCount() const { return m_overnightIndexSwaps.size(); }
    std::uint32_t InstrumentCount() const { return m_instrumentCount; }

    bool HasFixedRateBonds() const { return !m_FixedRateBondObjects.empty(); }
    bool HasCreditDefaultSwaps() const { return !m_creditDefaultSwaps.empty(); }
    bool HasFXForwardPoints() const { return !m_FXForwardPointObjects.empty(); }
    bool HasCrossCurrencySwaps() const { return !m_xccySwapObjects.empty(); }
    bool HasSingleCurrencySpreadInstruments() const {
        return !m_basisSwapObjects.empty() || !m_overnightRateLiborBasisSwaps.empty();
    }
    bool HasSwapCurveInstruments() const {
        return !m_overnightRateObjects.empty() || !m_diroObjects.empty() || !m_diroFutureObjects.empty() ||
               !m_vanillaSwapObjects.empty();
    }
    bool HasOvernightCurveInstruments() const {
        return !m_overnightRateObjects.empty() || !m_overnightIndexSwaps.empty() || !m_ibFutureObjects.empty() ||
               !m_overnightRateLiborBasisSwaps.empty() || !m_crossCurrencyOvernightRateBasisSwaps.empty();
    }
    // The vanilla-swap class sits above this area: it registers how the set reaches it when the library
    // loads (the static initialiser at the end of swaps/VanillaSwap.cpp). Until then it refuses them.
    struct VanillaSwapRow {
        boost::shared_ptr<kez::VanillaSwap> (*cast)(const CalibrationInstrumentPtr&) = nullptr;
        CalibrationInstrumentPtr (*asInstrument)(const boost::shared_ptr<kez::VanillaSwap>&) = nullptr;
        CalibrationInstrumentPtr (*deepCopy)(const boost::shared_ptr<kez::VanillaSwap>&) = nullptr;
        int (*fixedSetting)(const kez::VanillaSwap&) = nullptr;
        int (*startLag)(const kez::VanillaSwap&) = nullptr;
    };
    static void RegisterVanillaSwapRow(const VanillaSwapRow& row);
    // The same for the basis and cross-currency swaps and the credit default swaps, which copy
    // through their own Clone (CloneWithLegs for the credit default swaps).
    template <typename Swap>
    struct SwapRow {
        boost::shared_ptr<Swap> (*cast)(const CalibrationInstrumentPtr&) = nullptr;
        CalibrationInstrumentPtr (*asInstrument)(const boost::shared_ptr<Swap>&) = nullptr;
        CalibrationInstrumentPtr (*deepCopy)(const boost::shared_ptr<Swap>&) = nullptr;
    };
    static void RegisterBasisSwapRow(const SwapRow<kez::BasisSwap>& row);
    static void RegisterCrossCurrencySwapRow(const SwapRow<kez::CrossCurrencySwap>& row);
    using CreditDefaultSwapRow = SwapRow<kez::CreditDefaultSwap>;
    static void RegisterCreditDefaultSwapRow(const CreditDefaultSwapRow& row);
    // Fixed-rate bonds the same way; their copy is the bond's own clone.
    using FixedRateBondRow = SwapRow<kez::FixedRateBond>;
    static void RegisterFixedRateBondRow(const FixedRateBondRow& row);
    // The inflation swaps, which copy by copy construction.
    static void RegisterZeroCouponInflationSwapRow(const SwapRow<kez::ZeroCouponInflationSwap>& row);
    static void RegisterPeriodOnPeriodInflationSwapRow(const SwapRow<kez::PeriodOnPeriodInflationSwap>& row);

    // How the set saves and restores a collection of a class above this area (the swaps):
    // registered by that class's persistence; until then the set refuses such instruments by
    // name in both forms. Elements are written under "<prefix><suffix><k>" (flat key map) and
    // "<name>.<i>" (property tree); the readers return the collection they read aside.
    template <typename T>
    struct CollectionPersistence {
        using Items = std::vector<boost::shared_ptr<T>>;
        void (*toMap)(FlatMap& map, const std::string& prefix, const char* name, const char* suffix,
                      const Items& items, WrittenObjectList& list) = nullptr;
        bool (*fromMap)(const FlatMap& map, const std::string& prefix, const char* name, const char* suffix,
                        Items& items, WrittenObjectList& list) = nullptr;
        void (*toPtree)(boost::property_tree::ptree& tree, const char* name, const Items& items,
                        WrittenObjectList& list) = nullptr;
        void (*fromPtree)(const boost::property_tree::ptree& tree, const char* name, Items& items,
                          WrittenObjectList& list) = nullptr;
    };
    // Defined for kez::VanillaSwap, kez::BasisSwap and kez::CrossCurrencySwap, and for
    // kez::CreditDefaultSwap and kez::FixedRateBond (registered by the bonds).
    template <typename T>
    static void RegisterCollectionPersistence(const CollectionPersistence<T>& persistence);

    // The overnight index swaps and interbank futures copy through their copy constructors.
    static void RegisterOvernightIndexSwapRow(const SwapRow<kez::OvernightIndexSwap>& row);
    static void RegisterIBFutureRow(const SwapRow<kez::IBFuture>& row);
    // The overnight basis swaps copy through their copy constructors, which copy their legs.
    static void RegisterOvernightRateLiborBasisSwapRow(const SwapRow<kez::OvernightRateLiborBasisSwap>& row);
    static void RegisterCrossCurrencyOvernightRateBasisSwapRow(
        const SwapRow<kez::CrossCurrencyOvernightRateBasisSwap>& row);
    // Conversions through those rows, for the set's persistence: null when the instrument is not
    // of the class.
    static CalibrationInstrumentPtr AsInstrument(const boost::shared_ptr<kez::OvernightIndexSwap>& swap);
    static CalibrationInstrumentPtr AsInstrument(const boost::shared_ptr<kez::IBFuture>& future);
    static boost::shared_ptr<kez::OvernightIndexSwap> AsOvernightIndexSwap(const CalibrationInstrumentPtr& instrument);
    static boost::shared_ptr<kez::IBFuture> AsIBFuture(const CalibrationInstrumentPtr& instrument);
    static CalibrationInstrumentPtr AsInstrument(const boost::shared_ptr<kez::OvernightRateLiborBasisSwap>& swap);
    static CalibrationInstrumentPtr AsInstrument(
        const boost::shared_ptr<kez::CrossCurrencyOvernightRateBasisSwap>& swap);
    static CalibrationInstrumentPtr AsInstrument(const boost::shared_ptr<kez::ZeroCouponInflationSwap>& swap);
    static CalibrationInstrumentPtr AsInstrument(const boost::shared_ptr<kez::PeriodOnPeriodInflationSwap>& swap);
    static boost::shared_ptr<kez::OvernightRateLiborBasisSwap> AsOvernightRateLiborBasisSwap(
        const CalibrationInstrumentPtr& instrument);
    static boost::shared_ptr<kez::CrossCurrencyOvernightRateBasisSwap> AsCrossCurrencyOvernightRateBasisSwap(
        const CalibrationInstrumentPtr& instrument);
    static boost::shared_ptr<kez::ZeroCouponInflationSwap> AsZeroCouponInflationSwap(
        const CalibrationInstrumentPtr& instrument);
    static boost::shared_ptr<kez::PeriodOnPeriodInflationSwap> AsPeriodOnPeriodInflationSwap(
        const CalibrationInstrumentPtr& instrument);

    // The fixed-leg setting and start lag of the first vanilla swap; 1 and 0 without one.
    int FirstSwapSetting() const;
    int FirstSwapStartLag() const;

    // Pillar maps: the instruments by maturity, the last one fed with a maturity winning.
    InstrumentsByDate InstrumentsByMaturity() const;                               // bond curves
    InstrumentsByDate InstrumentsByMaturityCredit() const;                         // credit curve
    InstrumentsByDate InstrumentsByMaturity(bool a, bool b, bool c, bool d) const; // cross-currency spread curve
    InstrumentsByDate InstrumentsByMaturity(int kind, bool a, bool b, bool c, bool d) const; // overnight curve
    InstrumentsByDate InstrumentsByMaturitySpread(int kind, bool a, bool b, bool c, bool d) const;
    InstrumentsByDate InstrumentsByMaturity(int kind, bool b, bool c, bool d) const; // swap curve

    std::vector<boost::shared_ptr<kez::OvernightIndexSwap>> m_overnightIndexSwaps;
    std::vector<boost::shared_ptr<kez::OvernightRateLiborBasisSwap>> m_overnightRateLiborBasisSwaps;
    std::vector<boost::shared_ptr<kez::CrossCurrencyOvernightRateBasisSwap>> m_crossCurrencyOvernightRateBasisSwaps;
    std::vector<boost::shared_ptr<kez::CreditDefaultSwap>> m_creditDefaultSwaps;
    std::vector<boost::shared_ptr<kez::OvernightRate>> m_overnightRateObjects;
    std::vector<boost::shared_ptr<kez::Diro>> m_diroObjects;
    std::vector<boost::shared_ptr<kez::DiroFuture>> m_diroFutureObjects;
    std::vector<boost::shared_ptr<kez::IBFuture>> m_ibFutureObjects;
    std::vector<boost::shared_ptr<kez::VanillaSwap>> m_vanillaSwapObjects;
    std::vector<boost::shared_ptr<kez::BasisSwap>> m_basisSwapObjects;
    std::vector<boost::shared_ptr<kez::CrossCurrencySwap>> m_xccySwapObjects;
    std::vector<boost::shared_ptr<kez::ZeroCouponInflationSwap>> m_zcInflationSwapObjects;
    std::vector<boost::shared_ptr<kez::PeriodOnPeriodInflationSwap>> m_ppInflationSwapObjects;
    std::vector<boost::shared_ptr<kez::FixedRateBond>> m_FixedRateBondObjects;
    std::vector<boost::shared_ptr<kez::FXForwardPoint>> m_FXForwardPointObjects;
    std::vector<boost::shared_ptr<kez::ForwardRateAgreement>> m_ForwardRateAgreementObjects;

private:
    std::uint32_t m_instrumentCount = 0;
};

using CalibrationSetPtr = boost::shared_ptr<CalibrationSet>;

} // namespace kez
