// Mutated stored forms of every persisted class, both forms, from a fixed seed: values changed to
// junk, NaN, huge or negative numbers, keys and children deleted, duplicated, reordered and
// truncated. Every load must end: a failed one leaves the object read into and the object store as
// they were; a successful one gives an object that prices or raises, and that saves again.
//
// KEZ_PERSISTENCE_FUZZ_SEED and KEZ_PERSISTENCE_FUZZ_DOCUMENTS (per class and form) change the run;
// KEZ_PERSISTENCE_FUZZ_VERBOSE prints how many documents of each class loaded. A document that takes longer than the watchdog allows
// ends the run, naming it.

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "persistence/FuzzSubjects.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace persistence_fuzz_test {

namespace {

using boost::property_tree::ptree;
using kez::FlatMap;
using kez_test::FuzzSubject;

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Text left after the digits makes the whole value count as unset: 60x gives the fallback, not
    // 60.
    return end != nullptr && *end == '\0' ? value : fallback;
}

bool sanitized() {
    const char* preload = std::getenv("LD_PRELOAD");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)preload;
    return true;
#else
    // A sanitizer runtime may be preloaded into an ordinary build, such as libasan.so, which no
    // compile-time macro shows. The answer only lengthens the watchdog's limit.
    return preload != nullptr && std::string(preload).find("san") != std::string::npos;
#endif
}

// Ends the process, naming the document, when one document takes longer than the limit: a hang
// would otherwise hold the whole suite until ctest's own limit.
class Watchdog {
public:
    explicit Watchdog(int seconds) : m_seconds(seconds), m_thread([this] { watch(); }) {}
    ~Watchdog() {
        // The thread looks at the flag after each sleep, so the join takes about a tenth of a
        // second at most.
        m_done = true;
        m_thread.join();
    }
    void start(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_what = what;
        // The count, not the text, tells the watcher that a new document has begun; two documents
        // may have the same description.
        ++m_count;
    }

private:
    void watch() {
        // Starts equal to m_count, so the clock already runs before the first start(), over the
        // building of the sample; a message from that time has no document name.
        unsigned long seen = 0;
        auto since = std::chrono::steady_clock::now();
        while (!m_done) {
            // Sleeps without the lock, so start() is not held up for a whole interval.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_count != seen) {
                seen = m_count;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(m_seconds)) {
                std::fprintf(stderr, "Persistence fuzz: no answer within %d s for %s\n", m_seconds, m_what.c_str());
                std::fflush(stderr);
                // An ordinary exit would run static destructors while the main thread is still
                // stuck. _Exit skips them and need not flush any stream, hence the explicit flush
                // above.
                std::_Exit(3);
            }
        }
    }

    int m_seconds;
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::string m_what;
    unsigned long m_count = 0;
    // Must stay the last member: members are initialised in the order of their declaration, and
    // the thread uses the others from its first moment.
    std::thread m_thread;
};

// Half of the junk draws come from here. 2025-02-30 has the shape of a date but is none, and 1e999
// is too large for a double. The draws depend on the table's size, so adding a value changes the
// run for a given seed.
const std::vector<std::string> kJunk{"",          "x",    "nan",  "NaN",  "-nan",     "inf",         "-inf",
                                     "1e308",     "-1e308", "1e999", "-1",   "-7.1",     "0",           "99999999999",
                                     "-2147483648", "4294967296", "5e-324", "2199-12-31", "1900-01-01", "2025-02-30",
                                     "Y",         "N",    "true", "1M",   "-1Y",      "9999Y",       "abc:def",
                                     "kez::YieldCurve", "ModifiedFollowing", "Annual", " 3 ", "\x01"};

