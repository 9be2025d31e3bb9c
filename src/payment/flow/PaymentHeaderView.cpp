/*
 * Builds and runs the header of the payment-method picker. buildRows makes the discount,
 * total-before-tax, tax, tip and total rows. buildBars makes the number bar, the tip bar and the
 * discount wheel. Both connect their controls to the PickPaymentMethodController passed in, whose
 * methods do the work. An editable row is a stack of highlight, content, separator and an
 * invisible button, and highlightRow animates those layers when the screen reports a touch. The
 * wheel slides in and out through Clock animations and is flagged while moving, so resizes leave
 * it alone. Static helpers turn typed digits and fractions into percent values and text.
 */
#include "payment/flow/PaymentHeaderView.h"

#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/TypedAmount.h"
#include "platform/core/Fonts.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "texts/Language.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/Extensions/Deprecations.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

using UIKitSupport::text;

// Tells a header row when a press on its button ends off the button: no tap follows.
class ReleaseOffButton : public QObject {
public:
    // The filter is parented to the button, so it is deleted with it, and it is installed on that
    // one button only.
    ReleaseOffButton(QPushButton* button, std::function<void()> released)
        : QObject(button)
        , released_(std::move(released)) {
        button->installEventFilter(this);
    }

    // Returns false on every event, so the button still gets each release and emits clicked only
    // for a release on itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* button = static_cast<QPushButton*>(watched);
            const auto* release = static_cast<QMouseEvent*>(event);
            // The button got the press (releases go where the press went).
            if (release->button() == Qt::LeftButton &&
                !button->rect().contains(release->position().toPoint()))
                released_();
        }
        return false;
    }

private:
    std::function<void()> released_;
};

QWidget* row(QWidget* parent, const char* name) {
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    // Every header row is 44 px tall.
    view->setFixedHeight(44);
    return view;
}

QLabel* caption(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Bold selects the medium face, otherwise the regular one, always at 17 pt. The colour goes to
// WindowText for labels and to Text for fields.
void setFont(QWidget* widget, bool bold, const QColor& colour) {
    widget->setFont(Fonts::named(bold ? QStringLiteral("HelveticaNeue-Medium")
                                      : QStringLiteral("HelveticaNeue-Regular"),
                                 17));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// These sizes apply to the percentage and amount segments of the number bar.
constexpr int kSegmentHeight = 29;
constexpr int kSegmentMinWidth = 90;
// Set on the discount wheel while it slides.
constexpr const char* kSliding = "tarvelloSliding";

// A bar over the keypad: the light grey of the bars with a thin line along its top.
void styleBar(QWidget* bar, int height) {
    // The style sheet selects the bar by its object name, so the bar must be named before this
    // call. For example, "numberToolbar" gives "#numberToolbar { … }".
    bar->setFixedHeight(height);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#%1 { background: #f7f7f7; border-top: 1px solid #d2d2d2; }")
                           .arg(bar->objectName()));
}

// The "OK" item closing one of the header's bars, in the bar's tint and bold, as a done item.
void addDoneButton(QWidget* bar, QBoxLayout* layout, const char* name,
                   PickPaymentMethodController* screen,
                   void (PickPaymentMethodController::*action)(), const QColor& tint) {
    auto* done = new QPushButton(QStringLiteral("OK"), bar);
    done->setObjectName(QString::fromLatin1(name));
    done->setFlat(true);
    done->setFocusPolicy(Qt::NoFocus);
    done->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    QPalette palette = done->palette();
    palette.setColor(QPalette::ButtonText, tint);
    done->setPalette(palette);
    // The click calls the given member on screen. With screen as the connection's context, the
    // connection ends when screen is destroyed.
    QObject::connect(done, &QPushButton::clicked, screen,
                     [screen, action] { (screen->*action)(); });
    layout->addWidget(done);
}

} // namespace

