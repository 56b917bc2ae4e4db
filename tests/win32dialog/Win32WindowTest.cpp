/*
 * Builds the real backup window over in-memory settings, a fixed clock and scripted connections,
 * then inspects it from outside with plain Win32 calls: frame, positions, fonts, colours, tab
 * order, captions, pointer and error box. The fixture hands its tests a new window whose start-up
 * has not run; a test that needs the started state calls Form_Load on Controller() itself.
 * Controls are found by identifier, so the enumeration below has to number them as the window
 * does. A message box blocks the test's own thread, so a timer of that thread must be armed
 * beforehand to answer it. The last test uses no form: it switches the process to another window
 * station and back.
 */
#include "win32dialog/frmConexionBaseDeDatos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backup/BackupHost.h"
#include "backup/BackupMessages.h"
#include "common/Failure.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "startup/StartupHost.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/ScriptedConnection.h"
#include "support/Win32Text.h"
#include "win32dialog/Win32MessageBox.h"

// Last: windows.h renames the registry functions, which are also members of the fakes above.
#include <windows.h>

namespace torvane::win32dialog {
namespace {

// No server list on this machine: choosing the SQL Server entry enumerates nothing.
class NoServerList : public discovery::ApplicationFactory {
 public:
  // Throwing here spares the test a fake Application object: the failure comes before there is
  // anything to enumerate.
  std::unique_ptr<discovery::Application> CreateApplication() override {
    throw Failure(429, "sin lista de servidores", "prueba");
  }
};

// The controls by their identifiers, as the window numbers them in tab order.
enum : int {
  // The values that follow count up by one from here, so kMensaje comes out as 112. An entry added
  // or moved in the middle renumbers those after it, and Item() would then return the wrong
  // controls.
  kInstalacion = 100,
  kLabel3,
  kLabel2,
  kProviders,
  kLblServidor,
  kServidor,
  kLabel1,
  kBaseDeDatos,
  kLblUsuario,
  kDestino,
  kExaminar,
  kAceptar,
  kMensaje,
  // Outside the sequence because the dialog manager turns Esc into a command with the identifier
  // IDCANCEL.
  kCancelar = IDCANCEL,
};

// At 96 dpi a pixel is 1440 / 96 = 15 twips, so a left of 9 stands for 135 twips. Width and height
// stay 0 where a test compares corners alone.
struct Placement {
  int id;
  int left, top, width, height;  // pixels at 96 dpi: the twips of the control table over 15
};

// Walks the top-level windows until one matches both this process and the form's class; the
// process check keeps out the same window opened by another program on the desktop. Returns null
// when there is none.
HWND OwnWindow() {
  struct Search {
    HWND found = nullptr;
  } search;
  // The callback is a plain function pointer and can capture nothing, so the result travels
  // through the LPARAM as a pointer to search. Returning TRUE goes on to the next window and FALSE
  // ends the walk.
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (process != GetCurrentProcessId() || std::wstring(name) != L"frmConexionBaseDeDatos") {
          return TRUE;
        }
        reinterpret_cast<Search*>(context)->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The buffer starts zeroed, so a control without text, or a failed call, gives an empty string.
// Text beyond 511 characters is cut.
std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// GetWindowRect answers in screen coordinates, which depend on where the window stands; mapping
// them to the parent's client area makes them comparable with the table. The RECT is passed as two
// points, its top left and bottom right corners.
RECT ClientPlace(HWND parent, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Reads the text of the message box that this thread shows while it lives, once the box is
// up, and closes the box with OK; the box is modal, so nothing else could answer it. A timer
// of the thread's own does it: the box's modal loop dispatches its ticks.
class NextBox {
 public:
  // With no window given, the timer's ticks arrive in this thread's queue, so none can run before
  // the thread next dispatches messages, by which time current_ is set. As current_ is shared by
  // the class, two of these objects must not live at once.
  NextBox() : timer_(SetTimer(nullptr, 0, 50, &NextBox::Tick)) { current_ = this; }
  // KillTimer does not remove a tick already in the queue. Clearing current_ lets Tick ignore such
  // a late one instead of touching a destroyed object.
  ~NextBox() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  NextBox(const NextBox&) = delete;
  NextBox& operator=(const NextBox&) = delete;

  // Empty until a box has been read; Tick also takes a non-empty text as the sign that the work is
  // done.
  std::wstring text;

 private:
  // A timer procedure receives no object, hence the static current_. Once text is filled, later
  // ticks do nothing, so a second box would stay unanswered.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ == nullptr || !current_->text.empty()) return;
    EnumThreadWindows(GetCurrentThreadId(), &NextBox::Read, 0);
  }

  // Called for the thread's windows in turn, it passes over those that are not a visible dialog
  // (#32770 is the system's dialog class). A box not yet shown is thus left for a later tick.
  static BOOL CALLBACK Read(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) == 0 || std::wstring(name) != L"#32770" ||
        !IsWindowVisible(window)) {
      return TRUE;
    }
    // The box's message is its longest text; the buttons' are short.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM) -> BOOL {
          // The extra character is room for the terminating null, which the returned count leaves
          // out: for "OK" the buffer holds 3 and is then trimmed to 2.
          std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
          text.resize(static_cast<std::size_t>(
              GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
          if (text.size() > current_->text.size()) current_->text = text;
          return TRUE;
        },
        0);
    // Posted, not sent, so that the enumeration and the tick finish before the box handles its OK
    // and goes away.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }

  UINT_PTR timer_;
  static inline NextBox* current_ = nullptr;
};

// Member order matters: registry_ and locale_ precede registro_, which is built from them, and
// form_ follows the services it is given, so it is destroyed before them.
class Win32WindowTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, so the tests use form_ and
  // window_ without checking them.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "sin DISPLAY: scripts/test-windows da una pantalla Xvfb";
    }
    form_ = std::make_unique<frmConexionBaseDeDatos>(
        form::DialogServices{registro_, userSettings_, connections_, clock_,
                             [] {
                               return dbaccess::Logins{{"sa", "x"}, {"sistema", "y"}};
                             },
                             servers_, "torvane-copia", "torvane-copia", ""});
    window_ = OwnWindow();
    ASSERT_NE(window_, nullptr);
  }

  HWND Item(int id) const { return GetDlgItem(window_, id); }

  support::MemoryRegistry registry_;
  settings::NumberLocale locale_ = settings::NumberLocale::FromUser();
  settings::modRegistro registro_{registry_, locale_};
  settings::UserSettings userSettings_{registry_};
  support::ScriptedConnectionFactory connections_;
  support::FixedClock clock_;
  NoServerList servers_;
  std::unique_ptr<frmConexionBaseDeDatos> form_;
  HWND window_ = nullptr;
};

