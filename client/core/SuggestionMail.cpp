/*
 * Builds the feedback message as multipart/mixed MIME text and sends it with libcurl.
 * BuildSuggestionMail checks every attachment's size before reading any, then writes the headers
 * (the subject through EncodeHeaderWord), an HTML body in base64 lines, and one base64 part per
 * attachment. SendMail hands the finished text to libcurl through ReadUpload, which feeds it from
 * a TUpload cursor. Sender, recipient, contact and file names pass through CleanHeaderText before
 * they reach a header.
 */
#include "SuggestionMail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "IniFile.h"

namespace vz {
namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
  std::string out;
  // Four characters for each started group of three bytes.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Whole three-byte groups give four characters each: "Man" is 0x4D616E and gives "TWFu".
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(in[i]) << 16 | static_cast<uint8_t>(in[i + 1]) << 8 | static_cast<uint8_t>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kB64[(v >> s) & 63];
  }
  // One leftover byte gives two characters and "==", two give three and "="; "M" gives "TQ==".
  if (i < in.size()) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Lines(const std::string& in) {
  const std::string b = Base64(in);
  std::string out;
  // Lines of 76 characters, each ended by CRLF; empty input gives "".
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string HtmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Each newline becomes <br> with CRLF and CR is dropped, so CRLF input gives one break, not
      // two.
      case '\n': out += "<br>\r\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

// A file name as the headers may carry it: the last component, cleaned and
// encoded, quotes removed.
std::string AttachmentName(const std::string& path) {
  std::string name = CleanHeaderText(std::filesystem::path(path).filename().string());
  // Quotes and backslashes are removed so the name cannot close the quoted parameter; an empty
  // result becomes "attachment".
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
  if (name.empty()) name = "attachment";
  return EncodeHeaderWord(name);
}

struct TUpload {
  const std::string* data;
  size_t at = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<TUpload*>(user);
  // Copies no more than libcurl's buffer holds or the message has left; returning 0 at the end
  // tells libcurl the upload is complete.
  const size_t n = std::min(size * count, up->data->size() - up->at);
  std::copy_n(up->data->data() + up->at, n, buffer);
  up->at += n;
  return n;
}

// "<a@b>" for MAIL FROM / RCPT TO.
std::string Angle(const std::string& address) {
  // An address already in angle brackets passes through unchanged.
  return !address.empty() && address.front() == '<' ? address : "<" + address + ">";
}

}  // namespace

TMailSettings LoadMailSettings(const std::string& iniPath) {
  // Server, account and password are taken as read; only the sender and recipient are cleaned.
  const TIniFile ini(iniPath);
  TMailSettings s;
  s.Server = ini.ReadString("Suggestion", "SmtpServer", "");
  s.User = ini.ReadString("Suggestion", "SmtpUser", "");
  s.Password = ini.ReadString("Suggestion", "SmtpPassword", "");
  s.From = CleanHeaderText(ini.ReadString("Suggestion", "MailFrom", ""));
  s.To = CleanHeaderText(ini.ReadString("Suggestion", "MailTo", ""));
  return s;
}

