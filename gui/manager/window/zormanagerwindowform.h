#pragma once

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QVBoxLayout;
class QWidget;
class DeviceManagerTableView;
class FixedRelativeColumnSizeTableView;

// The manager window's form: the module areas above, the device and
// custom-controller tables below, the status bar and the (empty) menu bar.
// The window owns the form object; the widgets belong to the window's tree.
class ZorManagerWindowForm
{
public:
    QWidget *centralwidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QStackedWidget *leftStack = nullptr;
    QWidget *developerBox = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QGroupBox *userLevelGroup = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QTextBrowser *developerSummary = nullptr;
    QPushButton *openDeveloperButton = nullptr;
    QWidget *userPlaceholder = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QLabel *logo1 = nullptr;
    QLabel *subtitle1 = nullptr;
    QStackedWidget *rightStack = nullptr;
    QWidget *placeholder = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QLabel *logo2 = nullptr;
    QLabel *subtitle2 = nullptr;
    QWidget *zorSystemBox = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QGroupBox *zorSystemBox_2 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QLabel *zorSystemDescLabel = nullptr;
    QPushButton *zorSystemButton = nullptr;
    QTabWidget *tableTabs = nullptr;
    QWidget *devicesTab = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    DeviceManagerTableView *deviceTableView = nullptr;
    QWidget *cusConTab = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    FixedRelativeColumnSizeTableView *cusconTableView = nullptr;
    QPushButton *cusConCreateButton = nullptr;
    QStatusBar *statusbar = nullptr;
    QMenuBar *menubar = nullptr;

    // Builds the widget tree on the window, sets its texts, selects the
    // initial pages and connects slots by name.
    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);

private:
    static void setUpLogo(QLabel *label);
    static void setUpSubtitle(QLabel *label);
};
