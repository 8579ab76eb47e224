/*
 * Loads structured product definitions from YAML and JSON, from sample data and from files written
 * into a scratch folder, and compares the resulting PackageConfig or the error text. The tests
 * follow a load from the choice of format through the refusals, field lists and defaults to the
 * selection of a package by name. Others build a definition from lists, or set KEZ_PATH to see
 * which configuration roots result and how far includes may reach under them. The last group
 * computes its expected value with yaml-cpp from the whole text, so the loader is held to the same
 * choice of package.
 */
#include "DefinitionTestFiles.hpp"
#include "support/SourceDir.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "kez/structured/StructuredProductConfigRoots.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace definition_loader_test {

using definition_test_files::OpenWatch;
using definition_test_files::ScratchFolder;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Gives "" when the product loads and the message of the std::runtime_error otherwise; other kinds
// of exception pass through and fail the test.
std::string loadError(const std::string& product, const std::string& path) {
    try {
        kez::StructuredDerivativeProductDef definition(product, path);
        return std::string();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// With start position 0, rfind can match only at the beginning and does not search the rest of the
// text.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(DefinitionSamplesTest, YamlSampleWithIncludedSchedules) {
    const std::string path = kez_test::sourcePath("data/structured_products/snowball.yaml");
    const kez::StructuredDerivativeProductDef definition("snowballnote", path);
    const kez::PackageConfig& c = definition.getConfig();
    EXPECT_EQ(definition.getName(), "snowballnote");
    EXPECT_EQ(c.m_name, "snowballnote");
    EXPECT_EQ(definition.getConfigPath(), path);
    EXPECT_EQ(c.m_buySellField, "BuySell");
    EXPECT_EQ(c.m_dateFields, Names({"LockEndDate"}));
    EXPECT_EQ(c.m_strikeFields, Names({"InitialPrice"}));
    EXPECT_EQ(c.m_koBarrierFields, Names({"KnockOutBarrier"}));
    EXPECT_EQ(c.m_calendarFields, Names({"Calendar"}));
    EXPECT_EQ(c.m_basis, "Act365Fixed");
    EXPECT_TRUE(c.m_varConfig.m_enabled);
    EXPECT_EQ(c.m_varConfig.m_defaultHorizons, Names({"1D", "10D"}));
    EXPECT_FALSE(c.m_pfeConfig.m_enabled);
    EXPECT_EQ(c.m_pricingConfig.m_numSimulation, 20000);
    EXPECT_EQ(c.m_pricingConfig.m_randomSource, "Pseudo");
    EXPECT_EQ(c.m_pricingConfig.m_seed, 7u);
    EXPECT_DOUBLE_EQ(c.m_pricingConfig.m_fuzzyEpsilon, 0.001);
    // ASSERT rather than EXPECT, because the lines below index into the vector and a shorter one
    // would be read past its end.
    ASSERT_EQ(c.m_schedules.size(), 2u);
    EXPECT_EQ(c.m_schedules[0].m_name, "KnockOutDates");
    // The knock-out is observed from the end of the lock-up, never on the trade date.
    EXPECT_EQ(c.m_schedules[0].m_start, "@LockEndDate");
    EXPECT_EQ(c.m_schedules[0].m_frequency, "Monthly");
    EXPECT_EQ(c.m_schedules[0].m_dateAdjuster, "ModifiedFollowing");
    EXPECT_EQ(c.m_schedules[1].m_name, "KnockInDates");
    EXPECT_EQ(c.m_schedules[1].m_frequency, "Daily");
    // The payoff is a sequence of pairs, event name first and script second, and its order is part
    // of what is checked.
    ASSERT_EQ(c.m_payoff.size(), 5u);
    EXPECT_EQ(c.m_payoff[0].first, "StartDate");
    EXPECT_EQ(c.m_payoff[2].first, "KnockOutDates");
    EXPECT_EQ(c.m_payoff[3].first, "ExpiryDate");
    EXPECT_NE(c.m_payoff[3].second.find("ELSE OPT PAYS"), std::string::npos);
    // The VaR it turns on has its horizon script.
    EXPECT_EQ(c.m_payoff[4].first, "VarObservationDate");
    EXPECT_NE(c.m_payoff[4].second.find("VAR_VALUE = Notional"), std::string::npos);
}

// The JSON counterpart of the sample above. Its field names and schedule settings differ from the
// YAML sample's, so values left at a common default would not satisfy both tests.
TEST(DefinitionSamplesTest, JsonSampleWithIncludedPricing) {
    const kez::StructuredDerivativeProductDef definition(
        "SharkFin", kez_test::sourcePath("data/structured_products/sharkfin.json"));
    const kez::PackageConfig& c = definition.getConfig();
    EXPECT_EQ(c.m_buySellField, "Side");
    EXPECT_EQ(c.m_barrierFields, Names({"UpperBarrier"}));
    EXPECT_EQ(c.m_pricingConfig.m_numSimulation, 50000);
    EXPECT_EQ(c.m_pricingConfig.m_seed, 11u);
    EXPECT_FALSE(c.m_pricingConfig.m_compile);
    ASSERT_EQ(c.m_schedules.size(), 1u);
    EXPECT_EQ(c.m_schedules[0].m_frequency, "Weekly");
    EXPECT_EQ(c.m_schedules[0].m_dateAdjuster, "Actual");
    EXPECT_TRUE(c.m_schedules[0].m_endStub);
    EXPECT_FALSE(c.m_schedules[0].m_longStub);
    ASSERT_EQ(c.m_payoff.size(), 2u);
    EXPECT_EQ(c.m_payoff[0].first, "Fixings");
    EXPECT_FALSE(c.m_varConfig.m_enabled);
}

TEST(DefinitionLoaderTest, PackageNamesYamlIgnoresCaseJsonDoesNot) {
    ScratchFolder folder;
    // "myprod" matches both MyProd and MYPROD when case is ignored; the differing basis values A
    // and B tell which one was taken.
    const std::string yaml = folder.write("d.yaml", "packages:\n  - name: Other\n  - name: MyProd\n    structure: {basis: A}\n"
                                                    "  - name: MYPROD\n    structure: {basis: B}\n");
    const kez::StructuredDerivativeProductDef first("myprod", yaml);
    EXPECT_EQ(first.getConfig().m_basis, "A"); // the first of two equal names
    // The definition keeps the name as the caller spelled it, not the file's "MyProd".
    EXPECT_EQ(first.getConfig().m_name, "myprod");
    const std::string json = folder.write("d.json", "{\"packages\": [{\"name\": \"MyProd\"}]}");
    EXPECT_EQ(loadError("myprod", json), "Product ID not found in config: myprod");
    EXPECT_EQ(loadError("x", yaml), "Product ID not found in config: x");
}

TEST(DefinitionLoaderTest, FormatFromExtensionElseFromText) {
    ScratchFolder folder;
    const std::string yamlText = "packages:\n  - name: P\n    structure: {basis: Y}\n";
    // The leading line breaks, blanks and tab mean that a decision made from the text has to look
    // past white space to find the brace.
    const std::string jsonText = "\n\n \t{\"packages\": [{\"name\": \"P\", \"structure\": {\"basis\": \"J\"}}]}";
    // The rows point at the two texts above, which therefore have to outlive the loop. Extensions
    // count in any case. In "v1.2/product" the dot belongs to the folder, so the file has no
    // extension and its text decides.
    struct Row {
        const char* file;
        const std::string* text;
        const char* basis;
    } rows[] = {{"a.YML", &yamlText, "Y"},       {"a.Yaml", &yamlText, "Y"},       {"a.txt", &yamlText, "Y"},
                {"plain", &jsonText, "J"},       {"plain2", &yamlText, "Y"},       {"a.JSON", &jsonText, "J"},
                {"v1.2/product", &jsonText, "J"}, {"v1.2/product2", &yamlText, "Y"}};
    for (const Row& row : rows) {
        const kez::StructuredDerivativeProductDef definition("P", folder.write(row.file, *row.text));
        EXPECT_EQ(definition.getConfig().m_basis, row.basis) << row.file;
    }
    // Blanks and line breaks only: not empty, read as YAML.
    EXPECT_TRUE(startsWith(loadError("P", folder.write("blank", " \n\n\t \n")), "YAML config must be a map"));
    // Tabs indent as two spaces.
    const kez::StructuredDerivativeProductDef tabs(
        "P", folder.write("tabs.yaml", "packages:\n\t- name: P\n\t  structure:\n\t\t  strikes:\n\t\t\t- K1\n"));
    // With two columns per tab, the name and "structure" both start at column 4, while "strikes"
    // and its list dash both start at column 6, which YAML allows for a list under a key. YAML
    // itself forbids tabs as indentation, so they have to be replaced before parsing.
    EXPECT_EQ(tabs.getConfig().m_strikeFields, Names({"K1"}));
}

// The refusals come in the order in which a load can fail: no such file, not a file, empty, not a
// map, no package list. Each message ends with the path as it was given, so an empty path leaves
// nothing after the colon.
TEST(DefinitionLoaderTest, FileAndStructureRefusals) {
    ScratchFolder folder;
    const std::string missing = folder.at("none.yaml");
    EXPECT_EQ(loadError("P", missing), "Config file does not exist: " + missing);
    EXPECT_EQ(loadError("P", ""), "Config file does not exist: ");
    fs::create_directories(folder.path() / "dir.yaml");
    EXPECT_EQ(loadError("P", folder.at("dir.yaml")), "Config path is not a file: " + folder.at("dir.yaml"));
    const std::string empty = folder.write("empty.yaml", "");
    EXPECT_EQ(loadError("P", empty), "Config file is empty: " + empty);
    const std::string list = folder.write("list.yaml", "- a\n- b\n");
    EXPECT_EQ(loadError("P", list), "YAML config must be a map: " + list);
    // "other" does hold a list, so finding some list in the file is not enough; it must be the
    // value of "packages".
    const std::string noPackages = folder.write("np.yaml", "packages: 3\nother: [1]\n");
    EXPECT_EQ(loadError("P", noPackages), "YAML config must contain a 'packages' array: " + noPackages);
    // The readers' own errors carry the file's path.
    const std::string badYaml = folder.write("bad.yaml", "packages: [\n  - {a: \n");
    // The wording before or after the path belongs to the parser, so the test looks for the path
    // anywhere in the message.
    const std::string yamlError = loadError("P", badYaml);
    EXPECT_NE(yamlError.find(badYaml), std::string::npos) << yamlError;
    const std::string badJson = folder.write("bad.json", "{\"packages\": [}");
    const std::string jsonError = loadError("P", badJson);
    EXPECT_NE(jsonError.find(badJson), std::string::npos) << jsonError;
    // The script of ExpiryDate is a map instead of text, an error found after parsing, and it too
    // has to name the file.
    const std::string mapScript = folder.write("script.yaml", "packages:\n- name: P\n  payoff: {ExpiryDate: {a: 1}}\n");
    EXPECT_NE(loadError("P", mapScript).find(mapScript), std::string::npos);
}

TEST(DefinitionLoaderTest, JsonNestingIsBoundedBeforeParsing) {
    ScratchFolder folder;
    // A parser that recurses once per bracket could exhaust the stack on 100000 levels, so the
    // depth has to be counted on the raw text beforehand.
    const std::string deep = folder.write("deep.json", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_EQ(loadError("P", deep), "Config nesting deeper than 256 levels: " + deep);
    // Brackets inside strings are text.
    const std::string text = folder.write("text.json", "{\"packages\": [{\"name\": \"P\", \"x\": \"" +
                                                          std::string(1000, '[') + "\"}]}");
    // The 1000 brackets are far more than 256, so a count that took no notice of quotes would
    // refuse this valid file.
    EXPECT_EQ(loadError("P", text), "");
    // Deep YAML hits yaml-cpp's own depth guard, an error naming the file.
    const std::string deepYaml = folder.write("deep.yaml", "a: " + std::string(100000, '['));
    EXPECT_NE(loadError("P", deepYaml).find(deepYaml), std::string::npos);
}

TEST(DefinitionLoaderTest, FieldListsFromFiles) {
    ScratchFolder folder;
    // The YAML list drops the empty item and the nested list without an error and keeps the order
    // of the rest, which leaves K1 and K2.
    const std::string yaml = folder.write("f.yaml", "packages:\n- name: P\n  structure:\n    strikes:\n"
                                                    "      - K1 # first strike\n      - ''\n      - [nested]\n      - K2\n"
                                                    "    ko_barriers: [1KO]\n    var_config:\n      default_horizons: [1D, '']\n");
    const kez::StructuredDerivativeProductDef definition("P", yaml);
    const kez::PackageConfig& c = definition.getConfig();
    EXPECT_EQ(c.m_strikeFields, Names({"K1", "K2"}));
    EXPECT_EQ(c.m_koBarrierFields, Names({"1KO"})); // not checked
    EXPECT_FALSE(c.m_varConfig.m_enabled);         // horizons without "enabled"
    EXPECT_EQ(c.m_varConfig.m_defaultHorizons, Names({"1D"}));
    // The same name that passed as a knock-out barrier above is refused in the plain barrier list.
    const std::string barrier = folder.write("b.yaml", "packages:\n- name: P\n  structure:\n    barriers: [1KO]\n");
    EXPECT_TRUE(startsWith(loadError("P", barrier), "Invalid barrier field name '1KO': must start with a letter"));
    // In JSON an empty item is kept, and then refused.
    const std::string json = folder.write("e.json", "{\"packages\": [{\"name\": \"P\", \"structure\": {\"strikes\": [\"K1\", \"\"]}}]}");
    EXPECT_TRUE(startsWith(loadError("P", json), "Invalid strike field name '': must"));
}

// A package without a "structure" leaves the buy/sell field and basis empty in YAML, while JSON
// fills in "BuySell" and "Act360". Bringing the two readers into line would change what existing
// definitions mean.
TEST(DefinitionLoaderTest, DefaultsWithoutStructureDifferByFormat) {
    ScratchFolder folder;
    const kez::StructuredDerivativeProductDef yaml("P", folder.write("n.yaml", "packages:\n- name: P\n"));
    EXPECT_EQ(yaml.getConfig().m_buySellField, "");
    EXPECT_EQ(yaml.getConfig().m_basis, "");
    const kez::StructuredDerivativeProductDef json("P", folder.write("n.json", "{\"packages\": [{\"name\": \"P\"}]}"));
    EXPECT_EQ(json.getConfig().m_buySellField, "BuySell");
    EXPECT_EQ(json.getConfig().m_basis, "Act360");
    EXPECT_EQ(json.getConfig().m_pricingConfig.m_numSimulation, 10000);
    // The schedule gives no frequency and no adjuster, so "Daily" and "Actual" below are the
    // defaults.
    const kez::StructuredDerivativeProductDef schedule(
        "P", folder.write("s.yaml", "packages:\n- name: P\n  schedules:\n  - {name: S, end_to_end: yes, long_stub: 1}\n"));
    ASSERT_EQ(schedule.getConfig().m_schedules.size(), 1u);
    const kez::ScheduleConfig& s = schedule.getConfig().m_schedules[0];
    EXPECT_EQ(s.m_frequency, "Daily");
    EXPECT_EQ(s.m_dateAdjuster, "Actual");
    EXPECT_TRUE(s.m_endToEnd);
    EXPECT_FALSE(s.m_longStub); // digits are no YAML boolean words
}

TEST(DefinitionLoaderTest, EveryLoadReadsTheFilesAgain) {
    ScratchFolder folder;
    const std::string path = folder.write("r.yaml", "packages:\n- !include part.yaml\n");
    folder.write("part.yaml", "name: P\n");
    OpenWatch watch;
    // The files are written before the watch begins, so writing them does not add to the counts.
    watch.watch(folder.path());
    kez::StructuredDerivativeProductDef first("P", path);
    kez::StructuredDerivativeProductDef second("P", path);
    first.loadConfig("P", path);
    // Drained before part.yaml is written again, which would otherwise count as a further open.
    const auto opens = watch.drain();
    // Two constructors and one loadConfig make three loads. Exactly 3 rules out a cache, which
    // would give fewer opens, and also a second open of the same file within one load.
    EXPECT_EQ(opens.at("r.yaml"), 3);
    EXPECT_EQ(opens.at("part.yaml"), 3);
    // A changed file is seen at the next load.
    folder.write("part.yaml", "name: Q\n");
    EXPECT_EQ(loadError("P", path), "Product ID not found in config: P");
}

TEST(DefinitionFromListsTest, BasisChecksAndPath) {
    // The lists are told apart by position alone: the third argument holds date fields, the fourth
    // strikes and the fifth barriers. The 1 after them selects the basis "Act365Fixed".
    const kez::StructuredDerivativeProductDef definition("P", -1, {}, {"K1"}, {}, {}, {}, {}, {}, {}, 1, {}, {});
    EXPECT_EQ(definition.getConfig().m_buySellField, "BuySell");
    EXPECT_EQ(definition.getConfig().m_basis, "Act365Fixed");
    EXPECT_EQ(definition.getConfig().m_strikeFields, Names({"K1"}));
    EXPECT_EQ(definition.getConfigPath(), "");
    try {
        // "if" begins with a letter, so here the refusal comes from the word itself and not from
        // its first character.
        kez::StructuredDerivativeProductDef bad("P", 0, {}, {}, {"if"}, {}, {}, {}, {}, {}, 0, {}, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(startsWith(e.what(), "Field validation failed for product 'P': Invalid barrier field name 'if': must"));
    }
    try {
        // Both the date "1d" and the strike "2k" are invalid; the message names the date, so dates
        // are checked before strikes.
        kez::StructuredDerivativeProductDef bad("P", 0, {"1d"}, {"2k"}, {}, {}, {}, {}, {}, {}, 0, {}, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(startsWith(e.what(), "Field validation failed for product 'P': Invalid date field name '1d'"));
    }
    // 99 stands for no basis, and the constructor raises kez::Error instead of falling back to a
    // default.
    EXPECT_THROW(kez::StructuredDerivativeProductDef("P", 0, {}, {}, {}, {}, {}, {}, {}, {}, 99, {}, {}), kez::Error);
    // A definition made from lists records the path of its first file load.
    ScratchFolder folder;
    const std::string path = folder.write("p.yaml", "packages:\n- name: P\n");
    // A copy is loaded because the original is const; the copy starts with the empty path checked
    // above.
    kez::StructuredDerivativeProductDef loaded = definition;
    loaded.loadConfig("P", path);
    EXPECT_EQ(loaded.getConfigPath(), path);
}

// Sets KEZ_PATH for one test and puts back what was there.
class KezPathScope {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid afterwards.
    explicit KezPathScope(const std::string& value) {
        const char* old = std::getenv("KEZ_PATH");
        if (old != nullptr) m_old = old, m_had = true;
        ::setenv("KEZ_PATH", value.c_str(), 1);
    }
    // Runs also when a failed ASSERT leaves the test early, so the setting cannot leak into later
    // tests of the same process.
    ~KezPathScope() {
        if (m_had) ::setenv("KEZ_PATH", m_old.c_str(), 1);
        else ::unsetenv("KEZ_PATH");
    }

private:
    std::string m_old;
    // Tells a variable that was unset from one set to an empty text; the first has to be removed
    // again, not set to "".
    bool m_had = false;
};

TEST(ConfigRootsTest, KezPathThenTheLibrarysFolderAndFourAncestors) {
    ScratchFolder folder;
    KezPathScope scope(folder.path().string());
    const auto roots = kez::structuredProductConfigRoots();
    const fs::path module = kez::MUtilsSystem::getModuleDirectory();
    // An empty module path would make the loop below build its expectation from nothing, so the
    // test stops here.
    ASSERT_FALSE(module.empty());
    // The library's folder and four ancestors, less any that anyone may write into: a clone under
    // the system's temporary folder has that folder among its ancestors.
    std::vector<fs::path> expected{folder.path() / "config" / "structured_products"};
    fs::path directory = module;
    // Level 0 is the library's own folder and levels 1 to 4 its ancestors. At the top of the file
    // system parent_path returns the same path, and the loop ends early instead of listing that
    // folder again.
    for (int level = 0; level < 5; ++level) {
        struct stat info {};
        // A folder that stat cannot read counts as not writable by everyone and stays in the
        // expected list.
        const bool anyoneWrites = ::stat(directory.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
        if (!anyoneWrites) expected.push_back(directory / "config" / "structured_products");
        if (directory.parent_path() == directory) break;
        directory = directory.parent_path();
    }
    // Comparing the vectors checks the order as well: the KEZ_PATH folder comes first, then the
    // nearest folder before its ancestors.
    EXPECT_EQ(roots, expected);
    ASSERT_GE(roots.size(), 2u);
    // Holds only while the library's own folder is not writable by everyone, since such a folder
    // is left out of the list.
    EXPECT_EQ(roots[1], module / "config" / "structured_products");
}

TEST(ConfigRootsTest, IncludesMayReachAcrossTheRootButNotOutOfAFilesFolder) {
    ScratchFolder folder;
    const std::string y = folder.write("config/structured_products/equity/y.yaml", "packages:\n- !include ../common/x.yaml\n");
    folder.write("config/structured_products/common/x.yaml", "name: Y\nstructure: {strikes: [K1]}\n");
    {
        // With KEZ_PATH at the scratch folder, config/structured_products is the include root. The
        // include leaves equity but ends in common, still below that root, so it is allowed.
        KezPathScope scope(folder.path().string());
        const kez::StructuredDerivativeProductDef definition("Y", y);
        EXPECT_EQ(definition.getConfig().m_strikeFields, Names({"K1"}));
    }
    {
        // The same file under no root: its own folder is the root, and the include leaves it.
        KezPathScope scope(folder.at("elsewhere"));
        EXPECT_TRUE(startsWith(loadError("Y", y), "Include path escapes the configuration root: "));
    }
}

} // namespace definition_loader_test
} // namespace

namespace {
namespace definition_loader_selection_test {

// The basis of the first package named like the product (ASCII case ignored), read by yaml-cpp from
// the whole text: the selection the loader must agree with, whichever way it reads the file.
std::string expectedBasis(const std::string& text, const std::string& product) {
    // Parses the whole text in one go, so anchors, block texts and quoting are interpreted by
    // yaml-cpp and need no handling here.
    const YAML::Node root = YAML::Load(text);
    std::string lower = product;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const YAML::Node& package : root["packages"]) {
        // Entries that are not maps, such as the 3 and ~ in one of the rows, are passed over
        // without an error.
        if (!package.IsMap() || !package["name"]) continue;
        std::string name = package["name"].as<std::string>("");
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The first match ends the search. A package that is selected needs a basis in its row, as
        // the conversion throws when there is none.
        if (name == lower) return package["structure"]["basis"].as<std::string>();
    }
    return "not found";
}

// The row holds no expected result; that is computed by expectedBasis when the test runs.
struct SelectionCase {
    const char* text;
    const char* product;
};

class PackageSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PackageSelectionTest, SameChoiceAsAWholeParse) {
    definition_test_files::ScratchFolder folder;
    const std::string path = folder.write("s.yaml", GetParam().text);
    std::string basis;
    try {
        basis = kez::StructuredDerivativeProductDef(GetParam().product, path).getConfig().m_basis;
    } catch (const std::runtime_error& e) {
        // Only the "not found" refusal is mapped to the reference's wording. Any other error keeps
        // its full text, which then fails the comparison and shows up in the output.
        basis = std::string(e.what()).rfind("Product ID not found", 0) == 0 ? "not found" : e.what();
    }
    EXPECT_EQ(basis, expectedBasis(GetParam().text, GetParam().product)) << GetParam().text;
}

// The rows are shapes that a reader splitting the text into packages could get wrong. In the
// fifth, "name: C" inside the block text of "note" is no key, so product C has basis y and not x.
// In the eighth, the structure is an alias to an anchor above "packages", which is lost if the
// package is read alone. Others put the name after the structure, repeat the key, or leave
// "packages" empty beside another list that does hold the name.
INSTANTIATE_TEST_SUITE_P(
    Rows, PackageSelectionTest,
    ::testing::Values(
        SelectionCase{"packages:\n- name: A\n  structure: {basis: a}\n- name: B\n  structure: {basis: b}\n", "b"},
        SelectionCase{"top: 1\npackages:\n  - name: \"B\"\n    structure: {basis: q}\n  - name: B\n    structure: {basis: p}\nz: [1]\n", "B"},
        SelectionCase{"packages:\n  - {name: B, structure: {basis: f}}\n  -\n    name: C\n    structure: {basis: g}\n  - 3\n  - ~\n", "c"},
        SelectionCase{"packages:\n  - {name: B, structure: {basis: f}}\n", "b"},
        SelectionCase{"packages:\n- name: B\n  note: |\n    name: C\n  structure: {basis: x}\n- name: C\n  structure: {basis: y}\n", "C"},
        SelectionCase{"packages:\n- structure: {basis: x}\n  name: B\n- name: B\n  structure: {basis: y}\n", "B"},
        SelectionCase{"packages:\n-   name: 'B'\n    structure: {basis: s}\n", "b"},
        SelectionCase{"a: &x {basis: r}\npackages:\n- name: B\n  structure: *x\n", "B"},
        SelectionCase{"packages: []\nother:\n- name: B\n", "B"},
        SelectionCase{"packages:\n- name: null\n  structure: {basis: n}\n", "null"},
        SelectionCase{"packages:\n- name: B\n  name: C\n  structure: {basis: d}\n", "B"},
        SelectionCase{"---\npackages:\n- name: B\n  structure: {basis: doc}\n", "B"},
        SelectionCase{"packages:\n- name: B\n  structure: {basis: 1}\n- name: X\n  structure: {basis: 2}\n", "x"}));

} // namespace definition_loader_selection_test
} // namespace
