#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

class randomgen_error : public std::runtime_error {
public:
    explicit randomgen_error(const std::string& message) : std::runtime_error(message) {}
};

// The normal numbers of the script Monte Carlo, one draw of `dimension` numbers at a time. The
// numbers of a path depend only on the seed and the path index.
class RandomGen {
public:
    virtual ~RandomGen() = default;
    // Sets the numbers per draw and restarts the sequence.
    virtual void init(std::size_t dimension) = 0;
    virtual void generate() = 0;
    virtual const std::vector<double>& numbers() const = 0;
    virtual std::unique_ptr<RandomGen> clone() const = 0;
    // Splitting one generator among parallel simulations; the concrete generators are positioned
    // per path instead, and refuse.
    virtual void skipAhead(std::uint64_t count) = 0;
    // Positions the generator at the start of path k's numbers. A generator without paths of its
    // own restarts.
    virtual void initPath(std::size_t dimension, std::uint64_t path) {
        static_cast<void>(path);
        init(dimension);
    }
};

// The generator a random-source text selects: "QMC" or "SOBOL" (any letter case) the Halton
// generator, anything else the XORWOW generator. A seed of 0 stands for 12345.
std::unique_ptr<RandomGen> makeRandomGen(const std::string& source, std::int32_t seed);

} // namespace kez
