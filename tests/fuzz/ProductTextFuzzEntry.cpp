// One fuzz input for the text functions of structured-product expansion: the bytes go through the
// date-expression preprocessor, the field placeholders, the fixing-date list, the date-list reader
// and the date-token resolver. Refusals (std::runtime_error, the library's Error) are expected;
// any other exception, a crash or a hang is a finding. One input in 32 also goes through them with
// an argument about 100 kB long, beyond what the driver's mutations reach.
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

// The input with what follows its first '(' or '[' repeated to about 100 kB, so that the scanners
// meet long arguments, mostly unclosed.
std::string productTextFuzzWidened(const std::string& bytes) {
    const std::size_t open = bytes.find_first_of("([");
    const std::size_t at = open == std::string::npos ? 0 : open + 1;
    const std::string piece = at < bytes.size() ? bytes.substr(at) : std::string("a");
    std::string widened = bytes.substr(0, at);
    widened.reserve(at + 100000 + piece.size());
    while (widened.size() < at + 100000) widened += piece;
    return widened;
}

void productTextFuzzAll(const std::string& text, const kez::ProductTradeData& trade) {
    productTextFuzzRun([&] { (void)kez::preprocessDateExpressions(text, kez::Date(45838), trade); });
    productTextFuzzRun([&] { (void)kez::substituteFieldPlaceholders(text, trade); });
    productTextFuzzRun([&] { (void)kez::ParseFixingDates(text); });
    productTextFuzzRun([&] { (void)kez::parseListText(text); });
    productTextFuzzRun([&] { (void)trade.resolveDateToken(text); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kez::ProductTradeData trade = productTextFuzzTrade();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    productTextFuzzAll(bytes, trade);
    unsigned sum = 0;
    for (unsigned char c : bytes) sum += c;
    if (!bytes.empty() && sum % 32 == 0) productTextFuzzAll(productTextFuzzWidened(bytes), trade);
    return 0;
}
