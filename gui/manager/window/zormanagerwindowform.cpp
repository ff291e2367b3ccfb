/*
 * Builds the manager window's widgets in code and fills in their texts. The layout is two stacked
 * areas side by side above a tab widget with two tables, plus a status bar and a menu bar.
 * Building and wording are separate: setupUi creates the widgets without visible texts, then calls
 * retranslateUi, which needs them to exist. Choosing the first pages and connecting slots by name
 * come last, as they rely on filled stacks and on the object names given along the way.
 */
#include "manager/window/zormanagerwindowform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "common/views/fixedrelativecolumnsizetableview.h"
#include "manager/overview/devicemanagertableview.h"

namespace {

// The translation context is fixed to the window's class name, since the form is no QObject and
// has no tr() of its own. Texts are looked up under that context, so changing the string would
// lose their translations.
QString translate(const char *text)
{
    return QCoreApplication::translate("ZorManagerWindow", text);
}

} // namespace

// Shared by the logos of both areas, so that they look the same whichever one is showing.
void ZorManagerWindowForm::setUpLogo(QLabel *label)
{
    label->setMaximumHeight(100);
    label->setPixmap(QPixmap(QStringLiteral("://logo")));
    // The pixmap keeps its own size and is placed at the right edge by the alignment, instead of
    // being stretched to fill the label.
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A dynamic property that a style sheet selector can match, as are the other string-named
    // properties set in this form.
    label->setProperty("isLogo", true);
}

