#pragma once
// Quitting: a close request of the main window never closes it by itself.
// The text "Msg_Quit" is asked in a top-most box with OK and Cancel, a
// question icon and Cancel as default; the box is opened without a nested
// event loop, one at a time. On OK the closing and stop-companion flags are
// set and the event loop is told to end; the start-up code then writes
// "ProgramClose" and destroys the main window and TApp. GUI thread only.
class QWidget;
class TApp;

void AskQuit(TApp& app, QWidget* parent);
// What OK does (also the --quit-after path, which asks nobody).
void ConfirmQuit(TApp& app);
