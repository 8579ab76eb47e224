/*
 * Runs scripted payoffs through a Monte Carlo pricer and checks prices, per-path values, error
 * messages and the Markdown report. Scripts keyed by date go through one helper into Price, and
 * pathValues() then gives the discounted value of each path for the run just made. Results are
 * held to stored numbers where the random stream is fixed, and to a band of three standard errors
 * where they meet an outside reference value. The tests steer the code through process-wide state,
 * namely two environment variables and the current directory, so guard objects must set that state
 * before pricing and restore it afterwards.
 */
#include "kez/engines/PathStatistics.hpp"
#include "kez/script/ScriptPricer.hpp"
#include "kez/script/ScriptingReporter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace kez;

namespace kez_script_pricer_test {

// The valuation date. Every event offset made by plus() counts from here, and the stored reference
// values depend on those offsets.
const Date V(15, 1, 2025);

// Sets an environment variable for one scope and restores what was there.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the text must outlive the guard; string literals
    // do. A null value means the variable is removed for the scope, which differs from setting it
    // to an empty text.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied into a string because setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // m_had separates a variable that was unset from one that was empty, so an absent variable
    // becomes absent again.
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Inputs that tests vary; the defaults describe a one-worker compiled run with spot 100 and sharp
// conditions. The scale of vol depends on the model: 0.2 is relative for model 1, while model 2
// takes price units and needs 20.0 for a similar spread.
struct RunSetup {
    double spot = 100, vol = 0.2, r1 = 0.05, r2 = 0.02;
    std::int32_t model = 1;
    std::uint32_t paths = 1000;
    bool fuzzy = false, compile = true;
    double epsilon = 0.0;
    std::int32_t mode = 1, logLevel = 6;
    std::vector<double> params;
    std::string directory = "";
    std::map<Date, double> fixings;
};

std::map<std::string, double> price(ScriptPricer& pricer, const std::map<Date, std::string>& events,
                                    const RunSetup& r = RunSetup()) {
    // What RunSetup lacks is fixed here. The name "trace" decides the report file
    // trace_vadovaz.md, and the fixed generator arguments keep the draws repeatable, which the
    // stored path values need.
    return pricer.Price(V, r.spot, r.vol, r.r1, r.r2, r.model, events, r.paths, 0, r.fuzzy, r.epsilon, false,
                        r.compile, r.mode, r.logLevel, r.params, "trace", r.directory, 0.05, r.fixings, 365,
                        "Pseudo");
}

// Works on serial day numbers, so negative offsets give dates before the valuation date.
Date plus(int days) { return Date(V.SerialNumber() + days); }

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return s / v.size();
}

// Standard error of the mean: the sample variance with n - 1, divided by n, under a root. For {1,
// 2, 3, 4} the squares sum to 5, so the result is sqrt(5 / 3 / 4) = 0.645. At least two values are
// needed, or the division is by zero.
double standardError(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v)
        s += (x - m) * (x - m);
    return std::sqrt(s / (v.size() - 1) / v.size());
}

// A one-year call struck at 100. It is built with plus(), which reads V, so V must stay defined
// above it: objects in one file are initialised in order of definition.
const std::map<Date, std::string> kEuropean = {{plus(365), "OPT PAYS MAX(SPOT() - 100, 0)"}};

