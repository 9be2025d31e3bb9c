/*
 * Drives the payment flow's receipt, result and signature screens for an unattended run.
 * signOrSendReceipt recognises the screen it is given, acts on it once, answers whether it did,
 * and logs each action to stderr. drawSignature feeds a synthetic stroke to a pad.
 * receiptAddressRefusal turns the receipt form's invalid-address tip into a sentence.
 */
#include "SigningAutopilot.h"

#include "payment/flow/PaymentDoneController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <cstdio>

namespace {

// A move carries no changed button but reports the left button as held. A release reports no
// button held. Timestamps are set so the pad sees time passing between points.
void mouse(QWidget* pad, QEvent::Type type, const QPointF& at, ulong ms) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, pad->mapToGlobal(at), button, buttons, Qt::NoModifier);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(pad, &event);
}

} // namespace

// Sends 41 points from 10% to 80% of the width, swinging a quarter of the height around the
// middle, 12 ms apart. For example, point 20 (t=0.5) lands at 0.45w and about 0.744h, at 1240 ms.
// The release comes at 1492 ms.
void drawSignature(QWidget* pad) {
    const double w = pad->width(), h = pad->height();
    ulong ms = 1000;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const QPointF at(w * (0.1 + 0.7 * t), h * (0.5 - 0.25 * std::sin(t * 9.0)));
        mouse(pad, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at, ms += 12);
    }
    mouse(pad, QEvent::MouseButtonRelease, QPointF(w * 0.8, h * 0.5), ms);
}

namespace {

void say(const QString& line) {
    std::fprintf(stderr, "autopilot: %s\n", qPrintable(line));
}

} // namespace

// Screens are tried in order: the receipt form, the result screen, then any screen with a
// signature pad. False means none applied, or a needed field or button was missing or not usable.
bool signOrSendReceipt(ViewController* screen, const QString& receiptEmail) {
    if (auto* form = qobject_cast<SendReceiptDataController*>(screen)) {
        TextField* email = form->field(QStringLiteral("emailAddress"));
        if (!email)
            return false;
        // A sale without the holder's name on record: the merchant types the buyer's.
        TextField* first = form->field(QStringLiteral("firstName"));
        TextField* last = form->field(QStringLiteral("lastName"));
        // Names are filled only when the first name is empty, so a name already on record is kept.
        if (first && last && first->text().isEmpty()) {
            say(QStringLiteral("types the buyer's name Ana Compradora"));
            first->setText(QStringLiteral("Ana"));
            last->setText(QStringLiteral("Compradora"));
        }
        say(QStringLiteral("types the receipt address %1 and taps send").arg(receiptEmail));
        email->setText(receiptEmail);
        // Every right bar item that has an action is triggered.
        for (const BarButtonItem& item : form->navigationItem()->rightBarButtonItems())
            if (item.action)
                item.action();
        return true;
    }
    if (qobject_cast<PaymentDoneController*>(screen)) {
        auto* next = screen->view()->findChild<QPushButton*>(QStringLiteral("continueButton"));
        if (!next || !next->isEnabled())
            return false;
        say(QStringLiteral("taps \"%1\" on the result screen").arg(next->text()));
        next->click();
        return true;
    }
    // Any other screen counts as a signing screen only if its view holds a visible SignatureView
    // and a continueButton.
    auto* pad = screen->view()->findChild<SignatureView*>();
    auto* next = screen->view()->findChild<QPushButton*>(QStringLiteral("continueButton"));
    if (!pad || !next || !pad->isVisible())
        return false;
    say(QStringLiteral("signs on the pad and taps continue"));
    drawSignature(pad);
    next->click();
    return true;
}

// Answers an empty string unless the screen is the receipt form showing its invalid-address tip.
// It falls back to generic words when the tip is missing or has no text.
QString receiptAddressRefusal(ViewController* screen, const QString& address) {
    auto* form = qobject_cast<SendReceiptDataController*>(screen);
    if (!form || !form->isInvalidEmailTipShown())
        return QString();
    auto* tip = form->view()->findChild<PopoverTip*>(QStringLiteral("invalidEmailTip"));
    const QString says =
        tip && !tip->text().isEmpty() ? tip->text() : QStringLiteral("an invalid address");
    return QStringLiteral("the receipt form refused the address \"%1\" (\"%2\") and sent nothing")
        .arg(address, says);
}
