#pragma once

// The module class: the library version text. And the result record of the trade historical VaR
// calculation, readable and writable from Python.

#include <map>
#include <string>

namespace kez {

class MKEZ {
public:
    MKEZ() = default;
    // "<major>.<minor>.<patch>_<YYYY-MM-DD>_<hh:mm:ss>_<git short hash or local>" of this build.
    static std::string KezVersion();
};

struct MTradeHistoricalVaRResult {
    double var_95_1d = 0.0;
    double var_99_1d = 0.0;
    double es_95_1d = 0.0;
    double es_99_1d = 0.0;
    int num_scenarios = 0;
    std::string error;
    std::string diagnostic;
    std::map<std::string, std::map<std::string, double>> var_map;
    std::map<std::string, std::map<std::string, double>> es_map;
};

} // namespace kez
