/*
 * Decodes UTF-8 through NextUtf8, which returns one code point per call and always advances, and
 * encodes through AppendUtf8. Validation, UTF-8 to UTF-16LE conversion and the repair of damaged
 * BOM-marked files all step through NextUtf8. UTF-16 input is read as 16-bit units in either byte
 * order and surrogate pairs are joined before encoding. DecodeTextFile chooses among these paths
 * by the leading byte-order mark.
 */
#include "TextCodec.h"

#include <cstdint>

namespace vz {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at bytes[pos]; advances pos past it. An invalid
// sequence yields kReplacement and consumes one byte, so decoding always
// makes progress and resynchronises on the next lead byte.
char32_t NextUtf8(std::string_view bytes, size_t& pos, bool& ok) {
  // Precondition: pos < bytes.size(); every caller loops only while that holds.
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  ok = true;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes C0 and C1 are left out because they could only encode values below 0x80, and F5 to
  // FF because they exceed U+10FFFF; stray continuation bytes 80 to BF also fall to the else
  // branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    ok = false;
    ++pos;
    return kReplacement;
  }
  // The lead byte plus need continuation bytes must fit: "\xE2\x82" at pos 0 has 2 bytes left with
  // need 2, so it is rejected.
  if (bytes.size() - pos <= need) {
    ok = false;
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(bytes[pos + i]);
    if ((b & 0xC0u) != 0x80u) {
      ok = false;
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // min rejects overlong forms, so E0 80 80 decodes to 0 < 0x800; the range check rejects encoded
  // surrogates, so ED A0 80 gives 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ok = false;
    ++pos;
    return kReplacement;
  }
  pos += need + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Callers pass only values up to 0x10FFFF, so four bytes are always enough; for example 0xE9
  // becomes C3 A9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUnit16Le(std::string& out, uint16_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size());
  // An odd trailing byte belongs to no unit and is replaced after the loop.
  const size_t units = bytes.size() / 2;
  auto unitAt = [&](size_t i) -> uint16_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return littleEndian ? static_cast<uint16_t>(a | (b << 8)) : static_cast<uint16_t>((a << 8) | b);
  };
  for (size_t i = 0; i < units; ++i) {
    const uint16_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < units) {
        const uint16_t low = unitAt(i + 1);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // D83D followed by DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
          AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (low - 0xDC00)));
          ++i;
          continue;
        }
      }
      // An unpaired high surrogate becomes U+FFFD, and the unit that follows it is decoded on its
      // own in the next iteration.
      AppendUtf8(out, kReplacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  bool ok = true;
  while (pos < bytes.size()) {
    // Stops at the first bad sequence instead of scanning the rest.
    NextUtf8(bytes, pos, ok);
    if (!ok) return false;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 up encode as two UTF-8 bytes, so twice the input length is the most the output
  // can need.
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string ToValidUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Latin1ToUtf8(bytes);
}

std::string Utf16LeToUtf8(std::string_view bytes) { return Utf16ToUtf8(bytes, true); }

std::string Utf16BeToUtf8(std::string_view bytes) { return Utf16ToUtf8(bytes, false); }

std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  size_t pos = 0;
  bool ok = true;
  while (pos < utf8.size()) {
    const char32_t cp = NextUtf8(utf8, pos, ok);
    // Invalid input yields 0xFFFD, which is below 0x10000 and so is written as one unit; ok is not
    // checked.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      AppendUnit16Le(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
      AppendUnit16Le(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendUnit16Le(out, static_cast<uint16_t>(cp));
    }
  }
  return out;
}

std::string DecodeTextFile(std::string_view bytes) {
  auto startsWith = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (startsWith("\xFF\xFE")) return Utf16LeToUtf8(bytes.substr(2));
  if (startsWith("\xFE\xFF")) return Utf16BeToUtf8(bytes.substr(2));
  if (startsWith("\xEF\xBB\xBF")) {
    // A UTF-8 mark on a damaged file: keep the good parts, mark the rest.
    std::string_view body = bytes.substr(3);
    if (IsValidUtf8(body)) return std::string(body);
    std::string out;
    size_t pos = 0;
    bool ok = true;
    while (pos < body.size()) AppendUtf8(out, NextUtf8(body, pos, ok));
    return out;
  }
  return ToValidUtf8(bytes);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Utf8Prefix(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  const auto isContinuation = [&](size_t i) { return (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80; };
  // A cut that lands on a non-continuation byte already lies on a character boundary.
  if (!isContinuation(maxBytes)) return utf8.substr(0, maxBytes);
  // The byte at the cut continues a character: find the lead byte it
  // belongs to and drop that character when it would not fit whole.
  size_t lead = maxBytes;
  // A character has at most three continuation bytes, so stepping back three times reaches its
  // lead byte.
  for (int k = 0; k < 3 && lead > 0 && isContinuation(lead); ++k) --lead;
  if (isContinuation(lead)) return utf8.substr(0, maxBytes);  // stray bytes, one character each
  const auto b = static_cast<unsigned char>(utf8[lead]);
  // For "a\xC3\xA9" with maxBytes 2: the lead byte is at 1, C3 gives length 2, and 1 + 2 > 2, so
  // the result is "a".
  const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  return utf8.substr(0, lead + length > maxBytes ? lead : maxBytes);
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  // Sizes are compared in bytes, which is exact here because folding changes only single ASCII
  // bytes.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace vz
