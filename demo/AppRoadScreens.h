#pragma once

#include "platform/ui/TableView.h"

#include <QList>
#include <QString>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;
class ViewController;
class Window;

// What the merchant application's sale road sees and touches on a screen, as a person would:
// the screen in front and its name, visible texts, buttons, table rows and fields.
namespace AppRoadScreens {

// The names of the keypad and catalog tabs of the sale-input tab bar.
inline const QString kKeypad = QStringLiteral("keypad");
inline const QString kCatalog = QStringLiteral("catalog");

// The screen in front of the window: the top of its sliding and navigation controllers.
ViewController* front(Window* window);
// The screen as the road names it ("login", "keypad", "card reading", "alert", ...).
QString nameOf(ViewController* screen);

// A text of the application's text table.
QString tx(const char* section, const char* key);
// A line of the walk's narration on the error output.
void say(const QString& line);
// The text a label shows, rich text made plain.
QString plain(const QString& text);
// The digits typed on a keypad with two implied decimals: "12.50" and "12.5" give "1250".
QString centDigits(const QString& amount);

// The widget a screen shows: on a tab bar, its selected tab's.
QWidget* viewOf(ViewController* screen);
// The visible, enabled button under root named so, or showing the text.
QAbstractButton* buttonIn(QWidget* root, const QString& nameOrText);
bool tapButton(QWidget* root, const QString& nameOrText);
// A button of the navigation bar over the screen, or of the screen's own bar.
bool tapBarButton(ViewController* screen, const QString& nameOrText);
QString labelText(QWidget* root, const char* name);
// Drawn in full: shown, and neither it nor a view around it on the screen is faded or fading.
bool fullyShown(const QWidget* widget, const QWidget* screen);
void pressReturn(QWidget* field);

// The texts of a row's visible labels, in order, joined by single spaces.
QString rowText(TableView* table, IndexPath path);
QList<IndexPath> rowsOf(TableView* table);
// The row with a label that shows the name, whole or cut short with "…" ("1 x Café am…").
std::optional<IndexPath> rowShowing(TableView* table, const QString& name);
void tapRow(TableView* table, IndexPath path);
// A cart row's check box: shown while the cart is in edit mode, a check mark once the row is
// checked.
QLabel* checkBoxOf(TableView* table, IndexPath path);
// Turns the cart's edit mode on: taps "Editar" when its bar shows it. True once the rows show
// their check boxes: the switch has ended, and only then does a row's tap check it.
bool editModeOn(ViewController* cart);

} // namespace AppRoadScreens
