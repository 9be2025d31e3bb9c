#include "WindowPicture.h"
#include "WatchedClock.h"

#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/core/CardNumber.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/Redaction.h"
#include "platform/ui/PresentationBackdrop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shop/payment/BuyReaderWalletCell.h"
#include "shop/payment/BuyReaderWithCardController.h"

#include <QBuffer>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

// The text with its digits, in order, replaced by the characters of masked, its other characters
// kept; masked itself when it does not have as many characters as the text has digits.
QString maskedInPlace(const QString& text, const QString& masked) {
    const auto digits =
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (digits != masked.size())
        return masked;
    QString shown = text;
    qsizetype next = 0;
    for (QChar& c : shown)
        if (c.isDigit())
            c = masked.at(next++);
    return shown;
}

// The cardholder's data screens show outside the card's own fields, by the screen (or widget)
// that shows it and the name of its field or label: the holder's name on the signature screens
// and the receipt form, the holder's document on the receipt form (taken from the card) and the
// shop's card form, and a wallet card's expiry.
struct HolderData {
    const QMetaObject* shownBy;
    const char* name;
};
const HolderData kHolderData[] = {
    {&SignatureViewController::staticMetaObject, "clientNameLabel"},
    {&SignController::staticMetaObject, "cardHolderName"},
    {&SendReceiptDataController::staticMetaObject, "firstName"},
    {&SendReceiptDataController::staticMetaObject, "personalId"},
    {&BuyReaderWithCardController::staticMetaObject, "personalId"},
    {&BuyReaderWalletCell::staticMetaObject, "expirationLabel"},
};

// The screens of the window, by their views: its root, what is presented over it and what they
// show (their children, a navigation stack among them). Views not loaded are left alone.
using ScreensByView = QHash<const QWidget*, const ViewController*>;

void addScreens(ViewController* screen, ScreensByView& screens, QSet<ViewController*>& seen) {
    for (; screen && !seen.contains(screen); screen = screen->presentedViewController()) {
        seen.insert(screen);
        if (screen->isViewLoaded())
            screens.insert(screen->view(), screen);
        for (ViewController* child : screen->childViewControllers())
            addScreens(child, screens, seen);
    }
}

ScreensByView screensOf(Window* window) {
    ScreensByView screens;
    QSet<ViewController*> seen;
    if (window) {
        addScreens(window->rootViewController(), screens, seen);
        for (ViewController* presented : window->presentedViewControllers())
            addScreens(presented, screens, seen);
    }
    return screens;
}

// The widget shows the cardholder's data: its name is one of kHolderData's, and the widget it is
// in, or the screen it is on, is the one that shows it there.
const HolderData* holderDataShownBy(const QWidget* widget, const ScreensByView& screens) {
    const QString name = widget->objectName();
    for (const HolderData& data : kHolderData) {
        if (name != QLatin1String(data.name))
            continue;
        for (const QWidget* at = widget; at; at = at->parentWidget()) {
            if (at->metaObject()->inherits(data.shownBy))
                return &data;
            // The nearest screen is the one it is on.
            if (const ViewController* screen = screens.value(at)) {
                if (screen->metaObject()->inherits(data.shownBy))
                    return &data;
                break;
            }
        }
    }
    return nullptr;
}

// A label fitted to its text by its layout takes its place for the text it shows now.
void fitToText(QLabel* label) {
    label->updateGeometry();
    if (QWidget* parent = label->parentWidget(); parent && parent->layout())
        parent->layout()->activate();
}

