/*
 * Tests the layout check on plain widgets in a 320x568 window before it runs on real screens. Each
 * test puts widgets in the fixture's window and calls check(), which shows the window, lets one
 * event loop turn lay it out and collects the offences. Each offence names the widget by a path
 * that starts with the window's class, the problem and how many points it goes beyond. SetUp sets
 * the device's screen to the window's size, and TearDown clears it so later tests start without
 * one.
 */
#include "support/LayoutCheck.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "support/TestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// A phone-sized window of plain widgets on the phone idiom's screen.
class LayoutCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen matches the window, so the window itself fits; the last test grows the window
        // past this screen.
        Device::current().setScreenSize(QSize(320, 568));
        window.resize(320, 568);
    }
    // An empty size takes the device back to having no screen size set, so a size does not leak
    // into later tests.
    void TearDown() override { Device::current().setScreenSize(QSize()); }

    // Shows the window with what was put in it (a child made after the window shows would
    // stay hidden) and checks it.
    QList<LayoutOffence> check() {
        // Children must be added before this: the show makes them visible, and the event loop turn
        // applies their geometry and fonts before they are measured.
        window.show();
        runEventLoopTurn();
        return layoutOffences(&window);
    }
    static QString problems(const QList<LayoutOffence>& offences) {
        // Joins "widget problem" pairs with commas, both for failure messages and for the
        // contains() checks on what was found.
        QStringList list;
        for (const LayoutOffence& offence : offences)
            list << offence.widget + QLatin1Char(' ') + offence.problem;
        return list.join(QStringLiteral(", "));
    }

    // The offences are these, in order: the widget, the problem and the points beyond.
    struct Expected {
        const char* widget;
        const char* problem;
        int overflow;
    };
    static void expectOffences(const QList<LayoutOffence>& offences,
                               std::initializer_list<Expected> expected) {
        // Stops the test on a count mismatch so the at(i) calls below never index past the end.
        ASSERT_EQ(offences.size(), qsizetype(expected.size())) << problems(offences).toStdString();
        qsizetype i = 0;
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.widget);
            EXPECT_EQ(offences.at(i).widget, e.widget);
            EXPECT_EQ(offences.at(i).problem, e.problem);
            EXPECT_EQ(offences.at(i).overflow, e.overflow);
            ++i;
        }
    }

    // Parentless, so it is a top-level window; each widget a test makes is its child and is
    // deleted with the fixture.
    QWidget window;
};

TEST_F(LayoutCheckTest, AScreenThatFitsHasNoOffence) {
    auto* label = new QLabel(QStringLiteral("Total"), &window);
    label->setGeometry(10, 10, 200, 30);
    auto* wrapped = new QLabel(QStringLiteral("Una frase larga que se parte en varias líneas "
                                              "dentro de su rectángulo."),
                               &window);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(10, 50, 200, 120);
    auto* button = new QPushButton(QStringLiteral("Listo"), &window);
    button->setGeometry(10, 180, 120, 40);
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Correo"));
    field->setGeometry(10, 230, 200, 36);
    // An elided text fits by being elided, and shows the ellipsis.
    auto* elided = new QLabel(&window);
    // elidedText shortens the text to the label's 80 points, so the label shows exactly what fits.
    elided->setGeometry(10, 280, 80, 30);
    elided->setText(
        QFontMetrics(elided->font())
            .elidedText(QStringLiteral("Guía de Usuario de la aplicación"), Qt::ElideRight, 80));
    // This makes sure the text really was shortened; without it the test would not cover the
    // elided case.
    ASSERT_TRUE(elided->text().endsWith(QChar(0x2026)));
    // So does a label that elides what it paints, keeping its whole text.
    auto* title = new ElidingLabel(QStringLiteral("Guía de Usuario de la aplicación"), &window);
    // At 90 points the label paints a shortened shownText but keeps its whole text, which the
    // check must accept.
    title->setGeometry(10, 320, 90, 30);
    ASSERT_EQ(title->text(), "Guía de Usuario de la aplicación");
    ASSERT_TRUE(title->shownText().endsWith(QChar(0x2026)));

    // gtest streams the message only on failure, so the second check() runs only then, to list
    // what was found.
    EXPECT_TRUE(check().isEmpty()) << problems(check()).toStdString();
}

