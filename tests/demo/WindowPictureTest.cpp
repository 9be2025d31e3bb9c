#include "WindowPicture.h"

#include "model/Buyers.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/core/Clock.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "shop/PurchaseRecord.h"
#include "shop/payment/BuyReaderEnterCVVController.h"
#include "shop/payment/BuyReaderWalletCell.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/payment/BuyReaderWithWalletController.h"
#include "support/ClockTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

ViewController* screenOf(const QColor& colour) {
    auto* screen = new ViewController();
    View::setBackgroundColor(screen->view(), colour);
    return screen;
}

// A screen presented over the window is pictured where it stands on the phone: over the whole
// window, corner to corner, not shifted by the frame a desktop would draw around it.
// A full-screen presentation is a framed dialog on a desktop: the frame's margin must not shift
// the screen in the picture.
class WindowPicture : public ::testing::TestWithParam<ViewController::ModalPresentationStyle> {};

TEST_P(WindowPicture, AScreenPresentedOverTheWindowCoversItCornerToCorner) {
    Window window;
    window.setRootViewController(screenOf(Qt::red));
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    ViewController* shown = screenOf(Qt::blue);
    shown->setModalPresentationStyle(GetParam());
    window.rootViewController()->presentViewController(shown, false);
    runEventLoopTurn();

    QTemporaryDir folder;
    const QString file = saveWindowPicture(&window, QDir(folder.path()).filePath("shown.png"));
    ASSERT_FALSE(file.isEmpty());
    const QImage picture(file);
    ASSERT_EQ(picture.size(), QSize(375, 667));
    for (const QPoint corner : {QPoint(0, 0), QPoint(374, 0), QPoint(0, 666), QPoint(374, 666)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::blue)) << corner.x() << ',' << corner.y();

    window.rootViewController()->dismissViewControllerAnimated(false);
    runEventLoopTurn();
}

INSTANTIATE_TEST_SUITE_P(Styles, WindowPicture,
                         ::testing::Values(ViewController::ModalPresentationStyle::FullScreen,
                                           ViewController::ModalPresentationStyle::OverFullScreen));

// What is typed into a screen's fields, by the fields' names.
using Typed = std::map<QString, QString>;

// The screen made, presented over a window of its own, a phone's, on a manual clock; dismissed
// when this goes.
struct PresentedScreen {
    explicit PresentedScreen(const std::function<ViewController*()>& make) {
        window.setRootViewController(new ViewController());
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
        screen = make();
        window.rootViewController()->presentViewController(screen, false);
        settleClock(clock.clock(), 5);
    }
    ~PresentedScreen() {
        window.rootViewController()->dismissViewControllerAnimated(false);
        settleClock(clock.clock(), 5);
    }
    PresentedScreen(const PresentedScreen&) = delete;
    PresentedScreen& operator=(const PresentedScreen&) = delete;

    ScopedManualClock clock;
    QTemporaryDir folder;
    Window window;
    ViewController* screen = nullptr;
};

// A screen the demo pictures with what it typed: the screen, presented over a window of its own,
// gets the texts typed into its fields, as a person types them, and is pictured as the demo
// pictures it; then the fields hold what they held before.
class TypedScreenPicture {
public:
    using Make = std::function<ViewController*()>;
    using Save = std::function<QString(Window*, ViewController*, const QString&)>;

    static QImage of(const Make& make, const Save& save, const Typed& typed) {
        PresentedScreen presented(make);
        ScopedManualClock& clock = presented.clock;
        Window& window = presented.window;
        ViewController* screen = presented.screen;
        for (const auto& [name, text] : typed) {
            auto* field = screen->view()->findChild<TextField*>(name);
            EXPECT_TRUE(field) << name.toStdString();
            if (field)
                for (const QChar c : text)
                    field->insertText(QString(c));
        }
        // No text cursor, which blinks, in the picture.
        FirstResponder::resign();
        settleClock(clock.clock(), 5);
        std::map<QString, QString> shown;
        for (const TextField* field : screen->view()->findChildren<TextField*>())
            shown[field->objectName()] = field->text() + u'|' + field->placeholderText();
        const QString file =
            save(&window, screen, QDir(presented.folder.path()).filePath("typed.png"));
        EXPECT_FALSE(file.isEmpty());
        for (const TextField* field : screen->view()->findChildren<TextField*>())
            EXPECT_EQ(shown[field->objectName()], field->text() + u'|' + field->placeholderText())
                << field->objectName().toStdString() << " is not as it was";
        EXPECT_EQ(permissionBits(file), 0600u);
        return QImage(file);
    }
};

