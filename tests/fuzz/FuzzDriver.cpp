// A seeded mutation run over the fuzz entry it is linked with, for builds without libFuzzer:
//     <driver> <corpus folder> <input count> <seed> <seconds allowed per input> [dictionary file]
// Mutations are byte flips, inserts, deletions, splices of corpus texts and runs of words from a
// dictionary: the script language's keywords, operators and digits, or the words of a dictionary
// file in libFuzzer's format (one quoted word a line, with \\, \" and \xAB escapes; "#" comments).
// A failure prints the input and ends with status 1.
#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const char* const kScriptDictionary[] = {
    "IF ", " THEN ", " ELSE ", " ENDIF ", " PAYS ", " AND ", " OR ", "=", "!=", "<", ">", "<=", ">=",
    ";", ":", "+", "-", "*", "/", "^", "(", ")", ",", "SPOT()", "LOG(", "SQRT(", "MIN(", "MAX(",
    "SMOOTH(", "0", "1", "2.5", "1E5", "1E400", ".", "X", "Y", "N", " X = ", " Y = ", "SPOT() > 1",
    " ", "\n", "\t", "_", "!", "e"};

constexpr std::size_t kMaxInput = 16384;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Mutator {
public:
    Mutator(std::vector<std::string> corpus, std::vector<std::string> dictionary, std::uint32_t seed)
        : m_corpus(std::move(corpus)), m_dictionary(std::move(dictionary)), m_rng(seed) {}

    std::string next() {
        std::string text = m_corpus[below(m_corpus.size())];
        const std::size_t steps = 1 + below(8);
        for (std::size_t i = 0; i < steps; ++i)
            mutate(text);
        if (text.size() > kMaxInput)
            text.resize(kMaxInput);
        return text;
    }

private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

    std::string word() { return m_dictionary[below(m_dictionary.size())]; }

    void mutate(std::string& text) {
        const std::size_t at = below(text.size() + 1);
        switch (below(7)) {
        case 0: // flip a bit
            if (!text.empty())
                text[below(text.size())] ^= static_cast<char>(1u << below(8));
            break;
        case 1: // insert a random byte
            text.insert(at, 1, static_cast<char>(below(256)));
            break;
        case 2: // delete a range
            if (!text.empty())
                text.erase(at, 1 + below(16));
            break;
        case 3: // insert a dictionary word
            text.insert(at, word());
            break;
        case 4: { // a run of one word, for deep nesting and long chains
            const std::string w = word();
            std::string run;
            const std::size_t count = 1 + below(120);
            for (std::size_t i = 0; i < count; ++i)
                run += w;
            text.insert(at, run);
            break;
        }
        case 5: { // splice in part of another corpus text
            const std::string& other = m_corpus[below(m_corpus.size())];
            const std::size_t from = below(other.size() + 1);
            text.insert(at, other.substr(from, below(other.size() - from + 1)));
            break;
        }
        default: // duplicate a range
            if (!text.empty()) {
                const std::size_t from = below(text.size());
                text.insert(at, text.substr(from, 1 + below(64)));
            }
            break;
        }
    }

    std::vector<std::string> m_corpus;
    std::vector<std::string> m_dictionary;
    std::mt19937 m_rng;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted words of a libFuzzer dictionary file; empty when a line does not read.
std::vector<std::string> readDictionary(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t open = line.find('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
        const std::size_t close = line.rfind('"');
        if (close <= open) return {};
        std::string word;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] != '\\' || i + 1 >= close) {
                word += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < close && hexDigit(line[i + 2]) >= 0 && hexDigit(line[i + 3]) >= 0) {
                word += static_cast<char>(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
                i += 3;
            } else {
                word += line[++i];
            }
        }
        words.push_back(word);
    }
    return words;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool runOne(const std::string& text, double budget, std::size_t index) {
    // The budget is CPU time of this thread: a quadratic path shows as CPU, while a machine busy with
    // other work (parallel test runs) only stretches wall time.
    const double start = threadCpuSeconds();
    try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "input %zu: unexpected exception: %s\n", index, e.what());
        return false;
    } catch (...) {
        std::fprintf(stderr, "input %zu: unexpected exception\n", index);
        return false;
    }
    const double seconds = threadCpuSeconds() - start;
    if (seconds > budget) {
        std::fprintf(stderr, "input %zu: %.3f s, over the budget of %.3f s\n", index, seconds, budget);
        return false;
    }
    return true;
}

void printInput(const std::string& text) {
    std::fprintf(stderr, "input (%zu bytes, C escapes):\n\"", text.size());
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fprintf(stderr, "\"\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s <corpus folder> <input count> <seed> <seconds per input> [dictionary]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> corpus;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            corpus.push_back(readFile(entry.path()));
    if (error || corpus.empty()) {
        std::fprintf(stderr, "no corpus texts in %s\n", folder.string().c_str());
        return 2;
    }
    std::sort(corpus.begin(), corpus.end()); // the folder's order is not fixed; the run must be
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const double budget = std::strtod(argv[4], nullptr);
    std::vector<std::string> dictionary(std::begin(kScriptDictionary), std::end(kScriptDictionary));
    if (argc == 6) {
        dictionary = readDictionary(argv[5]);
        if (dictionary.empty()) {
            std::fprintf(stderr, "no dictionary words in %s\n", argv[5]);
            return 2;
        }
    }

    // The large texts, once each: bracket floods, sign runs, long tokens and operator chains.
    std::vector<std::string> fixed = {std::string(1 << 20, '('), "X = " + std::string(100000, '-') + "1",
                                      "X = " + std::string(50000, '7'), std::string(50000, 'A') + " = 1"};
    std::string chain = "X = 1";
    for (int i = 0; i < 100000; ++i)
        chain += "+1";
    fixed.push_back(chain);
    for (std::size_t i = 0; i < fixed.size(); ++i)
        if (!runOne(fixed[i], budget * 4, i)) {
            printInput(fixed[i].substr(0, 200));
            return 1;
        }

    Mutator mutator(corpus, dictionary, seed);
    // The budget is CPU time of this thread: a quadratic path shows as CPU, while a machine busy with
    // other work (parallel test runs) only stretches wall time.
    const double start = threadCpuSeconds();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = i < corpus.size() ? corpus[i] : mutator.next();
        if (!runOne(text, budget, i)) {
            printInput(text);
            return 1;
        }
    }
    const double seconds = threadCpuSeconds() - start;
    std::printf("%zu inputs (seed %u) in %.1f s, none failing\n", count, seed, seconds);
    return 0;
}
