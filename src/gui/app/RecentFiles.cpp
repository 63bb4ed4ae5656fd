#include "gui/app/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

#include "gui/app/AppInfo.h"

namespace bv::gui {
namespace {

constexpr const char* kGroup = "Recent File List";


QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

RecentFiles::RecentFiles() {
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kAppName));
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 1; i <= kMaxEntries; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !entries_.contains(path)) entries_.append(path);
    }
}

void RecentFiles::Add(const QString& path) {
    const QString absolute = Absolute(path);
    entries_.removeAll(absolute);
    entries_.prepend(absolute);
    while (entries_.size() > kMaxEntries) entries_.removeLast();
    Save();
}

void RecentFiles::Remove(const QString& path) {
    if (entries_.removeAll(Absolute(path)) > 0) Save();
}

void RecentFiles::Save() const {
    QSettings settings(QString::fromLatin1(kOrganization), QString::fromLatin1(kAppName));
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.remove(QString());
    for (int i = 0; i < entries_.size(); ++i) settings.setValue(QStringLiteral("File%1").arg(i + 1), entries_[i]);
}

}  // namespace bv::gui
