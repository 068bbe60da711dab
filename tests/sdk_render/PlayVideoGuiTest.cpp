// A live player's frames through its video unit: decoded, drawn into the
// player's display targets, the draw hook raised, snapshots taken; and the
// unit on its own, seeing its player only as an IVideoHost.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVFrameHead.h"
#include "DecoderLock.h"
#include "RenderTestUtil.h"
#include "TestEnv.h"
#include "LiveOsd.h"
#include "class_AxPlay.h"
#include "class_DspPresenter.h"
#include "class_PlayVideo.h"

namespace {

using rendertest::Near;

// Players are released through TAxPlay::Free rather than delete.
struct PlayerFree {
  void operator()(TAxPlay* p) const { TAxPlay::Free(p); }
};

// A video frame (head and payload) carrying one JPEG picture of a colour.
std::vector<uint8_t> JpegFrame(int w, int h, QColor colour, uint8_t channel,
                               uint64_t time_us = 1700000000ull * 1000000ull) {
  // Fills a w × h picture with one colour and compresses it as 4:2:0 at quality 90. An RGB32 image
  // is laid out in memory as B, G, R, X, which is why TJPF_BGRX is used.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(tj, img.constBits(), w, static_cast<int>(img.bytesPerLine()), h, TJPF_BGRX, &jpeg,
                        &size, TJSAMP_420, 90, 0),
            0);
  tjDestroy(tj);
  vz::TAVFrameHead head{};
  head.Magic = vz::kMarkerVideo;
  head.Len = static_cast<uint32_t>(size) + 16;
  head.TimeStamp = time_us;
  head.Chl = channel;
  head.IsIFrame = 1;
  // The frame is the head followed directly by the JPEG bytes; the compressor's buffer is returned
  // with tjFree.
  std::vector<uint8_t> frame(sizeof head + size);
  std::memcpy(frame.data(), &head, sizeof head);
  std::memcpy(frame.data() + sizeof head, jpeg, size);
  tjFree(jpeg);
  return frame;
}

TEST(PlayVideoGui, FramesOfAPlayerReachItsTargetsHookAndSnapshots) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  // The window has to be exposed so its winId is usable as a draw target and the grab shows what
  // was drawn.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  std::unique_ptr<TAxPlay, PlayerFree> player(TAxPlay::New(0));
  ASSERT_NE(player->Video(), nullptr);

  // The target covers only the top-left 320 × 240 of the 400 × 300 window.
  vz::TDspInfo target{static_cast<uint64_t>(host.winId()), 0, {0, 0, 320, 240}};
  ASSERT_TRUE(player->AddDspInfo(&target));
  player->SetDecodeStyle(2);
  ASSERT_TRUE(player->Video()->OpenVideo(1));  // Motion JPEG
  std::atomic<int> hook_channel{-1};
  // The hook gets a non-null drawing context and the frame's channel; it may run outside the
  // test's thread, hence the atomic.
  player->SetOnRenderAfter([&](TAxPlay&, uintptr_t dc, int32_t chl) {
    EXPECT_NE(dc, 0u);
    hook_channel.store(chl);
  });

  // Takes the present count as a baseline, then pumps events for up to 10 s until at least one
  // more flush happens. A final pass lets the resulting paint land.
  const uint64_t flushes = vz::TDspPresenter::FlushCount();
  const std::vector<uint8_t> frame = JpegFrame(640, 480, QColor(255, 0, 0), 0);
  player->HandleFrame(frame.data(), static_cast<uint32_t>(frame.size()));
  QElapsedTimer t;
  t.start();
  while (vz::TDspPresenter::FlushCount() == flushes && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();

  EXPECT_EQ(hook_channel.load(), 0);
  EXPECT_EQ(player->Width(), 640);  // the size change reached the player
  EXPECT_EQ(player->Video()->RenderWidth(), 640);
  const QImage shot = host.grab().toImage();
  // (160, 120) is the centre of the target and must be red within 12. (360, 120) lies outside the
  // target, which ends at x = 320.
  EXPECT_TRUE(Near(shot.pixel(160, 120), 255, 0, 0, 12));
  EXPECT_FALSE(Near(shot.pixel(360, 120), 255, 0, 0, 60));  // outside the target

  vztest::TempDir dir;
  // The snapshot folder is named after the address and data port, so snapshots land in "cam_9"
  // below the temporary directory.
  vz::TConnectArgs args;
  args.SvrAddr = "cam";
  args.DataPort = 9;
  player->SetConnectArgs(args);
  player->SetRecPath("", "", dir.str());
  // The snapshot is the decoded 640 × 480 picture, not the 320 × 240 target; exactly one file is
  // written.
  ASSERT_TRUE(player->SaveToJpg(0, ""));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "cam_9")) {
    ++files;
    const std::string bytes = vztest::ReadFileBytes(e.path());
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    EXPECT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &w,
                                  &h, &sub, &cs),
              0);
    tjDestroy(tj);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
  EXPECT_EQ(files, 1);
  // Removes the target before the host window is destroyed at the end of the scope.
  player->DelDspInfo(&target);
}

