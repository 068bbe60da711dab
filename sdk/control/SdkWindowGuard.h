#pragma once
// The check every export that shows one of the SDK's own windows makes
// first. The SDK lives inside host programs of every kind: a window needs
// the host's Qt Widgets application object, and widgets belong to the
// thread that runs it. An export called without one, or from any other
// thread, answers false and leaves one log line naming itself; the window
// is never made there.
//
// SDK windows (the file player, the remote record search and playback, the
// configuration dialogs) follow the same rules:
//   - their forms live in namespace vzsdk, as the client has forms of the
//     same names; the language section is the class name without it;
//   - they label themselves from the SDK's own language manager
//     (SdkLang.h), never the host's;
//   - each is a class that tests construct and drive through its handlers
//     without exec(); the export adds the modal loop (RunModal below).
class QDialog;

namespace vzsdk {

// True when a Qt Widgets application exists and the caller runs on its
// thread; otherwise false and a log line "<exportName>: ...".
bool SdkWindowAllowed(const char* exportName);

// The export's modal loop for a window built as above: shows it modal and
// returns when it has closed. Only after SdkWindowAllowed said yes.
void RunModal(QDialog& dialog);

}  // namespace vzsdk
