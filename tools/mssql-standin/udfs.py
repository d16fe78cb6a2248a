"""Registers the T-SQL built-ins on a session's SQLite connection (they read its settings)."""

import datetime
import math
import re

import catalog
import sqlfuncs as sf
from errors import SqlError

TYPE_IDS = {"int": 56, "bigint": 127, "smallint": 52, "tinyint": 48, "bit": 104, "decimal": 106, "numeric": 108,
            "float": 62, "real": 59, "money": 60, "datetime": 61, "smalldatetime": 58, "date": 40,
            "datetime2": 42, "nvarchar": 231, "varchar": 167, "nchar": 239, "char": 175, "ntext": 99,
            "text": 35, "varbinary": 165, "binary": 173, "image": 34, "uniqueidentifier": 36, "integer": 56}


def type_length(t):
    base, size, _ = sf.split_type(t or "")
    fixed = {"int": 4, "integer": 4, "bigint": 8, "smallint": 2, "tinyint": 1, "bit": 1, "float": 8, "real": 4,
             "datetime": 8, "smalldatetime": 4, "date": 3, "money": 8, "uniqueidentifier": 16, "decimal": 9,
             "numeric": 9, "ntext": 16, "text": 16, "image": 16}
    if base in fixed:
        return fixed[base]
    if size == -1:
        return -1
    if size is None:
        size = 1
    return size * 2 if base in ("nvarchar", "nchar") else size


def type_chars(t):
    base, size, _ = sf.split_type(t or "")
    if sf.type_family(t) in ("string", "nstring", "binary"):
        if base in ("ntext",):
            return 1073741823
        if base in ("text", "image"):
            return 2147483647
        return -1 if size == -1 else (size or 1)
    return None


def obj_name(x):
    if x is None:
        return None
    parts = re.findall(r'\[((?:[^\]]|\]\])*)\]|"((?:[^"]|"")*)"|([^.\[\]"]+)', str(x))
    names = [a.replace("]]", "]") or b or c for a, b, c in parts]
    return names[-1].strip() if names else str(x)


def _rtrim(s):
    return None if s is None else str(sf.value_text(s) if not isinstance(s, str) else s).rstrip(" ")


def _text(v):
    return v if isinstance(v, str) else sf.value_text(v)


