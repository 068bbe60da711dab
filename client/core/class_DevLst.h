#pragma once
// TDevLst: the client's registry of device channels and of the groups
// (screens) they are shown in, persisted in DevLst.ini and GroupLst.ini in
// one folder.
//
// Files. Both are written through TIniFile (UTF-16LE with BOM, CR LF), to a
// temporary file renamed over the old one; DevLst.ini holds passwords and is
// 0600, GroupLst.ini 0644. Readers accept UTF-16LE, UTF-8 and 8-bit files.
// Every value read, and every search reply, is checked before it becomes
// part of a record: pane 0..64, group 0..9, channel 0..31, port 1..65535, an
// address that is an IPv4 address or a host name (vz::IsDeviceAddress), a
// split number the pane grid accepts, credentials that fit their field.
// Anything else is refused with a line in the failure log; a refused device
// section is left out, a refused group value keeps its default. Names are cut
// to their field at a character boundary; addresses and credentials never
// are (a cut one would be another address or password).
//
// Threads and locks. lock_ guards the list, every record's persistent fields
// (DevName ... Plan) and MergeMark, and the file operations; every public
// operation takes it for its whole duration (Get per call). Records and their
// persistent fields are changed only on the GUI thread, always under the
// lock, so the GUI thread may read them through the pointers Get, Find and
// FindById return; other threads (the SDK's record events) read only under
// the lock, through CopyById / FindCopy. Run-time fields (Player ...
// IsManualDisconn) are written and read only by the GUI thread; no operation
// of the registry writes them. Id never changes while a record is listed.
// Groups belongs to the GUI thread (or to the thread owning a private copy).
// The registry never calls the SDK: merges hand back the records the caller
// must reconnect or disconnect, and the caller frees players outside the
// lock, before a record is freed.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DevRecord.h"

class TDevLst {
 public:
  static constexpr const char* kDevFileName = "DevLst.ini";
  static constexpr const char* kGroupFileName = "GroupLst.ini";
  static constexpr unsigned kDevFileMode = 0600;  // holds passwords
  static constexpr unsigned kGroupFileMode = 0644;

