/*
 * Builds JSON values for the file header, parameters and raw data. Floats are first narrowed to
 * their 9-digit text form so they print at float32 precision. Doubles pass through unchanged, and
 * nlohmann prints them in round-trip form. ParamJson walks the settings table and then the unkeyed
 * fields, turning each member pointer into a value through ParamValueJson.
 */
#include "JsonDump.h"

#include "util/Overloaded.h"

#include <cstdio>
#include <cstdlib>

namespace bv::cli {
namespace {

// A double needs no rounding: the library's number output already reads back to the same double.
Json Float64(double v) { return v; }

}  // namespace

// Writing a float straight into a double would print its binary tail. Printing it with %.9g and
// reading it back gives 0.1f as 0.100000001 instead of 0.10000000149011612, and that value still
// reads back to the same float.
Json Float32(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return std::strtod(text, nullptr);
}

Json ParamValueJson(const CParam& p, const ParamKey& key) {
    // Each ParamKey holds a pointer to a member of one of these types. std::visit picks the
    // matching lambda, so a type missing from this list fails to compile.
    return std::visit(Overloaded{
                          [&](int32_t CParam::*f) { return Json(p.*f); },
                          [&](uint32_t CParam::*f) { return Json(p.*f); },
                          [&](int64_t CParam::*f) { return Json(p.*f); },
                          [&](float CParam::*f) { return Float32(p.*f); },
                          [&](double CParam::*f) { return Float64(p.*f); },
                          [&](uint8_t CParam::*f) { return Json(static_cast<int>(p.*f)); },
                          [&](std::string CParam::*f) { return Json(p.*f); },
                      },
                      key.field);
}

Json HeaderJson(const FileHeader& h) {
    return {{"payload_length", h.payloadLength},
            {"version", h.version},
            {"encryption", h.encryption},
            {"checksum", h.checksum},
            {"tweak", h.tweak}};
}

Json ParamJson(const CParam& p) {
    Json j = Json::object();
    for (const ParamGroup& group : SettingsGroups()) {
        // Ordered JSON keeps the group order. A key seen again keeps its first position and takes
        // the later value.
        for (const ParamKey& key : group.keys) j[std::string(key.key)] = ParamValueJson(p, key);
    }
    for (const ParamKey& key : UnkeyedParamFields()) j[std::string(key.key)] = ParamValueJson(p, key);
    return j;
}

Json RawJson(const CRawdata& r) {
    Json j = Json::object();
    j["qpcstart"] = r.qpcstart;
    j["qpcfreq"] = r.qpcfreq;
    j["dqpcstart"] = Float64(r.dqpcstart);
    j["dqpcfreq"] = Float64(r.dqpcfreq);
    j["nslots"] = r.nslots;
    j["nrespslots"] = r.nrespslots;
    j["nflashes"] = r.nflashes;
    j["nresps"] = r.nresps;
    j["nscans"] = r.nscans;
    j["gridslot"] = r.gridslot;
    j["ilastflash"] = r.ilastflash;
    j["gridrep"] = r.gridrep;
    j["imaxrep"] = r.imaxrep;
    j["dtgate"] = Float64(r.dtgate);
    j["fsepsec"] = Float32(r.fsepsec);
    j["ncols"] = r.ncols;
    j["nrows"] = r.nrows;
    j["nrtsum"] = r.nrtsum;
    j["promptslot"] = r.promptslot;
    j["promptrep"] = r.promptrep;
    Json flashes = Json::array();
    // Every stored record is written, even beyond nflashes, unlike the flash rows of `export`,
    // which stop at that count.
    for (const FlashRecord& f : r.flashes) {
        flashes.push_back({{"dtflash", Float64(f.dtflash)},
                           {"ix", f.ix},
                           {"iy", f.iy},
                           {"icx", f.icx},
                           {"icy", f.icy},
                           {"fbright", Float32(f.fbright)},
                           {"fsize", Float32(f.fsize)},
                           {"ihit", f.ihit},
                           {"drt", Float64(f.drt)},
                           {"fdurms", Float32(f.fdurms)}});
    }
    j["flashes"] = std::move(flashes);
    Json responses = Json::array();
    for (const ResponseRecord& resp : r.responses) {
        responses.push_back({{"dtresp", Float64(resp.dtresp)}, {"drtresp", Float64(resp.drtresp)}, {"islot", resp.islot}});
    }
    j["responses"] = std::move(responses);
    j["rcscreen"] = {r.rcscreen.left, r.rcscreen.top, r.rcscreen.right, r.rcscreen.bottom};
    j["dsumrt"] = Float64(r.dsumrt);
    j["davgrt"] = Float64(r.davgrt);
    j["noutside"] = r.noutside;
    j["nhits"] = r.nhits;
    j["nearly"] = r.nearly;
    j["nmissed"] = r.nmissed;
    j["bpending"] = r.bpending;
    j["bunanswered"] = r.bunanswered;
    j["nrepeats"] = r.nrepeats;
    j["dreactime"] = Float64(r.dreactime);
    j["windisc"] = Float64(r.windisc);
    j["dwindow"] = Float64(r.dwindow);
    j["imaxdly"] = r.imaxdly;
    j["drtref"] = Float64(r.drtref);
    j["dpromptrt"] = Float64(r.dpromptrt);
    j["dcentredly"] = Float64(r.dcentredly);
    j["irampms"] = r.irampms;
    j["irampstep"] = r.irampstep;
    j["frampgrow"] = Float32(r.frampgrow);
    j["frampbright"] = Float32(r.frampbright);
    j["fnormused"] = Float32(r.fnormused);
    j["ffixhor"] = Float32(r.ffixhor);
    j["ffixver"] = Float32(r.ffixver);
    j["tmeasured"] = r.tmeasured;
    return j;
}

}  // namespace bv::cli