void PaymentHeaderView::buildRows(QWidget* root, QVBoxLayout* column,
                                  PickPaymentMethodController* screen) {
    view = new QWidget(root);
    view->setObjectName(QStringLiteral("headerView"));
    view->setAutoFillBackground(true);
    QPalette grey = view->palette();
    // The header's grey is 0.96 on every channel.
    grey.setColor(QPalette::Window, QColor::fromRgbF(0.96f, 0.96f, 0.96f));
    view->setPalette(grey);
    auto* rows = View::edgeColumn(view);

    // A row, in layers: its highlight (alpha 0 at rest), caption on the left and value on the
    // right, a separator along its bottom, and a transparent button over all of it.
    struct Layers {
        // A null pointer leaves that layer out. The total-before-tax row gets only a separator,
        // and the total row only a highlight.
        QPointer<QWidget>* background = nullptr;
        const char* backgroundName = "";
        QPointer<QWidget>* separator = nullptr;
        const char* separatorName = "";
        QPointer<QPushButton>* button = nullptr;
        const char* buttonName = "";
        void (PickPaymentMethodController::*open)() = nullptr;
    };
    // All layers go into the same grid cell (0, 0), so they overlap, with later ones on top. Each
    // layer made is written back into the member that its Layers pointer names.
    auto makeRow = [&](const char* viewName, const char* labelName, QPointer<QLabel>& label,
                       QWidget* value, const Layers& layers) {
        QWidget* rowView = row(view, viewName);
        auto* stack = new QGridLayout(rowView);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        // The highlight is black at alpha 0. highlightRow fades it to 0.05 while the row is
        // touched.
        if (layers.background) {
            auto* background = new QWidget(rowView);
            background->setObjectName(QString::fromLatin1(layers.backgroundName));
            View::setBackgroundColor(background, Qt::black);
            View::setAlpha(background, 0);
            stack->addWidget(background, 0, 0);
            *layers.background = background;
        }
        auto* content = new QWidget(rowView);
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(15, 0, 15, 0);
        label = caption(content, labelName);
        line->addWidget(label, 1);
        // The value widget, possibly made without a parent, is reparented into the row's content.
        value->setParent(content);
        line->addWidget(value);
        stack->addWidget(content, 0, 0);
        if (layers.separator) {
            auto* separator = new QWidget(rowView);
            separator->setObjectName(QString::fromLatin1(layers.separatorName));
            separator->setFixedHeight(1);
            View::setBackgroundColor(separator, VersionDispatch::veryLightGray());
            // The 1 px separator lies along the bottom edge of the shared cell.
            stack->addWidget(separator, 0, 0, Qt::AlignBottom);
            *layers.separator = separator;
        }
        if (layers.button) {
            auto* button = new QPushButton(rowView);
            button->setObjectName(QString::fromLatin1(layers.buttonName));
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            // The Ignored policy lets the button fill the cell without its size hint affecting the
            // row.
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            // The field being edited keeps the keyboard when another row is touched.
            button->setFocusPolicy(Qt::NoFocus);
            stack->addWidget(button, 0, 0);
            // Raised so that it lies over the content and separator, which were added before it.
            button->raise();
            // A press highlights the row; a tap opens it (highlighted while it is edited); a
            // press released off the row lets it go.
            QObject::connect(button, &QPushButton::pressed, screen,
                             [screen, button] { screen->headerCellTouch(button); });
            new ReleaseOffButton(button, [screen, button] { screen->headerCellUntouch(button); });
            // Each row's own action is captured: makeDiscount, addTaxes or addTip.
            QObject::connect(button, &QPushButton::clicked, screen,
                             [screen, open = layers.open] { (screen->*open)(); });
            *layers.button = button;
        }
        rows->addWidget(rowView);
        return rowView;
    };
    // The fields are right-aligned and frameless, use the number pad, and start disabled.
    auto field = [](const char* name) {
        auto* f = new TextField();
        f->setObjectName(QString::fromLatin1(name));
        f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f->setFrame(false);
        f->setKeyboardType(TextField::KeyboardType::NumberPad);
        f->setEnabled(false);
        f->setMinimumWidth(140);
        return f;
    };
    discount = field("discount");
    tax = field("tax");
    tip = field("tip");
    // Made without a parent; makeRow reparents it into its row.
    totalNoTax = caption(nullptr, "totalNoTax");
    discountView =
        makeRow("discountView", "discountLabel", discountLabel, discount,
                {&discountViewBackground, "discountViewBackground", &discountLine, "discountLine",
                 &discountButton, "discountButton", &PickPaymentMethodController::makeDiscount});
    // Without a button this row cannot be tapped, and without a highlight it never lights up.
    totalNoTaxView = makeRow("totalNoTaxView", "totalNoTaxLabel", totalNoTaxLabel, totalNoTax,
                             {nullptr, "", &totalNoTaxLine, "totalNoTaxLine"});
    taxView = makeRow("taxView", "taxLabel", taxLabel, tax,
                      {&taxViewBackground, "taxViewBackground", &taxLine, "taxLine", &taxButton,
                       "taxButton", &PickPaymentMethodController::addTaxes});
    tipView = makeRow("tipView", "tipLabel", tipLabel, tip,
                      {&tipViewBackground, "tipViewBackground", &tipLine, "tipLine", &tipButton,
                       "tipButton", &PickPaymentMethodController::addTip});

    // The total on the right; the old total and its strike-out lie over the row at frames of
    // their own, the old total at rest under the total, transparent.
    total = caption(nullptr, "total");
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(kTotalWidth);
    // The total row has a highlight only: no separator and no button.
    totalView = makeRow("totalView", "totalLabel", totalLabel, total,
                        {&totalViewBackground, "totalViewBackground"});
    // The old total is a direct child of totalView, outside the grid. Its geometry is set by hand
    // in placeOldTotalAtRest.
    oldTotal = caption(totalView, "oldTotal");
    oldTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(oldTotal, false, VersionDispatch::blackTextColor());
    oldTotal->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 17));
    // Transparent at rest; only its alpha change makes it show.
    View::setAlpha(oldTotal, 0);
    column->addWidget(view);
}

