/*
 * Keeps the device registry: list_ owns every record through unique_ptr, each public method holds
 * lock_ for its whole body, and the *Locked helpers assume the caller already holds it, since
 * std::mutex cannot be taken twice by one thread. Loading passes each accepted DevLst.ini section
 * through AddOrReplaceLocked, so sections sharing a key end up in one record. Saving passes
 * records through CheckRecord first. Ids come from one process-wide counter and are assigned only
 * when a record is appended. Other threads read records only through CopyListed copies.
 */
#include "class_DevLst.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "DevLstIni.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "TextCodec.h"

namespace {
// Shared by every TDevLst in the process and starts at 1, so the first record ever appended gets
// Id 1.
std::atomic<uint32_t> g_nextId{1};
}  // namespace

uint32_t TDevLst::NextId() {
  uint32_t id = g_nextId.fetch_add(1);
  // After 2^32 ids the counter wraps back to 0; that value is passed over by taking the next one,
  // which is 1.
  if (id == 0) id = g_nextId.fetch_add(1);  // 0 means "none" to callers
  return id;
}

TDevLst::TDevLst(std::string folder) : folder_(vz::WithTrailingSlash(std::move(folder))) { SetDefaultGroups(); }

TDevLst::~TDevLst() = default;

void TDevLst::SetDefaultGroups() { vz::SetDefaultGroupTable(Groups); }

std::unique_ptr<TDevRecord> TDevLst::NewRecord() { return std::make_unique<TDevRecord>(); }

// Stops at the first failing check, so why holds only that one reason; a null why just gets the
// true/false answer.
bool TDevLst::CheckRecord(const TDevRecord& r, std::string* why) {
  auto fail = [&](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (!vz::IsDeviceAddress(vz::FieldText(r.DevIP))) return fail("DevIP is no IPv4 address or host name");
  if (!vz::IsDeviceAddress(vz::FieldText(r.SvrIP))) return fail("SvrIP is no IPv4 address or host name");
  if (r.DataPort == 0) return fail("DataPort 0");
  if (r.Chl > vz::kMaxChannel) return fail("Chl above 31");
  if (r.PlayGroup > vz::kMaxGroup) return fail("PlayGroup above 9");
  if (r.PlayIndex > vz::kMaxPaneIndex) return fail("PlayIndex above 64");
  return true;
}

// ---- files ----

bool TDevLst::LoadGroups() {
  // The defaults are set before the file is looked at, so a missing or unreadable GroupLst.ini
  // leaves the default table in place.
  std::lock_guard<std::mutex> lock(lock_);
  SetDefaultGroups();
  const std::string path = GroupFile();
  if (!vz::FileExists(path)) return false;
  TIniFile ini;
  if (!ini.Load(path)) {
    vz::WriteLog("GroupLst.ini cannot be read; the default groups stay");
    return false;
  }
  vz::ReadGroupSection(ini, Groups);
  return true;
}

bool TDevLst::SaveGroups() {
  std::lock_guard<std::mutex> lock(lock_);
  TIniFile ini;
  vz::WriteGroupSection(ini, Groups);
  // The ini is built from scratch and holds only the group section, so nothing else from the old
  // file survives.
  const bool ok = ini.Save(GroupFile(), kGroupFileMode);
  if (!ok) vz::WriteLog("GroupLst.ini cannot be written: " + GroupFile());
  return ok;
}

bool TDevLst::LoadDevices() {
  std::lock_guard<std::mutex> lock(lock_);
  // The list is emptied before the file is checked: a missing or unreadable file leaves it empty,
  // and every record handed out earlier has been freed.
  list_.clear();
  const std::string path = DevFile();
  if (!vz::FileExists(path)) return false;
  TIniFile ini;
  if (!ini.Load(path)) {
    vz::WriteLog("DevLst.ini cannot be read: " + path);
    return false;
  }
  // Names are compared case-insensitively in ASCII, so of "Dev1" and "DEV1" only the first one met
  // is read.
  std::vector<std::string> seen;  // a section named twice answers once
  for (const std::string& section : ini.Sections()) {
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return vz::EqualsNoCaseAscii(s, section); })) {
      continue;
    }
    seen.push_back(section);
    auto r = NewRecord();
    // Refused sections are dropped. Two accepted sections with the same DevIP, DataPort, DevType
    // and Chl merge into one record whose persistent fields come from the later section.
    if (vz::ReadDevSection(ini, section, *r) == vz::TDevSectionRead::Ok) AddOrReplaceLocked(std::move(r));
  }
  // True even when no section was accepted.
  return true;
}

