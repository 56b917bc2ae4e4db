#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/HostTypes.h"
#include "support/CallLog.h"

namespace torvane::support {

struct ShownMessage {
  std::string text;
  MessageIcon icon;
  std::string title;

  bool operator==(const ShownMessage&) const = default;
};

void PrintTo(const ShownMessage& message, std::ostream* out);

// Records the window operations of any host derived from WindowHost, so that each subsystem's
// recording host only adds its own fields. Calls are logged as "SetPointer(11)", "Repaint",
// "DoEvents" and "ShowMessage"; the messages themselves are kept in messages().
template <class Host>
class RecordingWindowHost : public Host {
 public:
  void SetPointer(Pointer pointer) override {
    pointer_ = pointer;
    Record("SetPointer(" + std::to_string(static_cast<int>(pointer)) + ")");
  }
  void Repaint() override { Record("Repaint"); }
  void DoEvents() override {
    Record("DoEvents");
    if (onDoEvents) onDoEvents();
  }
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override {
    Record("ShowMessage");
    messages_.push_back(ShownMessage{text, icon, title});
  }

  const std::vector<std::string>& calls() const { return log_->calls(); }
  const std::vector<ShownMessage>& messages() const { return messages_; }
  Pointer pointer() const { return pointer_; }

  // Writes this host's calls into a log shared with other fakes from now on.
  void ShareLog(SharedCallLog log) { log_ = std::move(log); }

  // Stands for the handlers of the events queued when the host processes pending events.
  std::function<void()> onDoEvents;

 protected:
  void Record(std::string call) { log_->Add(std::move(call)); }

 private:
  SharedCallLog log_ = NewCallLog();
  std::vector<ShownMessage> messages_;
  Pointer pointer_ = Pointer::Default;
};

}  // namespace torvane::support
