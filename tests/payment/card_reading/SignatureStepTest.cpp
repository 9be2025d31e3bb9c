#include "DeviceFixture.h"

#include "model/Client.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "reader/simulated/CardProfile.h"
#include "support/MouseStroke.h"

#include <QPushButton>

namespace {

// A swiped card above the signature limit read on the simulated reader, against the sandbox:
// the signature step that follows the approval, in an SDK flow and in the application.
class SignatureStepTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        AccountSettings::instance().setSignatureLimitAmount(5);
        scriptSave({{"success", "OK"},
                    {"id", 61},
                    {"buyer", QVariantMap{{"fullName", "Ana Diaz"}, {"email", "ana@correo.com"}}}});
    }

    // The screen on top of the window's presentations, inside its navigation controller.
    ViewController* presentedScreen() const {
        const auto shown = window->presentedViewControllers();
        if (shown.isEmpty())
            return nullptr;
        ViewController* top = shown.last();
        if (auto* navigation = qobject_cast<NavigationController*>(top))
            return navigation->topViewController();
        return top;
    }
    SignatureViewController* waitForSignature() {
        SignatureViewController* signature = nullptr;
        waitFor([&] {
            signature = qobject_cast<SignatureViewController*>(presentedScreen());
            return signature != nullptr;
        });
        settle();
        return signature;
    }
    // Draws a stroke across the pad with the mouse and taps continue.
    static void sign(SignatureViewController* signature) {
        scribbleAcross(signature->signatureContainerView());
        signature->continueButton()->click();
    }
    int sent(const char* path) { return int(requests(path).size()); }
};

} // namespace

// The application has no flow above the card-reading screen: the reader controller presents
// the signature screen, full screen, with the sale and the approving answer's buyer; once the
// signature is accepted the merchant is on the receipt form. The sale went up once and its
// signature once, though a card stays in the reader while the screens come and go.
TEST_F(SignatureStepTest, InTheApplicationTheSignatureScreenLeadsToTheReceiptForm) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    auto sale = swipedSale(120);
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    DeviceController* screen = open(sale, {}, false);
    QPointer<DSpreadViewController> reader = screen->a19();
    SignatureViewController* signature = waitForSignature();
    ASSERT_NE(signature, nullptr);
    ViewController* presented = window->presentedViewControllers().last();
    EXPECT_EQ(presented->modalPresentationStyle(),
              ViewController::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(qobject_cast<NavigationController*>(presented)->isNavigationBarHidden());
    EXPECT_EQ(signature->sale(), sale);
    ASSERT_TRUE(signature->client());
    EXPECT_EQ(signature->client()->fullName(), "Ana Diaz");
    shoot(QStringLiteral("signature_application"), presented->view());

    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    sign(signature);
    ASSERT_TRUE(waitFor(
        [&] { return qobject_cast<SendReceiptDataController*>(navigation->topViewController()); }));
    settle();
    auto* form = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_EQ(form->sale()->saleId(), "61");
    EXPECT_EQ(sent("/payments/savePayment.json"), 1);
    EXPECT_EQ(sent("/payments/saveSignatureImage.json"), 1);
    EXPECT_EQ(screen->a19(), reader.data());
    EXPECT_EQ(screen->readerLoads(), 1);
}

// In an SDK flow the signature screen is presented as it is and ends the flow itself, once.
TEST_F(SignatureStepTest, InAnSDKFlowTheSignatureScreenEndsTheFlow) {
    auto sale = swipedSale(120);
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    open(sale);
    SignatureViewController* signature = waitForSignature();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(window->presentedViewControllers().last(), signature);
    EXPECT_EQ(signature->modalPresentationStyle(),
              ViewController::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(signature->client()->fullName(), "Ana Diaz");
    EXPECT_TRUE(flow->ends.isEmpty());
    sign(signature);
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    settle();
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
    EXPECT_EQ(sent("/payments/savePayment.json"), 1);
    EXPECT_EQ(sent("/payments/saveSignatureImage.json"), 1);
}

// After an accepted card the screen keeps its reader controller: shown again, the reader
// connects as it does on every appearance, and reads no card for the accepted sale, even with
// one in the reader.
TEST_F(SignatureStepTest, AfterAnAcceptedCardTheReaderStaysLoadedAndReadsNoOtherCard) {
    AccountSettings::instance().setSignatureLimitAmount(100000);
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    DeviceController* screen = open(swipedSale(20));
    QPointer<DSpreadViewController> reader = screen->a19();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
    EXPECT_TRUE(screen->cardAccepted());

    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    navigation->pushViewController(new ViewController(), false);
    settle();
    EXPECT_FALSE(screen->active());
    navigation->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(screen->active());
    EXPECT_EQ(screen->a19(), reader.data());
    EXPECT_EQ(screen->readerLoads(), 1);
    ASSERT_TRUE(waitFor([&] { return !screen->currentDeviceName().isEmpty(); }));
    settle(40);
    EXPECT_EQ(sent("/payments/savePayment.json"), 1);
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
}