TEST_F(LayoutCheckTest, TextWiderOrTallerThanItsWidgetIsAnOffence) {
    auto* label = new QLabel(QStringLiteral("Catálogo de productos y servicios"), &window);
    label->setObjectName(QStringLiteral("catalogTitle"));
    // Each widget here is far narrower or shorter than its text, such as 60 points for the catalog
    // title.
    label->setGeometry(10, 10, 60, 30);
    auto* wrapped = new QLabel(QStringLiteral("Una frase larga que no cabe en dos renglones de "
                                              "este rectángulo tan bajo."),
                               &window);
    wrapped->setObjectName(QStringLiteral("description"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(10, 50, 150, 20);
    auto* button = new QPushButton(QStringLiteral("Más información"), &window);
    button->setObjectName(QStringLiteral("moreInfo"));
    button->setGeometry(10, 100, 40, 30);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("email"));
    field->setPlaceholderText(QStringLiteral("Correo electrónico del comprador"));
    field->setGeometry(10, 140, 60, 30);
    // A label that paints less than its text must show the ellipsis.
    auto* cut = new QLabel(QStringLiteral("Guía de Usuario"), &window);
    cut->setObjectName(QStringLiteral("barTitle"));
    cut->setGeometry(10, 180, 200, 30);
    // A "shownText" property that differs from the text yet has no trailing ellipsis is reported
    // as cut without one.
    cut->setProperty("shownText", QStringLiteral("Guía de Us"));

    const auto offences = check();
    const QString found = problems(offences);
    EXPECT_TRUE(found.contains("catalogTitle text wider")) << found.toStdString();
    EXPECT_TRUE(found.contains("description text taller")) << found.toStdString();
    EXPECT_TRUE(found.contains("moreInfo text wider")) << found.toStdString();
    EXPECT_TRUE(found.contains("email text wider")) << found.toStdString();
    EXPECT_TRUE(found.contains("barTitle cut without an ellipsis")) << found.toStdString();
    for (const LayoutOffence& offence : offences)
        EXPECT_GT(offence.overflow, 0);
    // The message gives "screen @ WxH:", the widget path, its text in quotes, the problem and "by"
    // the points beyond.
    const QString message = describeLayoutOffences("Test/Screen", QSize(320, 568), offences);
    EXPECT_TRUE(message.contains("Test/Screen @ 320x568: QWidget/catalogTitle \"Catálogo de "
                                 "productos y servicios\" text wider by"))
        << message.toStdString();
}

TEST_F(LayoutCheckTest, AChildOutsideTheWindowOrCutByItsParentIsAnOffence) {
    auto* picture = new QWidget(&window);
    picture->setObjectName(QStringLiteral("picture"));
    // The right edge is 280 + 100 = 380, which is 60 past the 320-wide window.
    picture->setGeometry(280, 10, 100, 100);
    auto* card = new QWidget(&window);
    card->setObjectName(QStringLiteral("card"));
    card->setGeometry(10, 200, 200, 100);
    auto* inner = new QWidget(card);
    inner->setObjectName(QStringLiteral("inner"));
    // The right edge is 150 + 80 = 230, which is 30 past the card's 200-point width, so it is
    // reported against its parent and not the window.
    inner->setGeometry(150, 10, 80, 40);
    // Hidden, transparent or empty widgets are not seen.
    auto* hidden = new QWidget(&window);
    // Left of the window, but hidden.
    hidden->setGeometry(-50, 0, 10, 10);
    hidden->hide();
    auto* faded = new QWidget(&window);
    // Past the window on two sides, but with alpha 0 it is not seen.
    faded->setGeometry(300, 500, 100, 100);
    View::setAlpha(faded, 0);

    expectOffences(check(), {{"QWidget/picture", "outside window", 60},
                             {"QWidget/card/inner", "outside parent", 30}});
}

TEST_F(LayoutCheckTest, AScrollAreasContentMayReachPastTheViewportNotPastItself) {
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(0, 0, 320, 568);
    auto* content = new QWidget();
    content->resize(320, 900);
    auto* low = new QLabel(QStringLiteral("Al final"), content);
    // At 850 it lies below the 568-point viewport but inside the 900-point content, which is
    // allowed.
    low->setGeometry(10, 850, 200, 30);
    auto* cut = new QWidget(content);
    cut->setObjectName(QStringLiteral("cut"));
    // The right edge is 300 + 50 = 350, which is 30 past the content's 320 width.
    cut->setGeometry(300, 400, 50, 50);
    scroll->setWidget(content);

    const auto offences = check();
    ASSERT_EQ(offences.size(), 1) << problems(offences).toStdString();
    EXPECT_TRUE(offences.at(0).widget.endsWith("/cut"));
    EXPECT_EQ(offences.at(0).overflow, 30);
}

TEST_F(LayoutCheckTest, ACharacterTheFontCannotDrawIsAnOffence) {
    // No font draws a character of the private use planes: a person sees an empty box.
    const QString box = QString::fromUcs4(U"\U000F0041");
    auto* eye = new QPushButton(box, &window);
    eye->setObjectName(QStringLiteral("showPassword"));
    eye->setGeometry(10, 10, 60, 40);
    // The rich-text markup is drawn, and only the box is reported.
    auto* title = new QLabel(QStringLiteral("<b>Cobrar</b> ") + box, &window);
    title->setObjectName(QStringLiteral("title"));
    title->setGeometry(10, 60, 200, 30);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("code"));
    field->setPlaceholderText(QStringLiteral("Código ") + box + box);
    field->setGeometry(10, 100, 200, 30);
    // Accents, signs, blanks and line breaks are drawn (or draw nothing).
    auto* drawn = new QLabel(QStringLiteral("Año\n− ¿Olvidó su contraseña? ✓ ⌫"), &window);
    drawn->setObjectName(QStringLiteral("drawn"));
    drawn->setGeometry(10, 140, 300, 60);

    const auto offences = check();
    // The offences come in the order the widgets were made. The two boxes in the placeholder still
    // give one offence for its widget.
    ASSERT_EQ(offences.size(), 3) << problems(offences).toStdString();
    EXPECT_EQ(offences.at(0).widget, "QWidget/showPassword");
    EXPECT_EQ(offences.at(1).widget, "QWidget/title");
    EXPECT_EQ(offences.at(2).widget, "QWidget/code");
    for (const LayoutOffence& offence : offences)
        EXPECT_EQ(offence.problem, "character the font cannot draw (U+F0041)");
    const QString message = describeLayoutOffences("Test/Screen", QSize(320, 568), offences);
    // Each offence ends its line with a newline; the layout fixture splits the message into lines
    // there.
    EXPECT_TRUE(message.contains("QWidget/showPassword \"" + box +
                                 "\" character the font cannot draw (U+F0041)\n"))
        << message.toStdString();
}

