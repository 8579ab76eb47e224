#pragma once

#include <cstdint>
#include <string>

namespace kez {

// Settings of legs, payment conventions and rate rounding. The numbers are written into persisted
// objects and files, so they are fixed, gaps included; every enumeration has a fixed 32-bit
// underlying type so that any stored number, a member or not, can be held and handed to a printer.
//
// Printers return the member's text; parsers accept the printed text and a few aliases in any
// letter case with blanks around them. Unless a converter says otherwise, a failure is thrown as a
// std::string holding "<what> is an invalid enumeration: " followed by the number or the
// normalised text.

enum AssetClass : std::int32_t {
    ASSET_FOREX = 1,
    ASSET_EQUITY = 2,
    ASSET_FUTURE = 3,
    ASSET_INTEREST = 4
};

enum PayReceiveType : std::int32_t {
    PAY = -1,
    RECEIVE = 1
};

enum PaymentType : std::int32_t {
    IN_ARREARS = 0,
    IN_ADVANCE = 1,
    IN_DISCOUNT = 2
};

// How the rate of a stub period is found.
enum RateStubMethod : std::int32_t {
    STUBRATE_CLOSEST = 0,
    STUBRATE_INTERPOLATED = 1,
    STUBRATE_INDEX = 2,
    STUBRATE_CURRENT = 3,
    STUBRATE_NEXT = 4,
    STUBRATE_PREVIOUS = 5
};

// Where a leg's stub lies.
enum RateStub : std::int32_t {
    STUB_NONE = 0,
    STUB_UPFRONT = 1,
    STUB_INARREARS = 2,
    STUB_UPFRONT_LONG = 3,
    STUB_INARREARS_LONG = 4,
    STUB_BOTH_ENDS_BACK = 5,
    STUB_BOTH_ENDS_FRWD = 6,
    STUB_BOTH_ENDS_BACK_LONG = 7,
    STUB_BOTH_ENDS_FRWD_LONG = 8
};

// How the margin M of a floating leg enters the compounding of the index rate I
// ("@" is compounding, C the compounded rate).
enum CompoundingType : std::int32_t {
    COMP_IM_AT_IM = 0,      // (I+M)@(I+M)
    COMP_IM_AT_I = 1,       // (I+M)@I
    COMP_I_AT_I_PLUS_M = 2, // (I@I)+M
    COMP_I_AT_IM = 3,       // I@(I+M)
    COMP_I_AT_IM_PLUS_M = 4, // I@(I+M)+M
    COMP_NONE = 5,
    COMP_IM1_AT_IM2 = 6,    // (I+M1)@(I+M2)
    COMP_RESERVED = 7,      // stored by older data; has no text and prints as "none"
    COMP_IM_AT_C = 8        // (I+M)@C
};

// Fixing method of a rate convention.
enum AveragingMethod : std::int32_t {
    AVG_COMPOUNDING = 1,
    AVG_SIMPLE_AVERAGE = 2,
    AVG_CALCULATE_AVERAGE = 3,
    AVG_RESETRATE_MAX = 4,
    AVG_RESETRATE_MIN = 5,
    AVG_ADV_MINUS_ARR = 6,
    AVG_ADV_DIVIDE_ARR = 7,
    AVG_ARR_DIVIDE_ADV = 8
};

// How a rate is rounded: "nearest" rounds half away from zero, "by excess" away from zero; the
// step is a number of decimals for ROUND_NEAREST and ROUND_BY_EXCESS, else 1/8, 1/16 or 1/32.
// The 1/16 and 1/32 by-excess numbers are 10000 and 10016 in stored data, not 1016 and 1032.
enum RoundingType : std::int32_t {
    ROUND_NONE = 0,
    ROUND_NEAREST = 1,
    ROUND_EIGHTH_NEAREST = 8,
    ROUND_SIXTEENTH_NEAREST = 16,
    ROUND_THIRTYSECOND_NEAREST = 32,
    ROUND_BY_EXCESS = 1001,
    ROUND_EIGHTH_BY_EXCESS = 1008,
    ROUND_SIXTEENTH_BY_EXCESS = 10000,
    ROUND_THIRTYSECOND_BY_EXCESS = 10016
};

// Interpolation of past fixings.
enum InterpolationType : std::int32_t {
    PASTFIX_NONE = 0,
    PASTFIX_LINEAR = 1,
    PASTFIX_PIECEWISE_FLAT = 2
};

std::string AssetClassToString(AssetClass value);

std::string PayReceiveTypeToString(PayReceiveType value);
PayReceiveType stringToPayReceiveType(const std::string& text);

// The empty text (or blanks only) reads as IN_ARREARS.
std::string PaymentTypeToString(PaymentType value);
PaymentType stringToPaymentType(const std::string& text);

std::string RateStubMethodToString(RateStubMethod value);
RateStubMethod stringToRateStubMethod(const std::string& text);

std::string RateStubToString(RateStub value);
RateStub stringToRateStub(const std::string& text);

// Never fail: unknown numbers print as "none", unknown texts (and "none") read as COMP_NONE; the
// digits "0"-"4", "6" and "8" are read as their numbers.
std::string CompoundingTypeToString(CompoundingType value);
CompoundingType stringToCompoundingType(const std::string& text);

// Never fails: numbers outside the table print as "SIMPLE_AVERAGE".
std::string AveragingMethodToString(AveragingMethod value);

// The printer throws the bare text "Unknown rounding type" (a const char*) for a number outside
// its table; the empty text reads as ROUND_NONE.
std::string RoundingTypeToString(RoundingType value);
RoundingType stringToRoundingType(const std::string& text);

// Never fail: other numbers print as "none"; texts other than "linear"/"1" and
// "piecewise flat"/"2" read as PASTFIX_NONE.
std::string InterpolationTypeToString(InterpolationType value);
InterpolationType stringToInterpolationType(const std::string& text);

} // namespace kez
