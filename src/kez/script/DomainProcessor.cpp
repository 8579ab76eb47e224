/*
 * Works out which values each variable and expression of a script can take, and marks the
 * conditions that this already decides. A value set is a Domain, a list of intervals kept sorted
 * and disjoint. Statements are visited in script order and update varDomains; expressions are
 * walked operands first, each node popping its operands' results from domainStack or statusStack
 * and pushing its own. A status of 0 means true, 1 false and 2 undecided. In fuzzy mode an
 * undecided comparison also records whether its domain is discrete around zero and which values
 * lie next to it.
 */
#include "kez/script/DomainProcessor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace kez {

namespace {

// Absolute tolerance for comparing ends: the points 0.3 and 0.1 + 0.2 differ by less, so they
// merge into one.
constexpr double kDomainTol = 1e-12;
// An infinite bound carries this value with its sign, but the flag is what makes it infinite:
// domainFinite(2e12) stays finite and sorts below plus infinity through domainKey.
constexpr double kDomainInfValue = 1e12;
// Beyond these sizes a domain, or the pairs of an operation, give way to the covering interval:
// a result that holds every value the exact set holds, so every decision stays sound, and a
// script whose domains double at every IF cannot make the pass run for ever.
constexpr std::size_t kDomainMaxParts = 256;
// Two domains at the limit of 256 parts make 65536 pairs, which are still enumerated; only a
// greater number falls back to the covering intervals.
constexpr std::size_t kDomainMaxPairs = std::size_t(1) << 16;

Bound domainFinite(double v) { return Bound{false, false, v}; }
Bound domainPlusInf() { return Bound{true, false, kDomainInfValue}; }
Bound domainMinusInf() { return Bound{false, true, -kDomainInfValue}; }
bool domainIsInf(const Bound& b) { return b.plusInf || b.minusInf; }

// A total order for sorting (finite values beyond 1e12 stay on their side of the infinities).
double domainKey(const Bound& b) {
    if (b.minusInf)
        return -HUGE_VAL;
    if (b.plusInf)
        return HUGE_VAL;
    return b.value;
}

Interval domainInterval(const Bound& left, const Bound& right) {
    // The left end may not be plus infinity nor the right end minus infinity, and the ends must be
    // in order up to the tolerance; operations that build their result here throw otherwise.
    const bool valid = !left.plusInf && !(std::fabs(left.value - kDomainInfValue) < kDomainTol) &&
                       !right.minusInf && !(std::fabs(right.value + kDomainInfValue) < kDomainTol) &&
                       left.value <= right.value + kDomainTol;
    if (!valid)
        throw std::runtime_error("Inconsistent bounds");
    return Interval{left, right};
}

Interval domainPoint(double v) { return domainInterval(domainFinite(v), domainFinite(v)); }
Interval domainWhole() { return Interval{domainMinusInf(), domainPlusInf()}; }

bool domainIsPoint(const Interval& i) {
    return !domainIsInf(i.left) && !domainIsInf(i.right) &&
           std::fabs(i.left.value - i.right.value) <= kDomainTol;
}
bool domainIsPointZero(const Interval& i) {
    return domainIsPoint(i) && std::fabs(i.left.value) <= kDomainTol;
}

// Intervals are closed, so sharing an end is enough: [0, 1] and [1, 2] touch, and so do ends that
// miss each other by no more than the tolerance.
bool domainTouches(const Interval& a, const Interval& b) {
    const bool leftOk = b.left.minusInf || a.right.plusInf ||
                        (!b.left.plusInf && !a.right.minusInf && b.left.value <= a.right.value + kDomainTol);
    const bool rightOk = b.right.plusInf || a.left.minusInf ||
                         (!b.right.minusInf && !a.left.plusInf && b.right.value >= a.left.value - kDomainTol);
    return leftOk && rightOk;
}

const Bound& domainMaxBound(const Bound& a, const Bound& b) { return domainKey(b) > domainKey(a) ? b : a; }
const Bound& domainMinBound(const Bound& a, const Bound& b) { return domainKey(b) < domainKey(a) ? b : a; }

// Needs at least one part, and parts sorted by left end, since the first one supplies the left end
// of the hull.
Interval domainHull(const Domain& d) {
    Bound right = d.parts.front().right;
    for (const auto& part : d.parts)
        right = domainMaxBound(right, part.right);
    return Interval{d.parts.front().left, right};
}

// Sorts and merges what was gathered into disjoint intervals, the same set as inserting them one
// by one.
void domainNormalise(Domain& d) {
    auto& parts = d.parts;
    if (parts.size() > 1) {
        std::sort(parts.begin(), parts.end(), [](const Interval& a, const Interval& b) {
            const double la = domainKey(a.left), lb = domainKey(b.left);
            if (la != lb)
                return la < lb;
            return domainKey(a.right) < domainKey(b.right);
        });
        std::size_t kept = 0;
        // Sorted by left end, the next interval can only touch the last one kept, so one pass is
        // enough: [0, 1], [1, 2], [5, 5] becomes [0, 2], [5, 5].
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (domainTouches(parts[kept], parts[i])) {
                parts[kept].right = domainMaxBound(parts[kept].right, parts[i].right);
            } else {
                parts[++kept] = parts[i];
            }
        }
        parts.resize(kept + 1);
    }
    if (parts.size() > kDomainMaxParts) {
        const Interval hull = domainHull(d);
        parts.assign(1, hull);
    }
}

