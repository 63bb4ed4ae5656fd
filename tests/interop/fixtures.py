"""Test data for the `.vft` interop checks: distinctive parameter and record
values, the table of files to write, hostile variants, and a field-by-field
comparison that understands the stored widths."""

import struct

import vftlib as V

INT32_MAX = 2**31 - 1
FLT_MAX = struct.unpack("<f", b"\xff\xff\x7f\x7f")[0]
DBL_MAX = struct.unpack("<d", b"\xff\xff\xff\xff\xff\xff\xef\x7f")[0]

# Flash slots of the record whose payload byte sum passes 2^32.
BIG_N = 320000

COMMENT = "Patientin Zoë Ærø, rechtes Auge – Kontrolle ✓ 視野 𝄞 «€»"


def base_param(**over):
    """Every parameter away from its factory default, with awkward values:
    negative numbers, colours with the top bit set, floats that are not
    representable, non-ASCII texts."""
    p = {
        "reserved0": 0x11223344, "reserved12": -0x5566778,
        "imeasurs": 123456, "imeassav": -42, "ilangge": 1, "iencrypt": 7,
        "isesspwd": 1, "nflashy": 17, "nflashx": -3, "nscan": 9, "njump": 12345,
        "dyntidf": -800, "iseptime": INT32_MAX, "ftimemax": 0.1, "integr": -1,
        "isense": 0, "fring": 0.3, "iautomode": 1, "idynmode": 2,
        "iautogrid": 0, "irepeatm": 3, "fasp": 1 / 3, "ffszlrg": 0.07,
        "ffszsml": 1e-7, "ffsztit": -2.5,
        "colflg": 0, "circflg": 0, "ifntsz": 99, "ilegxpos": -82,
        "ilegypos": 81, "ucolcirc": 0x80FF4041,
        "interopt": 0, "fborder": 0.29, "fmovleft": -0.1, "scale": 0.1,
        "dlegposl": 1 / 3, "dlegposr": -0.04, "ilegsteps": 19,
        "ftextshft": 1.25e10, "fprtborder": 0.3, "blegflg": 0, "banonym": 1,
        "bcommnt": 1, "bflshprt": 0, "irespjmode": 7,
        "dreactime": 0.141, "dtgate": 0.9500000000000001, "windisc": 4.999999999,
        "imaxdly": 201, "proc_freq": 1e9 + 0.5,
        "ncrcol": 49, "ucolfoc": 0xFFFFFFFF, "ucoldep": 0x80000000,
        "d2pifac": 2.718281828459045, "focsz": 0.123, "focdiv": 9.99,
        "mfsize": 11, "icynflg": 0, "irotflg": 0, "idirshrk": 0,
        "fticksz": 0.9, "ifoclinewidth": 39, "mtimcirc": 199, "lfltime": -50,
        "dvari": 0.7, "dvarf": 0.65, "dvaro": 0.01, "isphere": 2,
        "fdisthead": 57.3, "fscreen": 27.5, "fpixpcm": 37.795, "fshrink": 0.875,
        "crssdf": 0.0123, "crsused": 0.0456, "fbright": 0.55, "crsmax": 0.19,
        "crsmin": 0.0011, "fcrsinc": 1.11, "fcrsure": 2.9, "icrsmax": 20,
        "icrsmin": 3, "icrsperi": 6, "fcrpera": 9.5, "fcrperb": -0.5,
        "fcrperc": 3.3, "dlymax": 1.9, "dlymin": 0.1, "fsecure": 2.2,
        "fdycrsmax": 0.9, "fdycrsmin": 0.0002, "fdynbrmin": 0.05,
        "lfldytime": 4999, "idynupd": 11, "fldynnorm": 0.5, "fdynjump": 0.75,
        "icolset": 3,
        "ucolflash1": 0x80000001, "ucolbackg1": 0x00102030, "iflashwidth1": 40,
        "ucolflash2": 0xFEDCBA98, "ucolbackg2": 0x7FFFFFFF, "iflashwidth2": -1,
        "ucolflash3": 0x00ABCDEF, "ucolbackg3": 0xFFFFFFFE, "iflashwidth3": 17,
        "ucolflash4": 0x90000000, "ucolbackg4": 0x00000001, "iflashwidth4": 0,
        "reserved476": 0x0123456789ABCDEF,
        "infovers": -20141005,
        "ipaddr": "10.200.30.4", "ipaddrlen": 11, "ipsavedaddr": "192.168.178.254",
        "usernow": "Jörg Müller-Ñandú", "usersave": "Françoise Œuvre €",
        "idnumbr": 20141005123456, "blnkvers": "Blinkvale II, Version 2.3.2 ß",
        "defdirectory": "C:\\Messungen\\Ärzte", "comment": COMMENT,
    }
    p.update(over)
    return p


