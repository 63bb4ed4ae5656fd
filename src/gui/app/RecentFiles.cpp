/*
 * Keeps the recent file list as absolute paths, newest first, without repeats and at most
 * kMaxEntries long, in an INI file in the given folder. Without that file and with takeOverOldList
 * set, the constructor takes the list over from the organization's settings. Add and Remove write
 * the list out at once.
 */
#include "gui/app/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

#include "gui/app/AppInfo.h"
#include "params/SettingsLocation.h"

namespace bv::gui {
namespace {

constexpr const char* kGroup = "Recent File List";

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Keys File1 to File<kMaxEntries> in order; empty values and repeats are skipped, so File1=a,
// File2 empty, File3=a gives just a.
QStringList ReadList(QSettings& settings) {
    QStringList entries;
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 1; i <= RecentFiles::kMaxEntries; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !entries.contains(path)) entries.append(path);
    }
    settings.endGroup();
    return entries;
}

}  // namespace

RecentFiles::RecentFiles(const std::string& folder, bool takeOverOldList)
    : file_(QString::fromStdString(folder + kRecentFileName)) {
    if (QFileInfo::exists(file_) || !takeOverOldList) {
        QSettings settings(file_, QSettings::IniFormat);
        entries_ = ReadList(settings);
        return;
    }
    QSettings old(QString::fromLatin1(kOrganization), QString::fromLatin1(kAppName));
    entries_ = ReadList(old);
    // Nothing is written, so the next start looks in the old place again.
    if (entries_.isEmpty()) return;
    Save();
    // Gone from the old place only once it is in the new one.
    if (QFileInfo::exists(file_)) old.remove(QString::fromLatin1(kGroup));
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
    EnsureParentDirectory(file_.toStdString());
    QSettings settings(file_, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kGroup));
    // The empty key clears the whole group, so no stale higher FileN keys stay behind.
    settings.remove(QString());
    for (int i = 0; i < entries_.size(); ++i) settings.setValue(QStringLiteral("File%1").arg(i + 1), entries_[i]);
    settings.endGroup();
    settings.sync();
}

}  // namespace bv::gui
