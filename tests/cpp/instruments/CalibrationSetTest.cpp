#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calibration_set_test {

using namespace kez;
using kez_test::errorMessage;

namespace {

Date ymd(int y, int m, int d) { return Date(d, m, y); }
const DayCounter kAct360(DayCounter::Act360);
const Date kRef = ymd(2025, 1, 15);

// An instrument claiming a class name of its choice.
class Named : public CalibrationInstrument {
public:
    explicit Named(std::string name) : m_name(std::move(name)) {}
    const std::type_info& GetTypeInfo() const override { return typeid(*this); }
    std::string className(bool) const override { return m_name; }
    std::string m_name;
};

TEST(CalibrationSet, FilesByClassName) {
    CalibrationSet set;
    set.add(boost::make_shared<Diro>(kAct360, kRef, kRef + 30, 0.01));
    set.add(boost::make_shared<OvernightRate>(kAct360, kRef, kRef + 1, 0.01));
    set.add(boost::make_shared<DiroFuture>(kAct360, kRef + 60, kRef + 151, 97.0, 0.0));
    EXPECT_EQ(set.m_diroObjects.size(), 1u);
    EXPECT_EQ(set.m_overnightRateObjects.size(), 1u);
    EXPECT_EQ(set.m_diroFutureObjects.size(), 1u);
    EXPECT_EQ(set.InstrumentCount(), 3u);
    EXPECT_TRUE(set.HasSwapCurveInstruments());
    EXPECT_TRUE(set.HasOvernightCurveInstruments());
    EXPECT_FALSE(set.HasFixedRateBonds());
    EXPECT_EQ(set.FirstSwapSetting(), 1);
    EXPECT_EQ(set.FirstSwapStartLag(), 0);

    for (const char* name : {"class kez::OvernightRateLinkedSwap", "class kez::InflationSwap",
                             "class kez::ShortEndInstrument", "class kez::Nothing"})
        EXPECT_EQ(errorMessage([&] { set.add(boost::make_shared<Named>(name)); }),
                  "Instrument added to the calibration set is not a valid calibration instrument");
    EXPECT_EQ(errorMessage([&] { set.add(boost::make_shared<Named>("class kez::Diro")); }),
              "Cannot convert a calibration instrument to object 'class kez::Diro'");
    EXPECT_EQ(errorMessage([&] { set.add(CalibrationInstrumentPtr()); }),
              "Instrument added to the calibration set is not a valid calibration instrument");
    EXPECT_EQ(set.InstrumentCount(), 3u);
    EXPECT_EQ(errorMessage([&] { set.OvernightIndexSwap(0); }), "Cannot find overnight indexed swap # 0");
    EXPECT_EQ(errorMessage([&] { set.CreditDefaultSwap(3); }), "Cannot find credit default swap # 3");

    set.clear();
    EXPECT_TRUE(set.GetAllInstruments().empty());
    EXPECT_EQ(set.InstrumentCount(), 3u);
}

// The last instrument fed with a maturity wins: bills are fed after futures in the swap-curve map.
TEST(CalibrationSet, MaturityMapAndLabels) {
    CalibrationSet set;
    const auto future = boost::make_shared<DiroFuture>(kAct360, kRef + 10, kRef + 100, 97.0, 0.0);
    const auto first = boost::make_shared<Diro>(kAct360, kRef, kRef + 100, 0.01);
    const auto second = boost::make_shared<Diro>(kAct360, kRef + 5, kRef + 100, 0.02);
    const auto fra = boost::make_shared<ForwardRateAgreement>(
        kRef, "1M-4M", 0.03, kAct360, boost::make_shared<Calendar>(), 0u, false, ModifiedFollowing, false, false, 1.0);
    set.add(future);
    set.add(first);
    set.add(fra);
    // Three instruments maturing on kRef + 100 cannot all be pillars: the set is refused naming
    // two of them (the later one used to win without a word).
    try {
        set.add(second);
        set.InstrumentsByMaturity(0, true, true, true);
        ADD_FAILURE() << "instruments sharing a maturity were accepted";
    } catch (const std::invalid_argument& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("both mature on"), std::string::npos) << text;
        EXPECT_NE(text.find("Diro"), std::string::npos) << text;
    }
    CalibrationSet alone;
    alone.add(second);
    alone.add(fra);
    const InstrumentsByDate map = alone.InstrumentsByMaturity(0, true, true, true);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(kRef + 100), second);
    EXPECT_EQ(map.at(fra->m_rateEndDate), fra);
    EXPECT_EQ(second->CalibrationInstrument::m_label, "95D");
    EXPECT_EQ(fra->CalibrationInstrument::m_label, "1Mx4M");
    // End dates instead of last relevant dates: the FRA is keyed by its payment date.
    EXPECT_EQ(alone.InstrumentsByMaturity(2, true, true, true).count(fra->m_paymentDate), 1u);
}

