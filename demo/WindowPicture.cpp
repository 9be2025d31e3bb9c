#include "WindowPicture.h"
#include "WatchedClock.h"

#include "platform/core/CardNumber.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/Redaction.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QBuffer>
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

// While it lives, the text fields under the widgets show what a picture may show of them; then
// each is as it was, and none has told of a change.
class MaskedFields {
public:
    explicit MaskedFields(const QList<QWidget*>& tops) {
        // A screen presented inside the window is found under both.
        QSet<QLineEdit*> fields;
        for (QWidget* top : tops) {
            const auto under = top->findChildren<QLineEdit*>();
            fields.unite(QSet<QLineEdit*>(under.begin(), under.end()));
        }
        for (QLineEdit* field : std::as_const(fields))
            mask(field);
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

    void mask(QLineEdit* field) {
        // A field that shows no text as typed (a security code's dots) keeps its look.
        if (field->echoMode() == QLineEdit::Password || field->echoMode() == QLineEdit::NoEcho)
            return;
        const QString name = field->objectName();
        const std::optional<QString> text = maskedText(name, field->text());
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
};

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
    QList<QWidget*> shown{base};
    for (ViewController* presented : window->presentedViewControllers())
        if (QWidget* container = window->presentationContainer(presented);
            container && container->isVisible())
            shown.append(container);
    const MaskedFields masked(shown);
    QPixmap picture = base->grab();
    QPainter painter(&picture);
    // Where each screen was put, as a phone shows it: its client area's corner, not the corner of
    // a frame the platform draws around it.
    for (QWidget* container : std::as_const(shown).sliced(1))
        painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) - base->mapToGlobal(QPoint(0, 0)),
                           container->grab());
    painter.end();
    return savePicture(picture, file);
}

QString saveWidgetPicture(QWidget* widget, const QString& file) {
    if (!widget)
        return QString();
    const MaskedFields masked({widget});
    return savePicture(widget->grab(), file);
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