// A temporary working directory for report tests, left on destruction.
class TempWorkDir {
public:
    TempWorkDir() {
        // Must be read before the change of directory below, since the destructor returns to it.
        m_old = std::filesystem::current_path();
        // The process id keeps parallel test processes apart, and the counter keeps objects within
        // one process apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("kez_script_report_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
    }
    ~TempWorkDir() {
        // Leave the folder before deleting it, so the process never stands in a removed directory.
        std::filesystem::current_path(m_old);
        std::error_code ec;
        // The overload with an error code reports failure through ec instead of a filesystem
        // exception, which must not escape a destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::filesystem::path& path() const { return m_dir; }

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path m_old, m_dir;
};

// A file that cannot be opened yields an empty string, not an error, so callers must check for
// emptiness or for expected text.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace kez_script_pricer_test
using namespace kez_script_pricer_test;

TEST(ScriptPricer, EventSteppedEuropeanMatchesReferencePathsInBothRunModes) {
    ScopedEnv daily("KEZ_BS_DAILY_STEPS", nullptr);
    ScriptPricer one;
    const auto result = price(one, kEuropean);
    // The tolerance is relative: about twelve digits of a price near 9.95.
    EXPECT_NEAR(result.at("OPT"), 9.94570465951689, 1e-12 * 9.95);
    const auto& values = one.pathValues().at("OPT");
    ASSERT_EQ(values.size(), 1000u);
    // The first path can be followed by hand. Its normal is 0.80258, so the spot ends at 100 *
    // exp(0.03 - 0.02 + 0.2 * 0.80258) = 118.592, and 18.592 * 0.951229 gives 17.685. Zeros are
    // paths that end at or below the strike.
    const double expected[] = {17.6850396684786, 0, 2.27494722379035, 0};
    // The floor of 1.0 turns the tolerance into an absolute one for the zero entries, where a
    // relative one would be zero.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-12 * std::max(1.0, expected[i])) << i;

    ScopedEnv threads("KEZ_NUM_THREADS", "3");
    ScriptPricer many;
    RunSetup r;
    r.mode = 2;
    // The average only has to be close, because several workers may add the paths in another order
    // and round differently. The single path values below must be identical, so a path's draws may
    // not depend on which worker runs it.
    EXPECT_NEAR(price(many, kEuropean, r).at("OPT"), result.at("OPT"), 1e-12 * 9.95);
    EXPECT_EQ(many.pathValues().at("OPT"), values);
}

TEST(ScriptPricer, DailyGridFromTheValuationDate) {
    // With 8 paths and a fixed stream the numbers are compared to 1e-12, not statistically. The
    // first two cases share one script, and only the daily switch moves the value from 0.445 to
    // 0.878, because the two ways of stepping use the normals differently.
    struct Case {
        const char* daily;
        std::map<Date, std::string> events;
        std::uint32_t paths;
        double expected;
    } cases[] = {
        // Event stepping, by hand on each path's first three normals z: W(10d) = sqrt(10/365) z0, then
        // W(5d) on the bridge, W(10d) / 2 + sqrt(5/365 / 2) z2 (z1 belongs to the event of today).
        {nullptr,
         {{V, "A = SPOT()"}, {plus(5), "B = SPOT()"}, {plus(10), "OPT PAYS MAX((A + B + SPOT()) / 3 - 100, 0)"}},
         8,
         0.44544424755872214},
        {"1",
         {{V, "A = SPOT()"}, {plus(5), "B = SPOT()"}, {plus(10), "OPT PAYS MAX((A + B + SPOT()) / 3 - 100, 0)"}},
         8,
         0.877688253804655},
        {"1", {{plus(5), "A = SPOT()"}, {plus(10), "OPT PAYS MAX(SPOT() - A, 0)"}}, 8, 0.757391214988183},
    };
    for (const Case& c : cases) {
        // A null entry removes the variable and so selects event stepping. The guard sits inside
        // the loop so that no case inherits the setting of the one before.
        ScopedEnv daily("KEZ_BS_DAILY_STEPS", c.daily);
        ScriptPricer pricer;
        RunSetup r;
        r.paths = c.paths;
        EXPECT_NEAR(price(pricer, c.events, r).at("OPT"), c.expected, 1e-12) << c.expected;
    }
}

TEST(ScriptPricer, LargeRunsAgreeWithClosedForms) {
    struct Case {
        const char* daily;
        std::int32_t model;
        double vol;
        std::uint32_t paths;
        std::map<Date, std::string> events;
        double expected;
    };
    std::map<Date, std::string> barrier;
    // A down-and-out call watched on each of the 365 days. KO is assigned only when the barrier is
    // hit, so the payoff test relies on script variables starting at zero.
    for (int d = 1; d <= 365; ++d)
        barrier[plus(d)] = "IF SPOT() <= 95 THEN KO = 1 ENDIF";
    // Replaces the entry the loop made for the last day. The knock-out check comes before the
    // payment, so a path at or below 95 on that day pays nothing.
    barrier[plus(365)] = "IF SPOT() <= 95 THEN KO = 1 ENDIF\nIF KO = 0 THEN OPT PAYS MAX(SPOT() - 100, 0) ENDIF";
    // The first value is the Black-Scholes call: 100 * exp(-0.02) * N(0.25) - 100 * exp(-0.05) *
    // N(0.05) = 9.2270. Daily stepping must reach the same price, since the payoff looks only at
    // the final spot.
    const Case cases[] = {
        {nullptr, 1, 0.2, 200000, kEuropean, 9.22700550815406},
        {"1", 1, 0.2, 200000, kEuropean, 9.22700550815406},
        {nullptr, 2, 20.0, 200000, kEuropean, 9.23996935865379},
        {"1", 1, 0.2, 100000, barrier, 5.2976},
    };
    for (const Case& c : cases) {
        ScopedEnv daily("KEZ_BS_DAILY_STEPS", c.daily);
        ScopedEnv threads("KEZ_NUM_THREADS", "4");
        ScriptPricer pricer;
        RunSetup r;
        r.model = c.model;
        r.vol = c.vol;
        r.paths = c.paths;
        r.mode = 2;
        const double value = price(pricer, c.events, r).at("OPT");
        const auto& paths = pricer.pathValues().at("OPT");
        ASSERT_EQ(paths.size(), c.paths);
        // The band comes from the run's own paths and so narrows as the path count grows. This
        // works because pathValues() is already discounted, like the price.
        EXPECT_NEAR(value, c.expected, 3 * standardError(paths)) << c.model << " " << c.expected;
    }
}

TEST(ScriptPricer, FuzzyDigitalAndItsDelta) {
    ScopedEnv daily("KEZ_BS_DAILY_STEPS", nullptr);
    ScopedEnv threads("KEZ_NUM_THREADS", "4");
    // A sharp digital would be worth 0.951229 * N(0.05) = 0.49458; the smoothed condition moves
    // the reference slightly, to 0.49460.
    const std::map<Date, std::string> digital = {{plus(365), "IF SPOT() > 100; 2 THEN OPT PAYS 1 ENDIF"}};
    RunSetup r;
    r.compile = false;
    r.fuzzy = true;
    r.paths = 200000;
    r.mode = 2;
    ScriptPricer pricer;
    const double value = price(pricer, digital, r).at("OPT");
    EXPECT_NEAR(value, 0.494604759127623, 3 * standardError(pricer.pathValues().at("OPT")));
    r.spot = 101;
    const double up = price(pricer, digital, r).at("OPT");
    // Copied, not referenced, because the next run on the same pricer replaces the stored paths.
    // The down run is the last one, so a reference is enough there.
    const auto upPaths = pricer.pathValues().at("OPT");
    r.spot = 99;
    const double down = price(pricer, digital, r).at("OPT");
    const auto& downPaths = pricer.pathValues().at("OPT");
    // Both bumped runs use the same draws, so path i can be compared with path i and most of the
    // noise cancels. The error of these differences is what bounds the central difference; the
    // errors of the two separate prices would give a much looser band.
    std::vector<double> differences(upPaths.size());
    for (std::size_t i = 0; i < upPaths.size(); ++i)
        differences[i] = (upPaths[i] - downPaths[i]) / 2;
    EXPECT_NEAR((up - down) / 2, 0.0189426261477238, 3 * standardError(differences));
}

// The payoff has no randomness, so each path is worth exp(-0.05 * 365 / 365) = 0.951229 and
// rounding is the only source of error. It isolates discounting and averaging in both run modes.
TEST(ScriptPricer, ConstantPaymentInBothRunModes) {
    const std::map<Date, std::string> unit = {{plus(365), "OPT PAYS 1"}};
    for (std::int32_t mode : {1, 2}) {
        ScriptPricer pricer;
        RunSetup r;
        r.mode = mode;
        r.paths = 100;
        EXPECT_NEAR(price(pricer, unit, r).at("OPT"), 0.951229424500714, 1e-14) << mode;
    }
}

TEST(ScriptPricer, WorkerCountsAndRanges) {
    {
        ScopedEnv threads("KEZ_NUM_THREADS", "8");
        // An explicit setting of 8 is followed even though there are only 5 paths, so some workers
        // get nothing to do.
        ASSERT_EQ(ScriptPricer::workerCount(5, 8), 8u);
        const auto ranges = ScriptPricer::workerRanges(5, 8);
        // Five paths over eight workers: the first five take one each and the last three get empty
        // ranges. Ranges are half-open, and each must begin where the previous one ended, so no
        // path is skipped or run twice.
        const std::uint64_t lengths[] = {1, 1, 1, 1, 1, 0, 0, 0};
        std::uint64_t next = 0;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(ranges[i].first, next);
            EXPECT_EQ(ranges[i].second - ranges[i].first, lengths[i]);
            next = ranges[i].second;
        }
        ScriptPricer one, many;
        RunSetup r;
        r.paths = 5;
        price(one, kEuropean, r);
        r.mode = 2;
        price(many, kEuropean, r);
        // Workers with empty ranges must not disturb the stored paths.
        EXPECT_EQ(one.pathValues().at("OPT"), many.pathValues().at("OPT"));
    }
    {
        // Without the variable, the count follows from the two arguments: small runs stay on one
        // worker, the step to two lies between 24 and 26 paths, and a second argument of 0 still
        // gives one worker.
        ScopedEnv threads("KEZ_NUM_THREADS", nullptr);
        EXPECT_EQ(ScriptPricer::workerCount(24, 8), 1u);
        EXPECT_EQ(ScriptPricer::workerCount(26, 8), 2u);
        EXPECT_EQ(ScriptPricer::workerCount(1000, 8), 4u);
        EXPECT_EQ(ScriptPricer::workerCount(1000, 0), 1u);
    }
    // Values out of range or without digits are ignored, giving the same 4 workers as when the
    // variable is unset.
    for (const char* text : {"0", "65", "abc"}) {
        ScopedEnv threads("KEZ_NUM_THREADS", text);
        EXPECT_EQ(ScriptPricer::workerCount(1000, 8), 4u) << text;
    }
    // Leading digits are enough: "3x" is read as 3.
    ScopedEnv threads("KEZ_NUM_THREADS", "3x");
    EXPECT_EQ(ScriptPricer::workerCount(1000, 8), 3u);
}

