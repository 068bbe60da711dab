/*
 * Reads and writes the shared recording-disk table as naturally aligned 32-bit atomic words at
 * fixed offsets, so a reader in another process sees each field whole. The current-slot field and
 * each slot-name field pack four bytes into one word through RootWord.
 */
#include "DiskTable.h"

#include <atomic>
#include <bit>

static_assert(std::endian::native == std::endian::little, "the disk table is little-endian");

int TDiskTable::SlotOf(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'C' || letter > 'Z') return -1;
  return letter - 'C';
}

uint32_t TDiskTable::Load(size_t offset) const {
  // Relaxed order keeps each field whole, but it does not order two fields against each other.
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(bytes_ + offset)).load(std::memory_order_relaxed);
}

void TDiskTable::Store(size_t offset, uint32_t value) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(bytes_ + offset)).store(value, std::memory_order_relaxed);
}

// "X:/" + NUL as one word, so a reader never sees half a name.
static uint32_t RootWord(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
         static_cast<uint32_t>(d) << 24;
}

int TDiskTable::CurrentSlot() const {
  const uint32_t w = Load(kCurrentOffset);
  const char letter = static_cast<char>(w & 0xff);
  const int slot = SlotOf(letter);
  // SlotOf accepts lower case, so this check rejects a stored lower-case letter; a zero word or
  // any other word also gives -1.
  if (slot < 0 || letter != Letter(slot)) return -1;
  if (w != RootWord(static_cast<uint8_t>(letter), ':', '/', 0)) return -1;
  return slot;
}

void TDiskTable::SetCurrentSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) {
    Store(kCurrentOffset, 0);
    return;
  }
  Store(kCurrentOffset, RootWord(static_cast<uint8_t>(Letter(slot)), ':', '/', 0));
}

void TDiskTable::WriteSlotNames() {
  // Byte 0 holds the length 3, so slot 0 packs as 3, 'C', ':', '/'.
  for (int i = 0; i < kSlotCount; ++i) Store(SlotField(i, 0), RootWord(3, static_cast<uint8_t>(Letter(i)), ':', '/'));
}

void TDiskTable::SlotName(int slot, char out[4]) const {
  const uint32_t w = Load(SlotField(slot, 0));
  out[0] = 0;
  if ((w & 0xff) != 3) return;
  out[0] = static_cast<char>(w >> 8 & 0xff);
  out[1] = static_cast<char>(w >> 16 & 0xff);
  out[2] = static_cast<char>(w >> 24 & 0xff);
  out[3] = 0;
}

void TDiskTable::SelectFromLetters(const char* letters) {
  // Every flag is cleared first, so letters that are not named end up unselected; a null pointer
  // selects nothing, and a repeated or invalid letter is harmless.
  for (int i = 0; i < kSlotCount; ++i) SetSelected(i, false);
  for (const char* p = letters; p != nullptr && *p != 0; ++p) {
    const int slot = SlotOf(*p);
    if (slot >= 0) SetSelected(slot, true);
  }
}

void TDiskTable::SelectedLetters(char out[kSlotCount + 1]) const {
  int n = 0;
  // Letters come out in slot order, so "EC" read in gives "CE" back.
  for (int i = 0; i < kSlotCount; ++i)
    if (Selected(i)) out[n++] = Letter(i);
  out[n] = 0;
}
