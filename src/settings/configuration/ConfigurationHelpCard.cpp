#include "settings/configuration/ConfigurationHelpCard.h"

#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "settings/configuration/ConfigurationSupport.h"
#include "texts/Language.h"
#include "ui_kit/HelpCard.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

namespace {

constexpr qint64 kHelpCardTag = 1000;
constexpr qint64 kHelpPageTag = 10;
constexpr qint64 kHelpDotTag = 101;
constexpr int kHelpCardWidth = 300;
constexpr int kHelpPageWidth = 280;
constexpr int kHelpFadeInMs = 300;
constexpr int kHelpSlideMs = 500;
constexpr int kHelpFadeOutMs = 200;
// A drag counts as a swipe when it runs this far, more across than up or down.
constexpr double kSwipeDistance = 30;

// The entries by button: the card's title and its help, both in section "Setup".
struct HelpEntry {
    const char* button;
    const char* title;
    const char* help;
};
const HelpEntry kEntries[] = {{"clientsButton", "clientsLabel", "clientsHelp"},
                              {"catalogButton", "catalogLabel", "catalogHelp"},
                              {"tipsMoreInfoButton", "tipsLabel", "tipsHelp"},
                              {"subusersButton", "subusersLabel", "subusersHelp"}};

} // namespace

ConfigurationHelpCard::ConfigurationHelpCard(ViewController& screen)
    : screen_(screen) {}

void ConfigurationHelpCard::open(QObject* sender) {
    if (moreInfoDisplayed_ || container_)
        return;
    helpDicPage_ = 0;
    const char* titleKey = nullptr;
    for (const HelpEntry& entry : kEntries)
        if (sender && sender->objectName() == QLatin1String(entry.button)) {
            titleKey = entry.title;
            const auto help =
                Language::helpForFile(QStringLiteral("Setup"), QString::fromLatin1(entry.help));
            helpDic_ = help ? QVariantMap{{QStringLiteral("texts"), help->texts},
                                          {QStringLiteral("images"), help->images}}
                            : QVariantMap();
            break;
        }
    if (!titleKey || helpDic_.value(QStringLiteral("texts")).toList().isEmpty())
        return;

    // The top-level widget holding the screen: the window, or the presentation over it.
    QWidget* host = screen_.view()->window();
    const int screenHeight = host->height();
    const int cardHeight = screenHeight - 20;
    auto* container = new QWidget(host);
    container->setObjectName(QStringLiteral("helpOverlay"));
    container->setGeometry(host->rect());
    auto* dimmer = new QWidget(container);
    dimmer->setGeometry(container->rect());
    View::setBackgroundColor(dimmer, QColor::fromRgbF(0, 0, 0, 0.8));

    auto* card = new QWidget(container);
    card->setObjectName(QStringLiteral("helpCard"));
    View::setTag(card, kHelpCardTag);
    card->setGeometry(10, 10 - screenHeight, kHelpCardWidth, cardHeight);
    View::setBackgroundColor(card, Qt::white);
    View::setCornerRadius(card, 5);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, kHelpCardWidth, cardHeight), 5, 5);
    card->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    auto* paper = new QLabel(card);
    paper->setGeometry(0, 0, kHelpCardWidth, cardHeight);
    const QImage pattern = UIKitSupport::bundleImage(QStringLiteral("fondo_blanco.png"));
    if (!pattern.isNull()) {
        QPalette palette = paper->palette();
        palette.setBrush(QPalette::Window, QBrush(pattern));
        paper->setPalette(palette);
        paper->setAutoFillBackground(true);
    }
    auto* closeImage = new ImageView(card);
    closeImage->setGeometry(268, 10, 22, 22);
    closeImage->setImage(UIKitSupport::bundleImage(QStringLiteral("close.png")));
    QPushButton* closeButton =
        ConfigurationSupport::clearButton(card, QStringLiteral("helpCloseButton"));
    closeButton->setGeometry(263, 5, 32, 32);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    auto* title = new QLabel(UIKitSupport::text("Setup", titleKey), card);
    title->setObjectName(QStringLiteral("helpTitle"));
    title->setGeometry(0, 30, kHelpCardWidth, 35);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 22));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(UIKitSupport::mainColor().name()));
    auto* rule = new ImageView(card);
    rule->setGeometry(10, 75, 280, 1);
    rule->setContentMode(ImageView::ContentMode::ScaleToFill);
    rule->setImage(UIKitSupport::bundleImage(QStringLiteral("line_pixel.png")));
    View::setTag(buildPage(card, 10), kHelpPageTag);
    const int pages = int(helpDic_.value(QStringLiteral("texts")).toList().size());
    for (int i = 0; i < pages; ++i) {
        auto* dot = new ImageView(card);
        dot->setObjectName(QStringLiteral("helpDot%1").arg(i + 1));
        dot->setContentMode(ImageView::ContentMode::ScaleToFill);
        // Centred on the card, 20 apart.
        dot->setGeometry(kHelpCardWidth / 2 - 4 - 10 * (pages - 1) + 20 * i, cardHeight - 18, 8, 8);
        View::setTag(dot, kHelpDotTag + i);
    }
    container_ = container;
    setDots();

    View::setAlpha(container, 0);
    container->show();
    container->raise();
    QPointer<ConfigurationHelpCard> self(this);
    QPointer<QWidget> weakCard(card);
    Clock::current().animate(
        kHelpFadeInMs, container, [container](double t) { View::setAlpha(container, t); },
        [self, weakCard, screenHeight](bool) {
            if (!self || !weakCard)
                return;
            Application::setStatusBarHidden(true, false);
            self->hidStatusBar_ = true;
            Clock::current().animate(
                kHelpSlideMs, weakCard,
                [weakCard, screenHeight](double t) {
                    if (weakCard)
                        weakCard->move(10, int(std::lround(10 - screenHeight * (1 - t))));
                },
                [self, weakCard](bool finished) {
                    if (!self || !weakCard || !finished)
                        return;
                    weakCard->move(10, 10);
                    self->moreInfoDisplayed_ = true;
                    self->swipesOn_ = true;
                });
        });
    watchSwipes(container);
}

