#pragma once
// The login step of the start-up: automatic login with the stored
// credentials when it is on and they pass the user store's check; otherwise
// the login dialog, modal, with the store's check as its verifier. A changed
// "Auto Login" choice saves all settings (so the credentials land in the
// store). GUI thread only.
#include <functional>

class TApp;
class TFLoginDlg;

// True when an operator is logged in; false when the dialog was cancelled
// (the program ends). prepare, when set, sees the dialog before it is shown
// (tests answer it from a timer).
bool RunLogin(TApp& app, const std::function<void(TFLoginDlg&)>& prepare = {});
