#pragma once
// A small strict reader of the exported pages: known tags only, the five
// character references the exporter writes and nothing else after "&", no
// stray "<" or ">" in text. It answers the title and the text of every table
// cell, row by row, or an error.
#include <string>
#include <vector>

namespace htmltest {

struct Page {
  std::string Error;  // empty when the page was read
  std::string Title;
  std::string Heading;  // the text of the <p>
  std::vector<std::vector<std::string>> Rows;
  std::vector<std::string> HeaderWidths;  // the width attributes of the first row's cells
  std::string TableHeight;
};

Page ReadPage(const std::string& html);

}  // namespace htmltest
