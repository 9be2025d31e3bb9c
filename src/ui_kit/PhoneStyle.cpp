#include "ui_kit/PhoneStyle.h"

#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScreenLook.h"
#include "ui_kit/UIKitSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextCharFormat>
#include <QToolButton>
#include <cstdlib>

namespace {

// The look's installer, handed to the screen layer when the library is loaded.
[[maybe_unused]] const bool phoneStyleInstallerSet = [] {
    ScreenLook::setInstaller(&PhoneStyle::install);
    return true;
}();

constexpr int kScrollIndicatorWidth = 5;
constexpr int kScrollIndicatorMinLength = 24;
constexpr qreal kSegmentRadius = 4;
constexpr int kSwitchWidth = 51;
constexpr int kSwitchHeight = 31;
// Left inset of a list row's separator.
constexpr int kSeparatorInset = 15;
// How long a scroll indicator stays after the scrolling stops, and its fade.
constexpr int kIndicatorRestMs = 500;
constexpr int kIndicatorFadeMs = 200;
const char* const kFlatCalendar = "tarvelloFlatCalendar";
const char* const kIndicatorSheet = "tarvelloIndicatorSheet";
const char* const kIndicatorWatched = "tarvelloIndicatorWatched";
const char* const kIndicatorOpacity = "tarvelloIndicatorOpacity";
// Title sizes of controls whose screen gives them no font.
constexpr int kButtonPoints = 15;
constexpr int kSegmentPoints = 13;
constexpr int kKeyPoints = 22;
constexpr int kFieldPoints = 15;
constexpr int kWheelPoints = 20;

// Whether the widget's screen chose its font: set on it or on a widget holding it.
bool fontChosen(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_SetFont))
            return true;
    return false;
}

bool inScreen(const QWidget* widget) {
    return widget && ScreenLook::isScreenWidget(widget);
}

QColor theme() {
    return UIKitSupport::mainColor();
}

// A colour the widget's own palette (or a widget holding it) was given, not the default.
bool colourSet(const QWidget* widget, QPalette::ColorRole role) {
    return widget && widget->palette().isBrushSet(QPalette::Active, role);
}

void setAllGroups(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
}

// One crisp line along a side of a rectangle, inside it.
void hairline(QPainter* painter, const QRect& rect, Qt::Edge edge, const QColor& colour) {
    switch (edge) {
    case Qt::TopEdge:
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
        break;
    case Qt::BottomEdge:
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
        break;
    case Qt::LeftEdge:
        painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
        break;
    case Qt::RightEdge:
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
        break;
    }
}

