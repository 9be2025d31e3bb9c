#include "shop/ShopChoiceCell.h"

#include "platform/ui/AccessoryImages.h"
#include "ui_kit/UIKitSupport.h"

ShopChoiceCell::ShopChoiceCell(QWidget* parent)
    : TableViewCell(parent) {
    setSelectionStyle(SelectionStyle::None);
    setAttribute(Qt::WA_StyledBackground, true);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(14, 10, 14, 10);
    // Only shown on the theme colour, so the tick is white.
    tickView_ = new ImageView(AccessoryImages::checkmark(Qt::white), this);
    tickView_->setObjectName(QStringLiteral("tickView"));
    tickView_->setFixedSize(tickView_->sizeHint());
    updatedDisplay();
}

void ShopChoiceCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    updatedDisplay();
}

void ShopChoiceCell::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    updatedDisplay();
}

void ShopChoiceCell::updatedDisplay() {
    const bool on = isSelected() || isHighlighted();
    tickView_->setVisible(on);
    setStyleSheet(QStringLiteral("ShopChoiceCell { background: %1; } QLabel { color: %2; "
                                 "background: transparent; }")
                      .arg(on ? UIKitSupport::mainColor().name() : QStringLiteral("#d8d8d8"),
                           on ? QStringLiteral("white") : QStringLiteral("black")));
}
