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
// The report: sections, each ended by a null (no section holds one).
//   1. the folder the line ended in, as pwd prints it (with its line feed)
//   2. the folder before it ($OLDPWD, may be empty)
// Only a report of exactly these sections, each of them ended, is whole;
// anything else changes nothing.
constexpr char sectionEnd = '\0';
constexpr int folderSections = 2;

}  // namespace zcmd::protocol
