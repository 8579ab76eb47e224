/*
 * Picks the generator for a random-source text by comparing it whole with known names, ignoring
 * letter case.
 */
#include "kez/script/RandomGen.hpp"

#include "kez/script/BasicRanGenCUDA.hpp"
#include "kez/script/QmcRanGen.hpp"

namespace kez {

namespace {
// `name` must be upper case, since just `source` is folded; the closing length test keeps "QMCX"
// from passing as "QMC".
bool randomGenIsSource(const std::string& source, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= source.size())
            return false;
        char c = source[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i])
            return false;
    }
    return i == source.size();
}
} // namespace

std::unique_ptr<RandomGen> makeRandomGen(const std::string& source, std::int32_t seed) {
    if (randomGenIsSource(source, "QMC") || randomGenIsSource(source, "SOBOL"))
        return std::make_unique<QmcRanGen>(seed);
    return std::make_unique<BasicRanGenCUDA>(seed);
}


} // namespace kez
