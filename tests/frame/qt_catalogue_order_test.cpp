// Which of Qt's catalogues a desktop's locale gets, nearest first, out of a translations folder.
#include "frame/qt_translations.h"
#include "tests/support/row_name.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// As Debian's qt6-translations-l10n has them, for the languages below.
const QStringList kInstalled = {"de", "en", "es", "fr", "nn", "pt_BR", "pt_PT", "zh_CN", "zh_TW"};

struct OrderRow
{
    const char *name;
    const char *locale;
    QStringList available;
    QStringList expected;
};

const OrderRow kOrderRows[] = {
    {"PortugalTakesBrazilForWhatItLacks", "pt_PT", kInstalled, {"pt_PT", "pt_BR"}},
    {"BrazilTakesPortugalForWhatItLacks", "pt_BR", kInstalled, {"pt_BR", "pt_PT"}},
    // No catalogue of its own: both of its language's, the usual region's first.
    {"AngolaTakesBothTheUsualRegionFirst", "pt_AO", kInstalled, {"pt_BR", "pt_PT"}},
    {"PlainLanguageCatalogueBeforeRegionalOnes", "pt_PT", {"pt", "pt_BR", "de"}, {"pt", "pt_BR"}},
    // Hong Kong writes traditional characters, as Taiwan does.
    {"SameScriptBeforeOtherScript", "zh_HK", kInstalled, {"zh_TW", "zh_CN"}},
    {"MainlandChinaThenTaiwan", "zh_CN", kInstalled, {"zh_CN", "zh_TW"}},
    {"RegionFallsBackToItsLanguage", "de_AT", kInstalled, {"de"}},
    {"NoRegionalCatalogueNoFallback", "fr_FR", kInstalled, {"fr"}},
    {"LanguageWithoutCatalogueGetsNone", "it_IT", kInstalled, {}},
    {"NorwegianBokmalIsNotNynorsk", "nb_NO", kInstalled, {}},
    {"CLocaleGetsNone", "C", kInstalled, {}},
    {"EmptyFolderGetsNone", "pt_PT", {}, {}},
};

class QtCatalogueOrderTable : public testing::TestWithParam<OrderRow>
{
};

TEST_P(QtCatalogueOrderTable, NearestCatalogueFirst)
{
    const OrderRow &row = GetParam();
    EXPECT_EQ(QtCatalogueOrder(QLocale(QString::fromLatin1(row.locale)), row.available)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              row.expected.join(QLatin1Char(' ')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, QtCatalogueOrderTable, testing::ValuesIn(kOrderRows), RowName());

} // namespace
