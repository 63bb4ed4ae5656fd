/*
 * Converts CParam to and from the parameter block, one field at a time, in a single fixed order
 * that the writer and the reader must keep identical. Writing always produces the current layout.
 * Reading takes the file's version, skips the fields an older layout lacks and gives them fixed
 * values instead. Text fields are fixed-width Windows-1252 slots, converted to and from UTF-8, and
 * the comment closes the block as an archive string. After a read, a clamp on icolset and two
 * rules on irespjmode keep those fields in the range the load expects.
 */
#include "document/ParamBlock.h"

#include <cstdio>

#include "document/ArchiveString.h"
#include "document/ByteArchive.h"
#include "util/TextCodec.h"

namespace bv {
namespace {

// The text is cut to size - 1 Windows-1252 bytes before conversion, so it never fills the whole
// slot. A kCapIpaddr slot, for example, holds at most kCapIpaddr - 1 characters.
void WriteText(ByteWriter& out, const std::string& utf8, size_t size) {
    out.FixedText(Utf8ToCp1252(TruncateCp1252(utf8, size - 1)), size);
}

// The whole fixed slot is consumed whatever the text's length, so the next field always starts at
// the same offset.
std::string ReadText(ByteReader& in, size_t size) { return Cp1252ToUtf8(in.FixedText(size)); }

}  // namespace

// Each field goes out in the order ReadParamBlock reads it. A field inserted here without the
// matching read, and its version check there, shifts every later field of the block.
void WriteParamBlock(ByteWriter& out, const CParam& p, const std::array<uint8_t, 255>* defdirectoryTail) {
    out.I32(p.reserved0);
    out.I32(p.imeasurs);
    out.I32(p.imeassav);
    out.I32(p.reserved12);
    out.I32(p.ilangge);
    out.I32(p.iencrypt);
    out.I32(p.isesspwd);
    out.I32(p.nflashy);
    out.I32(p.nflashx);
    out.I32(p.nscan);
    out.I32(p.njump);
    out.I32(p.dyntidf);
    out.I32(p.iseptime);
    out.F32(p.ftimemax);
    out.I32(p.integr);
    out.I32(p.isense);
    out.F32(p.fring);
    out.I32(p.iautomode);
    out.I32(p.idynmode);
    out.I32(p.iautogrid);
    out.I32(p.irepeatm);
    out.F32(p.fasp);
    out.F32(p.ffszlrg);
    out.F32(p.ffszsml);
    out.F32(p.ffsztit);
    out.I32(p.colflg);
    out.I32(p.circflg);
    out.I32(p.ifntsz);
    out.I32(p.ilegxpos);
    out.I32(p.ilegypos);
    out.U32(p.ucolcirc);
    out.I32(p.interopt);
    out.F32(p.fborder);
    out.F32(p.fmovleft);
    out.F64(p.scale);
    out.F64(p.dlegposl);
    out.F64(p.dlegposr);
    out.I32(p.ilegsteps);
    out.F32(p.ftextshft);
    out.F32(p.fprtborder);
    // Each flag takes one byte, and any true value is stored as 1.
    out.U8(p.blegflg ? 1 : 0);
    out.U8(p.banonym ? 1 : 0);
    out.U8(p.bcommnt ? 1 : 0);
    out.U8(p.bflshprt ? 1 : 0);
    out.F64(p.dreactime);
    out.F64(p.dtgate);
    out.F64(p.windisc);
    out.I32(p.imaxdly);
    out.F64(p.proc_freq);
    out.I32(p.ncrcol);
    // The program's own limits are stored here, not values from p. A reader only compares them
    // with its own.
    out.I32(kMaxColors);
    out.I32(kMaxPens);
    out.U32(p.ucolfoc);
    out.U32(p.ucoldep);
    out.F64(p.d2pifac);
    out.F32(p.focsz);
    out.F32(p.focdiv);
    out.I32(p.mfsize);
    out.I32(p.icynflg);
    out.I32(p.irotflg);
    out.I32(p.idirshrk);
    out.F32(p.fticksz);
    out.I32(p.ifoclinewidth);
    out.I32(p.mtimcirc);
    out.I32(p.lfltime);
    out.F64(p.dvari);
    out.F64(p.dvarf);
    out.F64(p.dvaro);
    out.I32(p.isphere);
    out.F32(p.fdisthead);
    out.F32(p.fscreen);
    out.F32(p.fpixpcm);
    out.F32(p.fshrink);
    out.F32(p.crssdf);
    out.F32(p.crsused);
    out.F32(p.fbright);
    out.F32(p.crsmax);
    out.F32(p.crsmin);
    out.F32(p.fcrsinc);
    out.F32(p.fcrsure);
    out.I32(p.icrsmax);
    out.I32(p.icrsmin);
    out.I32(p.icrsperi);
    out.F32(p.fcrpera);
    out.F32(p.fcrperb);
    out.F32(p.fcrperc);
    out.F64(p.dlymax);
    out.F64(p.dlymin);
    out.F32(p.fsecure);
    out.F32(p.fdycrsmax);
    out.F32(p.fdycrsmin);
    out.F32(p.fdynbrmin);
    out.I32(p.lfldytime);
    out.I32(p.idynupd);
    out.F32(p.fldynnorm);
    out.F32(p.fdynjump);
    out.I32(p.icolset);
    out.U32(p.ucolflash1);
    out.U32(p.ucolbackg1);
    out.I32(p.iflashwidth1);
    out.U32(p.ucolflash2);
    out.U32(p.ucolbackg2);
    out.I32(p.iflashwidth2);
    out.U32(p.ucolflash3);
    out.U32(p.ucolbackg3);
    out.I32(p.iflashwidth3);
    out.U32(p.ucolflash4);
    out.U32(p.ucolbackg4);
    out.I32(p.iflashwidth4);
    out.I64(p.reserved64);
    // Each reserved array is preceded by a count. The reader skips these counts, so the array
    // sizes in CParam, not the counts, decide how many bytes follow.
    out.I32(5);
    out.Bytes(p.reservedDoubles.data(), p.reservedDoubles.size());
    out.I32(5);
    out.Bytes(p.reservedFloats.data(), p.reservedFloats.size());
    out.I32(3);
    out.Bytes(p.reservedInts.data(), p.reservedInts.size());
    out.I32(5);
    out.Bytes(p.reservedQuads.data(), p.reservedQuads.size());
    out.I32(256);
    out.Bytes(p.reservedBytes.data(), p.reservedBytes.size());
    out.I32(p.irespjmode);
    out.I32(p.infovers);
    WriteText(out, p.ipaddr, kCapIpaddr);
    out.I32(p.ipaddrlen);
    WriteText(out, p.ipsavedaddr, kCapIpaddr);
    WriteText(out, p.usernow, kCapUsernow);
    WriteText(out, p.usersave, kCapUsersave);
    out.I64(p.idnumbr);
    WriteText(out, p.blnkvers, kCapBlnkvers);
    // With a tail, the field starts with a NUL and its remaining 255 bytes are copied as given
    // instead of being converted from p.defdirectory.
    if (defdirectoryTail != nullptr) {
        out.U8(0);
        out.Bytes(defdirectoryTail->data(), defdirectoryTail->size());
    } else {
        WriteText(out, p.defdirectory, kCapDefdirectory);
    }
    WriteArchiveString(out, p.comment);
}

// The version flags are cumulative: a 103 file has every field of 102, and a 102 file has every
// field of 101. For a 101 file, njump, idynmode, the seven dynamic fields and everything guarded
// by v103 are not read and get fixed values.
void ReadParamBlock(ByteReader& in, CParam& p, int v, std::vector<Status>& warnings) {
    const bool v102 = v >= 102;
    const bool v103 = v >= 103;
    p.reserved0 = in.I32();
    p.imeasurs = in.I32();
    p.imeassav = in.I32();
    p.reserved12 = in.I32();
    p.ilangge = in.I32();
    p.iencrypt = in.I32();
    p.isesspwd = in.I32();
    p.nflashy = in.I32();
    p.nflashx = in.I32();
    p.nscan = in.I32();
    // An absent field consumes no bytes, so the next read takes the following stored field.
    p.njump = v102 ? in.I32() : 0;
    p.dyntidf = in.I32();
    p.iseptime = in.I32();
    p.ftimemax = in.F32();
    p.integr = in.I32();
    p.isense = in.I32();
    p.fring = in.F32();
    p.iautomode = in.I32();
    p.idynmode = v102 ? in.I32() : 0;
    p.iautogrid = in.I32();
    p.irepeatm = in.I32();
    p.fasp = in.F32();
    p.ffszlrg = in.F32();
    p.ffszsml = in.F32();
    p.ffsztit = in.F32();
    p.colflg = in.I32();
    p.circflg = in.I32();
    p.ifntsz = in.I32();
    p.ilegxpos = in.I32();
    p.ilegypos = in.I32();
    p.ucolcirc = in.U32();
    p.interopt = in.I32();
    p.fborder = in.F32();
    p.fmovleft = in.F32();
    p.scale = in.F64();
    p.dlegposl = in.F64();
    p.dlegposr = in.F64();
    p.ilegsteps = in.I32();
    p.ftextshft = in.F32();
    p.fprtborder = in.F32();
    // Any non-zero byte loads as 1, so the flags are always 0 or 1 after a read.
    p.blegflg = in.U8() != 0 ? 1 : 0;
    p.banonym = in.U8() != 0 ? 1 : 0;
    p.bcommnt = in.U8() != 0 ? 1 : 0;
    p.bflshprt = in.U8() != 0 ? 1 : 0;
    p.dreactime = in.F64();
    p.dtgate = in.F64();
    p.windisc = in.F64();
    p.imaxdly = in.I32();
    p.proc_freq = in.F64();
    p.ncrcol = in.I32();
    // The stored maxima are only compared, never kept. A mismatch adds a warning, the file is
    // still read, and the next save writes the program's own values.
    const int32_t storedColors = in.I32();
    const int32_t storedPens = in.I32();
    if (storedColors != kMaxColors || storedPens != kMaxPens) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Max Colors differ: %i vs. %i (saved) or\nMax Pens differ: %i vs %i (save)\nTaking new values!",
                      storedColors, kMaxColors, kMaxPens, storedPens);
        warnings.push_back(Status::Fail(text, "Warning"));
    }
    p.ucolfoc = in.U32();
    p.ucoldep = in.U32();
    p.d2pifac = in.F64();
    p.focsz = in.F32();
    p.focdiv = in.F32();
    p.mfsize = in.I32();
    p.icynflg = in.I32();
    p.irotflg = in.I32();
    p.idirshrk = in.I32();
    p.fticksz = in.F32();
    // Before 103 the focus line width is not stored and loads as 1.
    p.ifoclinewidth = v103 ? in.I32() : 1;
    p.mtimcirc = in.I32();
    p.lfltime = in.I32();
    p.dvari = in.F64();
    p.dvarf = in.F64();
    p.dvaro = in.F64();
    p.isphere = in.I32();
    p.fdisthead = in.F32();
    p.fscreen = in.F32();
    p.fpixpcm = in.F32();
    p.fshrink = in.F32();
    p.crssdf = in.F32();
    p.crsused = in.F32();
    p.fbright = in.F32();
    p.crsmax = in.F32();
    p.crsmin = in.F32();
    p.fcrsinc = in.F32();
    p.fcrsure = in.F32();
    p.icrsmax = in.I32();
    p.icrsmin = in.I32();
    p.icrsperi = in.I32();
    p.fcrpera = in.F32();
    p.fcrperb = in.F32();
    p.fcrperc = in.F32();
    p.dlymax = in.F64();
    p.dlymin = in.F64();
    p.fsecure = in.F32();
    if (v102) {
        p.fdycrsmax = in.F32();
        p.fdycrsmin = in.F32();
        p.fdynbrmin = in.F32();
        p.lfldytime = in.I32();
        p.idynupd = in.I32();
        p.fldynnorm = in.F32();
        p.fdynjump = in.F32();
    } else {
        p.fdycrsmax = 0.2f;
        p.fdycrsmin = 0.002f;
        p.fdynbrmin = 0.3f;
        p.lfldytime = 1200;
        p.idynupd = 50;
        p.fldynnorm = 0.0f;
        p.fdynjump = 0.25f;
    }
    if (v103) {
        p.icolset = in.I32();
        // Only the upper end is clamped. A stored 7 loads as 4, while a negative value is kept as
        // stored.
        if (p.icolset > 4) p.icolset = 4;
        p.ucolflash1 = in.U32();
        p.ucolbackg1 = in.U32();
        p.iflashwidth1 = in.I32();
        p.ucolflash2 = in.U32();
        p.ucolbackg2 = in.U32();
        p.iflashwidth2 = in.I32();
        p.ucolflash3 = in.U32();
        p.ucolbackg3 = in.U32();
        p.iflashwidth3 = in.I32();
        p.ucolflash4 = in.U32();
        p.ucolbackg4 = in.U32();
        p.iflashwidth4 = in.I32();
        p.reserved64 = in.I64();
    } else {
        p.icolset = 0;
        p.ucolflash1 = 0xFFFFFF;
        p.ucolbackg1 = 0x000000;
        p.iflashwidth1 = 1;
        p.ucolflash2 = 0x00FFFF;
        p.ucolbackg2 = 0xFF0000;
        p.iflashwidth2 = 2;
        p.ucolflash3 = 0xFFFFFF;
        p.ucolbackg3 = 0x000000;
        p.iflashwidth3 = 1;
        p.ucolflash4 = 0xFFFFFF;
        p.ucolbackg4 = 0x000000;
        p.iflashwidth4 = 1;
        p.reserved64 = 0;
    }
    // The five counts are not trusted: the layout fixes how many items follow each.
    in.I32();
    // Each of these Bytes calls consumes exactly the size of its CParam array, so resizing an
    // array moves every field after it.
    in.Bytes(p.reservedDoubles.data(), p.reservedDoubles.size());
    in.I32();
    in.Bytes(p.reservedFloats.data(), p.reservedFloats.size());
    in.I32();
    in.Bytes(p.reservedInts.data(), p.reservedInts.size());
    in.I32();
    in.Bytes(p.reservedQuads.data(), p.reservedQuads.size());
    in.I32();
    in.Bytes(p.reservedBytes.data(), p.reservedBytes.size());
    p.irespjmode = in.I32();
    p.infovers = in.I32();
    p.ipaddr = ReadText(in, kCapIpaddr);
    p.ipaddrlen = in.I32();
    p.ipsavedaddr = ReadText(in, kCapIpaddr);
    p.usernow = ReadText(in, kCapUsernow);
    p.usersave = ReadText(in, kCapUsersave);
    p.idnumbr = in.I64();
    p.blnkvers = ReadText(in, kCapBlnkvers);
    p.defdirectory = ReadText(in, kCapDefdirectory);
    p.comment = ReadArchiveString(in);

    // Without dynamic mode irespjmode becomes 1, and anything other than 1 becomes 0. With
    // idynmode 0 and a stored 3 the result is 1; with idynmode 2 and a stored 3 it is 0. A file
    // older than 102 always loads with 1, because idynmode is 0 there.
    if (p.idynmode == 0) p.irespjmode = 1;
    if (p.irespjmode != 1) p.irespjmode = 0;
}

}  // namespace bv
