"""EXEC and RPC: system procedures, prepared statements, SET options and the fault procedures."""

import re
import time

import catalog
import sqlfuncs as sf
from errors import SqlError, syntax_error
from locks import Cancelled
from translate import split_commas, type_text

PROC_IDS = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
            5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch", 8: "sp_cursoroption",
            9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec",
            14: "sp_prepexecrpc", 15: "sp_unprepare"}

FORMALS = {
    "sp_executesql": ["@stmt", "@params"],
    "sp_prepexec": ["@handle", "@params", "@stmt"],
    "sp_prepare": ["@handle", "@params", "@stmt", "@options"],
    "sp_execute": ["@handle"],
    "sp_unprepare": ["@handle"],
    "sp_getapplock": ["@resource", "@lockmode", "@lockowner", "@locktimeout", "@dbprincipal"],
    "sp_releaseapplock": ["@resource", "@lockowner", "@dbprincipal"],
    "standin_fail": ["@match", "@error", "@times"],
    "standin_disconnect": ["@match", "@after"],
    "standin_disconnect_all": [],
    "standin_offline": ["@db", "@on"],
    "standin_freeze": ["@seconds"],
    "sp_datatype_info": ["@data_type", "@odbcver"],
    "sp_cursoropen": ["@cursor", "@stmt", "@scrollopt", "@ccopt", "@rowcount"],
    "sp_datatype_info_100": ["@data_type", "@odbcver"],
    "sp_columns": ["@table_name", "@table_owner", "@table_qualifier", "@column_name", "@odbcver",
                   "@fusepattern"],
}
# sp_datatype_info's rows for the ODBC types clients ask about:
# name, ODBC type, precision, prefix, suffix, create params, case sensitive, searchable, min scale, max scale
TYPE_INFO = [
    ("bit", -7, 1, None, None, None, 0, 2, 0, 0), ("tinyint", -6, 3, None, None, None, 0, 2, 0, 0),
    ("bigint", -5, 19, None, None, None, 0, 2, 0, 0), ("varbinary", -3, 8000, "0x", None, "max length", 0, 2, None, None),
    ("nvarchar", -9, 4000, "N'", "'", "max length", 0, 3, None, None), ("ntext", -10, 1073741823, "N'", "'", None, 0, 1, None, None),
    ("char", 1, 8000, "'", "'", "length", 0, 3, None, None), ("numeric", 2, 38, None, None, "precision,scale", 0, 2, 0, 38),
    ("decimal", 3, 38, None, None, "precision,scale", 0, 2, 0, 38), ("int", 4, 10, None, None, None, 0, 2, 0, 0),
    ("smallint", 5, 5, None, None, None, 0, 2, 0, 0), ("float", 6, 15, None, None, None, 0, 2, None, None),
    ("real", 7, 7, None, None, None, 0, 2, None, None), ("varchar", 12, 8000, "'", "'", "max length", 0, 3, None, None),
    ("date", 91, 10, "'", "'", None, 0, 3, None, None), ("datetime", 93, 23, "'", "'", None, 0, 3, 3, 3),
    ("text", -1, 2147483647, "'", "'", None, 0, 1, None, None), ("uniqueidentifier", -11, 36, "'", "'", None, 0, 2, None, None),
]
# sp_columns' result for ODBC 3 clients (SQLColumns), column for column.
COLUMNS_COLUMNS = ["TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                   "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE",
                   "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE", "SS_DATA_TYPE"]
