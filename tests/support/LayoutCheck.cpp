/*
 * Finds layout offences on a screen: text that does not fit its room, widgets sticking out of
 * their parent or window, characters the font cannot draw, and scroll areas that cut their content
 * while free room is left below them. layoutOffences first compares the window with the device's
 * screen size, then hands the tree to Walk. Walk recurses through the visible widgets and appends
 * to the caller's list. A scroll area is entered only through its viewport, whose children are not
 * held to their parent's bounds. describeLayoutOffences turns the list into one line per offence.
 */
#include "support/LayoutCheck.h"

#include "platform/ui/Services.h"
#include "platform/ui/View.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

// The size a text takes in the font: rich text as a label lays it out, plain text line by line;
// wrapped at the width when wrapWidth is positive (a word longer than the width still sticks out).
QSize textSize(const QString& text, const QFont& font, bool rich, int wrapWidth) {
    // A document with no margin is laid out as a label lays out rich text; idealWidth is the
    // widest line actually used, rounded up.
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
    // Without wrapping, a 100000-wide room stands for no limit, so boundingRect gives the widest
    // line and the height of all lines.
    const QRect room(0, 0, wrapWidth > 0 ? wrapWidth : 100000, 100000);
    return metrics.boundingRect(room, flags, text).size();
}

