#pragma once

#include <QProxyStyle>

class QPainter;
class QPushButton;

// The SDK's one look of controls, a phone's, over the application's style: push buttons as
// flat titles in the theme colour, checkable push buttons as segments of a segmented control,
// the buttons of a digit grid as flat keys, text fields, combo and date fields with a thin
// underline instead of a box, lists and scroll areas without a box and rows with thin
// separators, picker wheels, flat tab bars, a flat calendar, check boxes as switches and scroll
// bars as thin indicators over the content, shown while the user scrolls. It draws only the
// widgets of the SDK's screens (ScreenLook); the host's widgets get the application's style
// untouched. Where a screen gives
// a control its own colours (its palette, or a style sheet that draws it) or its own font, the
// control keeps them; one without a font takes HelveticaNeue (Fonts::named) at the phone's size for
// its kind. Geometry stays the application style's but for the indicators, the switches and the
// boxes that are not drawn.
//
// Drawing reads no style sheet: one style, installed once, decides per widget. Only a scroll
// bar that a screen's style sheet reaches gets the indicator as a sheet of its own.
class PhoneStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the application's style, once per application (ScreenLook runs it).
    static void install();

    // What a push button of a screen is drawn as.
    enum class ButtonKind { Plain, Segment, Key };
    static ButtonKind buttonKind(const QPushButton* button);

    // The switch of the look (track and knob, on in the theme colour), for custom switches too.
    static void drawSwitch(QPainter* painter, const QRectF& rect, bool on, bool enabled);

    // The colours of the look.
    static QColor separatorColor(); // thin lines: separators, underlines, key edges
    static QColor keyColor();       // a key's fill
    static QColor keyTitleColor();  // a key's title
    static QColor secondaryColor(); // what is not chosen: unselected tabs, a chevron

    explicit PhoneStyle(QStyle* base);

    void polish(QWidget* widget) override;
    void polish(QPalette& palette) override { QProxyStyle::polish(palette); }
    void polish(QApplication* app) override { QProxyStyle::polish(app); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    void drawButtonPanel(const QStyleOption* option, QPainter* painter,
                         const QPushButton* button) const;
    void drawButtonLabel(const QStyleOption* option, QPainter* painter,
                         const QPushButton* button) const;
    void drawScrollBar(const QStyleOptionComplex* option, QPainter* painter,
                       const QWidget* widget) const;
};
