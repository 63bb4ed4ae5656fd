// The daily update check: the reading of the two-line file, when the check is due, and the
// download against a small HTTP server on 127.0.0.1 that the test runs itself.

#include <QEventLoop>
#include <QKeyEvent>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fstream>
#include <iterator>

#include "GuiTestSupport.h"
#include "gui/app/AppInfo.h"
#include "gui/app/UpdateCheck.h"
#include "gui/app/UpdateFile.h"
#include "gui/testrun/FramePopup.h"
#include "gui/testrun/StimulusRunHost.h"
#include "gui/view/BlinkvaleView.h"
#include "params/Param.h"
#include "params/SettingsFile.h"

namespace bv::guitest {
namespace {

using gui::EvaluateUpdateFile;
using gui::UpdateFindings;

// The program's own version line; every EvaluateUpdateFile call here compares a file's first line
// against it, so a first line equal to this one raises no version notice.
constexpr const char* kOwn = "Blinkvale II, Version 2.3.2";

// As the cases show, VersionPart skips trailing spaces, takes the run of digits and dots before
// them and drops a leading dot (".3.2" gives "3.2"); text with no digits, or no text, gives an
// empty string.
TEST(UpdateFile, VersionPartIsTheTrailingRunOfDigitsAndDots) {
    const std::pair<const char*, const char*> cases[] = {
        {"Blinkvale II, Version 2.3.2", "2.3.2"},
        {"Blinkvale 2.4   ", "2.4"},
        {"2.3.2", "2.3.2"},
        {".3.2", "3.2"},
        {"no number", ""},
        {"", ""},
    };
    // Streaming the input after the check makes a failing case name its own text.
    for (const auto& [text, part] : cases) EXPECT_EQ(gui::VersionPart(text), part) << text;
}

// Line endings may be CRLF or LF; an older version part also raises a notice, while a part of
// "2.3" against the own "2.3.2" raises none, and an empty or missing first line never does.
TEST(UpdateFile, VersionNotices) {
    struct Case {
        const char* file;
        bool notice;
    };
    const Case cases[] = {
        {"Blinkvale II, Version 2.3.2\r\n0\r\n", false},
        {"Blinkvale II, Version 2.3.3\n0\n", true},
        {"Blinkvale II, Version 2.3\n0\n", false},  // only "2.3" is compared
        {"Blinkvale II, Version 2.2.9\n0\n", true},  // any difference is announced
        {"\n0\n", false},                            // an empty line names no version
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The stored infovers of 100 and each second line of "0" keep the information part out of
        // these cases.
        const UpdateFindings f = EvaluateUpdateFile(c.file, kOwn, 100);
        EXPECT_EQ(f.versionNotice.has_value(), c.notice);
    }
    // The notice wraps the whole first line, not only its version part, in a fixed sentence; a
    // file without a second line still yields it.
    EXPECT_EQ(*EvaluateUpdateFile("Blinkvale II, Version 2.3.3\n", kOwn, 0).versionNotice,
              "NEW VERSION --- Blinkvale II, Version 2.3.3 --- IS AVAILABLE!\n\nPLEASE UPDATE PROGRAM FROM:");
    // Line 1 is read into 39 characters ("2.3.9" falls off, and "program" names no version);
    // the rest of a long line is not taken for the second line.
    const UpdateFindings longLine =
        EvaluateUpdateFile("A very long name of the newest program 2.3.9\n101 Info\n", kOwn, 100);
    EXPECT_FALSE(longLine.versionNotice.has_value());
    EXPECT_EQ(longLine.information, "Info");
    // The number 101 on the second line exceeds the stored 100, so "Info" is reported and 101
    // becomes the next infovers.
    EXPECT_EQ(longLine.infovers, 101);
}

// The second line is a number, spaces, then text; the cases show the text reported only when the
// number exceeds the magnitude of the stored infovers, and the next infovers is the number read, 0
// when none is found and INT32_MAX when it is too large.
TEST(UpdateFile, InformationNumbers) {
    struct Case {
        const char* line2;
        int32_t infovers;
        std::optional<std::string> shown;
        int32_t next;
    };
    const Case cases[] = {
        {"101  Please update your screen calibration", 100, "Please update your screen calibration", 101},
        {"101  Please update your screen calibration", 101, std::nullopt, 101},  // seen already
        {"100 old news", -100, std::nullopt, 100},  // after a failed download: |-100|
        {"102 caf\xE9", -100, "caf\xC3\xA9", 102},  // Windows-1252 text
        {"no number", 5, std::nullopt, 0},
        {"", 5, std::nullopt, 0},
        {"99999999999999 huge", 5, "huge", INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        const std::string file = std::string(kOwn) + "\r\n" + c.line2 + "\r\n";
        const UpdateFindings f = EvaluateUpdateFile(file, kOwn, c.infovers);
        EXPECT_EQ(f.information, c.shown);
        EXPECT_EQ(f.infovers, c.next);
        EXPECT_FALSE(f.versionNotice.has_value());
    }
}

// StampStartAndCheckDue rewrites idnumbr in place: a later now is due and stored, a same-day now
// is not due but is still stored, a negative infovers makes the same day due, and a now earlier
// than the stored stamp is not due and leaves the stamp as it was.
TEST(UpdateFile, DueOncePerDayOrAfterAFailedDownload) {
    struct Case {
        int64_t stored;
        int32_t infovers;
        int64_t now;
        bool due;
        int64_t storedAfter;
    };
    const Case cases[] = {
        {20240601080000, 100, 20240601170000, false, 20240601170000},  // same day
        {20240601080000, 100, 20240602000001, true, 20240602000001},   // next day
        {20240601080000, -100, 20240601090000, true, 20240601090000},  // retry after a failure
        {20240605080000, 100, 20240601090000, false, 20240605080000},  // clock set back
    };
    for (const Case& c : cases) {
        CParam p;
        p.idnumbr = c.stored;
        p.infovers = c.infovers;
        EXPECT_EQ(gui::StampStartAndCheckDue(p, c.now), c.due) << c.now;
        EXPECT_EQ(p.idnumbr, c.storedAfter);
    }
    // The stamp packs year, month, day, hour, minute and second as decimal digits in that order,
    // so later moments compare greater.
    EXPECT_EQ(gui::DateTimeStamp(2024, 6, 1, 8, 5, 9), 20240601080509);
    // A positive value is negated and a non-positive one kept, which is why INT32_MIN, whose
    // negation would overflow, comes back unchanged.
    EXPECT_EQ(gui::FailedDownloadInfovers(100), -100);
    EXPECT_EQ(gui::FailedDownloadInfovers(-100), -100);
    EXPECT_EQ(gui::FailedDownloadInfovers(INT32_MIN), INT32_MIN);
}

// A one-file HTTP server: answers every GET with `status` and `body`, or not at all while
// `hold` is set (until Release()).
class UpdateServer : public QObject {
public:
    UpdateServer() {
        // Port 0 lets the system pick a free port, which Url reads back after listening.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Sockets from nextPendingConnection are children of the server, so held_ and the
            // lambdas never delete them.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request may arrive in pieces; bytes gather in request_ until the blank
                    // line that ends the headers.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    // The request line is "GET <path> HTTP/1.1", so the second space-separated
                    // token is the path; value(1) yields an empty path when it is missing.
                    path = QString::fromLatin1(request_.split(' ').value(1));
                    request_.clear();
                    if (hold) {
                        held_.push_back(socket);
                        return;
                    }
                    Answer(socket);
                });
            }
        });
    }
    QUrl Url() const {
        // Appending kUpdatePath makes the path the server records comparable with the one the
        // program is meant to request.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(gui::kUpdatePath));
    }
    void Release() {
        // Clearing hold first means connections arriving after the release are answered at once
        // instead of being held.
        hold = false;
        for (QTcpSocket* s : held_) Answer(s);
        held_.clear();
    }

    QByteArray status = "200 OK";
    QByteArray body;
    bool hold = false;
    int requests = 0;
    QString path;

