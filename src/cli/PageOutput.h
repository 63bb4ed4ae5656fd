#pragma once
// The page a command draws into a new file: OUT.pdf as printed (paper size and orientation),
// OUT.png as on screen (size in pixels). The options and their checks are shared by report,
// compare and trend, and so is the rule that an existing file is never replaced and nothing but
// a .pdf or .png name is written (never a measurement).

#include <CLI/CLI.hpp>

#include <string>

#include "qtcanvas/PageRender.h"

namespace bv::cli {

struct PageOutput {
    std::string out;
    std::string paper = "A4";
    bool landscape = false;
    std::string size = "1600x1000";
};

// -o/--output, --paper, --landscape, --size.
void AddPageOutputOptions(CLI::App& cmd, PageOutput& o, bool required);

// Before any work: 0 when the options are sound and OUT is free, else the exit status with the
// reason printed.
int CheckPageOutput(const PageOutput& o);

// Starts the Qt application that drawing text needs (offscreen unless told otherwise), draws
// the page and creates OUT; 0 or the exit status, messages printed.
int WritePageOutput(const PageOutput& o, const std::string& title, const PageDrawer& draw);

}  // namespace bv::cli
