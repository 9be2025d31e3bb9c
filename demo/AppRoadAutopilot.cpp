#include "AppRoadAutopilot.h"

#include "AmountReadBack.h"
#include "LoggedAnswer.h"
#include "PlanChoice.h"
#include "ReceiptStep.h"
#include "SigningAutopilot.h"
#include "WatchedClock.h"
#include "WindowPicture.h"

#include "api/APIConfiguration.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"
#include "texts/Language.h"
#include "ui_kit/AlertController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr int kTickMs = 50;
// A screen shows this long, untouched, before the walk looks at it and acts: its transitions
// and the answers it waits for have ended by then.
constexpr int kDwellMs = 700;
// A screen that has not settled this long after its dwell is pictured as it is.
constexpr int kMovingMs = 5000;
// A card-reading message shows this long, unchanged, before it is pictured.
constexpr int kSettleMs = 400;
// Waiting on one screen without anything to do, and the whole walk.
constexpr int kPatienceMs = 30000;
constexpr int kGiveUpMs = 240000;
// A screen coming up more often, or asking for more acts in one visit, goes round in circles.
constexpr int kMaxVisits = 10;
constexpr int kMaxActsOnScreen = 16;

// The cart road's sale.
const QString kFirstProduct = QStringLiteral("Agua");
const QString kSecondProduct = QStringLiteral("Café americano");
const QString kTypedInAmount = QStringLiteral("12.50");
const QString kTypedInDescription = QStringLiteral("Envío a domicilio");
const QString kTypedInNewAmount = QStringLiteral("15.00");
const QString kDiscountDigits = QStringLiteral("10"); // per cent
const QString kBuyerName = QStringLiteral("Ana Compradora");

// Screens by class, as the road names them.
const QHash<QString, QString>& screenNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("SplashScreenController"), QStringLiteral("splash")},
        {QStringLiteral("LoginController"), QStringLiteral("login")},
        {QStringLiteral("EditIndividualSaleController"), QStringLiteral("cart")},
        {QStringLiteral("CatalogSaleEditItemController"), QStringLiteral("quantity")},
        {QStringLiteral("CatalogSaleItemDiscountController"), QStringLiteral("discount")},
        {QStringLiteral("PickPaymentMethodController"), QStringLiteral("payment method")},
        {QStringLiteral("AvailableCreditCardsController"), QStringLiteral("issuer")},
        {QStringLiteral("InstallmentsPickerController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsViewController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsSelectionViewController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsInputViewController"), QStringLiteral("installment count")},
        {QStringLiteral("DeviceController"), QStringLiteral("card reading")},
        {QStringLiteral("DeviceSelector"), QStringLiteral("reader picker")},
        {QStringLiteral("PinController"), QStringLiteral("cardholder check")},
        {QStringLiteral("BuyerAddressController"), QStringLiteral("buyer address")},
        {QStringLiteral("SignatureViewController"), QStringLiteral("signature")},
        {QStringLiteral("SignController"), QStringLiteral("signature")},
        {QStringLiteral("SendReceiptListController"), QStringLiteral("receipt buyers")},
        {QStringLiteral("SendReceiptDataController"), QStringLiteral("receipt form")},
        {QStringLiteral("PaymentDoneController"), QStringLiteral("result")},
        // Outside the tab bar the keypad edits a typed-in line of the cart.
        {QStringLiteral("ManualInputViewController"), QStringLiteral("typed-in line")},
        {QStringLiteral("SystemAlert"), QStringLiteral("alert")},
        {QStringLiteral("AlertController"), QStringLiteral("alert")},
    };
    return names;
}

const QString kKeypad = QStringLiteral("keypad");
const QString kCatalog = QStringLiteral("catalog");

QString tx(const char* section, const char* key) {
    return Language::textForFile(QString::fromLatin1(section), QString::fromLatin1(key));
}

void say(const QString& line) {
    std::fprintf(stderr, "autopilot: %s\n", qPrintable(line));
}

