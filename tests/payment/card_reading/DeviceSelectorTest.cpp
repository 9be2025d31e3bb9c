#include "DeviceFixture.h"
#include "support/Printers.h"

#include "payment/card_reading/DeviceSelector.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageView.h"

#include <QPushButton>
#include <QTest>

namespace {

// The rows of the sheet as shown: their names, and the names of those showing the check mark.
struct ShownRows {
    QStringList names;
    QStringList marked;
    bool operator==(const ShownRows& o) const { return names == o.names && marked == o.marked; }
};

void PrintTo(const ShownRows& rows, std::ostream* out) {
    *out << "rows " << rows.names.join(", ").toStdString() << "; marked "
         << rows.marked.join(", ").toStdString();
}

ShownRows shownRows(DeviceSelector* sheet) {
    ShownRows rows;
    auto* table = sheet->outlet<TableView>("tableView");
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        QWidget* cell = table->cellForRowAtIndexPath({0, row});
        if (!cell)
            continue;
        auto* name = qobject_cast<QLabel*>(View::viewWithTag(cell, DeviceSelector::kNameTag));
        const QString text = name ? name->text() : QString();
        rows.names << text;
        QWidget* check = View::viewWithTag(cell, DeviceSelector::kCheckTag);
        if (check && check->isVisible())
            rows.marked << text;
    }
    return rows;
}

class ChoiceRecorder : public DeviceSelectorDelegate {
public:
    void deviceSelected(const QString& name) override { chosen << name; }
    void changeDeviceType(int) override {}
    QStringList chosen;
};

// A sheet shown over a host view of 375 x 667.
class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(375, 667);
        host.show();
        sheet = DeviceSelector::deviceSelectorWithDelegate(&recorder);
        sheet->deviceDiscovered("MPOS-A");
        sheet->showInView(&host);
        clock->advance(DeviceSelector::kShowMs);
    }
    void TearDown() override { delete sheet.data(); }
    ScopedManualClock clock;
    QWidget host;
    ChoiceRecorder recorder;
    QPointer<DeviceSelector> sheet;
};

} // namespace

TEST_F(SheetFixture, ShowingTwiceAnimatesOnce) {
    EXPECT_EQ(sheet->view()->y(), 0);
    sheet->showInView(&host);
    EXPECT_EQ(sheet->showAnimations(), 1);
}