TYPE_INFO_COLUMNS = ["TYPE_NAME", "DATA_TYPE", "PRECISION", "LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS",
                     "NULLABLE", "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE", "MONEY", "AUTO_INCREMENT",
                     "LOCAL_TYPE_NAME", "MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                     "NUM_PREC_RADIX", "INTERVAL_PRECISION", "USERTYPE"]
VARARGS = {"sp_executesql", "sp_prepexec", "sp_execute", "sp_cursoropen"}
BOOL_OPTIONS = {"NOCOUNT": "nocount", "XACT_ABORT": "xact_abort", "IMPLICIT_TRANSACTIONS": "implicit_transactions",
                "FMTONLY": "fmtonly"}
IGNORED_OPTIONS = {"ANSI_NULLS", "ANSI_WARNINGS", "ANSI_PADDING", "ANSI_NULL_DFLT_ON", "ANSI_NULL_DFLT_OFF",
                   "ARITHABORT", "ARITHIGNORE", "QUOTED_IDENTIFIER", "CONCAT_NULL_YIELDS_NULL",
                   "CURSOR_CLOSE_ON_COMMIT", "ANSI_DEFAULTS", "NUMERIC_ROUNDABORT", "NO_BROWSETABLE",
                   "STATISTICS", "SHOWPLAN_ALL", "SHOWPLAN_TEXT", "SHOWPLAN_XML", "NOEXEC", "PARSEONLY",
                   "FORCEPLAN", "DEADLOCK_PRIORITY", "TEXTSIZE", "TRANSACTION", "CONTEXT_INFO", "QUERY_GOVERNOR_COST_LIMIT"}
MODE_NAMES = {"shared": "Shared", "update": "Update", "intentshared": "IntentShared",
              "intentexclusive": "IntentExclusive", "exclusive": "Exclusive"}
OPTION_FIELDS = ("nocount", "xact_abort", "implicit_transactions", "fmtonly", "lock_timeout", "dateformat",
                 "datefirst", "language")


def parse_param_decl(decl):
    """N'@P1 nvarchar(4000), @P2 int OUTPUT' -> [(name, type, output)]."""
    out = []
    if not decl:
        return out
    for part in re.split(r",(?![^(]*\))", decl):
        part = part.strip()
        if not part:
            continue
        m = re.match(r"^(@[\w@#$]+)\s+(?:AS\s+)?(.+?)(\s+(OUTPUT|OUT))?(\s*=\s*.+)?$", part, re.I | re.S)
        if not m:
            raise SqlError(102, part)
        out.append((m.group(1).lower(), m.group(2).strip(), bool(m.group(3))))
    return out


def var_type(typ):
    """Declared variables of a string type without a length hold one character, as in T-SQL."""
    base, size, _ = sf.split_type(typ)
    if size is None and base in ("varchar", "nvarchar", "char", "nchar", "varbinary", "binary"):
        return typ + "(1)"
    return typ


class ProcMixin:
    # ---------------------------------------------------------------- EXEC in a batch

    def do_exec(self, toks, scope, ctx):
        i, status_var = 1, None
        if i < len(toks) and toks[i].text == "(":
            sql = self.evaluate(toks[i:], scope)
            self.run_batch(sql or "", None, inproc=True)
            return None
        if i + 1 < len(toks) and toks[i].kind == "var" and toks[i + 1].text == "=":
            status_var, i = toks[i], i + 2
        if i >= len(toks):
            raise syntax_error(toks[-1].value)
        parts = [toks[i].value]
        i += 1
        while i + 1 < len(toks) and toks[i].text == ".":
            parts.append(toks[i + 1].value)
            i += 2
        name = parts[-1]
        args = []
        for part in (split_commas(toks[i:]) if i < len(toks) else []):
            if not part:
                raise syntax_error(",")
            arg = {"name": None, "output": False}
            if len(part) >= 3 and part[0].kind == "var" and part[1].text == "=":
                arg["name"], part = part[0].value.lower(), part[2:]
            if part and part[-1].is_kw("OUTPUT", "OUT"):
                arg["output"], part = True, part[:-1]
                arg["target"] = part[0]
            if len(part) == 1 and part[0].is_kw("DEFAULT"):
                continue
            arg["value"] = self.evaluate(part, scope)
            arg["type"] = scope.vars.get(part[0].value.lower(), [None])[0] if part[0].kind == "var" else None
            args.append(arg)
        status, outputs = self.call_proc(name, args, ctx)
        for arg in args:
            if arg["output"] and arg.get("target") is not None and arg["target"].kind == "var":
                key = arg["name"] or arg["target"].value.lower()
                if key in outputs:
                    self.assign_var(scope, arg["target"], outputs[key])
        if status_var is not None:
            self.assign_var(scope, status_var, status)
        return None

    # ---------------------------------------------------------------- procedures

    def bind(self, name, args):
        formals = FORMALS[name]
        bound, extra = {}, []
        for n, arg in enumerate(args):
            if arg.get("name"):
                key = arg["name"].lower()
                if key in formals:
                    bound[key] = arg["value"]
                else:
                    extra.append(arg)
            elif n < len(formals):
                bound[formals[n]] = arg["value"]
            else:
                extra.append(arg)
        if extra and name not in VARARGS:
            raise SqlError(8144, text="Procedure or function %s has too many arguments specified." % name)
        return bound, extra

    def call_proc(self, name, args, ctx):
        """Returns (return status, {output name: value})."""
        lname = name.lower()
        if lname not in FORMALS:
            raise SqlError(2812, name)
        bound, extra = self.bind(lname, args)
        return getattr(self, "proc_" + lname)(bound, extra, ctx)

    def proc_sp_executesql(self, bound, extra, ctx):
        return 0, self.exec_with_params(bound.get("@stmt"), bound.get("@params"), extra, ctx)

    def proc_sp_prepexec(self, bound, extra, ctx):
        handle = self.s.prepare(bound.get("@params"), bound.get("@stmt"))
        outputs = {"@handle": handle}
        outputs.update(self.exec_with_params(bound.get("@stmt"), bound.get("@params"), extra, ctx))
        return 0, outputs

    def proc_sp_prepare(self, bound, extra, ctx):
        return 0, {"@handle": self.s.prepare(bound.get("@params"), bound.get("@stmt"))}

    def proc_sp_execute(self, bound, extra, ctx):
        handle = bound.get("@handle")
        prepared = self.s.prepared.get(handle)
        if prepared is None:
            raise SqlError(8179, handle or 0)
        decl, stmt = prepared
        return 0, self.exec_with_params(stmt, decl, extra, ctx)

    def proc_sp_unprepare(self, bound, extra, ctx):
        self.s.prepared.pop(bound.get("@handle"), None)
        return 0, {}

    def exec_with_params(self, stmt, decl, values, ctx):
        """sp_executesql's scope: declared parameters, SET options restored at its end."""
        from executor import Scope
        if stmt is None:
            raise SqlError(201, "sp_executesql", "@statement")
        scope = Scope()
        formals = parse_param_decl(decl)
        by_name = {v["name"].lower(): v for v in values if v.get("name")}
        positional = [v for v in values if not v.get("name")]
        for n, (pname, typ, _out) in enumerate(formals):
            scope.vars[pname] = [var_type(typ), None]
            arg = by_name.get(pname) or (positional[n] if n < len(positional) else None)
            if arg is not None:
                scope.vars[pname][1] = sf.convert(var_type(typ), arg["value"], None, self.s.dateformat, self.s.codepage)
        saved = {f: getattr(self.s, f) for f in OPTION_FIELDS}
        before, implicit_before = self.s.trancount, self.s.tx_implicit
        try:
            self.run_batch(stmt, scope, inproc=True)
        finally:
            self.restore_options(saved)
        self.check_trancount(before)
        return {p: scope.vars[p][1] for p, _t, out in formals if out}

    def check_trancount(self, before):
        s = self.s
        after = s.trancount
        if after == before:
            return
        if before == 0 and after == 1 and s.tx_implicit:
            return  # an implicit transaction may begin inside a procedure
        e = SqlError(266, before, after)
        s.out.error(e, 1)
        s.errors.append(266)

    def restore_options(self, saved):
        language_changed = saved["language"] != self.s.language
        for f, v in saved.items():
            setattr(self.s, f, v)
        if language_changed:
            self.s.out.envchange_language(self.s.language)

    def proc_sp_getapplock(self, bound, extra, ctx):
        s = self.s
        resource = bound.get("@resource")
        if resource is None or bound.get("@lockmode") is None:
            raise SqlError(201, "sp_getapplock", "@Resource" if resource is None else "@LockMode")
        mode = MODE_NAMES.get(str(bound.get("@lockmode")).strip().lower())
        owner = str(bound.get("@lockowner") or "Transaction").strip().lower()
        for value, param, ok in ((bound.get("@lockmode"), "@LockMode", mode is not None),
                                 (bound.get("@lockowner"), "@LockOwner", owner in ("session", "transaction"))):
            if not ok:  # SQL Server answers with an informational message and -999
                s.out.info(15625, 1, 10, "Option '%s' not recognized for '%s' parameter." % (value, param),
                           proc="sp_getapplock")
                return -999, {}
        if owner == "transaction" and s.trancount == 0:
            s.out.info(15626, 1, 10, "You attempted to acquire a transactional application lock without an "
                                     "active transaction.", proc="sp_getapplock")
            return -999, {}
        timeout = bound.get("@locktimeout")
        timeout = s.lock_timeout if timeout is None else int(timeout)
        code = s.server.locks.get_applock(s, s.database, str(resource)[:255], mode, owner, timeout)
        if code == -3:
            s.out.error(SqlError(1205, s.spid), 1)
            s.errors.append(1205)
        return code, {}

    def proc_sp_releaseapplock(self, bound, extra, ctx):
        s = self.s
        resource = bound.get("@resource")
        owner = str(bound.get("@lockowner") or "Transaction").strip().lower()
        if not s.server.locks.release_applock(s, s.database, str(resource), owner):
            e = SqlError(1223, bound.get("@dbprincipal") or "public", resource)
            s.out.error(e, 1)
            s.errors.append(e.number)
            return -999, {}
        return 0, {}

    def proc_sp_datatype_info(self, bound, extra, ctx):
        wanted = bound.get("@data_type")
        rows = []
        for name, odbc, prec, pre, suf, params, cs, search, smin, smax in TYPE_INFO:
            if wanted in (None, 0) or int(wanted) == odbc:
                sql_type, sub = (9, 3) if odbc == 93 else ((9, 1) if odbc == 91 else (odbc, None))
                rows.append((name, odbc, prec, pre, suf, params, 1, cs, search,
                             None if pre else 0, 0, None if pre else 0, name, smin, smax, sql_type, sub,
                             None if pre else (2 if odbc in (6, 7) else 10), None, 0))
        self.send_rows([(c,) for c in TYPE_INFO_COLUMNS], rows)
        self.s.out.done(count=None if self.s.nocount else len(rows), inproc=True)
        return 0, {}

    proc_sp_datatype_info_100 = proc_sp_datatype_info

    def proc_sp_columns(self, bound, extra, ctx):
        """SQLColumns: the columns of the tables and views whose names match (a LIKE pattern)."""
        def like(pattern):
            # Qt sends the name with its terminating NUL, which SQL Server's collations weigh as nothing.
            p = (pattern or "").replace("\0", "") or "%"
            return re.compile("^" + "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in p) + "$",
                              re.I)
        tables, columns = like(bound.get("@table_name")), like(bound.get("@column_name"))
        odbc = {name: (code, prec) for name, code, prec, *_ in TYPE_INFO}
        rows = []
        for (name,) in self.s.conn.execute("SELECT name FROM __standin_objects WHERE xtype IN ('U', 'V') "
                                           "ORDER BY name"):
            if not tables.match(name):
                continue
            _obj, cols = catalog.table_columns(self.s.conn, name)
            for pos, c in enumerate(cols or [], 1):
                if not columns.match(c["name"]):
                    continue
                base, size, scale = sf.split_type(c["type"].split()[0] if c["type"] else "")
                code, prec = odbc.get(base, (12, 8000))
                if size is not None:
                    prec = 1073741823 if size < 0 else size
                octets = prec * 2 if base.startswith("n") else prec
                sql_type, sub = (9, 3) if code == 93 else (code, None)
                nullable = 0 if c["notnull"] else 1
                rows.append((self.s.database, "dbo", name, c["name"], code,
                             base + (" identity" if c["identity"] else ""), prec, octets, scale,
                             10 if base in ("int", "smallint", "tinyint", "bigint", "decimal", "numeric") else None,
                             nullable, None, c["default"], sql_type, sub,
                             octets if code in (1, 12, -1, -8, -9, -10) else None, pos,
                             "YES" if nullable else "NO", None))
        self.send_rows([(c,) for c in COLUMNS_COLUMNS], rows)
        self.s.out.done(count=None if self.s.nocount else len(rows), inproc=True)
        return 0, {}

    def proc_sp_cursoropen(self, bound, extra, ctx):
        """Runs the statement without a server cursor, as SQL Server does for one that cannot have one."""
        self.s.out.info(16954, 1, 10, "Executing SQL directly; no cursor.")
        self.exec_with_params(bound.get("@stmt"), None, [], ctx)
        return 0, {"@cursor": 0, "@scrollopt": bound.get("@scrollopt"), "@ccopt": bound.get("@ccopt"),
                   "@rowcount": -1}

    # ---------------------------------------------------------------- fault procedures

    def proc_standin_fail(self, bound, extra, ctx):
        self.s.server.faults.add_fail(self.s.spid, bound.get("@match") or "", int(bound.get("@error") or 1205),
                                      int(bound.get("@times") if bound.get("@times") is not None else 1))
        return 0, {}

    def proc_standin_disconnect(self, bound, extra, ctx):
        after = bound.get("@after")
        self.s.server.faults.add_disconnect(self.s.spid, bound.get("@match") or "", 1 if after is None else int(after))
        return 0, {}

    def proc_standin_disconnect_all(self, bound, extra, ctx):
        self.s.server.drop_sessions(except_spid=self.s.spid)
        return 0, {}

    def proc_standin_offline(self, bound, extra, ctx):
        on = bound.get("@on")
        self.s.server.set_offline(bound.get("@db") or self.s.database, 1 if on is None else int(on), self.s.spid)
        return 0, {}

    def proc_standin_freeze(self, bound, extra, ctx):
        self.s.server.freeze(float(bound.get("@seconds") or 0), self.s.spid)
        return 0, {}

    # ---------------------------------------------------------------- SET options and small statements

    def set_option(self, toks, scope):
        s = self.s
        words = [t.value.upper() for t in toks[1:] if t.kind == "ident"]
        if not words:
            raise syntax_error(toks[1].value if len(toks) > 1 else "SET")
        opt = words[0]
        arg = toks[2:] if len(toks) > 2 else []
        if opt in BOOL_OPTIONS or opt in IGNORED_OPTIONS or (len(toks) > 2 and toks[2].text == ","):
            flag = words[-1]
            names = [t.value.upper() for t in toks[1:-1] if t.kind == "ident"]
            for n in names:
                if n in BOOL_OPTIONS:
                    if flag not in ("ON", "OFF"):
                        raise syntax_error(flag)
                    setattr(s, BOOL_OPTIONS[n], flag == "ON")
                elif n not in IGNORED_OPTIONS and n != "TRANSACTION":
                    raise SqlError(195, text="'%s' is not a recognized SET option." % n)
            return None
        if opt == "LOCK_TIMEOUT":
            s.lock_timeout = int(self.evaluate(arg, scope))
            return None
        if opt == "DATEFORMAT":
            value = str(self.evaluate(arg, scope) if arg[0].kind in ("var", "str") else arg[0].value).lower()
            if value not in sf.ORDERS:
                raise SqlError(2741, text="SET DATEFORMAT date order '%s' is invalid." % value)
            s.dateformat = value
            return None
        if opt == "DATEFIRST":
            s.datefirst = int(self.evaluate(arg, scope))
            return None
        if opt == "LANGUAGE":
            value = str(self.evaluate(arg, scope) if arg[0].kind in ("var", "str") else type_text(arg))
            s.set_language(value)
            return None
        if opt in ("ROWCOUNT",):
            if int(self.evaluate(arg, scope)) != 0:
                raise SqlError(102, text="SET ROWCOUNT is not supported by the stand-in.")
            return None
        if opt == "IDENTITY_INSERT":
            raise SqlError(102, text="SET IDENTITY_INSERT is not supported by the stand-in.")
        raise SqlError(195, text="'%s' is not a recognized SET option." % opt)

    def do_print(self, toks, scope, ctx):
        value = self.evaluate(toks[1:], scope)
        self.s.out.info(0, 1, 0, "" if value is None else sf.value_text(value))
        return None

    def do_return(self, toks, scope, ctx):
        from executor import ReturnSignal
        raise ReturnSignal(self.evaluate(toks[1:], scope) if len(toks) > 1 else 0)

    def do_break(self, toks, scope, ctx):
        raise StopIteration()

    def do_use(self, toks, scope, ctx):
        self.s.use_database(toks[1].value)
        return None

    def do_raiserror(self, toks, scope, ctx):
        inner = toks[1:]
        if inner and inner[0].text == "(":
            from translate import matching
            inner = inner[1:matching(toks, 1) - 1]
        args = split_commas(inner)
        msg = self.evaluate(args[0], scope)
        severity = int(self.evaluate(args[1], scope)) if len(args) > 1 else 16
        state = int(self.evaluate(args[2], scope)) if len(args) > 2 else 1
        values = [self.evaluate(a, scope) for a in args[3:]]
        text = _printf(str(msg), values) if isinstance(msg, str) else "Error %s" % msg
        number = 50000 if isinstance(msg, str) else int(msg)
        if severity <= 10:
            self.s.out.info(number, state, severity, text)
            return None
        raise SqlError(number, text=text, severity=severity, state=state, effect="statement")

    def do_throw(self, toks, scope, ctx):
        args = split_commas(toks[1:])
        if len(args) < 3:
            if self.s.caught is not None:
                raise self.s.caught
            raise syntax_error("THROW")
        number = int(self.evaluate(args[0], scope))
        text = str(self.evaluate(args[1], scope))
        state = int(self.evaluate(args[2], scope))
        raise SqlError(number, text=text, severity=16, state=state, effect="batch")

    def do_waitfor(self, toks, scope, ctx):
        if len(toks) < 3 or not toks[1].is_kw("DELAY"):
            raise SqlError(102, text="Only WAITFOR DELAY is supported by the stand-in.")
        value = str(self.evaluate(toks[2:], scope))
        h, m, sec = (value.split(":") + ["0", "0"])[:3]
        seconds = int(h) * 3600 + int(m) * 60 + float(sec)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.s.cancel_requested():
                raise Cancelled()
            time.sleep(min(0.05, max(0.0, end - time.monotonic())))
        return None


def _printf(fmt, values):
    it = iter(values)

    def sub(m):
        if m.group(0) == "%%":
            return "%"
        try:
            return str(next(it))
        except StopIteration:
            return "(null)"
    return re.sub(r"%%|%[-+ 0#]*\d*(?:\.\d+)?(?:h|l|I64)?[dioxXusc]", sub, fmt)
