"""T-SQL expressions and queries rewritten for SQLite.

Operators whose meaning depends on the operands' types at run time (+, -, comparisons)
become calls of the stand-in's functions, which apply SQL Server's conversion rules.
"""

from errors import SqlError, syntax_error
from sqlfuncs import best_fit
from tsql import KEYWORDS, Tok

SIMPLE_FUNCS = {
    "ISNULL": "ifnull", "COALESCE": "coalesce", "NULLIF": "nullif", "IIF": "iif",
    "COUNT": "count", "COUNT_BIG": "count", "SUM": "sum", "MIN": "min", "MAX": "max", "AVG": "avg",
    "ABS": "abs", "ROUND": "ms_round", "FLOOR": "ms_floor", "CEILING": "ms_ceiling", "POWER": "ms_power",
    "SQRT": "ms_sqrt", "SIGN": "sign", "LEN": "ms_len", "DATALENGTH": "ms_datalength", "LEFT": "ms_left",
    "RIGHT": "ms_right", "SUBSTRING": "ms_substring", "LTRIM": "ms_ltrim", "RTRIM": "ms_rtrim",
    "TRIM": "ms_trim", "UPPER": "ms_upper", "LOWER": "ms_lower", "REPLACE": "ms_replace",
    "CHARINDEX": "ms_charindex", "REPLICATE": "ms_replicate", "SPACE": "ms_space", "REVERSE": "ms_reverse",
    "STR": "ms_str", "CONCAT": "ms_concat", "CHAR": "ms_char", "NCHAR": "ms_char", "ASCII": "ms_unicode",
    "UNICODE": "ms_unicode", "GETDATE": "ms_getdate", "SYSDATETIME": "ms_getdate",
    "CURRENT_TIMESTAMP": "ms_getdate", "GETUTCDATE": "ms_getutcdate", "SYSUTCDATETIME": "ms_getutcdate",
    "YEAR": "ms_year", "MONTH": "ms_month", "DAY": "ms_day", "ISDATE": "ms_isdate",
    "ISNUMERIC": "ms_isnumeric", "NEWID": "ms_newid", "DB_NAME": "ms_db_name", "DB_ID": "ms_db_id",
    "SCOPE_IDENTITY": "ms_scope_identity", "APPLOCK_MODE": "ms_applock_mode",
    "APPLOCK_TEST": "ms_applock_test", "SERVERPROPERTY": "ms_serverproperty",
    "DATABASEPROPERTYEX": "ms_databasepropertyex", "USER_NAME": "ms_user_name", "SUSER_SNAME": "ms_login_name",
    "SUSER_NAME": "ms_login_name", "ORIGINAL_LOGIN": "ms_login_name", "HOST_NAME": "ms_host_name",
    "APP_NAME": "ms_app_name", "ERROR_MESSAGE": "ms_error_message", "ERROR_NUMBER": "ms_error_number",
    "ERROR_SEVERITY": "ms_error_severity", "ERROR_STATE": "ms_error_state", "XACT_STATE": "ms_xact_state",
    "OBJECT_NAME": "ms_object_name", "FORMATMESSAGE": "printf", "INDEX_COL": "ms_index_col",
}
NO_PAREN_FUNCS = {"CURRENT_TIMESTAMP": "ms_getdate()", "SYSTEM_USER": "ms_login_name()",
                  "CURRENT_USER": "ms_user_name()", "SESSION_USER": "ms_user_name()", "USER": "ms_user_name()"}
DATEPART_FUNCS = {"DATEADD": "ms_dateadd", "DATEDIFF": "ms_datediff", "DATEPART": "ms_datepart",
                  "DATENAME": "ms_datename"}
CMP_OPS = {"=": "=", "<>": "<>", "!=": "<>", "<": "<", ">": ">", "<=": "<=", ">=": ">=", "!<": ">=", "!>": "<="}
TABLE_HINTS = {"NOLOCK", "READUNCOMMITTED", "ROWLOCK", "UPDLOCK", "HOLDLOCK", "READPAST", "TABLOCK",
               "TABLOCKX", "PAGLOCK", "XLOCK", "NOWAIT", "SERIALIZABLE", "READCOMMITTED", "REPEATABLEREAD",
               "INDEX", "FORCESEEK"}
# Words after which a table name follows.
TABLE_INTRO = {"FROM", "JOIN", "INTO", "UPDATE", "TABLE"}
OPERAND_END = {"ident", "qident", "str", "num", "var", "gvar", "param"}


def q(name):
    """Backquotes: SQLite reads an unknown "name" as a string, but never an unknown `name`."""
    return "`" + name.replace("`", "``") + "`"