QString plain(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The digits typed on a keypad with two implied decimals: "12.50" and "12.5" give "1250".
QString centDigits(const QString& amount) {
    const std::optional<DecimalNumber> asked = AmountReadBack::asked(amount);
    return asked ? AmountReadBack::keys(*asked) : QString();
}

// The widget a screen shows: on a tab bar, its selected tab's.
QWidget* viewOf(ViewController* screen) {
    if (auto* tabs = qobject_cast<TabBarController*>(screen))
        if (ViewController* tab = tabs->selectedViewController())
            return tab->view();
    return screen ? screen->view() : nullptr;
}

// The visible, enabled button under root named so, or showing the text.
QAbstractButton* buttonIn(QWidget* root, const QString& nameOrText) {
    if (!root)
        return nullptr;
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        if ((button->objectName() == nameOrText || button->text() == nameOrText) &&
            button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

bool tapButton(QWidget* root, const QString& nameOrText) {
    QAbstractButton* button = buttonIn(root, nameOrText);
    if (!button)
        return false;
    say(QStringLiteral("taps \"%1\"")
            .arg(button->text().trimmed().isEmpty() ? nameOrText : button->text()));
    button->click();
    return true;
}

// A button of the navigation bar over the screen, or of the screen's own bar.
bool tapBarButton(ViewController* screen, const QString& nameOrText) {
    if (NavigationController* navigation = screen->navigationController())
        if (tapButton(navigation->navigationBar(), nameOrText))
            return true;
    for (const auto& items : {screen->navigationItem()->rightBarButtonItems(),
                              screen->navigationItem()->leftBarButtonItems()})
        for (const BarButtonItem& item : items)
            if ((item.title == nameOrText || item.objectName == nameOrText) && item.enabled &&
                item.action) {
                say(QStringLiteral("taps \"%1\" on the bar").arg(item.title));
                item.action();
                return true;
            }
    return false;
}

QString labelText(QWidget* root, const char* name) {
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? plain(label->text()) : QString();
}

// The texts of a row's visible labels, in order, joined by single spaces.
QString rowText(TableView* table, IndexPath path) {
    QWidget* cell = table->cellForRowAtIndexPath(path);
    if (!cell)
        return QString();
    QStringList texts;
    for (QLabel* label : cell->findChildren<QLabel*>())
        if (label->isVisibleTo(cell) && !label->text().trimmed().isEmpty())
            texts << plain(label->text()).simplified();
    return texts.join(QLatin1Char(' '));
}

QList<IndexPath> rowsOf(TableView* table) {
    QList<IndexPath> rows;
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
            rows.append({section, row});
    return rows;
}

// Whether a label shows the name, whole or cut short with "…" ("1 x Café am…").
bool showsName(const QString& shown, const QString& name) {
    if (shown.contains(name))
        return true;
    if (!shown.endsWith(QChar(0x2026)))
        return false;
    const QString stem = shown.chopped(1);
    for (qsizetype start = 0; start + 3 <= stem.size(); ++start)
        if ((start == 0 || stem.at(start - 1).isSpace()) && name.startsWith(stem.mid(start)))
            return true;
    return false;
}

std::optional<IndexPath> rowShowing(TableView* table, const QString& name) {
    for (const IndexPath& path : rowsOf(table)) {
        QWidget* cell = table->cellForRowAtIndexPath(path);
        for (QLabel* label : cell ? cell->findChildren<QLabel*>() : QList<QLabel*>())
            if (label->isVisibleTo(cell) && showsName(plain(label->text()).simplified(), name))
                return path;
    }
    return std::nullopt;
}

void tapRow(TableView* table, IndexPath path) {
    say(QStringLiteral("taps the row \"%1\"").arg(rowText(table, path)));
    table->tapRowAtIndexPath(path);
}

// A cart row's check box: shown while the cart is in edit mode, a check mark once the row is
// checked.
QLabel* checkBoxOf(TableView* table, IndexPath path) {
    QWidget* cell = table->cellForRowAtIndexPath(path);
    auto* box = cell ? cell->findChild<QLabel*>(QStringLiteral("checkMark")) : nullptr;
    return box && box->isVisibleTo(cell) ? box : nullptr;
}

// Turns the cart's edit mode on: taps "Editar" when its bar shows it. True once the rows show
// their check boxes: the switch has ended, and only then does a row's tap check it.
bool editModeOn(ViewController* cart) {
    auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
    if (table && table->numberOfRowsInSection(0) > 0 && checkBoxOf(table, {0, 0}))
        return true;
    tapBarButton(cart, QStringLiteral("editButton"));
    return false;
}

void pressReturn(QWidget* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &release);
}

// What the back end answered to the last sale it was sent, as the request log holds it:
// approved once it holds it final; a card's sale whose completion was not confirmed is pending.
QVariantMap lastSaleRecord() {
    const std::optional<QVariantMap> answer =
        lastLoggedAnswer(QLatin1String("/payments/savePayment.json"));
    if (answer) {
        const QVariantMap& reply = *answer;
        const bool taken =
            reply.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
        QVariantMap record;
        const QVariantMap sdk = reply.value(QStringLiteral("sdk")).toMap();
        std::optional<TakenOperation> sale;
        if (const QVariant id = saleIdOf(reply); id.isValid()) {
            record.insert(QStringLiteral("saleId"), id);
            sale = takenOperation(id.toString());
        }
        record.insert(QStringLiteral("approved"),
                      taken && (!sale || sale->standing == TakenOperation::Standing::Registered));
        if (taken && sale && sale->standing == TakenOperation::Standing::Pending)
            record.insert(QStringLiteral("pending"), true);
        if (sdk.contains(QStringLiteral("amount")))
            record.insert(QStringLiteral("amount"), sdk.value(QStringLiteral("amount")));
        if (!taken)
            record.insert(QStringLiteral("backEnd"), reply.value(QStringLiteral("response")));
        return record;
    }
    return {{QStringLiteral("approved"), false}, {QStringLiteral("saleSent"), false}};
}

} // namespace

AppRoadAutopilot::AppRoadAutopilot(Window* window, Script script, TarvelloSDK::Completion done,
                                   QObject* parent)
    : QObject(parent)
    , window_(window)
    , script_(std::move(script))
    , done_(std::move(done)) {
    planLogin();
    if (script_.cart)
        planCartRoad();
    else
        planSaleRoad();
    planEnd();
    if (script_.pay == QLatin1String("card"))
        cardholder_ = CardPresenter(
            std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current()), script_.card);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
}

AppRoadAutopilot::~AppRoadAutopilot() {
    WatchedClock::uninstall(watch_);
}