TEST(CalibrationSet, CloneCopiesAndCopyShares) {
    auto set = boost::make_shared<CalibrationSet>();
    set->add(boost::make_shared<Diro>(kAct360, kRef, kRef + 30, 0.01));
    set->add(boost::make_shared<ForwardRateAgreement>(kRef, "1M-4M", 0.03, kAct360, boost::make_shared<Calendar>(), 0u,
                                                      false, ModifiedFollowing, false, false, 1.0));
    const auto clone = set->clone();
    const CalibrationSet shared(*set);
    ASSERT_EQ(clone->GetAllInstruments().size(), 2u);
    EXPECT_EQ(clone->InstrumentCount(), 2u);
    for (const auto& instrument : clone->GetAllInstruments())
        instrument->Bump(0.5);
    EXPECT_DOUBLE_EQ(set->m_diroObjects[0]->m_yield, 0.01);
    EXPECT_DOUBLE_EQ(set->m_ForwardRateAgreementObjects[0]->m_mid, 0.03);
    shared.m_diroObjects[0]->Bump(0.5);
    EXPECT_DOUBLE_EQ(set->m_diroObjects[0]->m_yield, 0.51);
}

TEST(CurveData, NormalizeFRALabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"1x4", "1M-4M"},     {"1X4", "1M-4M"}, {"1m-4m", "1M-4M"}, {"6x12", "6M-12M"}, {"3mx6m", "3M-6M"},
        {"1Y X 2Y", "1Y-2Y"}, {"1x-4", "1X-4"}, {"x4", "-4M"},      {"", ""},           {"3m", "3M"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CurveData::NormalizeFRALabel(in), out) << in;
}

TEST(CurveData, BumpsAndUseFlags) {
    const std::vector<Date> maturities{kRef + 30, kRef + 60, kRef + 90};
    const std::vector<double> yields{0.01, 0.02, 0.03};
    const DiroCurveData raised(kAct360, kRef, maturities, yields, {0.0001}, {});
    ASSERT_EQ(raised.m_instruments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(raised.m_instruments[i]->Quote(), yields[i] + 0.0001);
    const DiroCurveData plain(kAct360, kRef, maturities, yields, {}, {});
    EXPECT_DOUBLE_EQ(plain.m_instruments[2]->Quote(), 0.03);
    const DiroCurveData some(kAct360, kRef, maturities, yields, {0.0, 0.001}, {true, false, true});
    ASSERT_EQ(some.m_instruments.size(), 2u);
    EXPECT_DOUBLE_EQ(some.m_instruments[1]->Quote(), 0.031);
    EXPECT_TRUE(DiroCurveData(kAct360, kRef, maturities, yields, {}, {false}).m_instruments.empty());
    // A flag list of another length used to become copies of its last flag and drop every bill.
    EXPECT_EQ(errorMessage([&] {
                  DiroCurveData(kAct360, kRef, maturities, yields, {}, {true, false});
              }),
              "Data size must be equal!");
    EXPECT_EQ(errorMessage([&] { DiroCurveData(kAct360, kRef, {kRef + 30}, yields, {}, {}); }),
              "Data size must be equal!");
    EXPECT_EQ(errorMessage([&] { DiroCurveData(kAct360, kRef, std::vector<Date>{}, std::vector<double>{}, {}, {}); }),
              "is Uses must be true(1) or false(0)!");
    EXPECT_EQ(kez_test::errorMessage([&] { DiroCurveData(kAct360, kRef, {kRef}, {0.01}, {}, {}); }),
              " Short end instrument maturity date must be after settlement date.");
}

TEST(CurveData, RecordsOfEachKindBuildASet) {
    const DiroCurveData bills(kAct360, kRef, std::vector<Period>{Period("1M"), Period("3M")}, {0.01, 0.012}, {}, {},
                              Calendar(), ModifiedFollowing, false, false);
    const OvernightRateCurveData deposits(kAct360, kRef, {kRef + 1}, {0.009}, {}, {});
    const DiroFutureCurveData futures(kAct360, {kRef + 60, kRef + 150}, {Period("3M"), Period("3M")}, {97.0, 96.9},
                                      {0.0001}, {}, {}, Calendar(), ModifiedFollowing, false, false);
    const FRACurveData fras(kRef, {"1x4", "3X6"}, {0.02, 0.021}, kAct360, {}, {}, Calendar(), 0u, false,
                            ModifiedFollowing, false, false, 1e6);
    EXPECT_EQ(futures.m_convexities, (std::vector<double>{0.0001, 0.0001}));
    EXPECT_EQ(fras.m_instruments[1]->Label(), "3Mx6M");
    const CalibrationSet set({bills, deposits, futures, fras});
    EXPECT_EQ(set.m_diroObjects.size(), 2u);
    EXPECT_EQ(set.m_overnightRateObjects.size(), 1u);
    EXPECT_EQ(set.m_diroFutureObjects.size(), 2u);
    EXPECT_EQ(set.m_ForwardRateAgreementObjects.size(), 2u);
    EXPECT_EQ(set.InstrumentCount(), 7u);
    EXPECT_EQ(errorMessage([&] {
                  DiroFutureCurveData(kAct360, {kRef + 60}, {kRef + 150, kRef + 240}, {97.0, 96.9}, {0.0}, {}, {});
              }),
              "Data size must be equal!");
    Calendar calendar;
    EXPECT_EQ(CurveData::DatesFromTenors(calendar, ymd(2025, 1, 31), {Period("1M")}, ModifiedFollowing),
              (std::vector<Date>{ymd(2025, 2, 28)}));
}

} // namespace

}  // namespace calibration_set_test
}  // namespace
