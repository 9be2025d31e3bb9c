#include "onboarding/SetupController.h"

#include "api/APIController.h"
#include "catalog/CatalogLook.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/OnboardingLook.h"
#include "onboarding/SplashScreenController.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/User.h"
#include "ui_kit/HelpCard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString setupText(const char* key) {
    return CatalogLook::text(QStringLiteral("Setup"), QString::fromLatin1(key));
}

constexpr int kCardTag = 1000;
constexpr int kPageTag = 10;

} // namespace

SetupController::SetupController(QObject* parent)
    : ViewController(parent)
    , features_{{"clients", "clientsLabel", "clientsDesc"},
                {"catalog", "catalogLabel", "catalogDesc"},
                {"tips", "tipsLabel", "tipsDesc"},
                {"subusers", "subusersLabel", "subusersDesc"}} {}

SetupController::~SetupController() {
    delete container_.data();
}

QWidget* SetupController::loadView() {
    auto* root = new QWidget();
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    bar_ = new QWidget(root);
    bar_->setFixedHeight(44);
    navBar_ = new ElidingLabel(bar_);
    navBar_->setObjectName(QStringLiteral("navBar"));
    navBar_->setAlignment(Qt::AlignCenter);
    navBar_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    doneButton_ = new QPushButton(bar_);
    doneButton_->setObjectName(QStringLiteral("doneButton"));
    doneButton_->setFlat(true);
    connect(doneButton_, &QPushButton::clicked, this, [this] { done(); });
    column->addWidget(bar_);
    scroll_ = new QScrollArea(root);
    scroll_->setObjectName(QStringLiteral("scrollView"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget();
    content_->resize(320, 480);
    configurationIcon_ = new QLabel(content_);
    configurationIcon_->setObjectName(QStringLiteral("configurationIcon"));
    configurationIcon_->setAlignment(Qt::AlignCenter);
    headerLabel_ = new QLabel(content_);
    headerLabel_->setObjectName(QStringLiteral("headerLabel"));
    headerLabel_->setWordWrap(true);
    headerLabel_->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < 4; ++i) {
        Feature& f = features_[i];
        f.block = new QWidget(content_);
        const QString name = QString::fromLatin1(f.name);
        f.titleLabel = new QLabel(f.block);
        f.titleLabel->setObjectName(name + QStringLiteral("Title"));
        f.titleLabel->setWordWrap(true);
        f.titleLabel->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 16));
        f.descLabel = new QLabel(f.block);
        f.descLabel->setObjectName(name == QLatin1String("tips") ? QStringLiteral("tipsDescription")
                                                                 : name + QStringLiteral("Desc"));
        f.descLabel->setWordWrap(true);
        f.button = new QPushButton(f.block);
        f.button->setObjectName(name + QStringLiteral("Button"));
        f.button->setFlat(true);
        // Fits the design's 125-point frame of the button.
        f.button->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 14));
        connect(f.button, &QPushButton::clicked, this,
                [this, i] { moreInfo(features_[i].button); });
        f.toggle = new QCheckBox(f.block);
        f.toggle->setObjectName(name + QStringLiteral("Switch"));
    }
    scroll_->setWidget(content_);
    column->addWidget(scroll_);
    return root;
}