TEST_F(Win32WindowTest, HasAFixedDialogFrameWithOnlyTheCloseButton) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  EXPECT_EQ(Text(window_), L"Torvane 2000 - Copia de seguridad de Base de Datos");
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask
  // demands both, where a test for non-zero would accept a mere border.
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_NE(style & WS_SYSMENU, 0u);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(extended & WS_EX_DLGMODALFRAME, 0u);
  EXPECT_FALSE(IsWindowVisible(window_)) << "shown before start-up ran";
}

TEST_F(Win32WindowTest, ControlsStandAtTheirTwipsAt96Dpi) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The expected numbers are pixels at 96 dpi and hold at no other resolution.
  if (dpi != 96) GTEST_SKIP() << "the display runs at " << dpi << " dpi";

  RECT client{};
  GetClientRect(window_, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  EXPECT_EQ(client.right, 406);
  EXPECT_EQ(client.bottom, 303);

  const std::vector<Placement> fixed{
      {kLabel3, 9, 42, 397, 25},      {kLabel2, 9, 81, 49, 25},
      {kProviders, 63, 81, 340, 24},  {kLblServidor, 7, 126, 116, 13},
      {kServidor, 129, 118, 271, 24}, {kBaseDeDatos, 129, 152, 156, 24},
      {kDestino, 6, 209, 369, 24},    {kExaminar, 381, 210, 19, 22},
      {kAceptar, 231, 271, 82, 25},   {kCancelar, 321, 271, 82, 25},
  };
  for (const Placement& expected : fixed) {
    const RECT place = ClientPlace(window_, Item(expected.id));
    EXPECT_EQ(place.left, expected.left) << "control " << expected.id;
    EXPECT_EQ(place.top, expected.top) << "control " << expected.id;
    EXPECT_EQ(place.right - place.left, expected.width) << "control " << expected.id;
    EXPECT_EQ(place.bottom - place.top, expected.height) << "control " << expected.id;
  }
  // The labels that size themselves keep their corner.
  const std::vector<Placement> corners{
      {kInstalacion, 9, 9, 0, 0},
      {kLabel1, 55, 158, 0, 0},
      {kLblUsuario, 7, 194, 0, 0},
      {kMensaje, 4, 284, 0, 0},
  };
  // The sizes of these labels depend on their text and font, so the zeros in the list are not
  // compared.
  for (const Placement& expected : corners) {
    const RECT place = ClientPlace(window_, Item(expected.id));
    EXPECT_EQ(place.left, expected.left) << "control " << expected.id;
    EXPECT_EQ(place.top, expected.top) << "control " << expected.id;
  }
}