// A chevron of the size of the smaller side (at most 10 points), centred in the box.
void drawChevron(QPainter* painter, const QRectF& box, Qt::ArrowType direction,
                 const QColor& colour) {
    const qreal size = std::min({box.width(), box.height(), 10.0});
    if (size <= 2)
        return;
    const QPointF c = box.center();
    const qreal h = size / 2;
    const qreal q = size / 4;
    QPolygonF shape;
    switch (direction) {
    case Qt::UpArrow:
        shape << QPointF(c.x() - h, c.y() + q) << QPointF(c.x(), c.y() - q)
              << QPointF(c.x() + h, c.y() + q);
        break;
    case Qt::LeftArrow:
        shape << QPointF(c.x() + q, c.y() - h) << QPointF(c.x() - q, c.y())
              << QPointF(c.x() + q, c.y() + h);
        break;
    case Qt::RightArrow:
        shape << QPointF(c.x() - q, c.y() - h) << QPointF(c.x() + q, c.y())
              << QPointF(c.x() - q, c.y() + h);
        break;
    default:
        shape << QPointF(c.x() - h, c.y() - q) << QPointF(c.x(), c.y() + q)
              << QPointF(c.x() + h, c.y() - q);
        break;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(shape);
    painter->restore();
}

QIcon chevronIcon(Qt::ArrowType direction, const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawChevron(&painter, QRectF(2, 2, 12, 12), direction, colour);
    return QIcon(pixmap);
}

// A rectangle with rounded corners on the sides that do not join another segment.
QPainterPath segmentPath(const QRectF& r, bool roundLeft, bool roundRight) {
    const qreal d = 2 * kSegmentRadius;
    QPainterPath path;
    if (roundLeft) {
        path.moveTo(r.left(), r.top() + kSegmentRadius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    } else {
        path.moveTo(r.topLeft());
    }
    if (roundRight) {
        path.lineTo(r.right() - kSegmentRadius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
        path.lineTo(r.right(), r.bottom() - kSegmentRadius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(r.topRight());
        path.lineTo(r.bottomRight());
    }
    if (roundLeft) {
        path.lineTo(r.left() + kSegmentRadius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(r.bottomLeft());
    }
    path.closeSubpath();
    return path;
}

// Which sides of a segment touch another segment of its row.
struct Joins {
    bool left = false;
    bool right = false;
};

Joins segmentJoins(const QPushButton* button) {
    Joins joins;
    const QWidget* parent = button->parentWidget();
    if (!parent)
        return joins;
    const QRect own = button->geometry();
    for (const QObject* child : parent->children()) {
        const auto* other = qobject_cast<const QPushButton*>(child);
        if (!other || other == button || !other->isCheckable() || other->isHidden())
            continue;
        const QRect g = other->geometry();
        if (g.top() > own.bottom() || g.bottom() < own.top())
            continue;
        if (std::abs(g.right() + 1 - own.left()) <= 1)
            joins.left = true;
        if (std::abs(own.right() + 1 - g.left()) <= 1)
            joins.right = true;
    }
    return joins;
}

// A key's place in its grid: whether it is in the first row or column (they get the top and
// left edges the keys above or beside draw for the others).
struct GridPlace {
    bool firstRow = false;
    bool firstColumn = false;
};

GridPlace gridPlace(const QPushButton* key) {
    GridPlace place;
    const QWidget* parent = key->parentWidget();
    const auto* grid = parent ? qobject_cast<const QGridLayout*>(parent->layout()) : nullptr;
    const int index = grid ? grid->indexOf(key) : -1;
    if (index < 0)
        return place;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    place.firstRow = row == 0;
    place.firstColumn = column == 0;
    return place;
}

// The scroll indicator as a bar's own style sheet, for a bar that a style sheet above it
// reaches: what drawScrollBar draws, its handle shown or not.
QString indicatorSheet(bool shown) {
    return QStringLiteral("QScrollBar { background: transparent; border: none; margin: 0; }"
                          "QScrollBar:vertical { width: %1px; }"
                          "QScrollBar:horizontal { height: %1px; }"
                          "QScrollBar::handle { background: %3; border-radius: 1px;"
                          " margin: 1px; }"
                          "QScrollBar::handle:vertical { min-height: %2px; }"
                          "QScrollBar::handle:horizontal { min-width: %2px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0;"
                          " border: none; background: none; }"
                          "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow,"
                          " QScrollBar::right-arrow { width: 0; height: 0; background: none; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(kScrollIndicatorWidth)
        .arg(kScrollIndicatorMinLength)
        .arg(shown ? QStringLiteral("rgba(0, 0, 0, 90)") : QStringLiteral("transparent"));
}

// A bar's indicator shows while the user scrolls (a wheel turn, the bar dragged, a page key)
// and fades out shortly after the scrolling stops, as a phone's does. A scroll made by code (a
// field brought into view, a row centred) shows none. Its opacity is a property of the bar.
class ScrollIndicator : public QObject {
public:
    static void watch(QScrollBar* bar) {
        if (!bar || bar->property(kIndicatorWatched).toBool())
            return;
        bar->setProperty(kIndicatorWatched, true);
        new ScrollIndicator(bar);
    }
    static double opacity(const QWidget* bar) {
        return bar ? bar->property(kIndicatorOpacity).toDouble() : 0.0;
    }

private:
    explicit ScrollIndicator(QScrollBar* bar)
        : QObject(bar)
        , bar_(bar) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) { reveal(); });
        connect(bar, &QAbstractSlider::sliderPressed, this, [this] { reveal(); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this] { reveal(); });
    }

    void reveal() {
        Clock& clock = Clock::current();
        clock.cancel(pending_);
        setOpacity(1.0);
        pending_ = clock.callAfter(kIndicatorRestMs, this, [this] {
            if (bar_->isSliderDown())
                return; // held: its release shows it again
            pending_ = Clock::current().animate(kIndicatorFadeMs, this,
                                                [this](double p) { setOpacity(1.0 - p); });
        });
    }

    void setOpacity(double opacity) {
        bar_->setProperty(kIndicatorOpacity, opacity);
        const bool shown = opacity > 0;
        if (bar_->property(kIndicatorSheet).toBool() && shown != sheetShown_) {
            sheetShown_ = shown;
            bar_->setStyleSheet(indicatorSheet(shown));
        }
        bar_->update();
    }

    QScrollBar* bar_;
    Clock::Handle pending_ = 0;
    bool sheetShown_ = false;
};

bool isPickerWheel(const QWidget* widget) {
    return widget && qobject_cast<const QListView*>(widget) &&
           qobject_cast<const PickerView*>(widget->parentWidget());
}

// The calendar as a flat date picker: a white month bar with chevrons in the theme colour, no
// weekend red, the chosen day in the theme colour.
void flattenCalendar(QCalendarWidget* calendar) {
    if (calendar->property(kFlatCalendar).toBool())
        return;
    calendar->setProperty(kFlatCalendar, true);
    const QColor tint = theme();
    calendar->setGridVisible(false);
    // Weekend days as the other days.
    const QTextCharFormat day = calendar->weekdayTextFormat(Qt::Monday);
    calendar->setWeekdayTextFormat(Qt::Saturday, day);
    calendar->setWeekdayTextFormat(Qt::Sunday, day);
    QTextCharFormat header;
    header.setForeground(PhoneStyle::secondaryColor());
    header.setBackground(Qt::white);
    calendar->setHeaderTextFormat(header);
    if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette palette = bar->palette();
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Highlight})
            setAllGroups(palette, role, Qt::white);
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            setAllGroups(palette, role, tint);
        bar->setPalette(palette);
    }
    const bool rtl = calendar->isRightToLeft();
    if (auto* back = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        back->setIcon(chevronIcon(rtl ? Qt::RightArrow : Qt::LeftArrow, tint));
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(chevronIcon(rtl ? Qt::LeftArrow : Qt::RightArrow, tint));
    if (auto* days =
            calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        QPalette palette = days->palette();
        setAllGroups(palette, QPalette::Highlight, tint);
        setAllGroups(palette, QPalette::HighlightedText, Qt::white);
        setAllGroups(palette, QPalette::AlternateBase, Qt::white);
        days->setPalette(palette);
    }
}

// The elements the look draws itself; any other goes straight to the application's style.
bool handles(QStyle::PrimitiveElement element) {
    switch (element) {
    case QStyle::PE_PanelButtonCommand:
    case QStyle::PE_FrameDefaultButton:
    case QStyle::PE_FrameFocusRect:
    case QStyle::PE_Frame:
    case QStyle::PE_FrameButtonBevel:
    case QStyle::PE_FrameButtonTool:
    case QStyle::PE_PanelButtonTool:
    case QStyle::PE_PanelLineEdit:
    case QStyle::PE_FrameLineEdit:
    case QStyle::PE_FrameTabBarBase:
    case QStyle::PE_IndicatorCheckBox:
        return true;
    default:
        return false;
    }
}

bool handles(QStyle::ControlElement element) {
    switch (element) {
    case QStyle::CE_PushButtonLabel:
    case QStyle::CE_ShapedFrame:
    case QStyle::CE_TabBarTabShape:
    case QStyle::CE_TabBarTabLabel:
    case QStyle::CE_ItemViewItem:
        return true;
    default:
        return false;
    }
}

bool handles(QStyle::ComplexControl control) {
    return control == QStyle::CC_ScrollBar || control == QStyle::CC_ComboBox ||
           control == QStyle::CC_SpinBox;
}

} // namespace

