/*
 * Checks that PhoneStyle, installed as the application style, draws widgets inside a marked screen
 * with a phone look while widgets in an unmarked host window keep the desktop look. The fixture
 * sets a known theme colour through VersionDispatch and restores the previous one in TearDown,
 * builds the white marked screen and the plain host, and showAll shows both and runs the event
 * loop once so they are laid out before any grab. Each test grabs widgets into images and compares
 * chosen pixels with expected colours within a tolerance, so the checks name places such as an
 * edge column or a row's middle rather than whole images.
 */
#include "ui_kit/PhoneStyle.h"
#include "platform/core/Clock.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScreenLook.h"
#include "platform/ui/View.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextCharFormat>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QColor kTheme(0, 65, 101);

// The colours are near when every channel differs by at most tolerance; alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 16) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of the image is near the colour.
bool shows(const QImage& image, const QColor& colour, int tolerance = 16) {
    // Scans rows top to bottom and returns at the first match, so a missing colour costs a full
    // pass over the image.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

QImage picture(QWidget* widget) {
    // Renders the widget as it would be painted now, without needing it on screen.
    return widget->grab().toImage();
}

// A screen of the SDK (white, marked as the SDK's) and a host window beside it, both shown.
class PhoneStyleTest : public ::testing::Test {
protected:
    // The previous theme colour is saved first so TearDown can put it back even when the test
    // changed it.
    void SetUp() override {
        savedTheme = VersionDispatch::mainColor();
        VersionDispatch::setMainColor(kTheme);
        screen = std::make_unique<QWidget>();
        screen->resize(320, 480);
        View::setBackgroundColor(screen.get(), Qt::white);
        // Only this widget is marked as a screen; host is left unmarked as the desktop comparison.
        ScreenLook::markScreenWidget(screen.get());
        host = std::make_unique<QWidget>();
        host->resize(320, 480);
    }
    void TearDown() override {
        // Both widgets are destroyed before the theme colour is restored, so nothing repaints with
        // the test's colour after it is gone.
        screen.reset();
        host.reset();
        VersionDispatch::setMainColor(savedTheme);
    }
    void showAll() {
        screen->show();
        host->show();
        runEventLoopTurn();
    }

    std::unique_ptr<QWidget> screen;
    std::unique_ptr<QWidget> host;
    std::optional<QColor> savedTheme;
};

TEST_F(PhoneStyleTest, IsTheApplicationsStyleOverTheOneBefore) {
    ASSERT_NE(qobject_cast<PhoneStyle*>(QApplication::style()), nullptr);
    // Installing a second time must neither replace the style nor wrap a PhoneStyle inside
    // another.
    ScreenLook::install(); // again: nothing more
    auto* style = qobject_cast<PhoneStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // The base style under PhoneStyle is never itself a PhoneStyle.
    EXPECT_EQ(qobject_cast<PhoneStyle*>(style->baseStyle()), nullptr);
}

TEST_F(PhoneStyleTest, APushButtonIsATitleInTheThemeColourWithoutABevel) {
    auto* charge = new QPushButton(QStringLiteral("Cobrar"), screen.get());
    charge->setGeometry(10, 10, 120, 44);
    auto* hosted = new QPushButton(QStringLiteral("Cobrar"), host.get());
    hosted->setGeometry(10, 10, 120, 44);
    showAll();

    const QImage phone = picture(charge);
    // Column 1 at half the 44-pixel height is where a frame's left edge would be drawn.
    EXPECT_TRUE(near(phone.pixelColor(1, 22), Qt::white)); // no frame
    EXPECT_TRUE(near(phone.pixelColor(6, 6), Qt::white));  // no gradient
    EXPECT_TRUE(shows(phone, kTheme, 40));
    EXPECT_EQ(charge->font().pixelSize(), 15);
    // The host's button keeps its desktop look: a framed bevel, black title.
    const QImage desktop = picture(hosted);
    // The host's button is grabbed too; a bevel there is what makes this pixel differ from white.
    EXPECT_FALSE(near(desktop.pixelColor(1, 22), Qt::white, 4));
    EXPECT_FALSE(shows(desktop, kTheme, 40));
}

TEST_F(PhoneStyleTest, CheckableButtonsSideBySideAreOneSegmentedControl) {
    auto* row = new QWidget(screen.get());
    row->setGeometry(10, 10, 240, 30);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no spacing the two buttons touch, which is the arrangement the style draws as one
    // segmented control.
    layout->setSpacing(0);
    QPushButton* segments[2];
    for (int i = 0; i < 2; ++i) {
        segments[i] = new QPushButton(i == 0 ? QStringLiteral("Porcentaje") : "Monto", row);
        segments[i]->setCheckable(true);
        layout->addWidget(segments[i]);
    }
    segments[0]->setChecked(true);
    showAll();

    const QImage chosen = picture(segments[0]);
    const QImage other = picture(segments[1]);
    EXPECT_TRUE(near(chosen.pixelColor(6, chosen.height() / 2), kTheme));  // filled
    EXPECT_TRUE(near(other.pixelColor(6, other.height() / 2), Qt::white)); // not filled
    // The top middle of the unchecked segment still carries the theme-coloured outline.
    EXPECT_TRUE(near(other.pixelColor(other.width() / 2, 0), kTheme, 60)); // outlined
    // Round outer corners, square where the two meet, one line between them.
    EXPECT_TRUE(near(chosen.pixelColor(0, 0), Qt::white, 60));
    EXPECT_TRUE(near(other.pixelColor(other.width() - 1, 0), Qt::white, 60));
    // The chosen segment's outer corner is white because it is rounded, while its corner where the
    // segments meet is drawn in the theme colour because it is square.
    EXPECT_TRUE(near(chosen.pixelColor(chosen.width() - 1, 0), kTheme, 60));
    // The left column of the unchecked segment is white, so the dividing line between them is
    // drawn once, inside the chosen segment.
    EXPECT_TRUE(near(other.pixelColor(0, other.height() / 2), Qt::white, 2));

    // The theme colour is read as it is drawn.
    VersionDispatch::setMainColor(QColor(200, 0, 0));
    // Grabbed again after the colour change, the segment shows the new colour, so the style does
    // not keep the colour it read earlier.
    EXPECT_TRUE(near(picture(segments[0]).pixelColor(6, 15), QColor(200, 0, 0)));
}

TEST_F(PhoneStyleTest, TheButtonsOfADigitGridAreFlatKeysWithThinSeparators) {
    auto* pad = new QWidget(screen.get());
    pad->setGeometry(0, 100, 300, 200);
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QPushButton* five = nullptr;
    // Twelve buttons fill a 4 by 3 grid; i % 10 labels them 0 to 9 and then 0 and 1, and the test
    // keeps the one at row 1, column 1.
    for (int i = 0; i < 12; ++i) {
        auto* key = new QPushButton(QString::number(i % 10), pad);
        grid->addWidget(key, i / 3, i % 3);
        if (i == 4)
            five = key;
    }
    // A lone button outside any grid is the contrast: it must stay a plain button.
    auto* lone = new QPushButton(QStringLiteral("Venta"), screen.get());
    lone->setGeometry(0, 0, 100, 40);
    showAll();

    EXPECT_EQ(PhoneStyle::buttonKind(five), PhoneStyle::ButtonKind::Key);
    EXPECT_EQ(PhoneStyle::buttonKind(lone), PhoneStyle::ButtonKind::Plain);
    const QImage key = picture(five);
    EXPECT_TRUE(near(key.pixelColor(4, 4), PhoneStyle::keyColor(), 2));
    // The rightmost column and bottom row of a key carry the separator, giving thin lines between
    // neighbouring keys.
    EXPECT_TRUE(near(key.pixelColor(key.width() - 1, 4), PhoneStyle::separatorColor(), 2));
    EXPECT_TRUE(near(key.pixelColor(4, key.height() - 1), PhoneStyle::separatorColor(), 2));
    EXPECT_TRUE(shows(key, PhoneStyle::keyTitleColor(), 30));
}

TEST_F(PhoneStyleTest, AControlsOwnColoursHold) {
    auto* grey = new QPushButton(QStringLiteral("Eliminar item"), screen.get());
    grey->setGeometry(10, 10, 160, 40);
    // A style sheet, a style sheet background and a palette each set a colour, and each must show
    // in place of the theme's.
    grey->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    auto* painted = new QPushButton(QStringLiteral("Ingresar"), screen.get());
    painted->setGeometry(10, 60, 160, 40);
    painted->setStyleSheet(QStringLiteral("background: rgb(0, 150, 0); color: white;"));
    auto* palette = new QPushButton(QStringLiteral("DNI"), screen.get());
    palette->setGeometry(10, 110, 160, 40);
    QPalette own = palette->palette();
    own.setColor(QPalette::ButtonText, QColor(0, 0, 200));
    palette->setPalette(own);
    showAll();

    const QImage sheet = picture(grey);
    EXPECT_TRUE(shows(sheet, QColor(200, 0, 0), 40));
    // Even with a style sheet, the left edge stays white, so no bevel is drawn.
    EXPECT_TRUE(near(sheet.pixelColor(1, 20), Qt::white)); // still no bevel
    EXPECT_TRUE(near(picture(painted).pixelColor(4, 4), QColor(0, 150, 0)));
    EXPECT_TRUE(shows(picture(palette), QColor(0, 0, 200), 40));
    // The palette's colour replaces the theme colour rather than being drawn beside it.
    EXPECT_FALSE(shows(picture(palette), kTheme, 30));
}

TEST_F(PhoneStyleTest, AFieldHasAnUnderlineInsteadOfABox) {
    auto* framed = new QLineEdit(screen.get());
    framed->setGeometry(10, 10, 200, 36);
    auto* bare = new QLineEdit(screen.get());
    bare->setFrame(false);
    bare->setGeometry(10, 60, 200, 36);
    showAll();

    const QImage field = picture(framed);
    // The left edge and top row of a framed field are white; only the bottom row, 35 of its 36,
    // carries the separator.
    EXPECT_TRUE(near(field.pixelColor(0, 18), Qt::white, 2));
    EXPECT_TRUE(near(field.pixelColor(100, 0), Qt::white, 2));
    EXPECT_TRUE(near(field.pixelColor(100, 35), PhoneStyle::separatorColor(), 2));
    // A field without a frame gets no underline either.
    EXPECT_TRUE(near(picture(bare).pixelColor(100, 35), Qt::white, 2));
    EXPECT_EQ(framed->font().pixelSize(), 15);
    // Selected text in the theme colour.
    EXPECT_EQ(framed->palette().color(QPalette::Highlight), kTheme);
}

namespace {

// A turn of the mouse wheel over the area, as a person scrolls (down for positive notches).
void turnWheel(QAbstractScrollArea* area, int notches) {
    // Each event is sent straight to the viewport at its centre, one per notch, with a vertical
    // delta of 120, negative to scroll down.
    QWidget* target = area->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(),
                          QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    }
}

const QColor kHandle(165, 165, 165);

} // namespace

