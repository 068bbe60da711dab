/*
 * Reads and writes the fixed-width, NUL-padded text fields of a log record, and keeps the list
 * that owns the records of a search. Reading stops at the field's end; writing cuts at a character
 * boundary and pads the rest.
 */
#include "class_LogLst.h"

#include <algorithm>
#include <cstring>

#include "TextCodec.h"

std::string_view TLogRecord::FieldView(const char* field, size_t size) {
  // The search is bounded by size, so a 20-byte user name "ab" followed by NULs gives "ab", and a
  // full field with no NUL gives all 20 bytes.
  const void* nul = std::memchr(field, '\0', size);
  return {field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size};
}

void SetTextField(char* field, size_t size, std::string_view value) {
  const std::string_view cut = vz::Utf8Prefix(value, size);
  std::memset(field, 0, size);
  std::memcpy(field, cut.data(), cut.size());
}

void TLogRecord::SetUserName(std::string_view value) { SetTextField(UserName, sizeof UserName, value); }

void TLogRecord::SetText(std::string_view value) { SetTextField(Text, sizeof Text, value); }

const TLogRecord* TLogLst::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int TLogLst::Add(std::unique_ptr<TLogRecord> record) {
  if (!record) return -1;
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == record.get(); });
  if (it != items_.end()) {
    // The same block handed in twice: the list owns it already, so this
    // second owner must not free it.
    (void)record.release();
    return static_cast<int>(it - items_.begin());
  }
  items_.push_back(std::move(record));
  return Count() - 1;
}
