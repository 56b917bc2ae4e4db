/*
 * Replaces server discovery and the folder dialog with answers the test sets beforehand. Every
 * application the factory makes refers back to the one FixedServerList, so the test sets names
 * there before a listing and reads the count and the pointer state there afterwards.
 */
#include "DialogFixture.h"

#include <QCursor>
#include <QGuiApplication>

#include "dbaccess/Logins.h"

namespace torvane::gui {

namespace {

class FixedNameList : public discovery::NameList {
 public:
  explicit FixedNameList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  std::string Item(std::int16_t position) override {
    // Positions start at 1: Item(1) gives names_[0], while 0 or a position past Count() makes at()
    // throw std::out_of_range.
    return names_.at(static_cast<std::size_t>(position - 1));
  }

 private:
  std::vector<std::string> names_;
};

class FixedApplication : public discovery::Application {
 public:
  explicit FixedApplication(FixedServerList& list) : list_(list) {}
  std::unique_ptr<discovery::NameList> ListAvailableSQLServers() override {
    ++list_.enumerations;
    // Sampled during the listing itself, as an override cursor may be gone once the call returns;
    // null means none is set.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    list_.busyWhileListing = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    return std::make_unique<FixedNameList>(list_.names);
  }

 private:
  FixedServerList& list_;
};

}  // namespace

std::unique_ptr<discovery::Application> FixedServerList::CreateApplication() {
  return std::make_unique<FixedApplication>(*this);
}

DialogFixture::DialogFixture(std::string argumentText)
    : WindowFixture(std::move(argumentText), servers,
                    dbaccess::Logins{{"sa", "clave-sa"}, {"sistema", "clave-sistema"}}) {
  // Must be set before the first form(), which hands the pointer to the window once.
  folderPicker_ = &folders;
}

std::optional<std::string> ScriptedFolderPicker::PickFolder(const std::string& title) {
  titles.push_back(title);
  return answer;
}

}  // namespace torvane::gui