// A phone shows a scroll indicator while the content is scrolled, then lets it fade; scrolled by
// code (a field brought into view) it shows none.
TEST_F(PhoneStyleTest, ScrollBarsAreThinIndicatorsShownWhileScrolling) {
    // The manual clock keeps the indicator's fade from running on real time, so the test decides
    // when it has elapsed.
    ScopedManualClock clock;
    auto makeArea = [](QWidget* parent) {
        auto* area = new QScrollArea(parent);
        area->setGeometry(0, 0, 300, 200);
        auto* content = new QWidget();
        content->resize(280, 900);
        area->setWidget(content);
        return area;
    };
    QScrollArea* phone = makeArea(screen.get());
    QScrollArea* desktop = makeArea(host.get());
    showAll();

    QScrollBar* bar = phone->verticalScrollBar();
    EXPECT_EQ(bar->width(), 5);
    // The indicator takes no room from the content, and no box is drawn round it.
    EXPECT_EQ(phone->viewport()->width(), 300);
    EXPECT_GT(desktop->verticalScrollBar()->width(), 5);
    EXPECT_LT(desktop->viewport()->width(), 300);
    EXPECT_FALSE(shows(picture(bar), kHandle, 30)); // at rest: none

    // Scrolling by code moves the bar's value but must not show the indicator.
    phone->ensureVisible(0, 400); // by code
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(shows(picture(bar), kHandle, 30));

    // Scrolled to the bottom by the wheel: the handle alone, no arrows and no track.
    turnWheel(phone, 20);
    EXPECT_EQ(bar->value(), bar->maximum());
    QImage image = picture(bar);
    // Near the bottom the handle shows, and at the top of the bar nothing is drawn, so there is no
    // track and no arrow.
    EXPECT_TRUE(near(image.pixelColor(2, bar->height() - 10), kHandle, 30));
    EXPECT_FALSE(near(image.pixelColor(2, 2), kHandle, 30));
    // Still while the scrolling goes on; gone a moment after it stops.
    clock->advance(400);
    turnWheel(phone, -1);
    clock->advance(400);
    EXPECT_TRUE(shows(picture(bar), kHandle, 30));
    clock->advance(1000);
    // A second later the handle is gone; a lighter grey and a wide tolerance are checked so that a
    // half-faded handle would still count.
    EXPECT_FALSE(shows(picture(bar), QColor(200, 200, 200), 50));
}

