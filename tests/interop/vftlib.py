"""Second, independent reader and writer of Blinkvale `.vft` measurement files.

Used by the interop test to cross-check the C++ core: files written here must
read identically in `blinkvale-cli`, and files the CLI writes must read here.
Standard library only.

Layout summary: a 24-byte header (int64 payload length, int32 version, int32
encryption flag, int32 byte-sum checksum, int32 cipher tweak) followed by the
payload: 256-byte password block, parameter block, raw-record block, zero
padding to a multiple of 256, optionally enciphered as a whole.
"""

import random
import struct

CURRENT_VERSION = 103
OLDEST_VERSION = 101
HEADER_SIZE = 24
PASSWORD_BLOCK = 256
CTIME_MARKER = 0x8000000A
KEY_CONSTANT = 271828459
MASK64 = (1 << 64) - 1
MAX_COLORS = 50
MAX_PENS = 10

MSG_VERSION = "Newer File Version Error.\nTake new Program Version to open!"
MSG_SIZE = "File Size Error.\nFile corrupted!"
MSG_CHECKSUM = "File Check Sum Error.\nFile corrupted!"
MSG_FORMAT = "Unexpected file format."
MSG_WRONG_PASSWORD = " WRONG PASSWORD ! ! ! "
MSG_MAXCOLORS = ("Max Colors differ: %i vs. %i (saved) or\n"
                 "Max Pens differ: %i vs %i (save)\nTaking new values!")