// Measures the label before and after Form_Load, which puts the installation number in the
// caption: the right edge must move while the top left corner stays.
TEST_F(Win32WindowTest, TheHeadingWidensToItsLengthenedCaption) {
  const RECT before = ClientPlace(window_, Item(kInstalacion));
  form_->Controller().Form_Load();
  const RECT after = ClientPlace(window_, Item(kInstalacion));
  EXPECT_EQ(Text(Item(kInstalacion)), L"Torvane 2000 (Instalaci\u00f3n #1)");
  EXPECT_GT(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

TEST_F(Win32WindowTest, ControlsUseTheFontsOfTheTable) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct FontCase {
    int id;
    const wchar_t* face;
    int hundredthsOfPoint;
  };
  const std::vector<FontCase> cases{
      {kInstalacion, L"MS Sans Serif", 1350}, {kLabel3, L"MS Sans Serif", 800},
      {kProviders, L"Courier New", 975},      {kServidor, L"Courier New", 975},
      {kBaseDeDatos, L"Courier New", 975},    {kDestino, L"Courier New", 975},
      {kAceptar, L"MS Sans Serif", 800},      {kMensaje, L"MS Sans Serif", 800},
  };
  for (const FontCase& expected : cases) {
    // A control that was never given a font answers null; GetObjectW then returns 0 and the
    // assertion below stops the test.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Item(expected.id), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    ASSERT_NE(GetObjectW(font, sizeof description, &description), 0) << expected.id;
    EXPECT_EQ(std::wstring(description.lfFaceName), expected.face) << expected.id;
    // A negative lfHeight asks for a character height, without the internal leading. The divisor
    // is 72 points per inch times 100: at 96 dpi, 1350 gives -18, 975 gives -13, and 800 gives
    // 10.67, which MulDiv rounds to -11.
    EXPECT_EQ(description.lfHeight, -MulDiv(expected.hundredthsOfPoint, dpi, 7200)) << expected.id;
    EXPECT_EQ(description.lfWeight, FW_NORMAL) << expected.id;
    EXPECT_FALSE(description.lfItalic || description.lfUnderline || description.lfStrikeOut);
    EXPECT_EQ(description.lfCharSet, ANSI_CHARSET) << expected.id;
  }
}

TEST_F(Win32WindowTest, HeadingAndInstructionsAreInTheHighlightColour) {
  HDC context = CreateCompatibleDC(nullptr);
  for (const int id : {kInstalacion, kLabel3, kLabel2}) {
    // A colour that no expectation uses, set anew for each label, so that the highlight colour
    // left by the previous one cannot pass for an answer.
    SetTextColor(context, RGB(1, 2, 3));
    // The message that a static control sends its parent before painting, here with a memory
    // context, so the colour can be read without drawing anything. kLabel2 is the counterexample,
    // a label that must not be highlighted.
    SendMessageW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                 reinterpret_cast<LPARAM>(Item(id)));
    if (id == kLabel2) {
      EXPECT_NE(GetTextColor(context), GetSysColor(COLOR_HIGHLIGHT));
    } else {
      EXPECT_EQ(GetTextColor(context), GetSysColor(COLOR_HIGHLIGHT)) << id;
    }
  }
  DeleteDC(context);
}

