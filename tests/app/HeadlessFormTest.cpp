/*
 * Runs the form's start without a window against in-memory services and checks whether it finishes
 * by itself or stays open for a dialog. The fixture stores provider, server and database first;
 * Load then sets the argument text, builds the form and runs Form_Load. The tests read the outcome
 * from the controller and from what the fakes recorded: connection calls, discovery calls and
 * messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessForm.h"
#include "discovery/DiscoveryFakes.h"
#include "form/DialogServices.h"
#include "form/FormController.h"
#include "support/MemoryServices.h"

namespace torvane::app {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";

// The start without a window with the stored SQL Server provider, whose selection starts
// server discovery, and an enumeration that answers SRV1 and SRV2.
class HeadlessFormTest : public ::testing::Test, public support::MemoryServices {
 protected:
  HeadlessFormTest() {
    memory.PutString(settings::kHkeyLocalMachine, kDataKey, "ADOProvider",
                     "Microsoft OLE DB Provider for SQL Server");
    memory.PutString(settings::kHkeyLocalMachine, kDataKey, "ADOServer", "SRV1");
    memory.PutString(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", "DB1");
    applications.names = {"SRV1", "SRV2"};
  }

  // Has to run before Load. With a destination stored the unattended run completes; without one
  // the program does not end and no connection is tried.
  void StoreDestination() {
    userSettings.SaveSetting("torvane-copia", "Configuracion", "Destino", "D:\\Copias\\");
  }

  // The start without a window, loaded with the argument text.
  form::FormController& Load(const std::string& argumentText) {
    services.argumentText = argumentText;
    headless = std::make_unique<HeadlessForm>(
        services, [this](const std::string& text, MessageIcon, const std::string&) {
          messages.push_back(text);
        });
    headless->Controller().Form_Load();
    return headless->Controller();
  }

  // Members are initialised in declaration order: the factory needs the log, and the services need
  // the factory.
  support::SharedCallLog log = support::NewCallLog();
  discovery::testing::ScriptedApplicationFactory applications{log};
  form::DialogServices services{registro,
                                userSettings,
                                connections,
                                clock,
                                [] {
                                  return dbaccess::Logins{{"sa", "pw1"}, {"sistema", "pw2"}};
                                },
                                applications,
                                "torvane-copia",
                                "torvane-copia",
                                ""};
  std::vector<std::string> messages;
  // Declared last and so destroyed first, while the services and the message list its callback
  // writes to still exist.
  std::unique_ptr<HeadlessForm> headless;
};

TEST_F(HeadlessFormTest, AnUnattendedRunWithCompleteValuesBacksUpWithoutCollectingTheServers) {
  StoreDestination();

  form::FormController& form = Load("EJECUCIONAUTOMATICA");

  EXPECT_TRUE(form.ProgramEnded());
  EXPECT_EQ(form.ExitStatus(), 0);
  EXPECT_THAT(connections.calls(), Contains("1:Open"));
  EXPECT_THAT(log->calls(), ElementsAre("CreateApplication")) << "the request, not the answers";
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(HeadlessFormTest, TheStateThatAWindowTakesOverHoldsTheServersFound) {
  // No destination: the dialog is to be shown.
  form::FormController& form = Load("EJECUCIONAUTOMATICA");
  ASSERT_FALSE(form.ProgramEnded());
  // Loading has not listed the servers yet; the State call below is what brings the answers in.
  EXPECT_THAT(log->calls(), Not(Contains("ListAvailableSQLServers")));

  const form::DialogState state = form.State();

  EXPECT_THAT(state.serverItems, ElementsAre("SRV1", "SRV2"));
  EXPECT_EQ(state.serverText, "SRV1");
  EXPECT_TRUE(state.servidorEnabled);
  EXPECT_EQ(connections.attempts(), 0);
  // A second State call must give the same two names, not four.
  EXPECT_THAT(form.State().serverItems, ElementsAre("SRV1", "SRV2")) << "collected once";
}

}  // namespace
}  // namespace torvane::app