def fitting_counts(n, m):
    """Counts that fit a record of N flash and M response slots, as distinct as they allow."""
    flashes, resps, maxrep = max(n - 1, 0), max(m - 3, 0), 3
    repeats = flashes * maxrep
    resps = min(resps, flashes + repeats)
    hits = resps - resps // 3
    return {"nflashes": flashes, "nresps": resps, "imaxrep": maxrep, "nrepeats": repeats,
            "nhits": hits, "noutside": max(resps - hits - 1, 0), "nearly": 17,
            "nmissed": flashes + repeats - resps}


def make_raw(n, m, **over):
    """A record with N flash slots and M response slots, every value distinct where the
    counts allow (counts that do not fit the record refuse the file)."""
    r = {
        "qpcstart": -1234567890123, "qpcfreq": 2**40 + 7,
        "dqpcstart": -1234567890123.1, "dqpcfreq": 3500000.000001,
        "nslots": n, "nrespslots": m, "nscans": 3,
        "gridslot": [(n - 1 - j) if j % 3 else -1 for j in range(n)],
        "ilastflash": -7,
        "gridrep": [(-1) ** j * (j * 1000 + 1) for j in range(n)],
        "dtgate": 0.1, "fsepsec": 2.0000001,
        "ncols": 13, "nrows": -4, "nrtsum": 2 * n + 1,
        "promptslot": [(-32768 if j == 0 else j - 1) for j in range(n)],
        "promptrep": [(32767 if j == n - 1 else -j) for j in range(n)],
        "flashes": [{
            "dtflash": 0.1 * j + 1e-9, "ix": -7 * j, "iy": INT32_MAX - j,
            "icx": j * 100, "icy": -j * 100 - 1, "fbright": 0.1 + j / 3,
            "fsize": 1e-3 * (j + 1), "ihit": j % 2, "drt": 0.3 + j / 7,
            "fdurms": -50.0 if j % 4 == 0 else 50.5 + j,
        } for j in range(n)],
        "responses": [{
            "dtresp": 1.1 + j / 9, "drtresp": -0.2 + j / 11,
            "islot": (j % n) if n else -1,
        } for j in range(m)],
        "rcscreen": [-1920, -8, 2559, 1439],
        "dsumrt": 12.345678901234, "davgrt": 0.4115226, "bpending": 1,
        "bunanswered": -1, "dreactime": 0.14,
        "windisc": 3.0000000000000004, "dwindow": 0.76, "imaxdly": 9999,
        "drtref": 0.5123, "dpromptrt": 0.15, "dcentredly": 1.2,
        "irampms": 1200, "irampstep": 50, "frampgrow": 1.1447142,
        "frampbright": 0.0333, "fnormused": 7.5e-5, "ffixhor": 0.0,
        "ffixver": 250.0, "tmeasured": 1412505296,
    }
    r.update(fitting_counts(n, m))
    r.update(over)
    return r


def big_raw(n):
    """A record whose array bytes are almost all 0xFF, so that the payload's
    byte sum exceeds 2^32; every value is still a finite number."""
    r = make_raw(0, 0)
    r.update({
        "nslots": n, "nrespslots": 0, "nflashes": n, "nresps": 0,
        "gridslot": [-1] * n, "gridrep": [-1] * n, "promptslot": [-1] * n,
        "promptrep": [-1] * n,
        "flashes": [{"dtflash": -DBL_MAX, "ix": -1, "iy": -1, "icx": -1, "icy": -1,
                     "fbright": -FLT_MAX, "fsize": -FLT_MAX, "ihit": -1,
                     "drt": -DBL_MAX, "fdurms": -FLT_MAX}] * n,
        "responses": [], "ffixhor": -FLT_MAX, "ffixver": FLT_MAX,
    })
    return r