namespace kez_script_pricer_test {

// A Black-Scholes model whose third clone fails on its first path.
class FailingModel : public SimpleBlackScholes<double> {
public:
    FailingModel(std::atomic<int>& clones, bool fails)
        : SimpleBlackScholes<double>(V, 100, 0.2, 0.05, 0.02, 0.05, 365), m_clones(clones), m_fails(fails) {}
    std::unique_ptr<Model<double>> clone() const override {
        // The prototype passes false itself, and the atomic increment returns a different number
        // to each clone, so exactly one clone sees 3 whichever thread makes it.
        return std::make_unique<FailingModel>(m_clones, ++m_clones == 3);
    }
    void generatePath(const std::vector<double>& normals, std::vector<double>& spots, std::vector<double>& discounts,
                      ReportWriter& writer) override {
        if (m_fails)
            throw std::runtime_error("worker failure");
        SimpleBlackScholes<double>::generatePath(normals, spots, discounts, writer);
    }

private:
    // A reference, so that all clones count in the test's one counter, which must outlive them.
    std::atomic<int>& m_clones;
    bool m_fails;
};

} // namespace

// An exception that leaves a thread function ends the process, so a worker's error has to be
// carried to the calling side and thrown there with its message intact.
TEST(ScriptPricer, WorkerFailureReachesTheCallerAfterTheJoin) {
    ScriptProduct product;
    // The order matters: events are set, then prepared, then compiled. The compiled mode below
    // needs the last step, and sums takes its length from the variable names.
    product.setEvents(kEuropean);
    product.prepare(false, false);
    product.compile();
    std::atomic<int> clones{0};
    FailingModel prototype(clones, false);
    std::map<Date, double> fixings;
    // The inputs point at the events and fixings, so both must live until runWorkers returns. The
    // 40 paths give each of the 4 workers something to run.
    ScriptRunInputs in{V,     100,   0.2,   0.05, 0.02,          1,        &kEuropean, 40, 0, false, 0.0,
                       false, true,  6,     {},   "trace",       "",       0.05,       &fixings, 365, "Pseudo", true};
    EvaluationMode mode;
    mode.kind = EvaluationMode::Compiled;
    std::vector<double> sums(product.variableNames.size(), 0.0);
    std::map<std::string, std::vector<double>> paths;
    // EXPECT_THROW checks only the type, so the inner handler checks the text and then throws
    // again to let the outer check see it.
    EXPECT_THROW(
        {
            try {
                ScriptPricer::runWorkers(in, product, prototype, mode, 4, sums, &paths, nullptr);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "worker failure");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(clones.load(), 4); // every worker ran
}

TEST(ScriptPricer, BadInputs) {
    ScriptPricer pricer;
    // One good run fills the path values. The copy taken next is compared after all the refused
    // runs, which must leave the last good result as it was.
    price(pricer, kEuropean, RunSetup());
    const auto before = pricer.pathValues();
    // Returns the exception text; an empty string means that nothing was thrown.
    auto message = [&](const std::map<Date, std::string>& events, const RunSetup& r) -> std::string {
        try {
            price(pricer, events, r);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    RunSetup unknown;
    unknown.model = 7;
    EXPECT_EQ(message(kEuropean, unknown), "Unknown model type!");
    RunSetup heston;
    heston.model = 3;
    // Four values instead of five, so the size check answers.
    heston.params = {1, 0.04, 0.3, -0.5};
    EXPECT_EQ(message(kEuropean, heston), "Heston Parameter size should be 5!");
    // Now the size is right, and the fourth value lies just above 1, so the check on the values
    // answers instead.
    heston.params = {1, 0.04, 0.3, 1.0000001, 0.2};
    EXPECT_THROW(price(pricer, kEuropean, heston), std::invalid_argument);
    EXPECT_EQ(message(kEuropean, heston), "One or more of the Heston Parameters are incorrectly defined.");
    RunSetup dupire;
    dupire.model = 4;
    dupire.params = {0, 0, 0, 0, 0};
    EXPECT_EQ(message(kEuropean, dupire), "Dupire Parameter size should be 6!");
    std::map<Date, std::string> many;
    // One date more than the limit of 1098, to test the bound exactly.
    for (int d = 1; d <= 1099; ++d)
        many[plus(d)] = "X = 1";
    EXPECT_EQ(message(many, RunSetup()), "The supported maxium oberservation days is 1098!");
    RunSetup none;
    none.paths = 0;
    EXPECT_THROW(price(pricer, kEuropean, none), std::invalid_argument);
    EXPECT_EQ(message(kEuropean, none), "Number of paths must be positive");
    // Only some message is required for a script that does not parse; its wording is left open.
    EXPECT_FALSE(message({{plus(10), "OPT PAYS MAX(SPOT() - , 0)"}}, RunSetup()).empty());
    EXPECT_EQ(pricer.pathValues(), before);

    for (int field = 0; field < 2; ++field) {
        // NaN inputs are priced, not refused, and must show in the result even though a payment of
        // 1 does not depend on the spot. These runs store new paths, so they come after the
        // comparison above.
        RunSetup nan;
        (field ? nan.vol : nan.spot) = std::nan("");
        EXPECT_TRUE(std::isnan(price(pricer, {{plus(365), "OPT PAYS 1"}}, nan).at("OPT"))) << field;
    }
}

TEST(ScriptPricer, EveryModelHandlesEventsAroundTheValuationDate) {
    ScopedEnv daily("KEZ_BS_DAILY_STEPS", "1");
    const std::vector<double> heston = {1.5, 0.04, 0.3, -0.6, 0.2};
    const std::vector<double> dupire = {0.01, 0.0, 0.05, 0.0, 0.0, 0.2};
    // The first event lies in the past, today, tomorrow, within the year or beyond it. The second
    // is always 10 days after the later of that day and today: -20 leads to day 10, and 400 to day
    // 410.
    for (int first : {-20, 0, 1, 30, 400}) {
        for (std::int32_t model = 1; model <= 4; ++model) {
            std::map<Date, std::string> events = {{plus(first), "A = SPOT()"},
                                                  {plus(std::max(first, 0) + 10), "OPT PAYS SPOT() - A"}};
            RunSetup r;
            r.model = model;
            r.vol = model == 2 ? 20.0 : 0.2;
            r.params = model == 3 ? heston : dupire;
            r.paths = 50;
            r.fixings = {{plus(-20), 97.0}};
            ScriptPricer pricer;
            const double value = price(pricer, events, r).at("OPT");
            EXPECT_TRUE(std::isfinite(value)) << first << " " << model;
            // A is known in advance for two cases only: a past date takes its fixing of 97, and
            // today takes the spot of 100.
            const auto& a = pricer.pathValues().at("A");
            if (first < 0) {
                EXPECT_EQ(a.front(), 97.0);
            } else if (first == 0) {
                EXPECT_EQ(a.front(), 100.0);
            }
        }
    }
}

TEST(ScriptReport, SectionsAndFile) {
    TempWorkDir work;
    ScopedEnv daily("KEZ_BS_DAILY_STEPS", nullptr);
    RunSetup r;
    r.paths = 10;
    r.logLevel = 0;
    // Neither "a" nor "b" exists yet, so the run has to create the nested folders.
    r.directory = (work.path() / "a" / "b").string();
    ScriptPricer pricer;
    price(pricer, {{plus(5), "A = SPOT()"}, {plus(10), "OPT PAYS MAX(SPOT() - 100, 0)"}}, r);
    const std::string text = readFile(work.path() / "a" / "b" / "trace_vadovaz.md");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("- Yes 路径数量: 10 (符合配置)"), std::string::npos);
    EXPECT_NE(text.find("# 结构化衍生品蒙特卡洛估值报告 (Monte-Carlo Pricing Report)"), std::string::npos);
    // Every table row has as many cells as its header.
    std::istringstream lines(text);
    // Holds the number of pipes in the current table's header, with 0 meaning outside a table. Any
    // line that does not start with a pipe ends the table and resets it.
    std::size_t cells = 0;
    int statisticsRows = 0, varRows = 0;
    bool inStatistics = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '|') {
            cells = 0;
            inStatistics = false;
            continue;
        }
        const std::size_t count = std::count(line.begin(), line.end(), '|') -
                                  2 * (std::count(line.begin(), line.end(), '\\') ? 0 : 0);
        if (cells == 0) {
            cells = count;
            inStatistics = line.rfind("|Ave|", 0) == 0;
        } else {
            EXPECT_EQ(count, cells) << line;
            // The separator row under the header is not a data row.
            if (inStatistics && line.rfind("|--", 0) != 0)
                ++statisticsRows;
        }
        // Counts dashes in the header line of the variable table, where each sampled column
        // carries one.
        if (line.rfind("|Date| ", 0) == 0)
            varRows = static_cast<int>(std::count(line.begin(), line.end(), '-'));
    }
    EXPECT_EQ(statisticsRows, 10);
    EXPECT_EQ(varRows, 3 * 2); // A and OPT, three sampled rows each
}

TEST(ScriptReport, CountsDatesAndTemplate) {
    TempWorkDir work;
    ScriptProduct product;
    // With the start at serial 45292, the last event at 45322 is day 30, so the price path has 31
    // entries, day 0 included.
    const std::map<Date, std::string> events = {{Date(45300), "A = 2 * SPOT()"}, {Date(45322), "OPT PAYS A"}};
    product.setEvents(events);
    product.prepare(false, false);
    ScriptingReporter reporter;
    reporter.begin(1, Date(45292), 100, 0.2, 0.05, 0.02, 10, product, events, {"A", "OPT"}, "t",
                   work.path().string());
    EXPECT_EQ(reporter.data().pricePathLength, 31);
    EXPECT_EQ(reporter.data().pricePathRows, 10);
    EXPECT_EQ(reporter.data().eventSpotRows, 10);
    EXPECT_EQ(reporter.data().variableRows, 3);
    EXPECT_EQ(ScriptingReporter::formatDate(45292), "2024/1/1");
    // The asterisk is escaped so that Markdown shows it as a multiplication sign and does not
    // start emphasis.
    EXPECT_NE(reporter.sections().at("event_script").find("|A = 2 \\* SPOT()|"), std::string::npos);
    reporter.setResults({"A", "OPT"}, {1.0, 12.3456});
    // The template is looked up by name in the current directory, so it must be there before
    // writeReport. The temporary stream closes at the end of the statement, which flushes the
    // text. The lines cover a known section, an unknown one that is dropped, and a marker in the
    // middle of a line that stays as plain text.
    std::ofstream("scripting_report_template.md") << "head\n%placeholder% description\n%placeholder% nothing\n"
                                                    "tail %placeholder%\n%placeholder% executive_summary\n";
    reporter.writeReport();
    const std::string text = readFile(reporter.outputPath());
    EXPECT_EQ(text.rfind("head\nModel:BlackSchole\n", 0), 0u) << text;
    EXPECT_NE(text.find("tail %placeholder%\n"), std::string::npos);
    EXPECT_NE(text.find("- **估值结果**: **¥12.35**"), std::string::npos);
    EXPECT_EQ(text.find("nothing"), std::string::npos);
    const std::string days = reporter.sections().at("price_path");
    EXPECT_NE(days.find("0, 1, 2"), std::string::npos);
    EXPECT_NE(days.find(", 30\n"), std::string::npos);
}

TEST(ScriptReport, UncreatableDirectoryWarnsAndPrices) {
    TempWorkDir work;
    // A regular file stands where a folder is needed, so "blocker/sub" cannot be created. The run
    // should warn on the error stream and still return its price.
    std::ofstream("blocker") << "x";
    RunSetup r;
    r.paths = 10;
    r.logLevel = 0;
    r.directory = (work.path() / "blocker" / "sub").string();
    ScriptPricer pricer;
    testing::internal::CaptureStderr();
    const double value = price(pricer, {{plus(365), "OPT PAYS 1"}}, r).at("OPT");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(value, 0.951229424500714, 1e-14);
    EXPECT_NE(err.find("Error opening output file: "), std::string::npos);
}

// The pricing report "<directory>/<traceName>_vadovaz.md": a link planted under that name is replaced,
// and a trace name that could leave the folder is refused naming the argument, before anything runs.
TEST(ScriptReport, PlantedLinkReplacedAndHostileTraceNamesRefused) {
    TempWorkDir work;
    namespace fs = std::filesystem;
    fs::create_directories(work.path() / "out");
    std::ofstream(work.path() / "outside.md") << "keep";
    fs::create_symlink(work.path() / "outside.md", work.path() / "out" / "trace_vadovaz.md");
    RunSetup r;
    r.paths = 10;
    r.logLevel = 0;
    r.directory = (work.path() / "out").string();
    ScriptPricer pricer;
    price(pricer, kEuropean, r);
    // Writing through the link would have changed this file, so its old content shows that the
    // link itself was replaced.
    EXPECT_EQ(readFile(work.path() / "outside.md"), "keep");
    EXPECT_FALSE(fs::is_symlink(work.path() / "out" / "trace_vadovaz.md"));
    EXPECT_NE(readFile(work.path() / "out" / "trace_vadovaz.md").find("(Monte-Carlo Pricing Report)"),
              std::string::npos);
    // Exactly one entry also rules out a temporary file left beside the report.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path() / "out"), fs::directory_iterator()), 1);

    for (const std::string name : {"../esc", "sub/../../up", "/abs/x", "a\\b", "new\nline", "C:x"}) {
        // Both log levels are tried, because the refusal must not depend on whether a report is
        // wanted.
        for (const std::int32_t level : {0, 6}) {
            try {
                // Calls Price directly, since the price() helper always passes "trace".
                pricer.Price(V, 100, 0.2, 0.05, 0.02, 1, kEuropean, 10, 0, false, 0.0, false, true, 1, level, {},
                             name, r.directory, 0.05, {}, 365, "Pseudo");
                ADD_FAILURE() << "taken: " << name;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()).rfind("ScriptPricer.Price: traceName must be a plain file-name part",
                                                      0),
                          0u)
                    << e.what();
            }
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path() / "out"), fs::directory_iterator()), 1);
    // Only "out" and "outside.md" remain, so no refused name created anything next to them.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2);
}

TEST(ScriptReport, PathStatistics) {
    // The mean is 14 / 5 = 2.8 and the median of 1, 1, 3, 4, 5 is 3. The variance divides by n,
    // not n - 1: 12.8 / 5 = 2.56.
    const auto s = pathStatistics({3, 1, 4, 1, 5});
    const double expected[] = {2.8, 3, std::sqrt(2.56), 2.56, 5, 1, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(s[i], expected[i], 1e-14) << i;
}
