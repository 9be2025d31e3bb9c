/*
 * Tests phone number formatting, first through PhoneNumberFormatter alone and then through
 * PhoneTextField as keys, a paste, a drop, a cut and an on-screen keypad edit it. Every edit is
 * expected to keep only the digits, format them for the field's region and leave the caret before
 * the same digit as before. PhoneScreenDelegate plays the delegate of the screen that holds the
 * field: it can refuse every change, and it counts how often it is asked and how often Return
 * reaches it. typeDigits sends one key click per character, so each digit is a separate edit.
 */
#include "support/FieldEdits.h"
#include "support/Printers.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/PhoneNumberFormatter.h"
#include "ui_kit/PhoneTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PhoneScreenDelegate : public TextFieldDelegate {
public:
    // Asked once per attempted edit; returning allow lets the test refuse every change at once.
    bool textFieldShouldChangeCharactersInRange(TextField*, int, int, const QString&) override {
        ++asked;
        return allow;
    }
    bool textFieldShouldReturn(TextField*) override {
        ++returns;
        // Returns false and only counts, so the test sees that Return was passed on to the
        // screen's delegate.
        return false;
    }
    bool allow = true;
    int asked = 0;
    int returns = 0;
};

void typeDigits(PhoneTextField& field, const QString& digits) {
    for (const QChar digit : digits)
        QTest::keyClick(&field, digit.toLatin1());
}

} // namespace

// Each case formats one input for one region; separators already in the input are dropped, so
// "(201) 555-01-23" becomes the same text as the bare ten digits.
TEST(PhoneNumberFormatter, FormatsTheDigitsForTheRegion) {
    struct Case {
        const char* region;
        QString input;
        QString formatted;
    } cases[] = {
        {"US", "2015550123", "(201) 555-0123"},
        {"US", "(201) 555-01-23", "(201) 555-0123"},
        {"AR", "(11) 4321 98-76", "11 4321-9876"},
        {"MX", "", ""},
        {"ZZ", "12345", "12345"}, // a region the library does not know
    };
    for (const Case& c : cases) {
        PhoneNumberFormatter formatter(c.region);
        EXPECT_EQ(formatter.stringForObjectValue(c.input), c.formatted) << c.region;
    }
    // A formatter built without a region uses MX.
    PhoneNumberFormatter mexico;
    EXPECT_EQ(mexico.regionCode(), "MX");
    // Only string values are formatted; an integer, even one made of valid digits, gives no
    // result.
    EXPECT_EQ(mexico.stringForObjectValue(QVariant(551234)), std::nullopt);
    // Pasting digits among separators formats as typing them does.
    EXPECT_EQ(mexico.stringForObjectValue(QString("(55) 12-34")),
              mexico.stringForObjectValue(QString("551234")));

    // Keeps every digit and drops everything else, including the plus sign.
    EXPECT_EQ(PhoneNumberFormatter::digitOnlyString("+52 (55) 1234-5678"), "525512345678");
    // Counts only digits: "(55) 12" has four.
    EXPECT_EQ(PhoneNumberFormatter::valuableCharCountIn("(55) 12"), 4);
    QVariant value;
    // Reading a value back gives the digits alone, "55-12" becoming "5512".
    EXPECT_TRUE(mexico.getObjectValue(&value, "55-12", nullptr));
    EXPECT_EQ(value.toString(), "5512");
    // The match ignores case and looks for the second string anywhere in the first, so "B1" is
    // found in "ab12" and "c" is not.
    EXPECT_TRUE(PhoneNumberFormatter::matchString("ab12", "B1"));
    EXPECT_FALSE(PhoneNumberFormatter::matchString("ab12", "c"));
}

TEST(PhoneTextField, TypingPastingAndDeletingKeepTheCaretBeforeTheSameDigit) {
    PhoneTextField field;
    field.setRegionCode("US");
    QSignalSpy changed(&field, &TextField::editingChanged);
    int blocks = 0;
    field.setTextDidChangeBlock([&](PhoneTextField* sender) {
        EXPECT_EQ(sender, &field);
        ++blocks;
    });

    typeDigits(field, "2015550123");
    EXPECT_EQ(field.text(), "(201) 555-0123");
    EXPECT_EQ(field.cursorPosition(), field.text().size());
    EXPECT_EQ(field.phoneNumber(), "2015550123");
    // One editingChanged signal and one block call for each of the ten typed digits.
    EXPECT_EQ(changed.count(), 10);
    EXPECT_EQ(blocks, 10);

    // Deleting the middle "5": the caret stays before the digit that followed it.
    field.setCursorPosition(8);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "(201) 550-123");
    // The caret lands at 7 in the new text "(201) 550-123", just before the 5 that followed the
    // deleted one.
    EXPECT_EQ(field.cursorPosition(), 7);
    EXPECT_EQ(field.text().mid(field.cursorPosition()), "50-123");

    // A digit typed in the middle: the caret stays before the same digits.
    field.setCursorPosition(7);
    QTest::keyClick(&field, '9');
    // Typing 9 at 7 gives the digits 2015950123, and the caret ends just after the 9, before the
    // same "5-0123" that followed it before.
    EXPECT_EQ(field.text(), "(201) 595-0123");
    EXPECT_EQ(field.text().mid(field.cursorPosition()), "5-0123");

    PhoneTextField argentina;
    argentina.setRegionCode("AR");
    // Pasting a number written with separators gives the same text as typing its ten digits, with
    // the caret at the end.
    QApplication::clipboard()->setText("(11) 4321 98-76");
    QTest::keySequence(&argentina, QKeySequence::Paste);
    EXPECT_EQ(argentina.text(), "11 4321-9876");
    EXPECT_EQ(argentina.cursorPosition(), argentina.text().size());
}

