#pragma once
// The calibration assistant: the screen size proposed from the display's reported size, checked
// with a bank card held against the screen, and the head distance from blind-spot sweeps. Three
// steps, each skippable, all by keyboard. It only proposes: the caller applies the result as the
// "Screen Calibration" page does, and Cancel leaves everything as it was.

#include <QDialog>
#include <optional>
#include <vector>

#include "settings/CalibrationGeometry.h"

class QLabel;
class QStackedWidget;
class QScreen;

namespace bv::gui {

class CardOutline;
class SweepField;

class CalibrationAssistant final : public QDialog {
    Q_OBJECT
public:
    // `stimulusScreen`: where the sweeps run (the stimulus window's screen). `fscreen` and
    // `fdisthead`: the page's values, whose unit the assistant guesses.
    CalibrationAssistant(QScreen* stimulusScreen, double fscreen, double fdisthead, QWidget* parent = nullptr);

    // The results in the page's unit; nothing for a skipped step.
    std::optional<double> ScreenSize() const { return screenSize_; }
    std::optional<double> HeadDistance() const { return distance_; }
    LengthUnit Unit() const { return unit_; }

    // The sweep field, for tests that move the dot without waiting for the clock.
    SweepField* Sweeps() const { return sweeps_; }
    CardOutline* Card() const { return card_; }
    QString Text() const;  // what the current step says
    int Step() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowStep(int step);
    void ShowSizeStep();
    void ShowCardStep();
    void ShowResult();
    double PixelsPerUnit() const;

    QScreen* screen_;
    LengthUnit unit_;
    double pageScreen_, pageDistance_;
    std::optional<double> reportedMm_;
    std::optional<double> cardMm_;
    std::optional<double> screenSize_, distance_;
    QStackedWidget* stack_;
    QLabel* sizeText_;
    QLabel* cardText_;
    CardOutline* card_;
    QLabel* resultText_;
    SweepField* sweeps_;
};

// The card step's outline: ID-1 proportions, its width in pixels changed by the arrow keys
// (Shift: fine steps).
class CardOutline final : public QWidget {
    Q_OBJECT
public:
    explicit CardOutline(double widthPixels, QWidget* parent = nullptr);
    double WidthPixels() const { return width_; }
signals:
    void changed();
protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
private:
    double width_;
};

// The distance step, full screen: a fixation mark and a dot moving outward on the temporal side
// of the uncovered eye; SPACE when it vanishes and again when it reappears. Three sweeps per eye.
class SweepField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSweepsPerEye = 3;
    explicit SweepField(QWidget* parent = nullptr);

    void Start();
    // Moves the dot by `pixels` (the clock calls it; tests too). A dot that leaves the screen
    // ends its sweep without a result.
    void Advance(double pixels);
    double DotOffset() const { return offset_; }
    bool RightEye() const { return sweep_ < kSweepsPerEye; }
    const std::vector<double>& Midpoints() const { return midpoints_; }
    bool Running() const { return running_; }
signals:
    void finished();
protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
private:
    void NextSweep();
    double FixationX() const;

    int sweep_ = 0;
    bool running_ = false;
    double offset_ = 0;
    std::optional<double> vanished_;
    std::vector<double> midpoints_;
    class QTimer* clock_;
};

}  // namespace bv::gui
