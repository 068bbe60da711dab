// Login and record exchanges against the simulator, with packets built by
// the SDK's own protocol unit.
#include <cstring>

#include "SimFixture.h"
#include "vz_users.h"

namespace devsimtest {
namespace {

using vz::TCmdPkt;

// One account to try at login, with the level the device must answer.
struct LoginCase {
  const char* user;
  const char* password;
  // level 0 means the login must be refused; any other value is the user level the reply must
  // carry.
  int level;  // 0: refused
};

class LoginTest : public SimFixture, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, AnswersWithLevelAndExtractsOrRefusesAndCloses) {
  // The dvr model is used, so login extracts cover several channels.
  StartSim("dvr");
  const LoginCase& c = GetParam();
  SimTestClient client;
  ASSERT_TRUE(client.Connect(Port()));
  vz::TLoginReply reply;
  const bool ok = client.Login(c.user, c.password, 0, &reply);
  ASSERT_EQ(ok, c.level != 0);
  // A refused login carries login id 0, and the device then closes the connection without sending
  // anything more.
  if (c.level == 0) {
    EXPECT_EQ(reply.LoginId, 0u);
    std::vector<uint8_t> rest;
    EXPECT_TRUE(client.ReadUntilClosed(rest));
    EXPECT_TRUE(rest.empty());
    return;
  }
  EXPECT_NE(reply.LoginId, 0u);
  EXPECT_EQ(reply.UserLevel, c.level);
  const std::vector<uint8_t> cfg = sim_->ConfigBytes(0);
  // The reply's device info must equal, byte for byte, the DevInfo part of device 0's stored
  // configuration.
  EXPECT_EQ(0, std::memcmp(&reply.DevInfo, cfg.data() + offsetof(vz::TDevCfg, DevInfo), sizeof(vz::TDevInfo)));
  for (int ch = 0; ch < vz::pkt::kLoginExtractChannels; ++ch) {
    const std::vector<uint8_t> video = sim_->VideoConfigBytes(0, ch);
    const std::vector<uint8_t> audio = sim_->AudioConfigBytes(0, ch);
    ASSERT_EQ(video.size(), sizeof(vz::TVideoCfg));
    // Each extract is a slice of the channel's record: 128 bytes from offset 12 of the video
    // record and 32 bytes from offset 8 of the audio record.
    EXPECT_EQ(0, std::memcmp(reply.VideoExtract[ch], video.data() + 12, 128)) << "channel " << ch;
    EXPECT_EQ(0, std::memcmp(reply.AudioExtract[ch], audio.data() + 8, 32)) << "channel " << ch;
  }
}

// Wrong password, unknown user, empty name and a differently cased name are all refused, so names
// are matched exactly.
INSTANTIATE_TEST_SUITE_P(Accounts, LoginTest,
                         ::testing::Values(LoginCase{"admin", "admin", 3}, LoginCase{"operator", "operator", 2},
                                           LoginCase{"guest", "guest", 1}, LoginCase{"admin", "guest", 0},
                                           LoginCase{"nobody", "nobody", 0}, LoginCase{"", "", 0},
                                           LoginCase{"ADMIN", "admin", 0}));

// A record get sent without logging in is still written to the journal as the only entry, and the
// connection is closed with no reply.
TEST_F(SimFixture, CommandBeforeLoginIsJournaledAndClosesTheConnection) {
  StartSim();
  SimTestClient c;
  ASSERT_TRUE(c.Connect(Port()));
  TCmdPkt get{};
  ASSERT_TRUE(vz::BuildRecordGet(vz::TRecordKind::Net, 0, get));
  ASSERT_TRUE(c.Send(get));
  std::vector<uint8_t> rest;
  EXPECT_TRUE(c.ReadUntilClosed(rest));
  EXPECT_TRUE(rest.empty());
  const auto journal = sim_->Journal(0);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].cmd, vz::kCmdGetNetCfg);
}

