#pragma once

#include "settings/configuration/ConfigurationRowTable.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ConfigurationController;
class ImageView;
class LayoutConstraint;
class QLabel;
class QObject;
class QPushButton;
class QWidget;
class SettingsSwitch;

// One settings row: its table entry and the widgets made for it.
struct ConfigurationRow {
    explicit ConfigurationRow(const ConfigurationRowSpec& spec)
        : spec(spec)
        , name(QString::fromLatin1(spec.name)) {}

    const ConfigurationRowSpec& spec;
    QString name;
    QPointer<QWidget> view;
    QPointer<QWidget> background;
    QPointer<ImageView> icon;
    QPointer<QLabel> title;
    QPointer<QLabel> desc;
    QPointer<QLabel> value;
    QPointer<SettingsSwitch> toggle;
    QPointer<QPushButton> button;
    QPointer<QPushButton> separateMoreInfo;
    QPointer<QWidget> separator; // hairline at the row's foot
    LayoutConstraint* offset = nullptr;
};

// The settings screen's rows, made from the row table: their widgets go into the rows column,
// which owns them, and their buttons and switches call the screen's row handlers. The rows are
// found by name or button, hidden, greyed while pressed, and stacked one under the other by
// their offset rules. Rows that never show are made after the others, hidden, so the screen's
// first appearance does not wait for them; until then they have no widgets.
class ConfigurationRowColumn {
public:
    explicit ConfigurationRowColumn(ConfigurationController& screen);

    // The widgets and offset rules of the rows that may show, in the column; the rows named in
    // `later` wait for buildLater().
    void build(QWidget* column, const QStringList& later);
    // Makes up to `count` of the rows still waiting, hidden, with the theme colour and texts
    // already given to the others; whether it made any.
    bool buildLater(int count);
    // Whether rows still wait for buildLater().
    bool hasWaitingRows() const;
    // Template icons and the change-password title in the theme colour.
    void applyThemeColour();
    // Titles, descriptions and the "more information" buttons from the text table.
    void applyTexts();

    // Null for an unknown name, or a sender that is no row's button.
    ConfigurationRow* row(const QString& name) const;
    ConfigurationRow* rowForButton(QObject* sender) const;
    QStringList shownNames() const;

    void hide(const QString& name);
    // Grey while pressed, white otherwise; a row without a background of its own keeps white.
    void setPressed(ConfigurationRow* row, bool pressed);
    void releaseAll();

    // Gives the shown rows their offsets one under the other; the offset under the last.
    float pack();
    // Puts every row at its offset across the width; the foot of the lowest shown row.
    int place(int width);

private:
    void buildRow(ConfigurationRow& row, QWidget* column);
    void applyThemeColour(ConfigurationRow& row);
    void applyTexts(ConfigurationRow& row);

    ConfigurationController& screen_;
    std::vector<std::unique_ptr<ConfigurationRow>> rows_;
    QPointer<QWidget> column_;
    QStringList later_;
    bool themed_ = false;
    bool texted_ = false;
};