// The demo's pictures of the forms it fills in hold no whole card or account number, nor the
// card's expiry or holder's name: a picture is the same whatever the number's hidden digits, the
// expiry and the name, and tells the numbers' last four digits apart (the fields are in it).
struct FormCase {
    const char* name;
    TypedScreenPicture::Make make;
    TypedScreenPicture::Save save;
    Typed typed, sameWhenMasked, otherLastFour;
};

void PrintTo(const FormCase& form, std::ostream* out) {
    *out << form.name;
}

class MaskedForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(MaskedForm, ShowsTheNumbersAsTheLogsDo) {
    const FormCase& form = GetParam();
    const QImage picture = TypedScreenPicture::of(form.make, form.save, form.typed);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(TypedScreenPicture::of(form.make, form.save, form.sameWhenMasked) == picture)
        << "the picture shows what the logs mask";
    EXPECT_FALSE(TypedScreenPicture::of(form.make, form.save, form.otherLastFour) == picture)
        << "the fields are not in the picture";
}

INSTANTIATE_TEST_SUITE_P(
    DemoForms, MaskedForm,
    ::testing::Values(
        // The shop's card form, pictured with the window as the demo's shop pictures it.
        FormCase{"ShopCard",
                 [] {
                     auto* card = new BuyReaderWithCardController();
                     card->setPurchase(std::make_shared<PurchaseRecord>());
                     return new NavigationController(card);
                 },
                 [](Window* window, ViewController*, const QString& file) {
                     return saveWindowPicture(window, file);
                 },
                 {{"cardNumber", "5105105105105100"},
                  {"expirationDate", "1230"},
                  {"nameOnCard", "ANA PEREZ"}},
                 {{"cardNumber", "5105109876505100"},
                  {"expirationDate", "0331"},
                  {"nameOnCard", "JUAN GOMEZ"}},
                 {{"cardNumber", "5105105105105118"},
                  {"expirationDate", "1230"},
                  {"nameOnCard", "ANA PEREZ"}}},
        // The bank account's link screen, pictured alone as the demo's bank-link pictures it.
        FormCase{"BankLink",
                 [] { return new TVLinkCBUViewController(); },
                 [](Window*, ViewController* link, const QString& file) {
                     return saveWidgetPicture(link->view(), file);
                 },
                 {{"textField", "2850590940090418135201"}},
                 {{"textField", "0170099220000067805201"}},
                 {{"textField", "2850590940090418135202"}}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// A screen that shows the cardholder's data outside the card's own fields: made, filled in as a
// person fills it (when it asks for that), pictured as the demo pictures it.
struct HolderCase {
    const char* name;
    std::function<ViewController*()> make;
    Typed typed;
    // How the demo pictures it: the window, or the topmost screen's container alone.
    bool wholeWindow;
    // The cardholder's data it shows, as it shows them.
    QStringList values;
};

void PrintTo(const HolderCase& screen, std::ostream* out) {
    *out << screen.name;
}

// A card sale of 300.00 read from ANA PEREZ's card, document 30123456.
std::shared_ptr<Sale> cardholdersSale() {
    auto card = std::make_shared<CreditCard>();
    card->setName(QStringLiteral("ANA PEREZ"));
    card->setIdNumber(QStringLiteral("30123456"));
    auto sale = Sale::init();
    sale->setSaleId(QStringLiteral("5006"));
    sale->setSubtotal(Amount::initWithDouble(300));
    sale->setCreditCard(card);
    sale->setPaidWithCreditCard(true);
    return sale;
}

// Whether the text shows the value, whatever its case, spacing and punctuation ("Ana Perez" for
// "ANA PEREZ", "30.123.456" for "30123456").
bool showsValue(const QString& text, const QString& value) {
    auto bare = [](QString shown) {
        shown.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
        return shown.toCaseFolded();
    };
    return !value.isEmpty() && bare(text).contains(bare(value));
}

// The texts of the window's widgets and of what is presented over it, shown or not, each named by
// its widget: labels, fields (and their hints) and buttons.
QStringList textsOf(Window* window) {
    QList<QWidget*> tops{window->widget()};
    for (ViewController* presented : window->presentedViewControllers())
        if (QWidget* container = window->presentationContainer(presented))
            tops << container;
    QStringList texts;
    for (QWidget* top : tops)
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            const QString name = widget->objectName() + QStringLiteral(": ");
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << name + label->text();
            else if (auto* field = qobject_cast<QLineEdit*>(widget))
                texts << name + field->text() << name + field->placeholderText();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << name + button->text();
        }
    return texts;
}

// The texts that show any of the values.
QStringList showing(const QStringList& texts, const QStringList& values) {
    QStringList found;
    for (const QString& text : texts)
        for (const QString& value : values)
            if (showsValue(text, value))
                found << text;
    return found;
}

// Reads the window's texts each time one of its widgets is painted: while the picture is taken.
class TextsWhilePainted : public QObject {
public:
    TextsWhilePainted(Window* window, QStringList values)
        : window_(window)
        , values_(std::move(values)) {
        qApp->installEventFilter(this);
    }
    ~TextsWhilePainted() override { qApp->removeEventFilter(this); }

    int paints = 0;
    QStringList leaked; // texts that showed a value while painted

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++paints;
            for (const QString& text : showing(textsOf(window_), values_))
                if (!leaked.contains(text))
                    leaked << text;
        }
        return false;
    }

private:
    Window* window_;
    QStringList values_;
};

