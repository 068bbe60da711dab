/*
 * Turns the simulator's argument list into the public fields of SimCommandLine. It fills the
 * device options and the fault, alarm, web and search settings, and reports the first failure as
 * text in error. Parse resets options and fills stateDir from DefaultStateDir before reading any
 * argument, so a later --state overrides it. Each argument is matched in one if-chain. A value
 * comes either after '=' in the same argument or from the next argument, and numbers pass through
 * ParseNumber with a range set per option. After the loop, the rules that link options are
 * checked: --help skips them, the device count follows the --device count unless --devices was
 * given, and --port is required.
 */
#include "SimCommandLine.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vzsim {
namespace {

// A whole decimal number within [lo, hi]; nothing else is accepted.
bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  // Ten digits is the most accepted, and the digit loop turns away signs, spaces and '+', all of
  // which strtol alone would take. Leading zeros pass, so "007" reads as 7.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // strtol sets errno only on failure, so it is cleared first. A ten-digit value such as
  // 9999999999 overflows where long is 32 bits and is refused through ERANGE; where long is 64
  // bits the range check refuses it.
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // For example, "65536" given to --port (0 ... 65535) fails here as v > hi.
  if (errno != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

// Built on each call, because the default folder it shows depends on the environment at that
// moment.
std::string SimCommandLine::Usage() {
  return "usage: vzDevSim --port P [--bind ADDR] [--devices N] [--state DIR] [--model ipc|dvr]\n"
         "                [--device SPEC]... [--alarm-every S]\n"
         "                [--fault NAME [--fault-arg N] [--fault-cmd CODE]]\n"
         "                [--reboot-refusal MS] [--recordings N] [--http]\n"
         "                [--search ADDR [--search-group]] [--verbose] [--help]\n"
         "\n"
         "Serves N simulated devices on 127.0.0.1 (or ADDR) ports P ... P+N-1 and prints\n"
         "\"device K listening on ADDR:PORT\" for each once it accepts connections.\n"
         "Stops on SIGTERM or SIGINT.\n"
         "\n"
         "  --port P             first port, 1 ... 65535 (0: any free ports)\n"
         "  --bind ADDR          the IPv4 address the devices listen on (default 127.0.0.1);\n"
         "                       any other only inside a network namespace of your own\n"
         "                       (scripts/in-netns.sh), as a device on the LAN\n"
         "  --devices N          number of devices, 1 ... 1000 (default 1)\n"
         "  --state DIR          folder of the device configuration files\n"
         "                       (default " + DefaultStateDir() + ")\n"
         "  --model ipc|dvr      ipc: one channel; dvr: four channels and a disk (default ipc)\n"
         "  --device SPEC        what the next device films, once per device in order:\n"
         "                       [ipc:|dvr:][busy:]CODEC[:SIZE[:FPS[:KBPS[:KEY]]]] with CODEC\n"
         "                       h264, mpeg4 or mjpeg, SIZE WxH or qcif, cif, d1, vga, 720p,\n"
         "                       1080p, KEY the key-frame interval in frames; busy films a\n"
         "                       textured, moving scene with sensor noise, which costs a\n"
         "                       decoder what a real camera's pictures do; every channel of the\n"
         "                       device takes it. Without --devices there are as many devices\n"
         "                       as --device options. Four cameras, for example:\n"
         "                         --device h264:d1 --device h264:720p --device mpeg4:cif\n"
         "                         --device mjpeg:vga:15:2048\n"
         "  --alarm-every S      raise an alarm on channel 0 every S seconds, clear it S/2 later\n"
         "  --fault NAME         misbehave on every device: none, refuse-login, wrong-code,\n"
         "                       result-zero, stall, close-mid-packet, foreign-heads;\n"
         "                       on stream connections: silent, garbage, over-long,\n"
         "                       cut-mid-frame, clock-back, jpeg-in-mpeg4, flood (the media\n"
         "                       faults act on remote playback too); on the remote record\n"
         "                       search: search-over-count, search-short-total\n"
         "  --fault-arg N        stall: milliseconds; foreign-heads: number of heads;\n"
         "                       garbage: bytes before each frame (64); clock-back: seconds (3600);\n"
         "                       search-over-count: entries claimed (18); search-short-total:\n"
         "                       entries the total overstates (1)\n"
         "  --fault-cmd CODE     aim the fault at one command code only (1: the login)\n"
         "  --reboot-refusal MS  how long connections are refused after a reboot (default 2000)\n"
         "  --recordings N       each device records N clips of 2 s with its own recorder (one\n"
         "                       every 10 minutes up to an hour ago, the newest still being\n"
         "                       recorded), listed by the remote search, played remotely and\n"
         "                       downloadable with --http\n"
         "  --http               also serve each device's web interface on a loopback port\n"
         "                       of its own, printed as \"device K web on 127.0.0.1:PORT\"\n"
         "  --search ADDR        answer LAN searches for every device on UDP ADDR:2000 (0.0.0.0:\n"
         "                       every interface) and take set-time broadcasts; printed as\n"
         "                       \"search on ADDR:2000\". Searches are broadcast: run it inside a\n"
         "                       network namespace of your own (scripts/in-netns.sh)\n"
         "  --search-group       answer searches to the group 239.255.255.250 at the asking\n"
         "                       port, out of the interface that reaches the asker, instead of\n"
         "                       to the asker itself\n"
         "  --verbose            log every connection and command to stderr\n"
         "  --help               show this text\n"
         "\n"
         "Accounts: admin/admin (level 3), operator/operator (level 2), guest/guest (level 1).\n";
}

// A variable counts only if it holds an absolute path; an empty or relative one falls through to
// the next. With XDG_DATA_HOME unset and HOME=/home/u the result is /home/u/.local/share/vzDevSim;
// with TMPDIR relative as well it is /tmp/vzDevSim.
std::string SimCommandLine::DefaultStateDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/vzDevSim";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/vzDevSim";
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vzDevSim";
}

bool SimCommandLine::Parse(int argc, const char* const* argv) {
  options = SimOptions{};
  options.stateDir = DefaultStateDir();
  // These record whether the option was given at all. A port of 0 is a valid value, and an
  // explicit --devices must win over the count of --device options.
  bool havePort = false;
  bool haveDevices = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    std::string value;
    bool inlineValue = false;
    // Only arguments that start with "--" are split at '=': "--port=8000" becomes arg "--port"
    // with value "8000", while "-h=x" stays whole and is rejected as unknown. "--state=" gives an
    // empty inline value.
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        inlineValue = true;
      }
    }
    // A switch written with '=' is an error rather than having its value silently ignored.
    auto flag = [&](bool* target) {
      if (inlineValue) {
        error = arg + " takes no value";
        return false;
      }
      *target = true;
      return true;
    };
    // An inline value is used as it stands, even when empty. Otherwise the next argument is
    // consumed and i advances past it, so it is not read again as an option. A following
    // "--verbose" would be taken as the value here.
    auto take = [&](std::string* out) {
      if (inlineValue) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    // Joins take and ParseNumber; the message names the option, the text given and the allowed
    // range.
    auto number = [&](long lo, long hi, long* out) {
      std::string text;
      if (!take(&text)) return false;
      if (!ParseNumber(text, lo, hi, out)) {
        error = arg + ": \"" + text + "\" is not a number in " + std::to_string(lo) + " ... " + std::to_string(hi);
        return false;
      }
      return true;
    };
    long n = 0;
    // "-h" is the only short form that is recognised.
    if (arg == "--help" || arg == "-h") {
      if (!flag(&help)) return false;
    } else if (arg == "--verbose") {
      if (!flag(&options.verbose)) return false;
    } else if (arg == "--http") {
      if (!flag(&http)) return false;
    } else if (arg == "--search-group") {
      if (!flag(&options.searchToGroup)) return false;
    } else if (arg == "--search") {
      if (!take(&searchIP)) return false;
      // inet_pton only checks the dotted IPv4 form; the parsed address is thrown away and searchIP
      // keeps the text.
      in_addr parsed{};
      if (::inet_pton(AF_INET, searchIP.c_str(), &parsed) != 1) {
        error = "--search: \"" + searchIP + "\" is no IPv4 address";
        return false;
      }
    } else if (arg == "--bind") {
      if (!take(&options.bindAddress)) return false;
      in_addr parsed{};
      if (::inet_pton(AF_INET, options.bindAddress.c_str(), &parsed) != 1) {
        error = "--bind: \"" + options.bindAddress + "\" is no IPv4 address";
        return false;
      }
    } else if (arg == "--port") {
      // The range check makes the uint16_t cast lossless; 0 asks for any free ports.
      if (!number(0, 65535, &n)) return false;
      options.basePort = static_cast<uint16_t>(n);
      havePort = true;
    } else if (arg == "--devices") {
      if (!number(1, 1000, &n)) return false;
      options.devices = static_cast<int>(n);
      haveDevices = true;
    } else if (arg == "--device") {
      std::string text;
      if (!take(&text)) return false;
      SimCamera camera;
      std::string why;
      if (!ParseCamera(text, &camera, &why)) {
        error = "--device: " + why;
        return false;
      }
      options.cameras.push_back(camera);
    } else if (arg == "--alarm-every") {
      // The lower bound of 1 means the "no alarm schedule" value of 0 can only come from the
      // default.
      if (!number(1, 86400, &n)) return false;
      alarmEvery_s = static_cast<int>(n);
    } else if (arg == "--state") {
      if (!take(&options.stateDir)) return false;
      if (options.stateDir.empty()) {
        error = "--state needs a folder";
        return false;
      }
    } else if (arg == "--model") {
      if (!take(&options.model)) return false;
      if (options.model != "ipc" && options.model != "dvr") {
        error = "--model: \"" + options.model + "\" is neither ipc nor dvr";
        return false;
      }
    } else if (arg == "--fault") {
      std::string name;
      if (!take(&name)) return false;
      if (!ParseFaultName(name, &fault)) {
        error = "--fault: unknown fault \"" + name + "\"";
        return false;
      }
    } else if (arg == "--fault-arg") {
      if (!number(0, 600000, &n)) return false;
      faultArg = static_cast<int>(n);
    } else if (arg == "--fault-cmd") {
      // The upper bound fits in a long even where long is 32 bits, so the number parses on any
      // platform.
      if (!number(0, 0x7FFFFFFF, &n)) return false;
      faultCmd = static_cast<uint32_t>(n);
    } else if (arg == "--recordings") {
      if (!number(0, 10000, &n)) return false;
      options.recordings = static_cast<int>(n);
    } else if (arg == "--reboot-refusal") {
      if (!number(0, 600000, &n)) return false;
      options.rebootRefusalMs = static_cast<int>(n);
    } else {
      error = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  // Returning here lets "--help" on its own succeed without --port.
  if (help) return true;
  // Three --device options and no --devices give 3 devices. With --devices 2 the count stays 2
  // whatever the number of --device options.
  if (!haveDevices && !options.cameras.empty()) options.devices = static_cast<int>(options.cameras.size());
  if (options.searchToGroup && searchIP.empty()) {
    error = "--search-group needs --search";
    return false;
  }
  if (!havePort) {
    error = "--port is required";
    return false;
  }
  // The sum is done in int, so it cannot wrap. Port 65000 with 1000 devices reaches 65999 and is
  // refused; port 0 skips the check because the system chooses the ports.
  if (options.basePort != 0 && options.basePort + options.devices - 1 > 65535) {
    error = "--port " + std::to_string(options.basePort) + " with " + std::to_string(options.devices) +
            " devices runs past port 65535";
    return false;
  }
  return true;
}

}  // namespace vzsim