// Every record that has a get command comes back as the device stores it.
TEST_F(SimFixture, EveryRecordGetEchoesTheCodeAndCarriesTheStoredRecord) {
  // Runs as guest, the lowest level, so every get must be allowed to any logged-in account.
  StartSim();
  SimTestClient c;
  LogIn(c, "guest");
  for (int k = 0; k < vz::kRecordKinds; ++k) {
    const vz::TRecordInfo& info = vz::RecordInfo(static_cast<vz::TRecordKind>(k));
    if (info.GetCmd == 0) continue;
    SCOPED_TRACE(info.Name);
    TCmdPkt req{}, reply{};
    if (!vz::BuildRecordGet(info.Kind, 0, req)) {
      req = vz::NewPkt(info.GetCmd);  // the sensor record is fetched by its code alone
    }
    ASSERT_TRUE(c.Exchange(req, reply));
    // Replies carry a nonzero result, the login id of this client, and a payload equal to the
    // record the device stores.
    EXPECT_TRUE(vz::ReplyEchoes(info.GetCmd, reply));
    EXPECT_NE(reply.Result, 0);
    EXPECT_EQ(reply.Head.LoginId, c.LoginId());
    EXPECT_EQ(Payload(reply, info.Size), Stored(info));
  }
}

// A recognisable record for each kind; the account table keeps a count the
// device accepts.
std::vector<uint8_t> Pattern(const vz::TRecordInfo& info, uint8_t seed) {
  // Byte i is seed + 7 * i modulo 256, e.g. seed 1 gives 1, 8, 15, 22.
  std::vector<uint8_t> r(info.Size);
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
  // In the account table the first four bytes are zeroed and the first set to 2; in the device
  // info, the four bytes at offset 160 are zeroed. Each kind keeps its pattern otherwise.
  if (info.Kind == vz::TRecordKind::User) {
    std::memset(r.data(), 0, 4);
    r[0] = 2;
  }
  if (info.Kind == vz::TRecordKind::DevInfo) std::memset(r.data() + 160, 0, 4);  // channel count
  return r;
}

// The account to log in with, and whether its sets must be stored.
struct SetCase {
  const char* user;
  bool stores;
};

class RecordSetTest : public SimFixture, public ::testing::WithParamInterface<SetCase> {};

// Every kind with a set command is tried once, each with its own seed k * 13 + 1, so consecutive
// kinds send different bytes.
TEST_P(RecordSetTest, AdministratorsStoreAndGetTheEchoOthersGetResultZeroAndTheStoredRecord) {
  StartSim();
  SimTestClient c;
  LogIn(c, GetParam().user);
  for (int k = 0; k < vz::kRecordKinds; ++k) {
    const vz::TRecordInfo& info = vz::RecordInfo(static_cast<vz::TRecordKind>(k));
    if (info.SetCmd == 0) continue;
    SCOPED_TRACE(info.Name);
    const std::vector<uint8_t> before = Stored(info);
    const std::vector<uint8_t> pattern = Pattern(info, static_cast<uint8_t>(k * 13 + 1));
    TCmdPkt req{}, reply{};
    ASSERT_TRUE(vz::BuildRecordSet(info.Kind, pattern.data(), pattern.size(), 0, req));
    // The expected record is taken from the packet actually built, so any adjustment
    // BuildRecordSet makes is part of it.
    std::vector<uint8_t> sent = Payload(req, info.Size);
    ASSERT_TRUE(c.Exchange(req, reply));
    EXPECT_TRUE(vz::ReplyEchoes(info.SetCmd, reply));
    // An admin set is stored and echoed with result 1. Lower levels get result 0, with the payload
    // and the stored record left as they were before.
    if (GetParam().stores) {
      EXPECT_EQ(reply.Result, 1);
      EXPECT_EQ(Payload(reply, info.Size), sent);
      EXPECT_EQ(Stored(info), sent);
    } else {
      EXPECT_EQ(reply.Result, 0);
      EXPECT_EQ(Payload(reply, info.Size), before);
      EXPECT_EQ(Stored(info), before);
    }
    // Refused or not, each set is journaled with this client's login id.
    const auto journal = sim_->Journal(0);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().cmd, info.SetCmd);
    EXPECT_EQ(journal.back().loginId, c.LoginId());
    // req is stamped with the login id locally so it can be compared byte for byte with the
    // journaled packet.
    vz::StampPkt(req, c.LoginId());
    EXPECT_EQ(0, std::memcmp(journal.back().packet.data(), &req, sizeof req));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordSetTest,
                         ::testing::Values(SetCase{"admin", true}, SetCase{"operator", false},
                                           SetCase{"guest", false}));