void AppRoadAutopilot::start() {
    makePictureFolder(script_.screenshots);
    watch_ = WatchedClock::install();
    clock_.start();
    ticker_.start(kTickMs);
}

void AppRoadAutopilot::add(const QStringList& screens, const QString& what, Act act,
                           const QString& picture, bool optional) {
    steps_.append(Step{screens, what, std::move(act), picture, optional});
}

// ---------------------------------------------------------------- the plans

void AppRoadAutopilot::planLogin() {
    add({QStringLiteral("login")}, QStringLiteral("log in as ") + script_.email,
        [this](ViewController* login) {
            auto* email = login->outlet<TextField>(QStringLiteral("emailAddress"));
            auto* password = login->outlet<TextField>(QStringLiteral("password"));
            if (!email || !password)
                return false;
            email->becomeFirstResponder();
            email->setText(QString());
            email->insertText(script_.email);
            password->becomeFirstResponder();
            password->insertText(script_.password);
            say(QStringLiteral("types %1 and the password").arg(script_.email));
            return tapButton(login->view(), QStringLiteral("loginButtonSquared"));
        });
}

void AppRoadAutopilot::planSaleRoad() {
    add({kKeypad}, QStringLiteral("type ") + script_.amount + QStringLiteral(" on the keypad"),
        [this](ViewController* main) { return typeOnKeypad(main, script_.amount); });
    add(
        {kKeypad}, QStringLiteral("tap \"Cobrar\""),
        [this](ViewController* main) {
            return keypadShows(main, script_.amount, tx("Payment", "collect")) &&
                   tapButton(viewOf(main), tx("Payment", "collect"));
        },
        QStringLiteral("keypad amount"));
    add({QStringLiteral("payment method")}, QStringLiteral("pick the ") + script_.pay + " row",
        [this](ViewController* screen) { return pickPaymentRow(screen); });
}

void AppRoadAutopilot::planCartRoad() {
    const auto tapProduct = [](const QString& name) {
        return [name](ViewController* main) {
            auto* table = viewOf(main)->findChild<TableView*>(QStringLiteral("catalogTable"));
            const std::optional<IndexPath> row = table ? rowShowing(table, name) : std::nullopt;
            if (!row)
                return false; // the catalog is still loading
            tapRow(table, *row);
            return true;
        };
    };
    add({kCatalog}, QStringLiteral("tap ") + kFirstProduct, tapProduct(kFirstProduct));
    add({kCatalog}, QStringLiteral("tap ") + kSecondProduct, tapProduct(kSecondProduct));
    add({kKeypad}, QStringLiteral("type ") + kTypedInAmount + QStringLiteral(" on the keypad"),
        [this](ViewController* main) { return typeOnKeypad(main, kTypedInAmount); });
    add({kKeypad}, QStringLiteral("describe the typed-in line"),
        [this](ViewController* main) { return typeDescription(main, kTypedInDescription); });
    add(
        {kKeypad}, QStringLiteral("close the typed-in line with \"+\""),
        [this](ViewController* main) {
            return keypadShows(main, kTypedInAmount, QStringLiteral("+")) &&
                   tapButton(viewOf(main), QStringLiteral("addButton"));
        },
        QStringLiteral("keypad line"));
    add({kKeypad}, QStringLiteral("open the cart"), [this](ViewController* main) {
        seen_.insert(QStringLiteral("summary"), labelText(main->view(), "summaryLabel"));
        return tapButton(main->view(), QStringLiteral("cartButton"));
    });

    // One line edit: edit mode, the line checked, its editor opened.
    const auto edit = [this](const QString& line, const QString& button) {
        // Back from an editor, the cart may still be in edit mode.
        add({QStringLiteral("cart")}, QStringLiteral("turn on edit mode"), editModeOn);
        add({QStringLiteral("cart")}, QStringLiteral("check the line ") + line,
            [this, line](ViewController* cart) { return checkRow(cart, line); });
        add(
            {QStringLiteral("cart")}, QStringLiteral("tap ") + button,
            [button](ViewController* cart) { return tapButton(cart->view(), button); },
            QStringLiteral("cart checked"));
    };
    edit(kFirstProduct, QStringLiteral("modifyItemButton"));
    for (int i = 0; i < 2; ++i)
        add({QStringLiteral("quantity")}, QStringLiteral("tap \"+\""), [](ViewController* editor) {
            return tapButton(editor->view(), QStringLiteral("plusButton"));
        });
    add(
        {QStringLiteral("quantity")}, QStringLiteral("tap \"Listo\""),
        [](ViewController* editor) { return tapBarButton(editor, tx("GlobalTexts", "done")); },
        QStringLiteral("quantity changed"));
    edit(kSecondProduct, QStringLiteral("discountItemButton"));
    add({QStringLiteral("discount")}, QStringLiteral("type a discount of ") + kDiscountDigits + "%",
        [](ViewController* editor) {
            QWidget* pad = editor->view()->findChild<QWidget*>(QStringLiteral("digitButtons"));
            for (QChar digit : kDiscountDigits)
                if (!tapButton(pad, QString(digit)))
                    return false;
            return true;
        });
    add(
        {QStringLiteral("discount")}, QStringLiteral("tap \"Listo\""),
        [this](ViewController* editor) {
            // The discount as typed, read back before it is confirmed.
            const QString shown = labelText(editor->view(), "amountLabel");
            if (shown != kDiscountDigits + QLatin1Char('%')) {
                fail(QStringLiteral("the discount shows \"%1\", not the %2% typed; \"%3\" is not "
                                    "tapped")
                         .arg(shown, kDiscountDigits, tx("GlobalTexts", "done")));
                return false;
            }
            return tapBarButton(editor, tx("GlobalTexts", "done"));
        },
        QStringLiteral("discount typed"));
    edit(kTypedInDescription, QStringLiteral("modifyItemButton"));
    add({QStringLiteral("typed-in line")},
        QStringLiteral("change the amount to ") + kTypedInNewAmount,
        [this](ViewController* editor) { return editTypedInLine(editor); });
    add(
        {QStringLiteral("typed-in line")}, QStringLiteral("tap \"Listo\""),
        [this](ViewController* editor) {
            return keypadShows(editor, kTypedInNewAmount, tx("GlobalTexts", "done")) &&
                   (tapBarButton(editor, tx("GlobalTexts", "done")) ||
                    tapButton(editor->view(), tx("GlobalTexts", "done")));
        },
        QStringLiteral("typed-in line changed"));
    add(
        {QStringLiteral("cart")}, QStringLiteral("tap \"Cobrar\" in the cart"),
        [this](ViewController* cart) {
            auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
            if (!table)
                return false;
            QStringList lines;
            for (const IndexPath& path : rowsOf(table))
                lines << rowText(table, path);
            seen_.insert(QStringLiteral("cartLines"), lines);
            seen_.insert(QStringLiteral("cartTotal"), labelText(cart->view(), "total"));
            return tapButton(cart->view(), QStringLiteral("confirmButton"));
        },
        QStringLiteral("cart edited"));
    add({QStringLiteral("payment method")}, QStringLiteral("pick the cash row"),
        [this](ViewController* screen) { return pickPaymentRow(screen); });
}

