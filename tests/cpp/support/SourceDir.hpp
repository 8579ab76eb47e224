#pragma once

#include <string>

namespace kez_test {

// The source tree the tests were configured from; the sample data lives below it.
const std::string& sourceDir();

inline std::string sourcePath(const std::string& relative) { return sourceDir() + "/" + relative; }

}  // namespace kez_test
