#include "DeviceFixture.h"

#include "payment/FlowSale.h"
#include "payment/flow/PaymentViewController.h"

#include <QPushButton>

namespace {

enum class DeclineRoad { Swipe, Chip, Contactless, SecurityCode };

// The merchant's "yes" of the cancel question, as the question writes it.
QString cancelQuestionYes() {
    const QString word = sectionText("GlobalTexts", "YES");
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// The sheet of an SDK flow: its screens work on the flow's own sale, or, when it keeps none (a
// refund), on the one it hands them.
class SheetWithSale : public FlowRecorder, public FlowSaleOwner {
public:
    using FlowRecorder::FlowRecorder;
    std::shared_ptr<Sale> flowSale() const override { return own; }
    std::shared_ptr<Sale> own;
};

} // namespace

// The merchant declines the back end's offer to force the sale, or confirms the cancel at the
// security code: every road ends alike. An SDK flow ends with 1000 "User canceled"; the
// application goes back to the keypad, which shows 0.00 with nothing in the sale, never to a
// screen of the flow priced from the emptied sale.
TEST_F(DeviceFixture, DecliningAnOfferOrTheCancelQuestionEndsAlikeOnEveryRoad) {
    const QList<std::pair<const char*, DeclineRoad>> roads = {
        {"swiped offer", DeclineRoad::Swipe},
        {"chip offer", DeclineRoad::Chip},
        {"contactless offer", DeclineRoad::Contactless},
        {"security code", DeclineRoad::SecurityCode}};
    const QString zero = Amount::initWithDouble(0)->getAmount();
    for (const bool sdk : {true, false}) {
        for (const auto& [name, road] : roads) {
            SCOPED_TRACE(std::string(sdk ? "SDK, " : "application, ") + name);
            scriptSave({{"success", "NO"},
                        {"response", QVariantMap{{"code", 723}, {"message", "Supera el límite"}}}});
            // The sale typed on the keypad: 30.00, then on to the plans and the card reading.
            auto* keypad = qobject_cast<PaymentViewController*>(
                Storyboard::instantiate("Payment", "PaymentViewController"));
            ASSERT_NE(keypad, nullptr);
            keypad->view();
            for (const char* digit : {"3", "0", "0", "0"})
                keypad->outlet<QPushButton>(QStringLiteral("button") + digit)->click();
            ASSERT_NE(keypad->amount()->text(), zero);
            Sale& sale = Sale::sharedSale();
            sale.addItem(keypad->currentItem());
            ASSERT_EQ(sale.items().size(), 1u);
            const std::shared_ptr<Sale> swiped = swipedSale(30);
            sale.setCreditCard(swiped->creditCard());
            sale.setPaidWithCreditCard(true);
            auto* plans = new ViewController();
            DeviceController* screen = open(nullptr, {keypad, plans}, sdk);
            ASSERT_EQ(screen->sale().get(), &sale);

            if (road == DeclineRoad::SecurityCode) {
                ASSERT_NO_FATAL_FAILURE(cancelTheSecurityCode(screen));
                EXPECT_EQ(shownAlert()->message(),
                          sectionText("SaleDetails", "cancelSaleAlertMessage"));
                ASSERT_TRUE(shownAlert()->tapButtonWithTitle(cancelQuestionYes()));
            } else {
                if (road == DeclineRoad::Swipe)
                    swipe();
                else
                    ASSERT_TRUE(world->presentCardNamed(road == DeclineRoad::Chip ? "chip-pin"
                                                                                  : "contactless"));
                SystemAlert* offer = nullptr;
                ASSERT_TRUE(waitFor([&] {
                    offer = road == DeclineRoad::Swipe ? screen->forceTransaction()
                            : screen->a19()            ? screen->a19()->forceTransaction()
                                                       : nullptr;
                    return offer != nullptr;
                }));
                EXPECT_EQ(offer->message(), "Supera el límite");
                ASSERT_TRUE(offer->tapButtonWithTitle(sectionText("GlobalTexts", "cancel")));
            }

            if (sdk) {
                ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
                settle();
                EXPECT_EQ(flow->ends, QStringList{"canceled"});
                ASSERT_TRUE(flow->error);
                EXPECT_EQ(flow->error->code, 1000);
                EXPECT_EQ(flow->error->description, "User canceled");
            } else {
                ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == keypad; }));
                settle();
                EXPECT_EQ(navigation->viewControllers(), QList<ViewController*>{keypad});
                EXPECT_EQ(keypad->amount()->text(), zero);
                EXPECT_DOUBLE_EQ(keypad->currentItem()->product()->price()->doubleValue(), 0);
            }
            EXPECT_TRUE(sale.items().empty());
            EXPECT_EQ(requests("/payments/savePayment.json").size(),
                      road == DeclineRoad::SecurityCode ? 0 : 1);
            dismissAll();
            closeWindow();
            world->removeCard();
            sandbox->clearRequests();
        }
    }
}

// Declining in an SDK flow ends it and leaves the application's sale in progress as it was,
// whether the flow runs on a sale of its own (a host's charge) or on the one handed to the
// card-reading screen (a refund).
TEST_F(DeviceFixture, DecliningInAnSDKFlowLeavesTheApplicationsSale) {
    for (const bool refund : {true, false}) {
        SCOPED_TRACE(refund ? "refund" : "charge");
        Sale& application = Sale::sharedSale();
        application.addItem(Item::init());
        auto* sheet = new SheetWithSale(new ViewController());
        if (!refund) {
            sheet->own = swipedSale(30);
            sheet->own->addItem(Item::init());
        }
        DeviceController* screen =
            openOn(sheet, refund ? swipedSale(30, TrxType::Refund) : nullptr);
        ASSERT_NE(screen->sale().get(), &application);
        if (!refund) {
            EXPECT_EQ(screen->sale(), sheet->own);
        }

        ASSERT_NO_FATAL_FAILURE(cancelTheSecurityCode(screen));
        ASSERT_TRUE(shownAlert()->tapButtonWithTitle(cancelQuestionYes()));
        ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
        settle();
        ASSERT_TRUE(flow->error);
        EXPECT_EQ(flow->error->code, 1000);
        EXPECT_EQ(application.items().size(), 1u);
        if (!refund) {
            EXPECT_TRUE(sheet->own->items().empty());
        }
        dismissAll();
        closeWindow();
        application.cleanSale();
    }
}
