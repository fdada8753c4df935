#pragma once

#include <string>
#include <string_view>

// Pieces of the XMLTV text the converter writes.

// Appends ` start="S" stop="E" channel="C.DMS"` with S and E as XMLTV time stamps; values unescaped,
// because the server's own escaping is carried through.
void AppendProgrammeAttributes(std::string& out, std::string_view start, std::string_view stop,
                               std::string_view channel);

// Two blanks per depth, at most fourteen.
std::string_view Indent(int depth);
