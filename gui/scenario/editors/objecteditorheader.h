#pragma once

#include <QList>
#include <QWidget>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QValidator;
class QVBoxLayout;
class WidgetModelConnector;

namespace Pxl {
class AbstractPersistentObject;
}

// The strip at the top of a scenario object editor: a combo box that selects
// the edited object from a model of persistent objects, a button that turns
// the combo box into a field for renaming the object, a button with the
// actions that add objects and a button that removes the object after asking.
// The owning editor binds the selected object to its connector and calls
// updateButtons whenever the bound object changes.
class ObjectEditorHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ObjectEditorHeader(QWidget *parent = nullptr);

    // Once: registers the name field with the connector under "name", shows
    // the model's column in the selector and gives the add button its menu.
    void setUp(WidgetModelConnector *connector, QAbstractItemModel *model, int column,
               const QList<QAction *> &addActions);

    Pxl::AbstractPersistentObject *currentObject() const;
    void setCurrentIndex(int row);
    void setNameValidator(QValidator *validator);
    void updateButtons();

    QComboBox *objectSelector() const { return m_objectSelector; }
    QLineEdit *nameEdit() const { return m_nameEdit; }

signals:
    void objectSelected(int row);
    // The user confirmed the removal of the bound object.
    void removeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRenaming();
    void askToRemove();

    WidgetModelConnector *m_connector = nullptr;
    QVBoxLayout *m_verticalLayout;
    QStackedWidget *m_nameStack;
    QWidget *m_mainPage;
    QHBoxLayout *m_mainLayout;
    QComboBox *m_objectSelector;
    QPushButton *m_editButton;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QWidget *m_editPage;
    QHBoxLayout *m_editLayout;
    QLineEdit *m_nameEdit;
    QMenu *m_addMenu = nullptr;
};