TEST_F(PhoneStyleTest, AStyleSheetAboveAScrollBarDoesNotMakeItADesktopBar) {
    ScopedManualClock clock;
    // A screen's rule without a selector reaches every widget under it, its scroll bars too.
    auto* panel = new QWidget(screen.get());
    panel->setGeometry(0, 0, 300, 200);
    // The rule has no selector, so it applies to the scroll area and its bars as well as the
    // panel.
    panel->setStyleSheet(QStringLiteral("background: rgb(242, 242, 242);"));
    auto* area = new QScrollArea(panel);
    area->setGeometry(0, 0, 300, 200);
    auto* content = new QWidget();
    content->resize(280, 900);
    area->setWidget(content);
    showAll();
    runEventLoopTurn();

    QScrollBar* bar = area->verticalScrollBar();
    // The bar carries a non-empty style sheet yet keeps the 5-pixel phone width.
    EXPECT_EQ(bar->width(), 5);
    EXPECT_FALSE(bar->styleSheet().isEmpty());
    const QPoint nearTop = bar->mapTo(screen.get(), QPoint(2, 30));
    const QPoint bottom = bar->mapTo(screen.get(), QPoint(2, bar->height() - 4));
    // Near the top at rest, the screen shows the panel's grey at the bar's place, so no track is
    // painted.
    EXPECT_TRUE(near(picture(screen.get()).pixelColor(nearTop), QColor(242, 242, 242), 4));
    // Scrolled a little: the handle near the top over no track, without arrows.
    turnWheel(area, 1);
    QImage image = picture(screen.get());
    EXPECT_TRUE(near(image.pixelColor(nearTop), QColor(157, 157, 157), 20));
    // After one notch the handle shows near the top while the bottom still shows the panel's grey,
    // with no arrow there.
    EXPECT_TRUE(near(image.pixelColor(bottom), QColor(242, 242, 242), 4));
    clock->advance(1000);
    image = picture(screen.get());
    // A second after scrolling stops, the top of the bar shows the panel's grey again.
    EXPECT_TRUE(near(image.pixelColor(nearTop), QColor(242, 242, 242), 4));
}