Domain domainOf(Interval i) {
    Domain d;
    d.parts.push_back(i);
    return d;
}

// Operands with more pairs than the pass should enumerate are taken by their covering intervals.
template <class Op>
Domain domainPairwise(const Domain& a, const Domain& b, Op op) {
    Domain result;
    // An operand without values gives a result without values, and domainHull below could not take
    // it.
    if (a.parts.empty() || b.parts.empty())
        return result;
    if (a.parts.size() * b.parts.size() > kDomainMaxPairs) {
        result.parts.push_back(op(domainHull(a), domainHull(b)));
        return result;
    }
    result.parts.reserve(a.parts.size() * b.parts.size());
    for (const auto& x : a.parts)
        for (const auto& y : b.parts)
            result.parts.push_back(op(x, y));
    domainNormalise(result);
    return result;
}

Bound domainNegate(const Bound& b) {
    if (b.plusInf)
        return domainMinusInf();
    if (b.minusInf)
        return domainPlusInf();
    return domainFinite(-b.value);
}

Interval domainSum(const Interval& a, const Interval& b) {
    // One infinite end makes the sum's end infinite; adding the carried values instead would give
    // a finite 1e12 or so.
    const Bound left = (a.left.minusInf || b.left.minusInf) ? domainMinusInf()
                                                             : domainFinite(a.left.value + b.left.value);
    const Bound right = (a.right.plusInf || b.right.plusInf)
                            ? domainPlusInf()
                            : domainFinite(a.right.value + b.right.value);
    return domainInterval(left, right);
}

// The ends change places as well as sign: [1, 3] becomes [-3, -1].
Interval domainNegated(const Interval& a) {
    return domainInterval(domainNegate(a.right), domainNegate(a.left));
}

bool domainPositive(const Bound& b) { return b.plusInf || (!b.minusInf && b.value > kDomainTol); }
bool domainNegative(const Bound& b) { return b.minusInf || (!b.plusInf && b.value < -kDomainTol); }

Bound domainEndProduct(const Bound& a, const Bound& b) {
    if (!domainIsInf(a) && !domainIsInf(b))
        return domainFinite(a.value * b.value);
    if ((domainPositive(a) && domainPositive(b)) || (domainNegative(a) && domainNegative(b)))
        return domainPlusInf();
    // A zero end against an infinite one yields that infinity, so [0, 1] times [0, +inf] is [0,
    // +inf]. Past these two tests the signs are opposite, which leaves minus infinity.
    if (!domainIsInf(a) && std::fabs(a.value) <= kDomainTol)
        return b;
    if (!domainIsInf(b) && std::fabs(b.value) <= kDomainTol)
        return a;
    return domainMinusInf();
}

