// The calibration assistant driven by keys on the offscreen platform: the card matched with
// the arrows (Shift: fine steps), sweeps with simulated answers (one that never comes, one far
// off), the result applied as the calibration page applies it, and Cancel changing nothing.

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "GuiTestSupport.h"
#include "gui/settings/AnaDlgCalib.h"
#include "gui/settings/AnaDlgReg.h"
#include "gui/settings/CalibrationAssistant.h"
#include "settings/AnalysisSheet.h"

namespace bv::guitest {
namespace {

using gui::CalibrationAssistant;

// Sends only key presses, no releases, `times` times over; sendEvent delivers each synchronously,
// so the widget has acted on every press before the next line runs.
void Press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w, &press);
    }
}

// With BLINKVALE_SHEET_SHOTS set, a picture of `w` into that folder, to look at.
void MaybeShoot(QWidget* w, const QString& name) {
    // With the variable unset or empty nothing is saved, so an ordinary run takes no pictures.
    const QString dir = qEnvironmentVariable("BLINKVALE_SHEET_SHOTS");
    if (!dir.isEmpty()) w->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

// The primary screen's diagonal in pixels, e.g. 1920 × 1080 gives about 2202.9; divided by the
// screen size in the assistant's unit it gives pixels per unit, as the first test does.
double Diagonal() {
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return std::hypot(static_cast<double>(s.width()), static_cast<double>(s.height()));
}

// One sweep: the dot out to where it vanishes, SPACE, on to where it reappears, SPACE.
void Sweep(gui::SweepField* f, double vanish, double reappear) {
    // Advance moves the dot by a distance, so the difference from the current offset puts it
    // exactly at `vanish`; the test later counts the midpoint of `vanish` and `reappear` as the
    // sweep's result, e.g. 280 and 320 give 300.
    f->Advance(vanish - f->DotOffset());
    Press(f, Qt::Key_Space);
    f->Advance(reappear - f->DotOffset());
    Press(f, Qt::Key_Space);
}

TEST(CalibrationAssistantKeys, CardAndSweepsGiveSizeAndDistance) {
    CalibrationAssistant a(QGuiApplication::primaryScreen(), 20, 20);
    a.show();
    Press(&a, Qt::Key_S);  // the reported size is skipped
    ASSERT_EQ(a.Step(), 1);
    const double start = a.Card()->WidthPixels();
    Press(a.Card(), Qt::Key_Right, Qt::NoModifier, 10);  // 10 × 2 px
    Press(a.Card(), Qt::Key_Left, Qt::ShiftModifier, 4);  // 4 × 0.25 px
    // Net change 10 × 2 − 4 × 0.25 = 19 px; both step sizes are exact binary fractions, so an
    // exact double comparison can hold.
    EXPECT_DOUBLE_EQ(a.Card()->WidthPixels(), start + 19);
    MaybeShoot(&a, QStringLiteral("calibration-card"));
    const QSize px = QGuiApplication::primaryScreen()->geometry().size();
    // The expected diagonal derived from the final card width; the text must show it to one
    // decimal in the assistant's own unit.
    const double mm = DiagonalFromCardMm(start + 19, px.width(), px.height());
    EXPECT_TRUE(a.Text().contains(QString::number(MmToUnit(mm, a.Unit()), 'f', 1))) << a.Text().toStdString();
    Press(a.Card(), Qt::Key_Return);
    ASSERT_EQ(a.Step(), 2);
    ASSERT_TRUE(a.ScreenSize());
    EXPECT_NEAR(*a.ScreenSize(), MmToUnit(mm, a.Unit()), 1e-9);

    // Return on the size step starts the sweeps, and the first sweeps are the right eye's.
    Press(&a, Qt::Key_Return);
    gui::SweepField* f = a.Sweeps();
    ASSERT_TRUE(f->Running());
    EXPECT_TRUE(f->RightEye());
    f->Advance(100);
    MaybeShoot(f, QStringLiteral("calibration-sweep"));
    Sweep(f, 280, 320);                       // midpoint 300
    Sweep(f, 285, 325);                       // 305
    f->Advance(10 * f->width());              // no answer: the dot leaves the screen
    EXPECT_FALSE(f->RightEye());              // the other eye's sweeps begin
    Sweep(f, 275, 315);                       // 295
    Sweep(f, 480, 520);                       // 500: far off, dropped
    Sweep(f, 282, 322);                       // 302
    EXPECT_FALSE(f->Running());
    ASSERT_EQ(a.Step(), 3);
    ASSERT_TRUE(a.HeadDistance());
    const double ppu = Diagonal() / *a.ScreenSize();
    // The dropped 500 is left out, so the expected midpoint is (300 + 305 + 295 + 302) / 4 = 300.5
    // px.
    EXPECT_NEAR(*a.HeadDistance(), DistanceFromBlindSpot((300 + 305 + 295 + 302) / 4.0, ppu), 1e-9);
    EXPECT_TRUE(a.Text().contains(QStringLiteral("4 sweeps kept, 1 dropped"))) << a.Text().toStdString();
    EXPECT_TRUE(a.Text().contains(QStringLiteral("Keep your eyes about"))) << a.Text().toStdString();
    MaybeShoot(&a, QStringLiteral("calibration-result"));
    Press(&a, Qt::Key_Return);
    EXPECT_EQ(a.result(), QDialog::Accepted);
}

TEST(CalibrationAssistantKeys, SweepsThatDoNotAgreeGiveNoDistance) {
    CalibrationAssistant a(QGuiApplication::primaryScreen(), 20, 20);
    a.show();
    Press(&a, Qt::Key_S);
    Press(a.Card(), Qt::Key_S);
    Press(&a, Qt::Key_Return);
    gui::SweepField* f = a.Sweeps();
    // Every sweep of both eyes runs off the screen unanswered, so none is kept; with the card step
    // skipped too, neither a size nor a distance may come out.
    for (int i = 0; i < 2 * gui::SweepField::kSweepsPerEye; ++i) f->Advance(10 * f->width());
    ASSERT_EQ(a.Step(), 3);
    EXPECT_FALSE(a.ScreenSize());
    EXPECT_FALSE(a.HeadDistance());
    EXPECT_TRUE(a.Text().contains(QStringLiteral("too few sweeps agreed"))) << a.Text().toStdString();
}

TEST(CalibrationAssistantKeys, StandsOnTheScreenItMeasures) {
    // Placed off every screen first, as a dialog centred on a main window elsewhere would be.
    CalibrationAssistant a(QGuiApplication::primaryScreen(), 20, 20);
    // On show the assistant must bring its frame's centre back onto the primary screen.
    a.move(-5000, -5000);
    a.show();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(a.frameGeometry().center()))
        << a.frameGeometry().x() << "," << a.frameGeometry().y();
}

