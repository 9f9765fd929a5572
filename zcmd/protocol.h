// What zerak and zcmd, its bundled interpreter, agree on: the argument before
// a line, the descriptor and variables zerak hands every run, and the shape of
// the report in which zcmd hands back what a line ended with. Both sides
// include this header; it holds constants only, since zcmd is built without
// the C++ library.
#pragma once

namespace zcmd::protocol {

// zerak runs a line as "zcmd /C LINE" (any interpreter COMSPEC names gets it so).
constexpr char lineOption[] = "/C";

// The descriptor on which the report is written, and the variable that names
// it to zcmd (a single digit; a report goes nowhere when it is not open).
constexpr int reportDescriptor = 9;
constexpr char reportDescriptorVariable[] = "ZERAK_REPORT_FD";
// The column in which the line's output starts, so that zcmd keeps the folder
// it prints to the rest of that row.
constexpr char startColumnVariable[] = "ZERAK_START_COLUMN";
// The aliases the lines before defined, as lines of "alias 'NAME=VALUE'"
// (in single quotes, a quote in them as '\''), for zcmd to define before the
// line.
constexpr char aliasesVariable[] = "ZERAK_ALIASES";
constexpr char aliasDefinitionStart[] = "alias '";
// The report: sections, each ended by a null (no section holds one).
//   1. the folder the line ended in, as pwd prints it (with its line feed)
//   2. the folder before it ($OLDPWD, may be empty)
// and, from zcmd, the state the line ended with:
//   3. stateMark
//   4. the file mode mask, as umask prints it (octal digits, a line feed)
//   5. the exported variables, as "export -p" prints them
//   6. the aliases, as "alias" prints them
// Only a report of exactly two or exactly six sections, each of them ended,
// the third of them stateMark, is whole; anything else changes nothing.
constexpr char sectionEnd = '\0';
constexpr char stateMark[] = "zerak-state 1";
constexpr int folderSections = 2;
constexpr int stateSections = 6;

// Variables that belong to one run and are never carried from a line to the
// next: the folder's (its own sections carry it), the shell's nesting and
// last argument, the terminal's, zerak's own to zcmd, and those of zcmd's
// script (named from scriptVariablePrefix). Each run gets zerak's own.
constexpr const char* oneRunVariables[] = {
    "PWD", "OLDPWD", "SHLVL", "_", "TERM", "COLUMNS", "LINES",
    reportDescriptorVariable, startColumnVariable, aliasesVariable,
};
constexpr char scriptVariablePrefix[] = "__zerak_";

}  // namespace zcmd::protocol