void AppRoadAutopilot::planEnd() {
    const QString form = QStringLiteral("receipt form");
    if (script_.receipt.isEmpty()) {
        add(
            {form}, QStringLiteral("skip the receipt"),
            [](ViewController* screen) {
                return tapBarButton(screen, tx("SendReceiptList", "ommit"));
            },
            {}, true);
    } else {
        add(
            {form}, QStringLiteral("type the receipt address ") + script_.receipt,
            [this](ViewController* screen) { return fillReceipt(screen); }, {}, true);
        add(
            {form}, QStringLiteral("tap \"Enviar\""),
            [this](ViewController* screen) { return sendReceipt(screen); },
            QStringLiteral("receipt form filled"), true);
    }
    add({QStringLiteral("result")}, QStringLiteral("tap \"Nuevo cobro\""),
        [this](ViewController* screen) { return readResult(screen); });
    add({kKeypad}, QStringLiteral("read the keypad"), [this](ViewController* main) {
        auto* field = viewOf(main)->findChild<QLineEdit*>(QStringLiteral("saleCostTotalField"));
        if (!field)
            return false;
        seen_.insert(QStringLiteral("keypadAfter"), field->text());
        seen_.insert(QStringLiteral("summaryAfter"), labelText(main->view(), "summaryLabel"));
        return true;
    });
}

// ---------------------------------------------------------------- the walk

ViewController* AppRoadAutopilot::front() const {
    ViewController* screen = window_ ? window_->topViewController() : nullptr;
    for (int depth = 0; screen && depth < 8; ++depth) {
        if (auto* sliding = qobject_cast<SlidingViewController*>(screen))
            screen = sliding->topViewController();
        else if (auto* navigation = qobject_cast<NavigationController*>(screen))
            screen = navigation->topViewController();
        else
            break;
    }
    return screen;
}

QString AppRoadAutopilot::nameOf(ViewController* screen) const {
    if (auto* tabs = qobject_cast<TabBarController*>(screen)) {
        ViewController* tab = tabs->selectedViewController();
        const QLatin1StringView kind(tab ? tab->metaObject()->className() : "");
        if (kind == QLatin1StringView("ManualInputViewController"))
            return kKeypad;
        if (kind == QLatin1StringView("CatalogInputBigController"))
            return kCatalog;
        return QStringLiteral("main view");
    }
    if (screen->storyboardIdentifier() == QLatin1String("EditFreeItem"))
        return QStringLiteral("typed-in line");
    const QString kind = QString::fromLatin1(screen->metaObject()->className());
    if (const auto it = screenNames().constFind(kind); it != screenNames().constEnd())
        return *it;
    return screen->storyboardIdentifier().isEmpty() ? kind : screen->storyboardIdentifier();
}

// The step to take on this screen: the next one, or a later one when only optional steps lie
// between; -1 when none is for this screen.
int AppRoadAutopilot::stepFor(const QString& screen) const {
    for (qsizetype i = next_; i < steps_.size(); ++i) {
        if (steps_.at(i).screens.contains(screen))
            return int(i);
        if (!steps_.at(i).optional)
            break;
    }
    return -1;
}

