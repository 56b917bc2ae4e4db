#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "EventLog.h"
#include "LoopbackAddress.h"
#include "SsrpResponder.h"
#include "StandinConfig.h"
#include "StopSignal.h"
#include "TdsServer.h"

namespace {

using namespace torvane::standin;

constexpr const char* kUsage =
    "usage: tds-standin [--config FILE] [--bind ADDRESS] [--port N] [--ssrp-port N]\n"
    "                   [--events FILE]\n"
    "  ADDRESS is a numeric loopback address (default 127.0.0.1); port 0 picks a free one.\n"
    "  Prints \"tds-port N\", then \"ssrp-port N\" when SSRP is on, then \"ready\".\n";

struct Options {
  std::string config;
  std::string bind = "127.0.0.1";
  int port = 1433;
  // Unset means no SSRP at all, which differs from 0, the request for a free port.
  std::optional<int> ssrpPort;
  std::string events;
};

int ParsePort(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // An empty text leaves end at the start, and "80x" leaves it on the x. A number too large for
  // long comes back as the largest or smallest long, so the range check rejects it as well.
  if (end == text || *end != '\0' || value < 0 || value > 65535) {
    throw std::invalid_argument(std::string("not a port: ") + text);
  }
  return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before the value check because it is the one option without a value.
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (i + 1 >= argc) {
      throw std::invalid_argument("missing value after " + std::string(arg));
    }
    // The value is taken before the name is examined, so an unknown option in last place is
    // reported as a missing value. A repeated option keeps its last value.
    const char* value = argv[++i];
    if (arg == "--config") {
      options.config = value;
    } else if (arg == "--bind") {
      options.bind = value;
    } else if (arg == "--port") {
      options.port = ParsePort(value);
    } else if (arg == "--ssrp-port") {
      options.ssrpPort = ParsePort(value);
    } else if (arg == "--events") {
      options.events = value;
    } else {
      throw std::invalid_argument("unknown option " + std::string(arg));
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    const StandinConfig config =
        options.config.empty() ? ParseConfig(nlohmann::json::object()) : LoadConfig(options.config);
    const auto tdsAddress = LoopbackAddress(options.bind, options.port);
    if (!tdsAddress) {
      std::cerr << "tds-standin: refusing to listen on \"" << options.bind
                << "\": only numeric loopback addresses (127.0.0.0/8, ::1) are allowed\n";
      return 2;
    }
    StopSignal::Install();
    EventLog log(options.events);
    TdsServer tds(*tdsAddress, config, log);
    std::optional<SsrpResponder> ssrp;
    if (options.ssrpPort) {
      // The bind text already passed the check above. The TDS server has to exist first, since its
      // actual port is handed over here and may differ from the option when that was 0.
      ssrp.emplace(*LoopbackAddress(options.bind, *options.ssrpPort), config, tds.port(), log);
    }
    std::printf("tds-port %d\n", tds.port());
    if (ssrp) {
      std::printf("ssrp-port %d\n", ssrp->port());
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a launcher waiting for "ready" would see
    // nothing while Run blocks.
    std::fflush(stdout);

    std::thread ssrpThread;
    if (ssrp) {
      ssrpThread = std::thread([&] { ssrp->Run(); });
    }
    tds.Run();
    // The thread uses ssrp by reference, so it must finish before ssrp is destroyed. Without SSRP
    // the thread was never started and is not joinable.
    if (ssrpThread.joinable()) {
      ssrpThread.join();
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tds-standin: " << e.what() << "\n" << kUsage;
    return 2;
  }
}
