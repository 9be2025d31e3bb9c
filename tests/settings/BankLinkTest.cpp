/*
 * Tests the bank-account link flow: the CBUStatusController check made before a charge, the
 * TVLinkCBUViewController screen that check opens, that screen's input rule and request body, and
 * how closing the screen answers the check. The fixture logs in as the sandbox merchant, presents
 * a plain controller inside a navigation controller and takes a checker from it. Every answer from
 * tryToPay is appended to answers, so each test can require exactly one answer per check. The link
 * state comes from the CBU status in AccountSettings, set by hand or from the cbuData stored for
 * the sandbox merchant.
 */
#include "SettingsFixture.h"
#include "model/values/CBUStatus.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "settings/bank_account/CBUStatusController.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "support/PhoneKeyboard.h"
#include "support/WindowClose.h"
#include "ui_kit/AlertController.h"

#include <QJsonDocument>

using namespace settingstest;

namespace {

class BankLink : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The session uses the sandbox merchant's own id and token, so the link requests the
        // sandbox receives come from that user.
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        User::instance().setIsLoggedIn(true);
        User::instance().setUserId(QString::number(merchant->userId));
        User::instance().setToken(sandbox.merchantToken());
        asking = new ViewController();
        window->rootViewController()->presentViewController(new NavigationController(asking),
                                                            false);
        settle();
        checker = CBUStatusController::fromController(asking);
    }
    // Replaces the whole status; the test that needs a null status sets it directly.
    void setStatus(bool needed, bool blocked) {
        auto status = std::make_shared<CBUStatus>();
        status->setCbuNeeded(needed);
        status->setBlocked(blocked);
        AccountSettings::instance().setCbuStatus(status);
    }
    // Asks before a charge and keeps every answer.
    void tryToPay() {
        checker->tryToPay([this](bool ok) { answers.append(ok); });
    }
    // Null when nothing is presented or when the top presentation is something else, such as an
    // alert.
    TVLinkCBUViewController* linkScreen() {
        const auto stack = window->presentedViewControllers();
        return stack.isEmpty() ? nullptr : qobject_cast<TVLinkCBUViewController*>(stack.last());
    }
    // A check before a charge while the account is still to be linked: the link screen it opens.
    TVLinkCBUViewController* askedToLink() {
        setStatus(true, false);
        tryToPay();
        settle();
        return linkScreen();
    }
    // QPointers, because the presented controllers can be destroyed while the test still holds
    // them.
    QPointer<ViewController> asking;
    QPointer<CBUStatusController> checker;
    QList<bool> answers;
};

} // namespace

// Text is sendable only as exactly 22 ASCII digits or as an alias of letters, digits, dots and
// dashes of suitable length. Twenty-one or 23 digits, five letters, 21 letters, an underscore, a
// space, an accent or a trailing newline all fail. The body is always {"bankAccount": {key: text}}
// with the text unchanged: all-digit text, Arabic-Indic digits included, goes under "cbu", and
// anything else goes under "alias".
TEST(BankLinkInput, RuleAndBodyKey) {
    // Twenty-two copies of the Arabic-Indic digit three.
    const QString arabic22 = QString(22, QChar(0x0663));
    struct Case {
        QString text;
        bool sendable;
        const char* key;
    };
    const Case cases[] = {
        {"12345", false, "cbu"},
        {"abcde", false, "alias"},
        {"1234567890123456789012", true, "cbu"},
        {"123456789012345678901", false, "cbu"},
        {"12345678901234567890123", false, "cbu"},
        {"123456", false, "cbu"},
        {"ana.pagos-12", true, "alias"},
        {"ANA.PAGOS", true, "alias"},
        {"abcdefghijklmnopqrstu", false, "alias"},
        {"ana_pagos12", false, "alias"},
        {"ana pagos12", false, "alias"},
        {"anapagós12", false, "alias"},
        {arabic22, false, "cbu"},
        {"1234567890123456789012\n", false, "alias"},
        {"ana.pagos-12\n", false, "alias"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TVLinkCBUViewController::isSendable(c.text), c.sendable);
        const QVariantMap body =
            QJsonDocument::fromJson(TVLinkCBUViewController::dataFromCBUOrAlias(c.text))
                .toVariant()
                .toMap()
                .value("bankAccount")
                .toMap();
        EXPECT_EQ(body.keys(), QStringList{c.key});
        EXPECT_EQ(body.value(c.key).toString(), c.text);
    }
}

