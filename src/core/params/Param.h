#pragma once
// CParam: every setting that governs a measurement and its presentation.
//
// Fields carry their settings-file keys as names. Texts are UTF-8 in memory; their capacities
// (kCap...) are the byte sizes of the fixed Windows-1252 arrays they occupy in files, NUL
// included, and every writer truncates to fit.

#include <array>
#include <cstdint>
#include <string>

namespace bv {

class SystemInfo;

constexpr int kCapUsersave = 256;
constexpr int kCapIpaddr = 20;
constexpr int kCapBlnkvers = 40;
constexpr int kCapDefdirectory = 256;
constexpr int kCapUsernow = 256;
constexpr int kCapProgdir = 260;
// The comment is entered with at most 256 characters.
constexpr int kCapCommentChars = 256;

class CParam {
public:
    CParam();
    CParam(const CParam& other);
    // The full copy used for documents: everything but the reserved arrays, the reserved
    // 64-bit value after the colour sets and ipaddrlen.
    CParam& operator=(const CParam& other);

    // Field-by-field equality, reserved bytes included (for tests and round-trip checks).
    bool operator==(const CParam& other) const = default;

    // The selective copy of the reset command.
    void CopySettings(const CParam& source, bool keepAcquisition);

    // Fills usernow, ipaddr and ipaddrlen from the system.
    void ReadAccountData(const SystemInfo& system);

    // --- "// CBlinkvale Parameter" ---
    int32_t reserved0 = 0;
    int32_t imeasurs = 0;
    int32_t imeassav = 0;
    int32_t reserved12 = 0;
    int32_t ilangge = 0;
    int32_t iencrypt = 0;
    int32_t isesspwd = 0;
    int32_t nflashy = 2;
    int32_t nflashx = 0;
    int32_t nscan = 1;
    int32_t njump = 0;
    int32_t dyntidf = 800;
    int32_t iseptime = 800;
    float ftimemax = 5.0f;
    int32_t integr = 1;
    int32_t isense = 1;
    float fring = 0.8f;
    int32_t iautomode = 0;
    int32_t idynmode = 1;
    int32_t iautogrid = 1;
    int32_t irepeatm = 1;
    float fasp = 0.6f;
    float ffszlrg = 0.04f;
    float ffszsml = 0.03f;
    float ffsztit = 0.06f;

    // --- "// CGrafics Parameter" ---
    int32_t colflg = 1;
    int32_t circflg = 1;
    int32_t ifntsz = 20;
    int32_t ilegxpos = 82;
    int32_t ilegypos = 80;
    uint32_t ucolcirc = 0xFF4040;

    // --- "// CDense Parameter" ---
    int32_t interopt = 1;
    float fborder = 0.12f;
    float fmovleft = 0.1f;
    double scale = 0.1;
    double dlegposl = 0.16;
    double dlegposr = 0.04;
    int32_t ilegsteps = 8;
    float ftextshft = 1.2f;
    float fprtborder = 0.1f;
    uint8_t blegflg = 1;
    uint8_t banonym = 0;
    uint8_t bcommnt = 0;
    uint8_t bflshprt = 1;
    int32_t irespjmode = 1;

    // --- "// CRawdata Parameter" ---
    double dreactime = 0.14;
    double dtgate = 0.95;
    double windisc = 3.0;
    int32_t imaxdly = 9999;
    double proc_freq = 3500000.0;

