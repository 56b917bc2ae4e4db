/*
 * Drives LoadForm against an in-memory registry and a recording host, then checks the host's
 * fields, its flags and the logged order of calls. Where a test needs stored values it plants them
 * first, since LoadForm reads them during the call; two tests pass a host of their own instead of
 * the fixture's. An attended start is expected to finish by setting the pointer back, while an
 * unattended one with complete fields runs the backup and ends the program.
 */
#include "startup/FormLoad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "RecordingStartupHost.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/CallOrder.h"
#include "support/MemoryRegistry.h"

namespace torvane::startup {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

constexpr const char* kApplication = "torvane-copia";
// Carries the same "_001" suffix that the first test expects in host.clave; with another suffix,
// start-up would not find what Store writes.
constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
constexpr const char* kSqlServer = "Microsoft OLE DB Provider for SQL Server";

class FormLoadTest : public testing::Test {
 protected:
  // The three connection values go under the machine key and the destination through the user
  // settings. All four parameters are strings, so a swapped pair still compiles; the order is
  // provider, server, database, destination.
  void Store(const std::string& provider, const std::string& server, const std::string& database,
             const std::string& destination) {
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", provider);
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
    registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
    userSettings.SaveSetting(kApplication, "Configuracion", "Destino", destination);
  }

  void Load(const std::string& argumentText = "") {
    LoadForm(host, StartupServices{registro, userSettings, kApplication, argumentText});
  }

