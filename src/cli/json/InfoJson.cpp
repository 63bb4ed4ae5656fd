/*
 * Streams a document's header, parameters and raw measurement record as one JSON object through
 * JsonStream, without building the whole tree in memory. WriteInfoJson writes the three parts in
 * that order, each written by its own helper as a nested object. Key must come before each value,
 * and each Begin needs its End. Nested blocks such as catch trials, display and frames are built
 * as Json values and passed to Value.
 */
#include "InfoJson.h"

#include "CatchJson.h"
#include "DisplayJson.h"
#include "FrameJson.h"
#include "JsonStream.h"

namespace bv::cli {
namespace {

void WriteHeader(JsonStream& j, const FileHeader& h) {
    j.BeginObject();
    j.Key("payload_length");
    // payloadLength, version and encryption are written as plain integers.
    j.Int(h.payloadLength);
    j.Key("version");
    j.Int(h.version);
    j.Key("encryption");
    j.Int(h.encryption);
    // Strong files write the key-derivation fields in place of checksum and tweak, so the header
    // object has different keys for the two kinds of file.
    if (IsStrongFile(h)) {
        // Sealed: no byte sum and no tweak, but the cost of its key.
        j.Key("kdf");
        j.String("argon2id13");
        j.Key("kdf_passes");
        j.Int(h.kdfPasses);
        j.Key("kdf_memory_bytes");
        // kdfMemoryBytes is cast to int64_t to fit Int.
        j.Int(static_cast<int64_t>(h.kdfMemoryBytes));
    } else {
        j.Key("checksum");
        j.Int(h.checksum);
        j.Key("tweak");
        j.Int(h.tweak);
    }
    j.EndObject();
}

// Keys follow SettingsGroups order, then the unkeyed fields, each value formatted by its own type
// through ParamValueJson.
void WriteParam(JsonStream& j, const CParam& p) {
    j.BeginObject();
    for (const ParamGroup& group : SettingsGroups()) {
        // A file's parameter block holds only the document's groups.
        if (!group.inDocument) continue;
        for (const ParamKey& key : group.keys) {
            j.Key(key.key);
            j.Value(ParamValueJson(p, key));
        }
    }
    for (const ParamKey& key : UnkeyedParamFields()) {
        j.Key(key.key);
        j.Value(ParamValueJson(p, key));
    }
    j.EndObject();
}

// Each flash is one object; float fields go through Float and doubles through Double, so each
// reads back to the stored value.
void WriteFlash(JsonStream& j, const FlashRecord& f) {
    j.BeginObject();
    j.Key("dtflash");
    j.Double(f.dtflash);
    j.Key("ix");
    j.Int(f.ix);
    j.Key("iy");
    j.Int(f.iy);
    j.Key("icx");
    j.Int(f.icx);
    j.Key("icy");
    j.Int(f.icy);
    j.Key("fbright");
    j.Float(f.fbright);
    j.Key("fsize");
    j.Float(f.fsize);
    j.Key("ihit");
    j.Int(f.ihit);
    j.Key("drt");
    j.Double(f.drt);
    j.Key("fdurms");
    j.Float(f.fdurms);
    j.EndObject();
}

void WriteRaw(JsonStream& j, const CRawdata& r) {
    // The three lambdas pair a key with its value at the precision of the field's stored type.
    auto integer = [&](const char* key, int64_t v) {
        j.Key(key);
        j.Int(v);
    };
    auto real = [&](const char* key, double v) {
        j.Key(key);
        j.Double(v);
    };
    auto single = [&](const char* key, float v) {
        j.Key(key);
        j.Float(v);
    };
    j.BeginObject();
    integer("qpcstart", r.qpcstart);
    integer("qpcfreq", r.qpcfreq);
    real("dqpcstart", r.dqpcstart);
    real("dqpcfreq", r.dqpcfreq);
    integer("nslots", r.nslots);
    integer("nrespslots", r.nrespslots);
    integer("nflashes", r.nflashes);
    integer("nresps", r.nresps);
    integer("nscans", r.nscans);
    j.Key("gridslot");
    j.IntArray(r.gridslot);
    integer("ilastflash", r.ilastflash);
    j.Key("gridrep");
    j.IntArray(r.gridrep);
    integer("imaxrep", r.imaxrep);
    real("dtgate", r.dtgate);
    single("fsepsec", r.fsepsec);
    integer("ncols", r.ncols);
    integer("nrows", r.nrows);
    integer("nrtsum", r.nrtsum);
    j.Key("promptslot");
    j.IntArray(r.promptslot);
    j.Key("promptrep");
    j.IntArray(r.promptrep);
    j.Key("flashes");
    j.BeginArray();
    for (const FlashRecord& f : r.flashes) WriteFlash(j, f);
    j.EndArray();
    j.Key("responses");
    j.BeginArray();
    for (const ResponseRecord& resp : r.responses) {
        j.BeginObject();
        real("dtresp", resp.dtresp);
        real("drtresp", resp.drtresp);
        integer("islot", resp.islot);
        j.EndObject();
    }
    j.EndArray();
    j.Key("rcscreen");
    j.BeginArray();
    // The screen rectangle is written as a four-element array in the order left, top, right,
    // bottom.
    for (const int32_t v : {r.rcscreen.left, r.rcscreen.top, r.rcscreen.right, r.rcscreen.bottom}) j.Int(v);
    j.EndArray();
    real("dsumrt", r.dsumrt);
    real("davgrt", r.davgrt);
    integer("noutside", r.noutside);
    integer("nhits", r.nhits);
    integer("nearly", r.nearly);
    integer("nmissed", r.nmissed);
    integer("bpending", r.bpending);
    integer("bunanswered", r.bunanswered);
    integer("nrepeats", r.nrepeats);
    real("dreactime", r.dreactime);
    real("windisc", r.windisc);
    real("dwindow", r.dwindow);
    integer("imaxdly", r.imaxdly);
    real("drtref", r.drtref);
    real("dpromptrt", r.dpromptrt);
    real("dcentredly", r.dcentredly);
    integer("irampms", r.irampms);
    integer("irampstep", r.irampstep);
    single("frampgrow", r.frampgrow);
    single("frampbright", r.frampbright);
    single("fnormused", r.fnormused);
    single("ffixhor", r.ffixhor);
    single("ffixver", r.ffixver);
    integer("tmeasured", r.tmeasured);
    // Stored after the 103 block; only files whose run had catch trials carry it.
    if (r.catches.present) {
        j.Key("catch_trials");
        j.Value(CatchRecordJson(r.catches));
    }
    // Also after the 103 block: the screen the run was taken on ({"recorded": false} before it was kept).
    j.Key("display");
    j.Value(DisplayConditionsJson(r.display));
    // Likewise the frame timing: only runs held on a display's frames carry it.
    if (r.frames.present) {
        j.Key("frame_timing");
        j.Value(FrameRecordJson(r.frames));
    }
    j.EndObject();
}

}  // namespace

void WriteInfoJson(std::ostream& out, const DocumentContent& c) {
    JsonStream j(out);
    j.BeginObject();
    j.Key("header");
    WriteHeader(j, c.header);
    j.Key("param");
    WriteParam(j, c.param);
    j.Key("raw");
    WriteRaw(j, c.raw);
    j.EndObject();
    // JsonStream writes no trailing newline, so one is added after the closing brace.
    out << '\n';
}

}  // namespace bv::cli
