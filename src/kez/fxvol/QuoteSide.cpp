/*
 * Turns text into a market side regardless of ASCII case, giving Other rather than an error for
 * anything unrecognised.
 */
#include "kez/fxvol/QuoteSide.hpp"

namespace kez {

QuoteSide parseQuoteSide(const std::string& text) {
    // Keeps the three indexed reads below in range; padded text such as "BID " also ends here.
    if (text.size() != 3) return QuoteSide::Other;
    char c[3];
    for (int i = 0; i < 3; ++i) {
        const char ch = text[i];
        c[i] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    if (c[0] == 'B' && c[1] == 'I' && c[2] == 'D') return QuoteSide::Bid;
    if (c[0] == 'A' && c[1] == 'S' && c[2] == 'K') return QuoteSide::Ask;
    if (c[0] == 'M' && c[1] == 'I' && c[2] == 'D') return QuoteSide::Mid;
    return QuoteSide::Other;
}

} // namespace kez