void AppRoadAutopilot::tick() {
    if (finished_)
        return;
    const qint64 now = clock_.elapsed();
    if (now - backEndWaitedMs_ > kGiveUpMs) {
        fail(QStringLiteral("the walk did not end in %1 s").arg(kGiveUpMs / 1000));
        return;
    }
    if (presentCardWhenAsked())
        return;
    ViewController* screen = front();
    if (!screen || waitsForTheBackEnd(screen, now))
        return;
    const QString name = nameOf(screen);
    if (screen != visit_ || name != visitName_) {
        visit_ = screen;
        visitName_ = name;
        visitSinceMs_ = now;
        waitingSinceMs_ = now;
        actsOnVisit_ = 0;
        pictured_ = false;
        settled_ = false;
        if (name != QLatin1String("alert")) {
            if (screens_.isEmpty() || screens_.constLast() != name)
                screens_.append(name);
            if (++visits_[name] > kMaxVisits)
                fail(QStringLiteral("%1 came up %2 times; the walk goes round in circles")
                         .arg(name)
                         .arg(visits_[name]));
        }
        return;
    }
    // Still for the dwell time, shown and not waiting on its loading overlay.
    if (now - std::max(visitSinceMs_, lastActMs_) < kDwellMs || !screen->isVisible() ||
        screen->isDisplayingActivityIndicator()) {
        if (now - waitingSinceMs_ > kPatienceMs)
            fail(QStringLiteral("%1 keeps loading for %2 s").arg(name).arg(kPatienceMs / 1000));
        return;
    }
    if (!pictured_) {
        // Settled at this tick and the one before: what its last change left to the event loop
        // (a widget shown, a layout redone) has been done.
        const bool before = std::exchange(settled_, screenSettled(screen, window_, *watch_));
        if (!(settled_ && before)) {
            if (now - std::max(visitSinceMs_, lastActMs_) < kDwellMs + kMovingMs)
                return;
            say(QStringLiteral("%1 does not keep still; pictured as it is").arg(name));
        }
        pictured_ = true;
        picture(name);
    }

    const int index = stepFor(name);
    bool acted = false;
    if (index >= 0) {
        const Step& step = steps_.at(index);
        if (!step.picture.isEmpty() && picturedStep_ != index) {
            picturedStep_ = index;
            picture(step.picture);
        }
        if (step.act(screen)) {
            say(QStringLiteral("done on %1: %2").arg(name, step.what));
            next_ = index + 1;
            acted = true;
        }
    } else {
        acted = onTheWay(name, screen);
    }
    if (finished_)
        return;
    if (acted) {
        lastActMs_ = clock_.elapsed();
        waitingSinceMs_ = lastActMs_;
        if (++actsOnVisit_ > kMaxActsOnScreen) {
            fail(QStringLiteral("%1 does not move on after %2 acts").arg(name).arg(actsOnVisit_));
            return;
        }
        if (next_ >= steps_.size())
            finish();
        return;
    }
    if (now - waitingSinceMs_ > kPatienceMs)
        fail(QStringLiteral("nothing happens on %1 for %2 s while the walk waits to %3 (on %4)")
                 .arg(name)
                 .arg(kPatienceMs / 1000)
                 .arg(steps_.at(next_).what, steps_.at(next_).screens.join(QLatin1String(" or "))));
}

bool AppRoadAutopilot::waitsForTheBackEnd(ViewController* screen, qint64 now) {
    if (!screen->isWaitingForBackEnd()) {
        if (backEndSinceMs_ >= 0) {
            backEndWaitedMs_ += now - std::exchange(backEndSinceMs_, -1);
            // The screen's patience counts from the answer on.
            waitingSinceMs_ = now;
        }
        return false;
    }
    if (backEndSinceMs_ < 0)
        backEndSinceMs_ = now;
    // A card's report, its reversal and its look-up, each as long as the client waits.
    const qint64 bound = 3 * qint64(APIConfiguration::current()->requestTimeout()) + 30000;
    if (now - backEndSinceMs_ > bound)
        fail(QStringLiteral("the back end has not answered on %1 after %2 s")
                 .arg(nameOf(screen))
                 .arg((now - backEndSinceMs_) / 1000));
    return true;
}

// The walk stops at a card wait when the cardholder has no card for it (see CardPresenter).
bool AppRoadAutopilot::presentCardWhenAsked() {
    const QString reason =
        cardholder_.answerCardWait(front(), alerts_.isEmpty() ? QString() : alerts_.constLast());
    if (reason.isEmpty())
        return false;
    fail(reason);
    return true;
}

// The screens between the plan's steps: the walk does what they ask, or waits on them.
bool AppRoadAutopilot::onTheWay(const QString& name, ViewController* screen) {
    const QStringList wanted = next_ < steps_.size() ? steps_.at(next_).screens : QStringList();
    if (name == QLatin1String("alert"))
        return answerAlert(screen);
    if (name == kCatalog && wanted.contains(kKeypad))
        return tapTab(screen, tx("GlobalTexts", "keyboard"));
    if (name == kKeypad && wanted.contains(kCatalog))
        return tapTab(screen, tx("GlobalTexts", "catalog"));
    if (name == QLatin1String("issuer") || name == QLatin1String("installments"))
        return pickInstallments(screen);
    // Back from the plans of a card row passed over: the next card row.
    if (name == QLatin1String("payment method") && !passedOver_.isEmpty())
        return pickPaymentRow(screen);
    // A card row with one plan only goes to the card reading without the plan picker.
    if (name == QLatin1String("card reading") && wantsWholePayment() &&
        !std::exchange(planSaid_, true))
        say(PlanChoice::onlyPlanTaken(institution_));
    if (name == QLatin1String("installment count"))
        return typeCount(screen);
    if (name == QLatin1String("signature"))
        return sign(screen);
    if (name == QLatin1String("card reading"))
        followReader(screen);
    // The splash, the card-reading screen and the screens waiting on the back end: wait.
    return false;
}

