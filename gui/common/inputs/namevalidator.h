#pragma once

#include <QValidator>

// The text made fit for a name of at most maximumLength - 1 characters: a text
// that is too long has its white space simplified and is cut; characters
// outside Latin-1 become question marks.
QString sanitizeName(const QString &text, int maximumLength);

namespace PxaGui {

// Validates names shorter than the maximum length made of Latin-1 characters.
class NameValidator : public QValidator
{
    Q_OBJECT

public:
    explicit NameValidator(int maximumLength, QObject *parent = nullptr);

    int maximumLength() const { return m_maximumLength; }
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    const int m_maximumLength;
};

} // namespace PxaGui
