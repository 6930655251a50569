// Registers the tests' network provider (the DLL beside this program) with the
// platform's network layer, as a provider is registered on Windows. Safe to
// run again: the provider's path is rewritten, its name is added to the
// provider order only when missing. Each process reads the registration when it
// loads the network layer, so the tests that use it run after this program.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kName[] = L"TavTestNet";
const wchar_t kOrderKey[] = L"System\\CurrentControlSet\\Control\\NetworkProvider\\Order";
const wchar_t kProviderKey[] = L"System\\CurrentControlSet\\Services\\TavTestNet\\NetworkProvider";

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::wstring GetText(HKEY key, const wchar_t* name) {
  wchar_t buffer[4096] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return buffer;
}

bool Listed(const std::wstring& order, const std::wstring& name) {
  size_t start = 0;
  while (start <= order.size()) {
    size_t comma = order.find(L',', start);
    if (comma == std::wstring::npos) comma = order.size();
    if (_wcsicmp(order.substr(start, comma - start).c_str(), name.c_str()) == 0) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

int main() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::wstring dll(self, n);
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"test_network_provider.dll";
  if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "provider DLL missing\n");
    return 1;
  }

  HKEY provider = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &provider, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  const bool providerSet =
      SetText(provider, L"ProviderPath", dll) && SetText(provider, L"Name", kName);
  RegCloseKey(provider);

  HKEY order = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &order,
                      nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  std::wstring providers = GetText(order, L"ProviderOrder");
  bool orderSet = true;
  if (!Listed(providers, kName)) {
    providers = providers.empty() ? kName : providers + L"," + kName;
    orderSet = SetText(order, L"ProviderOrder", providers);
  }
  RegCloseKey(order);
  return providerSet && orderSet ? 0 : 1;
}