class VftError(Exception):
    """A refusal; `message` is the text the program shows for it."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message


class PasswordError(VftError):
    """Enciphered file and no (or a wrong) password."""


# --------------------------------------------------------------------------
# ANSI code page texts (Windows-1252)

def ansi_encode(text):
    return text.encode("cp1252")


def ansi_decode(raw):
    # Five byte values have no cp1252 character; Windows maps them to the C1
    # control of the same number, so do the same rather than fail.
    try:
        return raw.decode("cp1252")
    except UnicodeDecodeError:
        return "".join(_decode_one(b) for b in raw)


def _decode_one(b):
    try:
        return bytes([b]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(b)


# --------------------------------------------------------------------------
# Field tables

# Parameter block in file order. Kinds: i int32, u int32 shown unsigned
# (colours), f float32, d float64, b one byte (bool), q int64, ('s', n) text
# field of n bytes. Names starting with '#' are structural words, not
# parameters. The third element is the first version that stores the item.
_COLOUR_SETS = []
for _k in range(1, 5):
    _COLOUR_SETS += [("ucolflash%d" % _k, "u", 103), ("ucolbackg%d" % _k, "u", 103),
                     ("iflashwidth%d" % _k, "i", 103)]

PARAM_LAYOUT = [
    ("reserved0", "i", 101), ("imeasurs", "i", 101), ("imeassav", "i", 101),
    ("reserved12", "i", 101), ("ilangge", "i", 101), ("iencrypt", "i", 101),
    ("isesspwd", "i", 101), ("nflashy", "i", 101), ("nflashx", "i", 101),
    ("nscan", "i", 101), ("njump", "i", 102), ("dyntidf", "i", 101),
    ("iseptime", "i", 101), ("ftimemax", "f", 101), ("integr", "i", 101),
    ("isense", "i", 101), ("fring", "f", 101), ("iautomode", "i", 101),
    ("idynmode", "i", 102), ("iautogrid", "i", 101), ("irepeatm", "i", 101),
    ("fasp", "f", 101), ("ffszlrg", "f", 101), ("ffszsml", "f", 101),
    ("ffsztit", "f", 101), ("colflg", "i", 101), ("circflg", "i", 101),
    ("ifntsz", "i", 101), ("ilegxpos", "i", 101), ("ilegypos", "i", 101),
    ("ucolcirc", "u", 101), ("interopt", "i", 101), ("fborder", "f", 101),
    ("fmovleft", "f", 101), ("scale", "d", 101), ("dlegposl", "d", 101),
    ("dlegposr", "d", 101), ("ilegsteps", "i", 101), ("ftextshft", "f", 101),
    ("fprtborder", "f", 101), ("blegflg", "b", 101), ("banonym", "b", 101),
    ("bcommnt", "b", 101), ("bflshprt", "b", 101), ("dreactime", "d", 101),
    ("dtgate", "d", 101), ("windisc", "d", 101), ("imaxdly", "i", 101),
    ("proc_freq", "d", 101), ("ncrcol", "i", 101), ("#maxcolors", "i", 101),
    ("#maxpens", "i", 101), ("ucolfoc", "u", 101), ("ucoldep", "u", 101),
    ("d2pifac", "d", 101), ("focsz", "f", 101), ("focdiv", "f", 101),
    ("mfsize", "i", 101), ("icynflg", "i", 101), ("irotflg", "i", 101),
    ("idirshrk", "i", 101), ("fticksz", "f", 101), ("ifoclinewidth", "i", 103),
    ("mtimcirc", "i", 101), ("lfltime", "i", 101), ("dvari", "d", 101),
    ("dvarf", "d", 101), ("dvaro", "d", 101), ("isphere", "i", 101),
    ("fdisthead", "f", 101), ("fscreen", "f", 101), ("fpixpcm", "f", 101),
    ("fshrink", "f", 101), ("crssdf", "f", 101), ("crsused", "f", 101),
    ("fbright", "f", 101), ("crsmax", "f", 101), ("crsmin", "f", 101),
    ("fcrsinc", "f", 101), ("fcrsure", "f", 101), ("icrsmax", "i", 101),
    ("icrsmin", "i", 101), ("icrsperi", "i", 101), ("fcrpera", "f", 101),
    ("fcrperb", "f", 101), ("fcrperc", "f", 101), ("dlymax", "d", 101),
    ("dlymin", "d", 101), ("fsecure", "f", 101), ("fdycrsmax", "f", 102),
    ("fdycrsmin", "f", 102), ("fdynbrmin", "f", 102), ("lfldytime", "i", 102),
    ("idynupd", "i", 102), ("fldynnorm", "f", 102), ("fdynjump", "f", 102),
    ("icolset", "i", 103),
] + _COLOUR_SETS + [
    ("reserved476", "q", 103),
    ("#reserved", None, 101),          # five counted reserved arrays, 388 bytes
    ("irespjmode", "i", 101), ("infovers", "i", 101),
    ("ipaddr", ("s", 20), 101), ("ipaddrlen", "i", 101),
    ("ipsavedaddr", ("s", 20), 101), ("usernow", ("s", 256), 101),
    ("usersave", ("s", 256), 101), ("idnumbr", "q", 101),
    ("blnkvers", ("s", 40), 101), ("defdirectory", ("s", 256), 101),
]

# The counted reserved arrays: (count written, bytes per item).
RESERVED_ARRAYS = [(5, 8), (5, 4), (3, 4), (5, 8), (256, 1)]

# Values that replace the items an older file does not store.
DEFAULTS_BEFORE_102 = {
    "njump": 0, "idynmode": 0, "fdycrsmax": 0.2, "fdycrsmin": 0.002,
    "fdynbrmin": 0.3, "lfldytime": 1200, "idynupd": 50, "fldynnorm": 0.0,
    "fdynjump": 0.25,
}
DEFAULTS_BEFORE_103 = {
    "ifoclinewidth": 1, "icolset": 0,
    "ucolflash1": 0xFFFFFF, "ucolbackg1": 0x000000, "iflashwidth1": 1,
    "ucolflash2": 0x00FFFF, "ucolbackg2": 0xFF0000, "iflashwidth2": 2,
    "ucolflash3": 0xFFFFFF, "ucolbackg3": 0x000000, "iflashwidth3": 1,
    "ucolflash4": 0xFFFFFF, "ucolbackg4": 0x000000, "iflashwidth4": 1,
    "reserved476": 0,
}

# Keys `blinkvale-cli info --json` prints under "param": every settings-file
# key plus the parameters that have none.
SETTINGS_KEYS = (
    "imeasurs imeassav ilangge iencrypt isesspwd nflashy nscan njump dyntidf "
    "ftimemax integr isense fring iautomode idynmode iautogrid irepeatm fasp "
    "ffszlrg ffszsml ffsztit "
    "colflg circflg ifntsz ilegxpos ilegypos ucolcirc "
    "interopt fborder fmovleft scale dlegposl dlegposr ilegsteps ftextshft "
    "fprtborder blegflg banonym bcommnt bflshprt irespjmode "
    "dreactime dtgate windisc imaxdly proc_freq "
    "ncrcol ucolfoc ucoldep d2pifac focsz focdiv mfsize icynflg irotflg "
    "idirshrk fticksz ifoclinewidth mtimcirc lfltime dvari dvarf dvaro isphere "
    "fdisthead fscreen fpixpcm fshrink crssdf fbright crsmax crsmin fcrsinc "
    "fcrsure icrsmax icrsmin icrsperi fcrpera fcrperb fcrperc dlymax dlymin "
    "fsecure fdycrsmax fdycrsmin fdynbrmin lfldytime idynupd fldynnorm fdynjump "
    "icolset ucolflash1 ucolbackg1 iflashwidth1 ucolflash2 ucolbackg2 "
    "iflashwidth2 ucolflash3 ucolbackg3 iflashwidth3 ucolflash4 ucolbackg4 "
    "iflashwidth4 "
    "usersave ipsavedaddr idnumbr blnkvers infovers defdirectory").split()
PARAM_JSON_KEYS = SETTINGS_KEYS + ["nflashx", "iseptime", "crsused", "ipaddr",
                                   "ipaddrlen", "usernow", "comment"]

PARAM_KINDS = {name: kind for name, kind, _ in PARAM_LAYOUT if not name.startswith("#")}
PARAM_KINDS["comment"] = "text"

FLASH_FIELDS = ["dtflash", "ix", "iy", "icx", "icy", "fbright", "fsize", "ihit", "drt", "fdurms"]
FLASH_KINDS = dict(zip(FLASH_FIELDS, "diiiiffidf"))
RESPONSE_FIELDS = ["dtresp", "drtresp", "islot"]
RESPONSE_KINDS = dict(zip(RESPONSE_FIELDS, "ddi"))

RAW_KINDS = {
    "qpcstart": "q", "qpcfreq": "q", "dqpcstart": "d", "dqpcfreq": "d",
    "nslots": "i", "nrespslots": "i", "nflashes": "i", "nresps": "i",
    "nscans": "i", "gridslot": "[i", "ilastflash": "i", "gridrep": "[h",
    "imaxrep": "i", "dtgate": "d", "fsepsec": "f", "ncols": "i", "nrows": "i",
    "nrtsum": "i", "promptslot": "[h", "promptrep": "[h", "flashes": "flashes",
    "responses": "responses", "rcscreen": "[i", "dsumrt": "d", "davgrt": "d",
    "noutside": "i", "nhits": "i", "nearly": "i", "nmissed": "i",
    "bpending": "i", "bunanswered": "i", "nrepeats": "i", "dreactime": "d",
    "windisc": "d", "dwindow": "d", "imaxdly": "i", "drtref": "d",
    "dpromptrt": "d", "dcentredly": "d", "irampms": "i", "irampstep": "i",
    "frampgrow": "f", "frampbright": "f", "fnormused": "f", "ffixhor": "f",
    "ffixver": "f", "tmeasured": "q",
}
RAW_JSON_KEYS = list(RAW_KINDS)

RAW_RESERVED_SIZE = 164
FIX_MIN = struct.unpack("<f", struct.pack("<f", 0.001))[0]
FIX_MAX = 100.0


def f32(x):
    """The value as the nearest IEEE single, widened back to a Python float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# --------------------------------------------------------------------------
