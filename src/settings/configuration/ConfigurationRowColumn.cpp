#include "settings/configuration/ConfigurationRowColumn.h"

#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "settings/configuration/ConfigurationController.h"
#include "settings/configuration/SettingsSwitch.h"
#include "texts/Language.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using UIKitSupport::text;

namespace {

const QColor kPressedGrey = QColor::fromRgbF(0.8, 0.8, 0.8, 1.0);

QString latin(const char* name) {
    return name ? QString::fromLatin1(name) : QString();
}

// Text size and colour set on the widget itself: a style sheet would give every row widget a
// style of its own, which costs the first appearance more than a frame.
void setLook(QWidget* widget, int pixelSize, const QColor& color) {
    widget->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), pixelSize));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// A row's touch area: draws nothing but its title, when it has one (the "more information"
// buttons), left-aligned in its text colour.
class ClearButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        if (text().isEmpty())
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The rows' icons, decoded once and kept for the next openings.
QImage rowIcon(const QString& name) {
    static QHash<QString, QImage> decoded;
    const QString file = QStringLiteral("conf_%1.png").arg(name);
    auto found = decoded.constFind(file);
    if (found != decoded.constEnd())
        return *found;
    const QImage image = UIKitSupport::bundleImage(file);
    if (!image.isNull())
        decoded.insert(file, image);
    return image;
}

} // namespace

ConfigurationRowColumn::ConfigurationRowColumn(ConfigurationController& screen)
    : screen_(screen) {
    for (const ConfigurationRowSpec& spec : ConfigurationRowTable::rows())
        rows_.push_back(std::make_unique<ConfigurationRow>(spec));
}

void ConfigurationRowColumn::build(QWidget* column, const QStringList& later) {
    column_ = column;
    later_ = later;
    for (auto& entry : rows_)
        if (!later_.contains(entry->name))
            buildRow(*entry, column);
}

bool ConfigurationRowColumn::buildLater(int count) {
    if (!column_)
        return false;
    int built = 0;
    for (auto& entry : rows_) {
        if (built == count || later_.isEmpty())
            break;
        if (entry->view || !later_.contains(entry->name))
            continue;
        later_.removeAll(entry->name);
        buildRow(*entry, column_);
        View::setHidden(entry->view, true);
        if (themed_)
            applyThemeColour(*entry);
        if (texted_)
            applyTexts(*entry);
        ++built;
    }
    return built > 0;
}

bool ConfigurationRowColumn::hasWaitingRows() const {
    return column_ && std::any_of(rows_.begin(), rows_.end(), [this](const auto& entry) {
               return !entry->view && later_.contains(entry->name);
           });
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
        entry.icon->setImage(rowIcon(entry.name));
        line->addWidget(entry.icon, 0, spec.moreInfo ? Qt::AlignTop : Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    entry.title = new QLabel(content);
    entry.title->setObjectName(latin(spec.title));
    setLook(entry.title, 15, QColor(0x33, 0x33, 0x33));
    texts->addWidget(entry.title);
    if (spec.desc) {
        entry.desc = new QLabel(content);
        entry.desc->setObjectName(latin(spec.desc));
        entry.desc->setWordWrap(true);
        setLook(entry.desc, 12, QColor(0x8a, 0x8a, 0x8a));
        // Shown once it has a text: an empty line would push the title off the row's middle.
        entry.desc->hide();
        texts->addWidget(entry.desc);
    }
    // Title and description stand together: at the top beside "more information", else in the
    // row's middle.
    if (!spec.moreInfo)
        texts->insertStretch(0, 1);
    texts->addStretch(1);
    line->addLayout(texts, 1);
    if (spec.value) {
        entry.value = new QLabel(content);
        entry.value->setObjectName(latin(spec.value));
        setLook(entry.value, 14, QColor(0x8a, 0x8a, 0x8a));
        entry.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(entry.value);
    }
    grid->addWidget(content, 0, 0);
    ConfigurationController* screen = &screen_;
    entry.button = new ClearButton(rowView);
    entry.button->setObjectName(latin(spec.button));
    entry.button->setFlat(true);
    QPushButton* button = entry.button;
    if (spec.moreInfo) {
        setLook(button, 13, UIKitSupport::mainColor());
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
    themed_ = true;
    for (auto& entry : rows_)
        applyThemeColour(*entry);
}

void ConfigurationRowColumn::applyThemeColour(ConfigurationRow& entry) {
    if (entry.icon && entry.spec.templateIcon) {
        entry.icon->setTemplate(true);
        entry.icon->setTintColor(UIKitSupport::mainColor());
    }
    if (entry.title && entry.name == QLatin1String("changePassword"))
        setLook(entry.title, 15, UIKitSupport::mainColor());
}

void ConfigurationRowColumn::applyTexts() {
    texted_ = true;
    for (auto& entry : rows_)
        applyTexts(*entry);
}

void ConfigurationRowColumn::applyTexts(ConfigurationRow& entry) {
    if (!entry.view)
        return;
    const ConfigurationRowSpec& spec = entry.spec;
    if (spec.titleKey && (!spec.keepsTitle || entry.title->text().isEmpty()))
        entry.title->setText(text(spec.titleSection, spec.titleKey));
    if (spec.descKey && entry.desc)
        entry.desc->setText(text(spec.descSection, spec.descKey));
    if (entry.desc)
        entry.desc->setVisible(!entry.desc->text().isEmpty());
    if (entry.separateMoreInfo)
        entry.separateMoreInfo->hide();
    if (!spec.moreInfoPlace)
        return;
    QPushButton* button = spec.moreInfo ? entry.button.data() : entry.separateMoreInfo.data();
    if (!button)
        return;
    button->setText(text("Setup", "moreInfo"));
    if (auto rect = Language::rectForFile(QStringLiteral("Configuration"),
                                          QString::fromLatin1(spec.moreInfoPlace)))
        button->setGeometry(*rect);
    button->raise();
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