// Both mutate overloads and the test's own draws take from one generator, so any extra draw shifts
// the documents that follow. Each overload returns a text of what it did, for the findings.
class Mutator {
public:
    explicit Mutator(unsigned long seed) : m_rng(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

    std::string junk(const std::string& current) {
        switch (below(4)) {
        // For 0.03 this may give 0. or the whole text, so a change can leave the value as it was;
        // the next case gives 0.030.03.
        case 0: return current.substr(0, below(current.size() + 1));
        case 1: return current + current;
        default: return kJunk[below(kJunk.size())];
        }
    }

    std::string mutate(FlatMap& map) {
        if (map.empty()) return "empty";
        auto entry = std::next(map.begin(), static_cast<std::ptrdiff_t>(below(map.size())));
        // Copied, because erasing the entry below would destroy the key before the text is built
        // from it.
        const std::string key = entry->first;
        auto& texts = entry->second;
        switch (below(7)) {
        case 0:
        case 1:
            if (texts.empty()) {
                texts.push_back(junk(""));
            } else {
                std::string& text = texts[below(texts.size())];
                text = junk(text);
            }
            return "change " + key;
        case 2: map.erase(entry); return "delete " + key;
        case 3: {
            // Every entry of the member the key belongs to.
            const std::string member = key.substr(0, key.find(':'));
            for (auto it = map.begin(); it != map.end();)
                it = it->first.compare(0, member.size() + 1, member + ":") == 0 ? map.erase(it) : std::next(it);
            return "delete member " + member;
        }
        case 4:
            if (!texts.empty()) texts.push_back(texts[below(texts.size())]);
            return "duplicate in " + key;
        case 5:
            if (texts.size() >= 2) std::swap(texts[below(texts.size())], texts[below(texts.size())]);
            return "reorder " + key;
        default: texts.resize(below(texts.size() + 1)); return "truncate " + key;
        }
    }

    std::string mutate(ptree& tree) {
        std::vector<std::pair<ptree*, std::string>> nodes;
        // The root is always in the list, so there is a node to draw even from an empty tree. The
        // pointers hold because only one change is made before the list is dropped.
        collect(tree, "", nodes);
        auto& [node, path] = nodes[below(nodes.size())];
        switch (below(6)) {
        case 0:
        case 1: node->data() = junk(node->data()); return "change " + path;
        case 2:
            if (!node->empty()) {
                auto child = std::next(node->begin(), static_cast<std::ptrdiff_t>(below(node->size())));
                const std::string name = child->first;
                node->erase(child);
                return "delete " + path + "/" + name;
            }
            return "nothing";
        case 3:
            if (!node->empty()) {
                auto child = std::next(node->begin(), static_cast<std::ptrdiff_t>(below(node->size())));
                const auto copy = *child;
                // The copy goes right after the original, giving two neighbours with the same key,
                // which a ptree allows.
                node->insert(std::next(child), copy);
                return "duplicate " + path + "/" + copy.first;
            }
            return "nothing";
        case 4:
            if (node->size() >= 2) {
                // Drawn from all but the last child, so that a next one exists. With children a,
                // b, c and first at a, b is taken out and put before a, giving b, a, c.
                auto first = std::next(node->begin(), static_cast<std::ptrdiff_t>(below(node->size() - 1)));
                auto second = std::next(first);
                const auto moved = *second;
                node->erase(second);
                node->insert(first, moved);
                return "swap children of " + path;
            }
            return "nothing";
        default: {
            const std::size_t keep = below(node->size() + 1);
            while (node->size() > keep) node->pop_back();
            return "truncate " + path;
        }
        }
    }

private:
    void collect(ptree& node, const std::string& path, std::vector<std::pair<ptree*, std::string>>& out) {
        out.emplace_back(&node, path);
        for (auto& child : node) collect(child.second, path + "/" + child.first, out);
    }

    std::mt19937_64 m_rng;
};

std::string treeText(const ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, false);
    return out.str();
}

std::string mapText(const FlatMap& map) {
    std::string text;
    for (const auto& [key, values] : map) {
        text += key;
        // The separator keeps the two values a and b from reading like the single value ab.
        for (const auto& value : values) text += "\x1f" + value;
        text += '\n';
    }
    return text;
}

// What the object saves as in one form, or the error of the save (an object never built may hold
// members that can not be written).
std::string savedForm(const kez::ObjectInterface& object, bool tree) {
    // An error of the save becomes the result, so an object that can not be saved still compares
    // equal before and after. The test below finds failures by the words "save failed", so each
    // error branch must begin with them.
    try {
        return tree ? treeText(kez::saveToPtree(object)) : mapText(kez::saveToMap(object));
    } catch (const std::exception& e) {
        return std::string("save failed: ") + e.what();
    } catch (...) {
        return "save failed with a non-standard exception";
    }
}

// What the object store holds: its catalogues and its entry count.
std::string storeState() {
    const auto store = kez::GlobalObjectStore;
    std::ostringstream out;
    for (const auto& catalogue : store->CatalogueNames()) out << catalogue << '|';
    out << store->EntryCount();
    return out.str();
}

std::string describe(const std::exception_ptr& error) {
    try {
        // The pointer must not be null; the test calls this only when it has caught something.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a non-standard exception";
    }
}

