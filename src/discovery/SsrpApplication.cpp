#include "discovery/SsrpApplication.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "common/RuntimeFailures.h"
#include "discovery/DiscoveryMessages.h"
#include "discovery/SsrpFailure.h"
#include "discovery/SsrpReply.h"

namespace torvane::discovery {

namespace {

constexpr std::array<std::uint8_t, 1> kClntBcastEx{0x02};

// The server list holds at most 32,767 names; past that the handler gives up anyway, so a
// flood of distinct names is not worth the memory it would take.
constexpr std::size_t kMostNames = 32768;

// Who may answer: a server asked directly answers from the address and port it was asked at;
// behind a broadcast any server answers, from the port that the broadcast went to.
bool MayAnswer(const std::vector<SsrpApplication::Asked>& asked, const SsrpTarget& from) {
  return std::any_of(asked.begin(), asked.end(), [&](const SsrpApplication::Asked& target) {
    return target.broadcast ? target.target.port == from.port : target.target == from;
  });
}

class SsrpNameList final : public NameList {
 public:
  explicit SsrpNameList(std::vector<std::string> names) : names_(std::move(names)) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }

  std::string Item(std::int16_t position) override {
    if (position < 1 || static_cast<std::size_t>(position) > names_.size()) {
      throw Failure(kSubscriptOutOfRangeNumber, kNameOutOfRange, kSsrpSource);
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
  asked_.clear();
  for (const auto& target : settings_.targets) {
    // One unreachable target must not keep the others from being asked.
    try {
      asked_.push_back({target, socket_->SendTo(target, kClntBcastEx)});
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

  // A name that comes again (in one reply, from another instance of a server, or from a
  // flood of copies) counts once, so that only distinct names can reach the limit.
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  const auto waitEnd = start + settings_.wait;
  auto quietEnd = start + settings_.quiet;
  while (true) {
    const auto now = now_();
    const auto end = std::min(waitEnd, quietEnd);
    if (now >= end) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    const auto datagram = socket_->Receive(left);
    if (!datagram || !MayAnswer(asked_, datagram->from)) continue;
    auto reply = ParseSsrpReply(datagram->bytes);
    if (!reply) continue;
    for (std::string& name : *reply) {
      if (seen.insert(name).second) names.push_back(std::move(name));
    }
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
