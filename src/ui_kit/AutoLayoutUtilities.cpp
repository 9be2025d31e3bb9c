/*
 * Gathers helpers for screens: deriving colours and images, finding the topmost presented screen,
 * choosing and attaching numeric keypads, checking e-mail addresses with an optional alert,
 * dumping JSON, and placing a blurred shadow behind a view. The colour helpers all go through
 * mapComponents, which applies one function to the red, green and blue parts and keeps alpha. The
 * e-mail checks share one anchored pattern. They report failures through showEmailAlert, which
 * presents on the screen that getTopMostViewController finds, so an alert appears only when there
 * is a key window with a root screen.
 */
#include "ui_kit/AutoLayoutUtilities.h"

#include "platform/core/Logging.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "texts/Language.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui_kit/KVRenderer.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/iPadNumericKeyboard.h"

namespace {

using Component = std::function<float(float)>;

// Returns nullopt for an invalid colour so callers can choose their own fallback. Otherwise it
// converts to RGB floats, passes each colour part through change and carries alpha over unchanged.
std::optional<QColor> mapComponents(const QColor& color, const Component& change) {
    if (!color.isValid())
        return std::nullopt;
    float r = 0, g = 0, b = 0, a = 0;
    color.toRgb().getRgbF(&r, &g, &b, &a);
    QColor result;
    result.setRgbF(change(r), change(g), change(b), a);
    return result;
}

// Keypads are offered only when the system version is above 8.0. A version of exactly 8.0 gets
// none, and the instance functions below then return null.
bool keypadsSupported() {
    return Device::current().systemVersionNumber() > 8.0;
}

QString trimmedOfSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}")));
    return pattern;
}

// A blurred copy of the shape in the colour: three box passes approximate the soft edge.
QImage blurredShape(const QSize& size, const QPainterPath& shape, const QColor& color, int radius) {
    // The shape is painted first and then blurred in place. Premultiplied pixels let each channel
    // be averaged directly.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, color);
    }
    // The box is the reach on each side of a pixel: half the radius, at least 1. Radius 6 gives 3,
    // so an inner pixel averages 7 pixels, while a pixel near an edge averages fewer, because
    // count only includes pixels inside the image.
    const int box = std::max(1, radius / 2);
    const int w = layer.width();
    const int h = layer.height();
    std::vector<quint32> line;
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass blurs rows (horizontal 1: h lines of w pixels) and then columns (horizontal 0:
        // w lines of h pixels). The at lambda maps an index along the current line to its pixel in
        // the image.
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int lines = horizontal ? h : w;
            const int length = horizontal ? w : h;
            line.resize(size_t(length));
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int i) -> QRgb& {
                    return horizontal ? reinterpret_cast<QRgb*>(layer.scanLine(l))[i]
                                      : reinterpret_cast<QRgb*>(layer.scanLine(i))[l];
                };
                // The line is copied before any write, so every average reads values from before
                // this line changed, not ones already blurred.
                for (int i = 0; i < length; ++i)
                    line[size_t(i)] = at(i);
                for (int i = 0; i < length; ++i) {
                    int sum[4] = {0, 0, 0, 0};
                    int count = 0;
                    for (int k = std::max(0, i - box); k <= std::min(length - 1, i + box); ++k) {
                        const QRgb p = line[size_t(k)];
                        sum[0] += qRed(p);
                        sum[1] += qGreen(p);
                        sum[2] += qBlue(p);
                        sum[3] += qAlpha(p);
                        ++count;
                    }
                    at(i) = qRgba(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
                }
            }
        }
    }
    return layer;
}

} // namespace

// Returns the first constraint whose identifier matches and skips null entries. Returns null when
// none matches or the list is empty.
LayoutConstraint*
AutoLayoutUtilities::constraintForIdentifier(const QString& identifier,
                                             const QList<LayoutConstraint*>& constraints) {
    for (LayoutConstraint* constraint : constraints)
        if (constraint && constraint->identifier() == identifier)
            return constraint;
    return nullptr;
}

