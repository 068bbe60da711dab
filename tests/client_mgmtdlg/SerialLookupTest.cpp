// The serial-number lookup: its address, its request and its reply parser.
#include <gtest/gtest.h>

#include "SerialLookup.h"

namespace {

TEST(SerialLookup, RequestNeedsAHostAndEncodesTheSerial) {
  EXPECT_EQ(vz::SerialLookupUrl("", "123"), "");  // no host chosen: no traffic
  EXPECT_EQ(vz::SerialLookupUrl("lookup.example:8080", "123"), "http://lookup.example:8080/ipcam/sql.asp?style=0&SN=123");
  EXPECT_EQ(vz::SerialLookupUrl("h.example", "a b&c=/%"), "http://h.example/ipcam/sql.asp?style=0&SN=a%20b%26c%3D%2F%25");
  for (const char* bad : {"h.example/x", "user@h.example", "h.example:0", "h.example:", "h example", "a..b"}) {
    EXPECT_EQ(vz::SerialLookupUrl(bad, "1"), "") << bad;
  }
  EXPECT_EQ(vz::SerialLookup("", "123"), "");
  EXPECT_EQ(vz::SerialLookup("127.0.0.1:1", "not a number"), "");  // cannot match: nothing asked
}

TEST(SerialLookup, ReplyLinesMatchTheSerialInTheirThirdNumber) {
  const std::string head = "header line\r\n";
  auto line = [](const char* third, const char* address) {
    return std::string("1 2 ") + third + " 4 " + address + " 5 6 7 a b c\r\n";
  };
  struct Case {
    const char* what;
    std::string reply;
    const char* serial;
    std::string address;
  } cases[] = {
      {"one matching line", head + line("77", "10.1.2.3"), "77", "10.1.2.3"},
      {"the last match wins", head + line("77", "10.1.2.3") + line("77", "10.1.2.4"), "77", "10.1.2.4"},
      {"other serials", head + line("78", "10.1.2.3"), "77", ""},
      {"the first line is never read", line("77", "10.1.2.3"), "77", ""},
      {"an empty line ends the list", head + "\r\n" + line("77", "10.1.2.3"), "77", ""},
      {"ten fields are not enough", head + "1 2 77 4 10.1.2.3 5 6 7 a b\n", "77", ""},
      {"a word in a number field", head + "1 x 77 4 10.1.2.3 5 6 7 a b c\n", "77", ""},
      {"a serial past 32 bits", head + line("77", "10.1.2.3"), "4294967373", ""},
      {"a serial that is no number", head + line("77", "10.1.2.3"), "77a", ""},
      {"a negative number stands for its 32 bits", head + line("-1", "10.1.2.3"), "4294967295", "10.1.2.3"},
      {"the address is cut to 20 characters", head + line("5", "abcdefghij.klmnopqrstuvwxyz"), "5",
       "abcdefghij.klmnopqrs"},
      {"an address that is a path is not taken", head + line("5", "../../etc"), "5", ""},
      {"tabs separate too", head + "1\t2\t5\t4\t10.0.0.1\t5\t6\t7\ta\tb\tc", "5", "10.0.0.1"},
      {"a very long word", head + "1 2 5 4 " + std::string(1000, 'x') + " 5 6 7 a b c\n", "5", std::string(20, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vz::ParseSerialLookupReply(c.reply, c.serial), c.address);
  }
}

}  // namespace
