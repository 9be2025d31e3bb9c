/*
 * Shows the finished sale and ends its flow. loadView builds a centred column (the merchant
 * picture, the amount, a thanks label, the receipt note with its underline, a hidden account
 * underline and the new-sale button); viewDidLoad fills it from the sale, taking the flow's
 * working sale when none was set; viewWillAppear sets the texts and makes the controller the
 * session timer's delegate, which the destructor undoes. The new-sale button runs newPayment,
 * which cleans the sale once and hands the copy kept by setSale up the presenting chain, or
 * returns to the sale-entry screen. The print item fetches the receipt under the sale's session,
 * and the API callbacks check it on a worker before printing or showing an error.
 */
#include "payment/flow/PaymentDoneController.h"

#include "api/APIController.h"
#include "model/Sale.h"
#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/Worker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "texts/Language.h"
#include "ui_kit/Markup.h"
#include "ui_kit/TutorialHint.h"
#include "ui_kit/UIKitSupport.h"

#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Looks a screen text up by section and key. Some keys are built from opType_: "title" plus "Sale"
// gives "titleSale".
QString doneText(const QString& section, const QString& key) {
    return UIKitSupport::text(section, key);
}

// True only for a SendReceiptListController or a subclass of it. A null screen gives false,
// because qobject_cast of a null pointer yields null.
bool isReceiptList(const ViewController* screen) {
    return qobject_cast<const SendReceiptListController*>(screen) != nullptr;
}

// The older signature screen, told by its class name.
bool isLegacySignature(const ViewController* screen) {
    // Only the part after the last "::" is compared, so a namespaced SignController also matches.
    // A null screen gives false before the class name is read.
    return screen && QString::fromLatin1(screen->metaObject()->className())
                             .section(QStringLiteral("::"), -1) == QLatin1String("SignController");
}

} // namespace

// Keeps the session in question when the controller is made. printReceipt prints under this
// session whenever a flow-end delegate is set.
PaymentDoneController::PaymentDoneController(QObject* parent)
    : ViewController(parent)
    , session_(Session::inQuestion()) {}

PaymentDoneController::~PaymentDoneController() {
    // Takes the controller off the session timer, which viewWillAppear made it the delegate of on
    // each appearance.
    SessionTimer::instance().removeDelegate(this);
}

void PaymentDoneController::setSale(std::shared_ptr<Sale> sale) {
    sale_ = std::move(sale);
    // The copy is taken from the sale as it is now. newPayment's cleanSale on sale_ then leaves
    // untouched the sale that dismissAllParentViews hands back and the id that printReceipt sends.
    // A null sale gives a null copy.
    uncleanedSale_ = sale_ ? Sale::initWithSale(*sale_) : nullptr;
}

QWidget* PaymentDoneController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("PaymentDoneController"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(32, 76, 32, 52);
    column->setSpacing(14);

    // Together with the stretch added after the button, this splits the spare height evenly, so
    // the content stays centred between the margins.
    column->addStretch(1);
    auto* pictureRow = new QHBoxLayout();
    pictureBorder_ = new QWidget(root);
    pictureBorder_->setObjectName(QStringLiteral("pictureBorder"));
    // The 80 px picture sits 8 px inside this 96 px square on every side (96 − 2 × 8 = 80).
    pictureBorder_->setFixedSize(96, 96);
    userPicture_ = new ImageView(pictureBorder_);
    userPicture_->setObjectName(QStringLiteral("userPicture"));
    userPicture_->setGeometry(8, 8, 80, 80);
    userPicture_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    // The loading overlay lies over the picture. viewDidLoad hides it, and so does each download
    // callback.
    loading_ = new QWidget(pictureBorder_);
    loading_->setObjectName(QStringLiteral("loading"));
    pictureRow->addStretch(1);
    pictureRow->addWidget(pictureBorder_);
    pictureRow->addStretch(1);
    column->addLayout(pictureRow);

    paymentAmount_ = new QLabel(root);
    paymentAmount_->setObjectName(QStringLiteral("paymentAmount"));
    paymentAmount_->setAlignment(Qt::AlignCenter);
    paymentAmount_->setWordWrap(true);
    // Rich text is needed because viewDidLoad sets styled HTML inside a centred div.
    paymentAmount_->setTextFormat(Qt::RichText);
    column->addWidget(paymentAmount_);

    thanksLabel_ = new QLabel(root);
    thanksLabel_->setObjectName(QStringLiteral("thanksLabel"));
    thanksLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(thanksLabel_);

    // The receipt note's distance from the amount: set at load, after the screen's height.
    receiptTop_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The spacer starts at zero height. viewDidLoad sizes it from the screen height and then
    // re-lays the column.
    column->addSpacerItem(receiptTop_);
    receiptSent_ = new QLabel(root);
    receiptSent_->setObjectName(QStringLiteral("receiptSent"));
    receiptSent_->setAlignment(Qt::AlignCenter);
    receiptSent_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 13));
    column->addWidget(receiptSent_);
    sendReceiptUnderline_ = new QWidget(root);
    sendReceiptUnderline_->setObjectName(QStringLiteral("sendReceiptUnderline"));
    // This 2 px underline under the receipt note is shown only when the sale reports its receipt
    // as sent.
    sendReceiptUnderline_->setFixedHeight(2);
    column->addWidget(sendReceiptUnderline_);

    // No print button between the receipt note and the new-sale button (printing is on the
    // bar): the screen's contents stay together, centred, rather than around an empty band.
    column->addSpacing(24);
    // The account strip has no text of its own: its underline alone would frame an empty band.
    accountUnderline_ = new QWidget(root);
    accountUnderline_->setObjectName(QStringLiteral("accountUnderline"));
    accountUnderline_->setFixedHeight(1);
    accountUnderline_->hide();
    column->addWidget(accountUnderline_);

    continueButton_ = new QPushButton(root);
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    continueButton_->setFixedHeight(52);
    column->addWidget(continueButton_);
    column->addStretch(1);
    // Every click goes to newPayment. Its handedBack_ guard turns a second tap into a no-op.
    connect(continueButton_, &QPushButton::clicked, this, [this] { newPayment(); });
    return root;
}

