#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "form/DialogServices.h"
#include "form/FormController.h"
#include "form/FormView.h"

namespace torvane::app {

// The form without a window, for a start-up that may end without anything to show: its
// controls' values in memory. Pointers, repaints and event processing have nothing to act
// on; messages go to the given output.
class HeadlessForm final : public form::FormView {
 public:
  using MessageOutput =
      std::function<void(const std::string& text, MessageIcon icon, const std::string& title)>;

  HeadlessForm(const form::DialogServices& services, MessageOutput messages);

  form::FormController& Controller() { return controller_; }

 private:
  // FormView
  std::string Text(form::Control control) override { return texts_[control]; }
  void SetText(form::Control control, const std::string& text) override { texts_[control] = text; }
  void SetEnabled(form::Control, bool) override {}
  void RepaintControl(form::Control) override {}
  int ListIndex(form::Control list) override;
  void SetListIndex(form::Control list, int index) override { indices_[list] = index; }
  int ListCount(form::Control list) override;
  std::string ListItem(form::Control list, int index) override;
  void AppendListItems(form::Control list, const std::vector<std::string>& items) override;
  void SetPointer(Pointer) override {}
  void SetApplicationPointer(Pointer) override {}
  void Repaint() override {}
  void DoEvents() override {}
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
  // No operator to choose or to move on: the start without a window has no such event.
  std::optional<std::string> PickFolder(const std::string&) override { return std::nullopt; }
  void SendTab() override {}
  void Close() override {}
  void LogSuccess(const std::string& text) override;
  void LogProgress(const std::string& text) override;
  void LogToJournal(const std::string& text);
  // An unattended run with complete values ends without showing anything, so it waits for no
  // answer of server discovery.
  bool Seen() const override { return false; }

  MessageOutput messages_;
  std::string applicationName_;
  std::map<form::Control, std::string> texts_;
  std::map<form::Control, int> indices_;
  std::map<form::Control, std::vector<std::string>> items_;
  form::FormController controller_;
};

}  // namespace torvane::app