  support::MemoryRegistry memory;
  settings::NumberLocale locale;
  // Built from memory and locale, so it must be declared after both: members are initialised in
  // declaration order.
  settings::modRegistro registro{memory, locale};
  settings::UserSettings userSettings{memory};
  RecordingStartupHost host;
};

TEST_F(FormLoadTest, TheInstallationNumberSelectsTheKeyAndMarksTheHeading) {
  Load();

  EXPECT_EQ(host.clave, "Software\\Torvane2000_001");
  EXPECT_EQ(host.numero, 1);
  // The heading is built on the caption the host already has: "Torvane 2000" gains the suffix for
  // number 1, and only then is it repainted.
  EXPECT_TRUE(support::InOrder(
      host.calls,
      {"SetInstalacionCaption(Torvane 2000 (Instalaci\u00f3n #1))", "RepaintInstalacion"}));
}

// A step is skipped on the program's own failure (a bad stored value) only: memory that ran
// out leaves start-up at once instead of being taken for one.
TEST_F(FormLoadTest, OnlyTheProgramsOwnFailuresSkipAStep) {
  // Nothing is stored here, so the test also relies on SetServerText being called for an empty
  // value.
  struct OutOfMemory : RecordingStartupHost {
    void SetServerText(const std::string&) override { throw std::bad_alloc(); }
  } exhausted;

  EXPECT_THROW(LoadForm(exhausted, StartupServices{registro, userSettings, kApplication, ""}),
               std::bad_alloc);
  // The exception leaves LoadForm before the pointer is set back, which shows that no handler went
  // on with the remaining steps.
  EXPECT_THAT(exhausted.calls, Not(Contains("SetApplicationPointer(0)")));
}

TEST_F(FormLoadTest, TheBusyPointerCoversTheLoadingOfTheFields) {
  Load();

  EXPECT_TRUE(
      support::InOrder(host.calls, {"SetApplicationPointer(11)", "DoEvents", "ApplyProvider()",
                                    "SetDatabaseText()", "SetApplicationPointer(0)"}));
  // InOrder tolerates further calls after the last one it names, so the end of the log is checked
  // separately.
  EXPECT_EQ(host.calls.back(), "SetApplicationPointer(0)");
}

TEST_F(FormLoadTest, AFirstStartEmptiesEveryField) {
  Load();

  EXPECT_EQ(host.provider, "");
  // The recording host starts with "Torvane2k" here, so an empty text shows that the field was
  // really written.
  EXPECT_EQ(host.database, "") << "the design-time text gives way to the empty stored value";
}

TEST_F(FormLoadTest, StoredValuesFillTheFieldsProviderFirst) {
  Store(kSqlServer, "SRV1", "Torvane2k_Real", "D:\\Copias\\");

  Load();

  EXPECT_EQ(host.provider, kSqlServer);
  EXPECT_EQ(host.server, "SRV1");
  EXPECT_EQ(host.destination, "D:\\Copias\\");
  EXPECT_EQ(host.database, "Torvane2k_Real");
  // The fields are filled in the order provider, server, destination, database, which differs from
  // the parameter order of Store.
  EXPECT_TRUE(support::InOrder(
      host.calls, {std::string("ApplyProvider(") + kSqlServer + ")", "SetServerText(SRV1)",
                   "SetDestinationText(D:\\Copias\\)", "SetDatabaseText(Torvane2k_Real)"}));
}

TEST_F(FormLoadTest, ANumberStoredAsDwordComesBackAsItsDigits) {
  Store(kSqlServer, "007", "2500", "D:\\");

  Load();

  // Text made of digits comes back as a number's digits, so leading zeros are lost: "007" returns
  // as "7", while "2500" survives unchanged.
  EXPECT_EQ(host.server, "7");
  EXPECT_EQ(host.database, "2500");
}

TEST_F(FormLoadTest, ValuesOfAnotherInstallationAreNotRead) {
  // This key lacks the "_001" suffix, so its server name must not leak into installation 1.
  registro.EscribirValor(settings::kHkeyLocalMachine, "Software\\Torvane2000\\ConexionDatos",
                         "ADOServer", "OTRA");

  Load();

  EXPECT_EQ(host.server, "");
}

TEST_F(FormLoadTest, AValueTheStoreCannotDeliverLeavesItsFieldAndTheRestLoads) {
  Store(kSqlServer, "SRV1", "unused", "D:\\");
  // A string whose first NUL lies beyond position 32767 overflows LeerValor.
  const std::string huge(40000, 'x');
  // Goes to the registry directly to replace "unused" under the key Store has already filled. The
  // data is 40000 characters plus the NUL, 40001 bytes.
  settings::RegistryHandle key = 0;
  memory.RegCreateKey(settings::kHkeyLocalMachine, kDataKey, &key);
  memory.RegSetValueEx(key, "ADODataSource", settings::kRegSz,
                       reinterpret_cast<const std::uint8_t*>(huge.c_str()),
                       static_cast<std::uint32_t>(huge.size() + 1));
  memory.RegCloseKey(key);

  Load("EJECUCIONAUTOMATICA");

  // No write reaches the field, so the later completeness check reads "Torvane2k" and the
  // unattended run can start. An empty stored value would have cleared it instead.
  EXPECT_EQ(host.database, "Torvane2k") << "the design-time text stays";
  EXPECT_THAT(host.calls, Not(Contains(testing::StartsWith("SetDatabaseText"))));
  EXPECT_EQ(host.server, "SRV1");
  EXPECT_EQ(host.destination, "D:\\");
  EXPECT_THAT(host.calls, Contains("RunBackup")) << "the design-time database is complete";
}

TEST_F(FormLoadTest, AStoredDescriptionThatIsNoItemIsSkippedSilently) {
  Store("Proveedor desconocido", "SRV1", "Torvane2k", "D:\\");

  Load();

  // The rejected description costs only its own step: the server is still filled and the pointer
  // is still set back.
  EXPECT_EQ(host.provider, "");
  EXPECT_EQ(host.server, "SRV1");
  EXPECT_EQ(host.calls.back(), "SetApplicationPointer(0)");
}

// One command line and whether it must count as an unattended start.
struct UnattendedCase {
  std::string argumentText;
  bool unattended;
};

class FormLoadArguments : public FormLoadTest,
                          public testing::WithParamInterface<UnattendedCase> {};

TEST_P(FormLoadArguments, OnlyTheWordAloneRunsTheBackupAndEndsTheProgram) {
  Store(kSqlServer, "SRV1", "Torvane2k", "D:\\Copias\\");

  Load(GetParam().argumentText);

  // automatica is an optional, and an empty one never equals a bool, so the attended cases also
  // require the flag to be set explicitly to false.
  EXPECT_EQ(host.automatica, GetParam().unattended);
  if (GetParam().unattended) {
    EXPECT_TRUE(support::InOrder(host.calls, {"ServerText", "DestinationText", "DatabaseText",
                                              "RunBackup", "EndProgram(0)"}));
    EXPECT_EQ(host.calls.back(), "EndProgram(0)");
    EXPECT_THAT(host.calls, Not(Contains("SetApplicationPointer(0)")))
        << "the program ends right after the run; the pointer is never set back";
  } else {
    EXPECT_THAT(host.calls, Not(Contains("RunBackup")));
    EXPECT_FALSE(host.exitStatus.has_value());
    EXPECT_EQ(host.calls.back(), "SetApplicationPointer(0)");
  }
}

// Letter case does not matter, but the whole text must match: a second word or surrounding quotes
// make the start an attended one.
INSTANTIATE_TEST_SUITE_P(CommandLines, FormLoadArguments,
                         testing::Values(UnattendedCase{"EJECUCIONAUTOMATICA", true},
                                         UnattendedCase{"ejecucionautomatica", true},
                                         UnattendedCase{"EjecucionAutomatica", true},
                                         UnattendedCase{"", false},
                                         UnattendedCase{"EJECUCIONAUTOMATICA otro", false},
                                         UnattendedCase{"\"EJECUCIONAUTOMATICA\"", false}));

TEST_F(FormLoadTest, AFailedUnattendedRunEndsTheProgramWithStatusOne) {
  Store(kSqlServer, "SRV1", "Torvane2k", "D:\\Copias\\");
  host.backupSucceeds = false;

  Load("EJECUCIONAUTOMATICA");

  // Both checks together tie kExitBackupFailed to 1, the status that a caller of the program sees.
  EXPECT_EQ(host.exitStatus, kExitBackupFailed);
  EXPECT_EQ(host.calls.back(), "EndProgram(1)");
}

// Server, database and destination are all filled, and the choice of provider does not hold back
// the run.
TEST_F(FormLoadTest, TheJetProviderStillLetsAnUnattendedRunStart) {
  Store("Microsoft Jet 4.0 OLE DB Provider", "SRV1", "Torvane2k", "D:\\");

  Load("EJECUCIONAUTOMATICA");

  EXPECT_THAT(host.calls, Contains("RunBackup"));
}

struct IncompleteCase {
  std::string server;
  std::string database;
  std::string destination;
};

class FormLoadIncomplete : public FormLoadTest,
                           public testing::WithParamInterface<IncompleteCase> {};

// The three reads must not short-circuit: with an empty server, the destination and the database
// are still read. The flag stays true although no backup runs and the program does not end.
TEST_P(FormLoadIncomplete, ReadsAllThreeThenOpensTheDialogWithTheFlagKept) {
  Store(kSqlServer, GetParam().server, GetParam().database, GetParam().destination);

  Load("EJECUCIONAUTOMATICA");

  EXPECT_EQ(host.automatica, true);
  EXPECT_TRUE(support::InOrder(
      host.calls, {"ServerText", "DestinationText", "DatabaseText", "SetApplicationPointer(0)"}));
  EXPECT_THAT(host.calls, Not(Contains("RunBackup")));
  EXPECT_FALSE(host.exitStatus.has_value());
}

// Each row empties a different value, so a check that forgot one of the three would fail in
// exactly one row.
INSTANTIATE_TEST_SUITE_P(EachEmptyValue, FormLoadIncomplete,
                         testing::Values(IncompleteCase{"", "Torvane2k", "D:\\"},
                                         IncompleteCase{"SRV1", "", "D:\\"},
                                         IncompleteCase{"SRV1", "Torvane2k", ""}));

// The store trims the blanks around a string, so a field that holds a single blank is one
// the operator's dialog or another program put there; start-up must still count it.
class BlankServerHost : public RecordingStartupHost {
 public:
  // Logs the call but drops the text, so the stored "SRV1" cannot overwrite the blank planted in
  // the field.
  void SetServerText(const std::string&) override { calls.push_back("SetServerText"); }
};

TEST_F(FormLoadTest, ASingleBlankServerCountsAsPresent) {
  Store(kSqlServer, "SRV1", "Torvane2k", "D:\\");
  BlankServerHost blank;
  blank.server = " ";

  // Load would pass the fixture's own host, so LoadForm is called directly. A completeness check
  // that trimmed the text would find " " empty and skip the backup.
  LoadForm(blank, StartupServices{registro, userSettings, kApplication, "EJECUCIONAUTOMATICA"});

  EXPECT_THAT(blank.calls, Contains("RunBackup"));
}

}  // namespace
}  // namespace torvane::startup
