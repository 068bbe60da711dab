#pragma once
// The SDK's own language manager and its texts.
//
// The SDK's forms never use the host's language manager (LangMgr()): the
// SDK has its own language folder, "vzSDKLanguage/" beside the library file
// (beside the test program for tests that link the SDK statically), and its
// own stored choice (key "Software\vzSoft\vzSDK"). The build copies
// resources/sdklang/*.ini there (sdk/CMakeLists.txt; vz_sdk_lang_beside in
// cmake/VzSources.cmake for a test program) and installs them beside the
// library.
//
// A form of the SDK labels itself with
//     lang_ = new TLangForm(this, &vzsdk::SdkLangMgr());
// Its section in the language files is its class name without the
// namespace ([TFPlayFileDlg]); messages shared by the SDK's forms live in
// section [Message]. GUI thread only, like the manager.
#include <QString>

class TLangMgr;

namespace vzsdk {

// Created on first use with TLangMgrSettings::ForSdk().
TLangMgr& SdkLangMgr();

// Makes the language of an export's language index current (0 cn, 1 tw,
// 2 en, as TLanguage); other values keep the current choice.
void SdkSelectLanguage(int langIndex);

// A text of section [Message] of the current language; def when absent.
QString SdkMsg(const QString& key, const QString& def);

// A message with its placeholder ("%s" or "%d", the first one) replaced as
// text: translations are never used as printf formats.
QString SdkFormat(const QString& text, const QString& arg);

}  // namespace vzsdk