QRect PaymentHeaderView::totalFrame() const {
    // Maps the total label's top-left corner into totalView's coordinates, the frame that the old
    // total is placed against.
    return QRect(total->mapTo(totalView, QPoint(0, 0)), total->size());
}

void PaymentHeaderView::placeOldTotalAtRest() {
    const QRect under = totalFrame();
    // Aligns the right edges: if the total spans x 200 to 320, the old total ends at 320 and
    // starts kOldTotalWidth before it, at the same y and height.
    oldTotal->setGeometry(under.x() + under.width() - kOldTotalWidth, under.y(), kOldTotalWidth,
                          under.height());
}

PaymentHeaderView::Fit PaymentHeaderView::fitText(const QString& text, const QString& fontName,
                                                  double width) {
    // The size starts at 17, may shrink to 12, and is written back by the call. The point size
    // returned is that value truncated to an int.
    qreal size = 17;
    // The text shrinks to fit the width, down to the smallest size, and is cut past that.
    const QSizeF fit = Deprecations::deprecatedSizeWithFontMinFontSize(
        text, Fonts::named(fontName, size), 12, &size, width, LineBreakMode::ByTruncatingTail);
    return {fit.width(), fit.height(), int(size)};
}

void PaymentHeaderView::buildBars(QWidget* root, QVBoxLayout* column,
                                  PickPaymentMethodController* screen) {
    // The number bar of the discount and tax fields: percentage / amount and "OK".
    numberToolbar = new QWidget(root);
    numberToolbar->setObjectName(QStringLiteral("numberToolbar"));
    styleBar(numberToolbar, kNumberBarHeight);
    auto* bar = new QHBoxLayout(numberToolbar);
    bar->setContentsMargins(kBarMargin, 0, kBarMargin, 0);
    // The two segments side by side make one control.
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    percentageSegment = new QPushButton(numberToolbar);
    percentageSegment->setObjectName(QStringLiteral("percentageSegment"));
    amountSegment = new QPushButton(numberToolbar);
    amountSegment->setObjectName(QStringLiteral("amountSegment"));
    // Both segments are checkable. selectSegment keeps at most one of them checked.
    for (QPushButton* b : {percentageSegment.data(), amountSegment.data()}) {
        b->setCheckable(true);
        b->setFixedHeight(kSegmentHeight);
        b->setMinimumWidth(kSegmentMinWidth);
        b->setFocusPolicy(Qt::NoFocus);
        segments->addWidget(b);
    }
    bar->addLayout(segments);
    // Percentage sends 0 and amount sends 1, the same numbering that selectSegment uses.
    QObject::connect(percentageSegment, &QPushButton::clicked, screen,
                     [screen] { screen->changeNumberType(0); });
    QObject::connect(amountSegment, &QPushButton::clicked, screen,
                     [screen] { screen->changeNumberType(1); });
    bar->addStretch(1);
    // A done item tinted dark grey.
    addDoneButton(numberToolbar, bar, "doneWithNumericTextField", screen,
                  &PickPaymentMethodController::doneWithNumericTextField,
                  QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    // The bar is built hidden.
    numberToolbar->hide();
    column->addWidget(numberToolbar);

    // The tip bar, tinted in the theme colour: three fixed tips and "OK".
    tipToolBar = new QWidget(root);
    tipToolBar->setObjectName(QStringLiteral("tipToolBar"));
    styleBar(tipToolBar, kTipBarHeight);
    auto* tipBar = new QHBoxLayout(tipToolBar);
    tipBar->setContentsMargins(kBarMargin, 0, kBarMargin, 0);
    // Exactly three buttons, named fixedTipButton0 to fixedTipButton2, in the order their values
    // are set by configureFixedTipButtons.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(tipToolBar);
        b->setObjectName(QStringLiteral("fixedTipButton%1").arg(i));
        b->setFixedHeight(kFixedTipHeight);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, screen,
                         [screen, b] { screen->fixedTipButtonTapped(b); });
        fixedTipButtons << b;
        tipBar->addWidget(b);
    }
    tipBar->addStretch(1);
    addDoneButton(tipToolBar, tipBar, "doneTipBarButton", screen,
                  &PickPaymentMethodController::tipDoneBarButtonTapped, UIKitSupport::mainColor());
    // Each fixed tip takes its share of the bar's width.
    View::onResize(tipToolBar, [bar = tipToolBar, buttons = fixedTipButtons] {
        const int width = int(kFixedTipShare * (bar->width() - 2 * kBarMargin));
        for (QPushButton* b : buttons)
            if (b)
                b->setFixedWidth(std::max(0, width));
    });
    tipToolBar->hide();
    column->addWidget(tipToolBar);

    // The discount wheel with its bar, over the bottom of the screen while the discount row is
    // open (out of the column: the list keeps its room under it).
    discountPickerView = new QWidget(root);
    discountPickerView->setObjectName(QStringLiteral("discountPickerView"));
    discountPickerView->setAttribute(Qt::WA_StyledBackground);
    discountPickerView->setStyleSheet(QStringLiteral("#discountPickerView { background: white; }"));
    auto* pickerColumn = new QVBoxLayout(discountPickerView);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    pickerColumn->setSpacing(0);
    auto* pickerBar = new QWidget(discountPickerView);
    pickerBar->setObjectName(QStringLiteral("discountPickerToolbar"));
    styleBar(pickerBar, kPickerBarHeight);
    auto* pickerBarLayout = new QHBoxLayout(pickerBar);
    pickerBarLayout->setContentsMargins(kBarMargin, 0, kBarMargin, 0);
    pickerBarLayout->addStretch(1);
    addDoneButton(pickerBar, pickerBarLayout, "doneWithDiscountPicker", screen,
                  &PickPaymentMethodController::doneWithDiscountPicker,
                  QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    pickerColumn->addWidget(pickerBar);
    // The wheel takes both its data and its callbacks from the screen.
    discountPicker = new PickerView(discountPickerView);
    discountPicker->setObjectName(QStringLiteral("discountPicker"));
    discountPicker->setFixedHeight(kPickerHeight);
    discountPicker->setDataSource(screen);
    discountPicker->setDelegate(screen);
    pickerColumn->addWidget(discountPicker);
    discountPickerView->hide();
    // It keeps to the bottom of the screen as the screen changes size.
    View::onResize(root, [picker = discountPickerView, root] {
        // Skipped while the wheel is hidden or sliding, so a resize never cuts a slide short.
        // Otherwise it is pinned to the bottom at full width.
        if (!picker || picker->isHidden() || picker->property(kSliding).toBool())
            return;
        picker->setGeometry(0, root->height() - picker->height(), root->width(), picker->height());
    });

    // All three fields report to the screen. Each change of a field's text reformats that field
    // through its own setter.
    for (TextField* f : {discount.data(), tax.data(), tip.data()})
        f->setDelegate(screen);
    QObject::connect(discount, &TextField::editingChanged, screen,
                     [screen] { screen->setDiscountFormat(); });
    QObject::connect(tip, &TextField::editingChanged, screen, [screen] { screen->setTipFormat(); });
    QObject::connect(tax, &TextField::editingChanged, screen, [screen] { screen->setTaxFormat(); });
}