void PhoneStyle::install() {
    QStyle* current = QApplication::style();
    if (!current || qobject_cast<PhoneStyle*>(current))
        return;
    // An application style sheet puts its own style in front; ours goes under it.
    QStyle* base = qstrcmp(current->metaObject()->className(), "QStyleSheetStyle") == 0
                       ? QStyleFactory::create(QStringLiteral("Fusion"))
                       : current;
    QApplication::setStyle(new PhoneStyle(base));
}

PhoneStyle::PhoneStyle(QStyle* base)
    : QProxyStyle(base) {
    setObjectName(QStringLiteral("PhoneStyle"));
}

QColor PhoneStyle::separatorColor() {
    return QColor(200, 200, 200);
}

QColor PhoneStyle::keyColor() {
    return QColor(245, 245, 245);
}

QColor PhoneStyle::keyTitleColor() {
    return QColor(51, 51, 51);
}

QColor PhoneStyle::secondaryColor() {
    return QColor(142, 142, 147);
}

PhoneStyle::ButtonKind PhoneStyle::buttonKind(const QPushButton* button) {
    // A flat button is a title or a picture, whatever it does.
    if (!button || button->isFlat())
        return ButtonKind::Plain;
    if (button->isCheckable())
        return ButtonKind::Segment;
    if (const QWidget* parent = button->parentWidget())
        if (const auto* grid = qobject_cast<const QGridLayout*>(parent->layout()))
            if (grid->columnCount() >= 3 && grid->rowCount() >= 4 && grid->indexOf(button) >= 0)
                return ButtonKind::Key;
    return ButtonKind::Plain;
}

