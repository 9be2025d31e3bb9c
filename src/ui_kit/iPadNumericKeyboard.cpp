#include "ui_kit/iPadNumericKeyboard.h"

#include "platform/core/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/UIKitSupport.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPointer>

#include <algorithm>

iPadNumericKeyboard::iPadNumericKeyboard(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("iPadNumericKeyboard"));
    auto* keys = new QGridLayout(this);
    keys->setContentsMargins(8, 8, 8, 8);
    keys->setSpacing(8);
    auto makeKey = [this, keys](const QString& name, const QString& title, int row, int column,
                                int rowSpan = 1, int columnSpan = 1) {
        auto* key = new QPushButton(title, this);
        key->setObjectName(name);
        key->setFocusPolicy(Qt::NoFocus);
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        keys->addWidget(key, row, column, rowSpan, columnSpan);
        buttons_.append(key);
        connect(key, &QPushButton::clicked, this, [this, key] { buttonTapped(key); });
        return key;
    };
    for (int digit = 1; digit <= 9; ++digit)
        makeKey(QStringLiteral("button%1").arg(digit), QString::number(digit), (digit - 1) / 3,
                (digit - 1) % 3);
    hideButton_ = makeKey(QStringLiteral("hideButton"), QString(), 3, 0);
    makeKey(QStringLiteral("button0"), QStringLiteral("0"), 3, 1, 1, 2);
    deleteButton_ = makeKey(QStringLiteral("deleteButton"), QString(), 0, 3);
    doneButton_ = makeKey(QStringLiteral("doneButton"), QString(), 1, 3, 3, 1);
    // The special keys show pictures of the bundle in the keys' title colour.
    const QColor keyColour(51, 51, 51);
    for (const auto& [key, name] : {std::pair{deleteButton_, UIKitSupport::kDeleteKeyImage},
                                    std::pair{hideButton_, UIKitSupport::kHideKeyboardImage}}) {
        const QIcon picture = UIKitSupport::templateIcon(QLatin1String(name), keyColour);
        key->setIcon(picture);
        key->setIconSize(picture.availableSizes().value(0)); // its own size, read once
    }
    const QFont font = Fonts::named(QStringLiteral("HelveticaNeue"), kKeyFontSize);
    for (QPushButton* key : std::as_const(buttons_))
        key->setFont(font);
    View::setBackgroundColor(this, QColor(200, 200, 200));
    styleKeys();
}

iPadNumericKeyboard* iPadNumericKeyboard::instance() {
    auto* keypad = new iPadNumericKeyboard();
    keypad->setGeometry(0, 0, Device::current().screenSize().width(), kHeight);
    return keypad;
}

void iPadNumericKeyboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    styleKeys(); // the theme colour and the language may have changed since
}

void iPadNumericKeyboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitDoneTitle();
}

void iPadNumericKeyboard::fitDoneTitle() {
    constexpr int kPadding = 8;
    constexpr int kSmallestSize = 12;
    const int room = doneButton_->width() - 2 * kPadding;
    int size = kKeyFontSize;
    for (; size > kSmallestSize; --size)
        if (QFontMetrics(Fonts::named(QStringLiteral("HelveticaNeue"), size))
                .horizontalAdvance(doneButton_->text()) <= room)
            break;
    doneButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), size));
}

void iPadNumericKeyboard::styleKeys() {
    const QString keyStyle = QStringLiteral("QPushButton { color: #333333; background: %1;"
                                            " border: none; border-radius: 6px; }");
    for (QPushButton* key : std::as_const(buttons_))
        if (key != doneButton_)
            key->setStyleSheet(keyStyle.arg(QStringLiteral("white")));
    doneButton_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1;"
                                              " border: none; border-radius: 6px; }")
                                   .arg(UIKitSupport::mainColor().name()));
    doneButton_->setText(
        UIKitSupport::text(QStringLiteral("GlobalTexts"), QStringLiteral("continue")));
    fitDoneTitle();
}

void iPadNumericKeyboard::buttonTapped(QPushButton* key) {
    if (key == hideButton_) {
        resignResponder();
    } else if (key == doneButton_) {
        if (textField_ && textField_->delegate())
            textField_->delegate()->textFieldShouldReturn(textField_);
    } else if (key == deleteButton_) {
        removeDigit();
    } else if (key) {
        addDigit(key->text());
    }
}

void iPadNumericKeyboard::addDigit(const QString& text) {
    NumericKeyboard::typeText(textField_, keyInput_, text);
}

void iPadNumericKeyboard::removeDigit() {
    NumericKeyboard::eraseBackward(textField_, keyInput_);
}

void iPadNumericKeyboard::placeInColumn(QWidget* keypad, const QString& name, QBoxLayout* column,
                                        QWidget* screenView, std::function<void()> fit) {
    auto* pad = qobject_cast<iPadNumericKeyboard*>(keypad);
    if (!pad || !column)
        return;
    pad->setObjectName(name);
    pad->hide();
    column->addWidget(pad);
    QPointer<iPadNumericKeyboard> shown(pad);
    View::onResize(screenView, [shown, fit = std::move(fit)] {
        if (shown && !shown->isHidden())
            fit();
    });
}

bool iPadNumericKeyboard::beginEditing(QWidget* keypad, TextField* field) {
    auto* pad = qobject_cast<iPadNumericKeyboard*>(keypad);
    if (!pad || !field || field->inputView() != pad)
        return false;
    pad->setTextField(field);
    pad->show();
    return true;
}

void iPadNumericKeyboard::fitInto(int room) {
    setFixedHeight(std::clamp(room, 0, kHeight));
}

void iPadNumericKeyboard::resignResponder() {
    if (textField_)
        textField_->resignFirstResponder();
}
