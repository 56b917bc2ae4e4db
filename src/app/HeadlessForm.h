#pragma once

#include <functional>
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
  std::string InstalacionCaption() override { return instalacionCaption_; }
  void SetInstalacionCaption(const std::string& caption) override { instalacionCaption_ = caption; }
  void RepaintInstalacion() override {}
  int ProviderIndex() override { return providerIndex_; }
  void SetProviderIndex(int index) override { providerIndex_ = index; }
  void SetServidorLabelEnabled(bool) override {}
  void SetServidorEnabled(bool) override {}
  std::string ServerText() override { return serverText_; }
  void SetServerText(const std::string& text) override { serverText_ = text; }
  int ServerItemCount() override { return static_cast<int>(serverItems_.size()); }
  std::string ServerItem(int index) override;
  void AppendServerItems(const std::vector<std::string>& names) override;
  std::string DatabaseText() override { return databaseText_; }
  void SetDatabaseText(const std::string& text) override { databaseText_ = text; }
  std::string DestinationText() override { return destinationText_; }
  void SetDestinationText(const std::string& text) override { destinationText_ = text; }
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

  MessageOutput messages_;
  std::string applicationName_;
  std::string instalacionCaption_;
  int providerIndex_;
  std::vector<std::string> serverItems_;
  std::string serverText_;
  std::string databaseText_;
  std::string destinationText_;
  form::FormController controller_;
};

}  // namespace torvane::app
