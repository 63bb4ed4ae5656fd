#pragma once
// Whether a file that could not be opened is at all a measurement file. A refused file usually
// gets one of the reader's messages ("Newer File Version Error…"), which sends the user looking
// for a newer program even when the file is a photo or a text; this tells the two apart.

#include <string>
#include <string_view>

namespace bv {

inline constexpr const char* kMsgNotMeasurementFile =
    "This is not a Blinkvale measurement file: it has no measurement file header.";

// The first bytes of a file hold a header the reader would take for one of ours, of this or a
// later version: a length that is not negative, a version from 101 to 1000, an encryption flag
// from 0 to 100.
bool PlausibleHeader(std::string_view firstBytes);

enum class HeaderSniff {
    Unreadable,   // missing, not a regular file, or not readable: nothing can be said
    Plausible,    // could be a measurement file, perhaps a damaged or newer one
    NotOurs,      // a regular file without a measurement file header (too short, or other data)
    Strong,       // a plausible header of a file sealed under the strong protection
};

// Reads only the header of the file at `path`; never blocks on a FIFO or a device.
HeaderSniff SniffHeader(const std::string& path);

}  // namespace bv
