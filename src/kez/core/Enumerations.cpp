#include "kez/core/Enumerations.hpp"

#include "kez/core/EnumerationTables.hpp"

namespace kez {

using detail::EnumAlias;
using detail::EnumName;
using detail::lookUpText;
using detail::parseOr;
using detail::parseOrFail;
using detail::printOr;
using detail::printOrFail;

namespace {

constexpr EnumName kAssetClassNames[] = {
    {ASSET_FOREX, "Forex"}, {ASSET_EQUITY, "Equity"}, {ASSET_FUTURE, "Future"}, {ASSET_INTEREST, "Interest"}};

constexpr EnumName kPayReceiveNames[] = {{PAY, "pay"}, {RECEIVE, "receive"}};
constexpr EnumAlias kPayReceiveAliases[] = {
    {"pay", PAY}, {"p", PAY}, {"payer", PAY}, {"receive", RECEIVE}, {"r", RECEIVE}, {"receiver", RECEIVE}};

constexpr EnumName kPaymentNames[] = {
    {IN_ARREARS, "InArrears"}, {IN_ADVANCE, "InAdvance"}, {IN_DISCOUNT, "InDiscount"}};
constexpr EnumAlias kPaymentAliases[] = {
    {"inarrears", IN_ARREARS},
    {"arr", IN_ARREARS},
    {"arrears", IN_ARREARS},
    {"in arrears", IN_ARREARS},
    {"", IN_ARREARS},
    {"inadvance", IN_ADVANCE},
    {"adv", IN_ADVANCE},
    {"advance", IN_ADVANCE},
    {"in advance", IN_ADVANCE},
    {"up front", IN_ADVANCE},
    {"libor in arrears", IN_ADVANCE},
    {"indiscount", IN_DISCOUNT},
    {"disc", IN_DISCOUNT},
    {"discount", IN_DISCOUNT},
    {"in discount", IN_DISCOUNT},
    {"up front disc", IN_DISCOUNT},
    {"up front discounted", IN_DISCOUNT},
    {"upfront discount", IN_DISCOUNT}};

constexpr EnumName kRateStubMethodNames[] = {
    {STUBRATE_CLOSEST, "closest"}, {STUBRATE_INTERPOLATED, "interpolated"}, {STUBRATE_INDEX, "index"},
    {STUBRATE_CURRENT, "current"}, {STUBRATE_NEXT, "next"},                 {STUBRATE_PREVIOUS, "previous"}};
constexpr EnumAlias kRateStubMethodAliases[] = {
    {"closest", STUBRATE_CLOSEST}, {"interpolated", STUBRATE_INTERPOLATED}, {"index", STUBRATE_INDEX},
    {"current", STUBRATE_CURRENT}, {"next", STUBRATE_NEXT},                 {"previous", STUBRATE_PREVIOUS}};

constexpr EnumName kRateStubNames[] = {
    {STUB_NONE, "none"},
    {STUB_UPFRONT, "upfront"},
    {STUB_INARREARS, "inarrears"},
    {STUB_UPFRONT_LONG, "upfront long"},
    {STUB_INARREARS_LONG, "inarrears long"},
    {STUB_BOTH_ENDS_BACK, "both ends back"},
    {STUB_BOTH_ENDS_FRWD, "both ends frwd"},
    {STUB_BOTH_ENDS_BACK_LONG, "both ends back long"},
    {STUB_BOTH_ENDS_FRWD_LONG, "both ends frwd long"}};
constexpr EnumAlias kRateStubAliases[] = {
    {"none", STUB_NONE},
    {"upfront", STUB_UPFRONT},
    {"up-front", STUB_UPFRONT},
    {"up front", STUB_UPFRONT},
    {"inarrears", STUB_INARREARS},
    {"in-arrears", STUB_INARREARS},
    {"in arrears", STUB_INARREARS},
    {"upfront long", STUB_UPFRONT_LONG},
    {"up-front long", STUB_UPFRONT_LONG},
    {"up front long", STUB_UPFRONT_LONG},
    {"inarrears long", STUB_INARREARS_LONG},
    {"in-arrears long", STUB_INARREARS_LONG},
    {"in arrears long", STUB_INARREARS_LONG},
    {"both ends back", STUB_BOTH_ENDS_BACK},
    {"both back", STUB_BOTH_ENDS_BACK},
    {"both", STUB_BOTH_ENDS_BACK},
    {"both ends frwd", STUB_BOTH_ENDS_FRWD},
    {"both frwd", STUB_BOTH_ENDS_FRWD},
    {"both forward", STUB_BOTH_ENDS_FRWD},
    {"both ends forward", STUB_BOTH_ENDS_FRWD},
    {"both ends back long", STUB_BOTH_ENDS_BACK_LONG},
    {"both back long", STUB_BOTH_ENDS_BACK_LONG},
    {"both long", STUB_BOTH_ENDS_BACK_LONG},
    {"both ends frwd long", STUB_BOTH_ENDS_FRWD_LONG},
    {"both frwd long", STUB_BOTH_ENDS_FRWD_LONG},
    {"both forward long", STUB_BOTH_ENDS_FRWD_LONG},
    {"both ends forward long", STUB_BOTH_ENDS_FRWD_LONG}};

constexpr EnumName kCompoundingNames[] = {
    {COMP_IM_AT_IM, "(I+M)@(I+M)"}, {COMP_IM_AT_I, "(I+M)@I"},       {COMP_I_AT_I_PLUS_M, "(I@I)+M"},
    {COMP_I_AT_IM, "I@(I+M)"},      {COMP_I_AT_IM_PLUS_M, "I@(I+M)+M"}, {COMP_NONE, "none"},
    {COMP_IM1_AT_IM2, "(I+M1)@(I+M2)"}, {COMP_IM_AT_C, "(I+M)@C"}};
constexpr EnumAlias kCompoundingAliases[] = {
    {"(i+m)@(i+m)", COMP_IM_AT_IM},
    {"(i+m)@i", COMP_IM_AT_I},
    {"(i@i)+m", COMP_I_AT_I_PLUS_M},
    {"i@(i+m)", COMP_I_AT_IM},
    {"i@(i+m)+m", COMP_I_AT_IM_PLUS_M},
    {"(i+m1)@(i+m2)", COMP_IM1_AT_IM2},
    {"(i+m)@c", COMP_IM_AT_C},
    {"0", COMP_IM_AT_IM},
    {"1", COMP_IM_AT_I},
    {"2", COMP_I_AT_I_PLUS_M},
    {"3", COMP_I_AT_IM},
    {"4", COMP_I_AT_IM_PLUS_M},
    {"6", COMP_IM1_AT_IM2},
    {"8", COMP_IM_AT_C}};

constexpr EnumName kAveragingNames[] = {
    {AVG_COMPOUNDING, "COMPOUNDING"},       {AVG_SIMPLE_AVERAGE, "SIMPLE_AVERAGE"},
    {AVG_CALCULATE_AVERAGE, "CALCULATE_AVERAGE"}, {AVG_RESETRATE_MAX, "RESETRATE_MAX"},
    {AVG_RESETRATE_MIN, "RESETRATE_MIN"},   {AVG_ADV_MINUS_ARR, "ADV_MIUNS_ARR"},
    {AVG_ADV_DIVIDE_ARR, "ADV_DIVIDE_ARR"}, {AVG_ARR_DIVIDE_ADV, "ARR_DIVIDE_ADV"}};

constexpr EnumName kRoundingNames[] = {
    {ROUND_NONE, "none"},
    {ROUND_NEAREST, "nearest"},
    {ROUND_EIGHTH_NEAREST, "1/8 nearest"},
    {ROUND_SIXTEENTH_NEAREST, "1/16 nearest"},
    {ROUND_THIRTYSECOND_NEAREST, "1/32 nearest"},
    {ROUND_BY_EXCESS, "by excess"},
    {ROUND_EIGHTH_BY_EXCESS, "1/8 by excess"},
    {ROUND_SIXTEENTH_BY_EXCESS, "1/16 by excess"},
    {ROUND_THIRTYSECOND_BY_EXCESS, "1/32 by excess"}};
constexpr EnumAlias kRoundingAliases[] = {
    {"none", ROUND_NONE},
    {"", ROUND_NONE},
    {"nearest", ROUND_NEAREST},
    {"near", ROUND_NEAREST},
    {"1/8 nearest", ROUND_EIGHTH_NEAREST},
    {"1/8 near", ROUND_EIGHTH_NEAREST},
    {"1/16 nearest", ROUND_SIXTEENTH_NEAREST},
    {"1/16 near", ROUND_SIXTEENTH_NEAREST},
    {"1/32 nearest", ROUND_THIRTYSECOND_NEAREST},
    {"1/32 near", ROUND_THIRTYSECOND_NEAREST},
    {"by excess", ROUND_BY_EXCESS},
    {"byexcess", ROUND_BY_EXCESS},
    {"1/8 by excess", ROUND_EIGHTH_BY_EXCESS},
    {"1/8 byexcess", ROUND_EIGHTH_BY_EXCESS},
    {"1/16 by excess", ROUND_SIXTEENTH_BY_EXCESS},
    {"1/16 byexcess", ROUND_SIXTEENTH_BY_EXCESS},
    {"1/32 by excess", ROUND_THIRTYSECOND_BY_EXCESS},
    {"1/32 byexcess", ROUND_THIRTYSECOND_BY_EXCESS}};

constexpr EnumName kInterpolationTypeNames[] = {
    {PASTFIX_NONE, "none"}, {PASTFIX_LINEAR, "linear"}, {PASTFIX_PIECEWISE_FLAT, "piecewise flat"}};
constexpr EnumAlias kInterpolationTypeAliases[] = {
    {"linear", PASTFIX_LINEAR}, {"1", PASTFIX_LINEAR}, {"piecewise flat", PASTFIX_PIECEWISE_FLAT},
    {"2", PASTFIX_PIECEWISE_FLAT}};

constexpr const char* kPayReceiveError = "PayReceiveType is an invalid enumeration: ";
constexpr const char* kPaymentError = "PaymentType is an invalid enumeration: ";
constexpr const char* kRateStubError = "Rate Stub is an invalid enumeration: ";

} // namespace

std::string AssetClassToString(AssetClass value) {
    return printOrFail(kAssetClassNames, value, "AssetClass is an invalid enumeration: ");
}

std::string PayReceiveTypeToString(PayReceiveType value) {
    return printOrFail(kPayReceiveNames, value, kPayReceiveError);
}

PayReceiveType stringToPayReceiveType(const std::string& text) {
    return parseOrFail<PayReceiveType>(kPayReceiveAliases, text, kPayReceiveError);
}

std::string PaymentTypeToString(PaymentType value) {
    return printOrFail(kPaymentNames, value, kPaymentError);
}

PaymentType stringToPaymentType(const std::string& text) {
    return parseOrFail<PaymentType>(kPaymentAliases, text, kPaymentError);
}

// The printer and the parser of this enumeration spell "method" differently in their messages;
// callers match on both texts, so each keeps its own.
std::string RateStubMethodToString(RateStubMethod value) {
    return printOrFail(kRateStubMethodNames, value, "Rate Stub method is an invalid enumeration: ");
}

RateStubMethod stringToRateStubMethod(const std::string& text) {
    return parseOrFail<RateStubMethod>(kRateStubMethodAliases, text, "Rate Stub Method is an invalid enumeration: ");
}

std::string RateStubToString(RateStub value) {
    return printOrFail(kRateStubNames, value, kRateStubError);
}

RateStub stringToRateStub(const std::string& text) {
    return parseOrFail<RateStub>(kRateStubAliases, text, kRateStubError);
}

std::string CompoundingTypeToString(CompoundingType value) { return printOr(kCompoundingNames, value, "none"); }

CompoundingType stringToCompoundingType(const std::string& text) {
    return parseOr(kCompoundingAliases, text, COMP_NONE);
}

std::string AveragingMethodToString(AveragingMethod value) {
    return printOr(kAveragingNames, value, "SIMPLE_AVERAGE");
}

std::string RoundingTypeToString(RoundingType value) {
    if (const char* text = lookUpText(kRoundingNames, value)) return text;
    throw "Unknown rounding type";
}

RoundingType stringToRoundingType(const std::string& text) {
    return parseOrFail<RoundingType>(kRoundingAliases, text, "Rounding Type is an invalid enumeration: ");
}

std::string InterpolationTypeToString(InterpolationType value) {
    return printOr(kInterpolationTypeNames, value, "none");
}

InterpolationType stringToInterpolationType(const std::string& text) {
    return parseOr(kInterpolationTypeAliases, text, PASTFIX_NONE);
}

} // namespace kez
