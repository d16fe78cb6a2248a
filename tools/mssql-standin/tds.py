"""TDS 7.4 wire format: packets, TLS inside PRELOGIN, LOGIN7, RPC parameters, result tokens."""

import datetime
import decimal
import ssl
import struct

# Packet types
PKT_BATCH, PKT_RPC, PKT_REPLY, PKT_ATTENTION, PKT_LOGIN7, PKT_TM, PKT_PRELOGIN = 1, 3, 4, 6, 16, 14, 18
STATUS_EOM, STATUS_RESETCONN, STATUS_RESETCONN_SKIPTRAN = 0x01, 0x08, 0x10

# PRELOGIN encryption values
ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP, ENCRYPT_REQ = 0, 1, 2, 3

# DONE status bits
DONE_FINAL, DONE_MORE, DONE_ERROR, DONE_INXACT, DONE_COUNT, DONE_ATTN, DONE_SRVERROR = 0, 1, 2, 4, 0x10, 0x20, 0x100

SERVER_VERSION = (15, 0, 2000)  # SQL Server 2019 RTM
SERVER_NAME = "STANDIN"

# Collation bytes: LCID, flags (CI, KI, WI), version, sort id.
COLLATIONS = {
    "SQL_Latin1_General_CP1_CI_AS": (bytes([0x09, 0x04, 0xD0, 0x00, 0x34]), "cp1252"),
    "Turkish_CI_AS": (bytes([0x1F, 0x04, 0xD0, 0x00, 0x00]), "cp1254"),
}
# Code pages of collations a client may send with a VARCHAR parameter.
SORTID_CODEPAGE = {0x34: "cp1252", 0x33: "cp1252", 0x36: "cp1252", 0x1E: "cp437"}
LCID_CODEPAGE = {0x409: "cp1252", 0x41F: "cp1254", 0x809: "cp1252", 0x419: "cp1251", 0x407: "cp1252"}


class ConnectionClosed(Exception):
    pass


class ProtocolError(Exception):
    pass


class Transport:
    """A socket, optionally with TLS records inside or outside TDS packets."""

    def __init__(self, sock):
        self.sock = sock
        self.tls = None  # ssl.SSLObject once the whole stream is encrypted
        self.incoming = self.outgoing = None
        self.plain_buffer = b""

    def _recv_raw(self, n=65536):
        data = self.sock.recv(n)
        if not data:
            raise ConnectionClosed()
        return data

    def recv_exact(self, n):
        while len(self.plain_buffer) < n:
            if self.tls is None:
                self.plain_buffer += self._recv_raw(max(n - len(self.plain_buffer), 4096))
            else:
                self.plain_buffer += self._tls_read()
        data, self.plain_buffer = self.plain_buffer[:n], self.plain_buffer[n:]
        return data

    def _tls_read(self):
        while True:
            try:
                return self.tls.read(65536)
            except ssl.SSLWantReadError:
                self.incoming.write(self._recv_raw())

    def send(self, data):
        if self.tls is None:
            self.sock.sendall(data)
        else:
            self.tls.write(data)
            self.sock.sendall(self.outgoing.read())

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class PacketIO:
    """Reads whole TDS messages and writes them in packets of the negotiated size."""

    def __init__(self, transport):
        self.t = transport
        self.packet_size = 4096

    def read_packet(self):
        header = self.t.recv_exact(8)
        ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
        if length < 8:
            raise ProtocolError("bad packet length")
        return ptype, status, self.t.recv_exact(length - 8)

    def read_message(self):
        ptype, status, data = self.read_packet()
        parts, first_status = [data], status
        while not status & STATUS_EOM:
            t2, status, data = self.read_packet()
            if t2 == PKT_ATTENTION:  # an attention ends the message being sent
                return PKT_ATTENTION, status, b""
            parts.append(data)
        return ptype, first_status, b"".join(parts)

    def packets(self, ptype, payload, last=True, spid=0):
        size = self.packet_size - 8
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
        out = []
        for i, chunk in enumerate(chunks):
            status = STATUS_EOM if (last and i == len(chunks) - 1) else 0
            out.append(struct.pack(">BBHHBB", ptype, status, len(chunk) + 8, spid, (i + 1) % 256, 0) + chunk)
        return b"".join(out)

    def send_message(self, ptype, payload, spid=0):
        self.t.send(self.packets(ptype, payload, True, spid))


