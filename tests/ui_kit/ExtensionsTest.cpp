/*
 * Tests helpers for measuring text, fitting one line by shrinking the font, reading the device
 * idiom, finding a tax in a list, mapping lists and maps, reading digits as cents and formatting
 * ISO dates. The tests call the helpers as static functions. The text tests measure with
 * QFontMetricsF at the same fonts, so their expected sizes follow the platform's fonts rather than
 * fixed numbers. The idiom test changes the shared device setting and puts the earlier value back
 * when it ends.
 */
#include "platform/ui/Services.h"
#include "ui_kit/Extensions/Deprecations.h"
#include "ui_kit/Extensions/Formatter.h"
#include "ui_kit/Extensions/IsoInstances.h"
#include "ui_kit/Extensions/Map.h"
#include "ui_kit/Extensions/Taxes.h"
#include "ui_kit/Extensions/Traits.h"

#include <QFontMetricsF>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// True when v has no fractional part; used to check that measured sizes come out in whole units.
bool isWhole(qreal v) {
    return std::floor(v) == v;
}

// A tax compared only by id; asked is mutable so the const comparison can count how often it was
// called.
struct FakeTax {
    int id;
    mutable int asked = 0;
    bool equalsToTax(const FakeTax& other) const {
        ++asked;
        return other.id == id;
    }
};

} // namespace

TEST(ExtensionsMeasuring, RoundsUpInSinglePrecision) {
    // Each dimension is rounded up on its own: 100.01 becomes 101 and 20.2 becomes 21, while whole
    // values such as 20 and 0 stay as they are.
    EXPECT_EQ(Deprecations::roundedUp(QSizeF(100.01, 20.2)), QSizeF(101, 21));
    EXPECT_EQ(Deprecations::roundedUp(QSizeF(20, 0)), QSizeF(20, 0));
    // Below float resolution the value is already whole.
    EXPECT_EQ(Deprecations::roundedUp(QSizeF(20.000000001, 7.5)), QSizeF(20, 8));
}

