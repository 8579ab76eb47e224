#pragma once

namespace kez {

class MUtilsGrid {
public:
};

} // namespace kez
