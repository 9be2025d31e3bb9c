#include "ShopFixture.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/payment/BuyReaderEnterCVVController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/shipping/BuyReaderAddAddressController.h"
#include "support/LayoutCheck.h"
#include "support/PhoneKeyboard.h"

#include <QScrollArea>
#include <QTest>
#include <functional>
#include <optional>

using namespace shoptest;

namespace {

// A shop form, the fields a person fills from the top down with what they type, and the
// controls pinned under its scrolling part.
struct FormCase {
    const char* what;
    std::function<ShopScreen*()> make;
    QList<QPair<const char*, const char*>> typed;
    QStringList pinned;
};

const FormCase kForms[] = {
    {"buyer data",
     [] { return new BuyReaderEnterDataController(); },
     {{"firstName", "Ana"},
      {"lastName", "Perez"},
      {"personalId", "12345678"},
      {"phone", "5555550101"},
      {"streetName", "Mitre"},
      {"streetNumber", "350"},
      {"zipCode", "1000"}},
     {"continueButton"}},
    {"card",
     [] { return new BuyReaderWithCardController(); },
     {{"cardNumber", "4111111111111111"},
      {"expirationDate", "1230"},
      {"securityCode", "123"},
      {"nameOnCard", "ANA"},
      {"personalId", "12345678"}},
     {"termsTextView", "continueButton"}},
    {"other address",
     [] { return new BuyReaderAddAddressController(); },
     {{"streetName", "Mitre"}, {"streetNumber", "350"}, {"zipCode", "1000"}, {"floor", "2B"}},
     {"continueButton"}},
};

// What a field shows is what was typed into it: its digits where the field formats them.
bool showsTyped(const TextField* field, const QString& typed) {
    const QString digits = ShopLook::digitsOnly(typed);
    return digits.isEmpty() ? field->text() == typed
                            : ShopLook::digitsOnly(field->text()) == digits;
}

class ShopKeyboardRoomTest : public ShopTest {
protected:
    // A form on a new purchase over the host in a window of a 4-inch phone, its window active
    // and no field being edited.
    ShopScreen* presentForm(const FormCase& form) {
        window.widget()->resize(375, 568);
        ShopScreen* screen = ShopTest::presentForm(form.make(), 1000);
        QWidget* shown = screen->view()->window();
        shown->activateWindow();
        EXPECT_TRUE(waitUntil([shown] { return shown->isActiveWindow(); }));
        settle();
        return screen;
    }
    static QRect inWindow(const QWidget* w) {
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    }
    // A field's row: its caption and the field.
    static QWidget* rowOf(QWidget* field) {
        QWidget* row = field;
        while (row && !row->objectName().endsWith(QLatin1String("Row")))
            row = row->parentWidget();
        return row;
    }
    // A click where a person puts the pointer, through the window system.
    static void clickAt(QWidget* shown, QPoint point) {
        QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, point);
    }
    // Keys typed through the window system: they reach whatever has the focus.
    static void typeKeys(QWidget* shown, const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(shown->windowHandle(), c.toLatin1());
    }
    // The fields the person can see: wholly inside the form's scrolling part, not under any of
    // the pinned controls shown, and not in room kept for a keyboard.
    static QStringList fieldsHidden(ShopScreen* screen, const QStringList& pinned) {
        QWidget* v = screen->view();
        auto* scroll = v->findChild<QScrollArea*>("scrollView");
        const QRect sight = inWindow(scroll->viewport());
        QList<QRect> covers;
        for (const QString& name : pinned)
            if (auto* control = v->findChild<QWidget*>(name); control && control->isVisible())
                covers << inWindow(control);
        if (auto* gap = v->findChild<QWidget*>("keyboardGap"))
            covers << inWindow(gap);
        QStringList hidden;
        for (const auto* field : scroll->widget()->findChildren<TextField*>()) {
            if (!field->isVisible() || field->focusPolicy() == Qt::NoFocus)
                continue;
            const QRect at = inWindow(field);
            bool covered = !sight.contains(at);
            for (const QRect& cover : covers)
                covered = covered || cover.intersects(at);
            if (covered)
                hidden << field->objectName();
        }
        return hidden;
    }
};