using CalibrateScreen = ShellTest;

TEST_F(CalibrateScreen, TheMenuAppliesTheResultAndCancelChangesNothing) {
    // A copy taken before the assistant opens, to show that Cancel leaves every setting as it was.
    const CParam before = State().theParam;
    // WhenModal runs the lambda once the assistant is open modally; the trigger below opens it,
    // and Escape after the card was moved must discard that change.
    WhenModal<CalibrationAssistant>([](CalibrationAssistant& a) {
        Press(&a, Qt::Key_S);
        Press(a.Card(), Qt::Key_Right, Qt::NoModifier, 5);
        Press(a.Card(), Qt::Key_Return);
        Press(&a, Qt::Key_S);
        Press(&a, Qt::Key_Escape);
    });
    Frame().Commands().calibrate->trigger();
    ExpectSameSettings(State().theParam, before);

    double size = 0;
    WhenModal<CalibrationAssistant>([&](CalibrationAssistant& a) {
        Press(&a, Qt::Key_S);
        // A card 400 px wide.
        const long steps = std::lround((400 - a.Card()->WidthPixels()) / 0.25);
        Press(a.Card(), steps >= 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier, static_cast<int>(std::labs(steps)));
        EXPECT_NEAR(a.Card()->WidthPixels(), 400, 0.125);
        Press(a.Card(), Qt::Key_Return);
        Press(&a, Qt::Key_S);
        // Read before Return accepts, as the value the menu command should then store.
        size = a.ScreenSize().value_or(0);
        Press(&a, Qt::Key_Return);
    });
    Frame().Commands().calibrate->trigger();
    ASSERT_GT(size, 1);
    // fscreen is a float, hence a tolerance instead of equality.
    EXPECT_NEAR(State().theParam.fscreen, static_cast<float>(size), 1e-4);
    EXPECT_EQ(State().theParam.fdisthead, before.fdisthead);  // the distance step was skipped
}

TEST_F(CalibrateScreen, ThePageButtonFillsTheFieldsAndTheResolutionFollows) {
    CBlinkvaleDoc& doc = MeasuredWindow()->Document();
    double size = 0;
    WhenModal<gui::CAnaDlgReg>([&](gui::CAnaDlgReg& sheet) {
        WhenModal<CalibrationAssistant>([&](CalibrationAssistant& a) {
            Press(&a, Qt::Key_S);
            Press(a.Card(), Qt::Key_Up, Qt::NoModifier, 3);
            Press(a.Card(), Qt::Key_Return);
            Press(&a, Qt::Key_S);
            // Rounded to one decimal because the page shows fscreen with one decimal.
            size = std::round(a.ScreenSize().value_or(0) * 10) / 10;
            Press(&a, Qt::Key_Return);
        });
        // The page's button opens the nested assistant, which the inner WhenModal drives.
        Click(sheet.CalibrationPage()->CalibrateButton());
        ASSERT_GT(size, 1);
        EXPECT_EQ(sheet.CalibrationPage()->Edit("fscreen")->text(), QString::number(size, 'f', 1));
        // The measurement's 1920 × 1080 pixels over the new diagonal.
        EXPECT_NEAR(sheet.CalibrationPage()->Edit("fpixpcm")->text().toDouble(), std::hypot(1920.0, 1080.0) / size, 0.01);
        Click(sheet.OkButton());
    });
    // The analysis command opens the sheet driven above; its OK stores the page's values into
    // m_paramSaved.
    Frame().Commands().dataAnalysis->trigger();
    EXPECT_NEAR(doc.m_paramSaved.fscreen, size, 1e-4);
    EXPECT_NEAR(doc.m_paramSaved.fpixpcm, std::hypot(1920.0, 1080.0) / size, 0.01);
}

TEST_F(CalibrateScreen, ASphericalMeasurementKeepsItsGeometryWithoutAsking) {
    CBlinkvaleDoc& doc = MeasuredWindow()->Document();
    doc.m_param.isphere = 2;
    doc.m_acceptsMeasurement = 0;  // stored
    const CParam before = doc.m_param;
    bool opened = false;
    // Rejects whatever modal dialog is open when the timer fires, so the test cannot hang, and
    // records that a dialog was opened.
    QTimer::singleShot(0, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    Frame().Commands().calibrate->trigger();
    // Runs the zero-delay timer after the command has returned.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_FALSE(prompt.messages.empty());
    // The refusal is reported through the prompt with the locked-calibration text, not through a
    // dialog.
    EXPECT_EQ(prompt.messages.back().text, kCalibrationLocked);
    ExpectSameSettings(doc.m_param, before);
}

}  // namespace
}  // namespace bv::guitest
