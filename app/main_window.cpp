#include "app/main_window.h"

#include <commctrl.h>

#include <cstdint>

#include "app/caption.h"
#include "app/patch_code_page.h"
#include "app/resources/resource.h"
#include "app/system_dlls.h"

namespace tav {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "window texts are UTF-16");

// The layout in pixels at 96 DPI; scaled once by the system DPI.
constexpr int kClientWidth = 259;
constexpr int kClientHeight = 47;
constexpr int kButtonTop = 8;
constexpr int kButtonWidth = 97;
constexpr int kButtonHeight = 33;

// Resizable, with minimize and close boxes but no maximize box.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;

struct ButtonSpec {
  int id;
  const wchar_t* caption;
  int left;
  std::int32_t codePage;
};
// In tab order; the first one has the focus at start.
constexpr ButtonSpec kButtons[] = {
    {kCommand932Id, L"Japanese (932)", 24, 932},  // Command_932
    {kCommand949Id, L"Korean (949)", 144, 949},   // Command_949
};

// What the window keeps between messages; owned by RunMainWindow.
struct WindowState {
  const ProgramFolder* folder = nullptr;  // the folder the presses work in
  int dpi = 96;
  HFONT font = nullptr;  // the system's message font; null: the stock GUI font
  HWND focus = nullptr;  // the control that gets the focus when the window is activated
  bool running = false;  // a patch run is under way
};

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 96;
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int Scale(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, 96); }

// The common controls in the version the manifest asks for (6, visual
// styles), bound at run time from the system folder: imported, they would load
// before the tool's first line, and the DLLs they load with them could come
// from the program's folder. They stay loaded, since the buttons' window
// procedure lives in them; without them the buttons are the plain ones.
void InitCommonControlsFromSystemFolder() {
  HMODULE controls = LoadSystemDll(L"comctl32.dll");
  if (controls == nullptr) return;
  const auto initCommonControlsEx =
      RoutineOf<decltype(InitCommonControlsEx)>(controls, "InitCommonControlsEx");
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES};
  if (initCommonControlsEx != nullptr) initCommonControlsEx(&classes);
}

HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

bool CreateButtons(HWND window, WindowState& state) {
  auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  HGDIOBJ font = state.font != nullptr ? state.font : GetStockObject(DEFAULT_GUI_FONT);
  for (const ButtonSpec& spec : kButtons) {
    HWND button = CreateWindowExW(
        0, WC_BUTTONW, spec.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        Scale(spec.left, state.dpi), Scale(kButtonTop, state.dpi), Scale(kButtonWidth, state.dpi),
        Scale(kButtonHeight, state.dpi), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
    if (button == nullptr) return false;
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  state.focus = GetDlgItem(window, kButtons[0].id);
  return true;
}

// A click: both buttons disabled for the whole run, then enabled again and the
// focus given back to the button that had it.
void RunPatch(HWND window, WindowState& state, std::int32_t codePage) {
  if (state.running) return;
  state.running = true;
  HWND focused = GetFocus();
  for (const ButtonSpec& spec : kButtons) EnableWindow(GetDlgItem(window, spec.id), FALSE);
  PatchCodePage(codePage, *state.folder,
                reinterpret_cast<WIN32API_Library::platform::WindowHandle>(window));
  for (const ButtonSpec& spec : kButtons) EnableWindow(GetDlgItem(window, spec.id), TRUE);
  if (IsChild(window, focused)) {
    state.focus = focused;
    SetFocus(focused);
  }
  state.running = false;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);

  switch (message) {
    case WM_CREATE:
      return CreateButtons(window, *state) ? 0 : -1;

    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        for (const ButtonSpec& spec : kButtons) {
          if (LOWORD(wParam) == spec.id) RunPatch(window, *state, spec.codePage);
        }
      }
      return 0;

    // Enter presses the focused button, as in a dialog; no button is the
    // default otherwise.
    case DM_GETDEFID: {
      HWND focus = GetFocus();
      return IsChild(window, focus) ? MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID) : 0;
    }

    // As in a dialog, the focus leaves with the window and comes back to the
    // same control.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (IsChild(window, focus)) state->focus = focus;
      } else if (HIWORD(wParam) == 0 && IsWindowEnabled(state->focus)) {
        SetFocus(state->focus);
      }
      return 0;

    case WM_CLOSE:
      if (state->running) return 0;  // the run ends first
      break;

    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int RunMainWindow(HINSTANCE instance, int show, const ProgramFolder& folder) {
  InitCommonControlsFromSystemFolder();

  WindowState state;
  state.folder = &folder;
  state.dpi = SystemDpi();
  state.font = CreateMessageFont();

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainWindowClass;

  int exitCode = 1;
  RECT frame{0, 0, Scale(kClientWidth, state.dpi), Scale(kClientHeight, state.dpi)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  HWND window = nullptr;
  if (RegisterClassExW(&windowClass) != 0) {
    window = CreateWindowExW(0, kMainWindowClass, reinterpret_cast<const wchar_t*>(kWindowCaption),
                             kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                             frame.bottom - frame.top, nullptr, nullptr, instance, &state);
  }
  if (window != nullptr) {
    ShowWindow(window, show);
    UpdateWindow(window);
    // Through the dialog manager, so Tab, Space and Enter work as in a dialog.
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (!IsDialogMessageW(window, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    exitCode = static_cast<int>(message.wParam);
  }
  if (state.font != nullptr) DeleteObject(state.font);
  return exitCode;
}

}  // namespace tav
