#pragma once

#include <QAbstractListModel>
#include <QByteArray>

namespace Pxl {

// The input sources a device can select, one row per source type byte: its
// name in the display role, the byte in the user role.
class InputSelectorModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit InputSelectorModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Resets the model around a new list; an equal list changes nothing.
    void setInputSources(const QByteArray &sources);
    const QByteArray &inputSources() const { return m_sources; }

private:
    QByteArray m_sources;
};

} // namespace Pxl
