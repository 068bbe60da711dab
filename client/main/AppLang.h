#pragma once
// The application object's side of the language manager: TApp keeps its log
// texts, alarm names and title from the current language file, refreshed at
// start and at every language change, and the start-up's message boxes take
// their texts from section "Message". GUI thread only.
#include <QString>

class QWidget;
class TApp;
class TLangForm;

// A program folder set elsewhere (VZ_HOME) gets a copy of every language
// file beside the executable that it lacks (a build tree or portable copy;
// an installed program's share/ folder is the manager's own business). Call
// before the manager is first used.
void CopyLanguageFilesBesideProgram();
// Feeds app the current language file of the client's manager (LangMgr());
// the built-in texts stay when there is none.
void ApplyCurrentLanguage(TApp& app);
// A text of section "Message" of the current language file; def when absent.
QString LangMessage(const QString& key, const QString& def);
// A language component on form whose every language change refreshes app.
// It belongs to form.
TLangForm* AttachAppLanguage(TApp& app, QWidget* form);