bool TDevLst::SaveDevices() {
  std::lock_guard<std::mutex> lock(lock_);
  TIniFile ini;
  // The file is replaced as a whole, so a record with PlayGroup 0, or one failing CheckRecord,
  // loses any section it had in the old file.
  for (const auto& r : list_) {
    if (r->PlayGroup == 0) continue;
    std::string why;
    if (!CheckRecord(*r, &why)) {
      vz::WriteLog("DevLst.ini: record " + vz::DevSection(*r) + " not written: " + why);
      continue;
    }
    vz::WriteDevSection(ini, *r);
  }
  const bool ok = ini.Save(DevFile(), kDevFileMode);
  if (!ok) vz::WriteLog("DevLst.ini cannot be written: " + DevFile());
  return ok;
}

bool TDevLst::SaveDevice(const TDevRecord& r) {
  std::lock_guard<std::mutex> lock(lock_);
  return SaveDeviceLocked(r);
}

// Reads the existing file, replaces or adds r's section and writes the file back, so other
// records' sections stay. For PlayGroup 0 the file is not touched and any old section of r
// remains.
bool TDevLst::SaveDeviceLocked(const TDevRecord& r) {
  if (r.PlayGroup == 0) return true;
  std::string why;
  if (!CheckRecord(r, &why)) {
    vz::WriteLog("DevLst.ini: record " + vz::DevSection(r) + " not written: " + why);
    return false;
  }
  TIniFile ini;
  const std::string path = DevFile();
  // Rewriting the file from a failed read would lose every other record.
  if (vz::FileExists(path) && !ini.Load(path)) {
    vz::WriteLog("DevLst.ini cannot be read, record not written: " + path);
    return false;
  }
  vz::WriteDevSection(ini, r);
  const bool ok = ini.Save(path, kDevFileMode);
  if (!ok) vz::WriteLog("DevLst.ini cannot be written: " + path);
  return ok;
}

// ---- the list ----

int TDevLst::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<int>(list_.size());
}

// The lock is released on return, so the pointer stays usable only while the record remains
// listed.
TDevRecord* TDevLst::Get(int index) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index < 0 || index >= static_cast<int>(list_.size())) return nullptr;
  return list_[static_cast<size_t>(index)].get();
}

TDevRecord* TDevLst::FindById(uint32_t id) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& r : list_) {
    if (r->Id == id) return r.get();
  }
  return nullptr;
}

// Unlike AddOrReplaceLocked, DevType is not part of this key: with two records that differ only in
// DevType, the earlier one in list order is returned.
TDevRecord* TDevLst::FindLocked(std::string_view devIP, uint16_t dataPort, uint8_t chl) const {
  for (const auto& r : list_) {
    if (vz::FieldText(r->DevIP) == devIP && r->DataPort == dataPort && r->Chl == chl) return r.get();
  }
  return nullptr;
}

TDevRecord* TDevLst::Find(std::string_view devIP, uint16_t dataPort, uint8_t chl) {
  std::lock_guard<std::mutex> lock(lock_);
  return FindLocked(devIP, dataPort, chl);
}

// Only what the lock guards leaves the registry: the run-time fields belong to
// the GUI thread, and copying them here on an SDK thread would race with it.
void TDevLst::CopyListed(const TDevRecord& r, TDevRecord& out) {
  // Resetting out first means its run-time fields hold defaults, not values left over from an
  // earlier use of out.
  out = TDevRecord{};
  vz::CopyPersistent(out, r);
  out.MergeMark = r.MergeMark;
  out.Id = r.Id;
}

bool TDevLst::CopyById(uint32_t id, TDevRecord& out) const {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& r : list_) {
    if (r->Id == id) {
      CopyListed(*r, out);
      return true;
    }
  }
  return false;
}