void PaymentDoneController::viewDidLoad() {
    ViewController::viewDidLoad();
    sendReceiptUnderline_->hide();
    thanksLabel_->hide();
    pictureBorder_->setStyleSheet(QStringLiteral("#pictureBorder { border: 0; }"));

    // The bar item's action can outlive the controller. The QPointer turns a tap after destruction
    // into nothing.
    QPointer<PaymentDoneController> self(this);
    BarButtonItem print;
    print.objectName = QStringLiteral("printItem");
    print.icon =
        QIcon(QPixmap::fromImage(UIKitSupport::bundleImage(QStringLiteral("btn_print.png"))));
    print.action = [self] {
        if (self)
            self->printReceipt();
    };
    navigationItem()->setRightBarButtonItem(print);
    // The screen's own bar: the finished sale has no way back.
    navigationItem()->setHidesBackButton(true);

    // When no sale was set beforehand, the flow's working sale is taken. The lines below read
    // sale_ directly.
    if (!sale_)
        setSale(FlowSale::workingSaleFor(this));
    // opType_ completes the text keys used here and in viewWillAppear, for example "amountSale"
    // and "titleSale".
    opType_ = QStringLiteral("Sale");

    // The total is shown unless the sale carries a real amount as a string. In that case the
    // amount is rebuilt from its numeric value: "12.50" goes through amountOf(12.5).
    AmountPtr shown = sale_->total();
    if (!sale_->realAmount().isEmpty())
        shown = sale_->amountOf(sale_->realAmount().toDouble());
    const QColor theme = UIKitSupport::mainColor();
    const QFont amountFont = Fonts::named(QStringLiteral("HelveticaNeue"), 28);
    paymentAmount_->setFont(amountFont);
    // Every "%@" in this text is then replaced by the formatted amount.
    QString text = doneText(QStringLiteral("PaymentDone"), QStringLiteral("amount") + opType_);
    // The amount's symbol never stands alone at a line's end: the space inside it does not break.
    QString amount = shown->getAmount();
    amount.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    text.replace(QStringLiteral("%@"), amount);
    // The text is styled in the 28 pt font and the theme colour, then wrapped in a centred div.
    paymentAmount_->setText(QStringLiteral("<div align=\"center\">%1</div>")
                                .arg(Markup::styledRichText(text, amountFont, theme)));

    // The receipt note and its underline follow the sale's receiptSent flag together, both shown
    // or both hidden.
    const bool sent = sale_->receiptSent();
    sendReceiptUnderline_->setVisible(sent);
    View::setBackgroundColor(sendReceiptUnderline_, theme);
    receiptSent_->setVisible(sent);

    userPicture_->setImage(
        UIKitSupport::tinted(UIKitSupport::bundleImage(QStringLiteral("page1.png")), theme));
    loading_->hide();

    // The gap between the amount and the receipt note is an eighth of the screen's height (the
    // column's spacing included).
    const int receiptTop = qRound(Device::current().screenSize().height() * 0.125);
    // Example: an 800 px tall screen gives 100. The spacer gets 100 − 14 = 86, so the column's
    // spacing plus the spacer add up to 100. qMax keeps the height from going negative when the
    // spacing exceeds the target.
    receiptTop_->changeSize(0, qMax(0, receiptTop - view()->layout()->spacing()),
                            QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer's new size is not applied by itself. Invalidating and activating the layout places
    // the widgets now, before tutorialStart reads continueButton_'s y.
    view()->layout()->invalidate();
    view()->layout()->activate();
    // When the tutorialAmount setting is set, no hint is shown and the step stays 0. Otherwise the
    // hint is started here (step 1), and only then are the settings updated.
    if (AccountSettings::instance().tutorialAmount()) {
        tutorialStep_ = 0;
    } else {
        tutorialStart();
        AccountSettings::instance().tutorialSettingsUpdateAmount(true, false, false, false, false,
                                                                 false, false);
    }

    // The screen background is a near-white grey. The button is filled with the theme colour and
    // has light text.
    View::setBackgroundColor(view(), QColor(250, 250, 250));
    continueButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    continueButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: rgba(247,247,247,255); border: 0; }")
            .arg(theme.name()));
    View::setBackgroundColor(accountUnderline_, theme);
}