Interval domainProduct(const Interval& a, const Interval& b) {
    // Must come before the end products, which would turn {0} times an unbounded interval into an
    // unbounded result.
    if (domainIsPointZero(a) || domainIsPointZero(b))
        return domainPoint(0.0);
    // The extremes of a product lie at the corners: [-2, 3] times [4, 5] gives -8, -10, 12 and 15,
    // hence [-10, 15].
    const Bound p[4] = {domainEndProduct(a.left, b.left), domainEndProduct(a.left, b.right),
                        domainEndProduct(a.right, b.left), domainEndProduct(a.right, b.right)};
    Bound lo = p[0], hi = p[0];
    for (const Bound& q : p) {
        lo = domainMinBound(lo, q);
        hi = domainMaxBound(hi, q);
    }
    return domainInterval(lo, hi);
}

Interval domainReciprocal(const Interval& i) {
    // Each part of a divisor is inverted on its own, so {0, 2} is refused because of its zero,
    // while an interval that merely reaches zero is not.
    if (domainIsPointZero(i))
        throw std::runtime_error("Division by {0}");
    if (domainIsPoint(i))
        return domainPoint(1.0 / i.left.value);
    const Bound& a = i.left;
    const Bound& b = i.right;
    const bool aZero = !domainIsInf(a) && std::fabs(a.value) <= kDomainTol;
    const bool bZero = !domainIsInf(b) && std::fabs(b.value) <= kDomainTol;
    const bool reachesZero = (a.minusInf || a.value <= kDomainTol) && (b.plusInf || b.value >= -kDomainTol);
    if (reachesZero) {
        // Zero lies strictly inside, so the reciprocal runs off to both infinities and the whole
        // line is taken to cover it.
        if ((a.minusInf || a.value < -kDomainTol) && !bZero)
            return domainWhole();
        if (!domainIsInf(a) && !domainIsInf(b)) {
            // Zero is one of the ends here, and only that side becomes unbounded: [0, 4] gives
            // [0.25, +inf] and [-4, 0] gives [-inf, -0.25].
            if (aZero)
                return domainInterval(domainFinite(1.0 / b.value), domainPlusInf());
            return domainInterval(domainMinusInf(), domainFinite(1.0 / a.value));
        }
        if (aZero)
            return domainInterval(domainFinite(0.0), domainPlusInf());
        return domainInterval(domainMinusInf(), domainFinite(0.0));
    }
    // Away from zero the reciprocal decreases, so the ends swap: [2, 4] gives [0.25, 0.5]. An
    // infinite end turns into 0, as in [2, +inf] giving [0, 0.5].
    if (!domainIsInf(a) && !domainIsInf(b))
        return domainInterval(domainFinite(1.0 / b.value), domainFinite(1.0 / a.value));
    if (a.minusInf)
        return domainInterval(domainFinite(1.0 / b.value), domainFinite(0.0));
    return domainInterval(domainFinite(0.0), domainFinite(1.0 / a.value));
}

// The values of the point intervals, or nothing as soon as one part is not a point.
std::vector<double> domainPoints(const Domain& d) {
    // A domain with no parts also returns nothing, so callers that must tell it from a continuous
    // one test the parts themselves.
    std::vector<double> points;
    for (const auto& part : d.parts) {
        if (!domainIsPoint(part))
            return {};
        points.push_back(part.left.value);
    }
    return points;
}

bool domainAtMost(const Bound& b, double x) { return !b.plusInf && (b.minusInf || b.value <= x); }
bool domainAtLeast(const Bound& b, double x) { return !b.minusInf && (b.plusInf || b.value >= x); }

// Zero counts as covered when it lies inside an interval or within the tolerance of an end;
// domainPoint0 asks more, namely a part that is the point zero.
bool domainCovers0(const Domain& d) {
    for (const auto& part : d.parts)
        if (domainAtMost(part.left, kDomainTol) && domainAtLeast(part.right, -kDomainTol))
            return true;
    return false;
}

bool domainPoint0(const Domain& d) {
    for (const auto& part : d.parts)
        if (domainIsPointZero(part))
            return true;
    return false;
}