void SetupController::viewDidLayoutSubviews() {
    if (!bar_)
        return;
    // The bar: done at the right, the title centred in the room the button leaves.
    const int barWidth = bar_->width();
    const int doneWidth =
        std::max(64, doneButton_->fontMetrics().horizontalAdvance(doneButton_->text()) + 16);
    doneButton_->setGeometry(barWidth - doneWidth - 6, 7, doneWidth, 30);
    const int side = doneWidth + 12;
    navBar_->setGeometry(side, 0, std::max(barWidth - 2 * side, 0), 44);

    // The features one under the other, each as wide as the screen: title and description to
    // the left of the switch, wrapped as they need, the more-info button under them.
    // As wide as the screen: the scroll view lays its viewport out only once it shows.
    const int width = view()->width();
    if (width <= 0)
        return;
    const int textWidth = width - 75;
    // The icon centred over the header.
    const QSize icon = configurationIcon_->pixmap().deviceIndependentSize().toSize();
    configurationIcon_->setGeometry((width - icon.width()) / 2, 10, icon.width(), icon.height());
    headerLabel_->setGeometry(20, configurationIcon_->geometry().bottom() + 5, width - 40,
                              std::max(44, headerLabel_->heightForWidth(width - 40)));
    int y = headerLabel_->geometry().bottom() + 5;
    for (Feature& f : features_) {
        f.titleLabel->setGeometry(15, 5, textWidth, f.titleLabel->heightForWidth(textWidth));
        const int descTop = f.titleLabel->geometry().bottom() + 2;
        f.descLabel->setGeometry(15, descTop, textWidth, f.descLabel->heightForWidth(textWidth));
        // The button keeps its frame from the text table, lowered under a description that
        // runs past it.
        QRect button = f.buttonFrame.isValid() ? f.buttonFrame : QRect(15, 70, 125, 30);
        button.moveTop(std::max(button.top(), f.descLabel->geometry().bottom() + 1));
        f.button->setGeometry(button);
        f.toggle->setGeometry(width - 61, 8, 51, 31); // the switch's size
        const int height = std::max(105, button.bottom() + 6);
        f.block->setGeometry(0, y, width, height);
        y += height;
    }
    content_->resize(width, std::max(y, 480));
}

void SetupController::viewDidLoad() {
    const QColor theme = CatalogLook::mainColor();
    for (Feature& f : features_) {
        CatalogLook::setTextColor(f.titleLabel, theme);
        f.button->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme.name()));
    }
    doneButton_->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme.name()));
    // A template picture: it takes the theme colour.
    configurationIcon_->setPixmap(
        QPixmap::fromImage(CatalogLook::image(QStringLiteral("setup_configuration.png"), theme)));
    OnboardingLook::setPatternBackground(view());
}

void SetupController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    headerLabel_->setText(setupText("headerLabel"));
    navBar_->setText(setupText("titleBar"));
    doneButton_->setText(CatalogLook::text("GlobalTexts", "done"));
    for (Feature& f : features_) {
        f.titleLabel->setText(setupText(f.title));
        f.descLabel->setText(setupText(f.desc));
        f.button->setText(setupText("moreInfo"));
    }
    for (Feature& f : features_) {
        const auto rect = Language::rectForFile(QStringLiteral("Setup"),
                                                QString::fromLatin1(f.name) + "MoreInfo");
        if (rect) {
            f.buttonFrame = *rect;
            f.button->setGeometry(*rect);
        }
    }
    layoutIfNeeded();
}

void SetupController::done() {
    if (sending_)
        return;
    sending_ = true;
    displayLoadingIndicator();
    auto* client = new APIController(this);
    client->setDelegate(this);
    User& user = User::instance();
    client->updateSetupSettingsWithUserId(
        user.userId(), user.token(), features_[0].toggle->isChecked(),
        features_[1].toggle->isChecked(), features_[2].toggle->isChecked(),
        features_[3].toggle->isChecked());
}

bool SetupController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    const QVariant success = dictionary.value_or(QVariantMap()).value(QStringLiteral("success"));
    if (success.typeId() != QMetaType::QString || success.toString() != QLatin1String("OK")) {
        apiDidFailWithError(TarvelloError(), functionName);
        return true;
    }
    sending_ = false;
    if (features_[1].toggle->isChecked()) {
        UserDefaults& store = UserDefaults::standardUserDefaults();
        store.setObject(QStringLiteral("Catalog"), QStringLiteral("lastMode"));
        store.synchronize();
    }
    hideLoadingIndicator();
    finishSetup();
    return true;
}

void SetupController::finishSetup() {
    // The screens presented on the way here go, the last with animation; the chain is looked
    // up before anything is dismissed, and a missing link is skipped.
    QPointer<ViewController> chain[7];
    chain[0] = this;
    for (int i = 1; i < 7; ++i)
        chain[i] = chain[i - 1] ? chain[i - 1]->presentingViewController() : nullptr;
    const auto dismiss = [](const QPointer<ViewController>& screen, bool animated) {
        if (screen)
            screen->dismissViewControllerAnimated(animated);
    };
    QPointer<Window> window = this->window();
    if (qobject_cast<NavigationController*>(chain[4].data())) {
        auto* navigation = static_cast<NavigationController*>(chain[4].data());
        navigation->popToRootViewControllerAnimated(false);
        for (int i = 0; i < 3; ++i)
            dismiss(chain[i], false);
        dismiss(chain[3], true);
        return;
    }
    for (int i = 0; i < 4; ++i)
        dismiss(chain[i], false);
    if (qobject_cast<SplashScreenController*>(chain[5].data())) {
        // The splash comes back and checks the session again.
        dismiss(chain[4], true);
        return;
    }
    dismiss(chain[4], false);
    dismiss(chain[5], false);
    dismiss(chain[6], true);
    // No splash below: the session is loaded, so the merchant goes on to the main view.
    if (window && !qobject_cast<SplashScreenController*>(window->rootViewController()))
        LoginTransitionCoordinator().transitionToMainView();
}

