#include "support/LayoutCheck.h"

#include "platform/ui/Services.h"
#include "platform/ui/View.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextDocument>
#include <cmath>

namespace {

// The size a text takes in the font: rich text as a label lays it out, plain text line by line;
// wrapped at the width when wrapWidth is positive (a word longer than the width still sticks out).
QSize textSize(const QString& text, const QFont& font, bool rich, int wrapWidth) {
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        document.setTextWidth(wrapWidth > 0 ? wrapWidth : -1);
        return QSize(int(std::ceil(document.idealWidth())),
                     int(std::ceil(document.size().height())));
    }
    const QFontMetrics metrics(font);
    int flags = Qt::TextExpandTabs;
    if (wrapWidth > 0)
        flags |= Qt::TextWordWrap;
    const QRect room(0, 0, wrapWidth > 0 ? wrapWidth : 100000, 100000);
    return metrics.boundingRect(room, flags, text).size();
}

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// A button's shown text: without the mnemonic marks.
QString buttonText(const QAbstractButton* button) {
    QString text = button->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class Walk {
public:
    Walk(QWidget* top, QList<LayoutOffence>& offences)
        : top_(top)
        , offences_(offences) {}

    void widget(QWidget* w, const QString& path, bool contentOfScrollArea) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || View::alpha(w) <= 0.0)
            return;
        const QString name = path.isEmpty() ? nameOf(w) : path + QLatin1Char('/') + nameOf(w);
        if (QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
            parent && !contentOfScrollArea) {
            const QRect room = parent->rect();
            const QRect frame = w->geometry();
            const int overflow =
                std::max({room.left() - frame.left(), room.top() - frame.top(),
                          frame.right() - room.right(), frame.bottom() - room.bottom()});
            if (overflow > 0) {
                const QRect inWindow(w->mapTo(top_, QPoint(0, 0)), w->size());
                const bool out = !top_->rect().contains(inWindow);
                add(name, shownText(w),
                    out ? QStringLiteral("outside window") : QStringLiteral("outside parent"),
                    overflow);
            }
        }
        text(w, name);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            // Only the viewport holds what a person sees; its content may reach past it.
            const auto inside =
                area->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget* child : inside)
                widget(child, name, true);
            return;
        }
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QScrollBar*>(w))
            return; // their parts are the widget's own business
        const auto children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children)
            if (!child->isWindow())
                widget(child, name, false);
    }

private:
    static QString nameOf(const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }
    static QString shownText(const QWidget* w) {
        if (auto* label = qobject_cast<const QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text();
        if (auto* field = qobject_cast<const QLineEdit*>(w))
            return field->text().isEmpty() ? field->placeholderText() : field->text();
        return QString();
    }

    void add(const QString& name, const QString& text, const QString& problem, int overflow) {
        offences_.append({name, text, problem, overflow});
    }

    // Text against the room for it.
    void fits(const QString& name, const QString& text, const QSize& needed, const QSize& room) {
        if (needed.width() > room.width())
            add(name, text, QStringLiteral("text wider"), needed.width() - room.width());
        if (needed.height() > room.height())
            add(name, text, QStringLiteral("text taller"), needed.height() - room.height());
    }

    void text(QWidget* w, const QString& name) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                return;
            const int margin = label->margin();
            QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            if (label->indent() > 0)
                room.setWidth(room.width() - label->indent());
            // A label that elides on purpose tells what it paints.
            const QVariant elided = label->property("shownText");
            const QString shown = elided.isValid() ? elided.toString() : label->text();
            if (shown != label->text() && !shown.contains(QChar(0x2026)))
                add(name, label->text(), QStringLiteral("cut without an ellipsis"), 1);
            const QSize needed =
                textSize(shown, label->font(), isRich(label), label->wordWrap() ? room.width() : 0);
            fits(name, label->text(), needed, room.size());
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString shown = buttonText(button);
            if (shown.isEmpty())
                return;
            QRect room = button->rect();
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                option.icon = button->icon();
                option.iconSize = button->iconSize();
                room = button->style()->subElementRect(qobject_cast<QCheckBox*>(button)
                                                           ? QStyle::SE_CheckBoxContents
                                                           : QStyle::SE_RadioButtonContents,
                                                       &option, button);
            } else {
                // The frame and a little air on either side; the icon beside the text.
                room.adjust(2, 0, -2, 0);
                if (!button->icon().isNull())
                    room.setWidth(room.width() - button->iconSize().width() - 4);
            }
            QSize needed = textSize(shown, button->font(), false, 0);
            fits(name, button->text(), needed, room.size());
            return;
        }
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            const QString shown =
                field->text().isEmpty() ? field->placeholderText() : field->text();
            if (shown.isEmpty() || field->echoMode() != QLineEdit::Normal)
                return;
            QStyleOptionFrame option;
            option.initFrom(field);
            option.lineWidth =
                field->hasFrame()
                    ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                    : 0;
            QRect room =
                field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
            room = room.marginsRemoved(field->textMargins());
            room.adjust(2, 1, -2, -1); // the field's own margin around its text
            const QSize needed(QFontMetrics(field->font()).horizontalAdvance(shown),
                               QFontMetrics(field->font()).height());
            fits(name, shown, needed, room.size());
        }
    }

    QWidget* top_;
    QList<LayoutOffence>& offences_;
};

} // namespace

QList<LayoutOffence> layoutOffences(QWidget* top) {
    QList<LayoutOffence> offences;
    if (!top)
        return offences;
    const QSize screen = Device::current().screenSize();
    if (top->isWindow() && screen.isValid()) {
        const int overflow =
            std::max(top->width() - screen.width(), top->height() - screen.height());
        if (overflow > 0)
            offences.append({top->objectName().isEmpty()
                                 ? QString::fromLatin1(top->metaObject()->className())
                                 : top->objectName(),
                             QString(), QStringLiteral("outside window"), overflow});
    }
    Walk(top, offences).widget(top, QString(), false);
    return offences;
}

QString describeLayoutOffences(const QString& screen, const QSize& size,
                               const QList<LayoutOffence>& offences) {
    QStringList lines;
    for (const LayoutOffence& offence : offences) {
        QString text = offence.text.simplified();
        if (text.size() > 60)
            text = text.left(57) + QStringLiteral("...");
        lines << QStringLiteral("%1 @ %2x%3: %4 \"%5\" %6 by %7 pt")
                     .arg(screen)
                     .arg(size.width())
                     .arg(size.height())
                     .arg(offence.widget, text, offence.problem)
                     .arg(offence.overflow);
    }
    return lines.join(QLatin1Char('\n'));
}
