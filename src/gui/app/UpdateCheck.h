#pragma once
// The daily update check: downloads the two-line update file in the background and, when it
// arrives, shows what it announces. Start() returns at once; start-up never waits for the
// server. A download that fails, times out, is too large or is still running when the program
// ends counts as failed: infovers is made negative and the next start checks again.

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "gui/app/UpdateFile.h"

class QNetworkAccessManager;
class QTimer;

namespace bv {
class AppState;
}

namespace bv::gui {

class GuiPrompt;

// BLINKVALE_UPDATE_URL when set (the whole URL of the file), else the maker's site and path.
QUrl UpdateUrl();

class UpdateChecker final : public QObject {
    Q_OBJECT
public:
    UpdateChecker(AppState& app, GuiPrompt& prompt, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Starts the download to `localFile` (the copy kept on disk); false for an invalid URL,
    // which counts as a failed download.
    bool Start(const QUrl& url, const std::string& localFile, int timeoutMs);
    bool Pending() const { return reply_ != nullptr; }
    // The program ends before the answer came.
    void Abandon();

    // While `hold` answers true (a test is running), what the check found waits instead of
    // appearing modally over the test: nothing but the test may take the keyboard then.
    void SetHoldNotices(std::function<bool()> hold) { hold_ = std::move(hold); }
    // Shows what waited, if anything, and only then takes over its information number, so
    // that news never seen is shown again by a later check.
    void ShowHeldNotices();
    bool HoldsNotices() const { return held_.has_value(); }

signals:
    // The check is over, with or without a notice.
    void finished();

private:
    void OnFinished();
    void Fail();
    void Show(const UpdateFindings& findings);

    AppState& app_;
    GuiPrompt& prompt_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QTimer* deadline_;
    std::string localFile_;
    bool tooLarge_ = false;
    std::function<bool()> hold_;
    std::optional<UpdateFindings> held_;
};

}  // namespace bv::gui
