#pragma once

namespace kez {

class MUtilsText {
public:
};

} // namespace kez