bool TDevLst::SetSchedule(const TDevRecord* r, uint8_t recStyle, uint8_t recStreamType, const int32_t (&plan)[7]) {
  std::lock_guard<std::mutex> lock(lock_);
  // r is matched by address against the list before the const_cast write, so an unlisted pointer
  // changes nothing.
  if (IndexOfLocked(r) < 0) return false;
  TDevRecord* w = const_cast<TDevRecord*>(r);
  w->RecStyle = recStyle;
  w->RecStreamType = recStreamType;
  std::copy(std::begin(plan), std::end(plan), std::begin(w->Plan));
  return true;
}

bool TDevLst::FindCopy(std::string_view devIP, uint16_t dataPort, uint8_t chl, TDevRecord& out) const {
  std::lock_guard<std::mutex> lock(lock_);
  const TDevRecord* r = FindLocked(devIP, dataPort, chl);
  if (r == nullptr) return false;
  CopyListed(*r, out);
  return true;
}

int TDevLst::IndexOfLocked(const TDevRecord* r) const {
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].get() == r) return static_cast<int>(i);
  }
  return -1;
}

int TDevLst::AddOrReplaceLocked(std::unique_ptr<TDevRecord> r) {
  if (r == nullptr) return -1;
  for (size_t i = 0; i < list_.size(); ++i) {
    TDevRecord& old = *list_[i];
    // The key compares DevIP within its field, as every text field ends there.
    if (vz::FieldText(old.DevIP) == vz::FieldText(r->DevIP) && old.DataPort == r->DataPort &&
        old.DevType == r->DevType && old.Chl == r->Chl) {
      if (&old != r.get()) vz::CopyPersistent(old, *r);
      return static_cast<int>(i);
    }
  }
  // Any Id already in r is overwritten, so ids stay unique within the process.
  r->Id = NextId();
  list_.push_back(std::move(r));
  return static_cast<int>(list_.size() - 1);
}

int TDevLst::AddOrReplace(std::unique_ptr<TDevRecord> r) {
  std::lock_guard<std::mutex> lock(lock_);
  return AddOrReplaceLocked(std::move(r));
}

// Records after the removed one move down by one index.
std::unique_ptr<TDevRecord> TDevLst::Remove(TDevRecord* r) {
  std::lock_guard<std::mutex> lock(lock_);
  const int i = IndexOfLocked(r);
  if (i < 0) return nullptr;
  std::unique_ptr<TDevRecord> out = std::move(list_[static_cast<size_t>(i)]);
  list_.erase(list_.begin() + i);
  return out;
}

bool TDevLst::PaneTaken(const TDevRecord& r) const {
  std::lock_guard<std::mutex> lock(lock_);
  // A record with PlayGroup or PlayIndex 0 never collides. Records are compared by address, so a
  // listed r does not collide with itself, but an unlisted copy of a listed record does collide
  // with that record.
  if (r.PlayGroup == 0 || r.PlayIndex == 0) return false;  // no pane to take
  return std::any_of(list_.begin(), list_.end(), [&](const auto& o) {
    return o.get() != &r && o->PlayGroup == r.PlayGroup && o->PlayIndex == r.PlayIndex;
  });
}

void TDevLst::FreeAll() {
  std::lock_guard<std::mutex> lock(lock_);
  list_.clear();
}

std::string TDevLst::NameOf(uint32_t id) const {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& r : list_) {
    // A copy, so it stays valid after the lock is released.
    if (r->Id == id) return std::string(vz::FieldText(r->DevName));
  }
  return {};
}

bool TDevLst::RenameToDefault(uint32_t id) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& r : list_) {
    if (r->Id != id) continue;
    // The name becomes the record's section name. The result of the save is not used: a listed id
    // answers true either way.
    vz::SetField(r->DevName, vz::DevSection(*r));
    SaveDeviceLocked(*r);
    return true;
  }
  return false;
}

bool TDevLst::SetReportedName(uint32_t id, std::string_view deviceBytes) {
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& r : list_) {
    if (r->Id != id) continue;
    // The reported bytes are converted, the default-name rule is applied using the record's
    // address, port and channel, and the result is stored. Nothing is written to the file here.
    const std::string name = vz::DeviceText(deviceBytes);
    vz::SetField(r->DevName, vz::ApplyDefaultName(name, vz::FieldText(r->DevIP), r->DataPort, r->Chl));
    return true;
  }
  return false;
}