void PaymentDoneController::tutorialStart() {
    // The hint points down at the new-sale button from 10 px above its top and 30 px from the left
    // edge. That y is only valid once viewDidLoad has activated the layout.
    tutorialHint_ = TutorialHint::initHint(
        TutorialHint::ArrowDown,
        doneText(QStringLiteral("Tutorial"), QStringLiteral("tutorialDoneText")),
        QPoint(30, continueButton_->y() - 10), view(), {continueButton_.data()});
    // Step 1 tells newPayment that there is a hint to hide.
    tutorialStep_ = 1;
}

void PaymentDoneController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The title key is "title" + opType_. The controller's own title copies the one now on the
    // navigation item.
    navigationItem()->setTitle(
        doneText(QStringLiteral("PaymentDone"), QStringLiteral("title") + opType_));
    setTitle(navigationItem()->title());
    thanksLabel_->setText(doneText(QStringLiteral("PaymentDone"), QStringLiteral("thanks")));
    continueButton_->setText(doneText(QStringLiteral("PaymentDone"), QStringLiteral("newPayment")));
    receiptSent_->setText(doneText(QStringLiteral("PaymentDone"), QStringLiteral("receiptSent")));
    // The delegate is set on every appearance and removed only in the destructor.
    SessionTimer::instance().setDelegate(this);
    NavigationController* navigation = navigationController();
    // This applies only when this screen is the top one: the stack is set again, unanimated, with
    // the same controllers.
    if (navigation && navigation->topViewController() == this)
        navigation->setViewControllers(navigation->viewControllers(), false);
}

// ---------------------------------------------------------------- new sale

void PaymentDoneController::newPayment() {
    // The sale is handed back once, however often this runs.
    if (handedBack_)
        return;
    // The flag is set before any of the steps below, so a call made while they run also returns at
    // once.
    handedBack_ = true;
    if (sale_)
        sale_->cleanSale();
    if (tutorialStep_ == 1 && tutorialHint_)
        tutorialHint_->hideHint();
    inputTabBar();
    // The keypad or the manual tab the sale was typed on starts the next one empty; what a sale
    // in doubt found charged did not charge stays the merchant's, to be charged.
    const std::shared_ptr<Sale> flowSale = FlowSale::saleFor(this);
    // With no flow sale, or one that does not stay with the merchant, the flow's sale is cleaned
    // and the sale-entry screen is reset. A sale that stays with the merchant is left as it is.
    if (!flowSale || !flowSale->staysWithMerchant()) {
        FlowSale::cleanSaleFor(this);
        resetSaleEntryScreen(saleEntryScreenFor(this));
    }
    // Runs last, after the sale and the entry screen have been reset.
    dismissAllParentViews();
}

void PaymentDoneController::dismissAllParentViews() {
    // Walks up the modal chain. Example: entry → SignController → receipt list → P → this. P is
    // not a receipt list, but its presenter is, so base becomes the receipt list. Its presenter is
    // SignController, which is skipped, so root is the entry screen.
    ViewController* presenter = presentingViewController();
    ViewController* base = presenter;
    if (presenter && !isReceiptList(presenter) &&
        isReceiptList(presenter->presentingViewController()))
        base = presenter->presentingViewController();
    ViewController* root = base ? base->presentingViewController() : nullptr;
    if (isLegacySignature(root))
        root = root->presentingViewController();
    // The root screen's flow-end delegate wins. This screen's own delegate is the fallback.
    FlowEndDelegate* end = root ? root->flowEndDelegate() : nullptr;
    if (!end)
        end = flowEndDelegate();
    if (end)
        end->paymentDone(uncleanedSale_);
    else
        returnToSaleEntryScreen(this); // the application: back to the next sale
}

