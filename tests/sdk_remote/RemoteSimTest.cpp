// Remote recordings against the simulator on loopback: the search split over
// packets, rows still recording, opening and streaming a recording, the
// play-control speeds on the wire, downloads, and every fault the device can
// throw at the remote windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "DevSim.h"
#include "RecFileCheck.h"
#include "RemoteHeaderCheck.h"
#include "RemoteSimSupport.h"
#include "SimHttp.h"
#include "SimTestClient.h"
#include "TestEnv.h"
#include "class_RecSearchList.h"
#include "class_RemoteDownload.h"
#include "class_RemoteRecConn.h"
#include "class_RemoteSpeed.h"
#include "class_RemoteStreamReader.h"

namespace {

using remotetest::kFirst;
using vz::TRecSearchList;
using Clock = std::chrono::steady_clock;

constexpr int kSpacing = 600;

// Reads the whole file as raw bytes; a path that cannot be opened yields an empty vector rather
// than an error.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// Each test calls Start before anything else, because Target, Until's use with the simulator, and
// Speeds all dereference sim_, which stays null until then.
class RemoteSim : public ::testing::Test {
 protected:
  // ASSERT_TRUE inside this void helper returns only from Start, so a test that goes on after a
  // failed MakeRecordings works against a camera without recordings.
  void Start(int recordings) {
    sim_ = remotetest::StartCamera(dir_.str(), "h264:cif:25:256:25");
    ASSERT_TRUE(sim_->MakeRecordings(0, recordings, 2, kFirst, kSpacing, true)) << sim_->Error();
  }

  vz::TRemoteTarget Target() const { return remotetest::TargetOf(*sim_); }

  // The end of a search window that covers `recordings` starts: kFirst plus recordings * 600
  // seconds, so Until(40) is kFirst + 24000 and Until(20) is kFirst + 12000.
  uint32_t Until(int recordings) const { return kFirst + static_cast<uint32_t>(recordings * kSpacing); }

  // Speeds follow the journal's order, so a wait on their count also tells how many play controls
  // the device has read so far.
  std::vector<uint32_t> Speeds() const {
    std::vector<uint32_t> out;
    for (const vztest::TRemotePlayCtrl& c : remotetest::ControlsOf(*sim_)) out.push_back(c.Speed);
    return out;
  }

  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
};

TEST_F(RemoteSim, FortyEntriesArriveAsSeventeenSeventeenSix) {
  Start(40);
  // On the wire: three packets, each with the total and its own count.
  devsimtest::SimTestClient c;
  // A bare client that logs in and sends the search itself, so the replies can be counted packet
  // by packet without the SDK's listing joining them.
  ASSERT_TRUE(c.Connect(sim_->Port(0)));
  ASSERT_TRUE(c.Login("admin", "admin"));
  vz::TCmdPkt search{};
  ASSERT_TRUE(vz::BuildRemoteSearch("127.0.0.1", kFirst, Until(40), search));
  ASSERT_TRUE(c.Send(search));
  std::vector<uint32_t> counts;
  // Exactly three replies are read; 17 + 17 + 6 = 40, so every reply repeats the total while
  // carrying only its own slice.
  for (int i = 0; i < 3; ++i) {
    vz::TCmdPkt reply{};
    ASSERT_TRUE(c.Recv(reply));
    vz::TSearchReplyPkt parsed;
    ASSERT_EQ(vz::ParseSearchReply(reply, parsed), vz::TSearchReplyStatus::Ok);
    EXPECT_EQ(parsed.Total, 40u);
    counts.push_back(static_cast<uint32_t>(parsed.Entries.size()));
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{17, 17, 6}));

  // Through the SDK's connection: 40 rows, the newest still recording.
  vz::TRemoteRecConn conn(Target());
  // The same search through the SDK, which must join the three packets into one listing.
  TRecSearchList list;
  ASSERT_TRUE(conn.Search(kFirst, Until(40), list));
  EXPECT_EQ(list.End(), TRecSearchList::TEnd::Complete);
  EXPECT_EQ(list.Packets(), 3);
  ASSERT_EQ(list.Rows().size(), 40u);
  EXPECT_EQ(list.Rows().front().FileName, "/mnt/rec/20240102_130405_0.av");
  EXPECT_FALSE(list.Rows().front().Recording());
  EXPECT_TRUE(list.Rows().back().Recording());
  // The first recording ends two seconds after kFirst, the same 2 that Start passes to
  // MakeRecordings.
  EXPECT_EQ(list.Rows().front().EndTime, kFirst + 2);