class HolderDataPicture : public ::testing::TestWithParam<HolderCase> {
protected:
    void SetUp() override {
        // The receipt form has its countries and no tutorial: it asks the back end for nothing.
        countries_ = Buyers::instance().countriesListCache();
        Buyers::instance().setCountriesListCache(
            {QVariantMap{{"countryId", 1}, {"countryCode", "AR"}, {"countryName", "Argentina"}}});
        tutorialDone_ = AccountSettings::instance().tutorialAmount();
        AccountSettings::instance().setTutorialAmount(true);
    }
    void TearDown() override {
        Buyers::instance().setCountriesListCache(countries_);
        AccountSettings::instance().setTutorialAmount(tutorialDone_);
    }

private:
    QVariantList countries_;
    bool tutorialDone_ = false;
};

// While the picture is taken, no widget of the window shows the cardholder's name or document
// nor a wallet card's expiry (labels as well as fields); once it is taken, the screen shows them
// again.
TEST_P(HolderDataPicture, ShowsNoneOfThemWhileItIsTaken) {
    const HolderCase& screenCase = GetParam();
    PresentedScreen shown(screenCase.make);
    ScopedManualClock& clock = shown.clock;
    Window& window = shown.window;
    ViewController* screen = shown.screen;
    for (const auto& [name, text] : screenCase.typed) {
        auto* field = window.topViewController()->view()->findChild<TextField*>(name);
        ASSERT_TRUE(field) << name.toStdString();
        for (const QChar c : text)
            field->insertText(QString(c));
    }
    FirstResponder::resign();
    settleClock(clock.clock(), 5);
    const QStringList before = showing(textsOf(&window), screenCase.values);
    for (const QString& value : screenCase.values)
        EXPECT_TRUE(showing(before, {value}).size() > 0)
            << "the screen does not show " << value.toStdString();

    QString file;
    {
        TextsWhilePainted watch(&window, screenCase.values);
        const QString path = QDir(shown.folder.path()).filePath("holder.png");
        file = screenCase.wholeWindow
                   ? saveWindowPicture(&window, path)
                   : saveWidgetPicture(window.presentationContainer(screen), path, &window);
        EXPECT_GT(watch.paints, 0) << "nothing was painted for the picture";
        EXPECT_EQ(watch.leaked, QStringList()) << watch.leaked.join(", ").toStdString();
    }
    EXPECT_FALSE(file.isEmpty());
    EXPECT_EQ(showing(textsOf(&window), screenCase.values), before);
}

