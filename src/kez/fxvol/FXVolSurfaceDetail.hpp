#pragma once

// What the sources of FXVolSurface share: the reading of quote tables in either notation, which
// the constructors and the delta-string processing both go through. Private to the surface.

#include <string>
#include <vector>

#include "kez/math/XMatrix.hpp"

namespace kez {

namespace fxvolsurface_detail {

// Raises the plain duplicate text of MUtilsText::checkNoDuplicates when two quote texts coincide.
void checkDuplicates(const std::vector<std::string>& texts);

// The quote texts in call/put notation with their rows (one vector per text over the pillars),
// from either notation. Fewer rows than texts come back when a wing lacks its partner.
void normaliseQuotes(const std::vector<std::string>& texts, const XMatrix& quotes, const char* function,
                     std::vector<std::string>& outTexts, std::vector<std::vector<double>>& outRows);

} // namespace fxvolsurface_detail

} // namespace kez
