#pragma once
// What the measurement page is drawn from, gathered by the caller (the document view, the
// command-line report): the document's parameter sets, run copy, raw record and maps, the
// texts and flags of the document and the application, and the state of the view.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace bv {

class CParam;
class CRawdata;
class CBlinkvaleDoc;
class CDense;
struct RunCopy;

// The page-layout settings the map builder keeps for the view (taken from the working set).
struct MapLayout {
    float fborder = 0.12f;
    float fmovleft = 0.1f;
    double dlegposl = 0.16;
    double dlegposr = 0.04;
    int32_t ilegsteps = 8;
    float ftextshft = 1.2f;
    float fprtborder = 0.1f;
    uint8_t blegflg = 1;

    static MapLayout From(const CParam& param);
};

// The two maps of a measurement: `columns` × `rows` cells with values in 0..1, row by row, and
// the (columns + 1) × (rows + 1) cell corners, row by row, in the screen pixels of the run.
struct MapData {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<float> sensitivity;
    std::vector<float> responseTime;
    std::vector<Point> corners;
    MapLayout layout;

    // True when the arrays match the dimensions, so the maps can be drawn.
    bool Consistent() const;

    // The maps of a build and the layout copies the map builder keeps for the view.
    static MapData From(const CDense& dense);
};

// The test-run engine's side of the flash-grid overlay: the run's scans, the sequence entries
// of one scan (grid positions plus prompt flashes) and the selected colour set.
struct OverlayStyle {
    int32_t nscans = 0;
    int32_t slotsPerScan = 0;
    Colorref flashColor = 0xFFFFFF;
    Colorref backColor = 0x000000;
    int32_t lineWidth = 1;

    // The colour set `icolset` chooses (set 1 for a value outside 0..3) and the scan layout of
    // the record (slots per scan = nslots / nscans).
    static OverlayStyle For(const CParam& param, const CRawdata& raw);
};

struct PageInput {
    PageInput(const CParam& param_, const CParam& paramSaved_, const RunCopy& run_, const CRawdata& raw_,
              const MapData& maps_)
        : param(param_), paramSaved(paramSaved_), run(run_), raw(raw_), maps(maps_) {}

    const CParam& param;       // working set m_param
    const CParam& paramSaved;  // snapshot m_paramSaved: printed, and the map geometry
    const RunCopy& run;
    const CRawdata& raw;
    const MapData& maps;
    // The document.
    std::string userText;
    std::string ipaddrText;
    std::string fileName;
    bool acceptsMeasurement = false;
    bool noMeasurement = true;
    // The application's current set (privacy options and the saved-measurement count).
    bool banonym = false;
    bool bcommnt = false;
    int32_t imeassav = 0;
    OverlayStyle overlay;
    // The instruction picture shown instead of the page while there is no measurement.
    const Image* instructionPicture = nullptr;
};

// Fills everything but the maps and the picture from a document and the application's set.
PageInput MakePageInput(const CBlinkvaleDoc& doc, const CParam& theParam, const MapData& maps,
                        const Image* instructionPicture);

// The view's state for one drawing.
struct ViewState {
    Rect drawing;       // D: the client rectangle on screen, the adjusted page on paper
    Rect client;        // the window's client rectangle (proportions of the colour table)
    int32_t legXPos = 82;  // statistics column x position, % of the width
    int32_t legYPos = 80;  // vertical map position, %
    bool paper = false;    // printer or print preview: thick pens and the protocol
    bool colorTable = false;
};

}  // namespace bv
