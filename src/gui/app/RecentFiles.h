#pragma once
// The recent-file list: the last four documents opened or saved, newest first, kept with
// QSettings under the organisation "Quellmark" (group "Recent File List", keys File1 … File4)
// and written at every change, so a crash does not lose it.

#include <QString>
#include <QStringList>

namespace bv::gui {

class RecentFiles {
public:
    static constexpr int kMaxEntries = 4;

    // Reads the list.
    RecentFiles();

    const QStringList& Entries() const { return entries_; }
    // Puts `path` (made absolute) at the top; the oldest falls off.
    void Add(const QString& path);
    void Remove(const QString& path);

private:
    void Save() const;
    QStringList entries_;
};

}  // namespace bv::gui