# ---------------------------------------------------------------- PRELOGIN and TLS

def parse_prelogin(data):
    options, i = {}, 0
    while i < len(data) and data[i] != 0xFF:
        token, off, length = data[i], *struct.unpack(">HH", data[i + 1:i + 5])
        options[token] = data[off:off + length]
        i += 5
    return options


def build_prelogin(encryption):
    major, minor, build = SERVER_VERSION
    items = [
        (0, struct.pack(">BBHH", major, minor, build, 0)),
        (1, bytes([encryption])),
        (2, b"\x00"),
        (3, b""),
        (4, b"\x00"),
    ]
    header_len = 5 * len(items) + 1
    header, body = b"", b""
    for token, value in items:
        header += struct.pack(">BHH", token, header_len + len(body), len(value))
        body += value
    return header + b"\xff" + body


def choose_encryption(mode, client):
    """Server answer and effective result per the PRELOGIN encryption table.

    Returns (answer, result) with result one of "none", "login", "all", "close".
    """
    if mode == "off":  # a server without a certificate for full encryption
        answer = {ENCRYPT_OFF: ENCRYPT_OFF, ENCRYPT_ON: ENCRYPT_NOT_SUP,
                  ENCRYPT_NOT_SUP: ENCRYPT_NOT_SUP, ENCRYPT_REQ: ENCRYPT_NOT_SUP}.get(client, ENCRYPT_NOT_SUP)
    elif mode == "on":
        answer = ENCRYPT_NOT_SUP if client == ENCRYPT_NOT_SUP else ENCRYPT_ON
    else:
        answer = ENCRYPT_REQ
    if answer == ENCRYPT_NOT_SUP:
        result = "close" if client in (ENCRYPT_ON, ENCRYPT_REQ) else "none"
    elif client == ENCRYPT_NOT_SUP:
        result = "close" if answer == ENCRYPT_REQ else "none"
    elif answer == ENCRYPT_OFF and client == ENCRYPT_OFF:
        result = "login"
    else:
        result = "all"
    return answer, result