// Each status leads to exactly one answer. No status and a linked account answer true at once, and
// a blocked account answers false with the pending-approval alert. A needed link opens the link
// screen even when the account is also blocked, and it answers false only when that screen is
// closed.
TEST_F(BankLink, EachCheckAnswersOnce) {
    struct Case {
        const char* name;
        std::optional<std::pair<bool, bool>> status; // needed, blocked
        bool opensLink;
        bool showsBlocked;
    };
    const Case cases[] = {
        {"no link state", std::nullopt, false, false},
        {"linked", std::make_pair(false, false), false, false},
        {"blocked", std::make_pair(false, true), false, true},
        {"link needed", std::make_pair(true, false), true, false},
        {"needed and blocked", std::make_pair(true, true), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        if (c.status)
            setStatus(c.status->first, c.status->second);
        else
            AccountSettings::instance().setCbuStatus(nullptr);
        tryToPay();
        settle();
        // No answer yet: the check waits until the link screen is dismissed.
        if (c.opensLink) {
            ASSERT_NE(linkScreen(), nullptr);
            EXPECT_TRUE(answers.isEmpty());
            auto* close = linkScreen()->outlet<QAbstractButton>("closeButton");
            EXPECT_TRUE(close->text().isEmpty()); // the close picture, not a character
            EXPECT_FALSE(close->icon().isNull());
            close->click();
            settle();
            EXPECT_EQ(answers, QList<bool>{false});
        } else if (c.showsBlocked) {
            EXPECT_EQ(answers, QList<bool>{false});
            auto* shown = qobject_cast<AlertController*>(window->presentedViewControllers().last());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title(), "Tu cuenta está pendiente de aprobación");
            shown->dismissViewControllerAnimated(false);
            settle();
        } else {
            EXPECT_EQ(answers, QList<bool>{true});
        }
        // The extra settle gives any late second answer time to arrive before the count is
        // checked.
        settle();
        EXPECT_EQ(answers.size(), 1);
    }
}

TEST_F(BankLink, LinksByCbuThenLetsTheChargeGoOn) {
    ScopedPhoneKeyboard phone; // the button stands above a phone's keyboard
    // The merchant starts unlinked, so the PUT can be seen turning its stored cbuStatus to true.
    sandbox.state().merchant(501)->settings.insert("cbuData", QVariantMap{{"cbuStatus", false}});
    TVLinkCBUViewController* link = askedToLink();
    ASSERT_NE(link, nullptr);
    // The button's bottom sits at the keyboard height plus 16; with no keyboard it is 24, as the
    // refused-link test shows.
    EXPECT_EQ(link->progressButtonBottomConstraint()->constant(),
              KeyboardNotifications::kKeyboardHeight + 16);
    // Disabled until the text passes isSendable; the 22 digits below do.
    EXPECT_FALSE(link->progressButton()->isEnabled());
    link->textField()->insertText("2850590940090418135201");
    EXPECT_TRUE(link->progressButton()->isEnabled());
    link->progressButton()->click();
    EXPECT_TRUE(link->blockerView()->isVisible());
    EXPECT_EQ(link->progressButton()->text(), "Asociando cuenta ...");
    ASSERT_TRUE(waitFor([this] { return !answers.isEmpty(); }));
    // The check that opened the screen still answers false after a successful link. The charge
    // goes on only at the next check, which answers true at once because the status no longer
    // needs a link.
    EXPECT_EQ(answers, QList<bool>{false});
    const auto puts = sent("/account/bank-account");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().jsonObject().value("bankAccount").toMap().value("cbu"),
              "2850590940090418135201");
    EXPECT_TRUE(sandbox.state()
                    .merchant(501)
                    ->settings.value("cbuData")
                    .toMap()
                    .value("cbuStatus")
                    .toBool());
    answers.clear();
    tryToPay();
    EXPECT_EQ(answers, QList<bool>{true});
}

