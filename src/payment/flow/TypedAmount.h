#pragma once

#include <QString>

class TextField;

// The ASCII digits of a text, in order: what a person typed into an amount field, whatever
// decoration the field shows around them.
QString typedDigits(const QString& text);

// The amount in a field typed as digits with two implied decimals: the text's ASCII digits,
// whatever else it holds ("$ 1,234.56" and "123456" are 1234.56, "5" is 0.05, no digits 0).
// With dropDigitWithoutSymbol, a text that lost the currency symbol (a backspace deleted it)
// loses its last digit too: "$ 1,234.5" typed back to "1,234.5" reads 123.4.
double typedAmount(const QString& text, const QString& symbol, bool dropDigitWithoutSymbol);

// Whether an edit of an amount field stands for deleting its last digit: the characters of text
// from start, length long, become the replacement, and that types nothing and takes away the
// field's mark (its currency symbol, or "%") but no digit, as a backspace over the mark does.
// Typing or pasting over a selection that held the mark takes it away too, and then every digit
// typed counts; a deletion that took digits with the mark has taken what it deletes.
bool editErasesLastDigit(const QString& text, int start, int length, const QString& replacement,
                         const QString& mark);

// The edit a field is about to make, noted when the field asks its delegate, for the screen's
// reaction to the change that follows. Text the screen sets itself comes with no edit.
class AmountEdit {
public:
    void note(const TextField* field, int start, int length, const QString& replacement);
    // Whether the edit noted for the field erases its last digit (editErasesLastDigit with the
    // mark); the note is spent.
    bool takeErasesLastDigit(const TextField* field, const QString& mark);

private:
    const TextField* field_ = nullptr; // compared only, never used
    QString text_;
    int start_ = 0;
    int length_ = 0;
    QString replacement_;
};