// A hidden wheel is first placed just below the host, so it slides up into view. Example: a 700 px
// host and a bar-plus-wheel height h slide it from y 700 to 700 − h.
void PaymentHeaderView::openDiscountPicker() {
    QWidget* host = discountPickerView->parentWidget();
    const int height = kPickerBarHeight + kPickerHeight;
    if (discountPickerView->isHidden())
        discountPickerView->setGeometry(0, host->height(), host->width(), height);
    discountPickerView->show();
    discountPickerView->raise();
    slidePicker(host->height() - height, false);
}

void PaymentHeaderView::closeDiscountPicker() {
    // Closing a wheel that is already hidden does nothing.
    if (discountPickerView->isHidden())
        return;
    slidePicker(discountPickerView->parentWidget()->height(), true);
}

// Any slide still running is cancelled first, so a close during an opening, or the reverse, starts
// from where the wheel stands.
void PaymentHeaderView::slidePicker(int toY, bool hideAtEnd) {
    Clock& clock = Clock::current();
    clock.cancel(pickerSlide_);
    QPointer<QWidget> picker = discountPickerView;
    const int fromY = picker->y();
    picker->setProperty(kSliding, true);
    pickerSlide_ = clock.animate(
        kPickerSlideMs, picker,
        [picker, fromY, toY](double t) {
            if (picker)
                picker->move(0, int(std::lround(fromY + (toY - fromY) * t)));
        },
        [picker, hideAtEnd](bool finished) {
            // A slide cancelled by a new one leaves the flag set for its successor. Only a
            // finished slide clears the flag, and it hides the wheel when closing.
            if (!finished || !picker)
                return;
            picker->setProperty(kSliding, false);
            if (hideAtEnd)
                picker->hide();
        });
}