// While the link request is with the back end, which may still link the account, the window
// system's close is refused; the answer then closes the screen as a link does, and the check
// that opened it hears of it once.
TEST_F(BankLink, AWindowSystemCloseWaitsForTheLinkRequest) {
    sandbox.state().merchant(501)->settings.insert("cbuData", QVariantMap{{"cbuStatus", false}});
    for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
        SCOPED_TRACE(named(gesture));
        answers.clear();
        QPointer<TVLinkCBUViewController> link = askedToLink();
        ASSERT_NE(link, nullptr);
        bool closed = false;
        // Fires while the link request is with the sandbox, before it is answered; using the link
        // screen as context drops the connection if the screen is destroyed.
        const QMetaObject::Connection moment = QObject::connect(
            &sandbox.server(), &SandboxServer::requestReceived, link,
            [&](const SandboxRequest& request) {
                // Only the first bank-account request triggers the close, so the handler closes
                // once.
                if (closed || request.path != SandboxServer::apiPath("/account/bank-account"))
                    return;
                closed = true;
                // The close is refused while the request is pending: the screen stays on top, is
                // not being dismissed, and the check has no answer yet.
                closeByWindowSystem(window->presentationContainer(link), gesture);
                EXPECT_FALSE(link->isBeingDismissed());
                EXPECT_EQ(linkScreen(), link);
                EXPECT_TRUE(answers.isEmpty());
            });
        link->textField()->insertText("ana.pagos-12");
        link->progressButton()->click();
        ASSERT_TRUE(waitFor([&] { return closed; }));
        // Disconnected so that the next gesture's iteration installs its own handler.
        QObject::disconnect(moment);
        ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
        settle();
        // The successful answer closes the screen and answers the check once with false, and the
        // stored status no longer asks for a link.
        EXPECT_EQ(linkScreen(), nullptr);
        EXPECT_EQ(answers, QList<bool>{false});
        EXPECT_FALSE(AccountSettings::instance().cbuStatus()->cbuNeeded());
    }
}

TEST_F(BankLink, RefusedLinkKeepsTheText) {
    setStatus(true, false);
    // Told of a login while the status needs a link, the checker opens the link screen without any
    // tryToPay.
    checker->userLoggedIn();
    settle();
    TVLinkCBUViewController* link = linkScreen();
    ASSERT_NE(link, nullptr);
    // An alias the sandbox takes, refused here by a scripted answer.
    sandbox->scriptOnce("PUT", SandboxServer::apiPath("/account/bank-account"),
                        SandboxReply::failure(400, "Alias desconocido", "UNKNOWN_ALIAS"));
    link->textField()->insertText("ana.pagos-12");
    link->progressButton()->click();
    ASSERT_TRUE(waitFor([this] {
        return qobject_cast<AlertController*>(window->presentedViewControllers().last());
    }));
    // A refusal leaves the screen open with its error alert, the typed alias, an enabled button
    // under its usual label and no blocker.
    EXPECT_EQ(link->alertController()->title(), "No pudimos asociar esta cuenta bancaria");
    EXPECT_EQ(link->textField()->text(), "ana.pagos-12");
    EXPECT_TRUE(link->progressButton()->isEnabled());
    EXPECT_EQ(link->progressButton()->text(), "Asociar Cuenta");
    EXPECT_FALSE(link->blockerView()->isVisible());
    link->textField()->resignFirstResponder();
    EXPECT_EQ(link->progressButtonBottomConstraint()->constant(), 24);
}

// The window system's close of the link screen's window (its close button, Escape) closes it as
// its close control does: the check that opened it hears once that nothing was linked.
TEST_F(BankLink, AWindowSystemCloseOfTheLinkScreenAnswersTheCheckOnce) {
    for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
        SCOPED_TRACE(named(gesture));
        answers.clear();
        ASSERT_NE(askedToLink(), nullptr);
        // Closed before any request is sent, the screen goes away and the check hears false once.
        closeByWindowSystem(window->presentationContainer(linkScreen()), gesture);
        settle();
        EXPECT_EQ(linkScreen(), nullptr);
        EXPECT_EQ(answers, QList<bool>{false});
    }
}