TEST_F(LayoutCheckTest, AScrollAreaCutShortAboveFreeRoomIsAnOffence) {
    auto makeScroll = [this](const QString& name, const QRect& frame, int contentHeight) {
        auto* scroll = new QScrollArea(&window);
        scroll->setObjectName(name);
        // With no frame the viewport is the whole frame, and content 10 points narrower than the
        // frame keeps the width from overflowing, so only height is judged.
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setGeometry(frame);
        auto* content = new QWidget();
        content->resize(frame.width() - 10, contentHeight);
        scroll->setWidget(content);
        return scroll;
    };
    // Cut at 300 with a line of text under it and nothing more: it could show 248 more.
    makeScroll(QStringLiteral("help"), QRect(0, 0, 100, 300), 900);
    auto* note = new QLabel(QStringLiteral("Al pagar"), &window);
    note->setGeometry(0, 320, 100, 20);
    // Cut, with a keypad under it down to the bottom: no room to grow.
    makeScroll(QStringLiteral("form"), QRect(105, 0, 100, 300), 900);
    // The keypad fills 300 to 568, so nothing is free under the form.
    auto* keypad = new QPushButton(QStringLiteral("1"), &window);
    keypad->setGeometry(105, 300, 100, 268);
    // A list counts its rows; content that fits leaves room free without an offence, and so
    // does a margin under an area that is cut.
    auto* list = new QListWidget(&window);
    list->setObjectName(QStringLiteral("readers"));
    list->setGeometry(210, 0, 110, 100);
    // Twenty rows overflow the 100-point list.
    for (int i = 0; i < 20; ++i)
        list->addItem(QStringLiteral("MPOS-%1").arg(i));
    makeScroll(QStringLiteral("fits"), QRect(210, 150, 110, 100), 80);
    makeScroll(QStringLiteral("margin"), QRect(210, 260, 110, 295), 400);

    // 73 is the free room in the list's column: 50 between 100 and 150, 10 between 250 and 260,
    // and 13 under 555.
    expectOffences(check(), {{"QWidget/help", "content cut with free room below", 248},
                             {"QWidget/readers", "content cut with free room below", 73}});
}

TEST_F(LayoutCheckTest, AWindowLargerThanTheScreenIsAnOffence) {
    // The window now goes 55 points wider and 99 taller than the 320x568 screen set in SetUp; 99
    // is 667 − 568.
    window.resize(375, 667);
    const auto offences = check();
    ASSERT_EQ(offences.size(), 1);
    EXPECT_EQ(offences.at(0).problem, "outside window");
    EXPECT_EQ(offences.at(0).overflow, 99);
}

} // namespace
