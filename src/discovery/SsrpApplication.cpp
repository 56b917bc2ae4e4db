#include "discovery/SsrpApplication.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "discovery/DiscoveryMessages.h"
#include "discovery/SsrpFailure.h"
#include "discovery/SsrpReply.h"

namespace torvane::discovery {

namespace {

constexpr std::array<std::uint8_t, 1> kClntBcastEx{0x02};

// The server list holds at most 32,767 names; past that the handler gives up anyway, so a
// flood of replies is not worth the memory it would take.
constexpr std::size_t kMostNames = 32768;

class SsrpNameList final : public NameList {
 public:
  explicit SsrpNameList(std::vector<std::string> names) : names_(std::move(names)) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }

  std::string Item(std::int16_t position) override {
    if (position < 1 || static_cast<std::size_t>(position) > names_.size()) {
      throw Failure(9, kNameOutOfRange, kSsrpSource);
    }
    return names_[static_cast<std::size_t>(position - 1)];
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

SsrpApplication::SsrpApplication(std::unique_ptr<DatagramSocket> socket, SsrpSettings settings,
                                 SteadyNow now)
    : socket_(std::move(socket)), settings_(std::move(settings)), now_(std::move(now)) {}

void SsrpApplication::SendRequest() {
  const auto start = now_();
  std::optional<Failure> sendFailure;
  bool sent = false;
  for (const auto& target : settings_.targets) {
    // One unreachable target must not keep the others from being asked.
    try {
      socket_->SendTo(target, kClntBcastEx);
      sent = true;
    } catch (const Failure& failure) {
      sendFailure = failure;
    }
  }
  if (!sent && sendFailure) throw *sendFailure;
  sentAt_ = start;
}

std::unique_ptr<NameList> SsrpApplication::ListAvailableSQLServers() {
  if (!sentAt_) SendRequest();
  const auto start = *sentAt_;

  std::vector<std::string> names;
  const auto waitEnd = start + settings_.wait;
  auto quietEnd = start + settings_.quiet;
  while (true) {
    const auto now = now_();
    const auto end = std::min(waitEnd, quietEnd);
    if (now >= end) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    const auto datagram = socket_->Receive(left);
    if (!datagram) continue;
    auto reply = ParseSsrpReply(*datagram);
    if (!reply) continue;
    names.insert(names.end(), std::make_move_iterator(reply->begin()),
                 std::make_move_iterator(reply->end()));
    if (names.size() >= kMostNames) {
      names.resize(kMostNames);
      break;
    }
    // An answer that waited in the buffer since before this call counts from its arrival.
    quietEnd = socket_->LastArrival().value_or(now_()) + settings_.quiet;
  }
  return std::make_unique<SsrpNameList>(std::move(names));
}

}  // namespace torvane::discovery
