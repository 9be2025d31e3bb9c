/*
 * Paints a label's text cut with a trailing ellipsis to the width left after margins and indent,
 * while text() keeps the whole string.
 */
#include "platform/ui/ElidingLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent) {}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {}

QString ElidingLabel::shownText() const {
    const int margin = this->margin();
    // A negative indent counts as zero, and a width below zero is clamped to zero.
    const int width = contentsRect().width() - 2 * margin - std::max(indent(), 0);
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(width, 0));
}

QSize ElidingLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    // The minimum width is the ellipsis plus both margins, or the whole text's minimum when that
    // is narrower.
    return QSize(std::min(whole.width(), ellipsis + 2 * margin()), whole.height());
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int margin = this->margin();
    const QRect room = contentsRect().adjusted(margin, margin, -margin, -margin);
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
