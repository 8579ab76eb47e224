#pragma once

#include "kez/structured/PricingConfig.hpp"

namespace YAML {
class Node;
}

namespace kez {

// Reads the "pricing_config" node of a YAML definition. A node that is missing or no mapping gives
// the defaults; each key converts by yaml-cpp's own rules (integers in decimal, "0x" hexadecimal or
// leading-zero octal, no sign for the seed; YAML boolean words; ".inf" and ".nan"; null as the text
// "null"), and a value that does not convert keeps the default. Never fails on content.
PricingConfig parsePricingConfig(const YAML::Node& node);

} // namespace kez