void PaymentHeaderView::selectSegment(int segment) {
    // Any value other than 0 or 1 leaves both segments unchecked.
    percentageSegment->setChecked(segment == 0);
    amountSegment->setChecked(segment == 1);
}

void PaymentHeaderView::stackRows() {
    // Counts the hidden-or-not state of the four rows above the total.
    int visible = 0;
    for (QWidget* r : {discountView.data(), totalNoTaxView.data(), taxView.data(), tipView.data()})
        if (!r->isHidden())
            ++visible;
    // A total row alone is no header at all.
    view->setVisible(visible > 0);
}

void PaymentHeaderView::setCaptions() {
    totalLabel->setText(text("PickPaymentMethod", "total"));
    discountLabel->setText(text("GlobalTexts", "discount"));
    tipLabel->setText(text("PickPaymentMethod", "tip"));
    taxLabel->setText(text("PickPaymentMethod", "taxes"));
    totalNoTaxLabel->setText(text("PickPaymentMethod", "totalNoTaxes"));
}

// A fixed tax shows the tax row in regular black and disables its button. Otherwise the row is
// bold in the theme colour, like discount and tip.
void PaymentHeaderView::setStyle(bool fixedTax) {
    const QColor theme = UIKitSupport::mainColor();
    const QColor black = VersionDispatch::blackTextColor();
    setFont(totalNoTaxLabel, false, black);
    setFont(totalNoTax, false, black);
    setFont(taxLabel, !fixedTax, fixedTax ? black : theme);
    setFont(tax, !fixedTax, fixedTax ? black : theme);
    for (QWidget* w :
         {static_cast<QWidget*>(discountLabel.data()), static_cast<QWidget*>(discount.data()),
          static_cast<QWidget*>(tipLabel.data()), static_cast<QWidget*>(tip.data())})
        setFont(w, true, theme);
    setFont(totalLabel, true, black);
    setFont(total, true, black);
    taxButton->setEnabled(!fixedTax);
}

