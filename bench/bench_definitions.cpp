// Loading structured-product definition files: a YAML definition of about 200 lines with two
// included schedule fragments, and the last package of a definition of 1,000 packages (one pass
// over the file, as every load reads it again).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kez/structured/StructuredDerivativeProductDef.hpp"

namespace {
namespace bench_definitions {

// Indentation carries the structure: two spaces open a list item under packages, four spaces hold
// its keys. The text ends in a newline, so calls can be concatenated, and a caller can extend the
// last package by appending keys at four spaces. The index appears only in the name, which is what
// the benchmarks select by.
std::string packageText(int index) {
    const std::string name = "Product" + std::to_string(index);
    return "  - name: " + name +
           "\n"
           "    structure:\n"
           "      buy_sell_field: BuySell\n"
           "      dates: [LockEndDate]\n"
           "      strikes:\n"
           "        - InitialPrice   # fixing on the trade date\n"
           "      barriers: [KnockInBarrier]\n"
           "      ko_barriers: [KnockOutBarrier]\n"
           "      yields: [Coupon]\n"
           "      amounts: [Notional]\n"
           "      percentages: [ParticipationRate]\n"
           "      calendars: [Calendar]\n"
           "      basis: Act365Fixed\n"
           "      var_config: {enabled: true, default_horizons: [1D, 10D]}\n"
           "    pricing_config: {num_simulation: 20000, seed: 7, fuzzy_epsilon: 0.001}\n"
           "    payoff:\n"
           "      StartDate: \"ALIVE = 1 KI = 0\"\n"
           "      KnockInDates: \"IF SPOT() < KnockInBarrier THEN KI = 1 ENDIF\"\n"
           "      ExpiryDate: \"IF ALIVE = 1 AND KI = 1 THEN OPT PAYS Notional * MIN(SPOT() / InitialPrice - 1, 0) ENDIF\"\n";
}

// The definition files, written once into a folder of their own.
class Files {
public:
    // The process id in the folder name keeps benchmark processes running at the same time from
    // overwriting or deleting each other's files. The folder must exist before the first write, as
    // opening a stream does not create directories.
    Files() : m_folder(std::filesystem::temp_directory_path() / ("kez_bench_definitions_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_folder);
        write("monthly.yaml", "name: KnockOutDates\nstart: \"@StartDate\"\nend: \"@ExpiryDate\"\nfrequency: Monthly\n"
                              "calendar: Calendar\ndate_adjuster: ModifiedFollowing\n");
        write("daily.yaml", "name: KnockInDates\nstart: \"@StartDate\"\nend: \"@ExpiryDate\"\nfrequency: Daily\n");
        // Nine packages of 21 lines and a tenth with the two included schedules: about 200 lines.
        std::string small = "# A small book of snowball notes.\npackages:\n";
        for (int i = 0; i < 9; ++i) small += packageText(i);
        // The schedules key is appended at four spaces directly after package 9, so it belongs to
        // Product9 alone. The two fragments it includes by bare name were written to the same
        // folder.
        small += packageText(9) + "    schedules:\n      - !include monthly.yaml\n      - !include daily.yaml\n";
        m_small = write("small.yaml", small);
        std::string large = "packages:\n";
        for (int i = 0; i < 1000; ++i) large += packageText(i);
        m_large = write("large.yaml", large);
    }
    ~Files() {
        // The overload taking an error code reports a failed removal through its argument instead
        // of throwing a filesystem error, which would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    const std::string& small() const { return m_small; }
    const std::string& large() const { return m_large; }

private:
    // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
    // the file closed before the path is returned. Binary mode keeps line ends as plain newlines
    // on every platform.
    std::string write(const std::string& name, const std::string& text) const {
        const auto path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path m_folder;
    std::string m_small, m_large;
};

// The files are written on the first call and removed at normal program exit. References to the
// stored paths stay valid in between.
const Files& files() {
    static const Files instance;
    return instance;
}

void BM_LoadYamlDefinitionWithTwoIncludes(benchmark::State& state) {
    // Fetched ahead of the loop, so writing the files is not timed. The loop then covers opening,
    // parsing and selecting the package.
    const std::string& path = files().small();
    for (auto _ : state) {
        kez::StructuredDerivativeProductDef definition("Product9", path);
        benchmark::DoNotOptimize(definition.getConfig().m_schedules.size());
    }
}
BENCHMARK(BM_LoadYamlDefinitionWithTwoIncludes)->Unit(benchmark::kMillisecond);

void BM_SelectLastOfThousandPackages(benchmark::State& state) {
    const std::string& path = files().large();
    for (auto _ : state) {
        // Indices run from 0 to 999, so this name matches the final package in the file and the
        // other 999 come before it.
        kez::StructuredDerivativeProductDef definition("Product999", path);
        benchmark::DoNotOptimize(definition.getConfig().m_payoff.size());
    }
}
BENCHMARK(BM_SelectLastOfThousandPackages)->Unit(benchmark::kMillisecond);

} // namespace bench_definitions
} // namespace