  // A range that holds nothing: one packet that adds nothing.
  TRecSearchList none;
  // A window that ends 50000 seconds before the first recording, so the device answers with one
  // reply holding no entries.
  ASSERT_TRUE(conn.Search(kFirst - 100000, kFirst - 50000, none));
  EXPECT_EQ(none.End(), TRecSearchList::TEnd::Empty);
  EXPECT_TRUE(none.Rows().empty());
}

TEST_F(RemoteSim, TheDevicesOwnRecordingsAreSoundRecordFiles) {
  Start(3);
  for (const vzsim::SimRecording& r : sim_->Recordings(0)) {
    const vz::TRecCheckReport report =
        vz::CheckRecFilePath(sim_->FileFolder(0) + r.name, vz::TRecFirstFrame::KeyOnly);
    EXPECT_TRUE(report.Ok()) << r.name << ": " << (report.Errors.empty() ? "" : report.Errors[0]);
    EXPECT_GE(report.KeyFrames, 2u);
    EXPECT_GT(report.AudioFrames, 0u);
    EXPECT_EQ(report.Unfinished, r.end == 0) << r.name;
  }
}

TEST_F(RemoteSim, SearchFaultsEndTheListingWithWhatCame) {
  struct Case {
    const char* what;
    vzsim::Fault fault;
    int arg;
    TRecSearchList::TEnd end;
    size_t rows;
  };
  // With SearchOverCount, the listing keeps the 17 rows of the first sound packet and then stops
  // as Foreign, whether the claimed count is slightly too high or 100000. With SearchShortTotal,
  // all 20 rows arrive but the total is never reached, so the listing can only end by timing out.
  // With a wrong reply code or Result 0, the device refuses outright and no rows are listed.
  const Case cases[] = {
      {"a packet claims more entries than it holds", vzsim::Fault::SearchOverCount, 0, TRecSearchList::TEnd::Foreign,
       17},
      {"a count far past the packet", vzsim::Fault::SearchOverCount, 100000, TRecSearchList::TEnd::Foreign, 17},
      {"a total that is never reached", vzsim::Fault::SearchShortTotal, 5, TRecSearchList::TEnd::TimedOut, 20},
      {"replies of another code", vzsim::Fault::WrongCode, 0, TRecSearchList::TEnd::Refused, 0},
      {"replies with Result 0", vzsim::Fault::ResultZero, 0, TRecSearchList::TEnd::Refused, 0},
  };
  Start(20);
  for (const Case& c : cases) {
    // The fault is tied to the search command only, and each case's SetFault replaces the one
    // before it.
    sim_->SetFault(0, c.fault, c.arg, vz::kCmdRemoteSearch);
    // A new connection for every case, so a listing that a previous fault cut short leaves nothing
    // behind for the next case.
    vz::TRemoteRecConn conn(Target());
    TRecSearchList list;
    // Search's return value is not checked; End and Rows are what each case compares.
    conn.Search(kFirst, Until(20), list);
    EXPECT_EQ(list.End(), c.end) << c.what;
    EXPECT_EQ(list.Rows().size(), c.rows) << c.what;
  }
}

// Streams a recording and counts frames and resyncs until `frames` arrived.
struct Streamed {
  // video counts parsed video units, keys counts those whose head marks an I-frame, and audio
  // counts every other parsed unit.
  int video = 0, audio = 0, keys = 0;
  bool closed = false;
};
// Polls ReadSome in 50 ms waits until `frames` video units have been counted or `ms` has passed. A
// negative read marks the stream closed and stops the loop at once. A read of zero bytes is still
// passed to Feed, which then has nothing to hand on.
Streamed ReadStream(vz::TRemoteRecConn& conn, vz::TRemoteStreamReader& reader, int frames, int ms = 15000) {
  Streamed s;
  std::vector<uint8_t> buf(64 * 1024);
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (s.video < frames && Clock::now() < until) {
    const int n = conn.ReadSome(buf.data(), static_cast<int>(buf.size()), 50);
    if (n < 0) {
      s.closed = true;
      break;
    }
    reader.Feed(buf.data(), static_cast<size_t>(n), [&](const uint8_t* unit, size_t bytes) {
      vz::TFrameView v;
      // A unit whose frame head does not parse is skipped silently and counted as neither video
      // nor audio.
      if (!vz::ParseFrameHead(unit, bytes, v)) return;
      if (v.Kind == vz::TFrameKind::Video) {
        ++s.video;
        s.keys += v.Head.IsIFrame ? 1 : 0;
      } else {
        ++s.audio;
      }
    });
  }
  return s;
}

