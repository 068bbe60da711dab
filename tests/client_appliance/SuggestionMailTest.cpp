// The feedback mail against an SMTP double on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "SmtpDouble.h"
#include "SuggestionMail.h"
#include "TestEnv.h"

namespace {

using appltest::Base64Decode;

vz::TMailSettings Settings(int port) {
  return {"smtp://127.0.0.1:" + std::to_string(port), "feedback", "secret", "feedback@vz.test", "support@vz.test"};
}

// The decoded text of the Subject header (encoded words joined).
std::string Subject(const std::string& data) {
  // 11 is the length of "\r\nSubject: ". Folded continuation lines, which start with a space, are
  // joined with the CRLF and that space dropped. Every "=?UTF-8?B?…?=" word (prefix of 10
  // characters) is decoded and concatenated. Raw text is returned when there is none. The header
  // must end in CRLF and each word must close with "?=".
  const size_t at = data.find("\r\nSubject: ");
  if (at == std::string::npos) return {};
  std::string raw;
  size_t pos = at + 11;
  for (;;) {
    const size_t eol = data.find("\r\n", pos);
    raw += data.substr(pos, eol - pos);
    if (data.compare(eol + 2, 1, " ") != 0) break;
    pos = eol + 3;
  }
  std::string text;
  size_t w = 0;
  while ((w = raw.find("=?UTF-8?B?", w)) != std::string::npos) {
    const size_t end = raw.find("?=", w + 10);
    text += Base64Decode(raw.substr(w + 10, end - w - 10));
    w = end + 2;
  }
  return text.empty() ? raw : text;
}

// The decoded bodies of the parts whose headers contain `marker`.
std::vector<std::string> Parts(const std::string& data, const std::string& marker) {
  // For each occurrence of marker, the body runs from the next blank line to the next CRLF
  // followed by "--" (a boundary line) and is base64-decoded, skipping its line breaks. The search
  // resumes at that boundary.
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = data.find(marker, at)) != std::string::npos) {
    const size_t body = data.find("\r\n\r\n", at) + 4;
    const size_t end = data.find("\r\n--", body);
    out.push_back(Base64Decode(data.substr(body, end - body)));
    at = end;
  }
  return out;
}

// The fixed boundary and date make the message deterministic. The body holds <, >, & and a newline
// to test the HTML escaping. *ok gets SendMail's result and the returned string its error text.
std::string Send(const vz::TMailSettings& s, const std::string& contact, const std::vector<std::string>& files,
                 bool* ok) {
  std::string message;
  EXPECT_EQ(vz::BuildSuggestionMail(s, "vzSurveillance", contact, "It <works>\n& more", files, "b0undary",
                                    "Sun, 13 Dec 2026 15:00:00 +0000", message, nullptr),
            vz::TMailBuild::Ok);
  std::string error;
  *ok = vz::SendMail(s, message, &error);
  return error;
}

TEST(SuggestionMail, SentWithAuthLoginAnEncodedSubjectAndTheContactCleaned) {
  appltest::SmtpDouble smtp({});
  ASSERT_TRUE(smtp.Start());
  bool ok = false;
  // The contact carries CRLF and a Bcc line. Below, its line breaks are expected gone from the
  // subject and the HTML, and no Bcc header is expected.
  const std::string error = Send(Settings(smtp.Port()), "Zhang San\r\nBcc: spy@evil.test\n", {}, &ok);
  ASSERT_TRUE(ok) << error;
  const auto sessions = smtp.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const auto& m = sessions[0];
  EXPECT_TRUE(m.authLogin);
  EXPECT_EQ(m.user, "feedback");
  EXPECT_EQ(m.password, "secret");
  EXPECT_EQ(m.from, "<feedback@vz.test>");
  EXPECT_EQ(m.rcpt, "<support@vz.test>");
  EXPECT_EQ(Subject(m.data), "问题或建议(vzSurveillance)：Zhang SanBcc: spy@evil.test");
  EXPECT_EQ(m.data.find("\r\nBcc:"), std::string::npos);
  const auto html = Parts(m.data, "Content-Type: text/html");
  ASSERT_EQ(html.size(), 1u);
  EXPECT_NE(html[0].find("Zhang SanBcc: spy@evil.test"), std::string::npos);
  EXPECT_NE(html[0].find(std::string(49, '-')), std::string::npos);
  // The newline is expected to become "<br>\r\n", with the angle brackets and ampersand escaped.
  EXPECT_NE(html[0].find("It &lt;works&gt;<br>\r\n&amp; more"), std::string::npos);
}

