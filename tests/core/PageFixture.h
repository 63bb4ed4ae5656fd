#pragma once
// A small measurement for the page tests: a 4 × 3 cell map on a 1920 × 1080 screen, dynamic
// flash mode with both maps, and the default parameter sets.

#include <cmath>
#include <string>

#include "analysis/RawData.h"
#include "document/Document.h"
#include "params/Param.h"
#include "view/Grafics.h"
#include "view/PageInput.h"

namespace bv::testing {

struct PageFixture {
    CParam param;
    CParam saved;
    RunCopy run;
    CRawdata raw;
    MapData maps;
    CGrafics kit;
    std::string userText = "alice";
    std::string fileName = "/home/alice/Blinkvale7.vft";
    bool acceptsMeasurement = false;
    bool banonym = false;
    bool bcommnt = false;

    PageFixture() {
        run.isense = 1;
        run.fring = 0.8f;
        run.idynmode = 1;
        run.irepeatm = 1;
        raw.rcscreen = ScreenRect{0, 0, 1920, 1080};
        raw.nscans = 1;
        raw.nslots = 0;
        raw.drtref = 0.5;
        raw.davgrt = 0.4;
        raw.imaxdly = 9999;
        raw.nhits = 40;
        raw.nmissed = 7;
        raw.nrepeats = 3;
        raw.nflashes = 0;
        raw.ffixhor = 95;
        raw.ffixver = 60;
        raw.dtgate = 0.95;
        raw.windisc = 3.0;
        raw.dreactime = 0.14;
        raw.dwindow = 0.9;
        raw.fnormused = 0.123456f;
        saved.blnkvers = "Blinkvale 2.3.2";
        saved.imeasurs = 12;
        saved.comment = "first line\r\nsecond line";
        SetMaps(4, 3);
        kit.Rebuild(param);
    }

    // A columns × rows map with corners every 200 screen pixels from (100, 100); the
    // sensitivity rises from 0.5 in the first cell to 1 in the last, the response time the other way.
    void SetMaps(int columns, int rows) {
        maps.columns = columns;
        maps.rows = rows;
        maps.corners.clear();
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j) maps.corners.push_back(Point{100 + 200 * j, 100 + 200 * i});
        const int n = columns * rows;
        maps.sensitivity.assign(static_cast<size_t>(n), 0.0f);
        maps.responseTime.assign(static_cast<size_t>(n), 0.0f);
        for (int k = 0; k < n; ++k) {
            const float f = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 1.0f;
            maps.sensitivity[static_cast<size_t>(k)] = 0.5f + 0.5f * f;
            maps.responseTime[static_cast<size_t>(k)] = 1.0f - f;
        }
        maps.layout = MapLayout::From(param);
    }

    PageInput Input() const {
        PageInput in(param, saved, run, raw, maps);
        in.userText = userText;
        in.ipaddrText = "10.0.0.7";
        in.fileName = fileName;
        in.acceptsMeasurement = acceptsMeasurement;
        in.noMeasurement = false;
        in.banonym = banonym;
        in.bcommnt = bcommnt;
        in.imeassav = 5;
        in.overlay = OverlayStyle::For(param, raw);
        return in;
    }
};

}  // namespace bv::testing
