#pragma once

// Reading single values of the curve and instrument documents. Every failure names the key or
// the child it came from, so that a bad document says where it is bad.
//
// Flat key map: a missing key is left to the caller (the member keeps its value); a key whose
// list is empty raises std::out_of_range "invalid vector subscript (<key>)"; a number or count
// that does not read whole raises Error naming the key and the text.
// Property tree: a missing child raises ptree_bad_path "No such node (<path>)"; a bad text raises
// ptree_bad_data with the library's conversion text followed by the child's name.

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {
namespace persistence_reading {

using boost::property_tree::ptree;

// The message of the failure being handled; called inside a catch block.
std::string currentFailureText();

// A named value (an enumeration, a frequency, a roll rule) read by `parse`; any failure becomes
// Error naming the key and the text, with the parser's own message.
template <typename Parse>
auto readNamed(const std::string& text, const std::string& key, Parse parse) -> decltype(parse(text));

// The list under `key`, or null when the map has none.
const std::vector<std::string>* findEntry(const FlatMap& map, const std::string& key);
const std::string& firstText(const std::vector<std::string>& list, const std::string& key);

double flatNumber(const std::string& text, const std::string& key);
std::int32_t flatInteger(const std::string& text, const std::string& key);
std::vector<double> flatNumbers(const std::vector<std::string>& list, const std::string& key);
std::vector<std::vector<double>> flatMatrix(const std::vector<std::string>& list, const std::string& key);
Date flatDate(const std::string& text, const std::string& key);
std::vector<Date> flatDates(const std::vector<std::string>& list, const std::string& key);
DayCounter readDayCounter(const std::string& text, const std::string& key);
Period readPeriod(const std::string& text, const std::string& key);

// The single-text entries of the common kinds; false (and `value` untouched) for a missing key.
bool readFlatNumber(const FlatMap& map, const std::string& key, double& value);
bool readFlatInteger(const FlatMap& map, const std::string& key, int& value);
bool readFlatText(const FlatMap& map, const std::string& key, std::string& value);
bool readFlatFlag(const FlatMap& map, const std::string& key, bool& value);
bool readFlatDate(const FlatMap& map, const std::string& key, Date& value);

// The child named exactly `name` (a "." in it is part of the name).
const ptree& child(const ptree& tree, const std::string& name);
const std::string& treeText(const ptree& tree, const std::string& name);
double treeNumber(const ptree& tree, const std::string& name);
std::int32_t treeInteger(const ptree& tree, const std::string& name);
bool treeFlag(const ptree& tree, const std::string& name);
// An instrument's own label: the last "m_label" child (the first one is the base label).
const std::string& ownLabel(const ptree& tree);
Date treeDate(const ptree& tree, const std::string& name);

// A text vector node that keeps empty elements (a null date, an empty label) as children with
// an empty text, so that they come back in place, the last ones included.
ptree textVectorNode(const std::vector<std::string>& texts);
std::vector<Date> treeDates(const ptree& node, const std::string& name);

// Appends a child, keeping any earlier child of the same name.
void appendText(ptree& tree, const std::string& name, const std::string& text);

// A path that is the one child `name` (a "." in it is part of the name).
ptree::path_type exact(const std::string& name);
// Sets the child named exactly `name`, replacing an earlier one.
void putText(ptree& tree, const std::string& name, const std::string& text);
// A flag as the tree writes it: "true" / "false".
void putFlag(ptree& tree, const std::string& name, bool value);

[[noreturn]] void failUnreadable(const std::string& key, const std::string& text);

// The text of a member that a printer of Enumerations.hpp gives. Those printers fail with a bare
// std::string (an object never built, say, holds 0 where no member has it); a writer passes that
// failure on as Error with the same text.
template <typename Print>
std::string printedName(Print print);
[[noreturn]] void failUnprintable(const std::string& text);

// A member whose key a flat key map may leave out only when the object read into already holds a
// valid value: `valid` tells whether the value that the read leaves is one. Error naming the key.
void requireValidMember(bool valid, const std::string& key);

template <typename Parse>
auto readNamed(const std::string& text, const std::string& key, Parse parse) -> decltype(parse(text)) {
    try {
        return parse(text);
    } catch (...) {
        failUnreadable(key, text);
    }
}

template <typename Print>
std::string printedName(Print print) {
    try {
        return print();
    } catch (const std::string& text) {
        failUnprintable(text);
    }
}

} // namespace persistence_reading
} // namespace kez