TEST(SuggestionMail, AttachmentsArriveWholeAndAreBounded) {
  vztest::TempDir dir;
  const std::string a = dir.str() + "/报告.txt", b = dir.str() + "/shot.bin";
  std::string binary;
  // 7 is odd, so i * 7 mod 256 runs through every byte value, zero, CR and LF included, within any
  // 256 consecutive i.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i * 7);
  std::ofstream(a) << "first file\n";
  std::ofstream(b, std::ios::binary) << binary;
  appltest::SmtpDouble smtp({});
  ASSERT_TRUE(smtp.Start());
  bool ok = false;
  Send(Settings(smtp.Port()), "me", {a, b}, &ok);
  ASSERT_TRUE(ok);
  const std::string data = smtp.Sessions().at(0).data;
  // Both attachments are expected back byte for byte, in the order given.
  EXPECT_EQ(Parts(data, "Content-Disposition: attachment"), (std::vector<std::string>{"first file\n", binary}));
  EXPECT_NE(data.find("filename=\"=?UTF-8?B?"), std::string::npos);  // the Chinese name, encoded

  // Sizes are checked before anything is read (sparse files cost nothing).
  const auto sized = [&](const char* name, off_t size) {
    // truncate on an empty file makes it sparse, so a file past the limit costs no writing.
    const std::string path = dir.str() + "/" + name;
    std::ofstream(path).close();
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
  };
  const std::string big = sized("big", static_cast<off_t>(vz::kMaxAttachmentBytes) + 1);
  const std::string half1 = sized("half1", static_cast<off_t>(vz::kMaxAttachmentBytes));
  const std::string half2 = sized("half2", static_cast<off_t>(vz::kMaxAttachmentBytes));
  // half1 and half2 are each exactly at the limit; the case expects the failure to be reported for
  // a, the file after them. In every case the message stays empty and failed names the file.
  const struct {
    std::vector<std::string> files;
    vz::TMailBuild result;
    std::string failed;
  } cases[] = {{{a, big}, vz::TMailBuild::AttachmentTooLarge, big},
               {{half1, half2, a}, vz::TMailBuild::AttachmentTooLarge, a},
               {{dir.str() + "/missing"}, vz::TMailBuild::AttachmentUnreadable, dir.str() + "/missing"},
               {{dir.str()}, vz::TMailBuild::AttachmentUnreadable, dir.str()}};
  for (const auto& c : cases) {
    std::string message, failed;
    // Port 1 is only put into the settings; this call only builds.
    EXPECT_EQ(vz::BuildSuggestionMail(Settings(1), "t", "c", "s", c.files, "b", "d", message, &failed), c.result);
    EXPECT_EQ(failed, c.failed);
    EXPECT_TRUE(message.empty());
  }
}

TEST(SuggestionMail, OnlyAnAcceptedMessageCountsAsSent) {
  const struct {
    const char* what;
    appltest::SmtpDouble::Options options;
  } cases[] = {{"refused at the end of DATA", {true, "secret"}}, {"login refused", {false, "other"}}};
  for (const auto& c : cases) {
    appltest::SmtpDouble smtp(c.options);
    ASSERT_TRUE(smtp.Start());
    bool ok = true;
    const std::string error = Send(Settings(smtp.Port()), "me", {}, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Nothing configured: nothing is tried.
  bool ok = true;
  vz::TMailSettings none = Settings(1);
  // Clearing To disables the settings. The build is still expected to succeed, but sending reports
  // failure.
  none.To.clear();
  EXPECT_FALSE(none.Enabled());
  Send(none, "me", {}, &ok);
  EXPECT_FALSE(ok);
}

TEST(SuggestionMail, LongNonAsciiSubjectsSplitIntoWholeCharacterWords) {
  const std::string contact(40, 'x');
  // 40 ASCII characters, a tab and Chinese text make the subject long enough to need several
  // encoded words.
  const std::string subject = vz::SuggestionSubject(std::string(30, 'T') + "监控", contact + "\t张三");
  const std::string encoded = vz::EncodeHeaderWord(subject);
  std::string joined;
  size_t w = 0;
  while ((w = encoded.find("=?UTF-8?B?", w)) != std::string::npos) {
    const size_t end = encoded.find("?=", w);
    // Each encoded word, delimiters included, is at most 75 characters.
    EXPECT_LE(end + 2 - w, 75u);
    const std::string part = Base64Decode(encoded.substr(w + 10, end - w - 10));
    // A first byte of the form 10xxxxxx would be a UTF-8 continuation byte, so a word starting
    // otherwise splits no character.
    EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xC0, 0x80u);  // starts on a character
    joined += part;
    w = end + 2;
  }
  // The words rejoin to the subject, SuggestionSubject removed the tab, and plain ASCII is left
  // unencoded.
  EXPECT_EQ(joined, subject);
  EXPECT_EQ(subject.find('\t'), std::string::npos);
  EXPECT_EQ(vz::EncodeHeaderWord("plain"), "plain");
}

}  // namespace