void ZorManagerWindowForm::setUpSubtitle(QLabel *label)
{
    // With a vertical Maximum policy the size hint is the upper limit, so spare height goes to the
    // logo above and not to the subtitle.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Meant to be called once per form: each call creates a new set of widgets and overwrites the
// member pointers. Widgets and layouts are parented to the window's tree directly or when they are
// added to a container, so none is deleted here.
void ZorManagerWindowForm::setupUi(QMainWindow *window)
{
    // A name the caller has already given is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("ZorManagerWindow"));
    window->resize(9506, 421);
    window->setAcceptDrops(true);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    // Passing the widget to the constructor installs the layout on it, so no setLayout call is
    // needed; the nested layouts below do the same.
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(3, 3, 3, 3);

    // Left module area: the designer project, or the logo while there is none.
    leftStack = new QStackedWidget(centralwidget);
    leftStack->setObjectName(QStringLiteral("leftStack"));
    leftStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Equal minimum and maximum pin the height to 120 pixels, so switching pages does not move the
    // tables below.
    leftStack->setMinimumHeight(120);
    leftStack->setMaximumHeight(120);

    // Created without a parent; addWidget on the stack takes it over later. The other stack and
    // tab pages are handled in the same way.
    developerBox = new QWidget();
    developerBox->setObjectName(QStringLiteral("developerBox"));
    horizontalLayout_3 = new QHBoxLayout(developerBox);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    userLevelGroup = new QGroupBox(developerBox);
    userLevelGroup->setObjectName(QStringLiteral("userLevelGroup"));
    userLevelGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_5 = new QVBoxLayout(userLevelGroup);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(6);
    verticalLayout_5->setContentsMargins(9, 9, 9, 9);
    developerSummary = new QTextBrowser(userLevelGroup);
    developerSummary->setObjectName(QStringLiteral("developerSummary"));
    verticalLayout_5->addWidget(developerSummary);
    openDeveloperButton = new QPushButton(userLevelGroup);
    openDeveloperButton->setObjectName(QStringLiteral("openDeveloperButton"));
    QIcon boxIcon;
    boxIcon.addFile(QStringLiteral("://resources/mono/col-2b1803/box32.png"), QSize(), QIcon::Normal, QIcon::Off);
    openDeveloperButton->setIcon(boxIcon);
    verticalLayout_5->addWidget(openDeveloperButton);
    horizontalLayout_3->addWidget(userLevelGroup);
    // The order of adding sets the page index: the project box becomes page 0 and the placeholder
    // page 1.
    leftStack->addWidget(developerBox);

    userPlaceholder = new QWidget();
    userPlaceholder->setObjectName(QStringLiteral("userPlaceholder"));
    gridLayout_3 = new QGridLayout(userPlaceholder);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    logo1 = new QLabel(userPlaceholder);
    logo1->setObjectName(QStringLiteral("logo1"));
    setUpLogo(logo1);
    gridLayout_3->addWidget(logo1, 0, 0);
    subtitle1 = new QLabel(userPlaceholder);
    subtitle1->setObjectName(QStringLiteral("subtitle1"));
    setUpSubtitle(subtitle1);
    gridLayout_3->addWidget(subtitle1, 1, 0);
    leftStack->addWidget(userPlaceholder);
    gridLayout->addWidget(leftStack, 0, 0);

    // Right module area: the scenario, or a placeholder while there is none.
    rightStack = new QStackedWidget(centralwidget);
    rightStack->setObjectName(QStringLiteral("rightStack"));
    // Unlike the left stack, this one has no fixed height; its size hint is the upper limit.
    rightStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rightStack->setLineWidth(0);

    placeholder = new QWidget();
    placeholder->setObjectName(QStringLiteral("placeholder"));
    gridLayout_2 = new QGridLayout(placeholder);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // The expanding spacer takes the free width in column 0 and pushes the logo and subtitle in
    // column 1 to the right. The layout owns the spacer.
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    logo2 = new QLabel(placeholder);
    logo2->setObjectName(QStringLiteral("logo2"));
    setUpLogo(logo2);
    gridLayout_2->addWidget(logo2, 0, 1);
    subtitle2 = new QLabel(placeholder);
    subtitle2->setObjectName(QStringLiteral("subtitle2"));
    setUpSubtitle(subtitle2);
    gridLayout_2->addWidget(subtitle2, 1, 1);
    // The order is the reverse of the left stack: here the placeholder is page 0 and the scenario
    // box page 1. Code that switches pages by index must keep the two apart.
    rightStack->addWidget(placeholder);

    zorSystemBox = new QWidget();
    zorSystemBox->setObjectName(QStringLiteral("zorSystemBox"));
    verticalLayout_3 = new QVBoxLayout(zorSystemBox);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    zorSystemBox_2 = new QGroupBox(zorSystemBox);
    zorSystemBox_2->setObjectName(QStringLiteral("zorSystemBox_2"));
    zorSystemBox_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_4 = new QVBoxLayout(zorSystemBox_2);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(6);
    verticalLayout_4->setContentsMargins(9, 9, 9, 9);
    zorSystemDescLabel = new QLabel(zorSystemBox_2);
    zorSystemDescLabel->setObjectName(QStringLiteral("zorSystemDescLabel"));
    zorSystemDescLabel->setFrameShape(QFrame::Box);
    zorSystemDescLabel->setAlignment(Qt::AlignCenter);
    // Wrapping lets a long scenario summary grow in height instead of forcing the column wider.
    zorSystemDescLabel->setWordWrap(true);
    verticalLayout_4->addWidget(zorSystemDescLabel);
    zorSystemButton = new QPushButton(zorSystemBox_2);
    zorSystemButton->setObjectName(QStringLiteral("zorSystemButton"));
    verticalLayout_4->addWidget(zorSystemButton);
    verticalLayout_3->addWidget(zorSystemBox_2);
    rightStack->addWidget(zorSystemBox);
    gridLayout->addWidget(rightStack, 0, 1);

    // The two tables.
    tableTabs = new QTabWidget(centralwidget);
    tableTabs->setObjectName(QStringLiteral("tableTabs"));
    devicesTab = new QWidget();
    devicesTab->setObjectName(QStringLiteral("devicesTab"));
    verticalLayout = new QVBoxLayout(devicesTab);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(4, 4, 4, 4);
    deviceTableView = new DeviceManagerTableView(devicesTab);
    deviceTableView->setObjectName(QStringLiteral("deviceTableView"));
    deviceTableView->setAcceptDrops(true);
    // Editing can begin by double click, by clicking a selected item, with the platform's edit key
    // or by simply typing.
    deviceTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                     | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The table accepts drops but starts no drags itself. Copy as the default action means a drop
    // does not ask the source to remove its data.
    deviceTableView->setDragDropMode(QAbstractItemView::DropOnly);
    deviceTableView->setDefaultDropAction(Qt::CopyAction);
    // Rows cannot be selected, so code acting on a device cannot take it from the view's
    // selection.
    deviceTableView->setSelectionMode(QAbstractItemView::NoSelection);
    deviceTableView->setSortingEnabled(true);
    deviceTableView->setProperty("hasHeader", true);
    deviceTableView->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(deviceTableView);
    // The tab title stays empty until retranslateUi sets it.
    tableTabs->addTab(devicesTab, QString());

    cusConTab = new QWidget();
    cusConTab->setObjectName(QStringLiteral("cusConTab"));
    verticalLayout_2 = new QVBoxLayout(cusConTab);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // No gap between table and button: together with the joinWithBelow and joinWithAbove
    // properties, the two can be styled as one block.
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(4, 4, 4, 4);
    cusconTableView = new FixedRelativeColumnSizeTableView(cusConTab);
    cusconTableView->setObjectName(QStringLiteral("cusconTableView"));
    // Keyboard focus skips this table.
    cusconTableView->setFocusPolicy(Qt::NoFocus);
    cusconTableView->setSelectionMode(QAbstractItemView::NoSelection);
    cusconTableView->setProperty("hasHeader", true);
    cusconTableView->setProperty("joinWithBelow", true);
    cusconTableView->verticalHeader()->setVisible(false);
    verticalLayout_2->addWidget(cusconTableView);
    cusConCreateButton = new QPushButton(cusConTab);
    cusConCreateButton->setObjectName(QStringLiteral("cusConCreateButton"));
    cusConCreateButton->setProperty("joinWithAbove", true);
    verticalLayout_2->addWidget(cusConCreateButton);
    tableTabs->addTab(cusConTab, QString());
    // Placed in row 2 across both columns; row 1 holds nothing and takes no height of its own.
    gridLayout->addWidget(tableTabs, 2, 0, 1, 2);
    // Equal stretch factors split the width evenly as long as the contents' minimum sizes allow
    // it. At a width of 1000, two margins of 3 and a spacing of 6 leave 988, so 494 for each
    // column.
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);

    window->setCentralWidget(centralwidget);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);
    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(QRect(0, 0, 9506, 34));
    window->setMenuBar(menubar);

    // Has to follow the creation of every widget, because retranslateUi uses the member pointers
    // without testing them.
    retranslateUi(window);

    // Both stacks start on their placeholder page, which is index 0 on the right but index 1 on
    // the left.
    rightStack->setCurrentIndex(0);
    leftStack->setCurrentIndex(1);
    tableTabs->setCurrentIndex(0);
    // Matches slots named on_object_signal against the children's object names. It must come after
    // the names are set, and renaming a widget would silently break such a slot.
    QMetaObject::connectSlotsByName(window);
}