// ---------------------------------------------------------------- printing

void PaymentDoneController::printReceipt() {
    // The receipt comes from the back end under the sale's own session: the application's, or
    // in an SDK flow the one the result was made in. With it over, the merchant is told so
    // (never printed under another session).
    const std::shared_ptr<Session> own = flowEndDelegate() ? session_ : Session::application();
    // Printing goes ahead only if that session exists, is the current one and is open. Otherwise
    // the expired-session alert is shown and nothing is requested.
    if (!own || own != Session::current() || !own->isOpen()) {
        auto* alert = SystemAlert::alertControllerWithTitle(
            QString(), Language::textForFile("GlobalTexts", "sessionExpired"));
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
        presentViewController(alert, true);
        return;
    }
    // The indicator stays up until printDocument finds the document printable, or until
    // showPrintError hides it.
    displayLoadingIndicator();
    // The client is parented to this controller, so Qt deletes it along with the controller. Its
    // answer comes back through the two API delegate methods below.
    auto* client = new APIController(this);
    client->setDelegate(this);
    // The id comes from the uncleaned copy, because newPayment's cleanSale may already have reset
    // sale_. With no copy, an empty id is sent.
    const QString saleId = uncleanedSale_ ? uncleanedSale_->saleId() : QString();
    client->printInvoiceForSaleId(saleId, User::instance().userId(), User::instance().token());
}

// Returns true on every path. The printing outcome comes later, through the worker's callback.
bool PaymentDoneController::apiDidFinishDownloadingWithData(int, const QByteArray& data) {
    std::shared_ptr<PrintService> printing = Services::printing();
    // Without a printing service, or with printing unavailable, the error alert shows at once and
    // the document is not read.
    if (!printing || !printing->isPrintingAvailable()) {
        showPrintError();
        return true;
    }
    // Only a document the printing service can read goes to the printer; an error page or an
    // empty answer does not. Reading it is left to a worker; the indicator stays meanwhile.
    Worker::run(
        [printing, data] { return printing->canPrintData(data); },
        [this, printing, data](bool printable) { printDocument(printing, data, printable); }, this);
    return true;
}

void PaymentDoneController::printDocument(const std::shared_ptr<PrintService>& printing,
                                          const QByteArray& data, bool printable) {
    // When the document is not printable, the alert is shown, and it also hides the indicator.
    if (!printable) {
        showPrintError();
        return;
    }
    // The indicator is hidden only once the document is known to be printable, just before the
    // print dialog opens.
    hideLoadingIndicator();
    PrintJob job;
    job.name = QStringLiteral("Receipt");
    // The receipt prints double-sided on the long edge, and the dialog offers a page range.
    job.duplex = PrintJob::Duplex::LongEdge;
    job.showsPageRange = true;
    printing->printPDF(
        data, job, view(), [](bool printed, const std::optional<TarvelloError>& error) {
            // Logging happens only when printing failed and an error came with it. A failure
            // without an error logs nothing.
            if (!printed && error)
                qCWarning(tarvelloUi).noquote()
                    << QStringLiteral("FAILED! due to error in domain %1 with error code %2")
                           .arg(error->domain)
                           .arg(error->code);
        });
}

void PaymentDoneController::apiDidFailWithError(const TarvelloError&, int) {
    // Any API failure ends the same way as an unprintable answer: the indicator is hidden and the
    // print error is shown.
    showPrintError();
}

void PaymentDoneController::showPrintError() {
    hideLoadingIndicator();
    auto* alert = SystemAlert::alertControllerWithTitle(
        QString(), doneText(QStringLiteral("PaymentDone"), QStringLiteral("printError")));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentViewController(alert, true);
}

bool PaymentDoneController::sessionExpired() {
    // Ends the flow as the new-sale button would. Because of handedBack_, a second call does
    // nothing.
    newPayment();
    return true;
}

// ---------------------------------------------------------------- merchant picture

void PaymentDoneController::downloadDidFinishDownloading(ImageDownloader* downloader) {
    // A null downloader leaves the user's picture unchanged. The overlay is hidden either way.
    if (downloader)
        User::instance().setImage(downloader->image());
    loading_->hide();
}

void PaymentDoneController::download(ImageDownloader*, const std::optional<TarvelloError>&) {
    // A failed download shows the bundled no-picture image instead.
    userPicture_->setImageNamed(QStringLiteral("signup_nopicture.png"));
    loading_->hide();
}
