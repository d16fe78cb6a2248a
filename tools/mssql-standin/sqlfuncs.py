"""Values and conversions as SQL Server does them, exposed to SQLite as functions.

Inside SQLite a datetime is text 'YYYY-MM-DDTHH:MM:SS.mmm' (ISO 8601 with T, which
SQL Server itself reads the same under every language), so stored values sort right
and converting them again never depends on DATEFORMAT.
"""

import datetime
import decimal
import math
import re
import unicodedata
import uuid

from errors import SqlError

DT_RE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$")
MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]
MONTH_NAMES = {m: i + 1 for i, m in enumerate(MONTHS)}
MONTH_NAMES.update({n: i + 1 for i, n in enumerate(
    ["january", "february", "march", "april", "may", "june", "july", "august", "september",
     "october", "november", "december"])})
MONTH_NAMES.update({n: i + 1 for i, n in enumerate(
    ["ocak", "şubat", "mart", "nisan", "mayıs", "haziran", "temmuz", "ağustos", "eylül", "ekim",
     "kasım", "aralık"])})

LANGUAGES = {  # name: (dateformat, datefirst, alias)
    "us_english": ("mdy", 7, "English"),
    "british": ("dmy", 1, "British English"),
    "turkish": ("dmy", 1, "Türkçe"),
}
LANGUAGE_NAMES = {"us_english": "us_english", "english": "us_english", "british": "British",
                  "turkish": "Turkish", "türkçe": "Turkish"}


def is_dt(v):
    return isinstance(v, str) and DT_RE.match(v) is not None


def dt_text(d):
    """datetime -> canonical text, rounded to SQL Server datetime's 1/300 s."""
    ms = d.microsecond / 1000
    ticks = round(ms * 0.3)
    base = d.replace(microsecond=0)
    if ticks >= 300:
        base += datetime.timedelta(seconds=1)
        ticks = 0
    return base.strftime("%Y-%m-%dT%H:%M:%S") + ".%03d" % round(ticks / 0.3)


