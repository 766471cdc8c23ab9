#include "frame/qt_translations.h"

#include <algorithm>
#include <tuple>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// "qt_<name>.qm" covers all of Qt and exists for more languages than "qtbase_<name>.qm" (pt_PT
// among them); for most languages it only names the module catalogues that come with it, which
// QTranslator loads along.
constexpr QLatin1String kPrefix("qt_");
constexpr QLatin1String kSuffix(".qm");

QString languageOf(const QString &name)
{
    return name.section(QLatin1Char('_'), 0, 0);
}

} // namespace

QStringList QtCatalogueOrder(const QLocale &locale, const QStringList &available)
{
    // As QTranslator::load(QLocale) searches, but keeping the name of what it finds.
    const auto firstOf = [&] {
        for (const QString &uiLanguage : locale.uiLanguages()) {
            QStringList parts =
                QString(uiLanguage).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
            for (; !parts.isEmpty(); parts.removeLast()) {
                const QString name = parts.join(QLatin1Char('_'));
                for (const QString &candidate : {name, name.toLower()})
                    if (available.contains(candidate))
                        return candidate;
            }
        }
        return QString();
    };
    const QString first = firstOf();
    const QString language = languageOf(first.isEmpty() ? QLocale::languageToCode(locale.language()) : first);
    const QLocale usual(locale.language());
    // Sorts the nearest first: `false` before `true`.
    const auto farness = [&](const QString &name) {
        const QLocale other(name);
        return std::make_tuple(other.script() != locale.script(), other.territory() != usual.territory(),
                               name);
    };
    QStringList others;
    for (const QString &name : available)
        if (name != first && languageOf(name) == language)
            others.append(name);
    std::sort(others.begin(), others.end(),
              [&](const QString &a, const QString &b) { return farness(a) < farness(b); });
    if (!first.isEmpty())
        others.prepend(first);
    return others;
}

QtTranslations::QtTranslations()
{
    const QDir folder(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QStringList available;
    for (const QString &file : folder.entryList({QString(kPrefix) + QLatin1Char('*') + kSuffix}, QDir::Files))
        available.append(file.mid(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size()));
    const QStringList order = QtCatalogueOrder(QLocale(), available);
    // Qt asks the translator installed last first, and the next one only for a text it lacks: the
    // farthest goes in first.
    for (auto name = order.crbegin(); name != order.crend(); ++name) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString(kPrefix) + *name, folder.path())
            && QCoreApplication::installTranslator(translator.get()))
            m_installed.push_back(std::move(translator));
    }
}

QtTranslations::~QtTranslations()
{
    for (const auto &translator : m_installed)
        QCoreApplication::removeTranslator(translator.get());
}