TEST_F(PhoneStyleTest, ListsHaveNoBoxAndThinSeparators) {
    auto* list = new QListWidget(screen.get());
    list->setGeometry(0, 0, 300, 200);
    list->addItems({QStringLiteral("MPOS-SIM-A"), QStringLiteral("MPOS-SIM-B")});
    showAll();

    const QImage image = picture(list);
    // The left edge at half height is white, so the list has no frame.
    EXPECT_TRUE(near(image.pixelColor(0, 100), Qt::white, 2));
    const QRect first = list->visualItemRect(list->item(0));
    // The point on the first row's bottom edge is mapped from viewport to list coordinates,
    // because the grab is of the whole list.
    const QPoint line = list->viewport()->mapTo(list, QPoint(100, first.bottom()));
    EXPECT_TRUE(near(image.pixelColor(line), PhoneStyle::separatorColor(), 2));
}

TEST_F(PhoneStyleTest, PickerWheelsShowTheChosenRowBetweenTwoLines) {
    // One local object serves as both data source and delegate, giving three rows with country
    // titles.
    class Countries : public PickerViewDataSource, public PickerViewDelegate {
    public:
        int pickerViewNumberOfRowsInComponent(PickerView*, int) override { return 3; }
        QString pickerViewTitleForRow(PickerView*, int row, int) override {
            return QStringList{"Argentina", "México", "Chile"}.at(row);
        }
    } countries;
    auto* picker = new PickerView(screen.get());
    picker->setGeometry(0, 0, 320, 216);
    picker->setDataSource(&countries);
    picker->setDelegate(&countries);
    picker->reloadAllComponents();
    picker->selectRow(1, 0, false);
    showAll();

    // The wheel for component 0 is found by object name, so a renamed component would make the
    // assertion fail.
    auto* wheel = picker->findChild<QListView*>(QStringLiteral("pickerComponent0"));
    ASSERT_NE(wheel, nullptr);
    const QRect row = wheel->visualRect(wheel->model()->index(1, 0));
    // A phone's row and title size, and no scroll indicator.
    EXPECT_EQ(row.height(), 32);
    EXPECT_EQ(wheel->font().pixelSize(), 20);
    EXPECT_FALSE(wheel->verticalScrollBar()->isVisible());
    const QImage image = picture(wheel->viewport());
    // A line crosses the top of the chosen row, while its middle and right side stay white, so the
    // row is framed by lines, not filled.
    EXPECT_TRUE(near(image.pixelColor(10, row.top()), PhoneStyle::separatorColor(), 2));
    EXPECT_TRUE(near(image.pixelColor(10, row.center().y()), Qt::white, 2)); // no fill
    EXPECT_TRUE(near(image.pixelColor(wheel->width() - 3, row.center().y()), Qt::white, 2));
}