def tls_handshake(pio, context):
    """Runs the TLS handshake carried in PRELOGIN packets; returns the SSLObject and its BIOs."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        ptype, _status, data = pio.read_message()
        if ptype != PKT_PRELOGIN:
            raise ProtocolError("expected TLS handshake in PRELOGIN packets")
        incoming.write(data)
        try:
            tls.do_handshake()
            done = True
        except ssl.SSLWantReadError:
            done = False
        pending = outgoing.read()
        if pending:
            pio.send_message(PKT_PRELOGIN, pending)
        if done:
            return tls, incoming, outgoing


# ---------------------------------------------------------------- LOGIN7

def _ucs2(data, off, nchars):
    return data[off:off + 2 * nchars].decode("utf-16-le")


def decode_password(raw):
    out = bytearray()
    for b in raw:
        b ^= 0xA5
        out.append(((b & 0x0F) << 4) | (b >> 4))
    return out.decode("utf-16-le")


def parse_login7(data):
    (length, tds_version, packet_size, _prog, pid, _conn, flags1, flags2, type_flags, flags3,
     _tz, lcid) = struct.unpack("<IIIIIIBBBBiI", data[:36])
    fields = struct.unpack("<" + "HH" * 9, data[36:72])
    names = ["host", "user", "password", "app", "server", "extension", "library", "language", "database"]
    login = {"tds_version": tds_version, "packet_size": packet_size, "pid": pid, "lcid": lcid,
             "flags2": flags2, "flags3": flags3}
    for idx, name in enumerate(names):
        off, n = fields[2 * idx], fields[2 * idx + 1]
        if name == "password":
            login[name] = decode_password(data[off:off + 2 * n])
        elif name == "extension":
            continue
        else:
            login[name] = _ucs2(data, off, n)
    return login


# ---------------------------------------------------------------- reading requests

class Reader:
    def __init__(self, data, pos=0):
        self.d, self.p = data, pos

    def take(self, n):
        if self.p + n > len(self.d):
            raise ProtocolError("truncated message")
        v = self.d[self.p:self.p + n]
        self.p += n
        return v

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def b_varchar(self):
        return self.take(2 * self.u8()).decode("utf-16-le")

    def us_varchar(self):
        return self.take(2 * self.u16()).decode("utf-16-le")

    def at_end(self):
        return self.p >= len(self.d)


def read_all_headers(r):
    """Returns the transaction descriptor from ALL_HEADERS (or None)."""
    start = r.p
    total = r.u32()
    descriptor = None
    while r.p < start + total:
        hstart = r.p
        hlen, htype = r.u32(), r.u16()
        if htype == 2:
            descriptor = r.take(8)
        r.p = hstart + hlen
    return descriptor


def codepage_of(collation):
    lcid = collation[0] | (collation[1] << 8) | ((collation[2] & 0x0F) << 16)
    sortid = collation[4]
    if sortid:
        return SORTID_CODEPAGE.get(sortid, "cp1252")
    return LCID_CODEPAGE.get(lcid, "cp1252")


FIXED_TYPES = {  # type: (size, declared name, kind)
    0x30: (1, "tinyint", "int"), 0x32: (1, "bit", "bit"), 0x34: (2, "smallint", "int"),
    0x38: (4, "int", "int"), 0x7F: (8, "bigint", "int"), 0x3B: (4, "real", "float"),
    0x3E: (8, "float", "float"), 0x3D: (8, "datetime", "datetime"), 0x3A: (4, "smalldatetime", "smalldatetime"),
    0x3C: (8, "money", "money"), 0x7A: (4, "smallmoney", "money"), 0x1F: (0, "int", "null"),
}
INTN_NAMES = {1: "tinyint", 2: "smallint", 4: "int", 8: "bigint"}


def read_type_info(r):
    t = r.u8()
    info = {"type": t}
    if t in FIXED_TYPES:
        info["size"], info["name"], info["kind"] = FIXED_TYPES[t]
        info["fixed"] = True
    elif t in (0x26, 0x68, 0x6D, 0x6F, 0x6E, 0x24):
        info["size"] = r.u8()
        info["kind"] = {0x26: "int", 0x68: "bit", 0x6D: "float", 0x6F: "datetime", 0x6E: "money", 0x24: "guid"}[t]
        info["name"] = {0x26: INTN_NAMES.get(info["size"], "int"), 0x68: "bit",
                        0x6D: "float" if info["size"] == 8 else "real",
                        0x6F: "datetime" if info["size"] == 8 else "smalldatetime",
                        0x6E: "money", 0x24: "uniqueidentifier"}[t]
    elif t in (0x6A, 0x6C, 0x37, 0x3F):
        info["size"], info["precision"], info["scale"] = r.u8(), r.u8(), r.u8()
        info["kind"], info["name"] = "decimal", "decimal(%d,%d)" % (info["precision"], info["scale"])
    elif t == 0x28:
        info["kind"], info["name"] = "date", "date"
    elif t in (0x29, 0x2A, 0x2B):
        info["scale"] = r.u8()
        info["kind"] = {0x29: "time", 0x2A: "datetime2", 0x2B: "datetimeoffset"}[t]
        info["name"] = "%s(%d)" % (info["kind"], info["scale"])
    elif t in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        info["size"] = r.u16()
        if t in (0xA7, 0xAF, 0xE7, 0xEF):
            info["collation"] = r.take(5)
        unicode_ = t in (0xE7, 0xEF)
        base = {0xA7: "varchar", 0xAF: "char", 0xE7: "nvarchar", 0xEF: "nchar", 0xA5: "varbinary", 0xAD: "binary"}[t]
        info["kind"] = "nstring" if unicode_ else ("string" if t in (0xA7, 0xAF) else "binary")
        if info["size"] == 0xFFFF:
            info["plp"], info["name"] = True, base + "(max)"
        else:
            info["name"] = "%s(%d)" % (base, info["size"] // 2 if unicode_ else info["size"])
    elif t in (0x23, 0x63, 0x22):
        info["size"] = r.u32()
        if t != 0x22:
            info["collation"] = r.take(5)
        info["kind"] = {0x23: "string", 0x63: "nstring", 0x22: "binary"}[t]
        info["name"] = {0x23: "text", 0x63: "ntext", 0x22: "image"}[t]
        info["long"] = True
    else:
        raise ProtocolError("unsupported parameter type 0x%02x" % t)
    return info


def _read_plp(r):
    total = r.u64()
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    parts = []
    while True:
        n = r.u32()
        if n == 0:
            break
        parts.append(r.take(n))
    return b"".join(parts)


DAY0 = datetime.date(1900, 1, 1)


def datetime_from_parts(days, ticks):
    base = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days)
    ms = round(ticks * 10 / 3)
    return base + datetime.timedelta(milliseconds=ms)


def _time_from(raw, scale):
    units = int.from_bytes(raw, "little")
    micro = units * 10 ** 6 // 10 ** scale
    return datetime.timedelta(microseconds=micro)


def read_value(r, info):
    """Decodes a parameter value as a Python value (datetimes as datetime objects)."""
    t, kind = info["type"], info["kind"]
    if info.get("fixed"):
        if kind == "null":
            return None
        raw = r.take(info["size"])
        return _decode_fixed(kind, raw)
    if info.get("plp"):
        raw = _read_plp(r)
    elif info.get("long"):
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
        if raw is not None and t != 0x22 and len(raw) == 0:
            raw = b""
    elif t in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        n = r.u16()
        raw = None if n == 0xFFFF else r.take(n)
    else:
        n = r.u8()
        raw = None if n == 0 else r.take(n)
    if raw is None:
        return None
    if kind == "nstring":
        return raw.decode("utf-16-le")
    if kind == "string":
        return raw.decode(codepage_of(info["collation"]), errors="replace")
    if kind == "binary":
        return bytes(raw)
    if kind == "decimal":
        v = int.from_bytes(raw[1:], "little")
        return decimal.Decimal(v if raw[0] else -v).scaleb(-info["scale"])
    if kind == "date":
        return datetime.datetime(1, 1, 1) + datetime.timedelta(days=int.from_bytes(raw, "little"))
    if kind == "time":
        return datetime.datetime(1900, 1, 1) + _time_from(raw, info["scale"])
    if kind in ("datetime2", "datetimeoffset"):
        n = {0: 3, 1: 3, 2: 3, 3: 4, 4: 4, 5: 5, 6: 5, 7: 5}[info["scale"]]
        tm = _time_from(raw[:n], info["scale"])
        days = int.from_bytes(raw[n:n + 3], "little")
        return datetime.datetime(1, 1, 1) + datetime.timedelta(days=days) + tm
    if kind == "guid":
        return str(__import__("uuid").UUID(bytes_le=bytes(raw))).upper()
    return _decode_fixed(kind if kind != "datetime" or len(raw) == 8 else "smalldatetime", raw)


def _decode_fixed(kind, raw):
    n = len(raw)
    if kind in ("int", "bit"):
        return int.from_bytes(raw, "little", signed=n > 1)
    if kind == "float":
        return struct.unpack("<d" if n == 8 else "<f", raw)[0]
    if kind == "datetime":
        days, ticks = struct.unpack("<iI", raw)
        return datetime_from_parts(days, ticks)
    if kind == "smalldatetime":
        days, mins = struct.unpack("<HH", raw)
        return datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=mins)
    if kind == "money":
        if n == 8:
            hi, lo = struct.unpack("<iI", raw)
            v = (hi << 32) | lo
        else:
            v = struct.unpack("<i", raw)[0]
        return decimal.Decimal(v).scaleb(-4)
    raise ProtocolError("cannot decode " + kind)


def parse_rpc(data):
    """Returns (descriptor, [calls]); each call is {"proc", "procid", "flags", "params"}."""
    r = Reader(data)
    descriptor = read_all_headers(r)
    calls = []
    while not r.at_end():
        n = r.u16()
        if n == 0xFFFF:
            procid, proc = r.u16(), None
        else:
            procid, proc = None, r.take(2 * n).decode("utf-16-le")
        flags = r.u16()
        params = []
        while not r.at_end() and r.d[r.p] not in (0x80, 0xFF, 0xFE):
            name = r.b_varchar()
            status = r.u8()
            info = read_type_info(r)
            value = read_value(r, info)
            params.append({"name": name, "output": bool(status & 1), "info": info,
                           "type": info["name"], "value": value})
        calls.append({"proc": proc, "procid": procid, "flags": flags, "params": params})
        if not r.at_end():
            r.u8()
    return descriptor, calls


def parse_batch(data):
    r = Reader(data)
    descriptor = read_all_headers(r)
    return descriptor, data[r.p:].decode("utf-16-le", errors="replace")


def parse_tm(data):
    r = Reader(data)
    descriptor = read_all_headers(r)
    req = r.u16()
    out = {"request": req, "descriptor": descriptor, "name": "", "begin_new": False}
    if req == 5:
        if not r.at_end():
            out["isolation"] = r.u8()
        if not r.at_end():
            out["name"] = r.b_varchar()
    elif req in (7, 8, 9):
        if not r.at_end():
            out["name"] = r.b_varchar()
        if not r.at_end() and req != 9:
            flags = r.u8()
            out["begin_new"] = bool(flags & 1)
            if out["begin_new"] and not r.at_end():
                r.u8()
                if not r.at_end():
                    r.b_varchar()
    return out


# ---------------------------------------------------------------- building responses

def b_varchar(s):
    e = s.encode("utf-16-le")
    return bytes([len(e) // 2]) + e


def us_varchar(s):
    e = s.encode("utf-16-le")
    return struct.pack("<H", len(e) // 2) + e


def token_message(number, state, severity, text, info=False, proc="", line=1):
    body = (struct.pack("<iBB", number, state, severity) + us_varchar(text) + b_varchar(SERVER_NAME)
            + b_varchar(proc) + struct.pack("<i", line))
    return bytes([0xAB if info else 0xAA]) + struct.pack("<H", len(body)) + body


def token_loginack():
    major, minor, build = SERVER_VERSION
    body = b"\x01" + bytes([0x74, 0x00, 0x00, 0x04]) + b_varchar("Microsoft SQL Server") + bytes(
        [major, minor, build >> 8, build & 0xFF])
    return b"\xad" + struct.pack("<H", len(body)) + body


def token_envchange(kind, new, old):
    def enc(v):
        if isinstance(v, bytes):
            return bytes([len(v)]) + v
        return b_varchar(v)
    body = bytes([kind]) + enc(new) + enc(old)
    return b"\xe3" + struct.pack("<H", len(body)) + body


def token_done(status=0, count=None, token=0xFD, curcmd=0xC1):
    if count is not None:
        status |= DONE_COUNT
    return bytes([token]) + struct.pack("<HHQ", status, curcmd, count or 0)


def token_returnstatus(value):
    return b"\x79" + struct.pack("<i", value)


# ---- column types out

class Col:
    """An output column: TDS type chosen from the declared or observed SQL type."""

    def __init__(self, name, kind, size=0, precision=0, scale=0, collation=b""):
        self.name, self.kind, self.size = name, kind, size
        self.precision, self.scale, self.collation = precision, scale, collation

    def type_info(self):
        k = self.kind
        if k == "int":
            return bytes([0x26, self.size])
        if k == "bit":
            return b"\x68\x01"
        if k == "float":
            return b"\x6d\x08"
        if k == "datetime":
            return b"\x6f\x08"
        if k == "decimal":
            return bytes([0x6A, 17, self.precision, self.scale])
        if k == "nstring":
            return b"\xe7" + struct.pack("<H", 0xFFFF if self.size < 0 else self.size * 2) + self.collation
        if k == "binary":
            return b"\xa5" + struct.pack("<H", 0xFFFF if self.size < 0 else self.size)
        if k == "ntext":
            # [MS-TDS] 2.2.5.4.3: LONGLEN, collation, then the table name in parts.
            return b"\x63" + struct.pack("<I", 0x7FFFFFFE) + self.collation + b"\x01" + us_varchar("dbo")
        raise ValueError(k)

    def encode(self, v):
        k = self.kind
        if k in ("int", "bit", "float", "datetime", "decimal") and v is None:
            return b"\x00"
        if k == "int":
            return bytes([self.size]) + int(v).to_bytes(self.size, "little", signed=True)
        if k == "bit":
            return b"\x01" + (b"\x01" if v else b"\x00")
        if k == "float":
            return b"\x08" + struct.pack("<d", float(v))
        if k == "datetime":
            if isinstance(v, str):
                v = datetime.datetime.strptime(v, "%Y-%m-%dT%H:%M:%S.%f")
            return b"\x08" + encode_datetime(v)
        if k == "decimal":
            d = decimal.Decimal(v).quantize(decimal.Decimal(1).scaleb(-self.scale), decimal.ROUND_HALF_UP)
            n = int(d.scaleb(self.scale))
            return bytes([17, 1 if n >= 0 else 0]) + abs(n).to_bytes(16, "little")
        if k == "nstring":
            if v is not None and not isinstance(v, str):
                from sqlfuncs import value_text
                v = value_text(v)
            return self._var(None if v is None else v.encode("utf-16-le"))
        if k == "binary":
            return self._var(None if v is None else bytes(v))
        if k == "ntext":
            if v is None:
                return b"\x00"  # no text pointer: NULL
            if not isinstance(v, str):
                from sqlfuncs import value_text
                v = value_text(v)
            raw = v.encode("utf-16-le")
            return b"\x10" + b"\x00" * 16 + b"\x00" * 8 + struct.pack("<I", len(raw)) + raw
        raise ValueError(k)

    def _var(self, raw):
        if self.size >= 0:
            return b"\xff\xff" if raw is None else struct.pack("<H", len(raw)) + raw
        if raw is None:
            return b"\xff" * 8
        out = struct.pack("<Q", len(raw))
        if raw:
            out += struct.pack("<I", len(raw)) + raw
        return out + b"\x00\x00\x00\x00"


def encode_datetime(v):
    """v: a datetime.datetime."""
    delta = v - datetime.datetime(1900, 1, 1)
    days = delta.days
    ms = (delta.seconds * 1000) + delta.microseconds // 1000
    ticks = round(ms * 3 / 10)
    if ticks >= 25920000:
        days, ticks = days + 1, 0
    return struct.pack("<iI", days, ticks)


def token_colmetadata(cols):
    out = b"\x81" + struct.pack("<H", len(cols))
    for c in cols:
        out += struct.pack("<IH", 0, 0x0001 | 0x0008) + c.type_info() + b_varchar(c.name)
    return out


def token_row(cols, values):
    return b"\xd1" + b"".join(c.encode(v) for c, v in zip(cols, values))


def token_returnvalue(ordinal, name, col, value):
    return (b"\xac" + struct.pack("<H", ordinal) + b_varchar(name) + b"\x01" + struct.pack("<IH", 0, 0x0001)
            + col.type_info() + col.encode(value))
