/*
 * Recognises and runs the demo's commands that need no screen, each one a single call on the
 * shared SDK. formOf maps a command and its arguments to a usage text and an argument count.
 * checkScreenlessCommand uses that to tell whether the command is one of these and whether the
 * count fits. runScreenlessCommand refuses on either problem before calling the SDK. payment-info
 * adds a stderr line for a pending sale, receipt-pdf writes the received bytes to a file or
 * explains a failure from the request log, and logo loads the image before sending it.
 */
#include "ScreenlessCommands.h"

#include "LoggedAnswer.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <optional>

namespace {

// A command's form and the count of its arguments; payment-info has two.
struct Form {
    const char* usage;
    qsizetype count;
};

std::optional<Form> formOf(const QString& command, const QStringList& arguments) {
    // payment-info's form depends on its first argument. [--reference, R] needs 2 arguments, while
    // [123] needs 1.
    if (command == QLatin1String("payment-info"))
        return arguments.value(0) == QLatin1String("--reference")
                   ? Form{"payment-info --reference R", 2}
                   : Form{"payment-info ID", 1};
    static const Form forms[] = {{"send-receipt ID EMAIL", 2},
                                 {"receipt-pdf ID OUT.pdf", 2},
                                 {"batches", 0},
                                 {"close-batch ID", 1},
                                 {"close-all-batches", 0},
                                 {"agreements", 0},
                                 {"logo FILE", 1}};
    // Matched on the first word of the usage text, so each command's name appears only there.
    for (const Form& form : forms)
        if (command == QString::fromLatin1(form.usage).section(QLatin1Char(' '), 0, 0))
            return form;
    return std::nullopt;
}

// Why the SDK gave no printable receipt: the back end's refusal, as the request log keeps the
// answer, or that the answer is no document.
QString whyNoReceipt(const QString& operationId) {
    const std::optional<QVariantMap> answer =
        lastLoggedAnswer(QLatin1String("/invoices/getToPrint.json"));
    if (!answer)
        return QStringLiteral("no answer came for the receipt of operation %1").arg(operationId);
    const QVariantMap response = answer->value(QStringLiteral("response")).toMap();
    // Only a string message counts as a refusal. A missing code prints as empty text.
    if (response.value(QStringLiteral("message")).typeId() == QMetaType::QString)
        return QStringLiteral("the back end sent no receipt for operation %1: %2 (code %3)")
            .arg(operationId, response.value(QStringLiteral("message")).toString(),
                 response.value(QStringLiteral("code")).toString());
    return QStringLiteral("the back end's answer for operation %1 is no printable receipt")
        .arg(operationId);
}

} // namespace

QString screenlessCommandsUsage() {
    return QStringLiteral("  payment-info ID\n"
                          "  payment-info --reference R\n"
                          "  send-receipt ID EMAIL\n"
                          "  receipt-pdf ID OUT.pdf\n"
                          "  batches\n"
                          "  close-batch ID\n"
                          "  close-all-batches\n"
                          "  agreements\n"
                          "  logo FILE\n");
}

bool checkScreenlessCommand(const QString& command, const QStringList& arguments, QString* error) {
    error->clear();
    const std::optional<Form> form = formOf(command, arguments);
    if (!form)
        return false;
    if (arguments.size() != form->count)
        *error = QStringLiteral("usage: ") + QLatin1String(form->usage);
    return true;
}

bool runScreenlessCommand(const QString& command, const QStringList& arguments,
                          const TarvelloSDK::Completion& completion, QString* error) {
    QString problem;
    const bool known = checkScreenlessCommand(command, arguments, &problem);
    // error may be null; problem is filled either way.
    if (error)
        *error = problem;
    if (!known || !problem.isEmpty())
        return false;
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    if (command == QLatin1String("payment-info")) {
        // A sale the back end holds pending is said to be, as the lookup's status tells.
        auto told = [completion](const QVariantMap& result, bool success) {
            completion(result, success);
            // The completion gets the result unchanged first; the note is printed only for a
            // successful lookup whose status is "pending".
            if (success &&
                result.value(QStringLiteral("status")).toString() == QLatin1String("pending"))
                std::fprintf(
                    stderr, "%s\n",
                    qPrintable(heldText({QStringLiteral("sale"),
                                         result.value(QStringLiteral("operationId")).toString(),
                                         TakenOperation::Standing::Pending})));
        };
        if (arguments.value(0) == QLatin1String("--reference"))
            sdk.retrievePaymentInfoForReference(arguments.at(1), told);
        else
            sdk.retrievePaymentInfoForOperationID(arguments.at(0), told);
        return true;
    }
    if (command == QLatin1String("send-receipt")) {
        sdk.sendReceiptForOperationID(arguments.at(0), arguments.at(1), completion);
        return true;
    }
    if (command == QLatin1String("receipt-pdf")) {
        const QString operationId = arguments.at(0);
        const QString path = arguments.at(1);
        sdk.getPDFReceiptForOperationID(operationId, [completion, operationId, path](
                                                         const QVariantMap& result, bool success) {
            if (!success) {
                // The SDK tells no reason when the answer is no document: the demo does.
                completion(result.isEmpty()
                               ? QVariantMap{{QStringLiteral("reason"), whyNoReceipt(operationId)}}
                               : result,
                           success);
                return;
            }
            const QByteArray bytes = result.value(QStringLiteral("receipt")).toByteArray();
            QSaveFile file(path);
            // A failed open, write or commit leaves no partial file at the path and reports the
            // file's error with success false.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                !file.commit()) {
                completion(QVariantMap{{QStringLiteral("writeError"), file.errorString()}}, false);
                return;
            }
            // On success the result names the file and its byte count instead of carrying the
            // bytes.
            completion(QVariantMap{{QStringLiteral("receipt"), path},
                                   {QStringLiteral("size"), bytes.size()}},
                       true);
        });
        return true;
    }
    if (command == QLatin1String("batches")) {
        sdk.retrieveBatchInformation(completion);
        return true;
    }
    if (command == QLatin1String("close-batch")) {
        sdk.closeBatchWithId(arguments.at(0), completion);
        return true;
    }
    if (command == QLatin1String("close-all-batches")) {
        sdk.closeAllBatches(completion);
        return true;
    }
    if (command == QLatin1String("agreements")) {
        sdk.retrieveAgreementNumbersWithCompletion(completion);
        return true;
    }
    if (command == QLatin1String("logo")) {
        const QImage image(arguments.at(0));
        // An unreadable file is refused before any SDK call, returning false with the reason in
        // error when one is given.
        if (image.isNull()) {
            if (error)
                *error = QStringLiteral("logo: not an image: ") + arguments.at(0);
            return false;
        }
        sdk.changeMerchantLogo(image, completion);
        return true;
    }
    // Reached only by a command formOf knows that has no branch above.
    return false;
}