// What a picture shows of a field's text, when not the text itself.
std::optional<QString> maskedText(const QString& field, const QString& text) {
    static const QStringList wholeFields = {QStringLiteral("nameOnCard"),
                                            QStringLiteral("expirationPlaceholder")};
    if (text.isEmpty())
        return std::nullopt;
    if (Redaction::isCardNumberKey(field)) {
        QString digits = text;
        digits.removeIf([](QChar c) { return !c.isDigit(); });
        return maskedInPlace(text, CardNumber::masked(digits));
    }
    if (Redaction::isSensitiveKey(field) || wholeFields.contains(field))
        return Redaction::mask;
    QString compact = text;
    compact.remove(u' ').remove(u'-');
    if (!std::all_of(compact.begin(), compact.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const QString redacted = Redaction::redact(compact);
    if (redacted == compact)
        return std::nullopt;
    return maskedInPlace(text, redacted);
}

// While it lives, the text fields and labels under the widgets show what a picture may show of
// them; then each is as it was, and none has told of a change.
class MaskedFields {
public:
    MaskedFields(const QList<QWidget*>& tops, const ScreensByView& screens) {
        // A screen presented inside the window is found under both.
        QSet<QLineEdit*> fields;
        QSet<QLabel*> labels;
        for (QWidget* top : tops) {
            const auto fieldsUnder = top->findChildren<QLineEdit*>();
            fields.unite(QSet<QLineEdit*>(fieldsUnder.begin(), fieldsUnder.end()));
            const auto labelsUnder = top->findChildren<QLabel*>();
            labels.unite(QSet<QLabel*>(labelsUnder.begin(), labelsUnder.end()));
        }
        for (QLineEdit* field : std::as_const(fields))
            mask(field, holderDataShownBy(field, screens) != nullptr);
        for (QLabel* label : std::as_const(labels)) {
            if (label->text().isEmpty() || !holderDataShownBy(label, screens))
                continue;
            keptLabels_.append({label, label->text()});
            label->setText(Redaction::mask);
            fitToText(label);
        }
    }
    ~MaskedFields() {
        for (const Kept& kept : std::as_const(kept_)) {
            if (!kept.field)
                continue;
            const QSignalBlocker quiet(kept.field);
            kept.field->setText(kept.text);
            kept.field->setPlaceholderText(kept.placeholder);
            kept.field->setCursorPosition(kept.cursor);
            if (kept.selectionStart >= 0)
                kept.field->setSelection(kept.selectionStart, kept.selectionLength);
            kept.field->setModified(kept.modified);
        }
        for (const KeptLabel& kept : std::as_const(keptLabels_))
            if (kept.label) {
                kept.label->setText(kept.text);
                fitToText(kept.label);
            }
    }
    MaskedFields(const MaskedFields&) = delete;
    MaskedFields& operator=(const MaskedFields&) = delete;

private:
    struct Kept {
        QPointer<QLineEdit> field;
        QString text, placeholder;
        int cursor = 0, selectionStart = -1, selectionLength = 0;
        bool modified = false;
    };
    struct KeptLabel {
        QPointer<QLabel> label;
        QString text;
    };

    // A field of the cardholder's data shows its text masked whole.
    void mask(QLineEdit* field, bool holderData) {
        // A field that shows no text as typed (a security code's dots) keeps its look.
        if (field->echoMode() == QLineEdit::Password || field->echoMode() == QLineEdit::NoEcho)
            return;
        const QString name = field->objectName();
        const std::optional<QString> text = holderData && !field->text().isEmpty()
                                                ? std::optional<QString>(Redaction::mask)
                                                : maskedText(name, field->text());
        // A hint holds typed data only as digits ("12 / AA"); "MM / AA" stays.
        const QString hint = field->placeholderText();
        const std::optional<QString> placeholder =
            std::any_of(hint.begin(), hint.end(), [](QChar c) { return c.isDigit(); })
                ? maskedText(name, hint)
                : std::nullopt;
        if (!text && !placeholder)
            return;
        kept_.append({field, field->text(), hint, field->cursorPosition(), field->selectionStart(),
                      field->selectionLength(), field->isModified()});
        const QSignalBlocker quiet(field);
        if (text)
            field->setText(*text);
        if (placeholder)
            field->setPlaceholderText(*placeholder);
    }

    QList<Kept> kept_;
    QList<KeptLabel> keptLabels_;
};

// The window's widget and the containers of what is presented over it that show, lowest first:
// all of them, or those up to the container given (a presentation that lets them show through).
QList<QWidget*> shownUpTo(Window* window, const QWidget* top = nullptr) {
    QList<QWidget*> shown{window->widget()};
    for (ViewController* presented : window->presentedViewControllers()) {
        QWidget* container = window->presentationContainer(presented);
        if (container && container->isVisible())
            shown.append(container);
        if (top && container == top)
            break;
    }
    return shown;
}

// A presentation that lets what lies below show through paints a picture of it: made again,
// from the lowest up, from what the widgets below show now (masked for a picture, or as they were
// again).
void refreshShownThrough(const QList<QWidget*>& shown) {
    for (QWidget* widget : shown)
        for (auto* backdrop :
             widget->findChildren<PresentationBackdrop*>(Qt::FindDirectChildrenOnly))
            backdrop->refresh();
}

QString savePicture(const QPixmap& picture, const QString& file) {
    QByteArray png;
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG") &&
                   DocumentsFolder::writeOwnerOnly(file, png)
               ? file
               : QString();
}

} // namespace

bool makePictureFolder(const QString& folder) {
    return DocumentsFolder::makeFolder(folder);
}

QString saveWindowPicture(Window* window, const QString& file) {
    if (!window || !window->widget())
        return QString();
    QWidget* base = window->widget();
    const QList<QWidget*> shown = shownUpTo(window);
    QPixmap picture;
    {
        const MaskedFields masked(shown, screensOf(window));
        refreshShownThrough(shown);
        picture = base->grab();
        QPainter painter(&picture);
        // Where each screen was put, as a phone shows it: its client area's corner, not the
        // corner of a frame the platform draws around it.
        for (QWidget* container : shown.sliced(1))
            painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) -
                                   base->mapToGlobal(QPoint(0, 0)),
                               container->grab());
    }
    refreshShownThrough(shown);
    return savePicture(picture, file);
}

QString saveWidgetPicture(QWidget* widget, const QString& file, Window* window) {
    if (!widget)
        return QString();
    QList<QWidget*> shown{widget};
    if (window && window->widget()) {
        // A presentation of the window's shows what lies below it through, masked as well.
        const QList<QWidget*> upTo = shownUpTo(window, widget);
        if (upTo.size() > 1 && upTo.last() == widget)
            shown = upTo;
    }
    QPixmap picture;
    {
        const MaskedFields masked(shown, screensOf(window));
        refreshShownThrough(shown);
        picture = widget->grab();
    }
    refreshShownThrough(shown);
    return savePicture(picture, file);
}

bool screenSettled(ViewController* screen, Window* window, const WatchedClock& clock) {
    if (!screen || !screen->isVisible() || !clock.isStill())
        return false;
    if (window)
        for (ViewController* presented : window->presentedViewControllers())
            if (presented->isBeingPresented() || presented->isBeingDismissed())
                return false;
    const auto covers =
        screen->mainView()->findChildren<QWidget*>(QStringLiteral("loadingOverlay"));
    return std::none_of(covers.begin(), covers.end(), [](const QWidget* cover) {
        return cover->property("tarvelloHiding").toBool();
    });
}