    // --- "// CFlash Parameter" ---
    int32_t ncrcol = 15;
    uint32_t ucolfoc = 0x00FFFF;
    uint32_t ucoldep = 0xFF7F00;
    double d2pifac = 1.0;
    float focsz = 0.1f;
    float focdiv = 2.0f;
    int32_t mfsize = 36;
    int32_t icynflg = 1;
    int32_t irotflg = 1;
    int32_t idirshrk = 1;
    float fticksz = 0.0f;
    int32_t ifoclinewidth = 0;
    int32_t mtimcirc = 50;
    int32_t lfltime = 50;
    double dvari = 0.2;
    double dvarf = 0.6;
    double dvaro = 0.2;
    int32_t isphere = 0;
    float fdisthead = 20.0f;
    float fscreen = 20.0f;
    float fpixpcm = 1.0f;
    float fshrink = 1.0f;
    float crssdf = 0.01f;
    float crsused = 0.01f;
    float fbright = 1.0f;
    float crsmax = 0.1f;
    float crsmin = 0.002f;
    float fcrsinc = 1.5f;
    float fcrsure = 1.9f;
    int32_t icrsmax = 12;
    int32_t icrsmin = 5;
    int32_t icrsperi = 0;
    float fcrpera = 3.0f;
    float fcrperb = 0.0f;
    float fcrperc = 1.0f;
    double dlymax = 1.0;
    double dlymin = static_cast<double>(0.1f);
    float fsecure = 1.9f;
    float fdycrsmax = 0.2f;
    float fdycrsmin = 0.002f;
    float fdynbrmin = 0.2f;
    int32_t lfldytime = 1200;
    int32_t idynupd = 50;
    float fldynnorm = 0.0f;
    float fdynjump = 0.25f;
    int32_t icolset = 0;
    uint32_t ucolflash1 = 0xFFFFFF;
    uint32_t ucolbackg1 = 0x000000;
    int32_t iflashwidth1 = 1;
    uint32_t ucolflash2 = 0x00FFFF;
    uint32_t ucolbackg2 = 0xFF0000;
    int32_t iflashwidth2 = 2;
    uint32_t ucolflash3 = 0x0000FF;
    uint32_t ucolbackg3 = 0x00FF00;
    int32_t iflashwidth3 = 2;
    uint32_t ucolflash4 = 0xFFFFFF;
    uint32_t ucolbackg4 = 0x000000;
    int32_t iflashwidth4 = 1;

    // Reserved block after the colour sets: carried only in document files, never read.
    int64_t reserved64 = 0;
    std::array<uint8_t, 40> reservedDoubles{};  // five float64
    std::array<uint8_t, 20> reservedFloats{};   // five float32
    std::array<uint8_t, 12> reservedInts{};     // three int32
    std::array<uint8_t, 40> reservedQuads{};    // five 8-byte values
    std::array<uint8_t, 256> reservedBytes{};

    // --- "// Reliability Parameter" ---
    // The catch trials of a run. Settings only: a measurement keeps what its run used in its
    // catch-trial block, not in the parameter block.
    int32_t icatch = 1;          // on
    float fcatchbs = 0.11f;      // blind-spot checks per grid presentation
    float fcatchfp = 0.05f;      // blank presentations
    float fcatchfn = 0.04f;      // stronger flashes where one was seen
    int32_t icatchmin = 12;      // blind-spot checks at least, in a run long enough

    // --- "// Privacy Parameter" ---
    // Which encipherment `iencrypt` uses: 0 the compatible one of version-103 files, 1 the
    // strong one (Argon2id, XChaCha20-Poly1305). Settings only: the file's header tells it.
    int32_t icipher = 0;

    // --- "// Account Parameter" ---
    std::string usersave;     // kCapUsersave
    std::string ipsavedaddr;  // kCapIpaddr
    int64_t idnumbr = 0;      // YYYYMMDDhhmmss of the latest program start
    std::string blnkvers;     // kCapBlnkvers
    int32_t infovers = 100;
    std::string defdirectory;  // kCapDefdirectory

    // --- Without a settings-file key ---
    std::string progdir;  // kCapProgdir; the program folder, set at start-up only
    std::string ipaddr;   // kCapIpaddr
    int32_t ipaddrlen = 0;
    std::string usernow;  // kCapUsernow
    std::string comment;  // UTF-8 here, UTF-16 in document files
};

}  // namespace bv
