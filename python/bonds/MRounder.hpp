#pragma once

// The Python-facing rounding rule, which the full bond constructors take by handle.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class Rounder;

// Owns one rounding rule. Its handle (getHandler) is recorded as Rounder while the object lives.
class MRounder {
public:
    // Stored as given; a direction the rule can not apply fails when the rule is applied.
    MRounder(int direction, int precision);
    ~MRounder();
    MRounder(const MRounder&) = delete;
    MRounder& operator=(const MRounder&) = delete;

    int direction() const;
    int precision() const;
    // The rule's handle, recorded as Rounder.
    void* getHandler();

private:
    std::unique_ptr<Rounder> m_rounder;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
