/*
 * Checks Language's Spanish date phrases. The year appears only for dates in an earlier year, or
 * on request with verboseDateShowYear. An invalid date gives the empty text in every form.
 */
#include "support/Printers.h"
#include "texts/Language.h"

#include <gtest/gtest.h>

TEST(DatePhrases, ShowTheYearOnlyForEarlierYears) {
    // The cases are built from the current year so they keep their meaning in any year. A date in
    // the next year is shown without its year.
    const int year = QDate::currentDate().year();
    struct Case {
        QDate date;
        QString phrase;
    } cases[] = {
        {QDate(year, 3, 5), "5 de marzo"},
        {QDate(year - 1, 3, 5), QStringLiteral("5 de marzo, %1").arg(year - 1)},
        {QDate(year + 1, 3, 5), "5 de marzo"},
        {QDate(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Language::verboseDate(c.date), c.phrase) << c.date.toString().toStdString();

    EXPECT_EQ(Language::verboseDateShowYear(QDate(2023, 12, 31), true), "31 de diciembre, 2023");
    EXPECT_EQ(Language::verboseDateShowYear(QDate(2023, 12, 31), false), "31 de diciembre");
    EXPECT_EQ(Language::verboseDateShowYear(QDate(), true), "");
    EXPECT_EQ(Language::verboseShortDate(QDate(2024, 1, 1)), "1 ene");
    EXPECT_EQ(Language::verboseShortDate(QDate()), "");
}