// Finds the smallest left end above zero: {-1, 2, 5} gives 2. The last part has the largest left
// end, so if that one is not above zero there is no answer. When the result is false, out keeps
// its value.
bool domainNextAbove(const Domain& d, double& out) {
    if (d.parts.empty())
        return false;
    const Bound& last = d.parts.back().left;
    if (domainIsInf(last) || last.value < kDomainTol)
        return false;
    bool found = false;
    for (const auto& part : d.parts) {
        if (!domainIsInf(part.left) && part.left.value >= kDomainTol && (!found || part.left.value < out)) {
            out = part.left.value;
            found = true;
        }
    }
    return found;
}

// The mirror image: the largest right end below zero, so {-5, -1, 2} gives -1.
bool domainNextBelow(const Domain& d, double& out) {
    if (d.parts.empty())
        return false;
    const Bound& first = d.parts.front().right;
    if (domainIsInf(first) || first.value > -kDomainTol)
        return false;
    bool found = false;
    for (const auto& part : d.parts) {
        if (!domainIsInf(part.right) && part.right.value <= -kDomainTol && (!found || part.right.value > out)) {
            out = part.right.value;
            found = true;
        }
    }
    return found;
}

Domain domainMapPoints(const Domain& d, double (*f)(double), const Interval& otherwise) {
    const std::vector<double> points = domainPoints(d);
    Domain result;
    // Only a domain made wholly of points is mapped value by value; a single true interval in it
    // makes the result the caller's covering interval.
    if (points.empty())
        return domainOf(otherwise);
    for (double p : points)
        result.parts.push_back(domainPoint(f(p)));
    domainNormalise(result);
    return result;
}

double domainLog(double x) { return std::log(x); }
double domainSqrt(double x) { return std::sqrt(x); }

// LOG and SQRT of a value outside their domain refuse here, by name, before any path is priced,
// as a division by {0} does: a NaN would be priced otherwise. A discrete value outside the domain
// refuses (it is one the script holds); so does a domain that lies wholly outside. Where a
// continuous domain only reaches outside, the paths decide: the answer is then true, so that a NaN
// price can be traced back to the function.
bool domainRequire(const Domain& d, const char* name, bool positive) {
    const auto outside = [positive](double v) { return positive ? v <= 0.0 : v < 0.0; };
    const std::string needs = positive ? "above 0" : "0 or above";
    // Runs only for a purely discrete domain. With {0}, LOG throws and SQRT passes, as zero is
    // outside for the first alone.
    for (double p : domainPoints(d)) {
        if (!outside(p)) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.6g", p);
        throw std::runtime_error(std::string(name) + " of " + value + ": its argument must be " + needs);
    }
    // For SQRT, [-3, -1] throws here because even its largest value is negative, whereas [-3, 2]
    // goes on and returns true.
    const bool whollyOutside = !d.parts.empty() && std::all_of(d.parts.begin(), d.parts.end(), [&](const Interval& i) {
        return !i.right.plusInf && (i.right.minusInf || outside(i.right.value));
    });
    if (whollyOutside)
        throw std::runtime_error(std::string(name) + " of a value that is never " + needs + ": its argument must be " +
                                 needs);
    return std::any_of(d.parts.begin(), d.parts.end(), [&](const Interval& i) {
        return i.left.minusInf || (!i.left.plusInf && outside(i.left.value));
    });
}

} // namespace

// Every variable starts as {0}, so one read before its first assignment counts as zero.
DomainProcessor::DomainProcessor(std::size_t variableCount, bool fuzzyFlag)
    : fuzzy(fuzzyFlag), varDomains(variableCount, domainOf(domainPoint(0.0))) {}

void DomainProcessor::processStatement(Node& statement) { statement.accept(*this); }

void DomainProcessor::expression(Node& root) { acceptPostOrder(root, *this); }

Domain DomainProcessor::pop() {
    Domain d = std::move(domainStack.back());
    domainStack.pop_back();
    return d;
}

int DomainProcessor::popStatus() {
    const int status = statusStack.back();
    statusStack.pop_back();
    return status;
}

// Every comparison and connective passes through here, so the flags on the node and the entry its
// parent pops cannot differ.
void DomainProcessor::setStatus(boolNode& node, int status) {
    node.knownTrue = status == 0;
    node.knownFalse = status == 1;
    statusStack.push_back(status);
}

void DomainProcessor::statements(Node& node, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        node.arguments[i]->accept(*this);
}