  // folder holds DevLst.ini and GroupLst.ini ("/" is appended when missing).
  // The group table starts with the defaults of a missing GroupLst.ini.
  explicit TDevLst(std::string folder);
  ~TDevLst();  // frees every record (their players must be freed before)
  TDevLst(const TDevLst&) = delete;
  TDevLst& operator=(const TDevLst&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string DevFile() const { return folder_ + kDevFileName; }
  std::string GroupFile() const { return folder_ + kGroupFileName; }

  // Groups 1..9 and entry 0 from GroupLst.ini; a missing file leaves the
  // defaults (group 1 used, 16 panes everywhere, names from the keys) and
  // answers false.
  bool LoadGroups();
  // Rewrites GroupLst.ini: "Group0", then IsUsed%d, Group%d, SplitNum%d per
  // group 1..9. False when the file could not be written (the old one stays).
  bool SaveGroups();
  // Frees all records and reads every section of DevLst.ini with PlayGroup
  // > 0 (add-or-replace). False when the file is missing or unreadable.
  bool LoadDevices();
  // Rewrites DevLst.ini with every record that has a group, in list order.
  bool SaveDevices();
  // Writes r's section into DevLst.ini (nothing for PlayGroup 0: true).
  // False, with a log line, for a record the reader would refuse.
  bool SaveDevice(const TDevRecord& r);

  int Count() const;
  // The record at index, nullptr outside; owned by the list.
  TDevRecord* Get(int index);
  TDevRecord* FindById(uint32_t id);
  // First record with this DevIP, DataPort and Chl; nullptr when none.
  TDevRecord* Find(std::string_view devIP, uint16_t dataPort, uint8_t chl);
  // Copies for threads other than the GUI thread: the persistent fields,
  // MergeMark and Id; the run-time fields are left at their defaults. False
  // when not found.
  bool CopyById(uint32_t id, TDevRecord& out) const;
  bool FindCopy(std::string_view devIP, uint16_t dataPort, uint8_t chl, TDevRecord& out) const;
  // Sets a record's schedule (RecStyle, RecStreamType, Plan) under the lock.
  // False when r is not listed.
  bool SetSchedule(const TDevRecord* r, uint8_t recStyle, uint8_t recStreamType, const int32_t (&plan)[7]);
  // The index of r's record. When a record with the same DevIP, DataPort,
  // DevType and Chl is listed, its persistent fields take r's, while its Id
  // and run-time fields stay (its player and talk go on), and r is released;
  // otherwise r is appended with a new Id. -1 for a null r.
  int AddOrReplace(std::unique_ptr<TDevRecord> r);
  // Takes r out of the list and hands it to the caller; nullptr when it is
  // not listed.
  std::unique_ptr<TDevRecord> Remove(TDevRecord* r);
  // True when another record sits on r's pane (same PlayGroup and PlayIndex,
  // both nonzero).
  bool PaneTaken(const TDevRecord& r) const;
  void FreeAll();

  // DevName of a record ("" when not listed).
  std::string NameOf(uint32_t id) const;
  // The connect rename: DevName := "%s_%d_%d" of the record's key, and the
  // record is saved (SaveDevice). False when not listed.
  bool RenameToDefault(uint32_t id);
  // A name the device reported for the record (vzNet_GetDevChlName): made
  // valid UTF-8, the default-name rule applied, cut to the field.
  bool SetReportedName(uint32_t id, std::string_view deviceBytes);

  // Step 5 of building the device tree: every record in list order with the
  // root it goes under (0 = unassigned, 1..9 = group, -1 = not shown);
  // records whose group has no root lose group and pane, unassigned records
  // their pane.
  struct TTreeItem {
    uint32_t Id;
    std::string Name;
    int Root;
    bool Moved;  // group or pane was cleared now: the caller takes it off its pane
  };
  std::vector<TTreeItem> TreeLayout();

  // A LAN search reply (the callback's values; the texts are read up to 20
  // bytes). Only device type 11 is taken. The first record in tree order
  // with this DevIP and DataPort is renamed; when there is none, one
  // unassigned record per channel is added, except for channels already
  // listed (any DevType), which are left alone.
  struct TSearchMerge {
    bool Accepted = false;         // the reply was valid and of type 11
    std::vector<uint32_t> Renamed; // ids whose DevName changed
    std::vector<uint32_t> Added;
  };
  TSearchMerge MergeSearchResult(int32_t devType, int32_t chlCount, int32_t dataPort, const char* devName,
                                 const char* devIP);

  // Applies the device dialog's working copy (its own TDevLst). Records with
  // the same DevIP, DataPort and Chl take the copy's persistent fields and
  // keep their run-time fields; records of the copy not listed are added;
  // listed records not in the copy are taken out and handed back. The caller
  // then, outside the lock: for each of Removed runs the remove-from-pane
  // handling (unbind, vzNet_DisConn/vzNet_Free of talk and player) and frees
  // it; re-places and reconnects Changed and places Added; saves the devices
  // and rebuilds the tree.
  struct TDialogMerge {
    std::vector<uint32_t> Changed;  // placement or connection fields changed
    std::vector<uint32_t> Added;
    std::vector<std::unique_ptr<TDevRecord>> Removed;  // last to first
  };
  TDialogMerge MergeFrom(const TDevLst& working);

  // Returns a zeroed record, as the loader and the search create them.
  static std::unique_ptr<TDevRecord> NewRecord();
  // The checks of a record read from DevLst.ini (also made before writing
  // one). False with the reason in why.
  static bool CheckRecord(const TDevRecord& r, std::string* why);

  TGroupEntry Groups[vz::kGroupCount];

 private:
  static uint32_t NextId();  // unique per process, never 0
  int IndexOfLocked(const TDevRecord* r) const;
  TDevRecord* FindLocked(std::string_view devIP, uint16_t dataPort, uint8_t chl) const;
  static void CopyListed(const TDevRecord& r, TDevRecord& out);
  int AddOrReplaceLocked(std::unique_ptr<TDevRecord> r);
  bool SaveDeviceLocked(const TDevRecord& r);
  std::vector<TDevRecord*> TreeOrderLocked() const;
  void SetDefaultGroups();

  const std::string folder_;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TDevRecord>> list_;  // guarded by lock_
};