// Highlighting fades the row's background to alpha 0.05 and its line to 0 over 100 ms. Releasing
// returns them to 0 and 1.
void PaymentHeaderView::highlightRow(QObject* sender, bool highlighted) {
    constexpr int kHighlightMs = 100;
    const double background = highlighted ? 0.05 : 0;
    const double line = highlighted ? 0 : 1;
    auto* widget = qobject_cast<QWidget*>(sender);
    // The sender is a row's button, whose parent is the row view.
    QWidget* rowView = widget ? widget->parentWidget() : nullptr;
    if (rowView && rowView == discountView) {
        View::animateAlpha(discountViewBackground, background, kHighlightMs);
        View::animateAlpha(discountLine, line, kHighlightMs);
    } else if (rowView && rowView == taxView) {
        View::animateAlpha(taxViewBackground, background, kHighlightMs);
        View::animateAlpha(taxLine, line, kHighlightMs);
        // The total-before-tax row's line lies just above the tax row, so it fades with it.
        View::animateAlpha(totalNoTaxLine, line, kHighlightMs);
    } else {
        View::animateAlpha(tipViewBackground, background, kHighlightMs);
        View::animateAlpha(tipLine, line, kHighlightMs);
        // The line above the tip row is the one of the row shown above it.
        if (!taxView->isHidden())
            View::animateAlpha(taxLine, line, kHighlightMs);
        else if (!discountView->isHidden())
            View::animateAlpha(discountLine, line, kHighlightMs);
    }
}

void PaymentHeaderView::configureFixedTipButtons(double maxTip) {
    const QVariantList tips = AccountSettings::instance().tipsList();
    const QColor theme = UIKitSupport::mainColor();
    // The pressed shade falls back to the theme colour itself when no darker colour is given.
    const QColor pressed = AutoLayoutUtilities::darkerColorForColor(theme).value_or(theme);
    for (int i = 0; i < fixedTipButtons.size(); ++i) {
        int v = int(maxTip / 3 * (i + 1));
        if (v % 5 != 0)
            v = v - v % 5 + 5;
        // The settings may give tips as fractions (0.15) or as percentages (15).
        if (i < tips.size()) {
            const double entry = tips.at(i).toDouble();
            v = entry > 0 && entry <= 1 ? int(std::lround(entry * 100)) : int(entry);
        }
        fixedTipButtons.at(i)->setText(QStringLiteral("%1%").arg(v));
        // Filled in the theme colour, darker while held down, the title in white.
        fixedTipButtons.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                           " QPushButton:pressed { background: %2; }")
                .arg(theme.name(), pressed.name()));
    }
}

// For digit strings the result is always 0 to 100. "1234" is cut to 12, "1000" becomes 100, "100"
// stays 100, "105" gives 10, and erasing from "100" gives 10. An empty string gives 0.
int PaymentHeaderView::typedWholePercent(const QString& current, bool erasesLastDigit) {
    // Only the digits count: a sign or anything else typed, pasted or dropped is no part of it.
    QString s = typedDigits(current);
    if (erasesLastDigit)
        s.chop(1);
    if (s.size() > 2 && s != QLatin1String("100"))
        s = s == QLatin1String("1000") ? QStringLiteral("100") : s.left(2);
    return s.isEmpty() ? 0 : s.toInt();
}

QString PaymentHeaderView::percentText(double fraction) {
    // Rounded to a whole percent: 0.125 gives 12.5, and qRound64 turns that into "13%".
    return QStringLiteral("%1%").arg(qRound64(fraction * 100));
}

QString PaymentHeaderView::taxText(double fraction) {
    // Always two decimals, with %% for the literal sign: 0.125 gives "12.50%".
    return QString::asprintf("%.2f%%", fraction * 100);
}

// Drops every percent sign and comma before parsing, so "15%" gives 0.15 and "1,000%" gives 10.
// Text that does not parse gives 0.
double PaymentHeaderView::percentValue(const QString& text) {
    QString digits = text;
    digits.remove(u'%').remove(u',');
    return digits.trimmed().toDouble() / 100;
}
