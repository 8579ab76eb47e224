/*
 * Builds HestonModel from quotes with flat rates or curves, or from a ready HestonInput, and
 * checks the record it keeps, the errors it raises and the Markdown trace it writes. In these
 * tests a trace switch of 0 opens the trace and 6 leaves it closed. The trace tests work in a
 * folder under the system's temporary directory, made by the same helper, and remove it at the
 * end. The last tests cover the directory helpers and the calibration report, which is read back
 * from the trace file while its model is still alive.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"
#include "support/StampLinks.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace heston_model_test {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::HestonInput;
using kez::HestonModel;
using kez::YieldCurve;

// Expiries are set as day offsets from this date, so the expected maturities are whole days over
// 365.
const Date kRef(15, 1, 2025);

// Returns a path that does not exist yet: leftovers are removed, but the folder is not created.
// Tests that need it on disk create it themselves, and others rely on its absence to show that
// nothing was written. The process id keeps test processes running side by side out of each
// other's folders.
fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("kez_heston_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// A file that cannot be opened gives an empty string, so a wrong path shows up as a failed text
// comparison rather than an exception.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two quotes, matched by index across the vectors. The later expiry, 400 days, comes before the
// 91-day one, so a constructor that sorted its quotes would fail the maturity check.
struct Quotes {
    std::vector<Date> expiries{Date(kRef.SerialNumber() + 400), Date(kRef.SerialNumber() + 91)};
    std::vector<double> strikes{100, 110};
    std::vector<std::int32_t> types{0, 5};
    std::vector<double> mid{5, 2}, bid{4.9, 1.9}, ask{5.1, 2.1};
};

TEST(HestonModelConstruction, FlatRatesQuotes) {
    const Quotes q;
    HestonModel m(101.5, kRef, 0.03, 0.01, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "data/vAdovaz");
    const HestonInput& in = m.GetInput();
    EXPECT_EQ(in.maturities, (std::vector<double>{400 / 365.0, 91 / 365.0}));
    // The quote type 5 is stored as 1, while 0 stays 0.
    EXPECT_EQ(in.optionTypes, (std::vector<std::int32_t>{0, 1}));
    // The single spot and the two flat rates are repeated once per quote, so these vectors have
    // the length of the strikes.
    EXPECT_EQ(in.underlyings, (std::vector<double>{101.5, 101.5}));
    EXPECT_EQ(in.domesticRates, (std::vector<double>{0.03, 0.03}));
    EXPECT_EQ(in.foreignRates, (std::vector<double>{0.01, 0.01}));
    EXPECT_EQ(in.spot, 101.5);
    EXPECT_EQ(in.assetClass, 2);
    EXPECT_EQ(m.GetAssetClass(), 2);
    EXPECT_TRUE(in.initialGuess.empty());
    EXPECT_FALSE(m.IsTraceOpen());
    // The path is formed even though the trace is closed. With an empty report name, the last part
    // is the bare suffix.
    EXPECT_EQ(m.GetTracePath(), "data/vAdovaz/_LocalVol.md");
}

TEST(HestonModelConstruction, CurveForms) {
    const Quotes q;
    std::vector<Date> dates;
    // The nodes at 30, 200 and 800 days enclose both expiries, 91 and 400 days, so no rate is read
    // beyond the ends of a curve.
    for (int d : {30, 200, 800}) dates.emplace_back(kRef.SerialNumber() + d);
    const YieldCurve domestic(kRef, dates, {0.03, 0.03, 0.03}, kez::Continuous, 1, 2);
    const YieldCurve foreign(kRef, dates, {0.01, 0.015, 0.02}, kez::Continuous, 1, 2);
    HestonModel fx(100, kRef, domestic, foreign, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "x");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(fx.GetInput().domesticRates[i], 0.03, 1e-12);
        // A tolerance of 0 asks for the identical double, so the model's rate must match this
        // ZeroRate call, with its day counter and compounding, to the last bit.
        EXPECT_NEAR(fx.GetInput().foreignRates[i],
                    foreign.ZeroRate(q.expiries[i], kez::DayCounter(kez::DayCounter::NONE), true, kez::Continuous),
                    0);
    }
    // The mixed form takes a curve for the domestic rate and a plain number for the foreign one;
    // the number is repeated per quote.
    HestonModel eq(100, kRef, domestic, 0.02, q.expiries, q.strikes, q.types, q.mid, q.bid, q.ask, 6, "", "x");
    EXPECT_EQ(eq.GetInput().foreignRates, (std::vector<double>{0.02, 0.02}));
    EXPECT_NEAR(eq.GetInput().domesticRates[1], 0.03, 1e-12);
}

TEST(HestonModelConstruction, QuoteVectorsOfDifferentLengthsRaise) {
    const Quotes q;
    const std::vector<double> one{1};
    const std::vector<std::int32_t> oneType{0};
    // The expiries stay at length two, so each call below shortens exactly one vector and shows
    // that this vector's length is checked by itself.
    const auto build = [&](const std::vector<double>& strikes, const std::vector<std::int32_t>& types,
                           const std::vector<double>& mid, const std::vector<double>& bid,
                           const std::vector<double>& ask) {
        return kez_test::errorMessage(
            [&] { HestonModel m(100, kRef, 0.03, 0.01, q.expiries, strikes, types, mid, bid, ask, 6, "", "x"); });
    };
    const std::string text = "Input calibration data size not equal!";
    EXPECT_EQ(build(one, q.types, q.mid, q.bid, q.ask), text);
    EXPECT_EQ(build(q.strikes, oneType, q.mid, q.bid, q.ask), text);
    EXPECT_EQ(build(q.strikes, q.types, one, q.bid, q.ask), text);
    EXPECT_EQ(build(q.strikes, q.types, q.mid, one, q.ask), text);
    EXPECT_EQ(build(q.strikes, q.types, q.mid, q.bid, one), text);
    try {
        HestonModel m(100, kRef, 0.03, 0.01, q.expiries, one, q.types, q.mid, q.bid, q.ask, 6, "", "x");
        FAIL() << "no error";
    } catch (const kez::Error& e) {
        // The full what() text also names the constructor, hence a search here instead of the
        // equality used above.
        EXPECT_NE(std::string(e.what()).find("kez::HestonModel::HestonModel"), std::string::npos) << e.what();
    }
}

TEST(HestonModelConstruction, InputRecordAssetClasses) {
    HestonInput in;
    in.assetClass = 7;
    // An unknown class is refused even with the trace switched off.
    EXPECT_EQ(kez_test::errorMessage([&] { HestonModel m(in, 6, "", "x"); }), "unknow asset class!");
    in.assetClass = 3;
    const fs::path dir = freshFolder("label");
    {
        HestonModel m(in, 0, "future", dir.string());
        ASSERT_TRUE(m.IsTraceOpen());
        const fs::path file = m.GetTracePath();
        // The report name gives a folder, future_LocalVol.md, and the trace is a file inside it.
        // GetTracePath returns that file while the trace is open, but the folder's path when it is
        // closed.
        EXPECT_EQ(file.parent_path(), dir / "future_LocalVol.md");
        const std::string name = file.filename().string();
        // The suffix has 12 characters. Without the size test, a shorter name would wrap the
        // unsigned subtraction and substr would throw instead of the check failing.
        EXPECT_EQ(name.size() > 12 ? name.substr(name.size() - 12) : name, "_LocalVol.md");
        EXPECT_EQ(readAll(file), "\nModel: Heston\nAssetClass: Future\n");
    }
    fs::remove_all(dir);
}

TEST(HestonModelConstruction, TraceSwitchAndUnsafePaths) {
    HestonInput in;
    const fs::path dir = freshFolder("switch");
    {
        HestonModel off(in, 6, "name", dir.string());
        EXPECT_FALSE(off.IsTraceOpen());
        EXPECT_EQ(off.GetTracePath(), dir.string() + "/name_LocalVol.md");
        EXPECT_FALSE(fs::exists(dir));
    }
    // A folder that climbs out is passed over silently, as before: the model has no trace.
    for (const std::string& folder : {dir.string() + "/../elsewhere", dir.string() + "\\..\\y"}) {
        // The second folder uses backslashes: they count as separators here even where the file
        // system treats them as ordinary characters.
        HestonModel m(in, 0, "x", folder);
        EXPECT_FALSE(m.IsTraceOpen()) << folder;
    }
    EXPECT_FALSE(fs::exists(dir));
    // This is where the first folder would have led: dir/../elsewhere is a sibling of dir.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "elsewhere"));
    // A name with single dots is fine.
    {
        HestonModel m(in, 0, "v1.2", dir.string());
        EXPECT_TRUE(m.IsTraceOpen());
    }
    fs::remove_all(dir);
}

// The report name becomes a folder below the caller's: a name that could lead out of it is refused
// naming the argument, whether the trace is on or off, and nothing is created.
class HestonReportName : public ::testing::TestWithParam<std::string> {};

TEST_P(HestonReportName, RefusedNamingTheArgument) {
    const fs::path dir = freshFolder("name");
    // The model gets the inner folder, so a name such as ../esc would land in dir, where the count
    // below would find it.
    fs::create_directories(dir / "in");
    for (const std::int32_t traceSwitch : {0, 6}) {
        try {
            HestonModel m(HestonInput(), traceSwitch, GetParam(), (dir / "in").string());
            ADD_FAILURE() << "taken: " << GetParam();
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 tests whether the message starts with this text; what follows
            // it is left open.
            EXPECT_EQ(std::string(e.what()).rfind("HestonModel: reportName must be a plain file-name part", 0), 0u)
                << e.what();
        }
    }
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) ++entries;
    // The one entry is the folder "in" created above.
    EXPECT_EQ(entries, 1u);
    fs::remove_all(dir);
}

// The explicit length 5 keeps the NUL and the x after it; built from the bare literal, the string
// would end at "nul", a plain name. "v1..2" is refused although its dots are not a path component,
// whereas "v1.2" is accepted above.
INSTANTIATE_TEST_SUITE_P(Hostile, HestonReportName,
                         ::testing::Values("../esc", "sub/../../up", "/abs/x", "a\\b", "new\nline",
                                           std::string("nul\0x", 5), "C:x", "v1..2"));

// Links planted in the caller's folder, under the folder the name gives or under the names the trace
// file can take: the trace never writes through them.
TEST(HestonModelConstruction, TraceNeverWritesThroughAPlantedLink) {
    const fs::path dir = freshFolder("links");
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "outside");
    HestonInput in;
    in.assetClass = 3;
    {
        // The link stands exactly where the model would make its trace folder. The model is still
        // built, but without a trace.
        fs::create_symlink(dir / "outside", dir / "in" / "linked_LocalVol.md");
        HestonModel m(in, 0, "linked", (dir / "in").string());
        EXPECT_FALSE(m.IsTraceOpen());
        EXPECT_TRUE(fs::is_empty(dir / "outside"));
    }
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the model is built.
        std::ofstream(dir / "outside.md") << "keep";
        const fs::path traces = dir / "in" / "stamped_LocalVol.md";
        fs::create_directories(traces);
        // Requires that links were really planted; with none, the checks below would pass without
        // testing anything.
        ASSERT_GT(kezsupport::plantStampLinks(traces, "_LocalVol.md", dir / "outside.md"), 0);
        HestonModel m(in, 0, "stamped", (dir / "in").string());
        ASSERT_TRUE(m.IsTraceOpen());
        const fs::path file = m.GetTracePath();
        EXPECT_EQ(file.parent_path(), traces);
        EXPECT_FALSE(fs::is_symlink(file));
        // Readable while the model lives, as the trace grows.
        EXPECT_EQ(readAll(file), "\nModel: Heston\nAssetClass: Future\n");
        // Besides the links there is one entry, the trace file itself.
        EXPECT_EQ(kezsupport::entriesOtherThanLinks(traces), 1);
    }
    // Read after the model is destroyed, so anything written while closing the trace would show as
    // well.
    EXPECT_EQ(readAll(dir / "outside.md"), "keep");
    fs::remove_all(dir);
}

TEST(EnsureDirectory, CreatesNestedFoldersAndRefusesFiles) {
    const fs::path dir = freshFolder("ensure");
    EXPECT_FALSE(kez::ensureDirectory(""));
    EXPECT_TRUE(kez::ensureDirectory((dir / "a" / "b" / "c").string()));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(kez::ensureDirectory((dir / "a").string()));
    std::ofstream(dir / "file.txt") << "x";
    EXPECT_FALSE(kez::ensureDirectory((dir / "file.txt").string()));
    // A file in the middle of the path gives false, not an exception.
    EXPECT_FALSE(kez::ensureDirectory((dir / "file.txt" / "below").string()));
    fs::remove_all(dir);
    EXPECT_TRUE(kez::MUtilsSystem::hasParentComponent("a/../b"));
    EXPECT_TRUE(kez::MUtilsSystem::hasParentComponent(".."));
    EXPECT_TRUE(kez::MUtilsSystem::hasParentComponent("a\\.."));
    // Whole components are compared: "..b" and "c." contain dots, but neither equals "..".
    EXPECT_FALSE(kez::MUtilsSystem::hasParentComponent("a/..b/c."));
    EXPECT_FALSE(kez::MUtilsSystem::hasParentComponent(""));
}

// The report of a model whose trace is open, with the premiums of the example: combined actual
// [10, 5, 2, 1, 4, 3] and predicted [10.5, 4.8, 2.1, 0.9, 4.2, 2.7]. By hand: relative errors 0.05,
// 0.04, 0.05, 0.1, 0.05, 0.1, MAPE 6.5%; squared errors sum 0.44, RMSE sqrt(0.44 / 6) = 0.27080,
// over the largest premium 10: 0.0271; the ranks agree: Spearman 1.
TEST(HestonReport, MetricsRatingsAndFellerWarning) {
    const fs::path dir = freshFolder("report");
    {
        HestonInput in;
        in.spot = 100;
        in.assetClass = 2;
        in.maturities = {0.25, 0.5, 1, 1, 2, 2};
        in.strikes = {90, 100, 110, 120, 95, 105};
        in.optionTypes.assign(6, 0);
        in.midPrices = in.bidPrices = in.askPrices = {10, 5, 2, 1, 4, 3};
        in.domesticRates.assign(6, 0.03);
        in.foreignRates.assign(6, 0.01);
        in.underlyings.assign(6, 100);
        HestonModel m(in, 0, "report", dir.string());
        ASSERT_TRUE(m.IsTraceOpen());
        // The first three values drive the Feller line: 2 * 1 * 0.02 = 0.04 is below 0.3 squared =
        // 0.09, a difference of -0.05, so the warning must appear. They are set before the report,
        // which prints them.
        m.SetParameters({1, 0.02, 0.3, -0.5, 0.2});
        m.WriteCalibrationReport({10, 5, 2, 1}, {9, 4, 1, 0.5}, {11, 6, 3, 1.5}, {10.5, 4.8, 2.1, 0.9}, {4, 3},
                                 {3.5, 2.5}, {4.5, 3.5}, {4.2, 2.7});
        const std::string r = readAll(m.GetTracePath());
        // Appended to the trace, whose opening lines stay.
        EXPECT_EQ(r.rfind("\nModel: Heston\nAssetClass: Equity\n# Heston模型校准报告", 0), 0u) << r.substr(0, 100);
        // The fragments are searched for independently, so their order is not tested. Four
        // in-sample and two out-of-sample premiums give 67% and 33%. The same CV-RMSE appears as
        // 0.03 in the summary and 0.0271 in the table.
        for (const char* line : {
                 "- **校准质量**: [通过] 优秀 (MAPE: 6.50%, CV-RMSE: 0.03)\n",
                 "- **样本内/外**: 67% 样本内, 33% 样本外\n",
                 "| **MAPE** | 6.5000% | [通过] 优秀 |",
                 "| **CV-RMSE** | 0.0271 | [通过] 优秀 |",
                 "| **Spearman相关系数** | 1.0000 | [通过] 优秀 |",
                 "- **Spot价格**: 100.00\n",
                 "- **期权数量**: 6个\n",
                 "- **到期时间范围**: [0.2500, 2.0000] 年\n",
                 "- **行权价范围**: [90.00, 120.00]\n",
                 "- **样本内期权**: 4个 (67%)\n",
                 "Calibration parameters: 1,0.02,0.3,-0.5,0.2\n",
                 "| **均值回归速度** | kappa | 1.000000 |",
                 "| Feller条件 | 2·kappa·theta_lt > sigma² | [警告] | 2·κ·θ_lt=0.040000, σ²=0.090000, 差=-0.050000 |\n",
                 "> ⚠️ **Feller 条件未满足**",
                 ">     建议措施: (a)",
                 "actualPremiums=10,5,2,1,4,3\n",
                 "predicatedPremiums=10.5,4.8,2.1,0.9,4.2,2.7\n",
                 "> **说明:** 使用67%采样方法",
             })
            EXPECT_NE(r.find(line), std::string::npos) << line;
        EXPECT_EQ(r.find("校准质量风险"), std::string::npos);
        EXPECT_EQ(r.find("### 3.1 Carr-Madan"), std::string::npos);  // no calibration ran

        // A zero premium leaves MAPE uncomputable: -1, rated as failed.
        m.WriteCalibrationReport({10, 0}, {9, 0}, {11, 1}, {10.5, 0.1}, {4}, {3.5}, {4.5}, {4.2});
        const std::string second = readAll(m.GetTracePath());
        // The earlier report's row reads 6.5000%, so this match can come only from the second
        // call.
        EXPECT_NE(second.find("| **MAPE** | -1.0000% | [失败] 较差 |"), std::string::npos);
    }
    fs::remove_all(dir);
}

} // namespace

}  // namespace heston_model_test
}  // namespace