def sql_literal(s):
    return "'" + s.replace("'", "''") + "'"


def matching(toks, i):
    """Index of the ')' closing toks[i] == '('."""
    depth = 0
    for j in range(i, len(toks)):
        if toks[j].text == "(":
            depth += 1
        elif toks[j].text == ")":
            depth -= 1
            if depth == 0:
                return j
    raise SqlError(102, text="Incorrect syntax near '%s'." % toks[-1].value)


def split_commas(toks):
    parts, depth, start, case = [], 0, 0, 0
    for i, t in enumerate(toks):
        if t.text == "(":
            depth += 1
        elif t.text == ")":
            depth -= 1
        elif t.is_kw("CASE"):
            case += 1
        elif t.is_kw("END") and case:
            case -= 1
        elif t.text == "," and depth == 0 and not case:
            parts.append(toks[start:i])
            start = i + 1
    parts.append(toks[start:])
    return parts


def find_kw(toks, words, start=0):
    """First depth-0 index of one of the keywords (outside CASE)."""
    depth, case = 0, 0
    for i in range(start, len(toks)):
        t = toks[i]
        if t.text == "(":
            depth += 1
        elif t.text == ")":
            depth -= 1
        elif t.is_kw("CASE"):
            case += 1
        elif t.is_kw("END") and case:
            case -= 1
        elif depth == 0 and not case and t.kind == "ident" and t.value.upper() in words:
            return i
    return -1


def type_text(toks):
    out = ""
    for t in toks:
        out += t.value if t.kind in ("ident", "qident", "num") else t.text
    return out


class Item:
    __slots__ = ("kind", "text")

    def __init__(self, kind, text):
        self.kind, self.text = kind, text


