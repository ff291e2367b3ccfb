#pragma once

#include <QModelIndex>
#include <QPixmap>
#include <QSharedPointer>
#include <QWidget>

#include "pxa/presetlist/xoverpresetinfolist.h"

class QAbstractItemView;
class QFrame;
class QGridLayout;
class QItemSelectionModel;
class QLabel;
class QListView;
class QStackedWidget;

namespace Pxl {
class DsdDddFacade;
class XoverPresetListSortedModel;
} // namespace Pxl

namespace TarnixCon {

// Device and library status of a selection, as the details column shows it.
struct FinderStatus
{
    bool shown = false;
    QPixmap deviceIcon;
    QString deviceText;
    QPixmap libraryIcon;
    QString libraryText;
};

// Where the user picks a speaker preset: product lines, the speakers of the
// chosen product line and the presets of the chosen speaker side by side,
// and the details of what is selected. A view over the crossover preset list
// of a preset-library facade; subclasses decide what the user may do with
// the presets.
class XoverPresetFinder : public QWidget
{
    Q_OBJECT
public:
    // The form's widgets, named as the style sheet and the tests know them.
    struct Ui
    {
        QGridLayout *gridLayout = nullptr;
        QLabel *label = nullptr;
        QLabel *label_2 = nullptr;
        QLabel *label_3 = nullptr;
        QLabel *label_4 = nullptr;
        QListView *listProdLine = nullptr;
        QStackedWidget *speakerStack = nullptr;
        QWidget *ssPageList = nullptr;
        QListView *listSpeaker = nullptr;
        QWidget *ssPageEmpty = nullptr;
        QStackedWidget *presetStack = nullptr;
        QWidget *psPageList = nullptr;
        QListView *listPreset = nullptr;
        QWidget *psPageEmpty = nullptr;
        QFrame *detailView = nullptr;
        QGridLayout *gridLayout_2 = nullptr;
        QLabel *detailsLabelHead = nullptr;
        QLabel *speakerImageLabel = nullptr;
        QLabel *detailsLabelBody = nullptr;
        QLabel *devStatusIcon = nullptr;
        QLabel *devStatusLabel = nullptr;
        QLabel *libStatusIcon = nullptr;
        QLabel *libStatusLabel = nullptr;
    };

    ~XoverPresetFinder() override;

    // Configures the lists, resets them and brings details and actions up to date.
    void refresh();
    // Selects the preset, speaker or product line of the key; an unknown key
    // clears the selection.
    void selectPresetKey(const Pxa::XoverPresetInfoList::Key &key);
    // Shows only presets of the sample-rate code; 0 shows all.
    void setSampleRateFilter(quint8 code);
    // The one selected preset; invalid unless exactly one preset is selected.
    QModelIndex currentPresetIndex() const;
    // The key of currentPresetIndex; empty texts when there is none.
    Pxa::XoverPresetInfoList::Key selectedPresetKey() const;
    // The selection of the deepest list that has one.
    QItemSelectionModel *activeSelectionModel() const;
    // What the details say while there is no preset at all: where the
    // presets come from (rich text).
    void setEmptyExplanation(const QString &text);

    const Ui &ui() const { return m_ui; }
    QSharedPointer<Pxl::DsdDddFacade> facade() const { return m_facade; }
    Pxl::XoverPresetListSortedModel *sortedModel() const { return m_sortedModel; }

signals:
    void selectionChanged();

protected:
    XoverPresetFinder(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent);

    virtual FinderStatus statusFor(const QModelIndexList &indexes) const = 0;
    virtual void configureView(QAbstractItemView *view) = 0;
    virtual void updateActions() = 0;

    void contextMenuEvent(QContextMenuEvent *event) override;

    Ui m_ui;

private:
    struct Details
    {
        QString head;
        QPixmap picture;
        QString body;
    };

    void buildForm();
    void resetViews();
    void onProductLineSelectionChanged();
    void onSpeakerSelectionChanged();
    void onPresetSelectionChanged();
    void onSelectionChanged();
    void updateDetails();
    Details detailsFor(const QModelIndex &index) const;
    QPixmap speakerPicture(const QModelIndex &index) const;

    QSharedPointer<Pxl::DsdDddFacade> m_facade;
    Pxl::XoverPresetListSortedModel *m_sortedModel = nullptr;
    QString m_emptyExplanation;
    bool m_updating = false;
};

} // namespace TarnixCon
