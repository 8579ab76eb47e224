#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kez {

// One end of an interval; an infinite end carries the value +-1e12 by convention.
struct Bound {
    bool plusInf = false;
    bool minusInf = false;
    double value = 0.0;
};

// A closed interval; only valid ones are ever built ("Inconsistent bounds" otherwise).
struct Interval {
    Bound left;
    Bound right;
};

// The values an expression or a variable can take: disjoint intervals, ordered, none within 1e-12
// of another.
struct Domain {
    std::vector<Interval> parts;
};

// Follows the script in order of execution with the set of values every variable can hold, and
// from it decides which conditions hold on every path, on none, or depend on the path; with fuzzy
// evaluation it also tells discrete comparisons from continuous ones.
class DomainProcessor : public NodeVisitor {
public:
    DomainProcessor(std::size_t variableCount, bool fuzzy);

#define KEZ_SCRIPT_VISIT(K) void visit(K& node) override;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT

    void processStatement(Node& statement);

    const Domain& variableDomain(std::size_t index) const { return varDomains[index]; }

    // LOG and SQRT whose argument lies outside their domain on some paths only (a whole-domain
    // fault throws instead), as texts naming the function, in the order met.
    std::vector<std::string> pathFaults;

private:
    void expression(Node& root);
    Domain pop();
    int popStatus();
    void setStatus(boolNode& node, int status);
    void statements(Node& node, std::size_t from, std::size_t to);

    bool fuzzy;
    std::vector<Domain> varDomains;
    std::vector<Domain> domainStack;
    std::vector<int> statusStack;
};

} // namespace kez