// A channel record kind, a channel number and whether a four-channel dvr has that channel.
struct ChannelCase {
  vz::TRecordKind kind;
  int channel;
  bool exists;
};

class ChannelRecordTest : public SimFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelRecordTest, EachChannelKeepsItsOwnRecordAndChannelZeroIsTheWholeBlocks) {
  // Channels 0 to 3 exist. 4 and -1 do not, and are refused on set and on get.
  StartSim("dvr");  // four channels
  const ChannelCase& cc = GetParam();
  const vz::TRecordInfo& info = vz::RecordInfo(cc.kind);
  SimTestClient c;
  LogIn(c);
  const std::vector<uint8_t> wholeBefore = Stored(info);
  const std::vector<uint8_t> pattern = Pattern(info, 0x41);
  TCmdPkt set{}, reply{};
  ASSERT_TRUE(vz::BuildRecordSet(cc.kind, pattern.data(), pattern.size(), cc.channel, set));
  ASSERT_TRUE(c.Exchange(set, reply));
  EXPECT_EQ(reply.Result, cc.exists ? 1 : 0);
  TCmdPkt get{};
  ASSERT_TRUE(vz::BuildRecordGet(cc.kind, cc.channel, get));
  ASSERT_TRUE(c.Exchange(get, reply));
  EXPECT_TRUE(vz::ReplyEchoes(info.GetCmd, reply));
  EXPECT_EQ(reply.Result, cc.exists ? 1 : 0);
  // For a missing channel the get payload is all zero, and the whole stored record is untouched.
  if (!cc.exists) {
    EXPECT_EQ(Payload(reply, info.Size), std::vector<uint8_t>(info.Size, 0));
    EXPECT_EQ(Stored(info), wholeBefore);
    return;
  }
  const std::vector<uint8_t> sent = Payload(set, info.Size);
  EXPECT_EQ(Payload(reply, info.Size), sent);
  const std::vector<uint8_t> own = cc.kind == vz::TRecordKind::Video ? sim_->VideoConfigBytes(0, cc.channel)
                                                                     : sim_->AudioConfigBytes(0, cc.channel);
  EXPECT_EQ(own, sent);
  // Every existing channel keeps its own record. Only a set on channel 0 also replaces the whole
  // stored record; channel 3 leaves it as before.
  EXPECT_EQ(Stored(info), cc.channel == 0 ? sent : wholeBefore);
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelRecordTest,
                         ::testing::Values(ChannelCase{vz::TRecordKind::Video, 0, true},
                                           ChannelCase{vz::TRecordKind::Video, 3, true},
                                           ChannelCase{vz::TRecordKind::Video, 4, false},
                                           ChannelCase{vz::TRecordKind::Video, -1, false},
                                           ChannelCase{vz::TRecordKind::Audio, 2, true},
                                           ChannelCase{vz::TRecordKind::Audio, 4, false}));