private:
    void Answer(QTcpSocket* socket) {
        // Content-Length and "Connection: close" let the client know where the body ends;
        // disconnectFromHost still sends pending bytes before closing.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray request_;
    std::vector<QTcpSocket*> held_;
};

// Runs the event loop until the check reports its end (bounded, so a lost reply fails
// instead of hanging).
bool WaitForCheck(gui::UpdateChecker* checker) {
    if (checker == nullptr) return false;
    // Null means no check was started, so the caller's assertion fails; a check already finished
    // sends no further signal and must not be waited for.
    if (!checker->Pending()) return true;
    QEventLoop loop;
    bool done = false;
    QObject::connect(checker, &gui::UpdateChecker::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // After 20 seconds the loop quits with done still false, so a lost reply fails the test.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

class UpdateCheck : public ::testing::Test {
protected:
    // Without a proxy the request goes straight to the local server, whatever the environment
    // sets.
    void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void TearDown() override {
        app.reset();
        // Objects queued with deleteLater during the test are destroyed here rather than leaking
        // into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the program with the stored stamps and the check pointed at the local server.
    void Start(int64_t storedStamp, int32_t infovers, int timeoutMs = 5000) {
        {
            // The stamps are saved to the settings file first, since InitInstance reads them from
            // there.
            CParam p;
            p.idnumbr = storedStamp;
            p.infovers = infovers;
            SettingsFile file;
            ASSERT_TRUE(file.Save(p, dir.File("Blinkvale.ini")).ok);
        }
        gui::AppOptions options;
        options.prompt = &prompt;
        options.settingsPath = dir.File("Blinkvale.ini");
        options.updateUrl = server.Url();
        options.updateTimeoutMs = timeoutMs;
        // A fixed clock makes "due" depend only on the stored stamp each test passes in.
        options.now = [] { return int64_t{20240602100000}; };
        app = std::make_unique<gui::CBlinkvaleApp>(options);
        // InitInstance starts the check only when it is due; otherwise Updates() stays null.
        ASSERT_TRUE(app->InitInstance({QStringLiteral("blinkvale")}));
    }
    int32_t Infovers() { return app->State().theParam.infovers; }

    TempDir dir;
    ScriptedPrompt prompt;
    UpdateServer server;
    std::unique_ptr<gui::CBlinkvaleApp> app;
};

TEST_F(UpdateCheck, NewVersionAndInformationAreShownInOrder) {
    server.body = "Blinkvale II, Version 2.3.3\r\n101  Calibrate your screen again\r\n";
    // The stored stamp lies on the day before the fixed clock, so the check is due.
    Start(20240601090000, 100);
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    EXPECT_EQ(server.path, QString::fromLatin1(gui::kUpdatePath));
    ASSERT_EQ(prompt.notices.size(), 2u);
    EXPECT_EQ(prompt.notices[0].text,
              "NEW VERSION --- Blinkvale II, Version 2.3.3 --- IS AVAILABLE!\n\nPLEASE UPDATE PROGRAM FROM:");
    EXPECT_TRUE(prompt.notices[0].showLink);
    EXPECT_EQ(prompt.notices[1].text, "Calibrate your screen again");
    EXPECT_FALSE(prompt.notices[1].showLink);
    EXPECT_EQ(Infovers(), 101);
    // A successful check stores the fixed start time as the new stamp.
    EXPECT_EQ(app->State().theParam.idnumbr, 20240602100000);
    // The copy kept beside the settings.
    std::ifstream copy(dir.File(gui::kUpdateFileName), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), server.body.toStdString());
}

TEST_F(UpdateCheck, SameVersionAndKnownInformationShowNothing) {
    server.body = "Blinkvale II, Version 2.3.2\n101 old news\n";
    Start(20240601090000, 101);
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    EXPECT_TRUE(prompt.notices.empty());
    EXPECT_EQ(Infovers(), 101);
}

TEST_F(UpdateCheck, AFailedDownloadMakesInfoversNegative) {
    // Any status but success counts as a failed download.
    server.status = "404 Not Found";
    server.body = "gone";
    Start(20240601090000, 100);
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    EXPECT_EQ(Infovers(), -100);
    EXPECT_TRUE(prompt.notices.empty());
}

TEST_F(UpdateCheck, NotDueTheSameDayUnlessTheLastDownloadFailed) {
    // The stored stamp is on the fixed clock's day with a positive infovers, so no checker exists
    // and, even after events run, no request reaches the server.
    Start(20240602080000, 100);
    EXPECT_EQ(app->Updates(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests, 0);
    app.reset();

    server.body = "Blinkvale II, Version 2.3.2\n100 seen before the failure\n";
    Start(20240602080000, -100);
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(prompt.notices.empty());
    EXPECT_EQ(Infovers(), 100);
}

TEST_F(UpdateCheck, StartUpDoesNotWaitAndAnAnswerAfterTheEndCountsAsFailed) {
    server.hold = true;
    server.body = "Blinkvale II, Version 2.3.3\n0\n";
    Start(20240601090000, 100);
    // InitInstance has returned while the server still holds its answer.
    ASSERT_NE(app->Updates(), nullptr);
    EXPECT_TRUE(app->Updates()->Pending());
    // Ending while the check is pending counts as a failure, and the negative infovers is what the
    // settings file receives.
    app->ExitInstance(0);
    EXPECT_EQ(Infovers(), -100);
    CParam written;
    FixedSystemInfo system(std::string("u"), std::string("127.0.0.1"));
    SettingsFile().Load(written, dir.File("Blinkvale.ini"), system);
    EXPECT_EQ(written.infovers, -100);
    // The late answer is delivered after the end and must raise no notice.
    server.Release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.notices.empty());
}

// The answer arrives while a test is running: nothing modal may cover the test or take its
// keys. The notice waits until the test has ended (here by ESC) and is shown then.
TEST_F(UpdateCheck, ANoticeArrivingDuringATestWaitsForItsEnd) {
    // Holding the answer lets the test start before the check completes.
    server.hold = true;
    server.body = "Blinkvale II, Version 2.3.3\r\n101  Calibrate your screen again\r\n";
    Start(20240601090000, 100);
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    // The view's start request runs a test through the host set just before.
    app->MainFrame()->ActiveChild()->View().OnStartRequest();
    ASSERT_TRUE(host.Running());

    server.Release();
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.notices.empty()) << "shown over the running test";
    // infovers stays at 100 until the information is actually shown, so unseen news is offered
    // again.
    EXPECT_EQ(Infovers(), 100) << "news not shown yet is not taken as seen";

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &esc);
    ASSERT_FALSE(host.Running());
    EXPECT_TRUE(prompt.notices.empty()) << "not from inside the key handler";
    // The notices are posted to run after the key handler returns, so events are pumped briefly
    // until both appear.
    for (int i = 0; i < 20 && prompt.notices.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(prompt.notices.size(), 2u);
    EXPECT_TRUE(prompt.notices[0].showLink);
    EXPECT_EQ(prompt.notices[1].text, "Calibrate your screen again");
    EXPECT_EQ(Infovers(), 101);
    app->SetRunHost(nullptr);
}

TEST_F(UpdateCheck, AServerThatNeverAnswersTimesOut) {
    server.hold = true;
    // A 300 ms timeout against a server that holds its answer ends the check as a failure.
    Start(20240601090000, 100, 300);
    ASSERT_TRUE(WaitForCheck(app->Updates()));
    EXPECT_EQ(Infovers(), -100);
    // Releasing answers the held socket so it is not left open when the fixture is torn down.
    server.Release();
}

}  // namespace
}  // namespace bv::guitest
