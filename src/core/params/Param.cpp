/*
 * Holds every setting of a measurement and its presentation, and fills one CParam from another or
 * from the system. The copy constructor default-constructs and then runs operator=, so both share
 * one list of copied fields. Anything left off that list keeps its in-class default in a copy.
 * CopySettings is the narrower copy used by the reset command. ReadAccountData sets the user and
 * host fields.
 */
#include "params/Param.h"

#include "platform/SystemInfo.h"
#include "util/TextCodec.h"

namespace bv {

// Every field takes the initial value written beside it in Param.h, and the reserved arrays start
// as zero bytes.
CParam::CParam() = default;

// The fields that operator= skips are reserved64, the reserved arrays and ipaddrlen. Because the
// default constructor runs first, these end up at zero instead of being taken from other.
CParam::CParam(const CParam& other) : CParam() { *this = other; }

// Copies field by field rather than by default assignment. A field added to CParam is therefore
// not carried into copies until it is also listed here.
CParam& CParam::operator=(const CParam& o) {
    if (this == &o) return *this;
    progdir = o.progdir;

    // Only the two single reserved integers travel with a copy; the reserved block after the
    // colour sets does not.
    reserved0 = o.reserved0;
    imeasurs = o.imeasurs;
    imeassav = o.imeassav;
    reserved12 = o.reserved12;
    ilangge = o.ilangge;
    iencrypt = o.iencrypt;
    isesspwd = o.isesspwd;
    nflashy = o.nflashy;
    nflashx = o.nflashx;
    nscan = o.nscan;
    njump = o.njump;
    dyntidf = o.dyntidf;
    iseptime = o.iseptime;
    ftimemax = o.ftimemax;
    integr = o.integr;
    isense = o.isense;
    fring = o.fring;
    iautomode = o.iautomode;
    idynmode = o.idynmode;
    iautogrid = o.iautogrid;
    irepeatm = o.irepeatm;
    fasp = o.fasp;
    ffszlrg = o.ffszlrg;
    ffszsml = o.ffszsml;
    ffsztit = o.ffsztit;

    colflg = o.colflg;
    circflg = o.circflg;
    ifntsz = o.ifntsz;
    ilegxpos = o.ilegxpos;
    ilegypos = o.ilegypos;
    ucolcirc = o.ucolcirc;

    interopt = o.interopt;
    fborder = o.fborder;
    fmovleft = o.fmovleft;
    scale = o.scale;
    dlegposl = o.dlegposl;
    dlegposr = o.dlegposr;
    ilegsteps = o.ilegsteps;
    ftextshft = o.ftextshft;
    fprtborder = o.fprtborder;
    blegflg = o.blegflg;
    banonym = o.banonym;
    bcommnt = o.bcommnt;
    bflshprt = o.bflshprt;
    irespjmode = o.irespjmode;

    dreactime = o.dreactime;
    dtgate = o.dtgate;
    windisc = o.windisc;
    imaxdly = o.imaxdly;
    proc_freq = o.proc_freq;

    ncrcol = o.ncrcol;
    ucolfoc = o.ucolfoc;
    ucoldep = o.ucoldep;
    d2pifac = o.d2pifac;
    focsz = o.focsz;
    focdiv = o.focdiv;
    mfsize = o.mfsize;
    icynflg = o.icynflg;
    irotflg = o.irotflg;
    idirshrk = o.idirshrk;
    fticksz = o.fticksz;
    ifoclinewidth = o.ifoclinewidth;
    mtimcirc = o.mtimcirc;
    lfltime = o.lfltime;
    dvari = o.dvari;
    dvarf = o.dvarf;
    dvaro = o.dvaro;
    isphere = o.isphere;
    fdisthead = o.fdisthead;
    fscreen = o.fscreen;
    fpixpcm = o.fpixpcm;
    fshrink = o.fshrink;
    crssdf = o.crssdf;
    crsused = o.crsused;
    fbright = o.fbright;
    crsmax = o.crsmax;
    crsmin = o.crsmin;
    fcrsinc = o.fcrsinc;
    fcrsure = o.fcrsure;
    icrsmax = o.icrsmax;
    icrsmin = o.icrsmin;
    icrsperi = o.icrsperi;
    fcrpera = o.fcrpera;
    fcrperb = o.fcrperb;
    fcrperc = o.fcrperc;
    dlymax = o.dlymax;
    dlymin = o.dlymin;
    fsecure = o.fsecure;
    fdycrsmax = o.fdycrsmax;
    fdycrsmin = o.fdycrsmin;
    fdynbrmin = o.fdynbrmin;
    lfldytime = o.lfldytime;
    idynupd = o.idynupd;
    fldynnorm = o.fldynnorm;
    fdynjump = o.fdynjump;
    icatch = o.icatch;
    fcatchbs = o.fcatchbs;
    fcatchfp = o.fcatchfp;
    fcatchfn = o.fcatchfn;
    icatchmin = o.icatchmin;
    icipher = o.icipher;
    icolset = o.icolset;
    ucolflash1 = o.ucolflash1;
    ucolbackg1 = o.ucolbackg1;
    iflashwidth1 = o.iflashwidth1;
    ucolflash2 = o.ucolflash2;
    ucolbackg2 = o.ucolbackg2;
    iflashwidth2 = o.iflashwidth2;
    ucolflash3 = o.ucolflash3;
    ucolbackg3 = o.ucolbackg3;
    iflashwidth3 = o.iflashwidth3;
    ucolflash4 = o.ucolflash4;
    ucolbackg4 = o.ucolbackg4;
    iflashwidth4 = o.iflashwidth4;

    usernow = o.usernow;
    usersave = o.usersave;
    // ipaddr is copied but ipaddrlen is not, so a copy's ipaddrlen stays 0 until ReadAccountData
    // runs on it.
    ipaddr = o.ipaddr;
    ipsavedaddr = o.ipsavedaddr;
    idnumbr = o.idnumbr;
    blnkvers = o.blnkvers;
    infovers = o.infovers;
    defdirectory = o.defdirectory;
    comment = o.comment;
    return *this;
}

// keepAcquisition true keeps the values a measurement was taken with, and only how it is shown and
// evaluated changes. With false, the acquisition and flash fields of source are taken as well. In
// both cases the following keep their own values: imeasurs, imeassav, proc_freq, colour sets 3 and
// 4, and the account and path fields.
void CParam::CopySettings(const CParam& s, bool keepAcquisition) {
    // Copying from itself would otherwise clear the comment in the acquisition branch; returning
    // early keeps it.
    if (this == &s) return;
    // Presentation and evaluation: may change after a measurement.
    ilangge = s.ilangge;
    integr = s.integr;
    isense = s.isense;
    fring = s.fring;
    fasp = s.fasp;
    ffszlrg = s.ffszlrg;
    ffszsml = s.ffszsml;
    ffsztit = s.ffsztit;
    colflg = s.colflg;
    circflg = s.circflg;
    ifntsz = s.ifntsz;
    ilegxpos = s.ilegxpos;
    ilegypos = s.ilegypos;
    ucolcirc = s.ucolcirc;
    interopt = s.interopt;
    fborder = s.fborder;
    fmovleft = s.fmovleft;
    scale = s.scale;
    dlegposl = s.dlegposl;
    dlegposr = s.dlegposr;
    ilegsteps = s.ilegsteps;
    ftextshft = s.ftextshft;
    fprtborder = s.fprtborder;
    blegflg = s.blegflg;
    banonym = s.banonym;
    bcommnt = s.bcommnt;
    bflshprt = s.bflshprt;
    irespjmode = s.irespjmode;
    dtgate = s.dtgate;
    windisc = s.windisc;
    imaxdly = s.imaxdly;

    // The settings a measurement was taken with.
    if (!keepAcquisition) {
        iencrypt = s.iencrypt;
        isesspwd = s.isesspwd;
        nflashy = s.nflashy;
        nflashx = s.nflashx;
        nscan = s.nscan;
        njump = s.njump;
        dyntidf = s.dyntidf;
        iseptime = s.iseptime;
        ftimemax = s.ftimemax;
        iautomode = s.iautomode;
        idynmode = s.idynmode;
        iautogrid = s.iautogrid;
        irepeatm = s.irepeatm;
        dreactime = s.dreactime;
        ncrcol = s.ncrcol;
        ucolfoc = s.ucolfoc;
        ucoldep = s.ucoldep;
        d2pifac = s.d2pifac;
        focsz = s.focsz;
        focdiv = s.focdiv;
        mfsize = s.mfsize;
        icynflg = s.icynflg;
        irotflg = s.irotflg;
        idirshrk = s.idirshrk;
        fticksz = s.fticksz;
        ifoclinewidth = s.ifoclinewidth;
        mtimcirc = s.mtimcirc;
        lfltime = s.lfltime;
        dvari = s.dvari;
        dvarf = s.dvarf;
        dvaro = s.dvaro;
        isphere = s.isphere;
        crssdf = s.crssdf;
        crsused = s.crsused;
        fbright = s.fbright;
        crsmax = s.crsmax;
        crsmin = s.crsmin;
        fcrsinc = s.fcrsinc;
        fcrsure = s.fcrsure;
        icrsmax = s.icrsmax;
        icrsmin = s.icrsmin;
        icrsperi = s.icrsperi;
        fcrpera = s.fcrpera;
        fcrperb = s.fcrperb;
        fcrperc = s.fcrperc;
        dlymax = s.dlymax;
        dlymin = s.dlymin;
        fsecure = s.fsecure;
        fdycrsmax = s.fdycrsmax;
        fdycrsmin = s.fdycrsmin;
        fdynbrmin = s.fdynbrmin;
        lfldytime = s.lfldytime;
        idynupd = s.idynupd;
        fldynnorm = s.fldynnorm;
        fdynjump = s.fdynjump;
        icatch = s.icatch;
        fcatchbs = s.fcatchbs;
        fcatchfp = s.fcatchfp;
        fcatchfn = s.fcatchfn;
        icatchmin = s.icatchmin;
        icipher = s.icipher;
        icolset = s.icolset;
        ucolflash1 = s.ucolflash1;
        ucolbackg1 = s.ucolbackg1;
        iflashwidth1 = s.iflashwidth1;
        ucolflash2 = s.ucolflash2;
        ucolbackg2 = s.ucolbackg2;
        iflashwidth2 = s.iflashwidth2;
        // A new set of acquisition settings starts without the old measurement's comment.
        comment.clear();
    }

    // The screen calibration stays when spherical correction is in force.
    if (isphere != 2) {
        // The test reads isphere after the acquisition branch may have overwritten it. With
        // keepAcquisition false it is the source's mode that decides. Example: current 0, source
        // 2, keepAcquisition false: isphere becomes 2, and the four calibration values stay as
        // they were.
        fdisthead = s.fdisthead;
        fscreen = s.fscreen;
        fpixpcm = s.fpixpcm;
        fshrink = s.fshrink;
    }
}

// Replaces only these three fields and reads nothing else of the object, so it can run at any
// time.
void CParam::ReadAccountData(const SystemInfo& system) {
    // A missing user name becomes "Not defined". The limit kCapUsernow - 1 leaves the last byte of
    // the file's array for the NUL.
    usernow = TruncateCp1252(system.UserName().value_or("Not defined"), kCapUsernow - 1);
    ipaddr = TruncateCp1252(system.HostAddress().value_or("127.0.0.1"), kCapIpaddr - 1);
    ipaddrlen = static_cast<int32_t>(ipaddr.size());
}

}  // namespace bv