std::string CleanHeaderText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;  // CR, LF, TAB and the rest: no header injection
    out += c;
  }
  // Only spaces are trimmed, from both ends; a text of spaces and control characters alone gives
  // "".
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string EncodeHeaderWord(const std::string& utf8) {
  if (IsAscii(utf8)) return utf8;
  // 75 characters a word: "=?UTF-8?B?" + 4*n/3 + "?=" -> at most 45 bytes of text.
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) {
    // The cut moves back while it falls on a UTF-8 continuation byte (10xxxxxx), so no character
    // is split: 45 bytes of two-byte characters put index 45 on a continuation byte and the word
    // takes 44.
    size_t end = std::min(at + 45, utf8.size());
    while (end > at && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    // When 45 bytes hold no character start, the cut is made at 45 anyway so the loop always
    // advances.
    if (end == at) end = std::min(at + 45, utf8.size());
    // Each word after the first starts a folded line (CRLF and a space).
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(utf8.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

std::string SuggestionSubject(const std::string& appTitle, const std::string& contact) {
  // Title and contact are cleaned before they join the fixed text; the caller encodes the result.
  return "\xE9\x97\xAE\xE9\xA2\x98\xE6\x88\x96\xE5\xBB\xBA\xE8\xAE\xAE(" + CleanHeaderText(appTitle) +
         ")\xEF\xBC\x9A" + CleanHeaderText(contact);
}

TMailBuild BuildSuggestionMail(const TMailSettings& settings, const std::string& appTitle,
                               const std::string& contact, const std::string& suggestion,
                               const std::vector<std::string>& attachments, const std::string& boundary,
                               const std::string& date, std::string& message, std::string* failedFile) {
  // Sizes first: nothing is read when the files cannot all go.
  uint64_t total = 0;
  // The first file that cannot be sized or is not a regular file stops the build and is named in
  // failedFile.
  for (const std::string& path : attachments) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
      if (failedFile) *failedFile = path;
      return TMailBuild::AttachmentUnreadable;
    }
    total += size;
    // Three 8 MiB files each pass the 10 MiB limit, but the third brings the total to 24 MiB, over
    // 20 MiB, and is named.
    if (size > kMaxAttachmentBytes || total > kMaxAttachmentsBytes) {
      if (failedFile) *failedFile = path;
      return TMailBuild::AttachmentTooLarge;
    }
  }
  std::string m;
  m += "Date: " + date + "\r\n";
  m += "From: " + Angle(settings.From) + "\r\n";
  m += "To: " + Angle(settings.To) + "\r\n";
  m += "Subject: " + EncodeHeaderWord(SuggestionSubject(appTitle, contact)) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  // The boundary is quoted, and the blank line ends the headers.
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  // The contact is cleaned and escaped; the suggestion is only escaped, so its newlines become
  // breaks.
  const std::string body = "<html><body>Contact:<br>\r\n" + HtmlEscape(CleanHeaderText(contact)) + "<br>\r\n" +
                           std::string(49, '-') + "<br>\r\nSuggestion:<br>\r\n" + HtmlEscape(suggestion) +
                           "\r\n</body></html>\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += Base64Lines(body);
  for (const std::string& path : attachments) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    // A short read fails the whole build and names the file; message keeps its old contents.
    bytes.resize(static_cast<size_t>(std::filesystem::file_size(path)));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      if (failedFile) *failedFile = path;
      return TMailBuild::AttachmentUnreadable;
    }
    const std::string name = AttachmentName(path);
    m += "--" + boundary + "\r\n";
    m += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += Base64Lines(bytes);
  }
  // The closing delimiter ends the multipart body; message is assigned only here, on success.
  m += "--" + boundary + "--\r\n";
  message = std::move(m);
  return TMailBuild::Ok;
}

std::string MailDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r gives UTC, matching the fixed "+0000" zone.
  gmtime_r(&now, &utc);
  char text[64] = {};
  // The C locale's names, as the header wants them.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The modulo keeps each index inside its name table.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday % 7], utc.tm_mday,
                kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string MailBoundary() {
  std::random_device rd;
  std::string b = "vz-";
  // 24 hex digits drawn from random_device follow the "vz-" prefix.
  for (int i = 0; i < 24; ++i) b += "0123456789abcdef"[rd() % 16];
  return b;
}

bool SendMail(const TMailSettings& settings, const std::string& message, std::string* error) {
  if (!settings.Enabled()) {
    if (error) *error = "sending is not configured";
    return false;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    if (error) *error = "libcurl could not start";
    return false;
  }
  std::string url = settings.Server;
  if (url.find("://") == std::string::npos) url = "smtp://" + url;
  const std::string from = Angle(settings.From);
  curl_slist* rcpt = curl_slist_append(nullptr, Angle(settings.To).c_str());
  TUpload upload{&message};
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only smtp and smtps may be used, so a Server value with any other scheme fails.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // libcurl writes its detailed message here; the buffer must outlive curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  if (!settings.User.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.Password.c_str());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  // CURLUSESSL_TRY uses STARTTLS when the server offers it and goes on in plain text otherwise.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  // UPLOAD with the read callback sends message as the DATA.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kMailConnectTimeoutMs));
  // The whole exchange is limited to 120 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // CURLE_OK only after the server's positive reply to the end of the data.
  const CURLcode rc = curl_easy_perform(curl);
  // The detailed text from the error buffer is preferred; curl_easy_strerror fills in when it is
  // empty.
  if (rc != CURLE_OK && error) *error = errorText[0] != 0 ? errorText : curl_easy_strerror(rc);
  // The recipient list and the handle are freed whether sending worked or not.
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK;
}

}  // namespace vz
