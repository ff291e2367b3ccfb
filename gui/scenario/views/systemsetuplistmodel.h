#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

namespace Pxl {
class SpeakerLibrary;
class SpeakerSystemDescription;
} // namespace Pxl

// The choices of a loudspeaker system's setup: for line arrays (system
// categories 0 and 3) the system's speaker components that the library
// holds, for every other system its setups whose components are all
// installed. The display role is the name, Qt::UserRole the identifier an
// editor stores.
class SystemSetupListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The library is not owned and must outlive the model.
    explicit SystemSetupListModel(const Pxl::SpeakerLibrary *library, QObject *parent = nullptr);
    ~SystemSetupListModel() override;

    // Refills the model in one reset.
    void setSystem(const Pxl::SpeakerSystemDescription &system);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Entry
    {
        QString id;
        QString name;
    };

    const Pxl::SpeakerLibrary *m_library;
    QVector<Entry> m_entries;
};