class Translator:
    """Rewrites token lists; ctx is the session (names, variables, code page)."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.tables = []      # table names referenced (as SQLite names)
        self.nolock = set()   # of those, the ones read WITH (NOLOCK)
        self.trigger_rows = None  # {"inserted": [cols], "deleted": [cols]} inside a trigger body
        self.cast_types = {}  # result column (lower case) -> the type a top-level CAST gives it

    # ---------------------------------------------------------------- names

    def object_name(self, parts):
        """[db.][schema.]name -> SQLite reference."""
        parts = list(parts)
        if len(parts) >= 2 and parts[-2].lower() == "sys":
            return q("sys$" + parts[-1].lower())
        if len(parts) >= 2 and parts[-2].lower() == "information_schema":
            return q("INFORMATION_SCHEMA$" + parts[-1].upper())
        if self.trigger_rows is not None and len(parts) == 1 and parts[0].lower() in self.trigger_rows:
            return self.trigger_rows[parts[0].lower()][1]
        name = parts[-1]
        if len(parts) >= 3 and parts[-3] and parts[-3].lower() != self.ctx.database.lower():
            return self.ctx.attach(parts[-3]) + "." + q(name)
        return q(name)

    def var_ref(self, tok):
        name = tok.value.lower()
        if tok.kind == "gvar":
            return ":g_" + name[2:]
        if not self.ctx.has_var(name):
            raise SqlError(137, tok.value)
        return ":v_" + name[1:]

    # ---------------------------------------------------------------- expressions

    def expr(self, toks):
        return " ".join(it.text for it in self.combine(self.items(toks)))

    def items(self, toks):
        out, i, limit = [], 0, None
        while i < len(toks):
            t = toks[i]
            i, item = self._one(toks, i, out)
            if item == "TOP":
                i, limit = self._top(toks, i)
                continue
            if item is not None:
                out.append(item)
        if limit is not None:
            out.append(Item("kw", "LIMIT " + limit))
        return out

    def _prev_is_operand(self, out):
        return bool(out) and out[-1].kind == "opd"

    def _one(self, toks, i, out):
        t = toks[i]
        k = t.kind
        if t.text == "(":
            j = matching(toks, i)
            inner = toks[i + 1:j]
            if self._prev_is_operand(out) and self._hints(inner):
                return j + 1, None
            if inner and inner[0].is_kw("SELECT", "WITH"):
                text = self.select(inner)
            else:
                text = self.expr(inner)
            return j + 1, Item("opd", "(" + text + ")")
        if k == "str":
            return i + 1, Item("opd", self.literal(t))
        if k == "num":
            if t.value.lower().startswith("0x"):
                return i + 1, Item("opd", "X'" + t.value[2:] + ("0" if len(t.value) % 2 else "") + "'")
            return i + 1, Item("opd", t.value)
        if k in ("var", "gvar"):
            return i + 1, Item("opd", self.var_ref(t))
        if k == "param":
            raise SqlError(102, "?")
        if k == "op":
            return self._operator(t, i, out)
        if t.text == ",":
            return i + 1, Item("sep", ",")
        if t.text in (".", ";"):
            raise syntax_error(t.value)
        if t.text == ")":
            raise SqlError(102, ")")
        return self._word(toks, i, out)

    def _operator(self, t, i, out):
        v = t.value
        if v in CMP_OPS:
            return i + 1, Item("cmp", CMP_OPS[v])
        if v in ("+", "-"):
            return i + 1, Item("add" if self._prev_is_operand(out) else "unary", v)
        if v == "*" and not self._prev_is_operand(out):
            return i + 1, Item("opd", "*")
        if v == "~":
            return i + 1, Item("unary", "~")
        return i + 1, Item("mul", v)

    def _word(self, toks, i, out):
        t = toks[i]
        up = t.value.upper() if t.kind == "ident" else None
        nxt = toks[i + 1] if i + 1 < len(toks) else None
        if up == "TOP":
            return i + 1, "TOP"
        if up == "CASE":
            j = self._case_end(toks, i)
            return j + 1, Item("opd", "CASE " + self.expr(toks[i + 1:j]) + " END")
        if up == "WITH" and nxt is not None and nxt.text == "(":
            j = matching(toks, i + 1)
            if self._hints(toks[i + 2:j]):
                return j + 1, None
        if up == "NULL":
            return i + 1, Item("opd", "NULL")
        if up in NO_PAREN_FUNCS and (nxt is None or nxt.text != "("):
            return i + 1, Item("opd", NO_PAREN_FUNCS[up])
        if nxt is not None and nxt.text == "(" and t.kind == "ident" and (up not in KEYWORDS or up in ("LEFT", "RIGHT")):
            return self._function(toks, i)
        if up in KEYWORDS and t.kind == "ident":
            return i + 1, Item("kw", up)
        # a name, maybe qualified
        parts, j = [t.value], i + 1
        while j + 1 < len(toks) and toks[j].text == "." and toks[j + 1].kind in ("ident", "qident", "op"):
            if toks[j + 1].kind == "op":
                if toks[j + 1].value != "*":
                    break
                parts.append("*")
                j += 2
                break
            parts.append(toks[j + 1].value)
            j += 2
        while j < len(toks) and toks[j].text == "." and j + 1 < len(toks) and toks[j + 1].text == ".":
            parts.append("")  # db..table
            j += 1
        return self._name_item(parts, toks, i, j, out)

    def _name_item(self, parts, toks, i, j, out):
        prev = out[-1].text if out else ""
        if prev in TABLE_INTRO or (prev == "," and self._in_from(out)):
            ref = self.object_name([p for p in parts if p != ""] if parts.count("") == 0 else [parts[0], "dbo", parts[-1]])
            self.tables.append(ref)
            j = self._table_hints(toks, j, ref)
            return j, Item("opd", ref)
        if parts[-1] == "*":
            return j, Item("opd", ".".join(self._col_part(p) for p in parts[:-1]) + ".*")
        if self.trigger_rows is not None and len(parts) == 2 and parts[0].lower() in self.trigger_rows:
            return j, Item("opd", self.trigger_rows[parts[0].lower()][0] + "." + q(parts[1]))
        if len(parts) >= 3:
            parts = parts[-2:]
        return j, Item("opd", ".".join(self._col_part(p) for p in parts))

    @staticmethod
    def _col_part(p):
        return q(p)

    @staticmethod
    def _in_from(out):
        for it in reversed(out):
            if it.kind == "kw" and it.text in ("FROM",):
                return True
            if it.kind == "kw" and it.text in ("WHERE", "SELECT", "ON", "SET", "GROUP", "ORDER", "JOIN"):
                return False
        return False

    def _table_hints(self, toks, j, ref):
        # WITH (NOLOCK), (NOLOCK), or an alias followed by them
        k = j
        if k < len(toks) and toks[k].is_kw("AS"):
            k += 1
        if k < len(toks) and toks[k].kind in ("ident", "qident") and not (
                toks[k].kind == "ident" and toks[k].value.upper() in KEYWORDS):
            k += 1
        m = k
        if m < len(toks) and toks[m].is_kw("WITH") and m + 1 < len(toks) and toks[m + 1].text == "(":
            m += 1
        if m < len(toks) and toks[m].text == "(":
            end = matching(toks, m)
            inner = toks[m + 1:end]
            if inner and all(x.text == "," or (x.kind == "ident" and x.value.upper() in TABLE_HINTS) for x in inner):
                if any(x.is_kw("NOLOCK", "READUNCOMMITTED") for x in inner):
                    self.nolock.add(ref)
        return j

    def _hints(self, inner):
        return bool(inner) and all(x.text == "," or (x.kind == "ident" and x.value.upper() in TABLE_HINTS)
                                   for x in inner)

    def _case_end(self, toks, i):
        depth = 0
        for j in range(i, len(toks)):
            if toks[j].is_kw("CASE"):
                depth += 1
            elif toks[j].is_kw("END"):
                depth -= 1
                if depth == 0:
                    return j
        raise SqlError(102, text="Incorrect syntax near the keyword 'CASE'.")

    def _top(self, toks, i):
        t = toks[i] if i < len(toks) else None
        if t is None:
            raise SqlError(102, "TOP")
        if t.text == "(":
            j = matching(toks, i)
            limit, i = "(" + self.expr(toks[i + 1:j]) + ")", j + 1
        elif t.kind in ("num", "var"):
            limit, i = (t.value if t.kind == "num" else self.var_ref(t)), i + 1
        else:
            raise syntax_error(t.value)
        if i < len(toks) and toks[i].is_kw("PERCENT"):
            raise SqlError(102, text="TOP ... PERCENT is not supported by the stand-in.")
        return i, limit

    def literal(self, t):
        if t.n:
            return sql_literal(t.value)
        return sql_literal(best_fit(t.value, self.ctx.codepage))

    # ---------------------------------------------------------------- functions

    def _function(self, toks, i):
        name = toks[i].value.upper()
        j = matching(toks, i + 1)
        inner = toks[i + 2:j]
        args = split_commas(inner) if inner else []
        if name in ("CONVERT", "TRY_CONVERT"):
            if len(args) < 2:
                raise SqlError(102, ")")
            style = ", " + self.expr(args[2]) if len(args) > 2 else ", NULL"
            fn = "ms_convert" if name == "CONVERT" else "ms_try_convert"
            return j + 1, Item("opd", "%s(%s, %s%s)" % (fn, sql_literal(type_text(args[0])), self.expr(args[1]), style))
        if name in ("CAST", "TRY_CAST"):
            k = max(idx for idx, t in enumerate(inner) if t.is_kw("AS")) if any(t.is_kw("AS") for t in inner) else -1
            if k < 0:
                raise SqlError(102, ")")
            fn = "ms_convert" if name == "CAST" else "ms_try_convert"
            return j + 1, Item("opd", "%s(%s, %s, NULL)" % (fn, sql_literal(type_text(inner[k + 1:])), self.expr(inner[:k])))
        if name in DATEPART_FUNCS:
            part = sql_literal(type_text(args[0])) if args else "''"
            rest = "".join(", " + self.expr(a) for a in args[1:])
            return j + 1, Item("opd", "%s(%s%s)" % (DATEPART_FUNCS[name], part, rest))
        if name == "OBJECT_ID":
            kind = self.expr(args[1]) if len(args) > 1 else "NULL"
            return j + 1, Item("opd", "(SELECT o.id FROM __standin_objects o WHERE o.name = ms_objname(%s) "
                                      "AND ms_objtype(o.xtype, %s) AND o.xtype <> 'IX')" % (self.expr(args[0]), kind))
        if name == "IDENT_CURRENT":
            return j + 1, Item("opd", "(SELECT seq FROM sqlite_sequence WHERE name = ms_objname(%s) COLLATE NOCASE)"
                               % self.expr(args[0]))
        if name == "COL_LENGTH":
            return j + 1, Item("opd", "ms_col_length(%s, %s)" % (self.expr(args[0]), self.expr(args[1])))
        if name == "COUNT" and len(args) == 1 and len(args[0]) == 1 and args[0][0].text == "*":
            return j + 1, Item("opd", "count(*)")
        if name in ("COUNT", "SUM", "MIN", "MAX", "AVG") and inner and inner[0].is_kw("DISTINCT"):
            return j + 1, Item("opd", "%s(DISTINCT %s)" % (SIMPLE_FUNCS[name], self.expr(inner[1:])))
        if name not in SIMPLE_FUNCS:
            raise SqlError(195, text="'%s' is not a recognized built-in function name." % toks[i].value)
        return j + 1, Item("opd", "%s(%s)" % (SIMPLE_FUNCS[name], ", ".join(self.expr(a) for a in args)))

    # ---------------------------------------------------------------- precedence

    def combine(self, items):
        items = self._unary(items)
        items = self._chain(items, ("mul",), lambda a, op, b: "%s %s %s" % (a, op, b))
        items = self._chain(items, ("add",), lambda a, op, b: "%s(%s, %s)" % ("ms_add" if op == "+" else "ms_sub", a, b))
        items = self._chain(items, ("cmp",), lambda a, op, b: "(ms_cmp(%s, %s) %s 0)" % (a, b, op), once=True)
        for it in items:
            if it.kind in ("add", "mul", "cmp", "unary"):
                raise SqlError(102, it.text)
        return items

    @staticmethod
    def _unary(items):
        out = []
        for it in items:
            if out and out[-1].kind == "unary" and it.kind == "opd":
                op = out.pop().text
                it = Item("opd", "(%s%s)" % ("" if op == "+" else op, it.text))
            out.append(it)
        return out

    @staticmethod
    def _chain(items, kinds, make, once=False):
        out, i = [], 0
        while i < len(items):
            it = items[i]
            if it.kind in kinds and out and out[-1].kind == "opd" and i + 1 < len(items) and items[i + 1].kind == "opd":
                left = out.pop()
                out.append(Item("opd", make(left.text, it.text, items[i + 1].text)))
                i += 2
                continue
            out.append(it)
            i += 1
        return out

    # ---------------------------------------------------------------- queries

    def select(self, toks, name_columns=False, aliases=None):
        """A SELECT (or a UNION of them); unnamed expressions get empty names when asked,
        or every item the given names (None when an item is a star)."""
        if name_columns or aliases:
            toks = self._name_select_list(toks, aliases)
            if toks is None:
                return None
        return self.expr(toks)

    def _name_select_list(self, toks, aliases=None):
        start = 1
        while start < len(toks) and toks[start].is_kw("DISTINCT", "ALL"):
            start += 1
        if start < len(toks) and toks[start].is_kw("TOP"):
            start += 1
            if start < len(toks) and toks[start].text == "(":
                start = matching(toks, start) + 1
            else:
                start += 1
        end = find_kw(toks, {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT",
                             "INTERSECT", "OPTION", "FOR"}, start)
        end = len(toks) if end < 0 else end
        parts = split_commas(toks[start:end])
        if any(not p for p in parts):
            raise syntax_error(toks[end].value if end < len(toks) else toks[-1].value)
        rebuilt = []
        for n, part in enumerate(parts):
            if n:
                rebuilt.append(Tok("punct", ",", ",", 0))
            if aliases is not None:
                if not part or part[-1].text == "*" or n >= len(aliases):
                    return None
                body = self._named_item(part)
                if len(body) >= 2 and body[-2].is_kw("AS"):
                    body = body[:-2]
                rebuilt.extend(body + [Tok("ident", "AS", "AS", 0), Tok("qident", q(aliases[n]), aliases[n], 0)])
                continue
            item = self._named_item(part)
            self._note_cast(item)
            rebuilt.extend(item)
        return toks[:start] + rebuilt + toks[end:]

    def _note_cast(self, item):
        # "CAST(x AS ntext) AS name": the column's type is the cast's, as SQL Server sends it.
        if len(item) < 6 or not item[0].is_kw("CAST") or item[1].text != "(" or not item[-2].is_kw("AS"):
            return
        close = matching(item, 1)
        inner = item[2:close]
        at = max((i for i, t in enumerate(inner) if t.is_kw("AS")), default=-1)
        if at > 0 and close == len(item) - 3:
            self.cast_types[item[-1].value.lower()] = "".join(t.text for t in inner[at + 1:]).lower()

    @staticmethod
    def _named_item(part):
        if not part:
            raise SqlError(102, ",")
        if len(part) >= 3 and part[0].kind in ("ident", "qident", "str") and part[1].text == "=" \
                and part[0].kind != "var":
            alias = part[0].value
            return part[2:] + [Tok("ident", "AS", "AS", 0), Tok("qident", q(alias), alias, 0)]
        last = part[-1]
        if len(part) >= 2 and last.kind in ("ident", "qident", "str") and not (
                last.kind == "ident" and last.value.upper() in KEYWORDS):
            before = part[-2]
            if before.is_kw("AS") or before.kind in OPERAND_END or before.text == ")":
                if before.text != ".":
                    alias_tok = Tok("qident", q(last.value), last.value, 0)
                    body = part[:-2] if before.is_kw("AS") else part[:-1]
                    return body + [Tok("ident", "AS", "AS", 0), alias_tok]
        plain = all(t.kind in ("ident", "qident") or t.text == "." for t in part)
        if plain or (part[-1].text == "*"):
            return part
        return part + [Tok("ident", "AS", "AS", 0), Tok("qident", "``", "", 0)]
