#pragma once
// The recent-file list: the last four documents opened or saved, newest first, kept in the
// settings folder beside Blinkvale.ini (kRecentFileName, group "Recent File List", keys File1 …
// File4), so that a profile of its own (BLINKVALE_CONFIG_DIR, a portable installation, a test)
// has a list of its own too. Written at every change, so a crash does not lose it.

#include <QString>
#include <QStringList>

#include <string>

namespace bv::gui {

// The list's file in the settings folder.
inline constexpr const char* kRecentFileName = "BlinkvaleRecent.ini";

class RecentFiles {
public:
    static constexpr int kMaxEntries = 4;

    // Reads the list from `folder` (the settings folder, with its trailing slash). With
    // `takeOverOldList`, a folder without a list yet takes the one an earlier version kept for
    // every profile in the user's QSettings of "Quellmark" / "Blinkvale", and that old list
    // goes: the move happens once.
    RecentFiles(const std::string& folder, bool takeOverOldList);

    const QStringList& Entries() const { return entries_; }
    const QString& FilePath() const { return file_; }
    // Puts `path` (made absolute) at the top; the oldest falls off.
    void Add(const QString& path);
    void Remove(const QString& path);

private:
    void Save() const;
    QString file_;
    QStringList entries_;
};

}  // namespace bv::gui
