#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

// While it lives, the window's texts, and Qt's own (dialogs, buttons), are in the first of the
// locale's interface languages that the program has a translation for. With none the window stays
// in English, Qt's texts included, so one window never mixes two languages.
class TTranslations {
public:
    explicit TTranslations(const QLocale& locale);
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // The language chosen ("de"), or an empty text for English.
    QString Language() const { return FLanguage; }

private:
    QTranslator FWindow;
    QTranslator FQt;
    QString FLanguage;
};
