/*
 * Enforces the byte limit on line edits. validate cuts the input through Utf8Cut and always
 * returns Acceptable, so over-long input is shortened rather than refused. For example, with a
 * 20-byte limit, seven 3-byte characters (21 bytes) are cut to six (18 bytes).
 */
#include "Utf8Validator.h"

#include <QLineEdit>
#include <algorithm>
#include <string_view>

#include "TextCodec.h"

TUtf8Validator::TUtf8Validator(size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State TUtf8Validator::validate(QString& input, int& pos) const {
  const QString cut = vz::Utf8Cut(input, maxBytes_);
  if (cut.size() != input.size()) {
    input = cut;
    // The cursor is pulled back to the new end if it lay beyond the cut.
    pos = std::min<int>(pos, static_cast<int>(input.size()));
  }
  return Acceptable;
}

namespace vz {

QString Utf8Cut(const QString& text, size_t maxBytes) {
  const QByteArray utf8 = text.toUtf8();
  // Text that already fits is returned unchanged. UTF-8 is used only to measure it.
  if (static_cast<size_t>(utf8.size()) <= maxBytes) return text;
  const std::string_view prefix = Utf8Prefix(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), maxBytes);
  return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
}

void LimitUtf8Bytes(QLineEdit* edit, size_t maxBytes) { edit->setValidator(new TUtf8Validator(maxBytes, edit)); }

void MaskPassword(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

void SetLimitedText(QLineEdit* edit, const QString& text) {
  // An edit whose validator is not a TUtf8Validator gets the text uncut.
  const auto* limit = qobject_cast<const TUtf8Validator*>(edit->validator());
  edit->setText(limit ? Utf8Cut(text, limit->MaxBytes()) : text);
}

}  // namespace vz