// One page of the card: its picture stretched to the width and its text under it.
QWidget* ConfigurationHelpCard::buildPage(QWidget* card, int x) {
    const int cardHeight = card->height();
    auto* scroller = new QScrollArea(card);
    scroller->setObjectName(QStringLiteral("helpPage"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setStyleSheet(QStringLiteral("background: transparent;"));
    scroller->setGeometry(x, 84, kHelpPageWidth, cardHeight - 122);
    const QStringList texts = helpDic_.value(QStringLiteral("texts")).toStringList();
    const QStringList images = helpDic_.value(QStringLiteral("images")).toStringList();
    const QImage picture = UIKitSupport::bundleImage(images.value(helpDicPage_));
    const int imageHeight =
        picture.isNull() ? 0 : int(std::lround(260.0 * picture.height() / picture.width()));
    auto* content = new QWidget();
    auto* image = new ImageView(content);
    image->setObjectName(QStringLiteral("helpImage"));
    image->setContentMode(ImageView::ContentMode::ScaleToFill);
    image->setImage(picture);
    image->setGeometry(10, 15, 260, imageHeight);
    auto* label = new QLabel(texts.value(helpDicPage_), content);
    label->setObjectName(QStringLiteral("helpText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 16));
    label->setStyleSheet(QStringLiteral("color: #666666;"));
    label->ensurePolished();
    const int textHeight = label->heightForWidth(260);
    label->setGeometry(10, imageHeight + 35, 260, textHeight > 0 ? textHeight : 100);
    content->resize(kHelpPageWidth, imageHeight + 60 + label->height());
    scroller->setWidget(content);
    scroller->show();
    watchSwipes(scroller);
    return scroller;
}

void ConfigurationHelpCard::setDots() {
    if (!container_)
        return;
    for (int i = 0; i < 3; ++i) {
        auto* dot = qobject_cast<ImageView*>(View::viewWithTag(container_, kHelpDotTag + i));
        if (!dot)
            continue;
        const bool selected = i == helpDicPage_;
        dot->setImageNamed(selected ? QStringLiteral("slide_help_selected.png")
                                    : QStringLiteral("slide_help.png"));
        dot->setProperty("selected", selected);
    }
}

void ConfigurationHelpCard::turnPage(bool forward) {
    const int pages = int(helpDic_.value(QStringLiteral("texts")).toList().size());
    if (moreInfoDisplayed_ && HelpCard::turn(helpDicPage_, pages, forward))
        redraw(forward);
}

void ConfigurationHelpCard::redraw(bool forward) {
    if (!container_)
        return;
    QWidget* card = View::viewWithTag(container_, kHelpCardTag);
    if (!card)
        return;
    QWidget* oldPage = View::viewWithTag(card, kHelpPageTag);
    QWidget* newPage = buildPage(card, HelpCard::enterX(forward));
    if (oldPage)
        View::setTag(oldPage, 0);
    View::setTag(newPage, kHelpPageTag);
    HelpCard::slide(card, oldPage, newPage, forward, kHelpSlideMs, pageAnimation_);
    setDots();
}

void ConfigurationHelpCard::close() {
    if (!container_)
        return;
    Application::setStatusBarHidden(false, false);
    hidStatusBar_ = false;
    swipesOn_ = false;
    QPointer<ConfigurationHelpCard> self(this);
    QPointer<QWidget> container = container_;
    HelpCard::fadeOut(container, kHelpFadeOutMs, [self, container] {
        if (self) {
            self->moreInfoDisplayed_ = false;
            if (self->container_ == container)
                self->container_ = nullptr;
        }
    });
}

void ConfigurationHelpCard::remove() {
    if (hidStatusBar_)
        Application::setStatusBarHidden(false, false);
    hidStatusBar_ = false;
    swipesOn_ = false;
    moreInfoDisplayed_ = false;
    if (container_)
        delete container_.data();
}

void ConfigurationHelpCard::watchSwipes(QWidget* root) {
    root->installEventFilter(this);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// A horizontal drag over the open card: right to left shows the next page, left to right the
// previous one.
bool ConfigurationHelpCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        swipeStart_ = mouse->globalPosition();
        return false;
    }
    if (!swipeStart_)
        return false;
    const QPointF delta = mouse->globalPosition() - *swipeStart_;
    swipeStart_.reset();
    if (!swipesOn_ || std::abs(delta.x()) < kSwipeDistance ||
        std::abs(delta.x()) <= std::abs(delta.y()))
        return false;
    turnPage(delta.x() < 0);
    return true;
}