TEST_F(RemoteSim, OpensPlaysAndSendsTheSpeedSteps) {
  Start(2);
  const std::string name = sim_->Recordings(0).front().name;
  vz::TRemoteRecConn conn(Target());
  ASSERT_TRUE(conn.ConnectLogin());
  // The Open reply fills exactly kRecHeaderBytes, which ParseRecHeader then reads as the
  // recording's file header.
  uint8_t header[vz::rrec::kRecHeaderBytes];
  ASSERT_TRUE(conn.Open(name, header));
  vz::TRecFileHeader h{};
  ASSERT_TRUE(vz::ParseRecHeader(header, sizeof header, h));
  const vz::TRemoteMedia media = vz::CheckRemoteHeader(h);
  EXPECT_TRUE(media.VideoOk) << media.VideoProblem;
  // 352 x 288 is the picture size the "cif" in the camera spec given to Start leads to.
  EXPECT_EQ(media.Width, 352);
  EXPECT_EQ(media.Height, 288);
  EXPECT_TRUE(media.AudioOk) << media.AudioProblem;
  // A name the device does not have must fail, and the connection is then still used for playback
  // below.
  EXPECT_FALSE(conn.Open("/mnt/rec/no_such_file.av", header));

  ASSERT_TRUE(conn.PlayStart(name));
  // Playback is started with state 1 and speed 1 before any bytes are read.
  ASSERT_TRUE(conn.PlayCtrl(1, 1, 0));
  vz::TRemoteStreamReader reader;
  const Streamed s = ReadStream(conn, reader, 10);
  EXPECT_GE(s.video, 10);
  EXPECT_GE(s.keys, 1);
  EXPECT_EQ(reader.Resyncs(), 0u);

  // Clearing the journal here means only the seven speed-step controls below are counted, not the
  // opening ones.
  sim_->ClearJournal(0);
  // Five forward steps from one TRemoteSpeed are expected to send 2, 4, 8, 16 and then 2 again.
  // The backward step then sends 2, and Last repeats the 2 that was sent last, which gives the
  // seven values checked below.
  vz::TRemoteSpeed speed;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(conn.PlayCtrl(5, speed.Fast(vz::TRemoteSpeed::TFast::Forward), 0));
  }
  ASSERT_TRUE(conn.PlayCtrl(4, speed.Fast(vz::TRemoteSpeed::TFast::Backward), 0));
  ASSERT_TRUE(conn.PlayCtrl(3, speed.Last(), 0));
  // The device reads controls on its own thread, so the test waits for all seven before comparing.
  ASSERT_TRUE(vztest::WaitUntil([&] { return Speeds().size() == 7; }));
  EXPECT_EQ(Speeds(), (std::vector<uint32_t>{2, 4, 8, 16, 2, 2, 2}));
}

TEST_F(RemoteSim, StreamFaultsAreSurvived) {
  struct Case {
    const char* what;
    vzsim::Fault fault;
    bool resyncs;
    bool closes;
  };
  const Case cases[] = {
      {"a unit announcing 512,000 bytes", vzsim::Fault::StreamOverLong, true, false},
      {"a garbage marker before every frame", vzsim::Fault::StreamGarbage, true, false},
      {"cut in the middle of a frame", vzsim::Fault::StreamCut, false, true},
  };
  Start(1);
  const std::string name = sim_->Recordings(0).front().name;
  for (const Case& c : cases) {
    // With no command code given, the fault applies to the stream itself rather than to a single
    // reply.
    sim_->SetFault(0, c.fault, 0);
    vz::TRemoteRecConn conn(Target());
    ASSERT_TRUE(conn.ConnectLogin()) << c.what;
    ASSERT_TRUE(conn.PlayStart(name)) << c.what;
    vz::TRemoteStreamReader reader;
    // Twenty video units are needed. A fault that resyncs must still reach them, which proves
    // reading goes on past the bad unit.
    const Streamed s = ReadStream(conn, reader, 20);
    if (c.resyncs) {
      EXPECT_GE(reader.Resyncs(), 1u) << c.what;
      EXPECT_GE(s.video, 20) << c.what << ": reading goes on after the bad unit";
      EXPECT_FALSE(s.closed) << c.what;
    }
    if (c.closes) {
      EXPECT_TRUE(s.closed) << c.what;
      // A cut stream closes the connection and drops the login, so the next ConnectLogin has to
      // log in again from the start.
      EXPECT_FALSE(conn.LoggedIn()) << c.what;
      sim_->SetFault(0, vzsim::Fault::None);
      EXPECT_TRUE(conn.ConnectLogin()) << c.what << ": the next play connects again";
    }
    // Clears the fault for every case, including the two that never close, so no case's fault
    // carries over into the next one.
    sim_->SetFault(0, vzsim::Fault::None);
  }
}

