"""Runs T-SQL batches for a session: control flow, variables, DML, transactions and errors."""

import contextlib
import datetime
import decimal
import sqlite3
import sys
import traceback

import catalog
import sqlfuncs as sf
import tsql
from ddl import DdlMixin
from errors import SqlError, syntax_error
from locks import Cancelled
from procs import ProcMixin
from tds import Col
from translate import Translator, find_kw, matching, q, split_commas, sql_literal, type_text

IMPLICIT_STARTERS = {"INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "TRUNCATE", "SELECT"}
WRITE_KINDS = {"INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "TRUNCATE"}


class BatchAbort(Exception):
    pass


class ReturnSignal(Exception):
    def __init__(self, value=0):
        super().__init__()
        self.value = value


class Caught(Exception):
    def __init__(self, error):
        super().__init__()
        self.error = error


class Disconnect(Exception):
    """Close the session's socket without an answer."""


class Scope:
    def __init__(self):
        self.vars = {}  # "@name" -> [type, value]
        self.identity = None


class Ctx:
    def __init__(self, sql, inproc=False, in_try=False):
        self.sql, self.inproc, self.in_try = sql, inproc, in_try


def py_value(v):
    """A parameter value as the stand-in keeps it inside SQLite."""
    if isinstance(v, datetime.datetime):
        return sf.dt_text(v)
    if isinstance(v, decimal.Decimal):
        return int(v) if v == v.to_integral_value() and v.as_tuple().exponent >= 0 else float(v)
    if isinstance(v, bool):
        return int(v)
    return v


class Executor(DdlMixin, ProcMixin):
    def __init__(self, session):
        self.s = session

    # ---------------------------------------------------------------- batches

    def run_batch(self, sql, scope=None, inproc=False):
        """Runs a batch; errors are sent; BatchAbort and Disconnect propagate."""
        try:
            nodes = tsql.parse(sql)
        except SqlError as e:
            self.handle_error(e, Ctx(sql, inproc), tokens=None)
            return
        for n, node in enumerate(nodes):
            if n and node.kind == "stmt" and node.first in ("CREATE", "ALTER") and len(node.toks) > 1 and \
                    node.toks[1].is_kw("VIEW", "TRIGGER", "PROCEDURE", "PROC", "FUNCTION"):
                word = "CREATE " + node.toks[1].value.upper()
                self.handle_error(SqlError(111, text="'%s' must be the first statement in a query batch." % word,
                                           effect="batch"), Ctx(sql, inproc))
        scope = scope or Scope()
        try:
            self.run_nodes(nodes, scope, Ctx(sql, inproc))
        except ReturnSignal:
            pass

    def run_nodes(self, nodes, scope, ctx):
        for node in nodes:
            self.run_node(node, scope, ctx)

    def run_node(self, node, scope, ctx):
        kind = node.kind
        self.s.scope = scope
        if kind == "stmt":
            try:
                self.statement(node, scope, ctx)
            except SqlError as e:
                self.handle_error(e, ctx, node)
            except sqlite3.Error as e:
                self.handle_error(self.map_error(e, node.text), ctx, node)
            except (ValueError, TypeError, KeyError, IndexError, AttributeError) as e:
                traceback.print_exc()
                self.handle_error(SqlError(8180, text="Statement(s) could not be prepared.",
                                           effect="statement"), ctx, node)
        elif kind == "if":
            try:
                ok = self.condition(node.cond, scope)
            except SqlError as e:
                self.handle_error(e, ctx, node)
                return
            branch = node.then if ok else node.other
            if branch is not None:
                self.run_node(branch, scope, ctx)
        elif kind == "block":
            self.run_nodes(node.body, scope, ctx)
        elif kind == "while":
            for _ in range(100000):
                if not self.condition(node.cond, scope):
                    break
                try:
                    self.run_node(node.body, scope, ctx)
                except StopIteration:
                    break
        elif kind == "try":
            inner = Ctx(ctx.sql, ctx.inproc, in_try=True)
            try:
                self.run_nodes(node.body, scope, inner)
            except Caught as c:
                self.s.caught = c.error
                self.run_nodes(node.handler, scope, ctx)

    def handle_error(self, e, ctx, node=None, tokens=None):
        self.s.last_error = e.number
        if e.effect == "batch_rollback":
            self.rollback_all()
        if ctx.in_try and e.severity > 10:
            raise Caught(e)
        line = 1
        if node is not None and getattr(node, "toks", None):
            line = ctx.sql[:node.toks[0].pos].count("\n") + 1
        self.s.out.error(e, line)
        self.s.errors.append(e.number)
        self.s.out.done(error=True, inproc=ctx.inproc)
        if e.effect == "fatal":
            raise Disconnect()
        if e.effect in ("batch", "batch_rollback") or (self.s.xact_abort and e.severity >= 11):
            if self.s.xact_abort and self.s.trancount:
                self.rollback_all()
            raise BatchAbort()

    # ---------------------------------------------------------------- statements

    def statement(self, node, scope, ctx):
        action = self.s.server.faults.before_statement(self.s, node.text)
        if action and action[0] == "fail":
            err = action[1]
            raise err
        first = node.first
        if self.s.implicit_transactions and self.s.trancount == 0 and self._starts_implicit(node):
            self.begin_tran(implicit=True)
        self.s.trigger_identity = None
        handler = {
            "SELECT": self.do_select, "INSERT": self.do_insert, "UPDATE": self.do_update,
            "DELETE": self.do_delete, "SET": self.do_set, "DECLARE": self.do_declare,
            "EXEC": self.do_exec, "EXECUTE": self.do_exec, "BEGIN": self.do_begin, "COMMIT": self.do_commit,
            "ROLLBACK": self.do_rollback, "SAVE": self.do_save, "CREATE": self.do_create, "ALTER": self.do_alter,
            "DROP": self.do_drop, "TRUNCATE": self.do_truncate, "PRINT": self.do_print, "RETURN": self.do_return,
            "USE": self.do_use, "RAISERROR": self.do_raiserror, "THROW": self.do_throw,
            "WAITFOR": self.do_waitfor, "BREAK": self.do_break, "WITH": self.do_select,
        }.get(first)
        if handler is None:
            raise syntax_error(node.toks[0].value)
        count = handler(node.toks, scope, ctx)
        self.s.last_error = 0
        if action and action[0] == "disconnect":
            if self.s.trancount == 0:
                pass  # the statement ran in its own transaction and is committed
            raise Disconnect()
        if first in ("SELECT", "INSERT", "UPDATE", "DELETE", "WITH") and count is not None:
            self.s.rowcount = count
            self.s.out.done(count=None if self.s.nocount else count, inproc=ctx.inproc)

    def _starts_implicit(self, node):
        if node.first not in IMPLICIT_STARTERS:
            return node.first == "BEGIN" and len(node.toks) > 1 and node.toks[1].is_kw("TRAN", "TRANSACTION")
        if node.first == "SELECT":
            return find_kw(node.toks, {"FROM"}) >= 0 and not (len(node.toks) > 2 and node.toks[1].kind == "var"
                                                                and node.toks[2].text == "=")
        return True

    # ---------------------------------------------------------------- running SQL in SQLite

    def params(self, scope):
        p = {"v_" + k[1:]: v[1] for k, v in scope.vars.items()}
        s = self.s
        p.update({"g_trancount": s.trancount, "g_identity": s.identity, "g_rowcount": s.rowcount,
                  "g_error": s.last_error, "g_spid": s.spid, "g_version": s.server.version_text(),
                  "g_servername": "STANDIN", "g_servicename": "MSSQLSERVER", "g_language": s.language,
                  "g_datefirst": s.datefirst, "g_lock_timeout": s.lock_timeout, "g_fetch_status": -1,
                  "g_options": 5496 if s.implicit_transactions else 5496 - 2, "g_procid": 0,
                  "g_nestlevel": 0, "g_textsize": 2147483647, "g_max_connections": 32767,
                  "g_microsoftversion": 0x0F0007D0, "g_dbts": b"\x00" * 8})
        return p

    def translator(self):
        return Translator(self.s)

    def run_sql(self, sql, scope, write=False, tables=(), nolock=(), fetch=True):
        s = self.s
        if not write and tables and not s.holds_write and not all(t in nolock for t in tables):
            s.server.locks.wait_readable(s, s.database, s.lock_timeout)
        s.pending_error = None
        try:
            before = s.conn.total_changes
            cur = s.conn.execute(sql, self.params(scope))
            rows = cur.fetchall() if fetch else []
            changed = cur.rowcount if cur.rowcount >= 0 or not write else s.conn.total_changes - before
            return cur.description, rows, changed, cur.lastrowid
        except sqlite3.Error as e:
            raise self.map_error(e, sql)

    @contextlib.contextmanager
    def write_unit(self):
        """One statement's writes: inside the open transaction, or committed on their own."""
        s = self.s
        self.ensure_write()
        conn = s.conn
        if s.sqlite_tx:
            conn.execute("SAVEPOINT __stmt")
            try:
                yield
            except BaseException:
                self._quiet(conn, "ROLLBACK TO __stmt")
                self._quiet(conn, "RELEASE __stmt")
                raise
            conn.execute("RELEASE __stmt")
            return
        conn.execute("BEGIN IMMEDIATE")
        try:
            yield
            conn.execute("COMMIT")
        except BaseException:
            self._quiet(conn, "ROLLBACK")
            raise
        finally:
            s.holds_write = False
            s.server.locks.release_write(s)

    @staticmethod
    def _quiet(conn, sql):
        try:
            conn.execute(sql)
        except sqlite3.Error:
            pass

    def ensure_write(self):
        s = self.s
        if not s.holds_write:
            s.server.locks.acquire_write(s, s.database, s.lock_timeout)
            s.holds_write = True
        if s.trancount > 0 and not s.sqlite_tx:
            try:
                s.conn.execute("BEGIN IMMEDIATE")
            except sqlite3.Error as e:
                raise self.map_error(e, "BEGIN")
            s.sqlite_tx = True

    def map_error(self, e, sql):
        s = self.s
        if s.pending_error is not None:
            err, s.pending_error = s.pending_error, None
            return err
        msg = str(e)
        low = msg.lower()
        if "interrupted" in low:
            return Cancelled()
        if low.startswith("no such table: "):
            name = msg.split(": ", 1)[1]
            return SqlError(208, name.split(".")[-1])
        if low.startswith("no such column: "):
            return SqlError(207, msg.split(": ", 1)[1].split(".")[-1])
        if low.startswith("ambiguous column name: "):
            return SqlError(209, text="Ambiguous column name '%s'." % msg.split(": ", 1)[1].split(".")[-1])
        if low.startswith("not null constraint failed: "):
            table, _, col = msg.split(": ", 1)[1].partition(".")
            verb = "UPDATE" if sql.lstrip().upper().startswith("UPDATE") else "INSERT"
            return SqlError(515, col, "%s.dbo.%s" % (s.database, table), verb)
        if low.startswith("unique constraint failed: "):
            return self._unique_error(msg.split(": ", 1)[1])
        if low.startswith("check constraint failed: "):
            name = msg.split(": ", 1)[1]
            verb = "UPDATE" if sql.lstrip().upper().startswith("UPDATE") else "INSERT"
            return SqlError(547, text='The %s statement conflicted with the CHECK constraint "%s". '
                                      'The conflict occurred in database "%s".' % (verb, name, s.database))
        if "database is locked" in low or "database table is locked" in low:
            return SqlError(1222)
        if "values for" in low and "columns" in low or "has" in low and "values were supplied" in low:
            return SqlError(213)
        if low.startswith("near ") and "syntax error" in low:
            near = msg.split('"')[1] if '"' in msg else ""
            return syntax_error(near)
        if "misuse of aggregate" in low:
            return SqlError(147, text="An aggregate may not appear in the WHERE clause unless it is in a subquery "
                                      "contained in a HAVING clause or a select list, and the column being "
                                      "aggregated is an outer reference.")
        print("standin: unmapped SQLite error %r for %r" % (msg, sql), file=sys.stderr, flush=True)
        return SqlError(8180, text="Statement(s) could not be prepared.")

    def _unique_error(self, cols_text):
        cols = [c.strip() for c in cols_text.split(",")]
        table = cols[0].split(".")[0]
        names = [c.split(".", 1)[1].lower() for c in cols]
        obj = catalog.find_object(self.s.conn, table, ("U",))
        if obj:
            for c in catalog.children(self.s.conn, obj["id"], ("PK", "UQ", "IX")):
                if [x.lower() for x in (c["col"] or "").split(",")] == names:
                    if c["xtype"] == "IX":
                        return SqlError(2601, "dbo." + table, c["name"], "?")
                    kind = "PRIMARY KEY" if c["xtype"] == "PK" else "UNIQUE KEY"
                    return SqlError(2627, kind, c["name"], "dbo." + table, "?")
        return SqlError(2627, "PRIMARY KEY", "PK_" + table, "dbo." + table, "?")

    def evaluate(self, toks, scope):
        tr = self.translator()
        sql = "SELECT " + tr.expr(toks)
        _d, rows, _n, _l = self.run_sql(sql, scope, tables=tr.tables, nolock=tr.nolock)
        return rows[0][0] if rows else None

    def condition(self, toks, scope):
        tr = self.translator()
        sql = "SELECT CASE WHEN %s THEN 1 ELSE 0 END" % tr.expr(toks)
        _d, rows, _n, _l = self.run_sql(sql, scope, tables=tr.tables, nolock=tr.nolock)
        return bool(rows and rows[0][0])

    # ---------------------------------------------------------------- SELECT

    def do_select(self, toks, scope, ctx):
        if len(toks) > 2 and toks[1].kind == "var" and toks[2].text == "=":
            return self.select_assign(toks, scope)
        if find_kw(toks, {"INTO"}) >= 0:
            raise SqlError(102, text="SELECT ... INTO is not supported by the stand-in.")
        tr = self.translator()
        sql = tr.select(toks, name_columns=True)
        desc, rows, _n, _l = self.run_sql(sql, scope, tables=tr.tables, nolock=tr.nolock)
        if self.s.fmtonly:
            rows = []
        self.send_rows(desc, rows, tr.tables, tr.cast_types)
        return len(rows)

    def select_assign(self, toks, scope):
        end = find_kw(toks, {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION"}, 1)
        end = len(toks) if end < 0 else end
        targets, exprs = [], []
        for part in split_commas(toks[1:end]):
            if len(part) < 3 or part[0].kind != "var" or part[1].text != "=":
                raise SqlError(141, text="A SELECT statement that assigns a value to a variable must not be "
                                         "combined with data-retrieval operations.")
            targets.append(part[0])
            exprs.append(part[2:])
        tr = self.translator()
        sql = "SELECT " + ", ".join(tr.expr(e) for e in exprs) + " " + tr.expr(toks[end:])
        _d, rows, _n, _l = self.run_sql(sql, scope, tables=tr.tables, nolock=tr.nolock)
        for row in rows:
            for t, v in zip(targets, row):
                self.assign_var(scope, t, v)
        self.s.rowcount = len(rows)
        return None

    def send_rows(self, desc, rows, tables=(), cast_types=None):
        names = [d[0] for d in desc] if desc else []
        hints = self.column_hints(tables)
        hints.update(cast_types or {})
        cols = [choose_col(n, [r[i] for r in rows], hints.get(n.lower()), self.s.server.collation_bytes)
                for i, n in enumerate(names)]
        self.s.out.result(cols, rows)

    def column_hints(self, tables):
        hints = {}
        for t in tables:
            name = t.strip("`").split("`.`")[-1].replace("``", "`")
            try:
                _obj, cols = catalog.table_columns(self.s.conn, name)
            except sqlite3.Error:
                cols = None
            for c in cols or []:
                hints.setdefault(c["name"].lower(), c["type"])
        return hints

    # ---------------------------------------------------------------- INSERT / UPDATE / DELETE

    def target_table(self, toks, i):
        parts = [toks[i].value]
        i += 1
        while i + 1 < len(toks) and toks[i].text == ".":
            parts.append(toks[i + 1].value)
            i += 2
        name = parts[-1]
        if len(parts) >= 2 and parts[-2].lower() not in ("dbo", ""):
            raise SqlError(208, ".".join(parts))
        obj, cols = catalog.table_columns(self.s.conn, name)
        if obj is None:
            raise SqlError(208, ".".join(parts))
        if obj["xtype"] != "U":
            raise SqlError(4405, text="View or function '%s' is not updatable because the modification "
                                      "affects multiple base tables." % name)
        if i + 1 < len(toks) and toks[i].is_kw("WITH") and toks[i + 1].text == "(":
            i = matching(toks, i + 1) + 1
        return obj, cols, i

    def do_insert(self, toks, scope, ctx):
        i = 2 if len(toks) > 1 and toks[1].is_kw("INTO") else 1
        obj, cols, i = self.target_table(toks, i)
        table = obj["name"]
        by_name = {c["name"].lower(): c for c in cols}
        if i < len(toks) and toks[i].text == "(":
            j = matching(toks, i)
            names = [type_text(p) for p in split_commas(toks[i + 1:j])]
            i = j + 1
            targets = []
            for n in names:
                c = by_name.get(n.lower())
                if c is None:
                    raise SqlError(207, n)
                if c["identity"]:
                    raise SqlError(544, text="Cannot insert explicit value for identity column in table '%s' "
                                             "when IDENTITY_INSERT is set to OFF." % table)
                targets.append(c)
        else:
            targets = [c for c in cols if not c["identity"]]
        tr = self.translator()
        returning, i = self.output_clause(toks, i, tr)
        collist = "(" + ", ".join(q(c["name"]) for c in targets) + ")"
        rest = toks[i:]
        if not rest:
            raise SqlError(102, text="Incorrect syntax near '%s'." % toks[-1].value)
        if rest[0].is_kw("DEFAULT") and len(rest) > 1 and rest[1].is_kw("VALUES"):
            sql = "INSERT INTO %s DEFAULT VALUES" % q(table)
        elif rest[0].is_kw("VALUES"):
            sql = "INSERT INTO %s %s VALUES %s" % (q(table), collist, self.values_rows(rest[1:], targets, table, tr))
        elif rest[0].is_kw("SELECT", "WITH") or rest[0].text == "(":
            names = ["c%d" % n for n in range(len(targets))]
            picks = ", ".join(self.assign_expr(table, c, q(names[n])) for n, c in enumerate(targets))
            named = tr.select(rest, aliases=names) if rest[0].is_kw("SELECT") else None
            if named is not None:  # also valid inside a trigger, where SQLite takes no WITH
                sql = "INSERT INTO %s %s SELECT %s FROM (%s)" % (q(table), collist, picks, named)
            else:
                sql = "WITH `__src`(%s) AS (%s) INSERT INTO %s %s SELECT %s FROM `__src`" % (
                    ", ".join(q(n) for n in names), tr.select(rest), q(table), collist, picks)
        else:
            raise syntax_error(rest[0].value)
        sql += returning
        with self.write_unit():
            desc, rows, n, lastrow = self.run_sql(sql, scope, write=True, tables=tr.tables, nolock=tr.nolock)
        if returning:
            n = len(rows)
            self.send_rows(desc, rows, [q(table)])
        if n > 0 and any(c["identity"] for c in cols):
            scope.identity = lastrow
            self.s.identity = self.s.trigger_identity if self.s.trigger_identity is not None else lastrow
        elif self.s.trigger_identity is not None:
            self.s.identity = self.s.trigger_identity
        return n

    def values_rows(self, toks, targets, table, tr):
        rows, i = [], 0
        while i < len(toks):
            if toks[i].text != "(":
                raise syntax_error(toks[i].value)
            j = matching(toks, i)
            vals = split_commas(toks[i + 1:j])
            if len(vals) > len(targets):
                raise SqlError(110, text="There are fewer columns in the INSERT statement than values specified "
                                         "in the VALUES clause. The number of values in the VALUES clause must "
                                         "match the number of columns specified in the INSERT statement.")
            if len(vals) < len(targets):
                raise SqlError(109, text="There are more columns in the INSERT statement than values specified "
                                         "in the VALUES clause. The number of values in the VALUES clause must "
                                         "match the number of columns specified in the INSERT statement.")
            rows.append("(" + ", ".join(self.assign_expr(table, c, tr.expr(v)) for c, v in zip(targets, vals)) + ")")
            i = j + 1
            if i < len(toks) and toks[i].text == ",":
                i += 1
        return ", ".join(rows)

    @staticmethod
    def assign_expr(table, col, sql):
        return "ms_assign(%s, %s, %s)" % (sql_literal(table + "." + col["name"]), sql_literal(col["type"]), sql)

    def output_clause(self, toks, i, tr):
        if i >= len(toks) or not toks[i].is_kw("OUTPUT"):
            return "", i
        end = find_kw(toks, {"VALUES", "SELECT", "DEFAULT", "FROM", "WHERE", "EXEC", "EXECUTE"}, i + 1)
        end = len(toks) if end < 0 else end
        items = []
        for part in split_commas(toks[i + 1:end]):
            if len(part) >= 3 and part[0].value.lower() in ("inserted", "deleted") and part[1].text == ".":
                if part[0].value.lower() == "deleted":
                    raise SqlError(102, text="OUTPUT DELETED is not supported by the stand-in.")
                rest = part[2:]
                items.append("*" if rest[0].text == "*" else tr.expr(rest))
            else:
                items.append(tr.expr(part))
        return " RETURNING " + ", ".join(items), end

    def do_update(self, toks, scope, ctx):
        obj, cols, i = self.target_table(toks, 1)
        table = obj["name"]
        by_name = {c["name"].lower(): c for c in cols}
        if i >= len(toks) or not toks[i].is_kw("SET"):
            raise syntax_error(toks[i].value if i < len(toks) else "")
        end = find_kw(toks, {"FROM", "WHERE", "OUTPUT", "OPTION"}, i + 1)
        end = len(toks) if end < 0 else end
        tr = self.translator()
        sets = []
        for part in split_commas(toks[i + 1:end]):
            k = next((n for n, t in enumerate(part) if t.kind == "op" and t.value in ("=", "+=", "-=")), -1)
            if k < 1:
                raise syntax_error(part[0].value if part else "SET")
            name = part[k - 1].value
            col = by_name.get(name.lower())
            if col is None:
                raise SqlError(207, name)
            value = tr.expr(part[k + 1:])
            if part[k].value != "=":
                value = "%s(%s, %s)" % ("ms_add" if part[k].value == "+=" else "ms_sub", q(col["name"]), value)
            sets.append("%s = %s" % (q(col["name"]), self.assign_expr(table, col, value)))
        rest = toks[end:]
        returning = ""
        if rest and rest[0].is_kw("OUTPUT"):
            returning, k = self.output_clause(rest, 0, tr)
            rest = rest[k:]
        sql = "UPDATE %s SET %s %s%s" % (q(table), ", ".join(sets), tr.expr(rest), returning)
        with self.write_unit():
            desc, rows, n, _l = self.run_sql(sql, scope, write=True, tables=tr.tables + [q(table)], nolock=tr.nolock)
        if returning:
            n = len(rows)
            self.send_rows(desc, rows, [q(table)])
        return n

    def do_delete(self, toks, scope, ctx):
        i = 2 if len(toks) > 1 and toks[1].is_kw("FROM") else 1
        obj, _cols, i = self.target_table(toks, i)
        tr = self.translator()
        sql = "DELETE FROM %s %s" % (q(obj["name"]), tr.expr(toks[i:]))
        with self.write_unit():
            _d, _rows, n, _l = self.run_sql(sql, scope, write=True, tables=tr.tables, nolock=tr.nolock)
        return n

    # ---------------------------------------------------------------- variables and SET

    def declare_var(self, scope, tok, typ):
        name = tok.value.lower()
        if name in scope.vars:
            raise SqlError(134, tok.value)
        scope.vars[name] = [typ, None]

    def assign_var(self, scope, tok, value):
        name = tok.value.lower()
        if name not in scope.vars:
            raise SqlError(137, tok.value)
        typ = scope.vars[name][0]
        scope.vars[name][1] = sf.convert(typ, value, None, self.s.dateformat, self.s.codepage) if typ else value

    def do_declare(self, toks, scope, ctx):
        for part in split_commas(toks[1:]):
            if not part or part[0].kind != "var":
                raise syntax_error(part[0].value if part else "DECLARE")
            k = next((n for n, t in enumerate(part) if t.text == "="), len(part))
            typ_toks = part[1:k]
            if typ_toks and typ_toks[0].is_kw("AS"):
                typ_toks = typ_toks[1:]
            if typ_toks and typ_toks[0].is_kw("TABLE", "CURSOR"):
                raise SqlError(102, text="Table variables and cursors are not supported by the stand-in.")
            typ = type_text(typ_toks)
            if sf.type_family(typ) is None:
                raise SqlError(2715, text="Column, parameter, or variable #1: Cannot find data type %s." % typ)
            self.declare_var(scope, part[0], typ)
            if k < len(part):
                self.assign_var(scope, part[0], self.evaluate(part[k + 1:], scope))
        return None

    def do_set(self, toks, scope, ctx):
        if len(toks) > 2 and toks[1].kind == "var":
            op = toks[2].value
            if op not in ("=", "+=", "-="):
                raise syntax_error(toks[2].value)
            value = self.evaluate(toks[3:], scope)
            if op != "=":
                cur = scope.vars.get(toks[1].value.lower(), [None, None])[1]
                value = sf.add(cur, value, self.s.dateformat, sub=op == "-=")
            self.assign_var(scope, toks[1], value)
            return None
        return self.set_option(toks, scope)

    # ---------------------------------------------------------------- transactions

    def begin_tran(self, implicit=False):
        s = self.s
        if s.trancount == 0:
            s.new_descriptor()
            s.tx_implicit = implicit
            s.out.envchange_tran("begin", s.descriptor)
            s.trancount = 2 if (s.implicit_transactions and not implicit) else 1
        else:
            s.trancount += 1

    def do_begin(self, toks, scope, ctx):
        if self.s.implicit_transactions and self.s.trancount == 0:
            self.begin_tran(implicit=True)
            self.s.trancount += 1
            return None
        self.begin_tran()
        return None

    def do_commit(self, toks, scope, ctx):
        s = self.s
        if s.trancount == 0:
            raise SqlError(3902)
        if s.trancount > 1:
            s.trancount -= 1
            return None
        self.commit_all()
        return None

    def commit_all(self):
        s = self.s
        if s.sqlite_tx:
            try:
                s.conn.execute("COMMIT")
            except sqlite3.Error as e:
                raise self.map_error(e, "COMMIT")
        self._end_tran("commit")

    def rollback_all(self):
        s = self.s
        if s.trancount == 0 and not s.sqlite_tx:
            return
        if s.sqlite_tx:
            self._quiet(s.conn, "ROLLBACK")
        self._end_tran("rollback")

    def _end_tran(self, how):
        s = self.s
        had = s.trancount > 0
        s.sqlite_tx = False
        s.trancount = 0
        s.savepoints = []
        s.holds_write = False
        s.server.locks.release_write(s)
        s.server.locks.release_owner(s, "transaction")
        if had:
            s.out.envchange_tran(how, s.descriptor)
            s.descriptor = b"\x00" * 8

    def do_rollback(self, toks, scope, ctx):
        s = self.s
        name = self._tran_name(toks)
        if s.trancount == 0:
            raise SqlError(3903)
        if name and name.lower() in [p.lower() for p in s.savepoints]:
            idx = max(i for i, p in enumerate(s.savepoints) if p.lower() == name.lower())
            if s.sqlite_tx:
                s.conn.execute('ROLLBACK TO %s' % q("sp_" + name.lower()))
            s.savepoints = s.savepoints[:idx + 1]
            return None
        if name and name.lower() != (s.tran_name or "").lower():
            raise SqlError(6401, name)
        self.rollback_all()
        return None

    def do_save(self, toks, scope, ctx):
        s = self.s
        name = self._tran_name(toks)
        if s.trancount == 0:
            raise SqlError(628, text="Cannot issue SAVE TRANSACTION when there is no active transaction.")
        if not name:
            raise syntax_error("TRANSACTION")
        self.ensure_write()
        s.conn.execute("SAVEPOINT %s" % q("sp_" + name.lower()))
        s.savepoints.append(name)
        return None

    def _tran_name(self, toks):
        rest = toks[1:]
        if rest and rest[0].is_kw("TRAN", "TRANSACTION", "WORK"):
            rest = rest[1:]
        if not rest:
            return None
        if rest[0].kind == "var":
            return str(self.evaluate(rest[:1], Scope()) if False else rest[0].value)
        return rest[0].value


def choose_col(name, values, hint, collation):
    """The TDS column for a result column: the declared type when the values fit it."""
    present = [v for v in values if v is not None]
    fam = sf.type_family(hint) if hint else None
    if fam and _fits(fam, present):
        return _col_for_type(name, hint, fam, collation, present)
    if present and all(isinstance(v, int) for v in present):
        big = any(not -2 ** 31 <= v < 2 ** 31 for v in present)
        return Col(name, "int", 8 if big else 4)
    if present and all(isinstance(v, (int, float)) for v in present):
        return Col(name, "float")
    if present and all(sf.is_dt(v) for v in present):
        return Col(name, "datetime")
    if present and all(isinstance(v, bytes) for v in present):
        return Col(name, "binary", -1 if any(len(v) > 8000 for v in present) else 8000)
    longest = max((len(v) if isinstance(v, str) else 40 for v in present), default=0)
    return Col(name, "nstring", -1 if longest > 4000 else 4000, collation=collation)


def _fits(fam, present):
    if fam in ("int", "bit"):
        return all(isinstance(v, int) for v in present)
    if fam in ("float", "decimal"):
        return all(isinstance(v, (int, float)) for v in present)
    if fam == "datetime":
        return all(sf.is_dt(v) for v in present)
    if fam == "binary":
        return all(isinstance(v, bytes) for v in present)
    return True


def _col_for_type(name, hint, fam, collation, present):
    base, size, scale = sf.split_type(hint)
    if fam == "int":
        return Col(name, "int", {"bigint": 8, "smallint": 2, "tinyint": 1}.get(base, 4))
    if fam == "bit":
        return Col(name, "bit")
    if fam == "decimal":
        if base in ("money", "smallmoney"):
            return Col(name, "decimal", precision=19, scale=4)
        return Col(name, "decimal", precision=min(size or 18, 38), scale=scale or 0)
    if fam == "float":
        return Col(name, "float")
    if fam == "datetime":
        return Col(name, "datetime")
    if fam == "binary":
        return Col(name, "binary", -1 if size in (None, -1) or base == "image" else size)
    # A text or ntext column goes out as NTEXT, as SQL Server sends it: clients
    # size their buffers by it (2^30 - 1), unlike nvarchar(max), which is sizeless.
    if base in ("text", "ntext"):
        return Col(name, "ntext", collation=collation)
    long_ = base == "xml" or size == -1 or (size or 0) > 4000 \
        or any(len(str(v)) > 4000 for v in present)
    return Col(name, "nstring", -1 if long_ else max(size or 1, 1), collation=collation)
