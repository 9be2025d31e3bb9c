#include "settings/configuration/ConfigurationRowColumn.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "settings/configuration/ConfigurationController.h"
#include "settings/configuration/ConfigurationSupport.h"
#include "settings/configuration/SettingsSwitch.h"
#include "texts/Language.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using UIKitSupport::text;

namespace {

const QColor kPressedGrey = QColor::fromRgbF(0.8, 0.8, 0.8, 1.0);

QString latin(const char* name) {
    return name ? QString::fromLatin1(name) : QString();
}

} // namespace

ConfigurationRowColumn::ConfigurationRowColumn(ConfigurationController& screen)
    : screen_(screen) {
    for (const ConfigurationRowSpec& spec : ConfigurationRowTable::rows())
        rows_.push_back(std::make_unique<ConfigurationRow>(spec));
}

void ConfigurationRowColumn::build(QWidget* column) {
    for (auto& entry : rows_)
        buildRow(*entry, column);
}

void ConfigurationRowColumn::buildRow(ConfigurationRow& entry, QWidget* column) {
    const ConfigurationRowSpec& spec = entry.spec;
    auto* rowView = new QWidget(column);
    rowView->setObjectName(latin(spec.view));
    rowView->setProperty("rowHeight", double(spec.height));
    rowView->resize(375, spec.height);
    entry.view = rowView;
    auto* grid = new QGridLayout(rowView);
    grid->setContentsMargins(0, 0, 0, 0);
    if (spec.background) {
        entry.background = new QWidget(rowView);
        entry.background->setObjectName(latin(spec.background));
        View::setBackgroundColor(entry.background, Qt::white);
        grid->addWidget(entry.background, 0, 0);
    } else {
        View::setBackgroundColor(rowView, Qt::white);
    }
    auto* content = new QWidget(rowView);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* line = new QHBoxLayout(content);
    // Slim top and bottom margins leave a three-line description its room on a narrow phone.
    line->setContentsMargins(16, 6, spec.toggle ? 80 : 16, 6);
    line->setSpacing(12);
    if (spec.icon) {
        entry.icon = new ImageView(content);
        entry.icon->setObjectName(latin(spec.icon));
        entry.icon->setFixedSize(28, 28);
        entry.icon->setContentMode(ImageView::ContentMode::ScaleAspectFit);
        entry.icon->setImage(
            UIKitSupport::bundleImage(QStringLiteral("conf_%1.png").arg(entry.name)));
        line->addWidget(entry.icon, 0, spec.moreInfo ? Qt::AlignTop : Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    entry.title = new QLabel(content);
    entry.title->setObjectName(latin(spec.title));
    entry.title->setStyleSheet(QStringLiteral("font-size: 15px; color: #333333;"));
    texts->addWidget(entry.title);
    if (spec.desc) {
        entry.desc = new QLabel(content);
        entry.desc->setObjectName(latin(spec.desc));
        entry.desc->setWordWrap(true);
        entry.desc->setStyleSheet(QStringLiteral("font-size: 12px; color: #8a8a8a;"));
        texts->addWidget(entry.desc);
    }
    if (spec.moreInfo)
        texts->addStretch(1);
    line->addLayout(texts, 1);
    if (spec.value) {
        entry.value = new QLabel(content);
        entry.value->setObjectName(latin(spec.value));
        entry.value->setStyleSheet(QStringLiteral("font-size: 14px; color: #8a8a8a;"));
        entry.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(entry.value);
    }
    grid->addWidget(content, 0, 0);
    ConfigurationController* screen = &screen_;
    entry.button = ConfigurationSupport::clearButton(rowView, latin(spec.button));
    QPushButton* button = entry.button;
    if (spec.moreInfo) {
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: transparent; border: none; font-size: 13px; color: %1; "
                "text-align: left; }")
                .arg(UIKitSupport::mainColor().name()));
        QObject::connect(button, &QPushButton::clicked, screen,
                         [screen, button] { screen->moreInfo(button); });
    } else {
        // A push button is of fixed height: let it fill the row, so the row's cell (and the
        // background sharing it) takes the whole row.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(button, 0, 0);
        QObject::connect(button, &QPushButton::pressed, screen,
                         [screen, button] { screen->buttonSelected(button); });
        QObject::connect(button, &QPushButton::released, screen,
                         [screen, button] { screen->buttonDeselected(button); });
        QObject::connect(button, &QPushButton::clicked, screen,
                         [screen, button] { screen->buttonTouched(button); });
    }
    if (spec.separateMoreInfo) {
        auto* more = new QPushButton(rowView);
        more->setObjectName(latin(spec.separateMoreInfo));
        more->setFlat(true);
        more->hide();
        QObject::connect(more, &QPushButton::clicked, screen,
                         [screen, more] { screen->moreInfo(more); });
        entry.separateMoreInfo = more;
    }
    if (spec.toggle) {
        auto* holder = new QWidget(rowView);
        auto* holderLine = new QHBoxLayout(holder);
        holderLine->setContentsMargins(0, 0, 16, 0);
        entry.toggle = new SettingsSwitch(holder);
        entry.toggle->setObjectName(latin(spec.toggle));
        holderLine->addWidget(entry.toggle);
        grid->addWidget(holder, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(
            entry.toggle, &QAbstractButton::clicked, screen,
            [screen, toggle = entry.toggle.data()] { screen->changeSwitchStatus(toggle); });
    }
    entry.separator = new QWidget(rowView);
    View::setBackgroundColor(entry.separator, QColor(229, 229, 229));
    entry.separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    entry.offset = LayoutConstraint::addTo(
        column, new LayoutConstraint(rowView, LayoutConstraint::Attribute::Top, column,
                                     LayoutConstraint::Attribute::Top, 1, 0));
    entry.offset->setIdentifier(latin(spec.constraint));
}

void ConfigurationRowColumn::applyThemeColour() {
    for (auto& entry : rows_)
        if (entry->icon && entry->spec.templateIcon) {
            entry->icon->setTemplate(true);
            entry->icon->setTintColor(UIKitSupport::mainColor());
        }
    if (ConfigurationRow* password = row(QStringLiteral("changePassword")))
        password->title->setStyleSheet(
            QStringLiteral("font-size: 15px; color: %1;").arg(UIKitSupport::mainColor().name()));
}

void ConfigurationRowColumn::applyTexts() {
    for (auto& entry : rows_) {
        const ConfigurationRowSpec& spec = entry->spec;
        if (spec.titleKey && (!spec.keepsTitle || entry->title->text().isEmpty()))
            entry->title->setText(text(spec.titleSection, spec.titleKey));
        if (spec.descKey && entry->desc)
            entry->desc->setText(text(spec.descSection, spec.descKey));
        if (entry->separateMoreInfo)
            entry->separateMoreInfo->hide();
    }
    for (auto& entry : rows_) {
        const ConfigurationRowSpec& spec = entry->spec;
        if (!spec.moreInfoPlace)
            continue;
        QPushButton* button = spec.moreInfo ? entry->button.data() : entry->separateMoreInfo.data();
        if (!button)
            continue;
        button->setText(text("Setup", "moreInfo"));
        if (auto rect = Language::rectForFile(QStringLiteral("Configuration"),
                                              QString::fromLatin1(spec.moreInfoPlace)))
            button->setGeometry(*rect);
        button->raise();
    }
}

ConfigurationRow* ConfigurationRowColumn::row(const QString& name) const {
    for (auto& entry : rows_)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

ConfigurationRow* ConfigurationRowColumn::rowForButton(QObject* sender) const {
    if (!sender)
        return nullptr;
    for (auto& entry : rows_)
        if (entry->button == sender)
            return entry.get();
    return nullptr;
}

QStringList ConfigurationRowColumn::shownNames() const {
    QStringList names;
    for (auto& entry : rows_)
        if (entry->view && !View::isHidden(entry->view))
            names.append(entry->name);
    return names;
}

void ConfigurationRowColumn::hide(const QString& name) {
    if (ConfigurationRow* entry = row(name))
        View::setHidden(entry->view, true);
}

void ConfigurationRowColumn::setPressed(ConfigurationRow* entry, bool pressed) {
    if (entry && entry->background)
        View::setBackgroundColor(entry->background, pressed ? kPressedGrey : QColor(Qt::white));
}

void ConfigurationRowColumn::releaseAll() {
    for (auto& entry : rows_)
        setPressed(entry.get(), false);
}

float ConfigurationRowColumn::pack() {
    float offset = 0;
    for (auto& entry : rows_) {
        if (!entry->view || View::isHidden(entry->view))
            continue;
        entry->offset->setConstant(offset);
        const QVariant height = entry->view->property("rowHeight");
        const double rowHeight = height.isValid() ? height.toDouble() : entry->view->height();
        offset = float(double(offset) + rowHeight);
    }
    return offset;
}

int ConfigurationRowColumn::place(int width) {
    int rowsHeight = 0;
    for (auto& entry : rows_) {
        if (!entry->view)
            continue;
        const QVariant value = entry->view->property("rowHeight");
        const int rowHeight =
            int(std::lround(value.isValid() ? value.toDouble() : entry->spec.height));
        const int top = int(std::floor(entry->offset->constant()));
        entry->view->setGeometry(0, top, width, rowHeight);
        entry->separator->setGeometry(16, rowHeight - 1, width - 16, 1);
        entry->separator->raise();
        if (!View::isHidden(entry->view))
            rowsHeight = qMax(rowsHeight, top + rowHeight);
    }
    return rowsHeight;
}
