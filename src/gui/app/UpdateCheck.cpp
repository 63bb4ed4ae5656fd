/*
 * Runs one download of the update file at a time through a QNetworkAccessManager, bounded by a
 * per-transfer timeout, an overall single-shot deadline and a size cap. OnFinished turns the bytes
 * into findings with EvaluateUpdateFile and writes a copy to disk. It then shows the findings at
 * once, or holds them while the hold callback answers true, and ShowHeldNotices releases them
 * later. Each failure goes through Fail, which makes infovers negative so the next start checks
 * again. finished is emitted when a download ends or the URL is refused, but not after Abandon.
 */
#include "gui/app/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "document/AppState.h"
#include "gui/app/AppInfo.h"
#include "gui/app/UpdateFile.h"
#include "gui/platform/GuiPrompt.h"
#include "params/SettingsLocation.h"
#include "util/AtomicFile.h"

namespace bv::gui {

QUrl UpdateUrl() {
    const QString custom = qEnvironmentVariable("BLINKVALE_UPDATE_URL");
    // The variable replaces the whole URL, not just the host or the path.
    if (!custom.isEmpty()) return QUrl(custom);
    return QUrl(QString::fromLatin1(kSiteUrl) + QString::fromLatin1(kUpdatePath));
}

UpdateChecker::UpdateChecker(AppState& app, GuiPrompt& prompt, QObject* parent)
    : QObject(parent), app_(app), prompt_(prompt), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    // Aborting makes the reply finish with an error, which OnFinished counts as a failure.
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reply_) reply_->abort();
    });
}

UpdateChecker::~UpdateChecker() { Abandon(); }

bool UpdateChecker::Start(const QUrl& url, const std::string& localFile, int timeoutMs) {
    // A check already running is left alone and reported as started; a second call does not
    // restart it.
    if (reply_) return true;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Fail();
        emit finished();
        return false;
    }
    localFile_ = localFile;
    // Reset for each download, so an earlier oversize abort does not mark this one.
    tooLarge_ = false;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // AlwaysNetwork bypasses the cache, so a stored copy is never taken for the server's answer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kVersionText));
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // The file has two short lines; anything larger is not ours.
        if (received > static_cast<qint64>(kMaxUpdateFileBytes) && reply_) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::OnFinished);
    // The transfer timeout only notices silence; a server that trickles is ended here.
    deadline_->start(timeoutMs);
    return true;
}

void UpdateChecker::Abandon() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    deadline_->stop();
    // Disconnecting before the abort keeps OnFinished from running, so no findings are shown and
    // finished is not emitted. The download counts as failed through Fail instead.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    Fail();
}

// For example, infovers 12 becomes -12, while 0 or a negative value stays as it is.
void UpdateChecker::Fail() { app_.theParam.infovers = FailedDownloadInfovers(app_.theParam.infovers); }

void UpdateChecker::OnFinished() {
    QNetworkReply* reply = reply_;
    if (reply == nullptr) return;
    // Clearing reply_ first makes a second call return early and lets Start begin a new check.
    reply_ = nullptr;
    deadline_->stop();
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError || tooLarge_) {
        Fail();
        emit finished();
        return;
    }
    // Reading one byte past the cap detects a body that is too large even if the progress handler
    // did not catch it.
    const QByteArray bytes = reply->read(static_cast<qint64>(kMaxUpdateFileBytes) + 1);
    if (bytes.size() > static_cast<qsizetype>(kMaxUpdateFileBytes)) {
        Fail();
        emit finished();
        return;
    }
    const std::string content(bytes.constData(), static_cast<size_t>(bytes.size()));
    // The copy on disk is a record of the last answer; the check itself reads the bytes it got.
    if (!localFile_.empty() && EnsureParentDirectory(localFile_))
        WriteFileAtomically(localFile_, content, Replace::Allowed);

    const UpdateFindings findings = EvaluateUpdateFile(content, app_.theParam.blnkvers, app_.theParam.infovers);
    // Findings held here replace any that were held before.
    if (hold_ && hold_()) {
        held_ = findings;
    } else {
        Show(findings);
    }
    emit finished();
}

void UpdateChecker::ShowHeldNotices() {
    // Does nothing when nothing waits, or while the hold still applies.
    if (!held_ || (hold_ && hold_())) return;
    const UpdateFindings findings = *held_;
    held_.reset();
    Show(findings);
}

void UpdateChecker::Show(const UpdateFindings& findings) {
    if (findings.versionNotice) prompt_.ShowUpdateNotice(*findings.versionNotice, true);
    if (findings.information) prompt_.ShowUpdateNotice(*findings.information, false);
    // infovers is taken over only here, when the notices are shown, so held findings leave the
    // stored number unchanged.
    app_.theParam.infovers = findings.infovers;
}

}  // namespace bv::gui