INSTANTIATE_TEST_SUITE_P(
    DemoScreens, HolderDataPicture,
    ::testing::Values(
        // The signature pad, pictured alone as a charge pictures it.
        HolderCase{
            "SignaturePad",
            [] { return SignatureViewController::instanceWithSale(cardholdersSale(), nullptr); },
            {},
            false,
            {"ANA PEREZ"}},
        // The tip-and-signature screen.
        HolderCase{"TipAndSignature",
                   [] {
                       auto* sign = Storyboard::instantiate(SignatureReceiptScreens::sign);
                       dynamic_cast<SaleReceiver*>(sign)->setSale(cardholdersSale());
                       return sign;
                   },
                   {},
                   true,
                   {"ANA PEREZ"}},
        // The receipt form, which takes the buyer's name and document from the card.
        HolderCase{"ReceiptForm",
                   [] {
                       auto* form = Storyboard::instantiate(SignatureReceiptScreens::receiptData);
                       dynamic_cast<SaleReceiver*>(form)->setSale(cardholdersSale());
                       return new NavigationController(form);
                   },
                   {},
                   true,
                   {"ANA PEREZ", "30123456"}},
        // The shop's card form: the holder's name and document as typed.
        HolderCase{"ShopCard",
                   [] {
                       auto* card = new BuyReaderWithCardController();
                       card->setPurchase(std::make_shared<PurchaseRecord>());
                       return new NavigationController(card);
                   },
                   {{"nameOnCard", "ANA PEREZ"}, {"personalId", "30123456"}},
                   true,
                   {"ANA PEREZ", "30123456"}},
        // The wallet's cards, each with its expiry.
        HolderCase{"Wallet",
                   [] {
                       auto* wallet = new BuyReaderWithWalletController();
                       wallet->setPurchase(std::make_shared<PurchaseRecord>());
                       // The cards as the back end lists them, before the screen asks for them.
                       wallet->loadViewIfNeeded();
                       wallet->apiDidFinishDownloadingWithDictionary(
                           0, QVariantMap{
                                  {"status", "OK"},
                                  {"payments", QVariantList{QVariantMap{{"cc", "450995******3704"},
                                                                        {"issuer", "Visa"},
                                                                        {"expire", "122026"},
                                                                        {"uid", "w-1"}},
                                                            QVariantMap{{"cc", "510510******5100"},
                                                                        {"issuer", "Mastercard"},
                                                                        {"expire", "032028"},
                                                                        {"uid", "w-2"}}}}});
                       return new NavigationController(wallet);
                   },
                   {},
                   true,
                   {BuyReaderWalletCell::expirationText("122026"),
                    BuyReaderWalletCell::expirationText("032028")}}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

// A wallet card as the back end lists it, asking for its security code.
struct WalletCard {
    const char* number;
    const char* expiry;
};

// The wallet of the cards, the first one taken: the security-code sheet over the wallet, which
// shows dimmed through it, pictured with the window as the demo's shop pictures it.
QImage walletUnderTheCodeSheet(const std::vector<WalletCard>& cards) {
    QPointer<BuyReaderWithWalletController> wallet;
    PresentedScreen shown([&]() -> ViewController* {
        // The shop's own screen, with its way on to the security code.
        ViewController* screen = Storyboard::instantiate(
            QStringLiteral("BuyReader"), QStringLiteral("BuyReaderWithWalletController"));
        wallet = qobject_cast<BuyReaderWithWalletController*>(screen);
        EXPECT_NE(wallet, nullptr) << "no wallet screen";
        if (!wallet)
            return screen;
        wallet->setPurchase(std::make_shared<PurchaseRecord>());
        wallet->loadViewIfNeeded();
        QVariantList listed;
        for (const WalletCard& card : cards)
            listed << QVariantMap{{"cc", card.number},
                                  {"issuer", "Visa"},
                                  {"expire", card.expiry},
                                  {"uid", QStringLiteral("w-%1").arg(listed.size())},
                                  {"cvvRequired", true}};
        wallet->apiDidFinishDownloadingWithDictionary(
            0, QVariantMap{{"status", "OK"}, {"payments", listed}});
        return new NavigationController(wallet);
    });
    if (!wallet)
        return QImage();
    wallet->view()->findChild<QPushButton*>("continueButton")->click();
    settleClock(shown.clock.clock(), 5);
    EXPECT_TRUE(qobject_cast<BuyReaderEnterCVVController*>(shown.window.topViewController()))
        << "no security-code sheet";
    // No text cursor, which blinks, in the picture.
    FirstResponder::resign();
    settleClock(shown.clock.clock(), 5);
    const QString file =
        saveWindowPicture(&shown.window, QDir(shown.folder.path()).filePath("wallet.png"));
    EXPECT_FALSE(file.isEmpty());
    return QImage(file);
}

// The wallet dimmed under the security-code sheet shows no card's expiry either: the picture is
// the same whatever the expiries, and tells the cards' last four digits apart (the wallet shows
// through the sheet).
TEST(WalletPicture, ShowsNoExpiryThroughTheSecurityCodeSheet) {
    const QImage picture =
        walletUnderTheCodeSheet({{"450995******3704", "122026"}, {"510510******5100", "032028"}});
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(walletUnderTheCodeSheet(
                    {{"450995******3704", "052027"}, {"510510******5100", "082028"}}) == picture)
        << "an expiry shows through the sheet";
    EXPECT_FALSE(walletUnderTheCodeSheet(
                     {{"450995******3704", "122026"}, {"510510******5118", "032028"}}) == picture)
        << "the wallet is not in the picture";
}

} // namespace