TEST(ExtensionsMeasuring, BoundedSizeWrapsWithinTheWidth) {
    QFont font;
    font.setPointSizeF(14);
    const QFontMetricsF metrics(font);
    const QString text = "Por favor, enciende el lector y aguarda unos instantes...";
    // Huge bounds leave the text on one line, so the width is its advance rounded up: at least the
    // advance and less than one more.
    const QSizeF wide =
        Deprecations::deprecatedSizeWithFontConstrainedToSize(text, font, QSizeF(10000, 10000));
    EXPECT_TRUE(isWhole(wide.width()) && isWhole(wide.height()));
    EXPECT_GE(wide.width(), metrics.horizontalAdvance(text));
    EXPECT_LT(wide.width(), metrics.horizontalAdvance(text) + 1);

    // A third of the one-line width forces at least three lines; the minus 1 allows for rounding
    // of the line spacing.
    const qreal narrowWidth = std::ceil(wide.width() / 3);
    const QSizeF narrow = Deprecations::deprecatedSizeWithFontConstrainedToSize(
        text, font, QSizeF(narrowWidth, 10000));
    EXPECT_LE(narrow.width(), narrowWidth);
    EXPECT_GE(narrow.height(), 3 * metrics.lineSpacing() - 1);

    // Truncating the tail keeps a single line, so the height is the one-line height while the
    // width is clipped to the bound.
    const QSizeF clipped = Deprecations::deprecatedSizeWithFontConstrainedToSizeLineBreakMode(
        text, font, QSizeF(narrowWidth, 10000), LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(clipped.height(), wide.height());
    EXPECT_LE(clipped.width(), narrowWidth);

    // A height bound of one line caps the result at that line height rounded up.
    const QSizeF capped = Deprecations::deprecatedSizeWithFontConstrainedToSize(
        text, font, QSizeF(narrowWidth, metrics.height()));
    EXPECT_LE(capped.height(), std::ceil(metrics.height()));
    EXPECT_EQ(
        Deprecations::deprecatedSizeWithFontConstrainedToSize("", font, QSizeF(100, 100)).width(),
        0);
}

TEST(ExtensionsMeasuring, OneLineSizeShrinksTheFontDownToTheMinimum) {
    QFont font;
    font.setPointSizeF(20);
    const QString text = "Total a cobrar con impuestos incluidos";
    qreal used = 0;
    // With 5000 units of room the font keeps its 20 and the width is its advance rounded up.
    const QSizeF roomy = Deprecations::deprecatedSizeWithFontMinFontSize(
        text, font, 10, &used, 5000, LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(used, 20);
    EXPECT_EQ(roomy.width(), std::ceil(QFontMetricsF(font).horizontalAdvance(text)));

    // At 70% of the needed width the font must shrink, but never below the minimum of 10.
    const qreal width = roomy.width() * 0.7;
    const QSizeF shrunk = Deprecations::deprecatedSizeWithFontMinFontSize(
        text, font, 10, &used, width, LineBreakMode::ByTruncatingTail);
    EXPECT_LT(used, 20);
    EXPECT_GE(used, 10);
    EXPECT_LE(shrunk.width(), std::ceil(width));
    EXPECT_LT(shrunk.height(), roomy.height() + 1);

    // A width of 20 fits no size, so the font falls to the minimum of 12 and the width is clipped
    // to the bound of 20.
    const QSizeF floor = Deprecations::deprecatedSizeWithFontMinFontSize(
        text, font, 12, &used, 20, LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(used, 12);
    EXPECT_EQ(floor.width(), 20);
}

// A font in pixels shrinks in whole pixels and is measured at its own size, not as that many
// points; a font in points shrinks by half points. The fitted size is the largest step at which
// the text fits, or the minimum.
TEST(ExtensionsMeasuring, OneLineSizeShrinksInTheFontsOwnUnit) {
    const QString text = "Total a cobrar con impuestos incluidos";
    const auto sized = [](bool pixels, qreal size) {
        QFont font;
        if (pixels)
            font.setPixelSize(int(size));
        else
            font.setPointSizeF(size);
        return font;
    };
    const auto advance = [&](bool pixels, qreal size) {
        return QFontMetricsF(sized(pixels, size)).horizontalAdvance(text);
    };
    struct Case {
        bool pixels;
        qreal minimum;
        qreal widthAt; // the width is the text's at this size, in the font's unit
        qreal expected;
    };
    // In pixels a minimum of 12.5 ends at 13, a whole pixel; in points 14.5 is reached, since
    // points shrink by half steps.
    for (const Case c :
         {Case{true, 10, 20, 20}, Case{true, 10, 14, 14}, Case{true, 12.5, 4, 13},
          Case{false, 10, 20, 20}, Case{false, 10, 14.5, 14.5}, Case{false, 12, 4, 12}}) {
        SCOPED_TRACE(QString("%1, minimum %2, as wide as at %3")
                         .arg(c.pixels ? "pixels" : "points")
                         .arg(c.minimum)
                         .arg(c.widthAt)
                         .toStdString());
        // Rounding up the advance at widthAt lets the text fit at that size and no larger step,
        // which makes widthAt the expected size.
        const qreal width = std::ceil(advance(c.pixels, c.widthAt));
        qreal used = 0;
        const QSizeF size = Deprecations::deprecatedSizeWithFontMinFontSize(
            text, sized(c.pixels, 20), c.minimum, &used, width, LineBreakMode::ByTruncatingTail);
        EXPECT_EQ(used, c.expected);
        // The width is the advance at the size used, clipped to the bound and rounded up; at the
        // minimum the text is wider than the bound, so the bound wins.
        EXPECT_EQ(size.width(), std::ceil(std::min(advance(c.pixels, used), width)));
        EXPECT_EQ(size.height(), std::ceil(QFontMetricsF(sized(c.pixels, used)).height()));
    }
}

TEST(ExtensionsTraits, IdiomComesFromTheDeviceSetting) {
    const Device::Idiom before = Device::current().idiom();
    Device::current().setIdiom(Device::Idiom::Phone);
    EXPECT_FALSE(Traits::isIpad());
    EXPECT_FALSE(Traits::hasRegularWidth());
    Device::current().setIdiom(Device::Idiom::Pad);
    EXPECT_TRUE(Traits::isIpad());
    EXPECT_TRUE(Traits::hasRegularWidth());
    // Restores the shared idiom so later tests see the setting they started with.
    Device::current().setIdiom(before);
}

TEST(ExtensionsCollections, ContainsTaxAsksTheTaxInOrderUntilTheFirstMatch) {
    // An empty list never calls the comparison; in {1},{2},{2} it is called twice, because the
    // search stops at the first match.
    const FakeTax tax{2};
    EXPECT_FALSE(Taxes::containsTax(QList<FakeTax>{}, tax));
    EXPECT_EQ(tax.asked, 0);
    EXPECT_TRUE(Taxes::containsTax(QList<FakeTax>{{1}, {2}, {2}}, tax));
    EXPECT_EQ(tax.asked, 2);
    EXPECT_FALSE(Taxes::containsTax(QList<FakeTax>{{5}}, FakeTax{6}));

    // The pointer version compares values rather than pointers: a different object with id 3
    // matches, the null entry does not break the search, and a null tax is never found.
    const auto shared = std::make_shared<FakeTax>(FakeTax{3});
    const QList<std::shared_ptr<FakeTax>> list{nullptr, std::make_shared<FakeTax>(FakeTax{3})};
    EXPECT_TRUE(Taxes::containsTax(list, shared));
    EXPECT_FALSE(Taxes::containsTax(list, std::shared_ptr<FakeTax>()));
}

TEST(ExtensionsCollections, MapKeepsOrderAndPassesIndexOrKey) {
    const QList<QString> names{"IVA", "INC"};
    EXPECT_EQ(
        Map::mapObjectsUsingBlock(
            names, [](const QString& name, qsizetype i) { return name + QString::number(i); }),
        (QList<QString>{"IVA0", "INC1"}));
    const QMap<QString, int> rates{{"a", 1}, {"b", 2}};
    const auto mapped = Map::mapDictionaryObjectsUsingBlock(
        rates, [](int value, const QString& key) { return key + "=" + QString::number(value); });
    EXPECT_EQ(mapped, (QMap<QString, QString>{{"a", "a=1"}, {"b", "b=2"}}));
}

// Only the ASCII digits are read, and the number is divided by 100: "$ 1.234,56" gives 123456 and
// so 1234.56. In "-٣5x0" the minus, the other digit and the x are dropped, leaving 50 and so 0.50.
// No digits at all gives 0.
TEST(ExtensionsFormatter, ReadsTheDigitsAsCents) {
    const auto echo = [](double amount) { return QString::number(amount, 'f', 2); };
    EXPECT_EQ(Formatter::formatWithFormatter("abc", echo), "0.00");
    EXPECT_EQ(Formatter::formatWithFormatter("", echo), "0.00");
    EXPECT_EQ(Formatter::formatWithFormatter("12", echo), "0.12");
    EXPECT_EQ(Formatter::formatWithFormatter("$ 1.234,56", echo), "1234.56");
    EXPECT_EQ(Formatter::formatWithFormatter("-٣5x0", echo), "0.50");
}

TEST(ExtensionsDates, IsoFormattersAreSharedAndFixed) {
    // Equal addresses show that each call returns one shared instance.
    EXPECT_EQ(&IsoInstances::isoDateFormatter(), &IsoInstances::isoDateFormatter());
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 4), Qt::LocalTime);
    EXPECT_EQ(IsoInstances::isoDateFormatter().stringFromDate(when), "2024-03-07");
    EXPECT_EQ(IsoInstances::isoDateTimeFormatter().stringFromDate(when), "2024-03-07 09:05:04");
    EXPECT_EQ(IsoInstances::isoDateTimeFormatter().dateFromString("2024-03-07 09:05:04"), when);
    EXPECT_EQ(IsoInstances::isoDateFormatter().dateFromString("2024-03-07").date(),
              QDate(2024, 3, 7));
    // Parsing accepts only the formatter's own layout; a date without its time fails the date-time
    // formatter.
    EXPECT_FALSE(IsoInstances::isoDateFormatter().dateFromString("07/03/2024").isValid());
    EXPECT_FALSE(IsoInstances::isoDateTimeFormatter().dateFromString("2024-03-07").isValid());
    // A null date formats as an empty string.
    EXPECT_EQ(IsoInstances::isoDateFormatter().stringFromDate(QDateTime()), "");
    // Another time zone is shown in the device's local time.
    const QDateTime utc = when.toUTC();
    EXPECT_EQ(IsoInstances::isoDateTimeFormatter().stringFromDate(utc), "2024-03-07 09:05:04");
}