// On a desktop no keyboard shows: a field taking the focus keeps no room for one, the fields stay
// where the person saw them, and the field clicked is the one typed into.
TEST_F(ShopKeyboardRoomTest, OnADesktopTheFieldClickedIsTheFieldTypedInto) {
    for (const FormCase& form : kForms) {
        SCOPED_TRACE(form.what);
        ShopScreen* screen = presentForm(form);
        QWidget* v = screen->view();
        QWidget* shown = v->window();
        QMap<QString, QPoint> seenAt;
        for (const auto& [name, text] : form.typed)
            seenAt.insert(name, inWindow(v->findChild<TextField*>(name)).center());

        for (const auto& [name, text] : form.typed) {
            SCOPED_TRACE(name);
            clickAt(shown, seenAt.value(name));
            typeKeys(shown, QLatin1String(text));
            settle();
            auto* field = v->findChild<TextField*>(name);
            EXPECT_TRUE(field->isFirstResponder());
            EXPECT_TRUE(showsTyped(field, QLatin1String(text))) << field->text().toStdString();
            EXPECT_EQ(v->findChild<QWidget*>("keyboardGap")->height(), 0);
            const QStringList hidden = fieldsHidden(screen, form.pinned);
            EXPECT_TRUE(hidden.isEmpty()) << "hidden: " << hidden.join(", ").toStdString();
            const auto offences = layoutOffences(shown);
            EXPECT_TRUE(offences.isEmpty())
                << describeLayoutOffences(form.what, shown->size(), offences).toStdString();
        }
        // Every field kept its own text: none went on into the one edited before.
        for (const auto& [name, text] : form.typed) {
            const auto* field = v->findChild<TextField*>(name);
            EXPECT_TRUE(showsTyped(field, QLatin1String(text)))
                << name << ": " << field->text().toStdString();
        }
        screenshot(QStringLiteral("25-editing-%1").arg(form.what).replace(' ', '-'));
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

// On a phone the keyboard takes the window's foot: the row of the field tapped slides into
// sight above it and above the pinned controls, and every field can be scrolled to.
TEST_F(ShopKeyboardRoomTest, OnAPhoneTheFieldTappedStaysInSightAboveTheKeyboard) {
    ScopedPhoneKeyboard phone;
    for (const FormCase& form : kForms) {
        SCOPED_TRACE(form.what);
        phone.setShown(true);
        ShopScreen* screen = presentForm(form);
        QWidget* v = screen->view();
        QWidget* shown = v->window();
        auto* scroll = v->findChild<QScrollArea*>("scrollView");
        // The lowest field wholly in sight before the keyboard comes.
        const char* lowest = nullptr;
        for (const auto& [name, text] : form.typed)
            if (!fieldsHidden(screen, form.pinned).contains(QLatin1String(name)))
                lowest = name;
        ASSERT_TRUE(lowest);
        auto* field = v->findChild<TextField*>(lowest);
        clickAt(shown, inWindow(field).center());
        settle();
        ASSERT_TRUE(field->isFirstResponder());
        auto* gap = v->findChild<QWidget*>("keyboardGap");
        EXPECT_EQ(gap->height(), KeyboardNotifications::kKeyboardHeight);
        const QRect sight = inWindow(scroll->viewport());
        EXPECT_LE(sight.bottom(), inWindow(gap).top());
        EXPECT_TRUE(sight.contains(inWindow(rowOf(field)))) << lowest << " out of sight";
        EXPECT_FALSE(fieldsHidden(screen, form.pinned).contains(QLatin1String(lowest)));
        // Every other field can be reached by scrolling.
        for (const auto& [name, text] : form.typed) {
            scroll->ensureWidgetVisible(rowOf(v->findChild<TextField*>(name)), 0, 0);
            EXPECT_FALSE(fieldsHidden(screen, form.pinned).contains(QLatin1String(name))) << name;
        }
        // The keyboard goes: its room with it.
        phone.setShown(false);
        settle();
        EXPECT_EQ(gap->height(), 0);
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

// The security code's panel stands on the keyboard where one shows, at the window's foot where
// none does.
TEST_F(ShopKeyboardRoomTest, TheSecurityCodeStandsAboveTheKeyboard) {
    for (const bool phoneKeyboard : {true, false}) {
        SCOPED_TRACE(phoneKeyboard ? "phone" : "desktop");
        std::optional<ScopedPhoneKeyboard> phone;
        if (phoneKeyboard)
            phone.emplace();
        auto* code = new BuyReaderEnterCVVController();
        code->setPurchase(std::make_shared<PurchaseRecord>());
        code->setCard({{"cc", "4509953566233704"}, {"uid", "w-1"}, {"cvvRequired", true}});
        host->presentViewController(code, false);
        settle();
        auto* field = code->view()->findChild<TextField*>("cvv");
        ASSERT_TRUE(field->isFirstResponder());
        type(field, "123");
        const int keyboard = phoneKeyboard ? KeyboardNotifications::kKeyboardHeight : 0;
        QWidget* panel = code->view()->findChild<QWidget*>("panel");
        const QRect shown = inWindow(panel);
        // On the keyboard's top, but for the screen's margin.
        const int foot = panel->window()->height() - keyboard;
        EXPECT_LE(shown.bottom() + 1, foot);
        EXPECT_GE(shown.bottom() + 1, foot - 20);
        EXPECT_TRUE(
            shown.contains(inWindow(code->view()->findChild<QPushButton*>("continueButton"))));
        host->dismissViewControllerAnimated(false);
        settle();
    }
}

} // namespace