def dt_parse(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f")


def check_range(d, source):
    if d.year < 1753:
        raise SqlError(242, source)
    return d


_TIME_RE = re.compile(r"^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.:](\d{1,9}))?)?\s*([AaPp][Mm])?$")


def _time(text, source):
    text = text.strip()
    if not text:
        return 0, 0, 0, 0
    m = _TIME_RE.match(text)
    m2 = re.match(r"^(\d{1,2})\s*([AaPp][Mm])$", text)
    if m2:
        h, ampm = int(m2.group(1)), m2.group(2).lower()
        mi = s = frac = 0
    elif m:
        h, mi, s = int(m.group(1)), int(m.group(2)), int(m.group(3) or 0)
        frac_text = m.group(4) or ""
        frac = int((frac_text + "000")[:3]) if frac_text and "." in text else int(frac_text or 0)
        ampm = (m.group(5) or "").lower()
    else:
        raise SqlError(241)
    if ampm:
        if h > 12:
            raise SqlError(241)
        h = (h % 12) + (12 if ampm == "pm" else 0)
    if h > 23 or mi > 59 or s > 59 or frac > 999:
        raise SqlError(242, source)
    return h, mi, s, frac


def _year(y):
    if len(y) <= 2:
        n = int(y)
        return 2000 + n if n < 50 else 1900 + n
    return int(y)


def _make(y, m, d, time_text, source):
    h, mi, s, ms = _time(time_text, source)
    try:
        out = datetime.datetime(y, m, d, h, mi, s, ms * 1000)
    except ValueError:
        raise SqlError(242, source)
    return check_range(out, source)


ORDERS = {"mdy": "mdy", "dmy": "dmy", "ymd": "ymd", "ydm": "ydm", "myd": "myd", "dym": "dym"}


def parse_datetime(text, dateformat, source="varchar"):
    """Text -> datetime as SQL Server's datetime reads it under DATEFORMAT."""
    s = text.strip()
    if not s:
        return datetime.datetime(1900, 1, 1)
    m = re.match(r"^(\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d(?::\d\d(?:\.\d+)?)?)Z?$", s)
    if m:
        return _make(int(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4), source)
    m = re.match(r"^(\d{8}|\d{6})(?:\s+(.*))?$", s)
    if m:
        digits = m.group(1)
        y, rest = (digits[:4], digits[4:]) if len(digits) == 8 else (digits[:2], digits[2:])
        return _make(_year(y), int(rest[:2]), int(rest[2:]), m.group(2) or "", source)
    m = re.match(r"^(\d{1,4})([-/.])(\d{1,2})\2(\d{1,4})(?:\s+(.*))?$", s)
    if m:
        a, b, c, time_text = m.group(1), m.group(3), m.group(4), m.group(5) or ""
        if len(a) == 4:  # year first: the day and month follow DATEFORMAT's order of the two
            y = int(a)
            d, mo = (int(b), int(c)) if dateformat in ("dmy", "ydm", "dym") else (int(c), int(b))
        else:
            parts = dict(zip(dateformat, (a, b, c)))
            y, mo, d = _year(parts["y"]), int(parts["m"]), int(parts["d"])
        return _make(y, mo, d, time_text, source)
    m = re.match(r"^(\d{1,2}):", s)
    if m or re.match(r"^\d{1,2}\s*[AaPp][Mm]$", s):
        h, mi, sec, ms = _time(s, source)
        return datetime.datetime(1900, 1, 1, h, mi, sec, ms * 1000)
    return _parse_named_month(s, source)


def _parse_named_month(s, source):
    words = re.split(r"[\s,]+", s)
    month_i = next((i for i, w in enumerate(words) if w.lower().rstrip(".") in MONTH_NAMES), None)
    if month_i is None:
        raise SqlError(241)
    mo = MONTH_NAMES[words[month_i].lower().rstrip(".")]
    nums = [w for i, w in enumerate(words[:month_i + 3]) if i != month_i and w.isdigit()][:2]
    if len(nums) < 2:
        raise SqlError(241)
    a, b = nums
    y, d = (int(a), int(b)) if len(a) == 4 else (_year(b), int(a))
    rest = " ".join(w for w in words if ":" in w or w.lower() in ("am", "pm"))
    return _make(y, mo, d, rest, source)


def to_datetime(v, dateformat, source="varchar"):
    if v is None or is_dt(v):
        return v
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return dt_text(datetime.datetime(1900, 1, 1) + datetime.timedelta(days=v))
    if isinstance(v, (datetime.datetime, datetime.date)):
        return dt_text(v if isinstance(v, datetime.datetime) else datetime.datetime(v.year, v.month, v.day))
    if isinstance(v, bytes):
        raise SqlError(8114, "varbinary", "datetime")
    return dt_text(parse_datetime(str(v), dateformat, source))


def _12h(d):
    h = d.hour % 12 or 12
    return "%d:%02d%s" % (h, d.minute, "AM" if d.hour < 12 else "PM")


def format_datetime(text, style):
    d = dt_parse(text)
    ms = "%03d" % (d.microsecond // 1000)
    mon = MONTHS[d.month - 1].capitalize()
    styles = {
        0: lambda: "%s %2d %d %s" % (mon, d.day, d.year, _12h(d).rjust(7)),
        1: lambda: d.strftime("%m/%d/%y"), 101: lambda: d.strftime("%m/%d/%Y"),
        2: lambda: d.strftime("%y.%m.%d"), 102: lambda: d.strftime("%Y.%m.%d"),
        3: lambda: d.strftime("%d/%m/%y"), 103: lambda: d.strftime("%d/%m/%Y"),
        4: lambda: d.strftime("%d.%m.%y"), 104: lambda: d.strftime("%d.%m.%Y"),
        5: lambda: d.strftime("%d-%m-%y"), 105: lambda: d.strftime("%d-%m-%Y"),
        6: lambda: "%02d %s %02d" % (d.day, mon, d.year % 100), 106: lambda: "%02d %s %d" % (d.day, mon, d.year),
        7: lambda: "%s %02d, %02d" % (mon, d.day, d.year % 100), 107: lambda: "%s %02d, %d" % (mon, d.day, d.year),
        8: lambda: d.strftime("%H:%M:%S"), 108: lambda: d.strftime("%H:%M:%S"), 24: lambda: d.strftime("%H:%M:%S"),
        10: lambda: d.strftime("%m-%d-%y"), 110: lambda: d.strftime("%m-%d-%Y"),
        11: lambda: d.strftime("%y/%m/%d"), 111: lambda: d.strftime("%Y/%m/%d"),
        12: lambda: d.strftime("%y%m%d"), 112: lambda: d.strftime("%Y%m%d"),
        13: lambda: "%02d %s %d %s:%s" % (d.day, mon, d.year, d.strftime("%H:%M:%S"), ms),
        14: lambda: d.strftime("%H:%M:%S") + ":" + ms, 114: lambda: d.strftime("%H:%M:%S") + ":" + ms,
        20: lambda: d.strftime("%Y-%m-%d %H:%M:%S"), 120: lambda: d.strftime("%Y-%m-%d %H:%M:%S"),
        21: lambda: d.strftime("%Y-%m-%d %H:%M:%S.") + ms, 121: lambda: d.strftime("%Y-%m-%d %H:%M:%S.") + ms,
        23: lambda: d.strftime("%Y-%m-%d"),
        126: lambda: d.strftime("%Y-%m-%dT%H:%M:%S") + ("." + ms if d.microsecond else ""),
        127: lambda: d.strftime("%Y-%m-%dT%H:%M:%S") + ("." + ms if d.microsecond else ""),
    }
    styles[100], styles[9], styles[109] = styles[0], styles[0], styles[0]
    styles[113] = styles[13]
    if style not in styles:
        raise SqlError(281, text="%d is not a valid style number when converting from datetime to a character string." % style)
    return styles[style]()


STYLE_ORDER = {1: "mdy", 101: "mdy", 10: "mdy", 110: "mdy", 3: "dmy", 103: "dmy", 4: "dmy", 104: "dmy",
               5: "dmy", 105: "dmy", 6: "dmy", 106: "dmy", 13: "dmy", 113: "dmy", 2: "ymd", 102: "ymd",
               11: "ymd", 111: "ymd", 12: "ymd", 112: "ymd", 20: "ymd", 120: "ymd", 21: "ymd",
               121: "ymd", 23: "ymd", 126: "ymd", 127: "ymd"}


# ---------------------------------------------------------------- code pages

def best_fit(text, codepage):
    """Unicode -> the code page as SQL Server stores varchar: close letters, else '?'."""
    out = []
    for ch in text:
        try:
            ch.encode(codepage)
            out.append(ch)
            continue
        except UnicodeEncodeError:
            pass
        base = unicodedata.normalize("NFKD", ch)[:1]
        if ch == "ı":
            base = "i"
        try:
            if base and base != ch and unicodedata.category(base).startswith("L"):
                base.encode(codepage)
                out.append(base)
                continue
        except UnicodeEncodeError:
            pass
        out.append("?")
    return "".join(out)


# ---------------------------------------------------------------- types

TYPE_RE = re.compile(r"^\s*(\w+)\s*(?:\(\s*(max|-1|\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$", re.I)
INT_RANGES = {"integer": (-2 ** 63, 2 ** 63 - 1), "tinyint": (0, 255), "smallint": (-32768, 32767), "int": (-2 ** 31, 2 ** 31 - 1),
              "bigint": (-2 ** 63, 2 ** 63 - 1)}
STRING_TYPES = {"varchar", "char", "text", "nvarchar", "nchar", "ntext", "sysname", "xml"}
DATE_TYPES = {"datetime", "smalldatetime", "date", "datetime2", "datetimeoffset", "time"}


def split_type(t):
    m = TYPE_RE.match(t or "")
    if not m:
        return (t or "").lower(), None, None
    base = m.group(1).lower()
    size = m.group(2)
    size = -1 if size and size.lower() in ("max", "-1") else (int(size) if size else None)
    return base, size, int(m.group(3)) if m.group(3) else None


def type_family(t):
    base = split_type(t)[0]
    if base in INT_RANGES:
        return "int"
    if base == "bit":
        return "bit"
    if base in ("decimal", "numeric", "money", "smallmoney"):
        return "decimal"
    if base in ("float", "real"):
        return "float"
    if base in DATE_TYPES:
        return "datetime"
    if base in ("nvarchar", "nchar", "ntext", "sysname", "xml"):
        return "nstring"
    if base in ("varchar", "char", "text"):
        return "string"
    if base in ("varbinary", "binary", "image", "timestamp", "rowversion"):
        return "binary"
    if base == "uniqueidentifier":
        return "nstring"
    return None


def value_text(v):
    """A value as SQL Server shows it converted to a string."""
    if isinstance(v, float):
        if v == int(v) and abs(v) < 1e15:
            return str(int(v))
        return format(v, ".6g").replace("e+0", "e+00").replace("e-0", "e-00")
    if is_dt(v):
        return format_datetime(v, 0)
    if isinstance(v, bytes):
        return v.hex()
    return str(v)


def _source_name(v):
    return "varchar" if isinstance(v, str) else "int"


def to_number(v, target):
    """Implicit or explicit conversion of a value to a numeric family (int, float, decimal, bit)."""
    if v is None:
        return None
    if isinstance(v, str):
        if is_dt(v):
            d = dt_parse(v) - datetime.datetime(1900, 1, 1)
            return d.days + d.seconds / 86400 if target != "int" else d.days
        s = v.strip()
        try:
            if target in ("int", "bit"):
                if not re.match(r"^[+-]?\d+$", s):
                    raise ValueError
                n = int(s)
            else:
                n = float(s) if s else 0.0
                if math.isnan(n) or math.isinf(n) or not re.match(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$", s):
                    raise ValueError
        except ValueError:
            if target == "int" or target == "bit":
                raise SqlError(245, "varchar", v, "int")
            raise SqlError(8114, "varchar", {"float": "float", "decimal": "numeric"}.get(target, target))
        return n
    if isinstance(v, bytes):
        return int.from_bytes(v, "big")
    return v


def convert(typ, v, style=None, dateformat="mdy", codepage="cp1252", table=None, column=None):
    """CONVERT/CAST, or with table and column: assignment to a column of that type."""
    if v is None:
        return None
    base, size, scale = split_type(typ)
    fam = type_family(typ)
    if fam == "datetime":
        if style is not None and isinstance(v, str) and not is_dt(v):
            dateformat = STYLE_ORDER.get(style, dateformat)
        out = to_datetime(v, dateformat)
        if base == "date":
            out = out[:10] + "T00:00:00.000"
        elif base == "smalldatetime":
            d = dt_parse(out)
            d = d.replace(second=0, microsecond=0) + datetime.timedelta(minutes=1 if d.second >= 30 else 0)
            out = dt_text(d)
        return out
    if fam in ("string", "nstring"):
        if is_dt(v):
            text = format_datetime(v, style if style is not None else 0)
        elif isinstance(v, bytes):
            text = v.decode("latin-1") if fam == "string" else v.decode("utf-16-le", errors="replace")
        else:
            text = value_text(v)
        if fam == "string":
            text = best_fit(text, codepage)
        limit = size if size is not None else (30 if table is None else 1)
        if base in ("text", "ntext", "xml") or limit == -1:
            return text
        if len(text) > limit:
            if table is not None:
                raise SqlError(2628, table, column, text[:limit])
            if base in ("char", "varchar", "nchar", "nvarchar", "sysname") and not isinstance(v, str) and size is not None:
                raise SqlError(8115, text="Arithmetic overflow error converting expression to data type %s." % base)
            text = text[:limit]
        return text
    if fam == "int":
        n = to_number(v, "int")
        if isinstance(n, float):
            n = int(n)
        lo, hi = INT_RANGES[base]
        if not lo <= n <= hi:
            raise SqlError(8115, text="Arithmetic overflow error converting expression to data type %s." % base)
        return n
    if fam == "bit":
        if isinstance(v, str) and v.strip().lower() in ("true", "false"):
            return 1 if v.strip().lower() == "true" else 0
        n = to_number(v, "bit")
        return 1 if n else 0
    if fam == "float":
        return float(to_number(v, "float"))
    if fam == "decimal":
        n = to_number(v, "decimal")
        s = scale if scale is not None else (4 if base in ("money", "smallmoney") else 0)
        q = decimal.Decimal(str(n)).quantize(decimal.Decimal(1).scaleb(-s), decimal.ROUND_HALF_UP)
        return int(q) if s == 0 else float(q)
    if fam == "binary":
        if isinstance(v, str):
            return v.encode(codepage, errors="replace")
        if isinstance(v, int):
            return v.to_bytes(max(1, (v.bit_length() + 7) // 8), "big")
        return v
    if base == "uniqueidentifier":
        return str(v).upper()
    raise SqlError(243, text="Type %s is not a defined system type." % typ)


# ---------------------------------------------------------------- date functions

DATEPARTS = {"year": "year", "yy": "year", "yyyy": "year", "quarter": "quarter", "qq": "quarter", "q": "quarter",
             "month": "month", "mm": "month", "m": "month", "dayofyear": "dayofyear", "dy": "dayofyear",
             "y": "dayofyear", "day": "day", "dd": "day", "d": "day", "week": "week", "wk": "week",
             "ww": "week", "weekday": "weekday", "dw": "weekday", "hour": "hour", "hh": "hour",
             "minute": "minute", "mi": "minute", "n": "minute", "second": "second", "ss": "second",
             "s": "second", "millisecond": "millisecond", "ms": "millisecond"}


def datepart_name(p):
    name = DATEPARTS.get(str(p).lower())
    if name is None:
        raise SqlError(155, text="'%s' is not a recognized datepart option." % p)
    return name


def _add_months(d, n):
    m = d.month - 1 + n
    y, m = d.year + m // 12, m % 12 + 1
    last = [31, 29 if (y % 4 == 0 and (y % 100 or y % 400 == 0)) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]
    return d.replace(year=y, month=m, day=min(d.day, last))


def dateadd(part, n, v, dateformat):
    if n is None or v is None:
        return None
    d = dt_parse(to_datetime(v, dateformat))
    n = int(to_number(n, "int") if isinstance(n, str) else n)
    part = datepart_name(part)
    if part in ("year", "quarter", "month"):
        d = _add_months(d, n * {"year": 12, "quarter": 3, "month": 1}[part])
    else:
        unit = {"dayofyear": 86400, "day": 86400, "weekday": 86400, "week": 7 * 86400, "hour": 3600,
                "minute": 60, "second": 1, "millisecond": 0.001}[part]
        d = d + datetime.timedelta(seconds=n * unit)
    return dt_text(check_range(d, "varchar"))


def datediff(part, a, b, dateformat):
    if a is None or b is None:
        return None
    da, db = dt_parse(to_datetime(a, dateformat)), dt_parse(to_datetime(b, dateformat))
    part = datepart_name(part)
    if part == "year":
        return db.year - da.year
    if part == "quarter":
        return (db.year - da.year) * 4 + (db.month - 1) // 3 - (da.month - 1) // 3
    if part == "month":
        return (db.year - da.year) * 12 + db.month - da.month
    if part in ("day", "dayofyear", "weekday"):
        return (db.date() - da.date()).days
    if part == "week":
        return ((db.date() - da.date()).days + (da.isoweekday() % 7) - (db.isoweekday() % 7)) // 7
    trunc = {"hour": "%Y%m%d%H", "minute": "%Y%m%d%H%M", "second": "%Y%m%d%H%M%S"}
    if part in trunc:
        unit = {"hour": 3600, "minute": 60, "second": 1}[part]
        fa = datetime.datetime.strptime(da.strftime(trunc[part]), trunc[part])
        fb = datetime.datetime.strptime(db.strftime(trunc[part]), trunc[part])
        return int((fb - fa).total_seconds() // unit)
    return int((db - da).total_seconds() * 1000)


def datepart(part, v, dateformat, datefirst=7):
    if v is None:
        return None
    d = dt_parse(to_datetime(v, dateformat))
    part = datepart_name(part)
    return {"year": d.year, "quarter": (d.month - 1) // 3 + 1, "month": d.month,
            "dayofyear": d.timetuple().tm_yday, "day": d.day,
            "week": int(d.strftime("%U")) + 1, "weekday": (d.isoweekday() - datefirst) % 7 + 1,
            "hour": d.hour, "minute": d.minute, "second": d.second,
            "millisecond": d.microsecond // 1000}[part]


# ---------------------------------------------------------------- operators

def add(a, b, dateformat, sub=False):
    if a is None or b is None:
        return None
    if is_dt(a) or is_dt(b):
        if is_dt(a) and is_dt(b):
            da, db = dt_parse(a), dt_parse(b)
            base = datetime.datetime(1900, 1, 1)
            return dt_text(base + ((da - base) - (db - base) if sub else (da - base) + (db - base)))
        d, n = (a, b) if is_dt(a) else (b, a)
        days = to_number(n, "float")
        d = dt_parse(d) + datetime.timedelta(days=-days if sub else days)
        return dt_text(check_range(d, "varchar"))
    if isinstance(a, str) and isinstance(b, str) and not sub:
        return a + b
    if isinstance(a, bytes) and isinstance(b, bytes) and not sub:
        return a + b
    fam_a = "int" if isinstance(b, int) and not isinstance(b, float) else "float"
    x = to_number(a, fam_a if isinstance(a, str) else "float") if isinstance(a, (str, bytes)) else a
    y = to_number(b, "int" if isinstance(a, int) else "float") if isinstance(b, (str, bytes)) else b
    return x - y if sub else x + y


def fold(s, turkish):
    s = s.rstrip(" ")
    if turkish:
        s = s.replace("I", "ı").replace("İ", "i")
    return s.lower()


def compare(a, b, dateformat, turkish):
    if a is None or b is None:
        return None
    if is_dt(a) or is_dt(b):
        a, b = to_datetime(a, dateformat), to_datetime(b, dateformat)
    elif isinstance(a, str) and isinstance(b, str):
        a, b = fold(a, turkish), fold(b, turkish)
    elif isinstance(a, str) != isinstance(b, str):
        if isinstance(a, (bytes,)) or isinstance(b, bytes):
            return None
        fam = "int" if isinstance(a, int) or isinstance(b, int) else "float"
        a = to_number(a, fam) if isinstance(a, str) else a
        b = to_number(b, fam) if isinstance(b, str) else b
    if isinstance(a, bytes) != isinstance(b, bytes):
        a = a if isinstance(a, bytes) else str(a).encode()
        b = b if isinstance(b, bytes) else str(b).encode()
    return (a > b) - (a < b)


def new_id():
    return str(uuid.uuid4()).upper()
