#pragma once
// TUtf8Validator: keeps a line edit's text within a number of bytes of UTF-8,
// the width of the fixed text field it fills (user names and passwords: 20).
// Typing or pasting past the limit cuts the text at a character boundary at
// once, so the operator sees what will be stored; nothing is cut later.
#include <QString>
#include <QValidator>
#include <cstddef>

class QLineEdit;

class TUtf8Validator : public QValidator {
  Q_OBJECT

 public:
  TUtf8Validator(size_t maxBytes, QObject* parent);
  size_t MaxBytes() const { return maxBytes_; }
  State validate(QString& input, int& pos) const override;

 private:
  size_t maxBytes_;
};

namespace vz {

// The longest prefix of text whose UTF-8 form has at most maxBytes bytes and
// ends at a character boundary.
QString Utf8Cut(const QString& text, size_t maxBytes);
// Installs a TUtf8Validator on edit.
void LimitUtf8Bytes(QLineEdit* edit, size_t maxBytes);
// Masks edit's text with "*".
void MaskPassword(QLineEdit* edit);
// Sets edit's text cut to its TUtf8Validator's limit (setText bypasses the
// validator).
void SetLimitedText(QLineEdit* edit, const QString& text);

}  // namespace vz
