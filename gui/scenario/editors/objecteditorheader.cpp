/*
 * Builds the strip and turns user input into signals; it neither binds nor removes objects itself.
 * A stack holds two pages, the selector with its buttons on page 0 and the name field on page 1.
 * Two notions of the current object live side by side: currentObject reads the selector's row,
 * while the buttons and the removal question use the object bound to the connector. Until setUp
 * has supplied the connector and the model, both are null.
 */
#include "scenario/editors/objecteditorheader.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "scenario/editors/widgetmodelconnector.h"

namespace {

// The selector's model has to hand out its object pointer under this role; currentObject gets null
// from a model that does not.
constexpr int kHeaderObjectRole = Qt::UserRole + 1;

QIcon headerButtonIcon(const char *name)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(QString::fromLatin1(name), false, QString()) : QIcon();
}

} // namespace

ObjectEditorHeader::ObjectEditorHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ObjectEditorHeader"));
    resize(389, 28);
    setWindowTitle(QStringLiteral("Form"));
    setProperty("ver4_style", QStringLiteral("transparent"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 5);
    m_nameStack = new QStackedWidget(this);
    m_nameStack->setObjectName(QStringLiteral("nameStack"));
    m_nameStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_verticalLayout->addWidget(m_nameStack);

    // Both pages are created without a parent because QStackedWidget::addWidget reparents them,
    // which also settles their ownership.
    m_mainPage = new QWidget();
    m_mainPage->setObjectName(QStringLiteral("mainPage"));
    m_mainLayout = new QHBoxLayout(m_mainPage);
    m_mainLayout->setObjectName(QStringLiteral("horizontalLayout_6"));
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_objectSelector = new QComboBox(m_mainPage);
    m_objectSelector->setObjectName(QStringLiteral("objectSelector"));
    QSizePolicy selectorPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    selectorPolicy.setHorizontalStretch(1);
    m_objectSelector->setSizePolicy(selectorPolicy);
    m_objectSelector->setProperty("important", true);
    m_mainLayout->addWidget(m_objectSelector);
    // Each call appends to the main layout, so the order of the calls below is the order of the
    // buttons from left to right.
    auto makeButton = [this](const char *objectName, const QString &toolTip, const QString &text) {
        auto *button = new QPushButton(m_mainPage);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setToolTip(toolTip);
        button->setText(text);
        m_mainLayout->addWidget(button);
        return button;
    };
    m_editButton = makeButton("editButton", tr("Rename"), tr("Edit"));
    m_addButton = makeButton("addButton", tr("Add ..."), tr("Add"));
    m_removeButton = makeButton("removeButton", tr("Remove"), tr("Remove"));
    m_nameStack->addWidget(m_mainPage);

    m_editPage = new QWidget();
    m_editPage->setObjectName(QStringLiteral("editPage"));
    m_editLayout = new QHBoxLayout(m_editPage);
    m_editLayout->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_editLayout->setContentsMargins(0, 0, 0, 0);
    m_nameEdit = new QLineEdit(m_editPage);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setProperty("important", true);
    m_editLayout->addWidget(m_nameEdit);
    m_nameStack->addWidget(m_editPage);
    m_nameStack->setCurrentIndex(0);

    const std::pair<QPushButton *, const char *> icons[] = {
        {m_editButton, "pencil32"}, {m_addButton, "plus32"}, {m_removeButton, "minus32"}};
    // The icons replace the texts given to makeButton, leaving the tooltips to explain the
    // buttons. The fixed width of 32 leaves the remaining room to the selector with its stretch of
    // 1.
    for (const auto &entry : icons) {
        entry.first->setIcon(headerButtonIcon(entry.second));
        entry.first->setText(QString());
        entry.first->setFixedWidth(32);
    }

    connect(m_editButton, &QPushButton::clicked, this, &ObjectEditorHeader::startRenaming);
    // QLineEdit emits this on Return and on losing the focus, so both leave the name page. The
    // handler only turns the page and does not read the text.
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] { m_nameStack->setCurrentIndex(0); });
    connect(m_removeButton, &QPushButton::clicked, this, &ObjectEditorHeader::askToRemove);
    connect(m_objectSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ObjectEditorHeader::objectSelected);
    m_nameEdit->installEventFilter(this);
    updateButtons();
}

void ObjectEditorHeader::setUp(WidgetModelConnector *connector, QAbstractItemModel *model, int column,
                               const QList<QAction *> &addActions)
{
    m_connector = connector;
    if (m_connector)
        m_connector->addLineEdit(QStringLiteral("name"), m_nameEdit);
    // The constructor has already connected the selector, so a model with rows can make it pick
    // one and emit objectSelected from within setUp. The connector is stored before this for slots
    // that call updateButtons in turn.
    m_objectSelector->setModel(model);
    m_objectSelector->setModelColumn(column);
    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(QStringLiteral("addMenu"));
    m_addMenu->addActions(addActions);
    m_addButton->setMenu(m_addMenu);
    updateButtons();
}

// Null without a selected row, since the invalid variant converts to a null pointer.
Pxl::AbstractPersistentObject *ObjectEditorHeader::currentObject() const
{
    return m_objectSelector->currentData(kHeaderObjectRole).value<Pxl::AbstractPersistentObject *>();
}

void ObjectEditorHeader::setCurrentIndex(int row)
{
    m_objectSelector->setCurrentIndex(row);
}

void ObjectEditorHeader::setNameValidator(QValidator *validator)
{
    m_nameEdit->setValidator(validator);
}

// Renaming and removing are judged separately: a fixed object may still be removable. Without a
// bound object both buttons are disabled.
void ObjectEditorHeader::updateButtons()
{
    Pxl::AbstractPersistentObject *object = m_connector ? m_connector->object() : nullptr;
    m_editButton->setEnabled(object && !object->isFixed());
    m_removeButton->setEnabled(object && object->isRemovable());
}

// The field needs the focus because losing it is one of the ways back to the selector page.
void ObjectEditorHeader::startRenaming()
{
    m_nameStack->setCurrentIndex(1);
    m_nameEdit->setFocus(Qt::OtherFocusReason);
}

void ObjectEditorHeader::askToRemove()
{
    Pxl::AbstractPersistentObject *object = m_connector ? m_connector->object() : nullptr;
    if (!object || !object->isRemovable())
        return;
    // The name comes from the object and not from the field, so text still being typed does not
    // show up in the question.
    const QString name = object->value(m_connector->prefix() + QStringLiteral("name")).toString();
    const bool remove = PxaGui::Prompter::instance().confirm(
        this, QMessageBox::Question, tr("Remove"),
        tr("Are you sure you want to remove \"%1\" from this scenario? This cannot be undone.").arg(name),
        tr("Remove"));
    if (remove)
        emit removeRequested();
}

bool ObjectEditorHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // This precedes the page change because hiding the field takes its focus away, upon which
        // QLineEdit may emit editingFinished with whatever text it then holds.
        if (m_connector)
            m_connector->updateWidget(m_nameEdit);
        m_nameStack->setCurrentIndex(0);
        // Consuming the key keeps Escape from travelling on to a surrounding dialog, which would
        // close on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
