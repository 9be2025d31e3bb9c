/*
 * Builds date phrases from section "GlobalTexts": a template text is read and its {DAY}, {MONTH},
 * {YEAR} or {SHORT_MONTH} markers are replaced with the day number, a lower-cased month name taken
 * from a month list, and the year.
 */
#include "texts/Language.h"

namespace {

const QString kGlobalTexts = QStringLiteral("GlobalTexts");

// Entry month - 1 of the list in lower case; the empty text when the list lacks it.
QString monthName(const QString& listKey, int month) {
    // A missing or non-list entry becomes an empty list, so every month then falls out of range
    // and the phrase is empty.
    const QStringList names = Language::listForFile(kGlobalTexts, listKey).value_or(QStringList());
    return month >= 1 && month <= names.size() ? names.at(month - 1).toLower() : QString();
}

} // namespace

QString Language::verboseDateShowYear(const QDate& date, bool showYear) {
    if (!date.isValid())
        return QString();
    const QString month = monthName(QStringLiteral("monthsArray"), date.month());
    if (month.isEmpty())
        return QString();
    QString phrase = textForFile(kGlobalTexts, showYear ? QStringLiteral("verboseDateFull")
                                                        : QStringLiteral("verboseDate"));
    // A marker the template lacks is simply not found, so the same three replacements serve both
    // templates; a missing template gives an empty phrase.
    phrase.replace(QStringLiteral("{MONTH}"), month);
    phrase.replace(QStringLiteral("{DAY}"), QString::number(date.day()));
    phrase.replace(QStringLiteral("{YEAR}"), QString::number(date.year()));
    return phrase;
}

QString Language::verboseDate(const QDate& date) {
    if (!date.isValid())
        return QString();
    // Example: with today in 2024, a date in 2023 shows its year, while one in 2024 or 2025 does
    // not.
    return verboseDateShowYear(date, date.year() < QDate::currentDate().year());
}

QString Language::verboseShortDate(const QDate& date) {
    if (!date.isValid())
        return QString();
    const QString month = monthName(QStringLiteral("monthsArrayShort"), date.month());
    if (month.isEmpty())
        return QString();
    QString phrase = textForFile(kGlobalTexts, QStringLiteral("verboseShortDate"));
    phrase.replace(QStringLiteral("{SHORT_MONTH}"), month);
    phrase.replace(QStringLiteral("{DAY}"), QString::number(date.day()));
    return phrase;
}
