#include "payment/flow/TypedAmount.h"

#include "platform/ui/TextField.h"

#include <algorithm>

QString typedDigits(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    return digits;
}

double typedAmount(const QString& text, const QString& symbol, bool dropDigitWithoutSymbol) {
    QString digits = typedDigits(text);
    if (dropDigitWithoutSymbol && !text.contains(symbol) && !digits.isEmpty())
        digits.chop(1);
    QString number;
    if (digits.size() >= 3)
        number = digits.left(digits.size() - 2) + u'.' + digits.right(2);
    else if (digits.size() == 2)
        number = QStringLiteral("0.") + digits;
    else if (digits.size() == 1)
        number = QStringLiteral("0.0") + digits;
    else
        number = QStringLiteral("0");
    return number.toDouble();
}

bool editErasesLastDigit(const QString& text, int start, int length, const QString& replacement,
                         const QString& mark) {
    if (!replacement.isEmpty() || mark.isEmpty() || !text.contains(mark))
        return false;
    start = std::clamp(start, 0, int(text.size()));
    length = std::clamp(length, 0, int(text.size()) - start);
    if (!typedDigits(text.mid(start, length)).isEmpty())
        return false;
    return !QString(text).remove(start, length).contains(mark);
}

void AmountEdit::note(const TextField* field, int start, int length, const QString& replacement) {
    field_ = field;
    text_ = field ? field->text() : QString();
    start_ = start;
    length_ = length;
    replacement_ = replacement;
}

bool AmountEdit::takeErasesLastDigit(const TextField* field, const QString& mark) {
    const bool noted = field && field == field_;
    field_ = nullptr;
    return noted && editErasesLastDigit(text_, start_, length_, replacement_, mark);
}
