#pragma once

// The member function that the bracketing root finders solve: double (double) of the owner's
// class, const-qualified when the owner is (Bisection<const Surface> solves a const query).

namespace kez {

template <class Owner>
struct SolvedMember {
    using type = double (Owner::*)(double);
};

template <class Owner>
struct SolvedMember<const Owner> {
    using type = double (Owner::*)(double) const;
};

} // namespace kez