void SetupController::apiDidFailWithError(const TarvelloError& error, int functionName) {
    Q_UNUSED(error);
    Q_UNUSED(functionName);
    sending_ = false;
    hideLoadingIndicator();
    auto* alert = SystemAlert::alertControllerWithTitle(
        QString(""), CatalogLook::text("GlobalTexts", "connError"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

QWidget* SetupController::makePage(QWidget* card, int page) const {
    // A page scrolls when its text runs past the card: the picture, then the text fitted to
    // the page's width under it.
    auto* scroll = new QScrollArea(card);
    View::setTag(scroll, kPageTag);
    scroll->setObjectName(QStringLiteral("helpPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setGeometry(10, 84, 280, card->height() - 122);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    const QImage image = CatalogLook::image(helpDic_.images.value(page));
    auto* picture = new QLabel(content);
    picture->setObjectName(QStringLiteral("helpImage"));
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setGeometry(10, 15, 260, image.height());
    auto* text = new QLabel(content);
    text->setObjectName(QStringLiteral("helpText"));
    text->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 16));
    CatalogLook::setTextColor(text, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    text->setText(helpDic_.texts.value(page).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const int textHeight = text->heightForWidth(260);
    text->setGeometry(10, image.height() + 35, 260, textHeight);
    content->resize(280, image.height() + 60 + textHeight);
    scroll->setWidget(content);
    return scroll;
}

void SetupController::moreInfo(QPushButton* sender) {
    if (moreInfoDisplayed_ || container_)
        return;
    helpDicPage_ = 0;
    const Feature* feature = nullptr;
    for (const Feature& f : features_)
        if (f.button == sender)
            feature = &f;
    if (!feature)
        return;
    const auto help =
        Language::helpForFile(QStringLiteral("Setup"), QString::fromLatin1(feature->name) + "Help");
    if (!help || help->texts.isEmpty())
        return;
    helpDic_ = *help;
    helpTitle_ = setupText(feature->title);
    Window* window = this->window();
    QWidget* host = window ? window->widget() : view()->window();
    const int H = Device::current().screenSize().height();
    container_ = new QWidget(host);
    container_->setObjectName(QStringLiteral("moreInfoContainer"));
    container_->setGeometry(host->rect());
    container_->setFocusPolicy(Qt::StrongFocus);
    View::setAlpha(container_, 0);
    auto* dim = new QWidget(container_);
    dim->setGeometry(container_->rect());
    View::setBackgroundColor(dim, QColor(0, 0, 0, 204));
    card_ = new QWidget(container_);
    card_->setObjectName(QStringLiteral("moreInfoCard"));
    View::setTag(card_, kCardTag);
    card_->setGeometry(10, 10 - H, 300, H - 20);
    View::setBackgroundColor(card_, Qt::white);
    View::setCornerRadius(card_, 5);
    auto* pattern = new QWidget(card_);
    pattern->setGeometry(0, 0, 300, H - 20);
    OnboardingLook::setPatternBackground(pattern);
    auto* closeImage = new QLabel(card_);
    closeImage->setPixmap(QPixmap::fromImage(CatalogLook::image(QStringLiteral("close.png"))));
    closeImage->setGeometry(268, 10, 22, 22);
    auto* close = new QPushButton(card_);
    close->setObjectName(QStringLiteral("closeMoreInfo"));
    close->setFlat(true);
    close->setGeometry(263, 5, 32, 32);
    connect(close, &QPushButton::clicked, this, [this] { closeMoreInfo(); });
    auto* title = new QLabel(card_);
    title->setObjectName(QStringLiteral("helpTitle"));
    title->setGeometry(0, 30, 300, 35);
    title->setAlignment(Qt::AlignCenter);
    // A title wider than the card takes a smaller size, down to 14.
    const QString titleFace = QStringLiteral("HelveticaNeue-Light");
    int titleSize = 22;
    while (titleSize > 14 &&
           QFontMetrics(Fonts::named(titleFace, titleSize)).horizontalAdvance(helpTitle_) >
               title->width() - 16)
        --titleSize;
    title->setFont(Fonts::named(titleFace, titleSize));
    CatalogLook::setTextColor(title, CatalogLook::mainColor());
    title->setText(helpTitle_);
    auto* line = new QLabel(card_);
    line->setPixmap(QPixmap::fromImage(CatalogLook::image(QStringLiteral("line_pixel.png"))));
    line->setScaledContents(true);
    line->setGeometry(10, 75, 280, 1);
    makePage(card_, 0);
    const int pages = int(helpDic_.texts.size());
    const int firstX = pages >= 3 ? 126 : 136;
    for (int i = 0; i < std::min(pages, 3); ++i) {
        auto* dot = new QLabel(card_);
        dot->setObjectName(QStringLiteral("helpDot%1").arg(i + 1));
        View::setTag(dot, 101 + i);
        dot->setScaledContents(true);
        dot->setGeometry(firstX + 20 * i, card_->height() - 18, 8, 8);
    }
    updateDots();
    container_->installEventFilter(this);
    container_->show();
    container_->raise();
    container_->setFocus();
    QPointer<QWidget> overlay = container_;
    Clock::current().animate(
        kFadeInMs, container_,
        [overlay](double p) {
            if (overlay)
                View::setAlpha(overlay, p);
        },
        [this, overlay, H](bool finished) {
            if (!finished || !overlay)
                return;
            Application::setStatusBarHidden(true);
            QPointer<QWidget> card = card_;
            Clock::current().animate(
                kSlideMs, overlay,
                [card, H](double p) {
                    if (card)
                        card->move(10, int(10 - H + H * p));
                },
                [this, overlay](bool done) {
                    if (done && overlay)
                        moreInfoDisplayed_ = true;
                });
        });
}

void SetupController::updateDots() {
    if (!card_)
        return;
    for (int i = 0; i < 3; ++i)
        if (auto* dot = qobject_cast<QLabel*>(View::viewWithTag(card_, 101 + i)))
            dot->setPixmap(QPixmap::fromImage(
                CatalogLook::image(helpDicPage_ == i ? QStringLiteral("slide_help_selected.png")
                                                     : QStringLiteral("slide_help.png"))));
}

void SetupController::nextPageHelp() {
    turnHelpPage(true);
}

void SetupController::previousPageHelp() {
    turnHelpPage(false);
}

void SetupController::turnHelpPage(bool forward) {
    if (moreInfoDisplayed_ && HelpCard::turn(helpDicPage_, int(helpDic_.texts.size()), forward))
        redrawMoreInfo(forward);
}

void SetupController::redrawMoreInfo(bool forward) {
    if (!card_)
        return;
    QWidget* oldPage = View::viewWithTag(card_, kPageTag);
    if (oldPage)
        View::setTag(oldPage, 0);
    QWidget* newPage = makePage(card_, helpDicPage_);
    newPage->show();
    updateDots();
    HelpCard::slide(card_, oldPage, newPage, forward, kPageMs, pageAnimation_);
}

void SetupController::closeMoreInfo() {
    if (!container_)
        return;
    Application::setStatusBarHidden(false);
    HelpCard::fadeOut(container_, kCloseMs, [self = QPointer<SetupController>(this)] {
        if (self)
            self->moreInfoDisplayed_ = false;
    });
}

bool SetupController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Right)
                nextPageHelp();
            else if (key == Qt::Key_Left)
                previousPageHelp();
            else if (key == Qt::Key_Escape)
                closeMoreInfo();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const int dx =
                static_cast<QMouseEvent*>(event)->position().toPoint().x() - pressAt_.x();
            // A swipe to the left shows the next page.
            if (dx < -40)
                nextPageHelp();
            else if (dx > 40)
                previousPageHelp();
        }
    }
    return ViewController::eventFilter(watched, event);
}
