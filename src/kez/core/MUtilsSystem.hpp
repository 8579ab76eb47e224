#pragma once

namespace kez {

class MUtilsSystem {
public:
};

} // namespace kez
