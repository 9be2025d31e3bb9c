#include "payment/signature_receipts/FlowSteps.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "session/AccountSettings.h"
#include "texts/Language.h"
#include "ui_kit/ImageDownloader.h"

#include <QPointer>

namespace {
QString tutorialText(const char* key) {
    return Language::textForFile(QStringLiteral("Tutorial"), QLatin1String(key));
}
} // namespace

void FlowSteps::endWithSale(FlowEndDelegate* flow, const std::shared_ptr<Sale>& sale) {
    if (!flow)
        return;
    if (sale && sale->trxType() != TrxType::Sale)
        flow->operationDone(sale);
    else
        flow->paymentDone(sale);
}

void FlowSteps::handToRefundReceipt(ViewController* destination, const std::shared_ptr<Sale>& sale,
                                    double refunded) {
    if (destination && sale) {
        destination->setProperty("refundId", sale->saleId());
        destination->setProperty("emailAddress", sale->email().value_or(QString()));
        destination->setProperty("referenceNumber", sale->referenceNumber());
        destination->setProperty("refund", refunded);
        destination->setProperty("transactionType", int(sale->trxType()));
    }
    if (auto* receiver = dynamic_cast<SaleReceiver*>(destination))
        receiver->setSale(sale);
}

void FlowSteps::askToSkipTutorial(ViewController* screen, std::function<void()> removeViews) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), tutorialText("cancelAlert"));
    QPointer<ViewController> alive(screen);
    alert->addAction(tutorialText("noContinue"), SystemAlertAction::Cancel);
    alert->addAction(tutorialText("yesOmmit"), SystemAlertAction::Default,
                     [alive, removeViews = std::move(removeViews)](SystemAlertAction*) {
                         if (!alive)
                             return;
                         removeViews();
                         AccountSettings::instance().tutorialCancelled();
                     });
    screen->presentViewController(alert, true);
}

ImageDownloader* FlowSteps::showCardPicture(ImageView* view, const CreditCard& card, QObject* owner,
                                            bool spinner) {
    if (!card.bankImage().isNull()) {
        view->setImage(card.bankImage());
        return nullptr;
    }
    if (!card.bankImageURL().isEmpty()) {
        auto* downloader = new ImageDownloader(owner);
        downloader->setUrlString(card.bankImageURL());
        downloader->setImageView(view);
        downloader->setAutoLoading(spinner);
        downloader->downloadTheImage();
        return downloader;
    }
    QString brand = card.storedCardIssuer();
    if (brand.isEmpty())
        brand = CreditCard::getIssuer(card.number());
    view->setImageNamed(CreditCard::issuerPictureName(brand));
    return nullptr;
}
