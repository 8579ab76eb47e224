/*
 * Exercises include expansion at two levels. Some tests call the text or JSON expander directly on
 * a string or tree and compare the result; others write definitions into a scratch folder, load
 * them through StructuredDerivativeProductDef and compare the error text that loadError hands
 * back. The second group covers cycles, paths that leave the include root, files that are not
 * regular, and the bounds on depth and size. Files have to be written before the load, since the
 * include paths are resolved on disk.
 */
#include "DefinitionTestFiles.hpp"

#include "kez/structured/DefinitionIncludes.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {
namespace definition_includes_test {

using definition_test_files::OpenWatch;
using definition_test_files::ScratchFolder;
namespace fs = std::filesystem;

// Expands a text as if it stood in <root>/main.yaml.
std::string expand(const ScratchFolder& folder, const std::string& text) {
    // The text is passed in directly, so main.yaml is only a name here and is not written. A new
    // context for each call keeps one expansion from counting towards the next.
    kez::IncludeContext context(folder.path(), folder.path() / "main.yaml");
    return kez::expandTextIncludes(text, folder.path(), context);
}

TEST(TextIncludesTest, BlockTakesTheDirectivesPlace) {
    ScratchFolder folder;
    folder.write("leg.yaml", "name: A\nstrike: 100\nbarrier: 80\n");
    // The first included line follows the dash, later ones get two spaces to line up with it, and
    // the file's last line break is dropped.
    const std::string block = "- name: A\n  strike: 100\n  barrier: 80";
    EXPECT_EQ(expand(folder, "- !include leg.yaml"), block);
    // Quoted, bare, with a trailing comment: the same include; the rest of the line goes.
    EXPECT_EQ(expand(folder, "- !include \"leg.yaml\""), block);
    // The opening and closing quotes differ on purpose: a mismatched pair is still stripped.
    EXPECT_EQ(expand(folder, "- !include 'leg.yaml\""), block);
    EXPECT_EQ(expand(folder, "- !include leg.yaml # legs"), block);
    // Indented under its line, the following text on a line of its own.
    EXPECT_EQ(expand(folder, "legs:\n  - !include leg.yaml\n  - !include leg.yaml\nnext: 1\n"),
              "legs:\n  - name: A\n    strike: 100\n    barrier: 80\n  - name: A\n    strike: 100\n    barrier: 80\n"
              "next: 1\n");
    // A tab counts two columns; a directive that is no list item takes the continuation prefix.
    EXPECT_EQ(expand(folder, "\t!include leg.yaml"), "    name: A\n    strike: 100\n    barrier: 80");
    // Text before the directive stays on its own line.
    EXPECT_EQ(expand(folder, "leg: !include leg.yaml"), "leg:\n  name: A\n  strike: 100\n  barrier: 80");
}

TEST(TextIncludesTest, LinesOfTheIncludedFile) {
    ScratchFolder folder;
    // The eight spaces before "deep" and the three on the blank line both become the two-column
    // prefix, so the fragment's own indentation does not survive.
    folder.write("frag.yaml", "\n\nname: B\n\n        deep: 1\n   \n");
    // Leading empty lines vanish, inner ones stay, a blank-only line is not empty, every later line
    // sits exactly at the continuation prefix.
    EXPECT_EQ(expand(folder, "- !include frag.yaml\n"), "- name: B\n\n  deep: 1\n  \n");
}

// A directive is inert inside a comment or a quoted scalar, and also when no path follows it; the
// text then has to come back byte for byte, trailing blank included.
TEST(TextIncludesTest, TextWithoutLiveDirectiveIsUnchanged) {
    ScratchFolder folder;
    for (const char* text : {"a: 1\nb: [2, 3]\n", "# - !include old.yaml\n", "x: 1 # !include old.yaml",
                             "x: '!include old.yaml'", "x: \"a !include old.yaml\"", "x: !include", "x: !include \n"})
        EXPECT_EQ(expand(folder, text), text) << text;
}

TEST(TextIncludesTest, RelativeToTheIncludingFileAndRepeatable) {
    ScratchFolder folder;
    // b.yaml exists both in sub and in the root, and the root's copy says "wrong", so resolving
    // the nested include against the root would show in the result. Including b.yaml twice in a
    // row is no cycle, because the first include has ended before the second begins.
    folder.write("sub/a.yaml", "- !include b.yaml\n- !include b.yaml\n");
    folder.write("sub/b.yaml", "k: v\n");
    folder.write("b.yaml", "k: wrong\n");
    EXPECT_EQ(expand(folder, "!include sub/a.yaml"), "  - k: v\n  - k: v");
}

// Loads the definition and returns the error text ("" when it loads).
std::string loadError(const std::string& path) {
    // Only std::runtime_error is turned into text; an exception of another kind leaves the
    // function and fails the test.
    try {
        kez::StructuredDerivativeProductDef definition("P", path);
        return std::string();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

TEST(TextIncludesTest, CyclesAreFoundOnCanonicalPaths) {
    ScratchFolder folder;
    // The chain is a, b, a: the definition itself counts as the first file, so its second
    // appearance is the one reported.
    const std::string a = folder.write("a.yaml", "packages:\n- !include b.yaml\n");
    folder.write("b.yaml", "!include a.yaml\n");
    const std::string canonicalA = fs::canonical(a).generic_string();
    EXPECT_EQ(loadError(a), "Circular include detected: " + canonicalA);
    // The same cycle through a symbolic link to a.
    const std::string c = folder.write("c.yaml", "packages:\n- !include d.yaml\n");
    folder.write("d.yaml", "!include link.yaml\n");
    // The link's target is relative to the folder that holds the link. The error must name c.yaml
    // and not link.yaml, which shows that paths are compared after links are resolved.
    fs::create_symlink("c.yaml", folder.path() / "link.yaml");
    EXPECT_EQ(loadError(c), "Circular include detected: " + fs::canonical(c).generic_string());
}

// The name is both the line placed under "packages:" and the label printed when the row fails.
struct MendedRow {
    const char* name;
    const char* expectedPrefix; // "" when the definition loads
};

// SetUp builds the whole tree anew for each row. pipe.yaml is a FIFO: a plain blocking open for
// reading would wait for a writer, so the file type has to be checked before the open.
class ConfinedIncludesTest : public ::testing::TestWithParam<MendedRow> {
protected:
    // <scratch>/outside.yaml and <scratch>/root/...: the definition lives in root, which is its
    // include root (it lies under no configuration root).
    void SetUp() override {
        // A valid package named P, so an include that did get through to it would load without
        // error and fail the row.
        folder.write("outside.yaml", "name: P\n");
        root = folder.path() / "root";
        fs::create_directories(root);
        folder.write("root/leaf.yaml", "name: P\n");
        fs::create_symlink("../outside.yaml", root / "escape.yaml");
        ::mkfifo((root / "pipe.yaml").c_str(), 0600);
        fs::create_directories(root / "folder.yaml");
        // chain1 to chain20 each include the next and chain21 ends the chain: 21 nested files,
        // past the limit of 16.
        for (int i = 1; i <= 20; ++i)
            folder.write("root/chain" + std::to_string(i) + ".yaml", "- !include chain" + std::to_string(i + 1) + ".yaml\n");
        folder.write("root/chain21.yaml", "x: 1\n");
        // Each level doubles the one below, so twice1 leads to 2^13 = 8192 copies of twice14. The
        // nesting is just 14 deep, which keeps the depth limit out of play and leaves the
        // expansion bound to stop it.
        for (int i = 1; i <= 13; ++i)
            folder.write("root/twice" + std::to_string(i) + ".yaml", "- !include twice" + std::to_string(i + 1) +
                                                                     ".yaml\n- !include twice" + std::to_string(i + 1) + ".yaml\n");
        folder.write("root/twice14.yaml", "x: 1\n");
        folder.write("root/nest0.yaml", "name: P\n");
        // The directive has no dash here, so the levels add no list and nest15 still comes down to
        // a single package map named P, which loads.
        for (int i = 1; i <= 17; ++i)
            folder.write("root/nest" + std::to_string(i) + ".yaml", "!include nest" + std::to_string(i - 1) + ".yaml\n");
    }

    ScratchFolder folder;
    fs::path root;
};

TEST_P(ConfinedIncludesTest, RefusedOrTextWithNothingReadOutside) {
    const MendedRow& row = GetParam();
    const std::string definition = folder.write("root/def.yaml", std::string("packages:\n") + row.name + "\n");
    OpenWatch watch;
    // Watching starts after the files are written, so the opens seen are those of the load.
    watch.watch(folder.path());
    const auto start = std::chrono::steady_clock::now();
    const std::string error = loadError(definition);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An empty prefix needs its own branch: rfind("", 0) gives 0 for any error text and would
    // accept every failure.
    if (*row.expectedPrefix == '\0') EXPECT_EQ(error, "") << row.name;
    else EXPECT_EQ(error.rfind(row.expectedPrefix, 0), 0u) << row.name << " gave: " << error;
    // The right message is not enough, since a file could be read first and refused afterwards.
    EXPECT_EQ(watch.drain().count("outside.yaml"), 0u) << row.name;
    // A guard against a hang or a blow-up, far above what any row takes.
    EXPECT_LT(seconds, 5.0) << row.name;
}

// The last two rows hold no live directive. The commented one leaves "packages" without a value,
// and the quoted one is just a package whose name is not P.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfinedIncludesTest,
    ::testing::Values(MendedRow{"- !include ../outside.yaml", "Include path escapes the configuration root: "},
                      MendedRow{"- !include ../root/../outside.yaml", "Include path escapes the configuration root: "},
                      MendedRow{"- !include /etc/hostname", "Include path escapes the configuration root: /etc/hostname"},
                      MendedRow{"- !include C:\\x.yaml", "Include path escapes the configuration root: "},
                      MendedRow{"- !include escape.yaml", "Include path escapes the configuration root: "},
                      MendedRow{"- !include pipe.yaml", "Include path is not a regular file: "},
                      MendedRow{"- !include folder.yaml", "Include path is not a regular file: "},
                      MendedRow{"- !include missing.yaml", "Include file not found: "},
                      // nest15 .. nest0: 16 nested includes; nest16 .. nest0: 17.
                      MendedRow{"- !include nest15.yaml", ""},
                      MendedRow{"- !include nest16.yaml", "Include depth exceeds 16: "},
                      MendedRow{"- !include chain1.yaml", "Include depth exceeds 16: "},
                      MendedRow{"- !include twice1.yaml", "Include expansion too large: "},
                      MendedRow{"# - !include old.yaml", "YAML config must contain a 'packages' array"},
                      MendedRow{"- name: '!include ../outside.yaml'", "Product ID not found in config: P"}));

TEST(ConfinedIncludesSizeTest, LargeFilesAndLargeExpansions) {
    ScratchFolder folder;
    // One byte over 2^20, so this file is refused on its own.
    folder.write("big.yaml", std::string((1 << 20) + 1, '#'));
    std::string many;
    for (int i = 0; i < 17; ++i) {
        // Each file stays 8 bytes below 2^20, but the 17 together come to 17825656 bytes, so it is
        // the sum that is refused.
        folder.write("mib" + std::to_string(i) + ".yaml", std::string((1 << 20) - 8, '#'));
        many += "- !include mib" + std::to_string(i) + ".yaml\n";
    }
    folder.write("many.yaml", many);
    // Every line of an included file gains the directive's indentation: the output is bounded as it grows.
    std::string wide;
    // 2^18 lines of two bytes are only half a MiB on disk; the deep indentation of the directive,
    // repeated before each line, multiplies that many times over.
    for (int i = 0; i < 1 << 18; ++i) wide += "a\n";
    folder.write("wide.yaml", wide);
    for (const char* row : {"- !include big.yaml", "- !include many.yaml",
                            "                                                                    - !include wide.yaml"}) {
        const std::string definition = folder.write("def.yaml", std::string("packages:\n") + row + "\n");
        EXPECT_EQ(loadError(definition).rfind("Include expansion too large: ", 0), 0u) << row;
    }
}

TEST(ConfinedIncludesMessageTest, PathsAreNamed) {
    ScratchFolder folder;
    // outside.yaml is not created here, so the escape is reported before the file is looked for.
    const std::string definition = folder.write("root/def.yaml", "packages:\n- !include ../outside.yaml\n");
    EXPECT_EQ(loadError(definition), "Include path escapes the configuration root: " +
                                         (folder.path() / "outside.yaml").generic_string());
    // The path steps out of root and back in, and sub does not exist. It is reduced to
    // root/missing.yaml first, which lies inside, so the complaint is about the missing file.
    folder.write("root/deep.yaml", "packages:\n- !include sub/../../root/missing.yaml\n");
    EXPECT_EQ(loadError(folder.at("root/deep.yaml")),
              "Include file not found: " + (folder.path() / "root/missing.yaml").generic_string());
}

TEST(JsonIncludesTest, IncludedMembersReplaceAndJoin) {
    ScratchFolder folder;
    // "a.b" is one key in the file, but the member is stored under the path a, then b, as the size
    // of 4 below confirms.
    folder.write("f.json", "{\"x\": 2, \"y\": 3, \"a.b\": 4}");
    folder.write("g.json", "{\"z\": 5}");
    boost::property_tree::ptree node;
    node.put("x", 1);
    // push_back keeps both "$include" members; put would overwrite the first with the second.
    node.push_back({"$include", boost::property_tree::ptree("f.json")});
    node.push_back({"$include", boost::property_tree::ptree("g.json")});
    node.put_child("inner.$include", boost::property_tree::ptree("g.json"));
    kez::IncludeContext context(folder.path(), folder.path() / "main.json");
    kez::expandJsonIncludes(node, folder.path(), context);
    EXPECT_EQ(node.get<int>("x"), 2);
    EXPECT_EQ(node.get<int>("y"), 3);
    EXPECT_EQ(node.get<int>("a.b"), 4);
    EXPECT_EQ(node.count("$include"), 0u);
    EXPECT_EQ(node.count("z"), 0u); // only the first "$include" is followed
    EXPECT_EQ(node.get<int>("inner.z"), 5);
    EXPECT_EQ(node.size(), 4u);     // x, inner, y, a
}

TEST(JsonIncludesTest, JsonIncludesAreConfinedToo) {
    ScratchFolder folder;
    folder.write("outside.json", "{\"packages\": []}");
    const std::string definition = folder.write("root/def.json", "{\"$include\": \"../outside.json\"}");
    EXPECT_EQ(loadError(definition).rfind("Include path escapes the configuration root: ", 0), 0u);
    // The definition includes itself, so the cycle has to be found at the first include.
    folder.write("root/self.json", "{\"$include\": \"self.json\"}");
    EXPECT_EQ(loadError(folder.at("root/self.json")),
              "Circular include detected: " + fs::canonical(folder.at("root/self.json")).generic_string());
}

} // namespace definition_includes_test
} // namespace