// Starts at kProviders and ends there after seven steps, which proves that the order wraps round.
// Each step continues from the control actually found, so one wrong stop can upset the ones after
// it.
TEST_F(Win32WindowTest, TabCyclesThroughTheInputControlsInTableOrder) {
  const std::vector<int> order{kServidor, kBaseDeDatos, kDestino,  kExaminar,
                               kAceptar,  kCancelar,    kProviders};
  HWND control = Item(kProviders);
  for (const int expected : order) {
    control = GetNextDlgTabItem(window_, control, FALSE);
    EXPECT_EQ(control, Item(expected)) << "after the control before " << expected;
  }
}

TEST_F(Win32WindowTest, AFirstStartShowsTheCaptionsAndEmptyFields) {
  form_->Controller().Form_Load();
  EXPECT_FALSE(form_->Controller().ProgramEnded());
  const std::vector<std::pair<int, std::wstring>> captions{
      {kLabel3,
       L"Informe los datos para realizar la conexi\u00f3n, si no los conoce consulte al "
       L"Administrador del sistema."},
      {kLabel2, L"&Proveedor ADO"},
      {kLblServidor, L"&Nombre del SERVIDOR"},
      {kLabel1, L"&Base de datos"},
      {kLblUsuario, L"Carpeta de &destino"},
      {kExaminar, L"..."},
      {kAceptar, L"&Aceptar"},
      {kCancelar, L"&Cancelar"},
      {kMensaje, L"..."},
      {kBaseDeDatos, L""},
      {kDestino, L""},
      {kServidor, L""},
  };
  // GetWindowTextW returns the ampersands that mark the access keys, so these comparisons cover
  // the keyboard shortcuts too.
  for (const auto& [id, caption] : captions) EXPECT_EQ(Text(Item(id)), caption) << id;
  // CB_ERR means that no entry is selected: with nothing stored, start-up must not choose a
  // provider. The order checked next, Jet at 0 and SQL Server at 1, is what the following test
  // relies on when it selects by index.
  EXPECT_EQ(SendMessageW(Item(kProviders), CB_GETCURSEL, 0, 0), CB_ERR);
  ASSERT_EQ(SendMessageW(Item(kProviders), CB_GETCOUNT, 0, 0), 2);
  wchar_t item[64] = {};
  SendMessageW(Item(kProviders), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), L"Microsoft Jet 4.0 OLE DB Provider");
  SendMessageW(Item(kProviders), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(std::wstring(item), L"Microsoft OLE DB Provider for SQL Server");
  EXPECT_TRUE(IsWindowEnabled(Item(kServidor)));
  EXPECT_TRUE(IsWindowEnabled(Item(kLblServidor)));
}