TEST_F(SheetFixture, ADragReturnsOrGoesByDistanceAndSpeed) {
    const double h = sheet->containerHeight();
    struct Case {
        const char* name;
        double translation;
        double velocity;
        bool goes;
    } cases[] = {
        {"40 % slowly returns", 0.4 * h, 0, false},
        {"60 % goes", 0.6 * h, 0, true},
        {"exactly half goes", 0.5 * h, 0, true},
        {"short drag, fast flick down goes", 0.1 * h, 150, true},
        {"long drag, fast flick up returns", 0.8 * h, -150, false},
        {"speed of exactly 100 leaves it to the distance", 0.4 * h, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet->setDelegate(&recorder);
        sheet->showInView(&host);
        clock->advance(DeviceSelector::kShowMs);
        sheet->pannedView(DeviceSelector::PanState::Began, 0, 0);
        sheet->pannedView(DeviceSelector::PanState::Changed, -40, 0);
        EXPECT_EQ(sheet->view()->y(), 0); // never above rest
        sheet->pannedView(DeviceSelector::PanState::Changed, c.translation, 0);
        sheet->pannedView(DeviceSelector::PanState::Ended, c.translation, c.velocity);
        clock->advance(DeviceSelector::kReturnMs);
        EXPECT_EQ(sheet->view()->parentWidget() == nullptr, c.goes);
        EXPECT_EQ(sheet->delegate() == nullptr, c.goes);
        if (!c.goes) {
            EXPECT_EQ(sheet->view()->y(), 0);
        }
    }
}

TEST_F(SheetFixture, ListingAndChoosing) {
    sheet->deviceDiscovered("MPOS-A");
    sheet->deviceDiscovered("MPOS-B");
    EXPECT_EQ(sheet->devices(), (QStringList{"MPOS-A", "MPOS-B"}));
    runEventLoopTurn();
    EXPECT_EQ(shownRows(sheet), (ShownRows{{"MPOS-A", "MPOS-B"}, {}}));
    // The reader in use is marked; one not listed yet comes last, marked.
    sheet->selectedDevice(QString("MPOS-B"));
    runEventLoopTurn();
    EXPECT_EQ(shownRows(sheet), (ShownRows{{"MPOS-A", "MPOS-B"}, {"MPOS-B"}}));
    sheet->selectedDevice(QString("MPOS-C"));
    runEventLoopTurn();
    EXPECT_EQ(sheet->selected(), "MPOS-C");
    EXPECT_EQ(shownRows(sheet), (ShownRows{{"MPOS-A", "MPOS-B", "MPOS-C"}, {"MPOS-C"}}));
    // A tap on a row hands its name on; the sheet stays until its delegate puts it away.
    auto* table = sheet->outlet<TableView>("tableView");
    QTest::mouseClick(table->cellForRowAtIndexPath({0, 1}), Qt::LeftButton);
    EXPECT_EQ(recorder.chosen, QStringList{"MPOS-B"});
    EXPECT_EQ(sheet->view()->parentWidget(), &host);
    sheet->selectedDevice(std::nullopt);
    runEventLoopTurn();
    EXPECT_EQ(shownRows(sheet), (ShownRows{{"MPOS-A", "MPOS-B", "MPOS-C"}, {}}));
}

// The reader button opens the sheet on the readers discovery found, the connected one marked,
// whatever the reader kind in the settings. After a switch to another reader the sheet is made
// anew: the reader in use comes in first, marked, and discovery adds the others below it.
TEST_F(DeviceFixture, TheSheetMarksTheConnectedReaderForEveryReaderKind) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>()); // for the picture
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        AccountSettings::instance().setSelectedCardReader(kind);
        UserDefaults::standardUserDefaults().setObject("MPOS-SIM-B", "defaultPosBluetoothName");
        DeviceController* screen = open(swipedSale(5));
        ASSERT_TRUE(waitFor([&] { return screen->currentDeviceName() == "MPOS-SIM-B"; }));
        auto* readerButton = screen->outlet<QPushButton>("selectedDeviceView");
        readerButton->click();
        settle();
        QPointer<DeviceSelector> sheet = screen->selectorSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(shownRows(sheet), (ShownRows{{"MPOS-SIM-A", "MPOS-SIM-B"}, {"MPOS-SIM-B"}}));
        if (kind == 6)
            shoot("reader_picker_marked");

        // The merchant switches to the other reader, then opens the sheet again.
        QTest::mouseClick(sheet->outlet<TableView>("tableView")->cellForRowAtIndexPath({0, 0}),
                          Qt::LeftButton);
        settle();
        EXPECT_EQ(screen->currentDeviceName(), "MPOS-SIM-A");
        readerButton->click();
        settle();
        ASSERT_TRUE(screen->selectorSheet());
        EXPECT_EQ(shownRows(screen->selectorSheet()),
                  (ShownRows{{"MPOS-SIM-A", "MPOS-SIM-B"}, {"MPOS-SIM-A"}}));
        closeWindow();
    }
}