void AppRoadAutopilot::picture(const QString& name) {
    if (script_.screenshots.isEmpty())
        return;
    QString file = name;
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    saveWindowPicture(
        window_,
        QDir(script_.screenshots)
            .filePath(
                QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(file)));
}

QVariantMap AppRoadAutopilot::outcome() const {
    QVariantMap result = seen_;
    result.insert(QStringLiteral("road"),
                  script_.cart ? QStringLiteral("cart") : QStringLiteral("sale"));
    result.insert(QStringLiteral("screens"), screens_);
    result.insert(QStringLiteral("screenshots"), script_.screenshots);
    if (!alerts_.isEmpty())
        result.insert(QStringLiteral("alerts"), alerts_);
    const QVariantMap record = lastSaleRecord();
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void AppRoadAutopilot::fail(const QString& why) {
    if (finished_)
        return;
    finished_ = true;
    ticker_.stop();
    say(QStringLiteral("gives up: ") + why);
    if (visit_)
        picture(QStringLiteral("stuck ") + visitName_);
    QVariantMap result = outcome();
    result.insert(QStringLiteral("autopilot"), why);
    result.insert(QStringLiteral("stoppedAt"), visitName_);
    if (next_ < steps_.size())
        result.insert(QStringLiteral("nextStep"), steps_.at(next_).what);
    end(result, false);
}

void AppRoadAutopilot::finish() {
    finished_ = true;
    ticker_.stop();
    QVariantMap result = outcome();
    // The next sale starts from nothing: the keypad shows zero.
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    const QString keypad = seen_.value(QStringLiteral("keypadAfter")).toString();
    const bool zero = !keypad.isEmpty() && !keypad.contains(nonZero);
    if (!zero)
        result.insert(QStringLiteral("autopilot"),
                      QStringLiteral("the keypad shows \"%1\" after \"Nuevo cobro\"").arg(keypad));
    say(zero ? QStringLiteral("the keypad shows %1 again; the walk ends").arg(keypad)
             : result.value(QStringLiteral("autopilot")).toString());
    end(result, zero);
}

// The sale is with the back end by then: a receipt asked for and not sent fails the walk, saying
// why.
void AppRoadAutopilot::end(QVariantMap result, bool success) {
    finished_ = true;
    ticker_.stop();
    if (!receiptUnsent_.isEmpty()) {
        result.insert(QStringLiteral("receiptSent"), false);
        result.insert(QStringLiteral("reason"), receiptUnsent_);
        success = false;
    }
    const auto done = done_;
    deleteLater();
    done(result, success);
}

// ---------------------------------------------------------------- acts

bool AppRoadAutopilot::tapTab(ViewController* tabs, const QString& title) {
    return tapButton(tabs->view(), title);
}

bool AppRoadAutopilot::typeOnKeypad(ViewController* main, const QString& amount) {
    QWidget* keypad = viewOf(main);
    const QString digits = centDigits(amount);
    for (QChar digit : digits)
        if (!buttonIn(keypad, QString(digit)))
            return false;
    say(QStringLiteral("types %1 on the keypad").arg(digits));
    for (QChar digit : digits)
        buttonIn(keypad, QString(digit))->click();
    return true;
}

// Before a typed amount is confirmed with the button: the keypad's field shows that amount, else
// the walk stops there, naming both, and nothing is confirmed.
bool AppRoadAutopilot::keypadShows(ViewController* screen, const QString& amount,
                                   const QString& button) {
    auto* field = viewOf(screen)->findChild<QLineEdit*>(QStringLiteral("saleCostTotalField"));
    const QString unlike = AmountReadBack::notAsked(QStringLiteral("the keypad"),
                                                    field ? field->text() : QString(), amount);
    if (field && unlike.isEmpty())
        return true;
    fail(unlike + QStringLiteral("; \"%1\" is not tapped").arg(button));
    return false;
}

bool AppRoadAutopilot::typeDescription(ViewController* main, const QString& text) {
    auto* field = viewOf(main)->findChild<TextField*>(QStringLiteral("itemDescriptionField"));
    if (!field || !field->isVisible())
        return false;
    say(QStringLiteral("types the description \"%1\"").arg(text));
    field->becomeFirstResponder();
    field->insertText(text);
    pressReturn(field);
    return true;
}

// On the payment-method screen: the cash row, the institution asked for, or the first card row.
bool AppRoadAutopilot::pickPaymentRow(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("paymentMethodsTable"));
    if (!table)
        return false;
    const QStringList cash{QStringLiteral("Efectivo"), QStringLiteral("Cash")};
    const QStringList notCard = cash + QStringList{QStringLiteral("Link de pago")};
    for (const IndexPath& path : rowsOf(table)) {
        QWidget* cell = table->cellForRowAtIndexPath(path);
        auto* label = cell ? cell->findChild<QLabel*>(QStringLiteral("creditCardTitle")) : nullptr;
        const QString title = label ? label->text() : rowText(table, path);
        const bool pick =
            script_.cart || script_.pay == QLatin1String("cash") ? cash.contains(title)
            : script_.institution.isEmpty()
                ? !title.isEmpty() && !notCard.contains(title) && !passedOver_.contains(title)
                : title == script_.institution;
        if (pick) {
            institution_ = title;
            tapRow(table, path);
            return true;
        }
    }
    // Every card row passed over: none charges the amount asked in one payment.
    if (!passedOver_.isEmpty())
        fail(PlanChoice::noneChargesWhole(script_.amount, passedOver_));
    return false;
}