# Cipher

def derive_key(password_bytes):
    """Generator seed from the password text (bytes, without its NUL)."""
    s = 0
    for o in range(0, len(password_bytes), 8):
        v = int.from_bytes(password_bytes[o:o + 8], "big")
        s = (s + v * (o % 3 + 1)) & MASK64
    return (s + KEY_CONSTANT) & MASK64


def _step(s, n):
    b = s & 0xFF
    return ((((b + 3) * s) & MASK64) // 3 + n + 1) & MASK64


def _block_setup(s):
    key = bytearray(256)
    for n in range(256):
        key[n] = s & 0xFF
        s = _step(s, n)
    perm = list(range(256))
    for i in range(256):
        h = s & 0xFF
        s = _step(s, i)
        perm[i], perm[h] = perm[h], perm[i]
    return s, key, perm


def encipher(buf, password_bytes, tweak):
    """Enciphered copy of `buf`; a tail shorter than one block stays as it is."""
    out = bytearray(buf)
    s = (derive_key(password_bytes) + (tweak & 0xFFFFFFFF)) & MASK64
    for start in range(0, len(out) - 255, 256):
        s, key, perm = _block_setup(s)
        t = [(out[start + j] + key[j]) & 0xFF for j in range(256)]
        out[start:start + 256] = bytes(t[perm[j]] for j in range(256))
    return bytes(out)


def decipher(buf, password_bytes, tweak):
    out = bytearray(buf)
    s = (derive_key(password_bytes) + (tweak & 0xFFFFFFFF)) & MASK64
    for start in range(0, len(out) - 255, 256):
        s, key, perm = _block_setup(s)
        t = [0] * 256
        for j in range(256):
            t[perm[j]] = out[start + j]
        out[start:start + 256] = bytes((t[j] - key[j]) & 0xFF for j in range(256))
    return bytes(out)


def password_matches(first_block_enciphered, password_bytes, tweak):
    """The read-side check: does the deciphered password block start with
    this password as a NUL-terminated text?"""
    block = decipher(first_block_enciphered[:256], password_bytes, tweak)
    stored = block[:255].split(b"\0", 1)[0]
    return stored == password_bytes[:255]


def checksum(payload):
    return sum(payload) & 0xFFFFFFFF


# --------------------------------------------------------------------------
# Archive string

def archive_string(text, wide=True):
    """`comment` in the class library's string encoding."""
    if wide:
        data = text.encode("utf-16-le", "surrogatepass")
        n = len(data) // 2
        prefix = b"\xff\xfe\xff"
    else:
        data = ansi_encode(text)
        n = len(data)
        prefix = b""
    if n < 0xFF:
        prefix += struct.pack("<B", n)
    elif n < 0xFFFE:
        prefix += b"\xff" + struct.pack("<H", n)
    else:
        prefix += b"\xff\xff\xff" + struct.pack("<I", n)
    return prefix + data


# --------------------------------------------------------------------------
# Writing

class _Out:
    def __init__(self):
        self.parts = []
        self.size = 0

    def put(self, data):
        self.parts.append(data)
        self.size += len(data)

    def pack(self, fmt, *values):
        self.put(struct.pack("<" + fmt, *values))

    def bytes(self):
        return b"".join(self.parts)


def _put_scalar(out, kind, value, name):
    if kind == "i":
        out.pack("i", value)
    elif kind == "u":
        out.pack("I", value & 0xFFFFFFFF)
    elif kind == "f":
        out.pack("f", value)
    elif kind == "d":
        out.pack("d", value)
    elif kind == "q":
        out.pack("q", value)
    elif kind == "b":
        # A test writer: any byte value, so that the "non-zero reads 1" rule
        # can be exercised; the program itself writes 0 or 1.
        out.pack("B", value)
    else:
        raise ValueError("bad kind for %s" % name)


def _text_field(text, size, rng):
    data = text if isinstance(text, bytes) else ansi_encode(text)
    if len(data) > size:
        raise ValueError("text longer than its %d-byte field: %r" % (size, text))
    if len(data) == size:
        return data                        # a full field has no NUL
    tail = bytes(rng.randrange(256) for _ in range(size - len(data) - 1))
    return data + b"\0" + tail


def param_block(param, version=CURRENT_VERSION, rng=None, wide_comment=True,
                maxcolors=MAX_COLORS, maxpens=MAX_PENS, counts=None, layout=None):
    """Bytes of the parameter block in the layout of `version`.

    `layout`, if a dict, receives the offset of every item written."""
    rng = rng or random.Random(0)
    counts = counts or [c for c, _ in RESERVED_ARRAYS]
    out = _Out()
    for name, kind, since in PARAM_LAYOUT:
        if version < since:
            continue
        if layout is not None:
            layout[name] = out.size
        if name == "#maxcolors":
            out.pack("i", maxcolors)
        elif name == "#maxpens":
            out.pack("i", maxpens)
        elif name == "#reserved":
            # `counts` may lie (a test of the reader); the item sizes do not.
            for count, (n, size) in zip(counts, RESERVED_ARRAYS):
                out.pack("i", count)
                out.put(bytes(rng.randrange(256) for _ in range(n * size)))
        elif isinstance(kind, tuple):
            out.put(_text_field(param.get(name, ""), kind[1], rng))
        elif name.startswith("reserved"):
            _put_scalar(out, kind, param.get(name, 0), name)
        else:
            _put_scalar(out, kind, param[name], name)
    if layout is not None:
        layout["comment"] = out.size
    out.put(archive_string(param.get("comment", ""), wide_comment))
    return out.bytes()


def ctime_bytes(seconds, form="marker"):
    if form == "marker":
        return struct.pack("<Iq", CTIME_MARKER, seconds)
    if form == "bare":
        word = seconds & 0xFFFFFFFF
        if not -2**31 <= seconds < 2**31 or word == CTIME_MARKER:
            raise ValueError("time %d has no bare 32-bit form" % seconds)
        return struct.pack("<i", seconds)
    raise ValueError(form)


def raw_block(raw, version=CURRENT_VERSION, rng=None, ctime_form="marker", layout=None):
    """Bytes of the raw-record block in the layout of `version`.

    `nslots` and `nrespslots` are written as given, so a caller may make them
    disagree with the arrays on purpose; by default they must agree."""
    rng = rng or random.Random(0)
    n = raw["nslots"]
    m = raw["nrespslots"]
    out = _Out()
    mark = (lambda key: layout.__setitem__(key, out.size)) if layout is not None else (lambda key: None)
    out.pack("qqdd", raw["qpcstart"], raw["qpcfreq"], raw["dqpcstart"], raw["dqpcfreq"])
    mark("nslots")
    out.pack("iiiii", n, m, raw["nflashes"], raw["nresps"], raw["nscans"])
    mark("gridslot")
    out.pack("%di" % len(raw["gridslot"]), *raw["gridslot"])
    out.pack("i", raw["ilastflash"])
    out.pack("%dh" % len(raw["gridrep"]), *raw["gridrep"])
    out.pack("idf", raw["imaxrep"], raw["dtgate"], raw["fsepsec"])
    if version >= 102:
        out.pack("iii", raw["ncols"], raw["nrows"], raw["nrtsum"])
        out.pack("%dh" % len(raw["promptslot"]), *raw["promptslot"])
        out.pack("%dh" % len(raw["promptrep"]), *raw["promptrep"])
    mark("flashes")
    rec = struct.Struct("<d6iffidf" if version >= 102 else "<d6iffid")
    for fl in raw["flashes"]:
        values = [fl["dtflash"], fl["ix"], fl["iy"], fl["icx"], fl["icy"], 0, 0,
                  fl["fbright"], fl["fsize"], fl["ihit"], fl["drt"]]
        if version >= 102:
            values.append(fl["fdurms"])
        out.put(rec.pack(*values))
    mark("responses")
    resp = struct.Struct("<ddi")
    for r in raw["responses"]:
        out.put(resp.pack(r["dtresp"], r["drtresp"], r["islot"]))
    mark("rcscreen")
    out.pack("4i", *raw["rcscreen"])
    out.pack("dd", raw["dsumrt"], raw["davgrt"])
    out.pack("7i", raw["noutside"], raw["nhits"], raw["nearly"], raw["nmissed"],
             raw["bpending"], raw["bunanswered"], raw["nrepeats"])
    out.pack("dddi", raw["dreactime"], raw["windisc"], raw["dwindow"], raw["imaxdly"])
    if version >= 102:
        out.pack("dddiifff", raw["drtref"], raw["dpromptrt"], raw["dcentredly"],
                 raw["irampms"], raw["irampstep"], raw["frampgrow"],
                 raw["frampbright"], raw["fnormused"])
    out.pack("ff", raw["ffixhor"], raw["ffixver"])
    mark("reserved")
    out.put(bytes(rng.randrange(256) for _ in range(RAW_RESERVED_SIZE)))
    mark("tmeasured")
    out.put(ctime_bytes(raw["tmeasured"], ctime_form))
    mark("end")
    return out.bytes()


def password_block(password, encrypted, rng):
    if encrypted:
        pw = ansi_encode(password) if isinstance(password, str) else password
        if not pw or b"\0" in pw or len(pw) > 255:
            raise ValueError("password must be 1..255 ANSI characters without NUL")
        return pw + b"\0" + bytes(rng.randrange(256) for _ in range(255 - len(pw)))
    return bytes(rng.randrange(256) for _ in range(PASSWORD_BLOCK))


def assemble(payload, version=CURRENT_VERSION, encrypted=False, password=None,
             tweak=0, enc_flag=None):
    """Pad, encipher, sum and put the header in front of a plain payload."""
    payload = payload + bytes(-len(payload) % 256)
    if encrypted:
        pw = ansi_encode(password) if isinstance(password, str) else password
        payload = encipher(payload, pw, tweak)
    flag = (1 if encrypted else 0) if enc_flag is None else enc_flag
    header = struct.pack("<qiiIi", len(payload), version, flag, checksum(payload),
                         struct.unpack("<i", struct.pack("<I", tweak & 0xFFFFFFFF))[0])
    return header + payload


def write_vft(param, raw, version=CURRENT_VERSION, encrypted=False, password=None,
              seed=1, wide_comment=True, ctime_form="marker", maxcolors=MAX_COLORS,
              maxpens=MAX_PENS, counts=None, enc_flag=None, layout=None):
    """Complete file bytes. Random fills and the tweak come from `seed`."""
    rng = random.Random(seed)
    tweak = int.from_bytes(bytes(rng.randrange(256) for _ in range(4)), "big")
    pblock = password_block(password, encrypted, rng)
    playout = {} if layout is not None else None
    par = param_block(param, version, rng, wide_comment, maxcolors, maxpens, counts, playout)
    rlayout = {} if layout is not None else None
    rb = raw_block(raw, version, rng, ctime_form, rlayout)
    if layout is not None:
        layout["param_start"] = PASSWORD_BLOCK
        layout["raw_start"] = PASSWORD_BLOCK + len(par)
        layout["param"] = playout
        layout["raw"] = rlayout
        layout["tweak"] = tweak
    return assemble(pblock + par + rb, version, encrypted, password, tweak, enc_flag)


# --------------------------------------------------------------------------
# Reading

class _In:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def need(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise VftError(MSG_FORMAT)

    def take(self, count):
        self.need(count)
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def unpack(self, fmt):
        st = struct.Struct("<" + fmt)
        self.need(st.size)
        values = st.unpack_from(self.data, self.pos)
        self.pos += st.size
        return values

    def one(self, fmt):
        return self.unpack(fmt)[0]

    def array(self, code, count, itemsize):
        # The stored count is checked against the bytes present before
        # anything is allocated: a hostile count must not exhaust memory.
        if count < 0:
            raise VftError(MSG_FORMAT)
        self.need(count * itemsize)
        return list(self.unpack("%d%s" % (count, code)))


def read_archive_string(inp):
    """Either form of the class library's string: wide with the FF FFFE
    marker, or narrow in the ANSI code page."""
    wide = False
    n = inp.one("B")
    if n == 0xFF:
        n = inp.one("H")
        if n == 0xFFFE:
            wide = True
            n = inp.one("B")
            if n == 0xFF:
                n = inp.one("H")
                if n == 0xFFFF:
                    n = inp.one("I")
        elif n == 0xFFFF:
            n = inp.one("I")
    if wide:
        return inp.take(2 * n).decode("utf-16-le", "surrogatepass")
    return ansi_decode(inp.take(n))


def _text(raw):
    return ansi_decode(raw.split(b"\0", 1)[0])


def read_param_block(inp, version, warnings):
    param = {}
    for name, kind, since in PARAM_LAYOUT:
        if version < since:
            continue
        if name == "#maxcolors":
            maxcolors = inp.one("i")
        elif name == "#maxpens":
            maxpens = inp.one("i")
            if maxcolors != MAX_COLORS or maxpens != MAX_PENS:
                warnings.append(MSG_MAXCOLORS % (maxcolors, MAX_COLORS, MAX_PENS, maxpens))
        elif name == "#reserved":
            # The counts are not trusted: the item sizes are fixed.
            for n, size in RESERVED_ARRAYS:
                inp.one("i")
                inp.take(n * size)
        elif isinstance(kind, tuple):
            param[name] = _text(inp.take(kind[1]))
        elif kind == "u":
            param[name] = inp.one("I")
        elif kind == "b":
            param[name] = 1 if inp.one("B") else 0
        else:
            param[name] = inp.one(kind)
    if version < 102:
        param.update({k: (f32(v) if PARAM_KINDS[k] == "f" else v)
                      for k, v in DEFAULTS_BEFORE_102.items()})
    if version < 103:
        param.update(DEFAULTS_BEFORE_103)
    elif param["icolset"] > 4:
        param["icolset"] = 4
    param["comment"] = read_archive_string(inp)
    if param["idynmode"] == 0:
        param["irespjmode"] = 1
    if param["irespjmode"] != 1:
        param["irespjmode"] = 0
    return param


def read_raw_block(inp, version):
    raw = {}
    raw["qpcstart"], raw["qpcfreq"], raw["dqpcstart"], raw["dqpcfreq"] = inp.unpack("qqdd")
    n, m, raw["nflashes"], raw["nresps"], raw["nscans"] = inp.unpack("iiiii")
    raw["nslots"], raw["nrespslots"] = n, m
    if n < 0 or m < 0:
        raise VftError(MSG_FORMAT)
    raw["gridslot"] = inp.array("i", n, 4)
    raw["ilastflash"] = inp.one("i")
    raw["gridrep"] = inp.array("h", n, 2)
    raw["imaxrep"], raw["dtgate"], raw["fsepsec"] = inp.unpack("idf")
    if version >= 102:
        raw["ncols"], raw["nrows"], raw["nrtsum"] = inp.unpack("iii")
        raw["promptslot"] = inp.array("h", n, 2)
        raw["promptrep"] = inp.array("h", n, 2)
    else:
        raw["ncols"] = raw["nrows"] = 0
        raw["nrtsum"] = n
        # identity in the stored int16 width
        raw["promptslot"] = [((j + 0x8000) & 0xFFFF) - 0x8000 for j in range(n)]
        raw["promptrep"] = [0] * n
    rec = struct.Struct("<d6iffidf" if version >= 102 else "<d6iffid")
    inp.need(n * rec.size)
    flashes = []
    for v in rec.iter_unpack(inp.data[inp.pos:inp.pos + n * rec.size]):
        flashes.append({"dtflash": v[0], "ix": v[1], "iy": v[2], "icx": v[3], "icy": v[4],
                        "fbright": v[7], "fsize": v[8], "ihit": v[9], "drt": v[10],
                        "fdurms": v[11] if version >= 102 else 0.0})
    inp.pos += n * rec.size
    raw["flashes"] = flashes
    resp = struct.Struct("<ddi")
    inp.need(m * resp.size)
    raw["responses"] = [{"dtresp": a, "drtresp": b, "islot": c}
                        for a, b, c in resp.iter_unpack(inp.data[inp.pos:inp.pos + m * resp.size])]
    inp.pos += m * resp.size
    raw["rcscreen"] = list(inp.unpack("4i"))
    raw["dsumrt"], raw["davgrt"] = inp.unpack("dd")
    (raw["noutside"], raw["nhits"], raw["nearly"], raw["nmissed"], raw["bpending"],
     raw["bunanswered"], raw["nrepeats"]) = inp.unpack("7i")
    raw["dreactime"], raw["windisc"], raw["dwindow"], raw["imaxdly"] = inp.unpack("dddi")
    if version >= 102:
        (raw["drtref"], raw["dpromptrt"], raw["dcentredly"], raw["irampms"],
         raw["irampstep"], raw["frampgrow"], raw["frampbright"],
         raw["fnormused"]) = inp.unpack("dddiifff")
    else:
        raw["drtref"] = raw["davgrt"]
        raw["dpromptrt"] = raw["dcentredly"] = 0.0
        raw["irampms"] = raw["irampstep"] = 0
        raw["frampgrow"] = raw["frampbright"] = raw["fnormused"] = 0.0
    hor, ver = inp.unpack("ff")
    raw["ffixhor"], raw["ffixver"] = _clamp_fix(hor), _clamp_fix(ver)
    inp.take(RAW_RESERVED_SIZE)
    word = inp.one("I")
    if word == CTIME_MARKER:
        raw["tmeasured"] = inp.one("q")
    else:
        raw["tmeasured"] = struct.unpack("<i", struct.pack("<I", word))[0]
    if not counts_fit(raw):
        raise VftError(MSG_FORMAT)
    return raw


def counts_fit(raw):
    """The run's counts fit the record: none negative, flashes and responses within their
    slots, hits and late answers within the responses, repeats within imaxrep per flash,
    answered and missed flashes within the presentations."""
    names = ("nflashes", "nresps", "nhits", "noutside", "nearly", "nmissed", "nrepeats")
    if any(raw[k] < 0 for k in names):
        return False
    return (raw["nflashes"] <= raw["nslots"] and raw["nresps"] <= raw["nrespslots"]
            and raw["nhits"] + raw["noutside"] <= raw["nresps"]
            and raw["nrepeats"] <= raw["nflashes"] * max(raw["imaxrep"], 0)
            and raw["nresps"] + raw["nmissed"] <= raw["nflashes"] + raw["nrepeats"])


def _clamp_fix(v):
    if v <= 0.001:
        return FIX_MIN
    if v >= 100:
        return FIX_MAX
    return v


def read_header(data):
    if len(data) < HEADER_SIZE:
        raise VftError(MSG_FORMAT)
    length, version, enc, csum, tweak = struct.unpack_from("<qiiIi", data, 0)
    return {"payload_length": length, "version": version, "encryption": enc,
            "checksum": csum, "tweak": tweak & 0xFFFFFFFF}


def read_vft(data, password=None):
    """Parse file bytes. Returns a dict with header, param, raw, warnings and
    the (deciphered) password block; raises VftError with the program's text."""
    header = read_header(data)
    version, enc = header["version"], header["encryption"]
    if version > CURRENT_VERSION or version < OLDEST_VERSION or version > 1000 \
            or enc < 0 or enc > 100:
        raise VftError(MSG_VERSION)
    if header["payload_length"] + HEADER_SIZE != len(data):
        raise VftError(MSG_SIZE)
    payload = data[HEADER_SIZE:]
    if checksum(payload) != header["checksum"]:
        raise VftError(MSG_CHECKSUM)
    if enc == 1:
        if password is None or password == "" or password == b"":
            raise PasswordError("password required")
        pw = ansi_encode(password) if isinstance(password, str) else password
        if len(payload) < PASSWORD_BLOCK:
            raise VftError(MSG_FORMAT)
        if not password_matches(payload[:PASSWORD_BLOCK], pw, header["tweak"]):
            raise PasswordError(MSG_WRONG_PASSWORD)
        payload = decipher(payload, pw, header["tweak"])
    inp = _In(payload)
    pblock = inp.take(PASSWORD_BLOCK)
    warnings = []
    param = read_param_block(inp, version, warnings)
    raw = read_raw_block(inp, version)
    return {"header": header, "param": param, "raw": raw, "warnings": warnings,
            "password_block": pblock, "end_of_data": inp.pos}