// Maps each part c to (c*255-23)/232, floored at 0. So 1.0 stays 1.0, 0.5 becomes about 0.45, and
// anything under 23/255 becomes 0. An invalid colour comes back unchanged.
QColor AutoLayoutUtilities::translucentColorFromColor(const QColor& color) {
    const auto result =
        mapComponents(color, [](float c) { return std::max((c * 255 - 23) / 232, 0.0f); });
    return result ? *result : color;
}

// Adds 0.2 to each of red, green and blue, capped at 1, and keeps alpha. For example, 0.9 becomes
// 1.0. An invalid colour gives nullopt.
std::optional<QColor> AutoLayoutUtilities::lighterColorForColor(const QColor& color) {
    return mapComponents(color, [](float c) { return std::min(c + 0.2f, 1.0f); });
}

// Subtracts 0.2 from each part, floored at 0, so 0.1 becomes 0. An invalid colour gives nullopt.
std::optional<QColor> AutoLayoutUtilities::darkerColorForColor(const QColor& color) {
    return mapComponents(color, [](float c) { return std::max(c - 0.2f, 0.0f); });
}

QImage AutoLayoutUtilities::imageWithColor(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The result's pixel size is size times the primary screen's pixel ratio, and it carries that
// ratio, so it lays out at size in logical units. For example, 100×50 at ratio 2 is 200×100
// pixels. With no screen the ratio is 1. The source is stretched to fill the rectangle without
// keeping its aspect.
QImage AutoLayoutUtilities::imageWithImage(const QImage& image, const QSizeF& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    QImage result((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(scale);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), size), image);
    return result;
}

// Starts from the key window's root screen and follows its presentations. Returns null when there
// is no key window or it has no root.
ViewController* AutoLayoutUtilities::getTopMostViewController() {
    Window* window = Window::keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    return topViewController(window->rootViewController());
}