// What the unit tells its host, in order.
struct TRecordingHost : vz::IVideoHost {
  // Each notice is recorded as text, so the order and arguments can be compared as a whole.
  std::vector<std::string> Calls;
  void PictureSizeChanged(int32_t width, int32_t height, uint8_t channel) override {
    Calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(channel));
  }
  void PictureDrawn(uintptr_t dc, int32_t channel) override {
    Calls.push_back(std::string("drawn ") + (dc != 0 ? "dc " : "null ") + std::to_string(channel));
  }
};

// The overlays show what was pushed down last, and nothing is asked of the
// host but the two notices.
TEST(PlayVideoGui, OverlaysShowThePushedInputsAndTheHostHearsOnlySizeAndDrawing) {
  TRecordingHost host;
  vz::TDspInfoLst list;
  // The unit is built with only the recording host and an empty display list, with no player
  // around it.
  vz::TPlayVideo video(host, list);
  video.SetDecodeStyle(vz::Decode_All);
  vz::TVideoCfg cfg{};
  // Copies "Gate" without a terminator; cfg{} has already zeroed the rest of the title.
  std::memcpy(cfg.OsdTitle, "Gate", 4);
  cfg.OsdTitleItem = vz::TOsdItem{0, 0, 1, 7, 300, 20};
  cfg.Codec = vz::Codec_H264;
  cfg.SubCodec = vz::Codec_MJPEG;
  video.SetVideoCfg(cfg);
  // A stream change picks the codec of the pushed record.
  {
    // The decoder lock is held while the codec is reopened for stream 1, and for that stream the
    // sub codec, MJPEG, is picked.
    std::lock_guard<std::mutex> g(vz::DecoderLock());
    video.FrameVideo()->ReopenForStream(1);
  }
  EXPECT_EQ(video.CodecKind(), vz::Codec_MJPEG);

  constexpr int64_t kSecond = 1700000000;
  struct TCase {
    const char* name;
    bool recording;
    int64_t alarm_second;
    uint64_t micros;  // within the second: the indicators are lit in its second half
    bool dot, bell;
  };
  // The recording dot is lit only in the second half of each second: 600000 µs is lit and 100000
  // µs is dark. The bell stays on while the alarm is under 10 s old: 9 s shows it and 10 s does
  // not.
  const TCase cases[] = {
      {"nothing on", false, 0, 600000, false, false},
      {"recording, lit half", true, 0, 600000, true, false},
      {"recording, dark half", true, 0, 100000, false, false},
      {"alarm 9 s ago", false, kSecond - 9, 600000, false, true},
      {"alarm 10 s ago", false, kSecond - 10, 600000, false, false},
  };
  // All frames are 64 × 48 on channel 2, so only the first one raises a size notice; after that,
  // only the drawing notice is heard.
  bool first = true;
  for (const TCase& c : cases) {
    video.SetNormalRecording(c.recording);
    video.SetAlarmTime(c.alarm_second);
    const std::vector<uint8_t> bytes =
        JpegFrame(64, 48, QColor(0, 0, 255), 2, static_cast<uint64_t>(kSecond) * 1000000ull + c.micros);
    vz::TFrameView frame;
    ASSERT_TRUE(vz::ParseFrameHead(bytes.data(), bytes.size(), frame));
    host.Calls.clear();
    video.FrameVideo()->DecodeFrame(frame);
    video.FinishPicture();
    const std::vector<std::string> expected =
        first ? std::vector<std::string>{"size 64x48 2", "drawn dc 2"} : std::vector<std::string>{"drawn dc 2"};
    EXPECT_EQ(host.Calls, expected) << c.name;
    first = false;
    // Text item 1 shows the pushed title.
    EXPECT_EQ(video.Render().TextItem(1).Text, "Gate") << c.name;
    EXPECT_EQ(video.Render().IndicatorItem(0).Visible != 0, c.dot) << c.name;
    EXPECT_EQ(video.Render().IndicatorItem(1).Visible != 0, c.bell) << c.name;
  }

  // OSD off: the indicators go dark whatever was pushed.
  video.SetShowOSD(false);
  video.SetNormalRecording(true);
  // Recording is on and the timestamp falls in the lit half, so only the OSD switch can keep the
  // dot dark.
  const std::vector<uint8_t> bytes = JpegFrame(64, 48, QColor(0, 0, 255), 2, kSecond * 1000000ull + 600000);
  vz::TFrameView frame;
  ASSERT_TRUE(vz::ParseFrameHead(bytes.data(), bytes.size(), frame));
  video.FrameVideo()->DecodeFrame(frame);
  EXPECT_EQ(video.Render().IndicatorItem(0).Visible, 0);
}

}  // namespace