// Statements.

void DomainProcessor::visit(NodeAssign& node) {
    // The target is read directly and not visited: a visit would push its domain and leave an
    // entry that nobody pops.
    const std::uint64_t target = static_cast<const NodeVar&>(*node.arguments[0]).index;
    expression(*node.arguments[1]);
    varDomains[target] = pop();
}

void DomainProcessor::visit(NodePays& node) {
    const std::uint64_t target = static_cast<const NodeVar&>(*node.arguments[0]).index;
    expression(*node.arguments[1]);
    // The reciprocal of [0, +inf] is [0, +inf] again, so a payment counts with its sign but not
    // its size: paying 100 into {0} gives [0, +inf], while paying 0 changes nothing.
    const Domain factor = domainOf(domainReciprocal(
        Interval{domainFinite(0.0), domainPlusInf()}));
    const Domain paid = domainPairwise(pop(), factor, domainProduct);
    varDomains[target] = domainPairwise(varDomains[target], paid, domainSum);
}

void DomainProcessor::visit(NodeIf& node) {
    expression(*node.arguments[0]);
    const int status = popStatus();
    const std::size_t count = node.arguments.size();
    // A negative firstElse means there is no ELSE; the else range is then empty.
    const std::size_t elseStart = node.firstElse < 0 ? count : static_cast<std::size_t>(node.firstElse);
    node.knownTrue = status == 0;
    node.knownFalse = status == 1;
    // When the condition is decided, only the branch that runs is walked: the other one neither
    // widens any variable nor raises its errors, such as a division by {0}.
    if (status == 0) {
        statements(node, 1, elseStart);
        return;
    }
    if (status == 1) {
        statements(node, elseStart, count);
        return;
    }
    // Both branches must start from the same domains, so those of the assigned variables are saved
    // first. assignedVariables has to name every variable that either branch writes; one left out
    // would carry its THEN value into the ELSE.
    std::vector<Domain> before;
    before.reserve(node.assignedVariables.size());
    for (std::uint64_t v : node.assignedVariables)
        before.push_back(varDomains[v]);
    statements(node, 1, elseStart);
    std::vector<Domain> afterThen;
    afterThen.reserve(node.assignedVariables.size());
    // Sets the THEN results aside and puts the saved domains back for the ELSE.
    for (std::size_t k = 0; k < node.assignedVariables.size(); ++k) {
        const std::uint64_t v = node.assignedVariables[k];
        afterThen.push_back(std::move(varDomains[v]));
        varDomains[v] = std::move(before[k]);
    }
    statements(node, elseStart, count);
    // Either branch may have run, so the outcomes are united: x at {0} with x = 1 in the THEN and
    // no ELSE ends as {0, 1}.
    for (std::size_t k = 0; k < node.assignedVariables.size(); ++k) {
        Domain& current = varDomains[node.assignedVariables[k]];
        current.parts.insert(current.parts.end(), afterThen[k].parts.begin(), afterThen[k].parts.end());
        domainNormalise(current);
    }
}

void DomainProcessor::visit(NodeCollect& node) { statements(node, 0, node.arguments.size()); }

// Expressions and conditions: acceptPostOrder has visited the operands already.

void DomainProcessor::visit(NodeConst& node) { domainStack.push_back(domainOf(domainPoint(node.constantValue))); }
void DomainProcessor::visit(NodeVar& node) { domainStack.push_back(varDomains[node.index]); }
void DomainProcessor::visit(NodeSpot&) { domainStack.push_back(domainOf(domainWhole())); }

