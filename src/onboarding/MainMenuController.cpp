#include "onboarding/MainMenuController.h"

#include "catalog/CatalogLook.h"
#include "catalog/CatalogScreens.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "ui_kit/AlertController.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row: its button's object name, its text in section "Menu" and the screen it opens.
struct MenuRow {
    const char* objectName;
    const char* textKey;
    ScreenName screen;
    // Presented over the container rather than put in its centre.
    bool presented;
};

// The settings and the reader shop belong to areas this one does not see: reached by name.
constexpr ScreenName kSettings{QLatin1StringView("Configuration"),
                               QLatin1StringView("ConfigurationMain")};
constexpr ScreenName kShop{QLatin1StringView("BuyReader"), QLatin1StringView("BuyReader")};

constexpr MenuRow kRows[] = {
    {"saleRow", "enterAmount", CatalogScreens::inputTabBar, false},
    {"catalogRow", "editCatalog", CatalogScreens::itemsAndCategories, false},
    {"settingsRow", "configuration", kSettings, false},
    {"shopRow", "buyReader", kShop, true},
};

const MenuRow* rowNamed(const QString& objectName) {
    for (const MenuRow& row : kRows)
        if (objectName == QLatin1String(row.objectName))
            return &row;
    return nullptr;
}

// The first screen of the container's centre.
ViewController* centreScreen(const SlidingViewController* container) {
    auto* navigation =
        container ? qobject_cast<NavigationController*>(container->topViewController()) : nullptr;
    if (!navigation)
        return container ? container->topViewController() : nullptr;
    const QList<ViewController*> stack = navigation->viewControllers();
    return stack.isEmpty() ? nullptr : stack.first();
}

const QString kRowStyle =
    QStringLiteral("QPushButton { color: white; text-align: left; border: none; padding: 0 8px; }"
                   " QPushButton:pressed { background: rgba(255, 255, 255, 30); }");
const QString kCurrentRowStyle =
    QStringLiteral("QPushButton { background: rgba(255, 255, 255, 24); border-radius: 6px; }");
// A row's title; the current screen's in bold.
constexpr int kRowTextSize = 16;

QFont rowFont(bool current) {
    return Fonts::named(current ? QStringLiteral("HelveticaNeue-Bold")
                                : QStringLiteral("HelveticaNeue"),
                        kRowTextSize);
}

} // namespace

MainMenuController::MainMenuController(QObject* parent)
    : ViewController(parent) {}

QWidget* MainMenuController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, QColor(38, 44, 52));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(16, 40, 16, 16);
    column->setSpacing(4);
    for (const MenuRow& row : kRows) {
        if (!Storyboard::hasViewController(row.screen.storyboard, row.screen.identifier))
            continue;
        auto* button = new QPushButton(root);
        button->setObjectName(QString::fromLatin1(row.objectName));
        button->setFlat(true);
        button->setMinimumHeight(48);
        button->setFont(rowFont(false));
        button->setStyleSheet(kRowStyle);
        const QString name = button->objectName();
        connect(button, &QPushButton::clicked, this, [this, name] { openRow(name); });
        column->addWidget(button);
        rowButtons_.append(button);
    }
    column->addStretch();
    closeSessionButton_ = new QPushButton(root);
    closeSessionButton_->setObjectName(QStringLiteral("closeSession"));
    closeSessionButton_->setFlat(true);
    closeSessionButton_->setMinimumHeight(48);
    closeSessionButton_->setFont(rowFont(false));
    closeSessionButton_->setStyleSheet(kRowStyle);
    connect(closeSessionButton_, &QPushButton::clicked, this, [this] { closeSession(); });
    column->addWidget(closeSessionButton_);
    return root;
}

void MainMenuController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    for (QPushButton* button : std::as_const(rowButtons_))
        if (const MenuRow* row = rowNamed(button->objectName()))
            button->setText(CatalogLook::text("Menu", QString::fromLatin1(row->textKey)));
    closeSessionButton_->setText(CatalogLook::text("Menu", "closeSession"));
    markCurrentRow();
}

// The row of the screen in the centre stands out.
void MainMenuController::markCurrentRow() {
    const ViewController* current =
        centreScreen(SlidingViewController::slidingViewControllerFor(this));
    for (QPushButton* button : std::as_const(rowButtons_)) {
        const MenuRow* row = rowNamed(button->objectName());
        const bool shown = row && OnboardingScreens::isScreen(current, row->screen);
        button->setFont(rowFont(shown));
        button->setStyleSheet(shown ? kRowStyle + kCurrentRowStyle : kRowStyle);
    }
}

void MainMenuController::openRow(const QString& objectName) {
    const MenuRow* row = rowNamed(objectName);
    SlidingViewController* container = SlidingViewController::slidingViewControllerFor(this);
    if (!row || !container)
        return;
    if (OnboardingScreens::isScreen(centreScreen(container), row->screen)) {
        container->resetTopViewAnimated(true);
        return;
    }
    ViewController* screen =
        Storyboard::instantiate(row->screen.storyboard, row->screen.identifier);
    if (!screen) {
        qCWarning(tarvelloUi) << "menu: no screen" << row->screen.storyboard
                              << row->screen.identifier;
        container->resetTopViewAnimated(true);
        return;
    }
    if (row->presented) {
        auto* navigation = new NavigationController(screen);
        navigation->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
        container->resetTopViewAnimated(false);
        container->presentViewController(navigation, true);
        return;
    }
    placeInCentre(container, screen);
    markCurrentRow();
    container->resetTopViewAnimated(true);
}

void MainMenuController::placeInCentre(SlidingViewController* container, ViewController* screen) {
    if (!container || !screen)
        return;
    if (screen->navigationItem()->leftBarButtonItems().isEmpty()) {
        BarButtonItem menuButton;
        menuButton.objectName = QStringLiteral("menuButton");
        menuButton.icon =
            QIcon(QPixmap::fromImage(AccountSettings::instance().menuButtonPicture()));
        QPointer<ViewController> guard(screen);
        menuButton.action = [guard] {
            if (guard)
                guard->showSlidingMenu();
        };
        screen->navigationItem()->setLeftBarButtonItem(menuButton);
    }
    container->setTopViewController(new NavigationController(screen));
}

void MainMenuController::closeSession() {
    AlertController* alert = AlertController::alertControllerWithTitle(
        QString(), CatalogLook::text("Menu", "closeSessionAlert"));
    alert->addAction(AlertAction::actionWithTitle(CatalogLook::text("GlobalTexts", "cancel"), 1));
    QPointer<MainMenuController> self(this);
    alert->addAction(AlertAction::actionWithTitle(CatalogLook::text("Menu", "closeSession"), 0,
                                                  [self](AlertAction*) {
                                                      if (self)
                                                          tvLogOut(self);
                                                  }));
    presentViewController(alert, true);
}
