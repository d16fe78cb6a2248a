"""CREATE/ALTER/DROP: SQLite objects plus the SQL Server names and rules kept in the catalog."""

import catalog
import sqlfuncs as sf
import tsql
from errors import SqlError, syntax_error
from translate import Translator, find_kw, matching, q, split_commas, sql_literal, type_text

COLUMN_ATTRS = {"NULL", "NOT", "IDENTITY", "DEFAULT", "CONSTRAINT", "PRIMARY", "UNIQUE", "COLLATE", "CHECK",
                "REFERENCES", "FOREIGN", "ROWGUIDCOL", "SPARSE", "CLUSTERED", "NONCLUSTERED"}


def _name_parts(toks, i):
    parts = [toks[i].value]
    i += 1
    while i + 1 < len(toks) and toks[i].text == ".":
        parts.append(toks[i + 1].value)
        i += 2
    return parts, i


def _paren_names(toks, i):
    """(a ASC, b DESC) -> ([a, b], index after)."""
    j = matching(toks, i)
    names = []
    for part in split_commas(toks[i + 1:j]):
        names.append(part[0].value)
    return names, j + 1


def _skip_options(toks, i):
    """Skips WITH (...), ON [PRIMARY], TEXTIMAGE_ON x, CLUSTERED, ASC..."""
    while i < len(toks):
        t = toks[i]
        if t.is_kw("WITH") and i + 1 < len(toks) and toks[i + 1].text == "(":
            i = matching(toks, i + 1) + 1
        elif t.is_kw("ON", "TEXTIMAGE_ON", "FILESTREAM_ON") and i + 1 < len(toks):
            i += 2
            if i < len(toks) and toks[i].text == "(":
                i = matching(toks, i) + 1
        elif t.is_kw("CLUSTERED", "NONCLUSTERED"):
            i += 1
        else:
            break
    return i


