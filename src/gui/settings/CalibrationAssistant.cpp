/*
 * Guides the user through three keyboard-driven pages of a QStackedWidget, then shows a result
 * page. The first page offers the display's reported diagonal, the second corrects it by sizing an
 * outline to a bank card, and the third estimates the head distance from blind-spot sweeps run by
 * a full-screen SweepField. Return takes the size and card values and S skips a step, so results
 * never taken stay empty optionals. CardOutline and SweepField report back through their changed
 * and finished signals, and Return on the result page accepts.
 */
#include "gui/settings/CalibrationAssistant.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace bv::gui {
namespace {

// These values double as the stack's page indices, so the pages must be added to stack_ in this
// same order.
enum Steps { kSizeStep, kCardStep, kSweepStep, kResultStep };

QString UnitName(LengthUnit u) { return u == LengthUnit::kInch ? QStringLiteral("inch") : QStringLiteral("cm"); }
QString Number(double v) { return QString::number(v, 'f', 1); }

// The diagonal is in logical pixels; without a screen a 1920×1080 size is assumed, which gives
// about 2203 pixels.
double LogicalDiagonal(const QScreen* s) {
    const QSize px = s != nullptr ? s->geometry().size() : QSize(1920, 1080);
    return std::hypot(static_cast<double>(px.width()), static_cast<double>(px.height()));
}

QLabel* NewText(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

CalibrationAssistant::CalibrationAssistant(QScreen* stimulusScreen, double fscreen, double fdisthead, QWidget* parent)
    : QDialog(parent),
      screen_(stimulusScreen != nullptr ? stimulusScreen : QGuiApplication::primaryScreen()),
      pageScreen_(fscreen),
      pageDistance_(fdisthead) {
    setWindowTitle(QStringLiteral("Calibrate Screen"));
    // Without any screen reportedMm_ stays empty, and the size step then only offers to go on to
    // the card.
    if (screen_ != nullptr) {
        const QSizeF mm = screen_->physicalSize();
        const QSize px = screen_->geometry().size();
        reportedMm_ = PlausibleDiagonalMm(mm.width(), mm.height(), px.width(), px.height());
    }
    unit_ = GuessUnit(fscreen, reportedMm_);

    stack_ = new QStackedWidget(this);
    sizeText_ = NewText(this);
    stack_->addWidget(sizeText_);

    auto* cardPage = new QWidget(this);
    auto* cardLayout = new QVBoxLayout(cardPage);
    cardText_ = NewText(cardPage);
    // Word wrap gives no height of its own in a box layout: room for the five lines it may take.
    cardText_->setMinimumHeight(cardText_->fontMetrics().lineSpacing() * 6);
    // With no plausible reported size, the page's screen value is turned into millimetres by the
    // guessed unit, for example 60 taken as cm gives 600 mm.
    const double proposedMm = reportedMm_.value_or(pageScreen_ * (unit_ == LengthUnit::kInch ? kMmPerInch : 10.0));
    // The outline starts at the card width for the proposed pixel density: 2203 pixels over 600 mm
    // is about 3.67 pixels per mm, times kCardWidthMm.
    card_ = new CardOutline(LogicalDiagonal(screen_) * kCardWidthMm / proposedMm, cardPage);
    cardLayout->addWidget(cardText_);
    cardLayout->addWidget(card_, 1);
    stack_->addWidget(cardPage);
    // Each arrow-key change recomputes the card's diagonal and rewrites the card step's text.
    connect(card_, &CardOutline::changed, this, [this] { ShowCardStep(); });

    auto* sweepIntro = NewText(this);
    sweepIntro->setText(QStringLiteral(
        "Step 3 of 3: the distance, by the blind spot.\n\n"
        "Sit as you will sit for the test. The screen turns grey with a cross and a dot. Cover the eye the "
        "screen names with your hand, look only at the cross, and press SPACE when the dot vanishes and again "
        "when it reappears. Three sweeps for each eye.\n\n"
        "Return: start    S: skip    Esc: cancel"));
    stack_->addWidget(sweepIntro);
    resultText_ = NewText(this);
    stack_->addWidget(resultText_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack_);
    resize(640, 480);

    sweeps_ = new SweepField(this);
    sweeps_->setWindowFlag(Qt::Window);
    // When the sweeps end, after the last sweep or through Esc, the distance is estimated from the
    // midpoints collected so far; a failed estimate leaves distance_ empty.
    connect(sweeps_, &SweepField::finished, this, [this] {
        sweeps_->hide();
        const SweepEstimate e = EstimateDistance(sweeps_->Midpoints(), PixelsPerUnit());
        if (e.ok) distance_ = e.distance;
        // ShowStep rewrites the result text with the screen-size line, so it must run before the
        // distance line is appended below it.
        ShowStep(kResultStep);
        const QString how = e.ok ? QStringLiteral("Distance: %1 \u00B1 %2 %3 (%4 sweeps kept, %5 dropped).")
                                       .arg(Number(e.distance), Number(e.uncertainty), UnitName(unit_))
                                       .arg(e.kept)
                                       .arg(e.dropped)
                                 : QStringLiteral("Distance: too few sweeps agreed (%1 of %2 answered sweeps kept, 3 needed); it stays %3.")
                                       .arg(e.kept)
                                       .arg(sweeps_->Midpoints().size())
                                       .arg(Number(pageDistance_));
        resultText_->setText(resultText_->text() + QStringLiteral("\n") + how +
                             (e.ok ? QStringLiteral("\nKeep your eyes about %1 %2 from the screen during the test.")
                                         .arg(Number(e.distance), UnitName(unit_))
                                   : QString()));
    });
    ShowStep(kSizeStep);
}

int CalibrationAssistant::Step() const { return stack_->currentIndex(); }

QString CalibrationAssistant::Text() const {
    switch (Step()) {
        case kSizeStep: return sizeText_->text();
        case kCardStep: return cardText_->text();
        case kResultStep: return resultText_->text();
        // The sweep introduction label is not kept as a member, so that step reports an empty
        // string.
        default: return {};
    }
}

double CalibrationAssistant::PixelsPerUnit() const {
    // The assistant's own size wins over the page's; the distance comes out in the same unit as
    // the size. For example, 2203 pixels over 24 inches is about 91.8 pixels per inch.
    const double size = screenSize_.value_or(pageScreen_);
    // A size of zero or less yields 0 instead of being divided by.
    return size > 0 ? LogicalDiagonal(screen_) / size : 0;
}

void CalibrationAssistant::ShowStep(int step) {
    stack_->setCurrentIndex(step);
    if (step == kSizeStep) ShowSizeStep();
    if (step == kCardStep) {
        // The card takes the focus so that the arrow keys reach it; the other steps focus the
        // dialog itself, which handles Return, S and U.
        ShowCardStep();
        card_->setFocus();
    } else {
        setFocus();
    }
    if (step == kResultStep) {
        resultText_->setText(
            QStringLiteral("Result (Return: use these values, Esc: cancel and change nothing)\n\nScreen size: %1")
                .arg(screenSize_ ? QStringLiteral("%1 %2").arg(Number(*screenSize_), UnitName(unit_))
                                 : QStringLiteral("stays %1").arg(Number(pageScreen_))));
    }
}

void CalibrationAssistant::ShowSizeStep() {
    const QString unit = UnitName(unit_);
    QString text = QStringLiteral("Step 1 of 3: the screen size (the page's numbers are taken as %1; U: the other unit).\n\n")
                       .arg(unit);
    if (reportedMm_) {
        text += QStringLiteral("The display reports a diagonal of %1 %2. It is only a proposal: the card step "
                               "checks it.\n\nReturn: take it    S: skip    Esc: cancel")
                    .arg(Number(MmToUnit(*reportedMm_, unit_)), unit);
    } else {
        text += QStringLiteral("The display reports no plausible size. The card step measures it.\n\n"
                               "Return or S: go on    Esc: cancel");
    }
    sizeText_->setText(text);
}

void CalibrationAssistant::ShowCardStep() {
    // Without a screen the card is measured against a 1920×1080 pixel grid.
    const double mm = DiagonalFromCardMm(card_->WidthPixels(), screen_ ? screen_->geometry().width() : 1920,
                                         screen_ ? screen_->geometry().height() : 1080);
    QString text = QStringLiteral(
                       "Step 2 of 3: hold a bank card (any card of that size) against the screen and make the outline "
                       "match its width with the arrow keys (with Shift: fine steps).\n"
                       "Screen size from the card: %1 %2.")
                       .arg(Number(MmToUnit(mm, unit_)), UnitName(unit_));
    if (reportedMm_ && DiffersByMoreThan5Percent(mm, *reportedMm_)) {
        text += QStringLiteral("\nThe card and the display's reported size (%1 %2) disagree by more than 5 %: "
                               "trust the card if it matches the outline.")
                    .arg(Number(MmToUnit(*reportedMm_, unit_)), UnitName(unit_));
    }
    text += QStringLiteral("\nReturn: take it    S: skip    Esc: cancel");
    cardText_->setText(text);
}

void CalibrationAssistant::showEvent(QShowEvent* event) {
    // The card is held against the screen whose pixels it measures: the dialog stands on that
    // screen, wherever the main window (and so the dialog's usual place) is.
    QRect frame = frameGeometry();
    // The dialog is moved only when its centre lies off the stimulus screen; it is then centred in
    // that screen's available area.
    if (screen_ != nullptr && !screen_->geometry().contains(frame.center())) {
        frame.moveCenter(screen_->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void CalibrationAssistant::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool skip = key == Qt::Key_S;
    switch (Step()) {
        case kSizeStep:
            if (key == Qt::Key_U) {
                unit_ = unit_ == LengthUnit::kInch ? LengthUnit::kCm : LengthUnit::kInch;
                ShowSizeStep();
                return;
            }
            // Return takes the reported size only if one exists; otherwise Return just moves on
            // like S and leaves screenSize_ empty.
            if (enter && reportedMm_) screenSize_ = MmToUnit(*reportedMm_, unit_);
            if (enter || skip) return ShowStep(kCardStep);
            break;
        case kCardStep:
            if (enter) {
                // The outline width at the moment Return is pressed becomes the screen size,
                // converted from millimetres to the chosen unit.
                screenSize_ = MmToUnit(DiagonalFromCardMm(card_->WidthPixels(), screen_->geometry().width(),
                                                          screen_->geometry().height()),
                                       unit_);
            }
            if (enter || skip) return ShowStep(kSweepStep);
            break;
        case kSweepStep:
            if (skip) return ShowStep(kResultStep);
            if (enter) {
                // The sweep field is a separate top-level window placed on the stimulus screen and
                // covering its whole geometry.
                sweeps_->setScreen(screen_);
                sweeps_->setGeometry(screen_->geometry());
                sweeps_->showFullScreen();
                // SPACE must reach the sweeps, not the dialog behind them.
                sweeps_->raise();
                sweeps_->activateWindow();
                sweeps_->Start();
                return;
            }
            break;
        case kResultStep:
            if (enter) return accept();
            break;
    }
    // Unhandled keys, Esc among them, go to QDialog, whose Escape rejects the dialog.
    QDialog::keyPressEvent(event);
}

CardOutline::CardOutline(double widthPixels, QWidget* parent) : QWidget(parent), width_(widthPixels) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(200);
}

void CardOutline::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers() & Qt::ShiftModifier ? 0.25 : 2.0;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            width_ += step;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            width_ = std::max(20.0, width_ - step);
            break;
        default:
            return QWidget::keyPressEvent(event);  // Return, S and Esc belong to the assistant
    }
    emit changed();
    update();
}

void CardOutline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // The height follows the card's proportions, and the rectangle is centred in the widget with
    // corners rounded by 3.5 % of its width.
    const double h = width_ * kCardHeightMm / kCardWidthMm;
    p.drawRoundedRect(QRectF((width() - width_) / 2, (height() - h) / 2, width_, h), width_ * 0.035, width_ * 0.035);
}