void PhoneStyle::drawSwitch(QPainter* painter, const QRectF& rect, bool on, bool enabled) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(painter->opacity() * 0.5);
    const QRectF track = rect.adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter->setPen(on ? Qt::NoPen : QPen(QColor(220, 220, 220), 1.5));
    painter->setBrush(on ? theme() : QColor(Qt::white));
    painter->drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - knob - 2 : track.left() + 2;
    painter->setPen(QPen(separatorColor(), 0.5));
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter->restore();
}

void PhoneStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (!inScreen(widget))
        return;
    if (!fontChosen(widget)) {
        // A control its screen gave no font takes the phone's size for its kind.
        const QString plain = QStringLiteral("HelveticaNeue");
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            switch (buttonKind(button)) {
            case ButtonKind::Plain:
                widget->setFont(Fonts::named(plain, kButtonPoints));
                break;
            case ButtonKind::Segment:
                widget->setFont(Fonts::named(plain, kSegmentPoints));
                break;
            case ButtonKind::Key:
                widget->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), kKeyPoints));
                break;
            }
        } else if (qobject_cast<const QTabBar*>(widget)) {
            widget->setFont(Fonts::named(plain, kSegmentPoints));
        } else if (qobject_cast<const QLineEdit*>(widget) &&
                   !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())) {
            widget->setFont(Fonts::named(plain, kFieldPoints));
        } else if (isPickerWheel(widget)) {
            widget->setFont(Fonts::named(plain, kWheelPoints));
        }
    }
    if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
        flattenCalendar(calendar);
        return;
    }
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        // A style sheet of a widget holding the bar ("background: ..." without a selector)
        // reaches the bar too and would draw it as a desktop bar: the bar gets the indicator
        // as its own sheet, which comes first. Set after this polish, not inside it.
        if (bar->style() != this && !bar->property(kIndicatorSheet).toBool()) {
            bar->setProperty(kIndicatorSheet, true);
            QMetaObject::invokeMethod(
                bar,
                [bar] { bar->setStyleSheet(indicatorSheet(ScrollIndicator::opacity(bar) > 0)); },
                Qt::QueuedConnection);
        }
        ScrollIndicator::watch(bar);
        return;
    }
    // Selections (of text and of rows) in the theme colour, unless the screen chose one.
    if ((qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
         qobject_cast<QAbstractSpinBox*>(widget)) &&
        !colourSet(widget, QPalette::Highlight)) {
        QPalette palette = widget->palette();
        setAllGroups(palette, QPalette::Highlight, theme());
        setAllGroups(palette, QPalette::HighlightedText, Qt::white);
        widget->setPalette(palette);
    }
}

void PhoneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (!handles(element) || !inScreen(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PE_PanelButtonCommand:
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            drawButtonPanel(option, painter, button);
            return;
        }
        break;
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
    case PE_Frame:
    case PE_FrameButtonBevel:
    case PE_FrameButtonTool:
        return; // no boxes, no focus rings
    case PE_PanelButtonTool:
        return; // bar buttons are titles and pictures only
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // A frameless field draws nothing; a framed one its own fill, if its screen gave it
            // one, and the underline.
            if (frame->lineWidth <= 0)
                return;
            if (colourSet(widget, QPalette::Base))
                painter->fillRect(option->rect, option->palette.base());
            hairline(painter, option->rect, Qt::BottomEdge, separatorColor());
            return;
        }
        break;
    case PE_FrameLineEdit:
        hairline(painter, option->rect, Qt::BottomEdge, separatorColor());
        return;
    case PE_FrameTabBarBase:
        if (const auto* base = qstyleoption_cast<const QStyleOptionTabBarBase*>(option))
            hairline(painter, base->rect,
                     base->shape == QTabBar::RoundedSouth || base->shape == QTabBar::TriangularSouth
                         ? Qt::TopEdge
                         : Qt::BottomEdge,
                     separatorColor());
        return;
    case PE_IndicatorCheckBox:
        drawSwitch(painter, option->rect, option->state & State_On, option->state & State_Enabled);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void PhoneStyle::drawButtonPanel(const QStyleOption* option, QPainter* painter,
                                 const QPushButton* button) const {
    const bool pressed = option->state & (State_Sunken);
    const bool on = option->state & State_On;
    switch (buttonKind(button)) {
    case ButtonKind::Plain:
        // A title alone; a fill only where the screen gave the button one.
        if (colourSet(button, QPalette::Button) && !button->isFlat())
            painter->fillRect(option->rect, option->palette.button());
        return;
    case ButtonKind::Key: {
        painter->fillRect(option->rect, pressed ? separatorColor()
                                        : colourSet(button, QPalette::Button)
                                            ? option->palette.button().color()
                                            : keyColor());
        const GridPlace place = gridPlace(button);
        hairline(painter, option->rect, Qt::RightEdge, separatorColor());
        hairline(painter, option->rect, Qt::BottomEdge, separatorColor());
        if (place.firstRow)
            hairline(painter, option->rect, Qt::TopEdge, separatorColor());
        if (place.firstColumn)
            hairline(painter, option->rect, Qt::LeftEdge, separatorColor());
        return;
    }
    case ButtonKind::Segment: {
        const Joins joins = segmentJoins(button);
        QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The segment on the left draws the line between the two.
        if (joins.left)
            r.setLeft(r.left() - 1);
        const QColor tint =
            colourSet(button, QPalette::Highlight) ? option->palette.highlight().color() : theme();
        QColor fill = Qt::transparent;
        if (on) {
            fill = tint;
        } else if (pressed) {
            fill = tint;
            fill.setAlphaF(0.15);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option->state & State_Enabled))
            painter->setOpacity(0.4);
        painter->setPen(QPen(tint, 1));
        painter->setBrush(fill);
        painter->drawPath(segmentPath(r, !joins.left, !joins.right));
        painter->restore();
        return;
    }
    }
}