TEST(PhoneTextField, RegionChangeRefusalAndTheScreensDelegate) {
    PhoneTextField field;
    EXPECT_EQ(field.formatter()->regionCode(), "MX");
    EXPECT_EQ(field.keyboardType(), TextField::KeyboardType::NumberPad);
    // Text set in the default MX region is reformatted when the region changes to US.
    field.setFormattedText("2015550123");
    field.setRegionCode("US");
    EXPECT_EQ(field.text(), "(201) 555-0123");
    // The formatter keeps a pointer back to the field that owns it.
    EXPECT_EQ(field.formatter()->textField(), &field);
    field.setFormattedText(QString());
    EXPECT_EQ(field.text(), "");

    PhoneScreenDelegate screen;
    field.setDelegate(&screen);
    EXPECT_EQ(field.delegate(), &screen);
    // US formats the six digits as "201-555"; the caret then goes to 3, just after "201".
    field.setFormattedText("201555");
    field.setCursorPosition(3);
    // With the delegate refusing, neither the key nor the backspace changes text or caret and no
    // editingChanged is sent, yet the delegate is asked once for each.
    screen.allow = false;
    QSignalSpy changed(&field, &TextField::editingChanged);
    QTest::keyClick(&field, '7');
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "201-555");
    EXPECT_EQ(field.cursorPosition(), 3);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(screen.asked, 2);

    // Other questions reach the screen's delegate too.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(screen.returns, 1);
}

TEST(PhoneTextField, TakesAKeypadDigitOnce) {
    std::unique_ptr<NumericKeyboard> keypad(NumericKeyboard::init());
    PhoneTextField field;
    field.setRegionCode("US");
    field.setFormattedText("201555");
    // The caret at the end means the keypad digit is appended after the last 5.
    field.setCursorPosition(field.text().size());
    keypad->setTextField(&field);
    int changes = 0;
    field.setTextDidChangeBlock([&](PhoneTextField*) { ++changes; });
    QTest::mouseClick(keypad->digitButton(0), Qt::LeftButton);
    EXPECT_EQ(field.phoneNumber(), "2015550");
    // The keypad digit goes in once and fires the change block once.
    EXPECT_EQ(changes, 1);
    // The keypad's lower right button deletes the digit before the caret.
    QTest::mouseClick(keypad->buttonRightCorner(), Qt::LeftButton);
    EXPECT_EQ(field.phoneNumber(), "201555");
    EXPECT_EQ(changes, 2);
}

// A drop and a cut are edits like the keys: what is left or brought is formatted as the same
// digits typed would be, and the cut digits go to the clipboard.
TEST(PhoneTextField, ADropOrACutShowsWhatTypingShows) {
    // Builds a separate field and types the digits into it, giving the text that typing them would
    // show, against which the drop and the cut are compared.
    const auto typed = [](const QString& digits) {
        PhoneTextField field;
        field.setRegionCode("AR");
        typeDigits(field, digits);
        return field.text();
    };
    PhoneTextField field;
    field.setRegionCode("AR");
    field.resize(200, 30);
    field.show();
    dropOnField(&field, "(11) 4321 98-76");
    EXPECT_EQ(field.text(), typed("1143219876"));

    // The clipboard first holds other text, so finding "4321" there afterwards shows the cut put
    // it there.
    QApplication::clipboard()->setText("kept");
    // In "11 4321-9876" the selection from index 3, four long, covers exactly those digits.
    field.setSelection(3, 4); // "4321"
    editWithKeys(&field, "cut");
    EXPECT_EQ(field.phoneNumber(), "119876");
    EXPECT_EQ(field.text(), typed("119876"));
    EXPECT_EQ(QApplication::clipboard()->text(), "4321");
}
