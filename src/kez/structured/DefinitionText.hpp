#pragma once

#include <string>
#include <vector>

namespace kez {

// Text rules of structured-product definition files: comment removal, the YAML clean-up that
// runs before it, and the field-name rule that the declared trade fields must keep.

// Removes "#" comments line by line. A "#" inside single or double quotes stays (quotes do not
// carry over to the next line, and a "#" needs no blank before it). Lines more indented than a
// line whose text begins with "|" or ">" form a block whose lines starting with "#" vanish whole.
// Every line written ends with "\n"; trimLineEnds drops trailing blanks, tabs and carriage
// returns; an emptied line is kept as "\n" only with keepEmptyLines.
std::string stripComments(const std::string& text, bool keepEmptyLines, bool trimLineEnds);

// One list item without its trailing comment and surrounding blanks: "  K1   # first strike" is
// "K1"; a "#" inside quotes keeps the whole value.
std::string stripValueComment(const std::string& value);

// Drops a leading UTF-8 byte-order mark and every carriage return; the UTF-8 no-break space
// becomes a space and a tab two spaces, so that hand-written files indent as they look.
std::string normalizeYamlText(const std::string& text);

// A field name becomes a variable of the payoff scripts: an ASCII letter followed by ASCII letters
// and digits, and none of the script's reserved words in any letter case.
bool isValidFieldName(const std::string& name);

// Throws std::runtime_error for the first invalid name of the list, naming the kind ("strike").
void checkFieldNames(const std::vector<std::string>& names, const std::string& kind);

} // namespace kez