std::vector<FuzzSubject> allSubjects() {
    std::vector<FuzzSubject> all;
    // The vector that part() returns lives as long as the inner loop, so its subjects can be moved
    // out.
    for (auto part : {kez_test::timeAndCurveSubjects, kez_test::instrumentSubjects, kez_test::swapSubjects,
                      kez_test::bondAndOvernightSubjects})
        for (auto& subject : part()) all.push_back(std::move(subject));
    return all;
}

class PersistenceFuzz : public ::testing::TestWithParam<FuzzSubject> {};

TEST_P(PersistenceFuzz, MutatedDocumentsLoadWholeOrNotAtAll) {
    const FuzzSubject& subject = GetParam();
    const unsigned long documents = environmentNumber("KEZ_PERSISTENCE_FUZZ_DOCUMENTS", 60);
    // The hash of the name gives each class its own sequence. std::hash differs between standard
    // libraries, so a seed repeats a run only on the same one.
    const unsigned long seed =
        environmentNumber("KEZ_PERSISTENCE_FUZZ_SEED", 20261217) + std::hash<std::string>()(subject.name);
    Watchdog watchdog(sanitized() ? 120 : 20);
    Mutator mutator(seed);
    std::vector<std::string> findings;
    unsigned long loaded = 0, refused = 0;

    const auto source = subject.sample();
    for (const bool tree : {false, true}) {
        if (tree ? !subject.tree : !subject.map) continue;
        const FlatMap cleanMap = tree ? FlatMap() : kez::saveToMap(*source);
        const ptree cleanTree = tree ? kez::saveToPtree(*source) : ptree();
        for (unsigned long n = 0; n < documents; ++n) {
            // Every document starts from the clean form again, so mutations do not pile up beyond
            // the one to three drawn below.
            FlatMap map = cleanMap;
            ptree node = cleanTree;
            std::string mutations;
            for (std::size_t k = 0, count = 1 + mutator.below(3); k < count; ++k)
                mutations += (tree ? mutator.mutate(node) : mutator.mutate(map)) + "; ";
            const std::string what = subject.name + (tree ? " tree: " : " map: ") + mutations;
            watchdog.start(what);
            // Into an object never built, or into a built one that holds everything already.
            const auto target = mutator.below(2) == 0 ? subject.blank() : subject.sample();
            // Taken in the form under test, before the load, and compared after a failure to show
            // that nothing was half read.
            const std::string before = savedForm(*target, tree);
            const std::string storeBefore = storeState();
            std::exception_ptr failure;
            try {
                if (tree)
                    kez::loadFromPtree(*target, node);
                else
                    kez::loadFromMap(*target, map);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                ++refused;
                if (savedForm(*target, tree) != before)
                    findings.push_back(what + "-> a failed load (" + describe(failure).substr(0, 200) +
                                       ") changed the object");
                if (storeState() != storeBefore) findings.push_back(what + "-> a failed load changed the store");
                continue;
            }
            ++loaded;
            try {
                subject.use(*target);
            } catch (...) {
                // Raising is allowed; crashing and hanging are not.
            }
            // An object read from one form must be savable in the other as well, where its class
            // has it.
            for (const bool again : {false, true}) {
                if (again ? !subject.tree : !subject.map) continue;
                const std::string saved = savedForm(*target, again);
                if (saved.rfind("save failed", 0) == 0)
                    findings.push_back(what + "-> loaded, then " + (again ? "the tree " : "the map ") +
                                       saved.substr(0, 200));
            }
        }
    }
    std::ostringstream report;
    // At most 15 findings are printed, while the message gives the full number.
    for (std::size_t i = 0; i < findings.size() && i < 15; ++i) report << findings[i] << '\n';
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings of " << loaded + refused << " documents:\n"
                                  << report.str();
    RecordProperty("loaded", static_cast<int>(loaded));
    RecordProperty("refused", static_cast<int>(refused));
    if (std::getenv("KEZ_PERSISTENCE_FUZZ_VERBOSE") != nullptr)
        std::printf("%s: %lu loaded, %lu refused\n", subject.name.c_str(), loaded, refused);
    // The mutations reach past the first checks: some documents load, some are refused.
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(refused, 0u);
}

// GoogleTest runs the generator when it is initialised, after the constants of all files exist, so
// the subjects may use them. It allows only letters, digits and underscores in names: kez::FXNDF
// becomes kez__FXNDF.
INSTANTIATE_TEST_SUITE_P(Classes, PersistenceFuzz, ::testing::ValuesIn(allSubjects()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace

}  // namespace persistence_fuzz_test
}  // namespace