class DdlMixin:
    # ---------------------------------------------------------------- CREATE

    def do_create(self, toks, scope, ctx):
        kind = toks[1].value.upper() if len(toks) > 1 else ""
        if kind == "TABLE":
            return self.create_table(toks)
        if kind in ("UNIQUE", "INDEX", "CLUSTERED", "NONCLUSTERED"):
            return self.create_index(toks)
        if kind == "VIEW":
            return self.create_view(toks)
        if kind == "TRIGGER":
            return self.create_trigger(toks)
        raise SqlError(102, text="CREATE %s is not supported by the stand-in." % kind)

    def _check_free_name(self, name):
        if catalog.find_object(self.s.conn, name) is not None:
            raise SqlError(2714, name)

    def create_table(self, toks):
        parts, i = _name_parts(toks, 2)
        name = parts[-1]
        temp = name.startswith("#")
        if not temp:
            self._check_free_name(name)
        if i >= len(toks) or toks[i].text != "(":
            raise syntax_error(toks[i].value if i < len(toks) else name)
        j = matching(toks, i)
        cols, pk, uniques, checks = [], None, [], []
        for element in split_commas(toks[i + 1:j]):
            self._table_element(element, name, cols, uniques, checks)
        pk = next((u for u in uniques if u[0] == "PK"), None)
        seen = set()
        for c in cols:
            if c["name"].lower() in seen:
                raise SqlError(2705, c["name"], name)
            seen.add(c["name"].lower())
        identity = next((c for c in cols if c["identity"]), None)
        defs = [catalog.column_sql(c, c.get("default_sql"), c.get("check_sql")) for c in cols]
        if pk and not (identity and [x.lower() for x in pk[2]] == [identity["name"].lower()]):
            for cname in pk[2]:
                for c in cols:
                    if c["name"].lower() == cname.lower() and not c["identity"]:
                        c["notnull"] = True
            defs = [catalog.column_sql(c, c.get("default_sql"), c.get("check_sql")) for c in cols]
            if not identity:
                defs.append("PRIMARY KEY (%s)" % ", ".join(q(n) for n in pk[2]))
        defs += ["CONSTRAINT %s CHECK (%s)" % (q(cn), sql) for cn, sql in checks]
        sql = "CREATE %sTABLE %s (\n  %s)" % ("TEMP " if temp else "", q(name), ",\n  ".join(defs))
        with self.write_unit():
            self.s.conn.execute(sql)
            if temp:
                return None
            tid = catalog.add_object(self.s.conn, name, "U")
            if identity:
                catalog.add_object(self.s.conn, name + "$identity", "ID", tid, identity["name"], identity["type"])
                if identity["seed"] != 1:
                    self.s.conn.execute("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)",
                                        (name, identity["seed"] - 1))
            for c in cols:
                if c.get("default_name") or c.get("default_sql"):
                    dname = c.get("default_name") or "DF__%s__%s" % (name[:9], c["name"][:5])
                    self._check_free_name(dname)
                    catalog.add_object(self.s.conn, dname, "D", tid, c["name"], c["default_def"])
            for kind, cname, cols_ in uniques:
                cname = cname or "%s__%s" % (kind, name)
                self._check_free_name(cname)
                catalog.add_object(self.s.conn, cname, kind, tid, ",".join(cols_))
                if not (identity and kind == "PK" and [x.lower() for x in cols_] == [identity["name"].lower()]):
                    self._unique_support(name, cname, kind, cols_, kind == "UQ" or identity is not None)
            for cn, _sql in checks:
                catalog.add_object(self.s.conn, cn, "C", tid)
        return None

    def _table_element(self, el, table, cols, uniques, checks):
        cname = None
        if el[0].is_kw("CONSTRAINT"):
            cname, el = el[1].value, el[2:]
        if el[0].is_kw("PRIMARY", "UNIQUE"):
            kind = "PK" if el[0].is_kw("PRIMARY") else "UQ"
            i = 2 if kind == "PK" else 1
            i = _skip_options(el, i)
            names, _ = _paren_names(el, i)
            uniques.append((kind, cname, names))
            return
        if el[0].is_kw("CHECK"):
            checks.append((cname or "CK__%s__%d" % (table, len(checks)), Translator(self.s).expr(el[1:])))
            return
        if el[0].is_kw("FOREIGN"):
            return  # not enforced: SQLite's foreign keys stay off, as documented
        cols.append(self._column(el, table, uniques, checks))

    def _column(self, el, table, uniques, checks):
        col = {"name": el[0].value, "notnull": False, "identity": False, "seed": 1}
        i = 1
        start = i
        while i < len(el) and not (el[i].kind == "ident" and el[i].value.upper() in COLUMN_ATTRS):
            i = matching(el, i) + 1 if el[i].text == "(" else i + 1
        col["type"] = type_text(el[start:i]).lower() if i > start else "sql_variant"
        if col["type"] and el[start].is_kw("AS"):
            raise SqlError(102, text="Computed columns are not supported by the stand-in.")
        if sf.type_family(col["type"]) is None:
            raise SqlError(2715, text="Column, parameter, or variable #1: Cannot find data type %s." % col["type"])
        cname = None
        while i < len(el):
            t = el[i]
            if t.is_kw("NOT") and i + 1 < len(el) and el[i + 1].is_kw("NULL"):
                col["notnull"], i = True, i + 2
            elif t.is_kw("NULL"):
                i += 1
            elif t.is_kw("IDENTITY"):
                col["identity"], i = True, i + 1
                if i < len(el) and el[i].text == "(":
                    j = matching(el, i)
                    args = split_commas(el[i + 1:j])
                    col["seed"] = int(type_text(args[0]))
                    if len(args) > 1 and type_text(args[1]) != "1":
                        raise SqlError(102, text="IDENTITY increments other than 1 are not supported by the stand-in.")
                    i = j + 1
                if sf.type_family(col["type"]) != "int":
                    raise SqlError(2749, text="Identity column '%s' must be of data type int, bigint, smallint, "
                                              "tinyint, or decimal or numeric with a scale of 0, and constrained "
                                              "to be nonnullable." % col["name"])
            elif t.is_kw("CONSTRAINT"):
                cname, i = el[i + 1].value, i + 2
            elif t.is_kw("DEFAULT"):
                end = i + 1
                while end < len(el) and not (el[end].kind == "ident" and el[end].value.upper() in COLUMN_ATTRS):
                    end = matching(el, end) + 1 if el[end].text == "(" else end + 1
                dtoks = el[i + 1:end]
                col["default_sql"] = Translator(self.s).expr(dtoks)
                col["default_def"] = "(" + self._source(dtoks) + ")" if not (dtoks and dtoks[0].text == "(") \
                    else self._source(dtoks)
                col["default_name"], cname, i = cname, None, end
            elif t.is_kw("PRIMARY", "UNIQUE"):
                kind = "PK" if t.is_kw("PRIMARY") else "UQ"
                uniques.append((kind, cname, [col["name"]]))
                cname = None
                i = _skip_options(el, i + (2 if kind == "PK" else 1))
            elif t.is_kw("COLLATE"):
                i += 2
            elif t.is_kw("CHECK"):
                j = matching(el, i + 1)
                checks.append((cname or "CK__%s__%s" % (table, col["name"]), Translator(self.s).expr(el[i + 2:j])))
                cname, i = None, j + 1
            elif t.is_kw("REFERENCES"):
                i += 2
                if i < len(el) and el[i].text == "(":
                    i = matching(el, i) + 1
            else:
                i += 1
        return col

    def _source(self, toks):
        out = ""
        for n, t in enumerate(toks):
            glue = n == 0 or t.text in (")", ",", ".") or toks[n - 1].text in ("(", ".") or (
                t.text == "(" and toks[n - 1].kind == "ident")
            out += ("" if glue else " ") + t.text
        return out

    def _unique_support(self, table, cname, kind, cols, need_index):
        """A unique index where SQLite has none, and triggers that report duplicates as SQL Server does."""
        conn = self.s.conn
        label = {"PK": "PRIMARY KEY", "UQ": "UNIQUE KEY", "IX": "INDEX"}[kind]
        if need_index:
            conn.execute("CREATE UNIQUE INDEX %s ON %s (%s)" % (q(table + "$" + cname), q(table),
                                                                ", ".join(q(c) for c in cols)))
        match = " AND ".join("t.%s IS NEW.%s" % (q(c), q(c)) for c in cols)
        news = ", ".join("NEW.%s" % q(c) for c in cols)
        call = "SELECT ms_dupkey(%s, %s, %s, %s)" % (sql_literal(label), sql_literal(cname),
                                                    sql_literal("dbo." + table), news)
        conn.execute("CREATE TRIGGER %s BEFORE INSERT ON %s WHEN EXISTS (SELECT 1 FROM %s t WHERE %s) BEGIN %s; END"
                     % (q("__uk_i_" + table + "$" + cname), q(table), q(table), match, call))
        conn.execute("CREATE TRIGGER %s BEFORE UPDATE OF %s ON %s WHEN EXISTS (SELECT 1 FROM %s t WHERE %s "
                     "AND t.rowid <> OLD.rowid) BEGIN %s; END"
                     % (q("__uk_u_" + table + "$" + cname), ", ".join(q(c) for c in cols), q(table), q(table),
                        match, call))

    def create_index(self, toks):
        i, unique = 1, False
        while toks[i].is_kw("UNIQUE", "CLUSTERED", "NONCLUSTERED"):
            unique |= toks[i].is_kw("UNIQUE")
            i += 1
        if not toks[i].is_kw("INDEX"):
            raise syntax_error(toks[i].value)
        iname = toks[i + 1].value
        if not toks[i + 2].is_kw("ON"):
            raise syntax_error(toks[i + 2].value)
        parts, k = _name_parts(toks, i + 3)
        obj, cols = catalog.table_columns(self.s.conn, parts[-1])
        if obj is None:
            raise SqlError(208, ".".join(parts))
        names, k = _paren_names(toks, k)
        known = {c["name"].lower() for c in cols}
        for n in names:
            if n.lower() not in known:
                raise SqlError(1911, text="Column name '%s' does not exist in the target table or view." % n)
        where = ""
        w = find_kw(toks, {"WHERE"}, k)
        if w >= 0:
            end = find_kw(toks, {"WITH", "ON"}, w)
            where = " WHERE " + Translator(self.s).expr(toks[w + 1:end if end >= 0 else len(toks)])
        table = obj["name"]
        for c in catalog.children(self.s.conn, obj["id"], ("IX", "PK", "UQ")):
            if c["name"].lower() == iname.lower():
                raise SqlError(1913, iname, table)
        with self.write_unit():
            sqlite_name = table + "$" + iname
            self.s.conn.execute("CREATE %sINDEX %s ON %s (%s)%s" % ("UNIQUE " if unique else "", q(sqlite_name),
                                                                    q(table), ", ".join(q(n) for n in names), where))
            catalog.add_object(self.s.conn, iname, "IX", obj["id"], ",".join(names),
                               "UNIQUE" if unique else None, sqlite_name)
            if unique:
                self._unique_support(table, iname, "IX", names, need_index=False)
        return None

    def create_view(self, toks):
        parts, i = _name_parts(toks, 2)
        name = parts[-1]
        self._check_free_name(name)
        collist = ""
        if i < len(toks) and toks[i].text == "(":
            names, i = _paren_names(toks, i)
            collist = "(" + ", ".join(q(n) for n in names) + ")"
        if i >= len(toks) or not toks[i].is_kw("AS"):
            raise syntax_error(toks[i].value if i < len(toks) else name)
        body = Translator(self.s).select(toks[i + 1:])
        with self.write_unit():
            self.s.conn.execute("CREATE VIEW %s%s AS %s" % (q(name), collist, body))
            catalog.add_object(self.s.conn, name, "V")
        return None

    def create_trigger(self, toks):
        parts, i = _name_parts(toks, 2)
        name = parts[-1]
        self._check_free_name(name)
        if not toks[i].is_kw("ON"):
            raise syntax_error(toks[i].value)
        tparts, i = _name_parts(toks, i + 1)
        obj, cols = catalog.table_columns(self.s.conn, tparts[-1])
        if obj is None:
            raise SqlError(208, ".".join(tparts))
        if toks[i].is_kw("INSTEAD"):
            raise SqlError(102, text="INSTEAD OF triggers are not supported by the stand-in.")
        i += 1 if toks[i].is_kw("AFTER", "FOR") else 0
        events = []
        while not toks[i].is_kw("AS"):
            if toks[i].is_kw("INSERT", "UPDATE", "DELETE"):
                events.append(toks[i].value.upper())
            i += 1
        body_sql = self._trigger_body(toks[i + 1:], cols)
        table = obj["name"]
        with self.write_unit():
            for ev in events:
                self.s.conn.execute("CREATE TRIGGER %s AFTER %s ON %s FOR EACH ROW BEGIN %s END" % (
                    q(table + "$" + name + "$" + ev), ev, q(table), body_sql))
            catalog.add_object(self.s.conn, name, "TR", obj["id"], ",".join(events))
        return None

    def _trigger_body(self, toks, cols):
        nodes = tsql.Parser(toks, "").parse_batch()
        rows = {}
        for label, alias in (("inserted", "NEW"), ("deleted", "OLD")):
            rows[label] = (alias, "(SELECT %s)" % ", ".join("%s.%s AS %s" % (alias, q(c["name"]), q(c["name"]))
                                                           for c in cols))
        out = []
        for node in self._flatten(nodes):
            out.append(self._trigger_statement(node, rows))
        return " ".join(out)

    def _flatten(self, nodes):
        for n in nodes:
            if n.kind == "block":
                yield from self._flatten(n.body)
            elif n.kind == "stmt":
                yield n
            else:
                raise SqlError(102, text="Only INSERT, UPDATE and DELETE statements are supported in triggers "
                                         "by the stand-in.")

    def _trigger_statement(self, node, rows):
        if node.first == "SET":
            return ""
        if node.first not in ("INSERT", "UPDATE", "DELETE"):
            raise SqlError(102, text="Only INSERT, UPDATE and DELETE statements are supported in triggers "
                                     "by the stand-in.")
        captured = []
        run = self.run_sql
        self.run_sql = lambda sql, *a, **k: (captured.append(sql), (None, [], 0, None))[1]
        write_unit = self.write_unit
        self.write_unit = _NullUnit
        translator = self.translator
        self.translator = lambda: _trigger_translator(self.s, rows)
        try:
            getattr(self, "do_" + node.first.lower())(node.toks, _EmptyScope(), None)
        finally:
            self.run_sql, self.write_unit, self.translator = run, write_unit, translator
        sql = captured[0] + ";"
        if node.first == "INSERT":
            target = node.toks[2 if node.toks[1].is_kw("INTO") else 1].value
            obj, tcols = catalog.table_columns(self.s.conn, target)
            if tcols and any(c["identity"] for c in tcols):
                sql += " SELECT ms_note_identity(last_insert_rowid());"
        return sql

    # ---------------------------------------------------------------- ALTER

    def do_alter(self, toks, scope, ctx):
        if len(toks) < 3 or not toks[1].is_kw("TABLE"):
            raise SqlError(102, text="Only ALTER TABLE is supported by the stand-in.")
        parts, i = _name_parts(toks, 2)
        obj, cols = catalog.table_columns(self.s.conn, parts[-1])
        if obj is None or obj["xtype"] != "U":
            raise SqlError(4902, text="Cannot find the object \"%s\" because it does not exist or you do not "
                                      "have permissions." % ".".join(parts))
        if toks[i].is_kw("ADD"):
            rest = toks[i + 1:]
            if rest and rest[0].is_kw("CONSTRAINT"):
                return self.add_constraint(obj, cols, rest[1].value, rest[2:])
            if rest and rest[0].is_kw("PRIMARY", "UNIQUE", "DEFAULT"):
                return self.add_constraint(obj, cols, None, rest)
            return self.add_columns(obj, cols, rest)
        if toks[i].is_kw("DROP"):
            rest = toks[i + 1:]
            if rest and rest[0].is_kw("CONSTRAINT"):
                return self.drop_constraint(obj, rest[1].value)
            if rest and rest[0].is_kw("COLUMN"):
                rest = rest[1:]
            with self.write_unit():
                for part in split_commas(rest):
                    self.s.conn.execute("ALTER TABLE %s DROP COLUMN %s" % (q(obj["name"]), q(part[0].value)))
            return None
        raise SqlError(102, text="This ALTER TABLE form is not supported by the stand-in.")

    def add_columns(self, obj, cols, toks):
        existing = {c["name"].lower() for c in cols}
        with self.write_unit():
            for el in split_commas(toks):
                uniques, checks = [], []
                col = self._column(el, obj["name"], uniques, checks)
                if col["name"].lower() in existing:
                    raise SqlError(2705, col["name"], obj["name"])
                if col["identity"] or uniques:
                    raise SqlError(102, text="Adding identity or key columns is not supported by the stand-in.")
                self.s.conn.execute("ALTER TABLE %s ADD COLUMN %s" % (
                    q(obj["name"]), catalog.column_sql(col, col.get("default_sql"))))
                if col.get("default_sql"):
                    dname = col.get("default_name") or "DF__%s__%s" % (obj["name"][:9], col["name"][:5])
                    catalog.add_object(self.s.conn, dname, "D", obj["id"], col["name"], col["default_def"])
                existing.add(col["name"].lower())
        return None

    def add_constraint(self, obj, cols, cname, toks):
        conn = self.s.conn
        if toks[0].is_kw("CHECK"):
            return self.add_check(obj, cols, cname or "CK__%s__%s" % (obj["name"][:9], sf.new_id()[:8]), toks)
        if toks[0].is_kw("DEFAULT"):
            f = find_kw(toks, {"FOR"})
            if f < 0:
                raise syntax_error(toks[-1].value)
            column = toks[f + 1].value
            col = next((c for c in cols if c["name"].lower() == column.lower()), None)
            try:
                if col is None:
                    raise SqlError(1752, text="Column '%s' in table '%s' is invalid for creating a default "
                                              "constraint." % (column, obj["name"]))
                if catalog.find_object(conn, cname) is not None if cname else False:
                    raise SqlError(2714, cname)
                if any((c["col"] or "").lower() == column.lower()
                       for c in catalog.children(conn, obj["id"], ("D",))):
                    raise SqlError(1781)
            except SqlError as e:
                self._with_1750(e)
            dtoks = toks[1:f]
            default_sql = Translator(self.s).expr(dtoks)
            definition = self._source(dtoks)
            if not definition.startswith("("):
                definition = "(" + definition + ")"
            with self.write_unit():
                catalog.set_column_default(conn, obj["name"], col["name"], default_sql)
                catalog.add_object(conn, cname or "DF__%s__%s" % (obj["name"][:9], column[:5]), "D", obj["id"],
                                   col["name"], definition)
            return None
        kind = "PK" if toks[0].is_kw("PRIMARY") else "UQ"
        i = _skip_options(toks, 2 if kind == "PK" else 1)
        names, _ = _paren_names(toks, i)
        if cname and catalog.find_object(conn, cname) is not None:
            self._with_1750(SqlError(2714, cname))
        if kind == "PK" and catalog.children(conn, obj["id"], ("PK",)):
            self._with_1750(SqlError(1779, text="Table '%s' already has a primary key defined on it." % obj["name"]))
        cname = cname or "%s__%s" % (kind, obj["name"])
        with self.write_unit():
            catalog.add_object(conn, cname, kind, obj["id"], ",".join(names))
            self._unique_support(obj["name"], cname, kind, names, need_index=True)
        return None

    def add_check(self, obj, cols, cname, toks):
        """SQLite adds no CHECK to a table: triggers raise what a failed one raises."""
        conn = self.s.conn
        if catalog.find_object(conn, cname) is not None:
            self._with_1750(SqlError(2714, cname))
        if len(toks) < 2 or toks[1].text != "(":
            raise syntax_error(toks[1].value if len(toks) > 1 else "CHECK")
        cond = Translator(self.s).expr(toks[2:matching(toks, 1)])
        table = obj["name"]
        if conn.execute("SELECT 1 FROM %s WHERE NOT (%s) LIMIT 1" % (q(table), cond)).fetchone():
            raise SqlError(547, text='The ALTER TABLE statement conflicted with the CHECK constraint "%s". '
                                     'The conflict occurred in database "%s", table "dbo.%s".'
                                     % (cname, self.s.database, table))
        row = "(SELECT %s)" % ", ".join("NEW.%s AS %s" % (q(c["name"]), q(c["name"])) for c in cols)
        with self.write_unit():
            for ev in ("INSERT", "UPDATE"):
                conn.execute("CREATE TRIGGER %s BEFORE %s ON %s WHEN EXISTS (SELECT 1 FROM %s WHERE NOT (%s)) "
                             "BEGIN SELECT RAISE(ABORT, %s); END"
                             % (q("__ck_%s_%s$%s" % (ev[0].lower(), table, cname)), ev, q(table), row, cond,
                                sql_literal("CHECK constraint failed: " + cname)))
            catalog.add_object(conn, cname, "C", obj["id"])
        return None

    def _with_1750(self, e):
        """SQL Server reports the cause, then 1750; both reach the client."""
        self.s.out.error(e, 1)
        self.s.errors.append(e.number)
        raise SqlError(1750)

    def drop_constraint(self, obj, cname):
        conn = self.s.conn
        found = next((c for c in catalog.children(conn, obj["id"], ("D", "PK", "UQ", "C"))
                      if c["name"].lower() == cname.lower()), None)
        if found is None:
            raise SqlError(3728, text="'%s' is not a constraint." % cname)
        with self.write_unit():
            if found["xtype"] == "D":
                catalog.set_column_default(conn, obj["name"], found["col"], None)
            elif found["xtype"] == "C":
                for pre in ("__ck_i_", "__ck_u_"):
                    conn.execute("DROP TRIGGER IF EXISTS %s" % q(pre + obj["name"] + "$" + found["name"]))
            elif found["xtype"] in ("PK", "UQ"):
                for pre in ("__uk_i_", "__uk_u_"):
                    conn.execute("DROP TRIGGER IF EXISTS %s" % q(pre + obj["name"] + "$" + found["name"]))
                conn.execute("DROP INDEX IF EXISTS %s" % q(obj["name"] + "$" + found["name"]))
            conn.execute("DELETE FROM __standin_objects WHERE id = ?", (found["id"],))
        return None

    # ---------------------------------------------------------------- DROP / TRUNCATE

    def do_drop(self, toks, scope, ctx):
        kind = toks[1].value.upper()
        i = 2
        if_exists = len(toks) > 3 and toks[2].is_kw("IF") and toks[3].is_kw("EXISTS")
        if if_exists:
            i = 4
        if kind == "INDEX":
            return self.drop_index(toks[i:], if_exists)
        if kind not in ("TABLE", "VIEW", "TRIGGER"):
            raise SqlError(102, text="DROP %s is not supported by the stand-in." % kind)
        for part in split_commas(toks[i:]):
            name = part[-1].value
            xtype = {"TABLE": "U", "VIEW": "V", "TRIGGER": "TR"}[kind]
            obj = catalog.find_object(self.s.conn, name, (xtype,))
            if obj is None:
                if if_exists:
                    continue
                raise SqlError(3701, kind.lower(), name)
            with self.write_unit():
                self._drop_object(obj, kind)
        return None

    def _drop_object(self, obj, kind):
        conn = self.s.conn
        if kind == "TABLE":
            conn.execute("DROP TABLE %s" % q(obj["name"]))
            conn.execute("DELETE FROM sqlite_sequence WHERE name = ?", (obj["name"],)) if conn.execute(
                "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'").fetchone() else None
            conn.execute("DELETE FROM __standin_objects WHERE parent_id = ?", (obj["id"],))
        elif kind == "VIEW":
            conn.execute("DROP VIEW %s" % q(obj["name"]))
        else:
            parent = conn.execute("SELECT name FROM __standin_objects WHERE id = ?", (obj["parent_id"],)).fetchone()
            for ev in (obj["col"] or "").split(","):
                conn.execute("DROP TRIGGER IF EXISTS %s" % q(parent[0] + "$" + obj["name"] + "$" + ev))
        conn.execute("DELETE FROM __standin_objects WHERE id = ?", (obj["id"],))

    def drop_index(self, toks, if_exists):
        if len(toks) >= 3 and toks[1].is_kw("ON"):
            iname, tname = toks[0].value, toks[2].value
        elif len(toks) >= 3 and toks[1].text == ".":
            tname, iname = toks[0].value, toks[2].value
        else:
            raise syntax_error(toks[0].value if toks else "INDEX")
        obj, _ = catalog.table_columns(self.s.conn, tname)
        found = obj and next((c for c in catalog.children(self.s.conn, obj["id"], ("IX",))
                              if c["name"].lower() == iname.lower()), None)
        if not found:
            if if_exists:
                return None
            raise SqlError(3701, text="Cannot drop the index '%s.%s', because it does not exist or you do not "
                                      "have permission." % (tname, iname))
        with self.write_unit():
            self.s.conn.execute("DROP INDEX %s" % q(found["sqlite_name"]))
            for pre in ("__uk_i_", "__uk_u_"):
                self.s.conn.execute("DROP TRIGGER IF EXISTS %s" % q(pre + obj["name"] + "$" + found["name"]))
            self.s.conn.execute("DELETE FROM __standin_objects WHERE id = ?", (found["id"],))
        return None

    def do_truncate(self, toks, scope, ctx):
        obj, _cols, _i = self.target_table(toks, 2)
        with self.write_unit():
            self.s.conn.execute("DELETE FROM %s" % q(obj["name"]))
            if self.s.conn.execute("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'").fetchone():
                self.s.conn.execute("DELETE FROM sqlite_sequence WHERE name = ?", (obj["name"],))
        return None


class _NullUnit:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


class _EmptyScope:
    def __init__(self):
        self.vars = {}
        self.identity = None


def _trigger_translator(session, rows):
    tr = Translator(session)
    tr.trigger_rows = rows
    return tr