TEST_F(SimFixture, AccountTableWithMoreThanTwentyUsersIsRefused) {
  StartSim();
  SimTestClient c;
  LogIn(c);
  const vz::TRecordInfo& info = vz::RecordInfo(vz::TRecordKind::User);
  vz::TUserCfg users = sim_->Config<vz::TDevCfg>(0).User;
  const std::vector<uint8_t> before = Stored(info);
  // A count of kMaxUsers + 1 makes the whole table refused with result 0, and the stored table
  // stays as it was.
  users.Count = vz::kMaxUsers + 1;
  TCmdPkt set{}, reply{};
  ASSERT_TRUE(vz::BuildRecordSet(vz::TRecordKind::User, &users, sizeof users, 0, set));
  ASSERT_TRUE(c.Exchange(set, reply));
  EXPECT_EQ(reply.Result, 0);
  EXPECT_EQ(Stored(info), before);
}

TEST_F(SimFixture, AnAccountAddedOverTheWireCanLogIn) {
  StartSim();
  SimTestClient c;
  LogIn(c);
  vz::TUserCfg users = sim_->Config<vz::TDevCfg>(0).User;
  // The account table is edited locally from the stored one, then written with an admin set.
  ASSERT_EQ(vz::UserAdd(users, "viewer", "pw12345678901234567", 1), vz::TUserEdit::Done);
  TCmdPkt set{}, reply{};
  ASSERT_TRUE(vz::BuildRecordSet(vz::TRecordKind::User, &users, sizeof users, 0, set));
  ASSERT_TRUE(c.Exchange(set, reply));
  ASSERT_EQ(reply.Result, 1);
  SimTestClient viewer;
  ASSERT_TRUE(viewer.Connect(Port()));
  vz::TLoginReply login;
  // A new connection can log in with the added account, and it gets the level it was given.
  ASSERT_TRUE(viewer.Login("viewer", "pw12345678901234567", 0, &login));
  EXPECT_EQ(login.UserLevel, 1);
}

TEST_F(SimFixture, PacketWithAnotherLoginIdIsNotCarriedOut) {
  StartSim();
  SimTestClient c;
  LogIn(c);
  const uint32_t id = c.LoginId();
  // The next packet carries a login id that differs from the one the device gave this connection.
  c.SetLoginId(id + 1);
  const vz::TRecordInfo& info = vz::RecordInfo(vz::TRecordKind::Net);
  const std::vector<uint8_t> before = Stored(info);
  const std::vector<uint8_t> pattern = Pattern(info, 9);
  TCmdPkt set{}, reply{};
  ASSERT_TRUE(vz::BuildRecordSet(vz::TRecordKind::Net, pattern.data(), pattern.size(), 0, set));
  ASSERT_TRUE(c.Exchange(set, reply));
  EXPECT_TRUE(vz::ReplyEchoes(vz::kCmdSetNetCfg, reply));
  // The reply still echoes the set code, but with result 0 and nothing stored.
  EXPECT_EQ(reply.Result, 0);
  EXPECT_EQ(Stored(info), before);
  c.SetLoginId(id);
  // With the right id restored, the same set packet is carried out.
  ASSERT_TRUE(c.Exchange(set, reply));
  EXPECT_EQ(reply.Result, 1);
}

TEST_F(SimFixture, JournalNumbersConnectionsAndClears) {
  StartSim();
  SimTestClient a, b;
  LogIn(a);
  LogIn(b, "guest");
  // Each connection's login is journaled with login id 0 and a full-size packet, and each
  // connection gets its own connection number.
  const auto journal = sim_->Journal(0);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].cmd, vz::kCmdLogin);
  EXPECT_EQ(journal[0].loginId, 0u);
  EXPECT_EQ(journal[0].packet.size(), vz::kPktSize);
  EXPECT_NE(journal[0].connection, journal[1].connection);
  EXPECT_NE(a.LoginId(), b.LoginId());
  // Clearing empties device 0's journal.
  sim_->ClearJournal(0);
  EXPECT_TRUE(sim_->Journal(0).empty());
}

}  // namespace
}  // namespace devsimtest
