#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/Failure.h"
#include "discovery/DatagramSocket.h"

namespace torvane::discovery::testing {

// A socket on a clock of its own: datagrams arrive at scripted times, and waiting for one
// moves the clock instead of sleeping, so that the client's timing is tested exactly.
class ScriptedDatagramSocket : public DatagramSocket {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Arrival {
    std::chrono::milliseconds at;  // after the start of the clock
    std::vector<std::uint8_t> datagram;
    // Unset: from the first target that was asked.
    std::optional<SsrpTarget> from = std::nullopt;
  };

  struct State {
    TimePoint now{};
    std::deque<Arrival> arrivals;
    std::vector<SsrpTarget> sentTo;
    std::vector<std::vector<std::uint8_t>> sent;
    std::set<std::uint16_t> refusedPorts;
    bool receiveFails = false;
    std::chrono::milliseconds Elapsed() const {
      return std::chrono::duration_cast<std::chrono::milliseconds>(now - TimePoint{});
    }
  };

  explicit ScriptedDatagramSocket(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) override {
    if (state_->refusedPorts.count(target.port) != 0) throw Failure(13, "refused", "test");
    state_->sentTo.push_back(target);
    state_->sent.emplace_back(datagram.begin(), datagram.end());
    return target.IsLimitedBroadcast();
  }

  std::optional<Datagram> Receive(std::chrono::milliseconds timeout) override {
    if (state_->receiveFails) throw Failure(9, "socket gone", "test");
    const TimePoint until = state_->now + timeout;
    if (state_->arrivals.empty() || TimePoint{} + state_->arrivals.front().at > until) {
      state_->now = until;
      return std::nullopt;
    }
    auto arrival = std::move(state_->arrivals.front());
    state_->arrivals.pop_front();
    state_->now = std::max(state_->now, TimePoint{} + arrival.at);
    lastArrival_ = TimePoint{} + arrival.at;
    const SsrpTarget from =
        arrival.from ? *arrival.from : (state_->sentTo.empty() ? SsrpTarget{} : state_->sentTo[0]);
    return Datagram{from, std::move(arrival.datagram)};
  }

  std::optional<TimePoint> LastArrival() const override { return lastArrival_; }

 private:
  std::shared_ptr<State> state_;
  std::optional<TimePoint> lastArrival_;
};

}  // namespace torvane::discovery::testing
