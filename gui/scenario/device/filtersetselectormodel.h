#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

namespace Pxl {
class SpeakerSystemDescription;
}

// The filter sets a loudspeaker system lists, in its order: the display role
// is the name ("?" when it has none), Qt::UserRole the id. Sets without an id
// are left out.
class FiltersetSelectorModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FiltersetSelectorModel(QObject *parent = nullptr);
    ~FiltersetSelectorModel() override;

    void setSystemDescription(const Pxl::SpeakerSystemDescription &system);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Filterset
    {
        QString id;
        QString name;
    };

    QVector<Filterset> m_filtersets;
};
