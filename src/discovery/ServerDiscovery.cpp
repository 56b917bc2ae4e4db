#include "discovery/ServerDiscovery.h"

#include <exception>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/RuntimeFailures.h"

namespace torvane::discovery {

namespace {

// The counters are 16-bit: a count they cannot hold ends the run as an overflow would.
std::int16_t ToCounter(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw OverflowFailure();
  }
  return static_cast<std::int16_t>(value);
}

void AppendNewNames(ServerDiscoveryHost& host, NameList& names) {
  const std::int16_t count = ToCounter(names.Count());
  if (count < 1) return;
  // The list changes only through the append below while this runs (no events are handled
  // in between), so the items read once plus the new names are exactly what a scan of the
  // list would see, without scanning it once per name.
  std::unordered_set<std::string> items;
  const std::int16_t initialItems = ToCounter(host.ServerItemCount());
  items.reserve(static_cast<std::size_t>(initialItems) + static_cast<std::size_t>(count));
  for (int j = 0; j < initialItems; ++j) items.insert(host.ServerItem(j));

  // The new names reach the list in one append (a list filled one name at a time redraws and
  // signals for each), and also when the run ends early, so the list holds what appending
  // each name in turn would have left in it.
  std::vector<std::string> added;
  const auto appendAdded = [&] {
    if (!added.empty()) host.AppendServerItems(added);
  };
  try {
    for (int i = 1; i <= count; ++i) {
      // The list's count before each name: a list grown past what the counter holds ends the run.
      ToCounter(static_cast<std::int64_t>(initialItems) + static_cast<std::int64_t>(added.size()));
      auto name = names.Item(static_cast<std::int16_t>(i));
      if (items.insert(name).second) added.push_back(std::move(name));
    }
  } catch (const std::exception&) {
    appendAdded();
    throw;
  }
  appendAdded();
}

}  // namespace

PendingServerList::PendingServerList(std::unique_ptr<Application> application)
    : application_(std::move(application)) {}

void PendingServerList::AppendTo(ServerDiscoveryHost& host) && {
  try {
    auto names = application_->ListAvailableSQLServers();
    AppendNewNames(host, *names);
  } catch (const std::exception&) {
    // Discovery only offers names; when it cannot, the operator types the server instead.
  }
  application_.reset();
}

void ServerDiscoveryHost::ReceiveServers(PendingServerList servers) {
  std::move(servers).AppendTo(*this);
}

void ListServers(ServerDiscoveryHost& host, ApplicationFactory& applications) {
  const bool later = host.ProviderSelectedIndex() > 0;
  host.SetServidorLabelEnabled(later);
  host.SetServidorEnabled(later);
  if (later) {
    host.SetPointer(Pointer::Busy);
    host.Repaint();
    host.DoEvents();
    try {
      host.ReceiveServers(PendingServerList(applications.CreateApplication()));
    } catch (const std::exception&) {
      // No enumerator: the operator types the server instead.
    }
  }
  host.SetPointer(Pointer::Default);
  host.Repaint();
  host.DoEvents();
}

}  // namespace torvane::discovery