void PhoneStyle::drawButtonLabel(const QStyleOption* option, QPainter* painter,
                                 const QPushButton* button) const {
    const auto* original = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!original) {
        QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, button);
        return;
    }
    QStyleOptionButton label(*original);
    const ButtonKind kind = buttonKind(button);
    const bool enabled = option->state & State_Enabled;
    QColor colour;
    if (colourSet(button, QPalette::ButtonText)) {
        colour = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText);
    } else if (kind == ButtonKind::Key) {
        colour = keyTitleColor();
    } else if (kind == ButtonKind::Segment && (option->state & State_On)) {
        colour = Qt::white;
    } else {
        colour =
            colourSet(button, QPalette::Highlight) ? option->palette.highlight().color() : theme();
    }
    if (!enabled && kind != ButtonKind::Segment && !colourSet(button, QPalette::ButtonText))
        colour = QColor(0, 0, 0, 64);
    // A title fades while it is held down, as a phone's does.
    if (kind == ButtonKind::Plain && (option->state & State_Sunken))
        colour.setAlphaF(colour.alphaF() * 0.3);
    setAllGroups(label.palette, QPalette::ButtonText, colour);
    QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, button);
}

void PhoneStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (!handles(element) || !inScreen(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    case CE_PushButtonLabel:
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            drawButtonLabel(option, painter, button);
            return;
        }
        break;
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // Lines stay, as thin separators; boxes go.
            if (frame->frameShape == QFrame::HLine)
                painter->fillRect(
                    QRect(option->rect.left(), option->rect.center().y(), option->rect.width(), 1),
                    separatorColor());
            else if (frame->frameShape == QFrame::VLine)
                painter->fillRect(
                    QRect(option->rect.center().x(), option->rect.top(), 1, option->rect.height()),
                    separatorColor());
            return;
        }
        break;
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            if (tab->state & State_Selected) {
                const bool south =
                    tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth;
                const QRect r = tab->rect;
                painter->fillRect(south ? QRect(r.left(), r.top(), r.width(), 2)
                                        : QRect(r.left(), r.bottom() - 1, r.width(), 2),
                                  theme());
            }
            return;
        }
        break;
    case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            QStyleOptionTab label(*tab);
            // A tab given its own text colour keeps it.
            const bool own = widget && tab->palette.color(QPalette::WindowText) !=
                                           widget->palette().color(QPalette::WindowText);
            if (!own)
                setAllGroups(label.palette, QPalette::WindowText,
                             tab->state & State_Selected ? theme() : secondaryColor());
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    case CE_ItemViewItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            if (isPickerWheel(widget)) {
                // A wheel: the chosen row between two thin lines, the others in grey.
                QStyleOptionViewItem row(*item);
                const bool chosen = row.state & State_Selected;
                row.state &= ~(State_Selected | State_HasFocus | State_MouseOver);
                setAllGroups(row.palette, QPalette::Text,
                             chosen ? QColor(Qt::black) : secondaryColor());
                QProxyStyle::drawControl(element, &row, painter, widget);
                if (chosen) {
                    hairline(painter, item->rect, Qt::TopEdge, separatorColor());
                    hairline(painter, item->rect, Qt::BottomEdge, separatorColor());
                }
                return;
            }
            QProxyStyle::drawControl(element, option, painter, widget);
            const auto* list = qobject_cast<const QListView*>(widget);
            if (list && list->viewMode() == QListView::ListMode &&
                list->flow() == QListView::TopToBottom)
                painter->fillRect(QRect(item->rect.left() + kSeparatorInset, item->rect.bottom(),
                                        item->rect.width() - kSeparatorInset, 1),
                                  separatorColor());
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void PhoneStyle::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar || bar->maximum <= bar->minimum)
        return; // nothing to scroll: no indicator
    // Shown while the user scrolls only.
    ScrollIndicator::watch(qobject_cast<QScrollBar*>(const_cast<QWidget*>(widget)));
    const double opacity = ScrollIndicator::opacity(widget);
    if (opacity <= 0)
        return;
    const QRect handle =
        subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget).adjusted(1, 1, -1, -1);
    if (handle.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(painter->opacity() * opacity);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 90));
    const qreal radius = std::min(handle.width(), handle.height()) / 2.0;
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

void PhoneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (!handles(control) || !inScreen(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    switch (control) {
    case CC_ScrollBar:
        drawScrollBar(option, painter, widget);
        return;
    case CC_ComboBox:
        // Combo and calendar-popup date fields: the underline and a chevron.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            if (combo->frame)
                hairline(painter, option->rect, Qt::BottomEdge, separatorColor());
            if (combo->subControls & SC_ComboBoxArrow)
                drawChevron(painter,
                            QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget),
                            Qt::DownArrow, enabled ? secondaryColor() : separatorColor());
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            if (spin->frame)
                hairline(painter, option->rect, Qt::BottomEdge, separatorColor());
            if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
                const QColor up = enabled && (spin->stepEnabled & QAbstractSpinBox::StepUpEnabled)
                                      ? secondaryColor()
                                      : separatorColor();
                const QColor down =
                    enabled && (spin->stepEnabled & QAbstractSpinBox::StepDownEnabled)
                        ? secondaryColor()
                        : separatorColor();
                drawChevron(painter,
                            QProxyStyle::subControlRect(control, option, SC_SpinBoxUp, widget),
                            Qt::UpArrow, up);
                drawChevron(painter,
                            QProxyStyle::subControlRect(control, option, SC_SpinBoxDown, widget),
                            Qt::DownArrow, down);
            }
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect PhoneStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl subControl, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // The indicator has no arrows: the whole bar is its track.
    if (control != CC_ScrollBar || !bar || !inScreen(widget))
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const int range = bar->maximum - bar->minimum;
    int handleLength = length;
    if (range > 0) {
        handleLength = int(qint64(bar->pageStep) * length / (qint64(range) + bar->pageStep));
        handleLength =
            std::clamp(handleLength, std::min(kScrollIndicatorMinLength, length), length);
    }
    const int position = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                 length - handleLength, bar->upsideDown);
    auto span = [&](int from, int size) {
        return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                          : QRect(r.left(), r.top() + from, r.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = r;
        break;
    case SC_ScrollBarSlider:
        result = span(position, handleLength);
        break;
    case SC_ScrollBarSubPage:
        result = span(0, position);
        break;
    case SC_ScrollBarAddPage:
        result = span(position + handleLength, length - position - handleLength);
        break;
    default:
        return QRect(); // no arrows, no first or last buttons
    }
    return visualRect(bar->direction, r, result);
}

int PhoneStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    // The metric first: layouts ask for margins and spacings often.
    switch (metric) {
    case PM_ScrollBarExtent:
        if (inScreen(widget))
            return kScrollIndicatorWidth;
        break;
    case PM_ScrollBarSliderMin:
        if (inScreen(widget))
            return kScrollIndicatorMinLength;
        break;
    case PM_ScrollView_ScrollBarOverlap:
        // The indicator lies over the content, which keeps the whole width.
        if (inScreen(widget))
            return kScrollIndicatorWidth;
        break;
    case PM_ScrollView_ScrollBarSpacing:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarTabShiftVertical:
        if (inScreen(widget))
            return 0;
        break;
    case PM_DefaultFrameWidth:
        // A box is not drawn, so it takes no room (fields keep their margin).
        if (qobject_cast<const QFrame*>(widget) && inScreen(widget))
            return 0;
        break;
    case PM_IndicatorWidth:
        if (qobject_cast<const QCheckBox*>(widget) && inScreen(widget))
            return kSwitchWidth;
        break;
    case PM_IndicatorHeight:
        if (qobject_cast<const QCheckBox*>(widget) && inScreen(widget))
            return kSwitchHeight;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int PhoneStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ScrollBar_ContextMenu:
    case SH_UnderlineShortcut:
        if (inScreen(widget))
            return 0;
        break;
    case SH_ItemView_ShowDecorationSelected:
        if (inScreen(widget))
            return 1;
        break;
    default:
        break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
