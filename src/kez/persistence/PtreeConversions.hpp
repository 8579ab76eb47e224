#pragma once

// Containers to and from property-tree nodes, and the number, integer and boolean scalars of a
// tree. A writer returns a fresh node (empty text) that the caller appends under the member's key;
// a reader takes the node found under the key. Children are named directly: a "." in a key is
// part of the child's name, never a path step.
//
// Reading a node's text (numbers, integers, booleans): blanks around the value are allowed; a
// number is a decimal number or one of "nan", "-nan", "inf", "-inf" (what the writers print for
// non-finite values). A bad text raises boost::property_tree::ptree_bad_data with
// "conversion of data to type \"double\" failed" ("int", "bool", "unsigned long" for the others).
// A missing child raises ptree_bad_path "No such node (<path>)".

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kez/persistence/ValueEncoding.hpp"

namespace kez {

// --- Scalars ---------------------------------------------------------------------------------

double ReadTreeNumber(const std::string& text);
std::int32_t ReadTreeInteger(const std::string& text);
bool ReadTreeBoolean(const std::string& text); // "1", "0", "true", "false"
std::uint64_t ReadTreeSize(const std::string& text);

// Replace-or-add the text of the child at `path`; numbers as NumberToText prints them.
void PutNumber(boost::property_tree::ptree& tree, const std::string& path, double value);
double GetNumber(const boost::property_tree::ptree& tree, const std::string& path);
// Appends `child` under the child name `name` (no path splitting) and returns the node appended.
// The subtree is swapped in, not copied: a property tree has no move operations, so building the
// pair and inserting it would copy every level of a nested document again at each level above.
boost::property_tree::ptree& AppendTree(boost::property_tree::ptree& tree, const std::string& name,
                                        boost::property_tree::ptree&& child);

// Appends the element child "<index>" holding `text` (the children of a vector node).
void AppendElement(boost::property_tree::ptree& node, std::size_t index, const std::string& text);

std::int32_t GetInteger(const boost::property_tree::ptree& tree, const std::string& path);
bool GetBoolean(const boost::property_tree::ptree& tree, const std::string& path);
std::uint64_t GetSize(const boost::property_tree::ptree& tree, const std::string& path);

// The child at `path`, or an empty node when the tree has none: for optional container members,
// which a writer leaves out when they are empty.
const boost::property_tree::ptree& ChildOrEmpty(const boost::property_tree::ptree& tree, const std::string& path);

// --- Vectors ---------------------------------------------------------------------------------
// One child per element, named by its index ("0", "1", ...). Texts: an empty element gets no
// child. Booleans: "1" or "0".
boost::property_tree::ptree VectorToPtree(const std::vector<double>& values);
boost::property_tree::ptree VectorToPtree(const std::vector<std::string>& values);
boost::property_tree::ptree VectorToPtree(const std::vector<bool>& values);
boost::property_tree::ptree VectorToPtree(const std::vector<std::uint64_t>& values);

// Children in stored order; each child's name gives its position (read as atol does). A position
// below the current length replaces that element; a higher one first pads with default elements.
// A negative position raises std::out_of_range "invalid vector subscript" ("invalid vector<bool>
// subscript"). Padding with more than kMaxVectorGap default elements in all raises std::out_of_range
// too: a document can not make the reader allocate more than its data justifies. The readers of a
// node that holds several vectors (a matrix, a map of text lists) share that allowance among them.
inline constexpr std::size_t kMaxVectorGap = 1u << 16;

template <typename T>
std::vector<T> PtreeToVector(const boost::property_tree::ptree& node);
template <>
std::vector<double> PtreeToVector<double>(const boost::property_tree::ptree& node);
template <>
std::vector<std::string> PtreeToVector<std::string>(const boost::property_tree::ptree& node);
template <>
std::vector<bool> PtreeToVector<bool>(const boost::property_tree::ptree& node);
template <>
std::vector<std::uint64_t> PtreeToVector<std::uint64_t>(const boost::property_tree::ptree& node);

// --- Matrices --------------------------------------------------------------------------------
// One child per row, named by its index ("0", "1", ...), holding the row as VectorToPtree writes
// it. Rows may differ in length. The reader takes the rows in stored order and ignores their
// names, so rows with empty names (as older documents have them) read too.
boost::property_tree::ptree MatrixToPtree(const std::vector<std::vector<double>>& rows);
std::vector<std::vector<double>> PtreeToMatrix(const boost::property_tree::ptree& node);

// --- Maps ------------------------------------------------------------------------------------
// One child per entry in the container's order, named by the key (a number key as NumberToText
// prints it). A named-number list gives one child per distinct name, in order of first
// appearance, holding the last value given for that name. Readers: a later child with the key
// of an earlier one replaces its value; number keys are read strictly (boost::bad_lexical_cast).
boost::property_tree::ptree MapToPtree(const std::map<std::string, double>& map);
boost::property_tree::ptree MapToPtree(const std::map<std::string, std::string>& map);
boost::property_tree::ptree MapToPtree(const std::map<double, std::string>& map);
boost::property_tree::ptree MapToPtree(const NamedNumberList& list);
boost::property_tree::ptree MapToPtree(const NamedNumberListMap& map);
boost::property_tree::ptree MapToPtree(const NamedNumberListMapMap& map);
boost::property_tree::ptree MapToPtree(const std::map<std::string, std::vector<std::string>>& map);

template <typename M>
M PtreeToMap(const boost::property_tree::ptree& node);
template <>
std::map<std::string, double> PtreeToMap<std::map<std::string, double>>(const boost::property_tree::ptree& node);
template <>
std::map<std::string, std::string> PtreeToMap<std::map<std::string, std::string>>(
    const boost::property_tree::ptree& node);
template <>
std::map<double, std::string> PtreeToMap<std::map<double, std::string>>(const boost::property_tree::ptree& node);
template <>
NamedNumberList PtreeToMap<NamedNumberList>(const boost::property_tree::ptree& node);
template <>
NamedNumberListMap PtreeToMap<NamedNumberListMap>(const boost::property_tree::ptree& node);
template <>
NamedNumberListMapMap PtreeToMap<NamedNumberListMapMap>(const boost::property_tree::ptree& node);
template <>
std::map<std::string, std::vector<std::string>> PtreeToMap<std::map<std::string, std::vector<std::string>>>(
    const boost::property_tree::ptree& node);

} // namespace kez
