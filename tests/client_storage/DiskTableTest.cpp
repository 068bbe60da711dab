// The shared disk table as another process sees it: the companion maps the
// block by name and reads fixed offsets.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "StorageFixture.h"

namespace stortest {
namespace {

// The block's bytes as a second process reads them; exits 0 when they equal
// golden, else 1 + the first differing offset (capped).
int ReadInChild(const std::string& name, const uint8_t* golden, size_t size) {
  const pid_t pid = fork();
  // _exit skips atexit handlers and stdio flushing, so the forked child does not run the parent's
  // test framework teardown or flush its buffers twice.
  if (pid == 0) {
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    // Open and map failures exit with 250 and 251. Both lie above the largest mismatch code, 241
    // (1 + 240), so a failure to reach the block is never mistaken for a differing offset.
    if (fd < 0) _exit(250);
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) _exit(251);
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
      if (bytes[i] != golden[i]) _exit(static_cast<int>(1 + (i > 240 ? 240 : i)));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 255 means the child was ended by a signal instead of exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Stores v little-endian: 1234 (0x04D2) lands as D2 04 00 00.
void Put32(uint8_t* g, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) g[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(StorageTest, SharedTableReadByAnotherProcessAtItsOffsets) {
  MakeRoot('D');
  MakeRoot('F');
  space_.Set(roots_.Root(1), 500000, 6000);
  space_.Set(roots_.Root(3), 2000, 1500);
  auto mgr = MakeMgr();
  ASSERT_TRUE(mgr->Shared());
  // As the golden bytes show, the second number ends up at offset 0 of the table and the first at
  // offset 4.
  mgr->ApplySettings(3000, 1234, "DF", roots_);
  EXPECT_TRUE(mgr->RefreshAndChoose(false));

  // Table layout: two 32-bit numbers, the current slot's text at 8, then 24 slots of 16 bytes from
  // 12. Slot i is letter 'C' + i, so D is slot 1 and F is slot 3.
  uint8_t golden[TDiskTable::kSize] = {};
  Put32(golden, 0, 1234);
  Put32(golden, 4, 3000);
  std::memcpy(golden + 8, "D:/", 4);
  for (int i = 0; i < 24; ++i) {
    // Each slot begins with a 3, then its letter, colon and slash. Its selected byte is at +4, and
    // two 32-bit values sit at +8 and +12.
    const size_t base = 12 + 16 * static_cast<size_t>(i);
    golden[base] = 3;
    golden[base + 1] = static_cast<uint8_t>('C' + i);
    golden[base + 2] = ':';
    golden[base + 3] = '/';
  }
  golden[16 + 16 * 1] = 1;  // D selected
  golden[16 + 16 * 3] = 1;  // F selected
  // The two values of each root are the ones given to space_.Set, in the same order.
  Put32(golden, 20 + 16 * 1, 500000);
  Put32(golden, 24 + 16 * 1, 6000);
  Put32(golden, 20 + 16 * 3, 2000);
  Put32(golden, 24 + 16 * 3, 1500);
  const int diff = ReadInChild(shareName_, golden, sizeof golden);
  EXPECT_EQ(diff, 0) << "first differing offset " << diff - 1;

  // The dialog's copy carries the same bytes.
  uint8_t copy[TDiskTable::kSize];
  mgr->CopyTable(copy);
  EXPECT_EQ(std::memcmp(copy, golden, sizeof copy), 0);
}

TEST(DiskTable, CurrentSlotAcceptsOnlyItsOwnForm) {
  alignas(4) uint8_t bytes[TDiskTable::kSize] = {};
  TDiskTable t(bytes);
  EXPECT_EQ(t.CurrentSlot(), -1);
  // All four are rejected: a lowercase letter, a letter before C, a backslash, and a text that
  // fills all four bytes with no NUL.
  for (const char* bad : {"d:/", "B:/", "D:\\", "D:/x"}) {
    std::memcpy(bytes + 8, bad, 4);
    EXPECT_EQ(t.CurrentSlot(), -1) << bad;
  }
  // Slot 23 is 'C' + 23 = 'Z'.
  t.SetCurrentSlot(23);
  EXPECT_EQ(std::memcmp(bytes + 8, "Z:/", 4), 0);
  EXPECT_EQ(t.CurrentSlot(), 23);
  // -1 clears the current slot to an empty text.
  t.SetCurrentSlot(-1);
  EXPECT_EQ(bytes[8], 0);
  // Lowercase letters count and unknown characters are skipped, and the letters come back in slot
  // order rather than input order.
  t.SelectFromLetters("zc?E");
  // Room for all 24 slot letters plus the terminating NUL.
  char letters[25];
  t.SelectedLetters(letters);
  EXPECT_STREQ(letters, "CEZ");
}

}  // namespace
}  // namespace stortest

namespace stortest {
namespace {

TEST(StorageRoots, StoredPathsStayInsideTheirRoot) {
  TStorageRoots roots;
  // The trailing slash is dropped, as Root(1) shows.
  ASSERT_TRUE(roots.SetRoot(1, "/mnt/d/"));
  ASSERT_TRUE(roots.SetRoot(3, "/mnt/d2"));
  EXPECT_FALSE(roots.SetRoot(2, "relative/folder"));
  // Index 24 lies past the 24 slots and is refused.
  EXPECT_FALSE(roots.SetRoot(24, "/mnt/z"));
  EXPECT_EQ(roots.Root(1), "/mnt/d");
  EXPECT_EQ(roots.ToStored("/mnt/d/Rec/a_7000/x.av"), "D:/Rec/a_7000/x.av");
  EXPECT_EQ(roots.ToStored("/mnt/d2/Rec/x.av"), "F:/Rec/x.av") << "a root is no prefix of a sibling folder";
  EXPECT_EQ(roots.ToStored("/mnt/other/x.av"), "");
  // A path that climbs out of its root through .. has no stored form.
  EXPECT_EQ(roots.ToStored("/mnt/d/Rec/../../../etc/passwd"), "");
  EXPECT_EQ(roots.Resolve("D:/Rec/a_7000/x.av"), "/mnt/d/Rec/a_7000/x.av");
  EXPECT_EQ(roots.Resolve("d:/Rec/x.av"), "/mnt/d/Rec/x.av");
  // These are refused: escapes through .., a bare root, a letter with no root set, a letter before
  // C, no slash after the colon, empty text, and a plain absolute path.
  for (const char* bad : {"D:/../etc/passwd", "D:/Rec/../../etc/passwd", "D:/", "E:/Rec/x.av", "B:/x", "D:x", "",
                          "/etc/passwd"})
    EXPECT_EQ(roots.Resolve(bad), "") << bad;
  // Inner . and .. are folded away before the result is checked against the root.
  EXPECT_EQ(roots.Resolve("D:/Rec/./a/../x.av"), "/mnt/d/Rec/x.av");
}

}  // namespace
}  // namespace stortest