TEST_F(DeviceFixture, ReaderButtonShowsTheSheetWithTheScreenAsDelegateEachTime) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>()); // for the picture
    DeviceController* screen = open(swipedSale(5));
    screen->selectReaderTouched();
    settle();
    DeviceSelector* sheet = screen->selectorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->delegate(), static_cast<DeviceSelectorDelegate*>(screen));
    // The spinner's frames come from a worker.
    EXPECT_TRUE(waitFor([&] { return sheet->outlet<ImageView>("spinnerView")->isAnimating(); }));
    shoot("reader_picker");
    // Dragged away: no delegate; the next show gives it back.
    sheet->pannedView(DeviceSelector::PanState::Ended, sheet->containerHeight(), 0);
    settle();
    EXPECT_EQ(sheet->delegate(), nullptr);
    screen->selectReaderTouched();
    EXPECT_EQ(screen->selectorSheet(), sheet);
    EXPECT_EQ(sheet->delegate(), static_cast<DeviceSelectorDelegate*>(screen));
    // Not while a card is processed; a card event puts the sheet away.
    screen->processingCard();
    EXPECT_EQ(screen->selectorSheet(), nullptr);
    screen->selectReaderTouched();
    EXPECT_EQ(screen->selectorSheet(), nullptr);
}

// A drag that starts on a row moves the sheet and chooses nothing: the sheet goes or comes back
// as the drag says, and the reader in use stays. A tap on a row still chooses it.
TEST_F(DeviceFixture, ADragStartedOnARowChoosesNoReader) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>()); // for the picture
    UserDefaults::standardUserDefaults().setObject("MPOS-SIM-A", "defaultPosBluetoothName");
    DeviceController* screen = open(swipedSale(5));
    ASSERT_TRUE(waitFor([&] { return screen->currentDeviceName() == "MPOS-SIM-A"; }));
    auto* readerButton = screen->outlet<QPushButton>("selectedDeviceView");
    auto rowName = [&](int row) {
        QWidget* cell = screen->selectorSheet()
                            ->outlet<TableView>("tableView")
                            ->cellForRowAtIndexPath({0, row});
        return cell ? View::viewWithTag(cell, DeviceSelector::kNameTag) : nullptr;
    };
    const struct {
        const char* name;
        int down;  // points the finger goes down
        qint64 ms; // how long it takes
        bool goes;
        bool back = false; // then the finger comes back up to where it landed
    } cases[] = {
        {"down past half the sheet: it goes", 200, 400, true},
        {"a little, slowly: it comes back", 40, 2000, false},
        {"down and back up: it stays", 132, 2000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readerButton->click();
        settle();
        QPointer<DeviceSelector> sheet = screen->selectorSheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(shownRows(sheet).names, (QStringList{"MPOS-SIM-A", "MPOS-SIM-B"}));
        // The finger lands on "MPOS-SIM-B" and drags the sheet down; the row goes along.
        QWidget* name = rowName(1);
        ASSERT_TRUE(name);
        const QPoint at = name->rect().center();
        const QPoint start = name->mapToGlobal(at);
        QTest::mousePress(name, Qt::LeftButton, {}, at);
        for (int step = 1; step <= 4; ++step) {
            clock->advance(c.ms / 4);
            QTest::mouseMove(name, name->mapFromGlobal(start + QPoint(0, c.down * step / 4)));
        }
        EXPECT_EQ(sheet->view()->y(), c.down); // the sheet followed the finger
        const int last = c.back ? 0 : c.down;
        if (c.back) {
            clock->advance(c.ms);
            QTest::mouseMove(name, name->mapFromGlobal(start));
            EXPECT_EQ(sheet->view()->y(), 0);
        }
        QTest::mouseRelease(name, Qt::LeftButton, {}, name->mapFromGlobal(start + QPoint(0, last)));
        settle();
        EXPECT_EQ(screen->currentDeviceName(), "MPOS-SIM-A");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->view()->parentWidget() == nullptr, c.goes);
        if (!c.goes) {
            EXPECT_EQ(sheet->view()->y(), 0);
        }
    }
    // A tap on the row chooses it.
    readerButton->click();
    settle();
    ASSERT_TRUE(screen->selectorSheet());
    QTest::mouseClick(rowName(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->currentDeviceName(), "MPOS-SIM-B");
}
