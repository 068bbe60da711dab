// The example host, a separate program that loads the SDK library with
// dlopen, drives the bare control (A) and the operator form (B) by name
// only, against two simulated devices: connect, play, colours, PTZ,
// snapshot, record, local and remote playback, disconnect. What the
// devices received is checked in their journals.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>

#include "DevSim.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Command codes that are looked for in the simulator's journals.
constexpr uint32_t kPtz = 13;
constexpr uint32_t kSetColours = 24;

// Counts the journal entries of one command. When value_at_24 is nonzero, only entries whose
// packet has that value at offset 24 count, so 0 cannot be used as a filter value.
int CountCmd(const vzsim::DevSim& sim, int device, uint32_t cmd, uint32_t value_at_24 = 0) {
  int n = 0;
  for (const auto& e : sim.Journal(device)) {
    if (e.cmd != cmd) continue;
    if (value_at_24 != 0 && (e.packet.size() < 28 || e.packet[24] != value_at_24)) continue;
    ++n;
  }
  return n;
}

// The extension includes its dot, as in ".av". Empty files do not count, and any iteration error
// ends the search with false.
bool AnyFileEndingIn(const fs::path& root, const std::string& ext) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (it->is_regular_file() && it->path().extension() == ext && it->file_size() > 0) return true;
  }
  return false;
}

// Lists every path below root, for the failure message of the recording check.
std::string Listing(const fs::path& root) {
  std::string out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out += it->path().string() + "\n";
  }
  return out;
}

TEST(AxHost, DrivesBothControlsByNameAgainstTheSimulator) {
  // The host's program folder holds its recordings, whose names must stay
  // within the record file's 63-byte name field: a short folder.
  vztest::TempDir dir(vztest::ShortTempRoot());
  // The simulator's state folder uses the default root, because its paths are not limited.
  vztest::TempDir simDir;
  vzsim::SimOptions o;
  o.stateDir = simDir.str();
  o.devices = 2;
  // A key frame every ten frames: recordings start at the first one.
  vzsim::SimCamera camera;
  std::string error;
  ASSERT_TRUE(vzsim::ParseCamera("h264:cif:25:256:10", &camera, &error)) << error;
  o.cameras = {camera, camera};
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();
  ASSERT_TRUE(sim.StartHttp()) << sim.Error();
  // Recordings on device 0 give the host a real file to open locally; the path built next is
  // passed to AxFile_Open in the script.
  ASSERT_TRUE(sim.MakeRecordings(0, 1, 2, 0, 600, false)) << sim.Error();
  const std::string recording = sim.FileFolder(0) + sim.Recordings(0).at(0).name;
  ASSERT_TRUE(fs::exists(recording)) << recording;
  const fs::path home = dir.path();
  // This must run before the host starts, because it sets ALSA_CONFIG_PATH in this process and
  // systemEnvironment() below copies it into the host's environment.
  vztest::SendSoundToFile(dir.path());

  const std::string p0 = std::to_string(sim.Port(0));
  const std::string p1 = std::to_string(sim.Port(1));
  const std::string snap = (dir / "a.jpg").string();
  const std::string shot = (dir / "host.png").string();
  // Each line is one step for the host. Lines ending in "= true" or "= false" expect that result,
  // and each `wait` follows an `on` line for the same event.
  std::ofstream(dir / "script.txt") << "on A OnNet_VideoData\n"
                                       "set A SvrIP 127.0.0.1\nset A DevIP 127.0.0.1\nset A DataPort " << p0 << "\n"
                                       "set A UserName admin\nset A Password admin\n"
                                       "check A AxNet_Connect = true\n"
                                       "check A AxNet_Play 0x1 0x1 = true\n"
                                       "wait A OnNet_VideoData 10\n"
                                       "set A Brightness 100\nprop A Brightness = 100\n"
                                       "check A AxNet_PTZControl 1 0 5 0 = true\n"
                                       "check A AxNet_PTZControl 2 0 5 0 = true\n"
                                       "retry A AxNet_SaveToJpg 0 " << snap << " = true\n"
                                       "check A AxNet_StartNmlRec 0 = true\n"
                                       "on A OnNet_VideoData\nwait A OnNet_VideoData 100\n"
                                       "check A AxNet_IsNmlRec 0 = true\n"
                                       "check A AxNet_StopNmlRec 0 = true\n"
                                       "modal\ncheck A AxFile_PlayFile \"\" = true\n"
                                       "check A AxFile_Open " << recording << " 0 = true\n"
                                       "check A AxFile_Close = true\n"
                                       "set B SvrIP 127.0.0.1\nset B DevIP 127.0.0.1\nset B DataPort " << p1 << "\n"
                                       "set B UserName admin\nset B Password admin\n"
                                       "on B OnNet_VideoData\n"
                                       "click B BtnConn\n"
                                       "check B AxNet_IsConnect = true\n"
                                       "wait B OnNet_VideoData 10\n"
                                       "click B BtnBrightnessAdd\n"
                                       "click B BtnUp\n"
                                       "modal\nclick B BtnPlayRemote\n"
                                       "shot " << shot << "\n"
                                       "check A AxNet_Disconn = true\n"
                                       "click B BtnDisconn\n"
                                       "check B AxNet_IsConnect = false\n";

  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the host's windows run without a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // VZ_HOME points the host at `dir`, which is where the ".av" check below looks for its
  // recording.
  env.insert(QStringLiteral("VZ_HOME"), QString::fromStdString(home.string()));
  // Keeps any settings the host writes inside the temporary folder.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
  host.setProcessEnvironment(env);
  // Merging stderr into stdout puts all the host's messages into the failure text.
  host.setProcessChannelMode(QProcess::MergedChannels);
  host.start(QStringLiteral(VZ_AXHOST), {QStringLiteral("--sdk"), QStringLiteral(VZ_SDK_LIBRARY),
                                         QStringLiteral("--script"), QString::fromStdString((dir / "script.txt").string())});
  ASSERT_TRUE(host.waitForStarted(30000));
  // The limit is generous because only a hang should fail here.
  ASSERT_TRUE(host.waitForFinished(240000));
  const QString output = QString::fromLocal8Bit(host.readAll());
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(host.exitCode(), 0) << output.toStdString();

  // A: colour and both PTZ commands; its snapshot and recording.
  EXPECT_EQ(CountCmd(sim, 0, kSetColours), 1);
  // The values 1 and 2 at offset 24 separate the two AxNet_PTZControl commands in the script.
  EXPECT_EQ(CountCmd(sim, 0, kPtz, 1), 1);
  EXPECT_EQ(CountCmd(sim, 0, kPtz, 2), 1);
  EXPECT_TRUE(fs::exists(snap));
  EXPECT_TRUE(AnyFileEndingIn(home, ".av")) << Listing(home);
  // B: the form's buttons reached the second device only.
  EXPECT_EQ(CountCmd(sim, 1, kSetColours), 1);
  EXPECT_EQ(CountCmd(sim, 1, kPtz, 1), 1);
  EXPECT_EQ(CountCmd(sim, 1, kPtz, 2), 1);
  EXPECT_TRUE(output.contains(QStringLiteral("modal window"))) << output.toStdString();
  // The host's output must mention "modal window" exactly twice, matching the script's two `modal`
  // lines.
  EXPECT_EQ(output.count(QStringLiteral("modal window")), 2);
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
