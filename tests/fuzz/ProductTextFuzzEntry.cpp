// One fuzz input for the text functions of structured-product expansion: the bytes go through the
// date-expression preprocessor, the field placeholders, the fixing-date list, the date-list reader
// and the date-token resolver. Refusals (std::runtime_error, the library's Error) are expected;
// any other exception, a crash or a hang is a finding.
#include "kez/core/Error.hpp"
#include "kez/structured/DefinitionDates.hpp"
#include "kez/structured/ProductTradeData.hpp"
#include "kez/structured/ScriptTextPreparation.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

kez::ProductTradeData productTextFuzzTrade() {
    kez::ProductTradeData trade;
    trade.referenceDate = kez::Date(45667);
    trade.startDate = kez::Date(45672);
    trade.expiryDate = kez::Date(46037);
    trade.notional = 1e6;
    trade.strikes = kez::BoundSet::fromValues({90.0, 100.0, 110.0});
    trade.participationRate = 0.8;
    trade.texts["payer"] = "Bank1";
    trade.texts["obs"] = "2025-03-15";
    trade.dates["lockend"] = kez::Date(45800);
    trade.dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return trade;
}

template <class Call>
void productTextFuzzRun(Call call) {
    try {
        call();
    } catch (const std::runtime_error&) {
    } catch (const kez::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kez::ProductTradeData trade = productTextFuzzTrade();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    productTextFuzzRun([&] { (void)kez::preprocessDateExpressions(bytes, kez::Date(45838), trade); });
    productTextFuzzRun([&] { (void)kez::substituteFieldPlaceholders(bytes, trade); });
    productTextFuzzRun([&] { (void)kez::ParseFixingDates(bytes); });
    productTextFuzzRun([&] { (void)kez::parseListText(bytes); });
    productTextFuzzRun([&] { (void)trade.resolveDateToken(bytes); });
    return 0;
}
