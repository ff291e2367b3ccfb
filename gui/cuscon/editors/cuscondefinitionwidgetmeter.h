#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "pxl/cuscon/connectionmodel.h"

class QComboBox;

// The editor page of a level-meter control: the one device and the one
// channel the meter shows, chosen from the control's single connection.
class CusConDefinitionWidgetMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CusConDefinitionWidgetMeter(QWidget *parent = nullptr);

    void setConnectionModel(Pxl::Cus::ConnectionModel *model);

signals:
    void replaceDeviceRequested(uint32_t uniqueId);

private:
    void refresh();
    void fillChannels();
    void onDeviceChosen(int index);
    void onChannelChosen(int index);
    void showDeviceMenu(const QPoint &pos);

    QComboBox *m_deviceSelector;
    QComboBox *m_channelSelector;
    QPointer<Pxl::Cus::ConnectionModel> m_model;
    QMetaObject::Connection m_dataConnection;
    bool m_updating = false;
};
