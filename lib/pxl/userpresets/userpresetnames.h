#pragma once

#include <QPointer>
#include <QRegularExpressionValidator>
#include <QString>

namespace Pxa {
class PresetListSyncer;
}

namespace Pxl {

namespace Pup {

// "Preset <yy-MM-dd HH:mm>" with the current local date and time.
QString defaultUserPresetName();

} // namespace Pup

// Checks user preset names as they are typed: 1 to 22 characters, no blank
// first or last, from the character set of the bound syncer's device
// (Latin-1 without syncer). A name that the device's preset list already holds
// is only Intermediate. Names are checked again whenever the syncer has read
// the device's preset list.
class UserPresetNameValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    // Starts with the printable-ASCII pattern and no syncer.
    explicit UserPresetNameValidator(QObject *parent = nullptr);

    // Binds the syncer (not owned) or none; binding the one already bound
    // changes nothing.
    void setPresetListSyncer(Pxa::PresetListSyncer *syncer);

    State validate(QString &input, int &pos) const override;

private:
    void setPattern(const QRegularExpression &pattern);

    QPointer<Pxa::PresetListSyncer> m_syncer;
};

} // namespace Pxl