// Creates nothing, so it can run again after a language change, but only once setupUi has built
// the widgets.
void ZorManagerWindowForm::retranslateUi(QMainWindow *window)
{
    window->setWindowTitle(translate("ZOR Manager"));
    logo2->setText(QString());
    subtitle2->setText(translate("<h1>System</h1>"));
    zorSystemBox_2->setTitle(translate("Scenario"));
    // The label recognises the tags and shows the text as rich text; this is the wording until a
    // real summary is set.
    zorSystemDescLabel->setText(translate("<h3>TBD</h3>\n\nSummary of the scenario edited in ORV"));
    zorSystemButton->setText(translate("Open ORV"));
    zorSystemButton->setProperty("ver4_style", translate("accent"));
    logo1->setText(QString());
    subtitle1->setText(translate("<h1>System</h1>"));
    userLevelGroup->setTitle(translate("Designer Project"));
    openDeveloperButton->setText(translate("Open System Designer"));
    openDeveloperButton->setProperty("ver4_style", translate("text"));
    tableTabs->setProperty("tab_style", translate("narrow"));
    // The tab is found through its page widget, so the title stays right even if the tabs are
    // reordered.
    tableTabs->setTabText(tableTabs->indexOf(devicesTab), translate("Devices"));
    cusConCreateButton->setText(translate("Create Custom Controller..."));
    tableTabs->setTabText(tableTabs->indexOf(cusConTab), translate("Custom Controllers"));
}