TEST_F(PhoneStyleTest, CheckBoxesAreSwitchesAndTabsAreFlat) {
    auto* toggle = new QCheckBox(screen.get());
    toggle->setChecked(true);
    toggle->setGeometry(10, 10, 51, 31);
    auto* tabs = new QTabBar(screen.get());
    tabs->addTab(QStringLiteral("Envío a domicilio"));
    tabs->addTab(QStringLiteral("Retiro en sucursal"));
    tabs->setGeometry(0, 60, 320, 40);
    showAll();

    // The switch needs at least 51 pixels of width, the width the test gives it.
    EXPECT_GE(toggle->sizeHint().width(), 51);
    EXPECT_TRUE(near(picture(toggle).pixelColor(10, 15), kTheme));
    const QImage bar = picture(tabs);
    const QRect chosen = tabs->tabRect(0);
    const QRect other = tabs->tabRect(1);
    // The chosen tab is marked by a theme-coloured line at its bottom, while the other tab's
    // inside stays white.
    EXPECT_TRUE(near(bar.pixelColor(chosen.center().x(), chosen.bottom()), kTheme));
    EXPECT_TRUE(near(bar.pixelColor(other.left() + 4, other.top() + 4), Qt::white, 2));
}

TEST_F(PhoneStyleTest, TheCalendarIsAFlatDatePicker) {
    auto* calendar = new QCalendarWidget(screen.get());
    calendar->setGeometry(0, 0, 320, 260);
    showAll();

    // Sunday's text uses the same colour as Monday's, so weekends are not marked out.
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground(),
              calendar->weekdayTextFormat(Qt::Monday).foreground());
    // The navigation bar is found by Qt's own object name for that child.
    auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(near(picture(bar).pixelColor(bar->width() / 3, 2), Qt::white, 2));
}

} // namespace
