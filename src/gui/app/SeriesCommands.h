#pragma once
// File › Compare… and File › Trend…: the files chosen in the open dialog are read as opening
// reads them (password questions included), their maps and figures taken, the eye rule applied,
// and the page shown in a window of its own. Files that cannot be read, different eyes, too few
// files or fields without overlap are explained and show no page; files whose eye nobody names
// are named in a warning, and the page is shown.

class QWidget;

namespace bv::gui {

class CBlinkvaleApp;
class CSeriesWindow;

// The new window, or nothing (cancelled or refused, the reason shown).
CSeriesWindow* CompareMeasurements(CBlinkvaleApp& app, QWidget* parent);
CSeriesWindow* TrendOfMeasurements(CBlinkvaleApp& app, QWidget* parent);

}  // namespace bv::gui
