#pragma once

#include <QLabel>

// A one-line label that fits its text to its width, as a bar title does: a text too wide ends in
// an ellipsis. text() stays the whole text; shownText() is what it paints.
class ElidingLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // The text as painted: whole when it fits, else cut with an ellipsis at the end.
    QString shownText() const;
    // A layout may narrow it down to an ellipsis.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
