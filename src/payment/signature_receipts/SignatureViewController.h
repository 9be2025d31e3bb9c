#pragma once

#include "api/SignatureQueue.h"
#include "payment/signature_receipts/SignatureView.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

class Client;
class ImageDownloader;
class Sale;
class Window;

// The screen the cardholder signs on after an approved card sale, void or refund. Continue
// hands the signature to the SignatureQueue, which keeps it until the back end accepts it;
// acceptance ends the flow once (paymentDone for a sale, operationDone otherwise), a refusal,
// a failed connection or an upload the queue did not make shows an alert and continue tries
// again. Continue and erase are off while the queue has not answered. The layout traits are
// those of the first appearance; once the flow has ended here (or handed over to the refund
// receipt), the screen going off empties its view and allows portrait.
//
// Outlets by objectName: "amountLabel", "clientNameLabel", "paymentMethodLabel",
// "signaturePlaceholderLabel", "disclaimerLabel", "cardNumberLabel", "signatureBackgroundView",
// "signatureContainerView", "cardIssuerImageView", "continueButton", "eraseButton".
class SignatureViewController : public ViewController,
                                public SaleReceiver,
                                public StepWithoutSession {
    Q_OBJECT
public:
    explicit SignatureViewController(QObject* parent = nullptr);
    ~SignatureViewController() override;

    // The registered screen, or a new one when the registry has none.
    static SignatureViewController* instanceFromStoryboard();
    // The screen for the sale, full screen.
    static SignatureViewController* instanceWithSale(std::shared_ptr<Sale> sale,
                                                     std::shared_ptr<Client> client);

    std::shared_ptr<Sale> sale() const { return sale_; }
    // The sale to sign for; its client stands in while none is set.
    void setSale(std::shared_ptr<Sale> sale) override;
    bool showsOutcome() const override { return true; }
    std::shared_ptr<Client> client() const { return client_; }
    void setClient(std::shared_ptr<Client> client) { client_ = std::move(client); }
    // The queue uploads go through; the shared one unless set (not owned).
    void setSignatureQueue(SignatureQueue* queue) { queue_ = queue; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    // The traits of the first appearance from then on; before it, the usual ones.
    TraitCollection traitCollection() const;
    int supportedInterfaceOrientations() const override { return autorotate_ ? 2 : 24; }
    bool shouldAutorotate() const override { return autorotate_; }

    void continueButtonTapped();
    void eraseButtonTapped();
    bool emptySignature() const { return emptySign_; }
    bool isDone() const { return isDone_; }
    bool isUploading() const { return uploading_; }
    // While the signature goes up.
    bool isWaitingForBackEnd() override { return uploading_; }
    // Ends the flow; it is reported once, however often this runs.
    void done();
    // Holds the session timer's expiry off until the step has ended (done, or the screen gone):
    // the timer never closes the step under the cardholder. While nobody reaches the step (its
    // window closed or hidden, the application's or a host's, or the container it shows in
    // hidden) it gives the hold back, so the timer ends the session when it runs out (the end
    // keeps the step, goOnWithoutSession); back in reach first, the step holds the expiry again.
    void holdSessionExpiry(std::shared_ptr<void> hold);
    // The session is closing under the step: it keeps its own copy of the sale; continue keeps
    // the signature for the user's next session and leads to then (a signature that cannot be
    // kept is told in an alert, whose OK leads there all the same); an upload under way leads
    // there once it is answered.
    bool goOnWithoutSession(const QString& userId, std::function<void()> then) override;

    QLabel* amountLabel() const { return amountLabel_; }
    QLabel* paymentMethodLabel() const { return paymentMethodLabel_; }
    SignatureView* signatureContainerView() const { return signatureView_; }
    ImageView* cardIssuerImageView() const { return cardIssuerImageView_; }
    QPushButton* continueButton() const { return continueButton_; }
    QPushButton* eraseButton() const { return eraseButton_; }
    // The card, the authorisation and the buttons in one row (a wide screen), or the buttons
    // under the rest (a narrow one).
    bool footerInOneRow() const;

protected:
    QWidget* loadView() override;

private:
    void setViewInformation();
    void setViewStyle();
    void signatureFinished(const QString& saleId, SignatureQueue::Outcome outcome,
                           const QString& message);
    void setUploading(bool uploading);
    void showAlert(const QString& message);
    // Follows the window the step shows in: its closes, and the hiding of the step's container.
    void followWindow();
    void followReach();

    std::shared_ptr<Sale> sale_;
    std::shared_ptr<Client> client_;
    SignatureQueue* queue_ = nullptr;
    QMetaObject::Connection queueConnection_;
    bool emptySign_ = true;
    bool autorotate_ = false;
    bool isDone_ = false;
    bool ended_ = false;
    bool uploading_ = false;
    // Set once the session closed under the step: the user whose next session takes the
    // signature, and where the step leads.
    std::optional<QString> closedSessionUser_;
    std::function<void()> afterClosedSession_;
    std::shared_ptr<void> expiryHold_;
    QPointer<Window> followedWindow_;
    // The hold given back as the step went out of reach: taken again when it is back.
    bool holdWhenShown_ = false;
    std::optional<TraitCollection> cachedTraits_;
    QPointer<QLabel> amountLabel_;
    QPointer<QLabel> clientNameLabel_;
    QPointer<QLabel> paymentMethodLabel_;
    QPointer<QLabel> signaturePlaceholderLabel_;
    QPointer<QLabel> disclaimerLabel_;
    QPointer<QLabel> cardNumberLabel_;
    QPointer<QWidget> signatureBackgroundView_;
    QPointer<SignatureView> signatureView_;
    QPointer<ImageView> cardIssuerImageView_;
    QPointer<QPushButton> continueButton_;
    QPointer<QPushButton> eraseButton_;
    QPointer<QBoxLayout> footer_;
    QPointer<ImageDownloader> downloader_;
};
