#include "platform/ui/TextField.h"
#include "support/FieldEdits.h"
#include "support/Printers.h"

#include <QClipboard>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace {

// An amount field's screen: it refuses an edit that takes its "$" or brings anything but digits,
// and shows every change it takes with its thousands grouped.
class AmountScreen : public TextFieldDelegate {
public:
    explicit AmountScreen(TextField* field) {
        field->setDelegate(this);
        QObject::connect(field, &TextField::editingChanged, field, [field] {
            QString digits;
            for (QChar c : field->text())
                if (c.isDigit())
                    digits += c;
            for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
                digits.insert(at, u',');
            field->setText(QStringLiteral("$") + digits);
        });
    }
    bool textFieldShouldChangeCharactersInRange(TextField*, int start, int length,
                                                const QString& replacement) override {
        asked << QStringLiteral("%1,%2,%3").arg(start).arg(length).arg(replacement);
        for (QChar c : replacement)
            if (!c.isDigit())
                return false;
        return start > 0 || length == 0;
    }
    QStringList asked;
};

} // namespace

// Every way a person edits a field asks its screen first and then lets the screen format what it
// took, as a typed key does; a refused cut leaves the clipboard as it was, and there is no undo.
TEST(TextFieldEdits, EveryWayOfEditingAsksTheScreenAndShowsWhatItFormats) {
    const QString on23 = "home right right right shift-right shift-right "; // selects "23"
    const struct {
        const char* name;
        QString script; // editWithKeys, on "$1,234"
        std::optional<QKeySequence::StandardKey> standard = std::nullopt; // pressed after it
        QStringList asked;
        QString shown;
        QString clipboard = "kept";
    } cases[] = {
        {"Ctrl+X", on23 + "cut", {}, {"3,2,"}, "$14", "23"},
        {"Ctrl+X over the mark", "home shift-right shift-right cut", {}, {"0,2,"}, "$1,234"},
        {"Shift+Del", on23 + "key:Shift+Del", {}, {"3,2,"}, "$14", "23"},
        {"menu Cut", "home shift-right shift-right menu:Cut", {}, {"0,2,"}, "$1,234"},
        {"menu Delete", "end shift-left shift-left menu:Delete", {}, {"4,2,"}, "$12"},
        {"menu Delete over the mark",
         "home shift-right shift-right menu:Delete",
         {},
         {"0,2,"},
         "$1,234"},
        {"menu Paste", "end menu-paste:56", {}, {"6,0,56"}, "$123,456", "56"},
        {"menu Paste of a sign", "all menu-paste:-15", {}, {"0,6,-15"}, "$1,234", "-15"},
        {"middle-click paste", "end middle-paste:56", {}, {"6,0,56"}, "$123,456"},
        {"drop", "end drop:56", {}, {"6,0,56"}, "$123,456"},
        {"drop of a sign", "home drop:-", {}, {"0,0,-"}, "$1,234"},
        {"undo after a cut", on23 + "cut undo", {}, {"3,2,"}, "$14", "23"},
        {"redo", on23 + "cut undo redo", {}, {"3,2,"}, "$14", "23"},
        {"menu Undo after a cut", on23 + "cut menu:Undo", {}, {"3,2,"}, "$14", "23"},
        {"the word before", "end key:Ctrl+Backspace", {}, {"3,3,"}, "$1"},
        {"the word after", "home right right right key:Ctrl+Del", {}, {"3,3,"}, "$1"},
        {"to the end of the line",
         "home right right",
         QKeySequence::DeleteEndOfLine,
         {"2,4,"},
         "$1",
         ",234"},
        {"the whole line", "end", QKeySequence::DeleteCompleteLine, {"0,6,"}, "$1,234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.standard && QKeySequence::keyBindings(*c.standard).isEmpty())
            continue; // no such key on this platform
        if (c.script.contains("middle-paste") && !QApplication::clipboard()->supportsSelection())
            continue; // no selection to paste from on this platform
        QApplication::clipboard()->setText("kept");
        TextField field;
        AmountScreen screen(&field);
        field.resize(200, 30);
        field.setText("$1,234");
        field.show();
        editWithKeys(&field, c.script);
        if (c.standard)
            pressStandardKey(&field, *c.standard);
        EXPECT_EQ(screen.asked, c.asked);
        EXPECT_EQ(field.text(), c.shown);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);
    }
}
