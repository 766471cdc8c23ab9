#pragma once

#include <memory>
#include <vector>

#include <QStringList>

class QLocale;
class QTranslator;

// Qt's own texts (the areas' edit menu, the file dialogs' buttons and labels) in the desktop's
// language, for as long as it lives. A regional catalogue can be partial (Qt's pt_PT lacks "Look
// in:", "Computer" and "Cancel"): a text it lacks comes from the nearest other catalogue of the
// same language that has it, as a user of that language reads it rather than the English one.
class QtTranslations
{
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations &) = delete;
    QtTranslations &operator=(const QtTranslations &) = delete;

private:
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};

// The catalogues for `locale`, by their locale names ("pt_PT"), nearest first, out of `available`
// (the names that have a "qt_<name>.qm"). The first is the one Qt itself picks: the first of the
// locale's UI languages that has a catalogue, by its full name and then with its last parts left
// off ("pt_PT", then "pt"). The others are every other catalogue of that language: those in the
// locale's script first (zh_TW before zh_CN for zh_HK), then the language's usual region's (pt_BR
// for Portuguese), then by name. A locale whose language has none gets none.
QStringList QtCatalogueOrder(const QLocale &locale, const QStringList &available);
