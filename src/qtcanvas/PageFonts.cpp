/*
 * Registers the built-in Liberation font files with Qt's application font database once, on the
 * first request, and returns the family name to use for fixed-pitch or proportional page text.
 * When a pair fails to load, the system's fixed font or the application's font stands in.
 */
#include "qtcanvas/PageFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

// The resource is compiled into this static library; naming it here keeps the linker from
// dropping it.
static void InitPageFontResource() { Q_INIT_RESOURCE(pagefonts); }

namespace bv {
namespace {

struct Families {
    QString fixed;
    QString proportional;
};

// Every file of the list must register and name a family; the first failure returns an empty name,
// which Loaded replaces with a fallback. The family of the last file is the one returned.
QString Load(const QStringList& files) {
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) return QString();
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) return QString();
        family = names.first();
    }
    return family;
}

const Families& Loaded() {
    // A function-local static, so the resource and fonts load on the first call only and later
    // calls reuse the result.
    static const Families families = [] {
        InitPageFontResource();
        Families f;
        f.fixed = Load({QStringLiteral(":/fonts/LiberationMono-Regular.ttf"),
                        QStringLiteral(":/fonts/LiberationMono-Bold.ttf")});
        f.proportional = Load({QStringLiteral(":/fonts/LiberationSans-Regular.ttf"),
                               QStringLiteral(":/fonts/LiberationSans-Bold.ttf")});
        if (f.fixed.isEmpty()) f.fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (f.proportional.isEmpty()) f.proportional = QGuiApplication::font().family();
        return f;
    }();
    return families;
}

}  // namespace

QString PageFontFamily(bool fixedPitch) { return fixedPitch ? Loaded().fixed : Loaded().proportional; }

}  // namespace bv