// An AutoText label counts as rich only when Qt's heuristic finds markup in its text.
bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// A button's shown text: without the mnemonic marks.
QString buttonText(const QAbstractButton* button) {
    QString text = button->text();
    // A doubled ampersand is parked as \x01 while single marks go, then comes back as one: "Save
    // && &Quit" shows "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The characters of the text its font cannot draw, each once, as "U+XXXX" names. Blanks,
// controls, format characters and marks draw nothing of their own.
QStringList missingCharacters(const QString& text, const QFont& font) {
    QStringList missing;
    if (text.isEmpty())
        return missing;
    const QFontMetrics metrics(font);
    // Code points, not UTF-16 units, so a character beyond the basic plane is checked whole rather
    // than as two surrogates.
    const QList<uint> points = text.toUcs4();
    for (const uint c : points) {
        const QChar::Category category = QChar::category(c);
        // U+FFFC, the object replacement character, is skipped with the blanks and marks.
        if (QChar::isSpace(c) || c == 0xFFFC || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Mark_NonSpacing ||
            category == QChar::Mark_Enclosing || category == QChar::Mark_SpacingCombining)
            continue;
        if (metrics.inFontUcs4(c))
            continue;
        // At least four hex digits, upper case: 0xe9 gives "U+00E9".
        const QString name = QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
        if (!missing.contains(name))
            missing << name;
    }
    return missing;
}

// What a label shows, as text: a rich text without its markup.
QString plainTextOf(const QLabel* label) {
    if (!isRich(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// How much of the area's content lies beyond its viewport, down the page.
int hiddenContentHeight(const QAbstractScrollArea* area) {
    // For a QScrollArea the hidden part is the content widget's height beyond the viewport, in
    // pixels; a missing or hidden content widget hides nothing.
    if (const auto* scroll = qobject_cast<const QScrollArea*>(area))
        return scroll->widget() && scroll->widget()->isVisible()
                   ? scroll->widget()->height() - scroll->viewport()->height()
                   : 0;
    const QScrollBar* bar = area->verticalScrollBar();
    const int range = bar ? bar->maximum() - bar->minimum() : 0;
    if (range <= 0)
        return 0;
    // An item view may scroll a row at a time.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(area);
        view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        return range * std::max(1, view->sizeHintForRow(0));
    return range;
}

// Whether a person sees the widget itself: shown, not transparent, of some size, and either a
// leaf or a container that paints its own background.
bool showsSomething(const QWidget* w, const QWidget* top) {
    if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0)
        return false;
    // A fully transparent widget between w and top hides w too.
    for (const QWidget* p = w; p && p != top; p = p->parentWidget())
        if (View::alpha(p) <= 0.0)
            return false;
    if (w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground))
        return true;
    // A container without its own background is seen only through its children, so it counts only
    // when none of its non-window children is visible.
    const auto children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return std::none_of(children.begin(), children.end(), [top](const QWidget* child) {
        return !child->isWindow() && child->isVisibleTo(top);
    });
}

// The free room under the area: the height between its bottom and the window's bottom that no
// widget a person sees takes, within the area's width.
int freeRoomBelow(const QAbstractScrollArea* area, QWidget* top) {
    const QRect own(area->mapTo(top, QPoint(0, 0)), area->size());
    // The strip under the area, as wide as the area: an area at y 100, 200 tall, in a 600-tall
    // window gives a strip from 300, 300 tall.
    const QRect below(own.left(), own.bottom() + 1, own.width(), top->height() - own.bottom() - 1);
    if (below.height() <= 0)
        return 0;
    QList<QPair<int, int>> taken; // rows from, to (exclusive)
    const auto all = top->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        // Skipped are other windows, the area, its content and its ancestors; an ancestor encloses
        // the area and would fill the strip.
        if (w->window() != top || w == area || area->isAncestorOf(w) || w->isAncestorOf(area))
            continue;
        // What is seen of it: the widgets holding it cut it (a scroll area's content too).
        QRect rect(w->mapTo(top, QPoint(0, 0)), w->size());
        // Each widget is clipped by every holder up to top, so content scrolled out of its
        // viewport takes no room.
        for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
            rect &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
        rect &= below;
        if (rect.isEmpty() || !showsSomething(w, top))
            continue;
        taken.append({rect.top(), rect.bottom() + 1});
    }
    // Sorted by start, the sweep counts each row once even where widgets overlap: a 300-tall strip
    // with [300,340) and [320,360) taken leaves 240.
    std::sort(taken.begin(), taken.end());
    int room = below.height();
    int reached = below.top();
    for (const auto& [from, to] : taken) {
        if (to <= reached)
            continue;
        room -= to - std::max(from, reached);
        reached = to;
    }
    return room;
}

class Walk {
public:
    Walk(QWidget* top, QList<LayoutOffence>& offences)
        : top_(top)
        , offences_(offences) {}

    // name is the path of names joined by '/'; contentOfScrollArea is true for a viewport's
    // children, whose content may reach past the viewport.
    void widget(QWidget* w, const QString& path, bool contentOfScrollArea) {
        // A hidden, empty or transparent widget is skipped with all it holds.
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || View::alpha(w) <= 0.0)
            return;
        const QString name = path.isEmpty() ? nameOf(w) : path + QLatin1Char('/') + nameOf(w);
        if (QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
            parent && !contentOfScrollArea) {
            const QRect room = parent->rect();
            const QRect frame = w->geometry();
            // The largest distance past any edge of the parent's rect: a child at x 90, 20 wide,
            // in a 100-wide parent sticks out by 10.
            const int overflow =
                std::max({room.left() - frame.left(), room.top() - frame.top(),
                          frame.right() - room.right(), frame.bottom() - room.bottom()});
            if (overflow > 0) {
                const QRect inWindow(w->mapTo(top_, QPoint(0, 0)), w->size());
                // It counts as outside the window when its rect in top's coordinates is not within
                // top's rect, and as outside its parent otherwise.
                const bool out = !top_->rect().contains(inWindow);
                add(name, shownText(w),
                    out ? QStringLiteral("outside window") : QStringLiteral("outside parent"),
                    overflow);
            }
        }
        text(w, name);
        glyphs(w, name);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            const int hidden = hiddenContentHeight(area);
            if (hidden > 0) {
                const int room = freeRoomBelow(area, top_);
                // Reported only when the free room is at least kFreeRoomBelowScrollArea; the
                // amount is the smaller of the hidden height and the room.
                if (room >= kFreeRoomBelowScrollArea)
                    add(name, QString(), QStringLiteral("content cut with free room below"),
                        std::min(hidden, room));
            }
            // Only the viewport holds what a person sees; its content may reach past it.
            const auto inside =
                area->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget* child : inside)
                widget(child, name, true);
            // The area's own children, such as its scroll bars, are not walked; only what sits in
            // the viewport is.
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
    // The object name when set, else the class name.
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

    // Characters of the shown text its font cannot draw.
    void glyphs(QWidget* w, const QString& name) {
        QStringList texts;
        // A field whose echo mode is not Normal adds an empty text when it holds text; its
        // placeholder is checked when it is empty.
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << plainTextOf(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << buttonText(button);
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            texts << (field->text().isEmpty()                  ? field->placeholderText()
                      : field->echoMode() == QLineEdit::Normal ? field->text()
                                                               : QString());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        for (const QString& shown : std::as_const(texts)) {
            const QStringList missing = missingCharacters(shown, w->font());
            if (!missing.isEmpty())
                add(name, shown,
                    QStringLiteral("character the font cannot draw (%1)")
                        .arg(missing.join(QStringLiteral(", "))),
                    0);
        }
    }

    // Text against the room for it.
    void fits(const QString& name, const QString& text, const QSize& needed, const QSize& room) {
        // Width and height are compared separately, each offence carrying its own excess.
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
            // The margin comes off all four sides; the indent then comes off the width only.
            QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            if (label->indent() > 0)
                room.setWidth(room.width() - label->indent());
            // A label that elides on purpose tells what it paints.
            const QVariant elided = label->property("shownText");
            const QString shown = elided.isValid() ? elided.toString() : label->text();
            // A shownText property that differs from the text but has no ellipsis (U+2026) is an
            // offence with amount 1.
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
            // For a check box or radio button the style's contents rect leaves out the indicator.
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
                // The icon's width and 4 px of spacing come off the room.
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
            // Fields whose echo mode is not Normal are not measured.
            if (shown.isEmpty() || field->echoMode() != QLineEdit::Normal)
                return;
            QStyleOptionFrame option;
            option.initFrom(field);
            option.lineWidth =
                field->hasFrame()
                    ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                    : 0;
            // The room is the style's contents rect, less the field's text margins and the inner 2
            // px by 1 px margin.
            QRect room =
                field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
            room = room.marginsRemoved(field->textMargins());
            room.adjust(2, 1, -2, -1); // the field's own margin around its text
            // A field is one line: advance width by font height, never wrapped.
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
    // A null top gives an empty list.
    if (!top)
        return offences;
    const QSize screen = Device::current().screenSize();
    if (top->isWindow() && screen.isValid()) {
        // The larger of the two excesses: a 400x900 window on a 390x844 screen is 56 out.
        const int overflow =
            std::max(top->width() - screen.width(), top->height() - screen.height());
        if (overflow > 0)
            offences.append({top->objectName().isEmpty()
                                 ? QString::fromLatin1(top->metaObject()->className())
                                 : top->objectName(),
                             QString(), QStringLiteral("outside window"), overflow});
    }
    // The window check comes first, so it heads the list, followed by the walk's offences in tree
    // order.
    Walk(top, offences).widget(top, QString(), false);
    return offences;
}

QString describeLayoutOffences(const QString& screen, const QSize& size,
                               const QList<LayoutOffence>& offences) {
    QStringList lines;
    for (const LayoutOffence& offence : offences) {
        QString text = offence.text.simplified();
        // Whitespace is collapsed, and text over 60 characters is cut to 57 plus "...", which
        // keeps it at 60.
        if (text.size() > 60)
            text = text.left(57) + QStringLiteral("...");
        // For example: Login @ 390x844: title "Welcome" text wider by 12 pt.
        QString line = QStringLiteral("%1 @ %2x%3: %4 \"%5\" %6")
                           .arg(screen)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(offence.widget, text, offence.problem);
        // The amount is appended only when positive; glyph offences carry 0 and end at the
        // problem.
        if (offence.overflow > 0)
            line += QStringLiteral(" by %1 pt").arg(offence.overflow);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