// A card sale with neither --institution nor --plan: its plan charges the amount asked whole.
bool AppRoadAutopilot::wantsWholePayment() const {
    return !script_.cart && script_.pay == QLatin1String("card") && script_.institution.isEmpty() &&
           script_.plan == 0 && AmountReadBack::asked(script_.amount).has_value();
}

// The issuer list, the plan picker, the plain list and the choice after the read: the row
// naming the count asked for ("3 pagos", "6 cuotas"), else the first row.
bool AppRoadAutopilot::pickInstallments(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("tableView"));
    if (!table)
        return false;
    const QRegularExpression asked(
        QStringLiteral("^%1 (pago|pagos|cuota|cuotas)\\b").arg(std::max(1, script_.plan)));
    const std::optional<DecimalNumber> whole =
        wantsWholePayment() ? AmountReadBack::asked(script_.amount) : std::nullopt;
    std::optional<IndexPath> first;
    for (const IndexPath& path : rowsOf(table)) {
        const QString text = rowText(table, path);
        if (text.isEmpty())
            continue;
        if (!first)
            first = path;
        if (whole && AmountReadBack::onePaymentOf(text, *whole)) {
            if (!std::exchange(planSaid_, true))
                say(PlanChoice::wholePaymentTaken(text, institution_));
            table->tapRowAtIndexPath(path);
            return true;
        }
        if (!whole && script_.plan > 0 && asked.match(text).hasMatch()) {
            tapRow(table, path);
            return true;
        }
    }
    if (!first)
        return false;
    // None of this card row's plans charges the amount whole: back to the payment methods.
    if (whole) {
        passedOver_ << institution_;
        say(PlanChoice::passedOver(institution_, script_.amount));
        return tapBarButton(screen, QStringLiteral("cancelButton")) ||
               tapBarButton(screen, QStringLiteral("backButton"));
    }
    tapRow(table, *first);
    return true;
}

bool AppRoadAutopilot::typeCount(ViewController* screen) {
    auto* field = screen->view()->findChild<TextField*>(QStringLiteral("textField"));
    if (!field)
        return false;
    const QString count = QString::number(std::max(1, script_.plan));
    say(QStringLiteral("types the count %1").arg(count));
    field->becomeFirstResponder();
    field->insertText(count);
    return tapButton(screen->view(), QStringLiteral("continueButton"));
}

// A wavy stroke across the pad, one sample every 12 ms; on the next look, "Continuar" once.
bool AppRoadAutopilot::sign(ViewController* screen) {
    // The pad of the signature screen, or of the tip-and-signature screen.
    QWidget* pad = nullptr;
    for (const char* name : {"signatureContainerView", "signatureView"})
        if (auto* view = screen->view()->findChild<QWidget*>(QString::fromLatin1(name));
            view && view->isVisible())
            pad = view;
    if (!pad)
        return false;
    // Signed and sent once: the screen moves on by itself.
    if (signatureSent_)
        return false;
    if (seen_.value(QStringLiteral("signed")).toBool()) {
        picture(QStringLiteral("signature signed"));
        signatureSent_ = tapButton(screen->view(), QStringLiteral("continueButton"));
        return signatureSent_;
    }
    say(QStringLiteral("signs on the pad"));
    drawSignature(pad);
    seen_.insert(QStringLiteral("signed"), true);
    return true;
}

bool AppRoadAutopilot::fillReceipt(ViewController* screen) {
    auto* email = screen->view()->findChild<TextField*>(QStringLiteral("emailAddress"));
    auto* name = screen->view()->findChild<TextField*>(QStringLiteral("firstName"));
    if (!email)
        return false;
    if (name && name->isVisible() && name->text().trimmed().isEmpty()) {
        say(QStringLiteral("types the buyer's name %1").arg(kBuyerName));
        name->becomeFirstResponder();
        name->insertText(kBuyerName);
    }
    say(QStringLiteral("types the receipt address %1").arg(script_.receipt));
    email->becomeFirstResponder();
    email->setText(QString());
    email->insertText(script_.receipt);
    return true;
}

namespace {

// Drawn in full: shown, and neither it nor a view around it on the screen is faded or fading.
bool fullyShown(const QWidget* widget, const QWidget* screen) {
    if (!widget || !widget->isVisible())
        return false;
    for (const QWidget* view = widget; view; view = view->parentWidget()) {
        if (View::alpha(view) < 1 || View::targetAlpha(view) < 1)
            return false;
        if (view == screen)
            break;
    }
    return true;
}

} // namespace

