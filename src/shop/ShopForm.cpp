#include "shop/ShopForm.h"

#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/PickerView.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace ShopForm {

TextField* addField(QWidget* parent, QFormLayout* form, const QString& name, const QString& caption,
                    TextField* field) {
    auto* row = new QWidget(parent);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* label = new QLabel(caption, row);
    label->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 12));
    label->setStyleSheet(QStringLiteral("color: #777;"));
    if (!field)
        field = new TextField(row);
    else
        field->setParent(row);
    field->setObjectName(name);
    field->setPlaceholderText(caption);
    field->setMinimumHeight(34);
    column->addWidget(label);
    column->addWidget(field);
    form->addRow(row);
    return field;
}

Builder::Builder(QWidget* root, QVBoxLayout* column, TextFieldDelegate* delegate,
                 QList<QPointer<TextField>>* required, Body body)
    : delegate_(delegate)
    , required_(required) {
    if (body == Body::Scrolling) {
        scroll_ = new QScrollArea(root);
        scroll_->setObjectName(QStringLiteral("scrollView"));
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame); // the form is the screen, not a box on it
        body_ = new QWidget();
        form_ = new QFormLayout(body_);
        form_->setContentsMargins(16, 8, 16, 8);
        scroll_->setWidget(body_);
        column->addWidget(scroll_, 1);
    } else {
        body_ = root;
        form_ = new QFormLayout();
        column->addLayout(form_);
    }
}

TextField* Builder::add(const char* name, const char* caption, TextField* made) {
    TextField* field =
        addField(body_, form_, QLatin1String(name), QString::fromUtf8(caption), made);
    field->setDelegate(delegate_);
    return field;
}

TextField* Builder::required(const char* name, const char* caption,
                             TextField::KeyboardType keyboard, TextField* made) {
    TextField* field = add(name, caption, made);
    field->setKeyboardType(keyboard);
    if (required_)
        *required_ << field;
    return field;
}

TextField* Builder::optional(const char* name, const char* caption) {
    return add(name, caption, nullptr);
}

void Builder::addProvinceChooser(QPushButton** button, PickerView** picker) {
    auto* stateButton = new QPushButton(body_);
    stateButton->setObjectName(QStringLiteral("stateButton"));
    stateButton->setMinimumHeight(36);
    // A row of the form like its fields: the province on a thin line, no raised box.
    stateButton->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding: 6px 2px; border: none; "
        "border-bottom: 1px solid #c8c8c8; background: transparent; color: black; }"));
    form_->addRow(stateButton);
    auto* statePicker = new PickerView(body_);
    statePicker->setObjectName(QStringLiteral("statePicker"));
    // No room until it opens: the form gives it its room then.
    statePicker->setFixedHeight(0);
    statePicker->setVisible(false);
    form_->addRow(statePicker);
    *button = stateButton;
    *picker = statePicker;
}

QWidget* Builder::row(const char* name) const {
    return body_->findChild<QWidget*>(QLatin1String(name) + QStringLiteral("Row"));
}

TextField* addHintUnder(TextField* field, const QString& name) {
    QWidget* row = field->parentWidget();
    auto* rowLayout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    if (!rowLayout)
        return nullptr;
    const int at = rowLayout->indexOf(field);
    auto* stack = new QWidget(row);
    auto* cell = new QGridLayout(stack);
    cell->setContentsMargins(0, 0, 0, 0);
    auto* hint = new TextField(stack);
    hint->setObjectName(name);
    hint->setFocusPolicy(Qt::NoFocus);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setMinimumHeight(field->minimumHeight());
    rowLayout->removeWidget(field);
    field->setParent(stack);
    // Same cell, same size and font: the hint's characters stand under the field's.
    cell->addWidget(hint, 0, 0);
    cell->addWidget(field, 0, 0);
    field->raise();
    // Over the screen's own background rule: the field lets the hint show through.
    field->setStyleSheet(QStringLiteral("background: transparent;"));
    rowLayout->insertWidget(at, stack);
    return hint;
}

namespace {

// The row of the field being edited in the root's scrolling form, caption and all, scrolled into
// the form's sight as it stands now.
void keepEditedRowInSight(QWidget* root) {
    auto* scroll = root->findChild<QScrollArea*>(QStringLiteral("scrollView"));
    QWidget* body = scroll ? scroll->widget() : nullptr;
    QWidget* edited = FirstResponder::current();
    if (!body || !edited || !body->isAncestorOf(edited))
        return;
    QWidget* row = edited;
    while (row->parentWidget() != body && !row->objectName().endsWith(QLatin1String("Row")))
        row = row->parentWidget();
    // The scroll area's height follows the gap now, not on a later turn.
    if (QLayout* screen = root->layout())
        screen->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll, &request);
    scroll->ensureWidgetVisible(row, 0, 0);
}

} // namespace

QWidget* addKeyboardGap(QWidget* root, QVBoxLayout* column) {
    auto* gap = new QWidget(root);
    gap->setObjectName(QStringLiteral("keyboardGap"));
    gap->setFixedHeight(0);
    column->addWidget(gap);
    // The running slide, owned by the gap's connections.
    auto slide = std::make_shared<Clock::Handle>(0);
    const QPointer<QWidget> target(gap);
    const QPointer<QWidget> screen(root);
    // The gap takes the height; shown for a field, the field's row stays in sight all the way.
    const auto follow = [target, screen, slide](int height, int durationMs, bool forField) {
        if (!target)
            return;
        if (*slide)
            Clock::current().cancel(std::exchange(*slide, 0));
        const auto step = [target, screen, forField](int now) {
            target->setFixedHeight(now);
            if (forField && screen)
                keepEditedRowInSight(screen);
        };
        const int from = target->height();
        if (durationMs <= 0 || from == height) {
            step(height);
            return;
        }
        *slide = Clock::current().animate(
            durationMs, target,
            [target, from, height, step](double progress) {
                if (target)
                    step(from + qRound((height - from) * progress));
            },
            [slide](bool) { *slide = 0; });
    };
    KeyboardNotifications& keyboard = KeyboardNotifications::instance();
    QObject::connect(&keyboard, &KeyboardNotifications::keyboardDidShow, gap,
                     [gap, follow](const QRect&, const QRect& end, int durationMs) {
                         // Shown for a field of this screen, also one given the focus before the
                         // screen shows; another screen's keyboard is not this one's business.
                         QWidget* view = gap->parentWidget();
                         QWidget* edited = FirstResponder::current();
                         if (!edited || !view->isAncestorOf(edited))
                             return;
                         // The keyboard's frame is in window coordinates: the gap is the part of
                         // the screen's view under the keyboard's top.
                         const int top = view->mapFrom(view->window(), end.topLeft()).y();
                         follow(qBound(0, view->height() - top, end.height()), durationMs, true);
                     });
    QObject::connect(
        &keyboard, &KeyboardNotifications::keyboardWillHide, gap,
        [follow](const QRect&, const QRect&, int durationMs) { follow(0, durationMs, false); });
    return gap;
}

} // namespace ShopForm