void DomainProcessor::visit(NodeAdd&) {
    const Domain right = pop();
    const Domain left = pop();
    domainStack.push_back(domainPairwise(left, right, domainSum));
}
void DomainProcessor::visit(NodeSub&) {
    const Domain right = pop();
    const Domain left = pop();
    domainStack.push_back(domainPairwise(left, right, [](const Interval& a, const Interval& b) {
        return domainSum(a, domainNegated(b));
    }));
}
void DomainProcessor::visit(NodeMult&) {
    const Domain right = pop();
    const Domain left = pop();
    domainStack.push_back(domainPairwise(left, right, domainProduct));
}
void DomainProcessor::visit(NodeDiv&) {
    const Domain right = pop();
    const Domain left = pop();
    domainStack.push_back(domainPairwise(left, right, [](const Interval& a, const Interval& b) {
        return domainProduct(a, domainReciprocal(b));
    }));
}
void DomainProcessor::visit(NodeUminus&) {
    Domain d = pop();
    for (auto& part : d.parts)
        part = domainNegated(part);
    // Negating turns the order round: [1, 2], [5, 5] becomes [-2, -1], [-5, -5]. Reversing
    // restores the ascending order that domainHull and the comparisons rely on.
    std::reverse(d.parts.begin(), d.parts.end());
    domainStack.push_back(std::move(d));
}
void DomainProcessor::visit(NodeUplus&) {}

namespace {
template <bool IsMax>
void domainRunningExtreme(std::vector<Domain>& stack, std::size_t count) {
    // The operands are the top count entries of the stack, and there must be at least one. They
    // are folded from the first on and replaced by a single result: the maximum of {1, 4} and {2}
    // is {2, 4}.
    const std::size_t first = stack.size() - count;
    Domain running = std::move(stack[first]);
    for (std::size_t i = first + 1; i < stack.size(); ++i) {
        running = domainPairwise(running, stack[i], [](const Interval& a, const Interval& b) {
            if (IsMax)
                return domainInterval(domainMaxBound(a.left, b.left), domainMaxBound(a.right, b.right));
            return domainInterval(domainMinBound(a.left, b.left), domainMinBound(a.right, b.right));
        });
    }
    stack.resize(first);
    stack.push_back(std::move(running));
}
} // namespace

void DomainProcessor::visit(NodeMax& node) { domainRunningExtreme<true>(domainStack, node.arguments.size()); }
void DomainProcessor::visit(NodeMin& node) { domainRunningExtreme<false>(domainStack, node.arguments.size()); }

void DomainProcessor::visit(NodeLog&) {
    const Domain d = pop();
    // A true answer is only noted in pathFaults and the pass goes on; a value certain to be
    // outside has thrown already.
    if (domainRequire(d, "LOG", true))
        pathFaults.push_back("LOG of a value that is 0 or below on some paths: its argument must be above 0");
    domainStack.push_back(domainMapPoints(d, domainLog, domainWhole()));
}
void DomainProcessor::visit(NodeSqrt&) {
    const Domain d = pop();
    if (domainRequire(d, "SQRT", false))
        pathFaults.push_back("SQRT of a value that is below 0 on some paths: its argument must be 0 or above");
    domainStack.push_back(
        domainMapPoints(d, domainSqrt, domainInterval(domainFinite(0.0), domainPlusInf())));
}
void DomainProcessor::visit(NodePow&) {
    const Domain exponent = pop();
    const Domain base = pop();
    const std::vector<double> a = domainPoints(base);
    const std::vector<double> b = domainPoints(exponent);
    // A continuous or empty operand, or too many pairs, gives the whole line; a power is worked
    // out only from points.
    if (a.empty() || b.empty() || a.size() * b.size() > kDomainMaxPairs) {
        domainStack.push_back(domainOf(domainWhole()));
        return;
    }
    Domain result;
    for (double x : a)
        for (double y : b)
            result.parts.push_back(domainPoint(std::pow(x, y)));
    domainNormalise(result);
    domainStack.push_back(std::move(result));
}

void DomainProcessor::visit(NodeSmooth&) {
    // Operands come off in reverse order: width, value below, value above, then x.
    pop(); // the width plays no part
    const Domain below = pop();
    const Domain above = pop();
    const Domain x = pop();
    // At least one part of x must be a true interval, so {1, 2} throws and SPOT is accepted.
    if (!domainPoints(x).empty() || x.parts.empty())
        throw std::runtime_error("Smooth called with discrete x");
    // The result lies between the two outer values, whichever is larger: 1 above and 0 below gives
    // [0, 1].
    const Bound lo = (above.parts.empty() || below.parts.empty())
                         ? domainMinusInf()
                         : domainMinBound(above.parts.front().left, below.parts.front().left);
    const Bound hi = (above.parts.empty() || below.parts.empty())
                         ? domainPlusInf()
                         : domainMaxBound(domainHull(above).right, domainHull(below).right);
    domainStack.push_back(domainOf(domainInterval(lo, hi)));
}