class Functions:
    def __init__(self, session):
        self.s = session

    def register(self, conn):
        table = {
            "ms_getdate": (0, lambda: sf.dt_text(datetime.datetime.now())),
            "ms_getutcdate": (0, lambda: sf.dt_text(datetime.datetime.utcnow())),
            "ms_convert": (3, self.convert),
            "ms_try_convert": (3, self.try_convert),
            "ms_assign": (3, self.assign),
            "ms_add": (2, lambda a, b: sf.add(a, b, self.s.dateformat)),
            "ms_sub": (2, lambda a, b: sf.add(a, b, self.s.dateformat, sub=True)),
            "ms_cmp": (2, lambda a, b: sf.compare(a, b, self.s.dateformat, self.s.turkish)),
            "ms_dateadd": (3, lambda p, n, d: sf.dateadd(p, n, d, self.s.dateformat)),
            "ms_datediff": (3, lambda p, a, b: sf.datediff(p, a, b, self.s.dateformat)),
            "ms_datepart": (2, lambda p, d: sf.datepart(p, d, self.s.dateformat, self.s.datefirst)),
            "ms_datename": (2, self.datename),
            "ms_year": (1, lambda d: sf.datepart("year", d, self.s.dateformat)),
            "ms_month": (1, lambda d: sf.datepart("month", d, self.s.dateformat)),
            "ms_day": (1, lambda d: sf.datepart("day", d, self.s.dateformat)),
            "ms_len": (1, lambda s: None if s is None else len(_rtrim(s))),
            "ms_datalength": (1, self.datalength),
            "ms_left": (2, lambda s, n: None if s is None or n is None else _text(s)[:max(0, int(n))]),
            "ms_right": (2, lambda s, n: None if s is None or n is None else (_text(s)[-int(n):] if int(n) > 0 else "")),
            "ms_substring": (3, self.substring),
            "ms_ltrim": (1, lambda s: None if s is None else _text(s).lstrip(" ")),
            "ms_rtrim": (1, _rtrim),
            "ms_trim": (1, lambda s: None if s is None else _text(s).strip(" ")),
            "ms_upper": (1, self.upper),
            "ms_lower": (1, self.lower),
            "ms_replace": (3, self.replace),
            "ms_charindex": (-1, self.charindex),
            "ms_replicate": (2, lambda s, n: None if s is None or n is None or n < 0 else _text(s) * int(n)),
            "ms_space": (1, lambda n: None if n is None else " " * int(n)),
            "ms_reverse": (1, lambda s: None if s is None else _text(s)[::-1]),
            "ms_str": (-1, self.str_),
            "ms_concat": (-1, lambda *a: "".join(_text(x) for x in a if x is not None)),
            "ms_char": (1, lambda n: None if n is None else chr(int(n))),
            "ms_unicode": (1, lambda s: None if not s else ord(_text(s)[0])),
            "ms_isdate": (1, self.isdate),
            "ms_isnumeric": (1, self.isnumeric),
            "ms_newid": (0, sf.new_id),
            "ms_round": (-1, self.round_),
            "ms_floor": (1, lambda x: None if x is None else math.floor(sf.to_number(x, "float"))),
            "ms_ceiling": (1, lambda x: None if x is None else math.ceil(sf.to_number(x, "float"))),
            "ms_power": (2, lambda x, y: None if x is None or y is None else sf.to_number(x, "float") ** y),
            "ms_sqrt": (1, lambda x: None if x is None else math.sqrt(sf.to_number(x, "float"))),
            "ms_objname": (1, obj_name),
            "ms_objtype": (2, lambda xt, t: 1 if t is None else int(xt.strip().upper() == str(t).strip().upper())),
            "ms_type_length": (1, type_length),
            "ms_type_chars": (1, type_chars),
            "ms_type_base": (1, lambda t: sf.split_type(t)[0]),
            "ms_type_id": (1, lambda t: TYPE_IDS.get(sf.split_type(t)[0], 0)),
            "ms_dupkey": (-1, self.dupkey),
            "ms_note_identity": (1, self.note_identity),
            "ms_col_length": (2, self.col_length),
            "ms_index_col": (3, self.index_col),
            # session
            "ms_db_name": (-1, lambda *a: self.s.database if not a or a[0] is None else self.s.server.db_name(a[0])),
            "ms_db_id": (-1, lambda *a: self.s.server.db_id(a[0] if a else self.s.database)),
            "ms_scope_identity": (0, lambda: self.s.scope_identity()),
            "ms_applock_mode": (3, self.applock_mode),
            "ms_applock_test": (4, self.applock_test),
            "ms_serverproperty": (1, self.serverproperty),
            "ms_databasepropertyex": (2, self.databasepropertyex),
            "ms_user_name": (-1, lambda *a: "dbo"),
            "ms_login_name": (-1, lambda *a: self.s.user),
            "ms_host_name": (0, lambda: self.s.host),
            "ms_app_name": (0, lambda: self.s.app),
            "ms_error_message": (0, lambda: self.s.caught and self.s.caught.text),
            "ms_error_number": (0, lambda: self.s.caught and self.s.caught.number),
            "ms_error_severity": (0, lambda: self.s.caught and self.s.caught.severity),
            "ms_error_state": (0, lambda: self.s.caught and self.s.caught.state),
            "ms_xact_state": (0, lambda: 1 if self.s.trancount else 0),
            "ms_object_name": (-1, self.object_name),
        }
        for name, (n, fn) in table.items():
            conn.create_function(name, n, self._guard(fn))
        conn.create_collation("MSCI", self.collate)

    def _guard(self, fn):
        def call(*args):
            try:
                return fn(*args)
            except SqlError as e:
                self.s.pending_error = e
                raise
            except (ValueError, TypeError, OverflowError, ZeroDivisionError) as e:
                self.s.pending_error = SqlError(8114, text="Error converting data type: %s." % type(e).__name__)
                raise
        return call

    def collate(self, a, b):
        fa, fb = sf.fold(a, self.s.turkish), sf.fold(b, self.s.turkish)
        return (fa > fb) - (fa < fb)

    # ---------------------------------------------------------------- conversions

    def convert(self, typ, v, style):
        return sf.convert(typ, v, None if style is None else int(style), self.s.dateformat, self.s.codepage)

    def try_convert(self, typ, v, style):
        try:
            return self.convert(typ, v, style)
        except SqlError:
            return None

    def assign(self, target, typ, v):
        table, _, column = target.partition(".")
        return sf.convert(typ, v, None, self.s.dateformat, self.s.codepage, table=table, column=column)

    def datename(self, part, d):
        if d is None:
            return None
        p = sf.datepart_name(part)
        dt = sf.dt_parse(sf.to_datetime(d, self.s.dateformat))
        if p == "month":
            return dt.strftime("%B")
        if p == "weekday":
            return dt.strftime("%A")
        return str(sf.datepart(p, d, self.s.dateformat, self.s.datefirst))

    def datalength(self, v):
        if v is None:
            return None
        if isinstance(v, bytes):
            return len(v)
        if isinstance(v, int):
            return 4 if -2 ** 31 <= v < 2 ** 31 else 8
        if isinstance(v, float):
            return 8
        if sf.is_dt(v):
            return 8
        return len(v) * 2

    def substring(self, s, start, n):
        if s is None or start is None or n is None:
            return None
        s = _text(s)
        start, n = int(start), int(n)
        if n < 0:
            raise SqlError(537, text="Invalid length parameter passed to the LEFT or SUBSTRING function.")
        end = start + n - 1
        return s[max(start, 1) - 1:max(end, 0)]

    def upper(self, s):
        if s is None:
            return None
        s = _text(s)
        return (s.replace("i", "İ").replace("ı", "I") if self.s.turkish else s).upper()

    def lower(self, s):
        if s is None:
            return None
        s = _text(s)
        return (s.replace("I", "ı").replace("İ", "i") if self.s.turkish else s).lower()

    def replace(self, s, old, new):
        if s is None or old is None or new is None:
            return None
        s, old, new = _text(s), _text(old), _text(new)
        if old == "":
            return s
        return re.sub(re.escape(old), lambda _m: new, s, flags=re.I)

    def charindex(self, sub, s, start=1):
        if sub is None or s is None:
            return None
        sub, s = sf.fold(_text(sub), self.s.turkish), _text(s).lower()
        start = max(int(start or 1), 1)
        return s.find(sub.lower(), start - 1) + 1

    def str_(self, v, length=10, decimals=0):
        if v is None:
            return None
        text = "%.*f" % (int(decimals), sf.to_number(v, "float"))
        return text.rjust(int(length)) if len(text) <= length else "*" * int(length)

    def isdate(self, v):
        try:
            sf.to_datetime(v, self.s.dateformat)
            return 0 if v is None else 1
        except SqlError:
            return 0

    def isnumeric(self, v):
        if isinstance(v, (int, float)):
            return 1
        return 1 if isinstance(v, str) and re.match(r"^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$", v) else 0

    def round_(self, x, n=0, trunc=0):
        if x is None:
            return None
        x = sf.to_number(x, "float")
        f = 10 ** int(n)
        if trunc:
            r = math.trunc(x * f) / f
        else:
            r = math.floor(abs(x) * f + 0.5) / f * (1 if x >= 0 else -1)
        return int(r) if isinstance(x, int) else r

    # ---------------------------------------------------------------- catalog and session

    def dupkey(self, kind, name, objname, *values):
        shown = ", ".join("<NULL>" if v is None else sf.value_text(v) for v in values)
        if kind == "INDEX":
            raise SqlError(2601, objname, name, shown)
        raise SqlError(2627, kind, name, objname, shown)

    def note_identity(self, value):
        self.s.trigger_identity = value
        return value

    def col_length(self, table, column):
        return self.s.col_length(table, column)

    def index_col(self, table, index_id, key_id):
        """INDEX_COL: the key_id-th key column of a table's index; NULL for no such index or key.
        Index ids are those sys.indexes shows (1 for the primary key)."""
        if table is None or index_id is None or key_id is None:
            return None
        obj = catalog.find_object(self.s.conn, obj_name(table), ("U",))
        if obj is None:
            return None
        for c in catalog.children(self.s.conn, obj["id"], ("PK", "UQ", "IX")):
            if (1 if c["xtype"] == "PK" else c["id"] % 1000 + 2) == int(index_id):
                names = (c["col"] or "").split(",")
                k = int(key_id)
                return names[k - 1] if 1 <= k <= len(names) else None
        return None

    def applock_mode(self, principal, resource, owner):
        return self.s.server.locks.applock_mode(self.s, self.s.database, resource, _owner(owner))

    def applock_test(self, principal, resource, mode, owner):
        return self.s.server.locks.applock_test(self.s, self.s.database, resource, _mode(mode), _owner(owner))

    def serverproperty(self, name):
        name = (name or "").lower()
        return {"collation": self.s.server.collation, "productversion": "15.0.2000.5",
                "productlevel": "RTM", "edition": "Developer Edition (64-bit)", "engineedition": 3,
                "servername": "STANDIN", "machinename": "STANDIN", "instancename": None,
                "isintegratedsecurityonly": 0, "lcid": 1055 if self.s.server.turkish else 1033,
                "sqlcharsetname": "cp1254" if self.s.server.turkish else "iso_1"}.get(name)

    def databasepropertyex(self, db, prop):
        if db is None or self.s.server.db_id(db) is None:
            return None
        prop = (prop or "").lower()
        if prop == "collation":
            return self.s.server.collation
        if prop == "status":
            return "OFFLINE" if self.s.server.is_offline(db) else "ONLINE"
        if prop == "updateability":
            return "READ_WRITE"
        return None

    def object_name(self, object_id, *_):
        return self.s.object_name(object_id)


def _owner(owner):
    owner = (owner or "Transaction").strip().lower()
    if owner not in ("session", "transaction"):
        raise SqlError(1206, text="The lock owner '%s' is not valid." % owner)
    return owner


MODE_NAMES = {"shared": "Shared", "update": "Update", "intentshared": "IntentShared",
              "intentexclusive": "IntentExclusive", "exclusive": "Exclusive"}


def _mode(mode):
    m = MODE_NAMES.get((mode or "").strip().lower())
    if m is None:
        raise SqlError(50000, text="The lock mode '%s' is not valid." % mode)
    return m
