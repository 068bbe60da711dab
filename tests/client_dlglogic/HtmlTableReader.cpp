/*
 * Reads a page in one pass, alternating text runs and tags. Text runs are decoded into one shared
 * buffer, which the end tags of title, p and td take as their value; a stack of open tag names
 * makes each end tag match the innermost open one. On any error reading stops at once and the page
 * built so far is returned with Error set.
 */
#include "HtmlTableReader.h"

#include <set>
#include <string_view>

namespace htmltest {

namespace {

// Appends the decoded text to out. Each '&' must begin one of the five references, so "a &amp; b"
// gives "a & b"; any other '&' reports up to eight bytes from it. The index moves by the reference
// length minus one because the loop adds one.
bool Decode(std::string_view raw, std::string& out, std::string& error) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<' || c == '>') {
      error = "stray bracket in text";
      return false;
    }
    if (c != '&') {
      out += c;
      continue;
    }
    static const std::pair<std::string_view, char> refs[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    bool found = false;
    for (const auto& [name, ch] : refs) {
      if (raw.substr(i, name.size()) == name) {
        out += ch;
        i += name.size() - 1;
        found = true;
        break;
      }
    }
    if (!found) {
      error = "unknown reference at " + std::string(raw.substr(i, 8));
      return false;
    }
  }
  return true;
}

// The value of attr in a tag's text ("width=25%   " gives "25%").
std::string Attribute(std::string_view tag, std::string_view attr) {
  // The value runs from after "attr=" to the next space or '>', or to the end of the tag text, and
  // a missing attribute gives an empty string. In "table width=100%   height=220 border=1",
  // "height" gives "220".
  const size_t at = tag.find(std::string(attr) + "=");
  if (at == std::string_view::npos) return {};
  size_t i = at + attr.size() + 1;
  size_t end = tag.find_first_of(" >", i);
  return std::string(tag.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

}  // namespace

Page ReadPage(const std::string& html) {
  // Any tag name outside this set is an error, as are upper-case names, since the match is exact.
  static const std::set<std::string> known = {"html", "head", "title", "meta", "body", "style", "p",
                                              "table", "tr", "td", "div", "strong"};
  Page page;
  std::vector<std::string> open;
  std::string text;
  bool inCell = false;
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const size_t next = html.find('<', i);
      // A text run lasts up to the next '<' or to the end of the page.
      std::string_view raw(html.data() + i, (next == std::string::npos ? html.size() : next) - i);
      if (!Decode(raw, text, page.Error)) return page;
      i += raw.size();
      continue;
    }
    const size_t close = html.find('>', i);
    if (close == std::string::npos) {
      page.Error = "unclosed tag";
      return page;
    }
    std::string_view tag(html.data() + i + 1, close - i - 1);
    i = close + 1;
    const bool end = !tag.empty() && tag[0] == '/';
    if (end) tag.remove_prefix(1);
    // A leading '/' marks an end tag; the name is the text up to the first space.
    const std::string name(tag.substr(0, tag.find(' ')));
    if (!known.count(name)) {
      page.Error = "unknown tag " + name;
      return page;
    }
    if (!end) {
      // meta has no end tag, so it is never pushed.
      if (name == "meta") continue;
      if (name == "style") {  // raw text up to its end tag
        const size_t styleEnd = html.find("</style>", i);
        if (styleEnd == std::string::npos) {
          page.Error = "unclosed style";
          return page;
        }
        // Skips the eight bytes of "</style>", so the style content is neither decoded nor pushed.
        i = styleEnd + 8;
        continue;
      }
      if (name == "tr") page.Rows.emplace_back();
      if (name == "table") page.TableHeight = Attribute(tag, "height");
      if (name == "td") {
        if (page.Rows.empty()) {
          page.Error = "cell outside a row";
          return page;
        }
        // Widths are read from the first row only, which the exporter writes as the header.
        if (page.Rows.size() == 1) page.HeaderWidths.push_back(Attribute(tag, "width"));
        inCell = true;
      }
      // Opening title, p or td drops earlier text, so only their own content is taken.
      if (name == "title" || name == "p" || name == "td") text.clear();
      open.push_back(name);
      continue;
    }
    if (open.empty() || open.back() != name) {
      page.Error = "mismatched end tag " + name;
      return page;
    }
    open.pop_back();
    if (name == "title") page.Title = text;
    if (name == "p") page.Heading = text;
    if (name == "td") {
      page.Rows.back().push_back(text);
      inCell = false;
    }
    // Inside a cell the text keeps growing across inner end tags; outside a cell, end tags other
    // than div and strong drop it, so text in strong or div reaches the enclosing p or title.
    if (!inCell && name != "div" && name != "strong") text.clear();
  }
  // A tag still open at the end is an error naming the innermost one.
  if (!open.empty()) page.Error = "unclosed " + open.back();
  return page;
}

}  // namespace htmltest