TEST_F(Win32WindowTest, TheJetEntryDisablesTheServerAndItsLabel) {
  SendMessageW(Item(kProviders), CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL changes the selection without notifying the parent, so the test sends the
  // notification that an operator's choice would have caused.
  SendMessageW(window_, WM_COMMAND, MAKEWPARAM(kProviders, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(kProviders)));
  EXPECT_FALSE(IsWindowEnabled(Item(kServidor)));
  EXPECT_FALSE(IsWindowEnabled(Item(kLblServidor)));
  backup::BackupHost& backup = form_->Controller();
  EXPECT_EQ(backup.ProviderText(), "Microsoft Jet 4.0 OLE DB Provider");
}

// Over the window and over every control, the text boxes' I-beam included.
TEST_F(Win32WindowTest, TheBusyPointerShowsOverTheWholeWindowUntilTheDefaultReturns) {
  // The number is spelled out because IDC_WAIT is a narrow or a wide resource name depending on
  // UNICODE, and LoadCursorW needs the wide one. System cursors are shared, so comparing handles
  // is enough.
  const HCURSOR hourglass = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // IDC_WAIT
  // Clears the pointer first, so an hourglass from an earlier call cannot be read as the answer,
  // then sends what the system sends when the mouse moves over a client area. Default handling
  // offers the message to the parent first, which is how the window can override a text box's own
  // pointer.
  const auto pointerOver = [](HWND control) {
    SetCursor(nullptr);
    SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  backup::BackupHost& window = form_->Controller();
  startup::StartupHost& startup = form_->Controller();
  window.SetPointer(Pointer::Busy);
  for (const int id : {kDestino, kBaseDeDatos, kAceptar, kLabel3}) {
    EXPECT_EQ(pointerOver(Item(id)), hourglass) << id;
  }
  EXPECT_EQ(pointerOver(window_), hourglass);
  window.SetPointer(Pointer::Default);
  EXPECT_NE(pointerOver(Item(kDestino)), hourglass);

  // The same check for the pointer that start-up sets for the whole application, which is set and
  // restored by a separate call.
  startup.SetApplicationPointer(Pointer::Busy);
  EXPECT_EQ(pointerOver(Item(kDestino)), hourglass);
  startup.SetApplicationPointer(Pointer::Default);
  EXPECT_NE(pointerOver(window_), hourglass);
}

// The error report in the Windows window's own box: its three lines, then the hint.
TEST_F(Win32WindowTest, TheErrorBoxEndsWithTheHint) {
  // The settings are stored before Form_Load so that start-up can fill the form from them; the
  // server and folder reappear in the hint checked at the end.
  const char* key = "Software\\Torvane2000_001\\ConexionDatos";
  registro_.EscribirValor(settings::kHkeyLocalMachine, key, "ADOProvider",
                          "Microsoft OLE DB Provider for SQL Server");
  registro_.EscribirValor(settings::kHkeyLocalMachine, key, "ADOServer", "SRV1");
  registro_.EscribirValor(settings::kHkeyLocalMachine, key, "ADODataSource", "Torvane2k");
  userSettings_.SaveSetting("torvane-copia", "Configuracion", "Destino", "D:\\Copias\\");
  const Failure missing(3201,
                        "Cannot open backup device 'D:\\Copias\\x.bak'. Operating system error "
                        "3(The system cannot find the path specified.).",
                        "FreeTDS, SQL Server");
  // The failure is scripted for Execute, so it strikes when a statement runs and not while
  // connecting.
  connections_.FailOn(support::ScriptedConnectionFactory::kEveryAttempt,
                      support::ConnectionOp::Execute, missing);
  form_->Controller().Form_Load();

  // Must exist before the click: cmdAceptar_Click does not return until its box is closed, and
  // this object's timer is what closes it.
  NextBox box;
  EXPECT_FALSE(form_->Controller().cmdAceptar_Click());

  const std::wstring report = support::Wide(backup::kErrorReportHeading) + L"\r\n" +
                              support::Wide(missing.description()) + L" (3201)\r\n" +
                              support::Wide(missing.source()) + L"\r\n";
  // Compares just the beginning, since the hint follows the report. If no box was read, substr of
  // the empty text gives an empty string and the check fails without throwing.
  EXPECT_EQ(box.text.substr(0, report.size()), report);
  EXPECT_NE(box.text.find(L"ruta del servidor SRV1"), std::wstring::npos);
  EXPECT_NE(box.text.find(L"«D:\\Copias\\»"), std::wstring::npos);
}

// A scheduled task that runs while its user is logged off gets a window station of its own
// that nobody sees; a box there would wait for ever.
TEST(Win32MessageBoxTest, TellsAWindowStationThatNobodySeesFromTheDesktopsOne) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  EXPECT_TRUE(VisibleWindowStation());
  // Kept so that the process can be put back on it; the tests that follow in this process need the
  // visible station for their windows.
  const HWINSTA desktop = GetProcessWindowStation();
  const HWINSTA hidden = CreateWindowStationW(nullptr, 0, WINSTA_ALL_ACCESS, nullptr);
  ASSERT_NE(hidden, nullptr) << GetLastError();
  ASSERT_TRUE(SetProcessWindowStation(hidden));
  EXPECT_FALSE(VisibleWindowStation());
  // No box, so nothing waits: the call returns at once.
  ShowMessageBox(nullptr, "Error de prueba", MessageIcon::Error, "torvane-copia-prueba");
  // Goes back first, because a window station cannot be closed while it is the one assigned to the
  // process.
  SetProcessWindowStation(desktop);
  CloseWindowStation(hidden);
}

}  // namespace
}  // namespace torvane::win32dialog
