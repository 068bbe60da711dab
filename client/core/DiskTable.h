#pragma once
// TDiskTable: the 396-byte recording-disk table that the client publishes in
// the shared block "/ts_RecDiskPkt" and that the companion manager and the
// record configuration dialog read. Layout, little-endian:
//   0          MinDelSizeM, int32, MB
//   4          MinFreeSize, int32, MB
//   8          current recording slot: "C:/" + NUL ("X:/"), first byte 0 = none
//   12 + 16*i  slot i (0..23 = C..Z): length byte 3, letter, ':', '/'
//   16 + 16*i  selected (0/1) + 3 bytes padding
//   20 + 16*i  total size, uint32, MB
//   24 + 16*i  free size available to the user, uint32, MB
// A slot letter names a storage root kept in the settings (TStorageRoots).
//
// Every field is a naturally aligned 32-bit word and is read and written as
// one atomic word, so readers in other processes see whole fields without a
// lock. The table never owns its bytes.
#include <cstddef>
#include <cstdint>

class TDiskTable {
 public:
  static constexpr size_t kSize = 396;
  static constexpr int kSlotCount = 24;
  static constexpr size_t kMinDelOffset = 0;
  static constexpr size_t kMinFreeOffset = 4;
  static constexpr size_t kCurrentOffset = 8;
  static constexpr size_t kSlotOffset = 12;
  static constexpr size_t kSlotStride = 16;

  // bytes: kSize bytes, 4-byte aligned, outliving the table.
  explicit TDiskTable(void* bytes) : bytes_(static_cast<uint8_t*>(bytes)) {}

  static char Letter(int slot) { return static_cast<char>('C' + slot); }
  // -1 for anything but C..Z (either case).
  static int SlotOf(char letter);

  int32_t MinDelSizeM() const { return static_cast<int32_t>(Load(kMinDelOffset)); }
  int32_t MinFreeSize() const { return static_cast<int32_t>(Load(kMinFreeOffset)); }
  void SetMinDelSizeM(int32_t mb) { Store(kMinDelOffset, static_cast<uint32_t>(mb)); }
  void SetMinFreeSize(int32_t mb) { Store(kMinFreeOffset, static_cast<uint32_t>(mb)); }

  // The current slot, -1 when none (or when the field holds anything else).
  int CurrentSlot() const;
  void SetCurrentSlot(int slot);  // -1 clears

  bool Selected(int slot) const { return Load(SlotField(slot, 4)) != 0; }
  void SetSelected(int slot, bool on) { Store(SlotField(slot, 4), on ? 1u : 0u); }
  uint32_t TotalMB(int slot) const { return Load(SlotField(slot, 8)); }
  uint32_t FreeMB(int slot) const { return Load(SlotField(slot, 12)); }
  void SetSizes(int slot, uint32_t totalMB, uint32_t freeMB) {
    Store(SlotField(slot, 8), totalMB);
    Store(SlotField(slot, 12), freeMB);
  }
  // Writes the 24 slot names (length 3, letter, ':', '/').
  void WriteSlotNames();
  // The slot's name as stored ("" when the length byte is not 3).
  void SlotName(int slot, char out[4]) const;

  // Selected flags from a RecDisk value ("CE": slots C and E) and back.
  void SelectFromLetters(const char* letters);
  void SelectedLetters(char out[kSlotCount + 1]) const;

  const uint8_t* Bytes() const { return bytes_; }

 private:
  static size_t SlotField(int slot, size_t field) { return kSlotOffset + kSlotStride * static_cast<size_t>(slot) + field; }
  uint32_t Load(size_t offset) const;
  void Store(size_t offset, uint32_t value);

  uint8_t* bytes_;
};
