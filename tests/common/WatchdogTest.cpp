#include "common/Watchdog.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ForkedChild.h"

namespace torvane {
namespace {

using namespace std::chrono_literals;

// The stuck work is a thread that never returns, as a driver call that spins: the watchdog
// must report and end the process past it.
TEST(WatchdogTest, ReportsAndEndsTheProcessWhenTheWorkOutlivesItsLimit) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int status = support::InChild([&] {
    ::close(pipeEnds[0]);
    const Watchdog watchdog(100ms, Failure(7, "colgado", "prueba"), [&](const Failure& failure) {
      const std::string text = failure.description() + "/" + failure.source();
      if (::write(pipeEnds[1], text.data(), text.size()) < 0) ::_exit(98);
    });
    for (;;) std::this_thread::sleep_for(1s);
    return 0;
  });
  ::close(pipeEnds[1]);
  char buffer[64] = {};
  const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
  ::close(pipeEnds[0]);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "colgado/prueba");
}

TEST(WatchdogTest, WorkThatEndsInTimeIsLeftAlone) {
  const int status = support::InChild([] {
    {
      const Watchdog watchdog(200ms, Failure(7, "colgado", "prueba"), [](const Failure&) {});
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace torvane
