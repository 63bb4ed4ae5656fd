#pragma once
// A colour button of the settings pages: its face filled with the colour it holds, a raised
// edge (sunken while pressed) and its caption in black or white, whichever stands out from the colour. A click opens the system
// colour chooser, starting at black; OK there takes the chosen colour. Every click counts as a
// change of the page, the chooser cancelled or not.

#include <QPushButton>

#include <cstdint>

namespace bv::gui {

class CColorButton final : public QPushButton {
    Q_OBJECT
public:
    CColorButton(const QString& caption, QWidget* parent);

    // 0x00BBGGRR, as the parameter set holds colours.
    uint32_t Colour() const { return colour_; }
    void SetColour(uint32_t colour);

    static QColor ToQColor(uint32_t bgr);
    static uint32_t FromQColor(const QColor& colour);

signals:
    void colourClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose();

    uint32_t colour_ = 0;
};

}  // namespace bv::gui