def long_text(length, seed_text):
    return (seed_text * (length // len(seed_text) + 1))[:length]


# Each case: name, version, password (None = plain), keyword arguments for
# write_vft, the parameter overrides and the record.
def cases(with_big=True):
    out = [
        dict(name="v103-plain-full", version=103, password=None,
             param=base_param(), raw=make_raw(6, 12)),
        dict(name="v103-enc-longpw-empty", version=103,
             password="Sehr-geheimes-Passwort-2024",
             param=base_param(comment="", idynmode=0, irespjmode=0, iencrypt=1),
             raw=make_raw(0, 0, ffixhor=100.0, ffixver=0.001), ctime_form="bare"),
        dict(name="v103-enc-euro-dyn", version=103, password="pé€ss",
             param=base_param(idynmode=1, irespjmode=0, iencrypt=1),
             raw=make_raw(3, 5, tmeasured=4102444800 + 17)),
        dict(name="v102-plain-maxcolors40", version=102, password=None,
             param=base_param(idynmode=0, irespjmode=5), raw=make_raw(4, 8),
             ctime_form="bare", maxcolors=40),
        dict(name="v102-enc-umlaut-pw", version=102, password="Kürbis-Überraschung-9",
             param=base_param(idynmode=-1, irespjmode=1),
             raw=make_raw(2, 4, tmeasured=-86400 * 365, ffixhor=0.0005, ffixver=99.99),
             use_env=True),
        dict(name="v101-plain", version=101, password=None,
             param=base_param(), raw=make_raw(5, 10)),
        dict(name="v101-enc-1char-pw", version=101, password="a",
             param=base_param(comment="kurz"), raw=make_raw(1, 2), ctime_form="bare"),
        dict(name="v103-narrow-comment", version=103, password=None,
             param=base_param(comment=long_text(255, "Café crème – 12° «ÿ» ")),
             raw=make_raw(2, 0), wide_comment=False),
        dict(name="v103-wide-comment-256", version=103, password=None,
             param=base_param(comment=long_text(256, "Gesichtsfeld Ü ")),
             raw=make_raw(1, 0)),
        dict(name="v103-rules-flag2", version=103, password=None,
             param=base_param(icolset=9, blegflg=0x80, banonym=0xFF, bcommnt=2,
                              bflshprt=0x01, idynmode=-5, irespjmode=1),
             raw=make_raw(2, 4, tmeasured=-1), counts=[0, 99, -1, 7, 0], enc_flag=2,
             ctime_form="bare"),
        dict(name="v103-comment-over-64k-password-255", version=103,
             password=long_text(255, "Lang!Passwort#"),
             param=base_param(comment=long_text(0xFFFE, "Ä\U0001D11E-"), iencrypt=1),
             raw=make_raw(2, 4)),
        dict(name="v103-unterminated-texts", version=103, password=None,
             param=base_param(ipaddr="123.123.123.123:9999", ipsavedaddr="x" * 20,
                              usernow=long_text(256, "Ünterminiert "),
                              usersave=long_text(255, "fast voll "),
                              blnkvers=long_text(40, "Blinkvale Version ß é "),
                              defdirectory=long_text(256, "/tmp/Ä")),
             raw=make_raw(1, 1)),
        dict(name="v103-slots-out-of-range", version=103, password=None,
             param=base_param(idynmode=0, icolset=-2),
             raw=make_raw(3, 2, gridslot=[99, -5, INT32_MAX], nflashes=3, nresps=2, nmissed=0,
                          responses=[{"dtresp": 1.0, "drtresp": 0.5, "islot": -1},
                                     {"dtresp": 2.0, "drtresp": 0.6, "islot": 1000}])),
        # dynamic mode makes the loading document re-evaluate the record:
        # prompt slots, response slots and the scan grid all point outside it
        dict(name="v103-slots-out-of-range-dyn", version=103, password=None,
             param=base_param(idynmode=1, irespjmode=1),
             raw=make_raw(3, 3, nscans=2, nrows=5, ncols=7, nflashes=3, nresps=3, nmissed=1,
                          gridslot=[70, -9, 3], promptslot=[3, 32767, -2],
                          irampstep=0, irampms=1200,
                          responses=[{"dtresp": 1.0, "drtresp": 0.5, "islot": 3},
                                     {"dtresp": 2.0, "drtresp": 0.6, "islot": -1},
                                     {"dtresp": 3.0, "drtresp": 0.4, "islot": 2**31 - 1}])),
    ]
    for i, c in enumerate(out):
        c.setdefault("seed", 1000 + i)
    if with_big:
        out.append(dict(name="v103-bytesum-over-2^32", version=103, password=None,
                        param=base_param(idynmode=0), raw=big_raw(BIG_N)))
    return out


def write_case(case, seed=None, layout=None):
    kw = {k: case[k] for k in ("wide_comment", "ctime_form", "maxcolors", "counts",
                              "enc_flag") if k in case}
    return V.write_vft(case["param"], case["raw"], case["version"],
                       encrypted=case["password"] is not None, password=case["password"],
                       seed=case.get("seed", 7) if seed is None else seed,
                       layout=layout, **kw)


# --------------------------------------------------------------------------
# Hostile files

def set_header(data, **fields):
    length, version, enc, csum, tweak = struct.unpack_from("<qiiIi", data, 0)
    length = fields.get("length", length)
    version = fields.get("version", version)
    enc = fields.get("enc", enc)
    csum = fields.get("csum", csum)
    return struct.pack("<qiiIi", length, version, enc, csum, tweak) + data[24:]


def refit(payload, data):
    """Header of `data` with length and checksum made right for `payload`."""
    return set_header(data[:24] + payload, length=len(payload), csum=V.checksum(payload))


def patch_plain(case, where, offset_in_part, fmt, value):
    """A plain file of `case` with one stored value replaced, checksum fixed."""
    layout = {}
    data = bytearray(write_case(case, layout=layout))
    base = 24 + layout["%s_start" % where]
    struct.pack_into("<" + fmt, data, base + offset_in_part, value)
    return refit(bytes(data[24:]), bytes(data)), layout


def hostile_files():
    """(name, file bytes, password, expected message or None for 'any clean
    refusal'). Built from small plain/enciphered files of the case table."""
    plain = dict(name="h", version=103, password=None,
                 param=base_param(idynmode=0), raw=make_raw(6, 12))
    # ASCII, so that these cases test the cut and the sum, not the text codec
    enc = dict(plain, password="Zugang-123456789-x")
    good = write_case(plain)
    good_enc = write_case(enc)
    items = []
    items.append(("size-one-byte-long", good + b"\0", None, V.MSG_SIZE))
    items.append(("size-one-byte-short", good[:-1], None, V.MSG_SIZE))
    items.append(("size-negative-length", set_header(good, length=-1), None, V.MSG_SIZE))
    items.append(("size-huge-length", set_header(good, length=2**62), None, V.MSG_SIZE))
    flipped = bytearray(good)
    flipped[24 + 1000] ^= 0x01
    items.append(("checksum-flipped-byte", bytes(flipped), None, V.MSG_CHECKSUM))
    flipped = bytearray(good_enc)
    flipped[-1] ^= 0x80
    items.append(("checksum-flipped-enciphered", bytes(flipped), enc["password"],
                  V.MSG_CHECKSUM))
    for v in (104, 100, 1001, -103, 0):
        items.append(("version-%d" % v, set_header(good, version=v), None, V.MSG_VERSION))
    for e in (101, -1):
        items.append(("encflag-%d" % e, set_header(good, enc=e), None, V.MSG_VERSION))
    items.append(("header-10-bytes", good[:10], None, V.MSG_FORMAT))
    items.append(("empty-file", b"", None, V.MSG_FORMAT))
    empty_payload = set_header(good[:24], length=0, csum=0)
    items.append(("payload-empty", empty_payload, None, V.MSG_FORMAT))

    layout = {}
    write_case(plain, layout=layout)
    raw_start = 24 + layout["raw_start"]
    raw_end = raw_start + layout["raw"]["end"]
    cut = (raw_end - 24) // 256 * 256 + 24
    assert raw_start < cut < raw_end, "raw block does not cross a block boundary"
    items.append(("cut-raw-at-block", refit(good[24:cut], good), None, V.MSG_FORMAT))
    items.append(("cut-raw-mid-flashes",
                  refit(good[24:raw_start + layout["raw"]["flashes"] + 61], good),
                  None, V.MSG_FORMAT))
    items.append(("cut-raw-enciphered", refit(good_enc[24:cut], good_enc),
                  enc["password"], V.MSG_FORMAT))
    items.append(("cut-in-comment", refit(good[24:24 + layout["param"]["comment"] + 200], good),
                  None, V.MSG_FORMAT))

    small = dict(plain, raw=make_raw(0, 0))
    for name, offset, value, msg in [
            ("nslots-2^31-1", 0, INT32_MAX, V.MSG_FORMAT),
            ("nrespslots-2^31-1", 4, INT32_MAX, V.MSG_FORMAT),
            ("nslots-negative", 0, -1, None),
            ("nrespslots-negative", 4, -2, None)]:
        lay = {}
        write_case(small, layout=lay)
        data, _ = patch_plain(small, "raw", lay["raw"]["nslots"] + offset, "i", value)
        items.append((name, data, None, msg))
    # counts that do not fit the record (at their offsets after rcscreen, dsumrt and davgrt)
    lay = {}
    write_case(plain, layout=lay)
    counts = lay["raw"]["rcscreen"] + 32
    for name, offset, value in [("count-hits-beyond-responses", 4, 1071371454),
                                ("count-missed-negative", 12, -1752346657),
                                ("count-repeats-beyond-limit", 24, 10 ** 6)]:
        data, _ = patch_plain(plain, "raw", counts + offset, "i", value)
        items.append((name, data, None, V.MSG_FORMAT))
    # a 103 file whose header says 101: read in the shorter layouts, it is damaged
    items.append(("version-103-read-as-101", set_header(good, version=101), None, V.MSG_FORMAT))
    # comment claiming 0xFFFFFFF0 wide characters: marker, both escapes, 32-bit length
    lay = {}
    data = bytearray(write_case(small, layout=lay))
    pos = 24 + lay["param_start"] + lay["param"]["comment"]
    data[pos:pos + 10] = b"\xff\xfe\xff" + b"\xff\xff\xff" + struct.pack("<I", 0xFFFFFFF0)
    items.append(("comment-length-4G", refit(bytes(data[24:]), bytes(data)), None, V.MSG_FORMAT))
    return items


# --------------------------------------------------------------------------
# Comparison

def _kind_equal(kind, want, got):
    if kind in ("i", "u", "q", "b", "h"):
        return isinstance(got, int) and not isinstance(got, bool) and got == want
    if kind in ("f", "d"):
        if isinstance(got, bool) or not isinstance(got, (int, float)):
            return False
        code = "<f" if kind == "f" else "<d"
        try:
            return struct.pack(code, float(got)) == struct.pack(code, want)
        except (OverflowError, struct.error):
            return False
    return isinstance(got, str) and got == want


def _show(v):
    if isinstance(v, str):
        return repr(v if len(v) < 70 else v[:60] + "...(%d chars)" % len(v))
    return repr(v)


def compare(want, got, kinds, path, diffs, limit=8):
    """Append human-readable differences between the reference `want` and
    `got` (parsed JSON) for every key of `kinds` to `diffs`."""
    if not isinstance(got, dict):
        diffs.append("%s: not an object: %s" % (path, _show(got)))
        return
    for key, kind in kinds.items():
        p = "%s.%s" % (path, key)
        if key not in got:
            diffs.append("%s: missing" % p)
            continue
        w, g = want[key], got[key]
        if isinstance(kind, tuple) or kind == "text":
            kind = "s"
        if kind in ("flashes", "responses") or kind.startswith("["):
            if not isinstance(g, list) or len(g) != len(w):
                diffs.append("%s: length %s, expected %d" %
                             (p, len(g) if isinstance(g, list) else type(g).__name__, len(w)))
                continue
            bad = 0
            for i, (wi, gi) in enumerate(zip(w, g)):
                if kind == "flashes" or kind == "responses":
                    sub = []
                    compare(wi, gi, V.FLASH_KINDS if kind == "flashes" else V.RESPONSE_KINDS,
                            "%s[%d]" % (p, i), sub)
                    if sub:
                        bad += 1
                        if bad <= limit:
                            diffs.extend(sub)
                elif not _kind_equal(kind[1], wi, gi):
                    bad += 1
                    if bad <= limit:
                        diffs.append("%s[%d]: got %s, expected %s" % (p, i, _show(gi), _show(wi)))
            if bad > limit:
                diffs.append("%s: ... %d differing entries in all" % (p, bad))
            continue
        if not _kind_equal(kind, w, g):
            diffs.append("%s: got %s, expected %s" % (p, _show(g), _show(w)))


HEADER_KINDS = {"payload_length": "q", "version": "i", "encryption": "i",
                "checksum": "u", "tweak": "u"}
PARAM_JSON_KINDS = {k: V.PARAM_KINDS[k] for k in V.PARAM_JSON_KEYS}


def compare_file(ref, got):
    """Differences between a reader result and the CLI's `info --json`."""
    diffs = []
    if not isinstance(got, dict):
        return ["top level is not a JSON object"]
    for part, kinds in (("header", HEADER_KINDS), ("param", PARAM_JSON_KINDS),
                        ("raw", V.RAW_KINDS)):
        compare(ref[part], got.get(part), kinds, part, diffs)
    return diffs
