#include "platform/core/Fonts.h"
#include "support/TestSupport.h"

TEST(Fonts, NamesMapToFamilyWeightAndPixelSize) {
    const struct {
        const char* name;
        qreal size;
        QFont::Weight weight;
        int pixels;
    } cases[] = {
        {"HelveticaNeue", 17, QFont::Normal, 17},
        {"HelveticaNeue-Regular", 17, QFont::Normal, 17},
        {"HelveticaNeue-Light", 12, QFont::Light, 12},
        {"HelveticaNeue-Medium", 18, QFont::Medium, 18},
        {"HelveticaNeue-Bold", 13, QFont::Bold, 13},
        // Fractional sizes (a text shrunk to fit) round to the nearest pixel.
        {"HelveticaNeue-Medium", 14.4, QFont::Medium, 14},
        {"HelveticaNeue-Light", 14.5, QFont::Light, 15},
        // Never below one pixel, whatever the size.
        {"HelveticaNeue", 0.2, QFont::Normal, 1},
        {"HelveticaNeue", -3, QFont::Normal, 1},
        {"HelveticaNeue", qQNaN(), QFont::Normal, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        const QFont font = Fonts::named(QString::fromLatin1(c.name), c.size);
        EXPECT_EQ(font.family().toStdString(), "Helvetica Neue");
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_FALSE(font.italic());
    }
}

TEST(Fonts, AnUnknownNameWarnsOnceAndKeepsTheNormalWeight) {
    QStringList lines;
    QFont first, again, other;
    {
        ConsoleLines console;
        first = Fonts::named(QStringLiteral("HelveticaNeue-Heavy"), 20);
        again = Fonts::named(QStringLiteral("HelveticaNeue-Heavy"), 22);
        other = Fonts::named(QStringLiteral("Avenir-Medium"), 16);
        lines = ConsoleLines::lines();
    }

    EXPECT_EQ(first.family().toStdString(), "Helvetica Neue");
    EXPECT_EQ(first.weight(), QFont::Normal);
    EXPECT_EQ(again.pixelSize(), 22);
    // A family of another name keeps it, with the weight of a known suffix.
    EXPECT_EQ(other.family().toStdString(), "Avenir");
    EXPECT_EQ(other.weight(), QFont::Medium);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("HelveticaNeue-Heavy")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("Avenir-Medium")) << lines[1].toStdString();
}