void DomainProcessor::visit(NodeSup& node) {
    const Domain d = pop();
    // False once the largest value does not exceed zero, true once the smallest does. [0, 3] meets
    // neither test and stays undecided, since zero itself is not greater than zero.
    if (d.parts.empty() || domainAtMost(domainHull(d).right, kDomainTol)) {
        setStatus(node, 1);
        return;
    }
    if (domainAtLeast(d.parts.front().left, kDomainTol)) {
        setStatus(node, 0);
        return;
    }
    if (fuzzy) {
        const bool covers = domainCovers0(d);
        // Continuous only if zero lies in an interval without being a point of its own, as in [-1,
        // 3]. Otherwise the nearest values become the bounds: {-1, 2} gives -1 and 2, while {0, 2}
        // gives 0 and 2, zero being on the false side.
        node.isDiscrete = !(covers && !domainPoint0(d));
        if (node.isDiscrete) {
            double v = 0.0;
            if (domainNextAbove(d, v))
                node.rightBound = v;
            if (covers)
                node.leftBound = 0.0;
            else if (domainNextBelow(d, v))
                node.leftBound = v;
        }
    }
    setStatus(node, 2);
}

void DomainProcessor::visit(NodeSupEqual& node) {
    const Domain d = pop();
    // Differs from the strict comparison at zero: {0} and [0, 3] are true here.
    if (d.parts.empty() || domainAtMost(domainHull(d).right, -kDomainTol)) {
        setStatus(node, 1);
        return;
    }
    if (domainAtLeast(d.parts.front().left, -kDomainTol)) {
        setStatus(node, 0);
        return;
    }
    if (fuzzy) {
        const bool covers = domainCovers0(d);
        node.isDiscrete = !(covers && !domainPoint0(d));
        if (node.isDiscrete) {
            double v = 0.0;
            // Zero is now on the true side and so serves as the right bound: {-1, 0} gives -1 and
            // 0.
            if (covers)
                node.rightBound = 0.0;
            else if (domainNextAbove(d, v))
                node.rightBound = v;
            if (domainNextBelow(d, v))
                node.leftBound = v;
        }
    }
    setStatus(node, 2);
}

void DomainProcessor::visit(NodeEqual& node) {
    const Domain d = pop();
    if (!domainCovers0(d)) {
        setStatus(node, 1);
        return;
    }
    // Touching parts have been merged, so a single part at zero means that no other value is
    // possible.
    if (d.parts.size() == 1 && domainIsPointZero(d.parts.front())) {
        setStatus(node, 0);
        return;
    }
    if (fuzzy) {
        node.isDiscrete = domainPoint0(d);
        if (node.isDiscrete) {
            double v = 0.0;
            // Zero needs a bound on both sides; where the domain has no value on a side, half a
            // unit stands in, so {0, 3} gives -0.5 and 3.
            node.rightBound = domainNextAbove(d, v) ? v : 0.5;
            node.leftBound = domainNextBelow(d, v) ? v : -0.5;
        }
    }
    setStatus(node, 2);
}

void DomainProcessor::visit(NodeAnd& node) {
    const int right = popStatus();
    const int left = popStatus();
    // One false operand settles it even if the other is undecided; true needs both.
    setStatus(node, (left == 1 || right == 1) ? 1 : (left == 0 && right == 0) ? 0 : 2);
}
void DomainProcessor::visit(NodeOr& node) {
    const int right = popStatus();
    const int left = popStatus();
    // The mirror of AND: one true operand is enough, and false needs both.
    setStatus(node, (left == 0 || right == 0) ? 0 : (left == 1 && right == 1) ? 1 : 2);
}
void DomainProcessor::visit(NodeNot& node) {
    const int status = popStatus();
    setStatus(node, status == 0 ? 1 : status == 1 ? 0 : 2);
}
void DomainProcessor::visit(NodeTrue&) { statusStack.push_back(0); }
void DomainProcessor::visit(NodeFalse&) { statusStack.push_back(1); }

} // namespace kez