// The card-reading screen tells how the read goes (reader found, card in, approved): a picture
// of each message it shows, once the message and its overlay have faded in.
void AppRoadAutopilot::followReader(ViewController* screen) {
    QStringList shown;
    for (const char* name : {"userMessage", "overlayCaption"}) {
        auto* label = screen->view()->findChild<QLabel*>(QString::fromLatin1(name));
        if (fullyShown(label, screen->view()) && !label->text().trimmed().isEmpty())
            shown << plain(label->text()).simplified();
    }
    // Nothing readable while a message or the overlay fades.
    const QString message =
        shown.isEmpty() ? QString() : shown.join(QLatin1String(" | ")) + QLatin1Char('.');
    const qint64 now = clock_.elapsed();
    if (message != readerShowing_) {
        readerShowing_ = message;
        readerShowingSinceMs_ = now;
        return;
    }
    // Pictured once the message and its overlay have settled; the first message is in the
    // screen's own picture.
    if (message.isEmpty() || message == readerMessage_ || now - readerShowingSinceMs_ < kSettleMs)
        return;
    say(QStringLiteral("the card-reading screen shows \"%1\"").arg(message.chopped(1)));
    if (!readerMessage_.isEmpty())
        picture(QStringLiteral("card reading"));
    readerMessage_ = message;
}

// An address the form refuses is not sent: the form says so at once, nothing else comes and the
// walk ends there.
bool AppRoadAutopilot::sendReceipt(ViewController* screen) {
    receiptSentAtMs_ = QDateTime::currentMSecsSinceEpoch();
    if (!tapBarButton(screen, tx("GlobalTexts", "send")))
        return false;
    receiptUnsent_ = receiptAddressRefusal(screen, script_.receipt);
    if (!receiptUnsent_.isEmpty()) {
        say(receiptUnsent_);
        end(outcome(), false);
    }
    return true;
}

bool AppRoadAutopilot::readResult(ViewController* screen) {
    QWidget* view = screen->view();
    seen_.insert(QStringLiteral("collected"), labelText(view, "paymentAmount"));
    auto* sent = view->findChild<QLabel*>(QStringLiteral("receiptSent"));
    seen_.insert(QStringLiteral("receiptSent"), sent && sent->isVisible());
    // The form goes on to this screen whatever the back end answered it.
    if (!script_.receipt.isEmpty() && !(sent && sent->isVisible())) {
        receiptUnsent_ = receiptNotSentReason(receiptSentAtMs_);
        say(QStringLiteral("the receipt was not sent: ") + receiptUnsent_);
    }
    return tapButton(view, tx("PaymentDone", "newPayment")) ||
           tapButton(view, QStringLiteral("continueButton"));
}

// The cart's row of the line checked, in edit mode: the cart may have left it since the mode
// was turned on (an editor's return ends it a while after the editor opened).
bool AppRoadAutopilot::checkRow(ViewController* cart, const QString& text) {
    if (!editModeOn(cart))
        return false;
    auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
    const std::optional<IndexPath> row = table ? rowShowing(table, text) : std::nullopt;
    if (!row)
        return false;
    tapRow(table, *row);
    const QLabel* box = checkBoxOf(table, *row);
    if (!box || box->text().isEmpty()) {
        fail(QStringLiteral("the row of %1 shows no check after its tap").arg(text));
        return false;
    }
    return true;
}

// The typed-in line's editor: its amount cleared and the new one typed on its digit keys.
bool AppRoadAutopilot::editTypedInLine(ViewController* editor) {
    QWidget* view = editor->view();
    const QString digits = centDigits(kTypedInNewAmount);
    for (QChar digit : digits)
        if (!buttonIn(view, QString(digit)))
            return false;
    if (!tapButton(view, QStringLiteral("C")))
        for (int i = 0; i < 12 && buttonIn(view, QStringLiteral("eraseButton")); ++i)
            buttonIn(view, QStringLiteral("eraseButton"))->click();
    say(QStringLiteral("types %1").arg(digits));
    for (QChar digit : digits)
        buttonIn(view, QString(digit))->click();
    return true;
}

// A person reads the message and answers with the last button (the cancel-style one).
bool AppRoadAutopilot::answerAlert(ViewController* screen) {
    const QString message = CardPresenter::alertMessage(screen);
    QString button;
    if (auto* alert = qobject_cast<SystemAlert*>(screen)) {
        if (!alert->actions().isEmpty())
            button = alert->actions().constLast()->title();
    } else if (auto* alert = qobject_cast<AlertController*>(screen)) {
        if (!alert->actions().isEmpty())
            button = alert->actions().constLast()->title();
    }
    if (++alertsSeen_[message] == 1) {
        say(QStringLiteral("alert: ") + message);
        alerts_.append(message);
    } else if (alertsSeen_[message] > 3) {
        fail(QStringLiteral("the alert \"%1\" keeps coming back").arg(message));
        return false;
    }
    if (button.isEmpty())
        return false;
    say(QStringLiteral("answers \"%1\"").arg(button));
    if (auto* alert = qobject_cast<SystemAlert*>(screen))
        return alert->tapButtonWithTitle(button);
    return qobject_cast<AlertController*>(screen)->tapActionWithTitle(button);
}