TEST_F(RemoteSim, DownloadsIntoOneSafeNameAndCancelsCleanly) {
  Start(2);
  ASSERT_TRUE(sim_->StartHttp()) << sim_->Error();
  const vzsim::SimRecording rec = sim_->Recordings(0).front();
  const std::string folder = dir_.str() + "/Download";
  vz::TRemoteDownload dl;
  // result stays at -1 until the finish callback runs on the download's own thread, which is why
  // it and the progress count are atomics.
  std::atomic<int> result{-1};
  std::atomic<uint64_t> got{0};
  std::string file;
  ASSERT_TRUE(dl.Start(
      Target(), rec.name, folder, [&](uint64_t g, uint64_t) { got.store(g); },
      [&](vz::TRemoteDownload::TResult r, const std::string&) { result.store(static_cast<int>(r)); }, &file));
  ASSERT_TRUE(vztest::WaitUntil([&] { return result.load() >= 0; }));
  EXPECT_EQ(result.load(), static_cast<int>(vz::TRemoteDownload::TResult::Done));
  // Every '/' of the device path becomes '_': "/mnt/rec/20240102_130405_0.av" is saved as
  // "_mnt_rec_20240102_130405_0.av" inside the folder.
  EXPECT_EQ(file, folder + "/_mnt_rec_20240102_130405_0.av");
  EXPECT_EQ(FileBytes(file), FileBytes(sim_->FileFolder(0) + rec.name));
  // The last progress report must equal the recording's full size.
  EXPECT_EQ(got.load(), rec.size);
  const std::string heard = sim_->Http(0)->Heard().back().path;
  // The HTTP request asks for exactly the device's path.
  EXPECT_EQ(heard, rec.name);

  // Names that would leave the folder are never fetched.
  EXPECT_FALSE(dl.Start(Target(), "..", folder, nullptr, nullptr));
  // Start refuses these names right away without fetching anything, because ".." or a trailing
  // ".." would reach outside the download folder.
  EXPECT_FALSE(dl.Start(Target(), "rec/..", folder, nullptr, nullptr));
  vz::TRemoteTarget noWeb = Target();
  noWeb.WebPort = 0;
  // With no web port there is nothing to fetch from, so Start refuses.
  EXPECT_FALSE(dl.Start(noWeb, rec.name, folder, nullptr, nullptr));

  // Cancelled while the device holds back the rest: nothing is left.
  std::filesystem::remove(file);
  // The first file was removed so the existence checks below concern only this run. The device now
  // sends 4096 bytes and then holds back the rest for 60 s, so only Cancel can end the download in
  // time.
  sim_->Http(0)->SetFilePause(4096, 60000);
  result.store(-1);
  got.store(0);
  ASSERT_TRUE(dl.Start(
      Target(), rec.name, folder, [&](uint64_t g, uint64_t) { got.store(g); },
      [&](vz::TRemoteDownload::TResult r, const std::string&) { result.store(static_cast<int>(r)); }, &file));
  ASSERT_TRUE(vztest::WaitUntil([&] { return got.load() >= 4096; }));
  dl.Cancel();
  // Checked straight after Cancel without waiting, so the Cancelled callback must already have run
  // by the time Cancel returns.
  EXPECT_EQ(result.load(), static_cast<int>(vz::TRemoteDownload::TResult::Cancelled));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));

  // A device that stops sending: the stall limit ends it, however long the
  // whole download may take.
  dl.SetStallMs(1000);
  // The 60 s pause is still set and the stall limit is 1 s, so the download must fail long before
  // the device would resume.
  result.store(-1);
  ASSERT_TRUE(dl.Start(Target(), rec.name, folder, nullptr,
                       [&](vz::TRemoteDownload::TResult r, const std::string&) { result.store(static_cast<int>(r)); },
                       &file));
  ASSERT_TRUE(vztest::WaitUntil([&] { return result.load() >= 0; }));
  EXPECT_EQ(result.load(), static_cast<int>(vz::TRemoteDownload::TResult::Failed));
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  sim_->Http(0)->SetFilePause(0, 0);

  // A device that is not there: the download fails and leaves no file.
  vz::TRemoteTarget gone = Target();
  // The target copy keeps the old web port, but nothing listens there once HTTP is stopped.
  sim_->StopHttp();
  result.store(-1);
  ASSERT_TRUE(dl.Start(gone, sim_->Recordings(0).back().name, folder, nullptr,
                       [&](vz::TRemoteDownload::TResult r, const std::string&) { result.store(static_cast<int>(r)); },
                       &file));
  ASSERT_TRUE(vztest::WaitUntil([&] { return result.load() >= 0; }));
  EXPECT_EQ(result.load(), static_cast<int>(vz::TRemoteDownload::TResult::Failed));
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

}  // namespace
