/*
 * Turns the KEZ_SOURCE_DIR macro into one string, built on first call.
 */
#include "support/SourceDir.hpp"

namespace kez_test {

const std::string& sourceDir() {
    static const std::string dir = KEZ_SOURCE_DIR;
    return dir;
}

}  // namespace kez_test
