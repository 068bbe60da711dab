#pragma once
// The operator's feedback mail: the message (MIME, built without widgets)
// and its sending through libcurl's SMTP client with AUTH LOGIN.
//
// No mail account is built in: server, account, sender and recipient are
// settings (section "Suggestion" of the settings file), and an empty
// server, sender or recipient disables sending. Sending counts as done only
// when the server accepted the message (its reply to the end of DATA).
//
// Everything the operator types is untrusted on the way into the headers:
// CR, LF and other control characters are removed from the contact before
// it enters the subject, non-ASCII subjects and file names are encoded
// (RFC 2047), the HTML body is escaped, and attachments are bounded in size
// (each and all together) before any is read.
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct TMailSettings {
  std::string Server;  // "smtp://host:25" (or smtps://); a bare host gets smtp:// and port 25
  std::string User;
  std::string Password;
  std::string From;
  std::string To;
  bool Enabled() const { return !Server.empty() && !From.empty() && !To.empty(); }
};

// Reads section "Suggestion": SmtpServer, SmtpUser, SmtpPassword, MailFrom,
// MailTo. Missing keys stay empty.
TMailSettings LoadMailSettings(const std::string& iniPath);

inline constexpr uint64_t kMaxAttachmentBytes = 10ull << 20;
inline constexpr uint64_t kMaxAttachmentsBytes = 20ull << 20;
inline constexpr int kMailConnectTimeoutMs = 5000;

// The contact as it may stand in a header: control characters removed,
// surrounding blanks trimmed.
std::string CleanHeaderText(const std::string& text);
// "=?UTF-8?B?...?=" words (each at most 75 characters, whole characters)
// when text has non-ASCII bytes; the text unchanged otherwise.
std::string EncodeHeaderWord(const std::string& utf8);
// The subject: "问题或建议(<title>)：<contact>", the contact cleaned.
std::string SuggestionSubject(const std::string& appTitle, const std::string& contact);

enum class TMailBuild { Ok, AttachmentTooLarge, AttachmentUnreadable };

// The whole message. `boundary` and `date` are parameters so tests see
// fixed bytes. `failedFile` names the attachment at fault.
TMailBuild BuildSuggestionMail(const TMailSettings& settings, const std::string& appTitle,
                               const std::string& contact, const std::string& suggestion,
                               const std::vector<std::string>& attachments, const std::string& boundary,
                               const std::string& date, std::string& message, std::string* failedFile);

// "Sun, 13 Dec 2026 15:13:13 +0000" for now, and a fresh random boundary.
std::string MailDateNow();
std::string MailBoundary();

// Sends through SMTP with AUTH LOGIN (STARTTLS when the server offers it);
// true only when the server accepted the message. `error` gets libcurl's text.
bool SendMail(const TMailSettings& settings, const std::string& message, std::string* error);

}  // namespace vz
