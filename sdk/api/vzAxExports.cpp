// vzAx_CreateControl and the in-process server entry points.
#include <cstring>

#include "LogWriter.h"
#include "SdkWindowGuard.h"
#include "class_FMain.h"
#include "class_IAxPlay.h"
#include "vzSDK.h"

namespace {

// The HRESULT-style codes this file returns to hosts: S_OK, S_FALSE and CLASS_E_CLASSNOTAVAILABLE.
// The last is stored as its 32-bit pattern, so as an int32_t it is negative.
constexpr int32_t kSOk = 0;
constexpr int32_t kSFalse = 1;
constexpr int32_t kClassNotAvailable = static_cast<int32_t>(0x80040111u);

}  // namespace

extern "C" {

VZSDK_API void* vzAx_CreateControl(void* Parent, const char* ClassName) {
  try {
    // A null ClassName is rejected before strcmp, which cannot take null. The window guard is
    // asked next. Per the header, it makes the call answer null, with a log line, when there is no
    // Qt Widgets application or the caller is off its thread.
    if (ClassName == nullptr || !vzsdk::SdkWindowAllowed("vzAx_CreateControl")) return nullptr;
    auto* parent = static_cast<QWidget*>(Parent);
    // The names are matched exactly and case-sensitively. Each control is returned as a QWidget*,
    // so the host gets the same pointer type for either class.
    if (std::strcmp(ClassName, "IAxPlay") == 0) return static_cast<QWidget*>(new vzsdk::TIAxPlay(parent));
    if (std::strcmp(ClassName, "IvzPlay") == 0) return static_cast<QWidget*>(new vzsdk::TFMain(parent));
    // %.40s logs at most 40 characters of an unknown name.
    vz::WriteLogF("vzAx_CreateControl: no control named %.40s", ClassName);
    return nullptr;
  } catch (...) {
    vz::WriteLog("vzAx_CreateControl except");
    return nullptr;
  }
}

VZSDK_API int32_t DllRegisterServer(void) { return kSOk; }
VZSDK_API int32_t DllUnregisterServer(void) { return kSOk; }

VZSDK_API int32_t DllGetClassObject(const void* rclsid, const void* riid, void** ppv) {
  (void)rclsid;
  (void)riid;
  if (ppv != nullptr) *ppv = nullptr;
  return kClassNotAvailable;
}

// S_FALSE while any control is alive (one live control gives 1), else S_OK (0).
VZSDK_API int32_t DllCanUnloadNow(void) { return vzsdk::TIAxPlay::LiveCount() > 0 ? kSFalse : kSOk; }

}  // extern "C"
