#pragma once
// The storage roots behind the recording slots C..Z: folders the operator
// chose (usually mount points), kept in the settings file, section
// "RecRoots", keys "C".."Z". A root counts as present only while it holds
// the marker file ".vzroot", written when the root is chosen: an unmounted
// mount point (an empty folder on the system disk) is never recorded into.
//
// Recording files are named in stored formats relative to their slot,
// "C:/Rec/10.0.0.5_7000/20240102_130405_0.av", and resolved through the
// slot's root when read.
//
// A plain value; the owner says which lock guards it.
#include <array>
#include <cstdint>
#include <string>

class TIniFile;

class TStorageRoots {
 public:
  static constexpr int kSlots = 24;
  static constexpr const char* kSection = "RecRoots";
  static constexpr const char* kMarker = ".vzroot";

  // The slot's folder, without a trailing "/" ("" when none).
  const std::string& Root(int slot) const;
  // Sets a slot's folder (made absolute and lexically normal; "" clears).
  // False for a slot outside 0..23 or a relative folder.
  bool SetRoot(int slot, const std::string& folder);

  void Load(const TIniFile& ini);
  void Save(TIniFile& ini) const;
  // The settings file's section: a missing file gives no roots; a file that
  // exists but cannot be read is never written (false).
  bool LoadFile(const std::string& iniPath);
  bool SaveFile(const std::string& iniPath) const;

  // True while the folder holds the marker file.
  static bool Present(const std::string& root);
  // Writes the marker (the folder must exist); false when it cannot.
  static bool Mark(const std::string& root);
  bool SlotPresent(int slot) const;
  // A root's size and the space available to us, in bytes (statvfs:
  // f_blocks and f_bavail times f_frsize); false when it cannot be read.
  static bool Space(const std::string& root, uint64_t& total, uint64_t& avail);

  // "C:/Rec/..." for a full path below a slot's root; "" when under none or
  // when it holds a ".." component.
  std::string ToStored(const std::string& fullPath) const;
  // The full path of a stored path; "" when its slot has no root, when it
  // names no slot (an absolute path) or climbs out of its root (".."): an
  // index file never makes us look outside the roots.
  std::string Resolve(const std::string& stored) const;

 private:
  std::array<std::string, kSlots> roots_;
};