// Follows presentedViewController until it reaches a screen that presents nothing. A null start
// returns null.
ViewController* AutoLayoutUtilities::topViewController(ViewController* controller) {
    ViewController* top = controller;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

// On iPad this returns the shared iPad keypad; elsewhere a phone keypad. Returns null when keypads
// are unsupported.
QWidget* AutoLayoutUtilities::instanceNumericKeyboard() {
    if (!keypadsSupported())
        return nullptr;
    if (Device::current().isIpad())
        return iPadNumericKeyboard::instance();
    return NumericKeyboard::init();
}

QWidget* AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero() {
    if (!keypadsSupported())
        return nullptr;
    if (Device::current().isIpad())
        return iPadNumericKeyboard::instance();
    return NumericKeyboard::initWithDobuleZero();
}

// Unlike the two functions above, there is no iPad case: the phone keypad is used on every device.
QWidget* AutoLayoutUtilities::instanceNumericKeyboardWithHeight(double height) {
    if (!keypadsSupported())
        return nullptr;
    return NumericKeyboard::initWithHeight(height);
}

// Takes over the keypad. With no field, the keypad is deleted. A keypad that inherits
// NumericKeyboard is deleted, and the field gets the system number pad instead. A null keypad also
// falls back to the number pad.
void AutoLayoutUtilities::useNumericKeyboard(QWidget* keypad, TextField* field) {
    if (!field) {
        delete keypad;
        return;
    }
    // The phone keypad (and its kinds) gives way to the system number pad.
    if (keypad && keypad->inherits("NumericKeyboard")) {
        delete keypad;
        keypad = nullptr;
    }
    if (keypad) {
        // A keypad that already has a parent keeps it. Only a parentless one is reparented to the
        // field, so the field frees it, and it is hidden until the field shows it as its input
        // view.
        if (!keypad->parent()) {
            keypad->setParent(field, Qt::Widget);
            keypad->hide();
        }
        field->setInputView(keypad);
    } else {
        field->setKeyboardType(TextField::KeyboardType::NumberPad);
    }
}

// Shows the GlobalTexts text for key, with no title and one OK action, on the topmost screen. When
// no screen is found it only logs a warning.
void AutoLayoutUtilities::showEmailAlert(const QString& key) {
    ViewController* top = getTopMostViewController();
    if (!top) {
        Logging::warning(tarvelloUi, QStringLiteral("No screen to show the e-mail alert on"));
        return;
    }
    auto* alert =
        SystemAlert::alertControllerWithTitle(QString(), Language::textForFile("GlobalTexts", key));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    top->presentViewController(alert, true);
}

// The text is trimmed of spaces first. When it fails and silent is false, the general wrong-format
// alert is shown; the result is returned either way.
bool AutoLayoutUtilities::IsValidEmailSilent(const QString& text, bool silent) {
    const bool valid = emailPattern().match(trimmedOfSpaces(text)).hasMatch();
    if (!valid && !silent)
        showEmailAlert(QStringLiteral("wrongEmailFormat"));
    return valid;
}

bool AutoLayoutUtilities::IsValidEmail(const QString& text) {
    return IsValidEmailSilent(text, false);
}

// Checks silently, then shows the login-specific alert in place of the general one, so a bad login
// address raises exactly one alert.
bool AutoLayoutUtilities::IsValidLoginEmail(const QString& text) {
    const bool valid = IsValidEmailSilent(text, true);
    if (!valid)
        showEmailAlert(QStringLiteral("wrongEmailLoginFormat"));
    return valid;
}

bool AutoLayoutUtilities::validMultipleEmailsFromStringSilent(const QString& text, bool silent) {
    const QStringList pieces = text.split(u' ');
    for (const QString& piece : pieces)
        if (!IsValidEmailSilent(piece, true)) {
            if (!silent)
                showEmailAlert(QStringLiteral("wrongEmailFormat"));
            return false;
        }
    return true;
}

bool AutoLayoutUtilities::validMultipleEmailsFromString(const QString& text) {
    return validMultipleEmailsFromStringSilent(text, false);
}

// QJsonDocument holds only an object or an array, so a variant that is neither gives a null
// document and an empty string. Otherwise the result is indented UTF-8 JSON.
QString AutoLayoutUtilities::JSONStringFromJSONObject(const QVariant& object) {
    const QJsonDocument document = QJsonDocument::fromVariant(object);
    if (document.isNull())
        return QString();
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

void AutoLayoutUtilities::printedJSONFromJSONObject(const QVariant& object) {
    const QString text = JSONStringFromJSONObject(object);
    Logging::info(tarvelloUi,
                  text.isEmpty() ? QStringLiteral("The object cannot be written as JSON") : text);
}

// Does nothing when either view is null. The picture is 20 larger than the view in each dimension,
// with the view's rounded shape inset by 10 on every side, which leaves room for the blur (radius
// 6) to spread.
void AutoLayoutUtilities::addBackgroundShadowToView(QWidget* view, QWidget* onView) {
    if (!view || !onView)
        return;
    const QRect frame = view->geometry();
    const QSizeF imageSize(frame.width() + 20, frame.height() + 20);
    const double radius = View::cornerRadius(view);
    const QImage shadow = KVRenderer::renderImageWithSize(imageSize, true, [&](QPainter& painter) {
        // The view's shape, centred in the picture, over its red blur.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(10, 10), frame.size()), radius, radius);
        painter.drawImage(QPointF(0, 0),
                          blurredShape(imageSize.toSize(), shape, QColor(Qt::red), 6));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, Qt::white);
    });
    // The image view covers the view's frame grown by 10 on each side and is stacked just below
    // the view. The white fill therefore sits under the view, and only the blurred red rim shows
    // around it.
    auto* imageView = new ImageView(shadow, onView);
    imageView->setContentMode(ImageView::ContentMode::Center);
    imageView->setGeometry(frame.adjusted(-10, -10, 10, 10));
    imageView->stackUnder(view);
    imageView->show();
    using Attribute = LayoutConstraint::Attribute;
    // Adds two active constraints to onView that centre the view on the image view, one on each
    // axis.
    for (Attribute axis : {Attribute::CenterY, Attribute::CenterX}) {
        auto* centre = LayoutConstraint::addTo(
            onView, new LayoutConstraint(view, axis, imageView, axis, 1.0, 0.0));
        centre->setActive(true);
    }
}