SweepField::SweepField(QWidget* parent) : QWidget(parent), clock_(new QTimer(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // At 62.5 ticks a second, each tick moves the dot width/2500 pixels: 0.768 pixels on a
    // 1920-pixel screen, or 48 pixels per second.
    clock_->setInterval(16);
    // Slow enough to answer twice within the blind spot (about 5° wide): a screen width in 40 s.
    connect(clock_, &QTimer::timeout, this, [this] { Advance(width() / 40.0 * 0.016); });
}

// The first kSweepsPerEye sweeps fixate a quarter of the width from the left and move the dot
// right; the others fixate at three quarters and move it left.
double SweepField::FixationX() const { return RightEye() ? width() * 0.25 : width() * 0.75; }

void SweepField::Start() {
    // Set to -1 so that the increment in NextSweep starts at sweep 0.
    sweep_ = -1;
    midpoints_.clear();
    running_ = true;
    NextSweep();
    clock_->start();
    setFocus();
}

void SweepField::NextSweep() {
    ++sweep_;
    vanished_.reset();
    // Each sweep restarts 5 % of the width from the cross with no vanish mark; on a 1920-pixel
    // screen that is 96 pixels out.
    offset_ = width() * 0.05;
    // After twice kSweepsPerEye sweeps the clock stops and finished is emitted; from then on
    // Advance returns early.
    if (sweep_ >= 2 * kSweepsPerEye) {
        running_ = false;
        clock_->stop();
        emit finished();
    }
    update();
}

void SweepField::Advance(double pixels) {
    if (!running_) return;
    offset_ += pixels;
    // Off the screen: no answer came for this sweep.
    if (FixationX() + (RightEye() ? offset_ : -offset_) < 0 || FixationX() + (RightEye() ? offset_ : -offset_) > width())
        NextSweep();
    update();
}

void SweepField::keyPressEvent(QKeyEvent* event) {
    if (!running_) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape) {
        // Esc ends all sweeps early, and the midpoints gathered so far are kept for the estimate.
        running_ = false;
        clock_->stop();
        emit finished();
        return;
    }
    if (event->key() != Qt::Key_Space) return QWidget::keyPressEvent(event);
    // The first SPACE of a sweep marks where the dot vanished and the second records the middle of
    // the blind spot: vanishing at 300 and reappearing at 380 pixels stores 340.
    if (!vanished_) {
        vanished_ = offset_;
    } else {
        midpoints_.push_back((*vanished_ + offset_) / 2);
        NextSweep();
    }
}

void SweepField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    const double fx = FixationX(), cy = height() / 2.0;
    p.drawLine(QPointF(fx - 12, cy), QPointF(fx + 12, cy));
    p.drawLine(QPointF(fx, cy - 12), QPointF(fx, cy + 12));
    if (!running_) return;
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(fx + (RightEye() ? offset_ : -offset_), cy), 8, 8);
    p.drawText(QRectF(0, 10, width(), 60), Qt::AlignHCenter | Qt::TextWordWrap,
               QStringLiteral("Cover your %1 eye, look at the cross. SPACE when the dot vanishes, SPACE when it "
                              "reappears. Sweep %2 of %3. Esc: stop.")
                   .arg(RightEye() ? QStringLiteral("LEFT") : QStringLiteral("RIGHT"))
                   .arg(sweep_ + 1)
                   .arg(2 * kSweepsPerEye));
}

}  // namespace bv::gui
