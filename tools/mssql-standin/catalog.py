"""The SQL Server catalog kept beside SQLite's own: object ids, constraint names, identity.

__standin_objects holds one row per SQL Server object (U, V, PK, UQ, D, TR, C) plus the
stand-in's own rows: IX (an index) and ID (a table's identity column and its type).
"""

import re

CATALOG_VERSION = "5"

OBJECTS_TABLE = """CREATE TABLE IF NOT EXISTS __standin_objects(
 id INTEGER PRIMARY KEY, name TEXT COLLATE MSCI, xtype TEXT COLLATE MSCI, parent_id INT,
 col TEXT COLLATE MSCI, definition TEXT, sqlite_name TEXT, created TEXT)"""

TYPE_DESC = ("CASE trim(o.xtype) WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'PK' THEN "
             "'PRIMARY_KEY_CONSTRAINT' WHEN 'UQ' THEN 'UNIQUE_CONSTRAINT' WHEN 'D' THEN 'DEFAULT_CONSTRAINT' "
             "WHEN 'TR' THEN 'SQL_TRIGGER' WHEN 'C' THEN 'CHECK_CONSTRAINT' END")
VISIBLE = "o.xtype NOT IN ('IX', 'ID')"
COLTYPE = ("CASE WHEN p.pk = 1 AND p.type = 'INTEGER' THEN ifnull((SELECT i.definition FROM __standin_objects i "
           "WHERE i.xtype = 'ID' AND i.parent_id = o.id), 'int') ELSE p.type END")
IS_IDENTITY = ("(p.pk = 1 AND p.type = 'INTEGER' AND EXISTS (SELECT 1 FROM __standin_objects i "
               "WHERE i.xtype = 'ID' AND i.parent_id = o.id))")

VIEWS = {
    "sysobjects": "SELECT o.name AS name, o.id AS id, o.xtype AS xtype, o.xtype AS type, 1 AS uid, "
                  "ifnull(o.parent_id, 0) AS parent_obj, o.created AS crdate, o.created AS refdate "
                  "FROM __standin_objects o WHERE " + VISIBLE,
    "sys$objects": "SELECT o.name AS name, o.id AS object_id, NULL AS principal_id, 1 AS schema_id, "
                   "ifnull(o.parent_id, 0) AS parent_object_id, o.xtype AS type, " + TYPE_DESC +
                   " AS type_desc, o.created AS create_date, o.created AS modify_date, 0 AS is_ms_shipped "
                   "FROM __standin_objects o WHERE " + VISIBLE,
    "sys$tables": "SELECT * FROM \"sys$objects\" WHERE type = 'U '",
    "sys$views": "SELECT * FROM \"sys$objects\" WHERE type = 'V '",
    "sys$triggers": "SELECT name, object_id, parent_object_id AS parent_id, type, type_desc, 0 AS is_disabled "
                    "FROM \"sys$objects\" WHERE type = 'TR'",
    "sys$key_constraints": "SELECT * FROM \"sys$objects\" WHERE type IN ('PK', 'UQ')",
    "sys$schemas": "SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id",
    "syscolumns": "SELECT o.id AS id, p.name AS name, p.cid + 1 AS colid, p.cid + 1 AS colorder, ms_type_length(" +
                  COLTYPE + ") AS length, ms_type_id(" + COLTYPE + ") AS xtype, ms_type_id(" + COLTYPE +
                  ") AS xusertype, (1 - p.\"notnull\") AS isnullable, ifnull((SELECT d.id FROM __standin_objects d "
                  "WHERE d.xtype = 'D' AND d.parent_id = o.id AND d.col = p.name), 0) AS cdefault, " + COLTYPE +
                  " AS typename "
                  "FROM __standin_objects o JOIN pragma_table_info(o.name) p WHERE o.xtype IN ('U', 'V')",
    "sys$columns": "SELECT o.id AS object_id, p.name AS name, p.cid + 1 AS column_id, (1 - p.\"notnull\") AS is_nullable, "
                   "CASE WHEN " + IS_IDENTITY + " THEN 1 ELSE 0 END AS is_identity, ms_type_length(" + COLTYPE +
                   ") AS max_length, ms_type_id(" + COLTYPE + ") AS system_type_id, ms_type_id(" + COLTYPE +
                   ") AS user_type_id, ifnull((SELECT d.id FROM __standin_objects d WHERE d.xtype = 'D' AND "
                   "d.parent_id = o.id AND d.col = p.name), 0) AS default_object_id "
                   "FROM __standin_objects o JOIN pragma_table_info(o.name) p WHERE o.xtype IN ('U', 'V')",
    "sys$indexes": "SELECT o.parent_id AS object_id, o.name AS name, CASE WHEN o.xtype = 'PK' THEN 1 ELSE "
                   "o.id % 1000 + 2 END AS index_id, CASE WHEN o.xtype = 'PK' THEN 1 ELSE 2 END AS type, "
                   "CASE WHEN o.xtype = 'PK' THEN 'CLUSTERED' ELSE 'NONCLUSTERED' END AS type_desc, "
                   "CASE WHEN o.xtype IN ('PK', 'UQ') OR o.definition = 'UNIQUE' THEN 1 ELSE 0 END AS is_unique, "
                   "CASE WHEN o.xtype = 'PK' THEN 1 ELSE 0 END AS is_primary_key, "
                   "CASE WHEN o.xtype = 'UQ' THEN 1 ELSE 0 END AS is_unique_constraint "
                   "FROM __standin_objects o WHERE o.xtype IN ('PK', 'UQ', 'IX')",
    "sys$default_constraints": "SELECT o.name AS name, o.id AS object_id, o.parent_id AS parent_object_id, "
                               "1 AS schema_id, 'D ' AS type, 'DEFAULT_CONSTRAINT' AS type_desc, "
                               "(SELECT p.cid + 1 FROM __standin_objects t JOIN pragma_table_info(t.name) p "
                               "WHERE t.id = o.parent_id AND p.name = o.col) AS parent_column_id, "
                               "o.definition AS definition FROM __standin_objects o WHERE o.xtype = 'D'",
    "INFORMATION_SCHEMA$TABLES": "SELECT ms_db_name() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, o.name AS TABLE_NAME, "
                                 "CASE WHEN o.xtype = 'U' THEN 'BASE TABLE' ELSE 'VIEW' END AS TABLE_TYPE "
                                 "FROM __standin_objects o WHERE o.xtype IN ('U', 'V')",
    "INFORMATION_SCHEMA$COLUMNS": "SELECT ms_db_name() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, o.name AS TABLE_NAME, "
                                  "p.name AS COLUMN_NAME, p.cid + 1 AS ORDINAL_POSITION, p.dflt_value AS COLUMN_DEFAULT, "
                                  "CASE p.\"notnull\" WHEN 1 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, "
                                  "ms_type_base(" + COLTYPE + ") AS DATA_TYPE, ms_type_chars(" + COLTYPE +
                                  ") AS CHARACTER_MAXIMUM_LENGTH "
                                  "FROM __standin_objects o JOIN pragma_table_info(o.name) p WHERE o.xtype IN ('U', 'V')",
}


def init_database(conn):
    conn.execute(OBJECTS_TABLE)
    conn.execute("CREATE TABLE IF NOT EXISTS __standin_meta(key TEXT PRIMARY KEY, value TEXT)")
    row = conn.execute("SELECT value FROM __standin_meta WHERE key = 'catalog'").fetchone()
    if row and row[0] == CATALOG_VERSION:
        return
    for name, body in VIEWS.items():
        conn.execute('DROP VIEW IF EXISTS "%s"' % name)
        conn.execute('CREATE VIEW "%s" AS %s' % (name, body))
    conn.execute("INSERT OR REPLACE INTO __standin_meta VALUES ('catalog', ?)", (CATALOG_VERSION,))


def padded(xtype):
    return xtype.ljust(2)


def add_object(conn, name, xtype, parent_id=None, col=None, definition=None, sqlite_name=None):
    row = conn.execute("SELECT ifnull(max(id), 245575900) FROM __standin_objects").fetchone()
    new_id = row[0] + 16001 + (len(name) * 7919) % 997
    conn.execute("INSERT INTO __standin_objects VALUES (?, ?, ?, ?, ?, ?, ?, ms_getdate())",
                 (new_id, name, padded(xtype), parent_id, col, definition, sqlite_name))
    return new_id


def find_object(conn, name, xtypes=None):
    sql = "SELECT id, xtype, parent_id, col, definition, sqlite_name, name FROM __standin_objects WHERE name = ?"
    rows = conn.execute(sql, (name,)).fetchall()
    for r in rows:
        if xtypes is None or r[1].strip() in xtypes:
            return {"id": r[0], "xtype": r[1].strip(), "parent_id": r[2], "col": r[3], "definition": r[4],
                    "sqlite_name": r[5], "name": r[6]}
    return None


def children(conn, parent_id, xtypes):
    rows = conn.execute("SELECT id, xtype, name, col, definition, sqlite_name FROM __standin_objects "
                        "WHERE parent_id = ?", (parent_id,)).fetchall()
    return [{"id": r[0], "xtype": r[1].strip(), "name": r[2], "col": r[3], "definition": r[4], "sqlite_name": r[5]}
            for r in rows if r[1].strip() in xtypes]


def table_columns(conn, table):
    """[{name, type, notnull, default, pk, identity}] of a table or view, in order."""
    obj = find_object(conn, table, ("U", "V"))
    if obj is None:
        return None, None
    ident = find_object_child(conn, obj["id"], "ID")
    cols = []
    for cid, name, typ, notnull, dflt, pk in conn.execute(
            "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", (obj["name"],)):
        is_id = ident is not None and ident["col"].lower() == name.lower()
        typ = typ.replace("(-1)", "(max)")
        cols.append({"name": name, "type": ident["definition"] if is_id else typ, "notnull": bool(notnull) or is_id,
                     "default": dflt, "pk": pk, "identity": is_id})
    return obj, cols


def find_object_child(conn, parent_id, xtype):
    found = children(conn, parent_id, (xtype,))
    return found[0] if found else None


def column_sql(col, default_sql=None, check_sql=None):
    """One SQLite column definition from a catalog column."""
    from sqlfuncs import type_family
    parts = ['"%s"' % col["name"].replace('"', '""')]
    if col.get("identity"):
        parts.append("INTEGER PRIMARY KEY AUTOINCREMENT")
    else:
        parts.append(re.sub(r"\(\s*max\s*\)", "(-1)", col["type"], flags=re.I))  # SQLite takes numbers only
        if col.get("notnull"):
            parts.append("NOT NULL")
    if default_sql:
        parts.append("DEFAULT (%s)" % default_sql)
    if type_family(col["type"]) in ("string", "nstring"):
        parts.append("COLLATE MSCI")
    if check_sql:
        parts.append(check_sql)
    return " ".join(parts)


def rewrite_table_sql(conn, table, new_sql):
    """Replaces a table's CREATE text (defaults only change: the stored rows stay valid)."""
    version = conn.execute("PRAGMA schema_version").fetchone()[0]
    conn.execute("PRAGMA writable_schema = ON")
    try:
        conn.execute("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?", (new_sql, table))
        conn.execute("PRAGMA schema_version = %d" % (version + 1))
    finally:
        conn.execute("PRAGMA writable_schema = OFF")


def set_column_default(conn, table, column, default_sql):
    """Puts DEFAULT (default_sql) on one column (None removes it) in the table's CREATE text."""
    sql = conn.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", (table,)).fetchone()[0]
    head, body, tail = _split_create(sql)
    defs = _split_top(body)
    out = []
    for d in defs:
        m = re.match(r'\s*"((?:[^"]|"")*)"', d)
        if m and m.group(1).replace('""', '"').lower() == column.lower():
            d = _strip_default(d)
            if default_sql is not None:
                d = _insert_default(d, default_sql)
        out.append(d)
    rewrite_table_sql(conn, table, head + ",".join(out) + tail)


def _split_create(sql):
    start = sql.index("(")
    depth, end = 0, None
    for i in range(start, len(sql)):
        if sql[i] == "(":
            depth += 1
        elif sql[i] == ")":
            depth -= 1
            if depth == 0:
                end = i
    return sql[:start + 1], sql[start + 1:end], sql[end:]


def _split_top(body):
    parts, depth, start, quote = [], 0, 0, None
    for i, ch in enumerate(body):
        if quote:
            if ch == quote:
                quote = None
            continue
        if ch in "'\"":
            quote = ch
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(body[start:i])
            start = i + 1
    parts.append(body[start:])
    return parts


def _strip_default(d):
    i = d.upper().find(" DEFAULT (")
    if i < 0:
        return d
    depth = 0
    for j in range(i + 9, len(d)):
        if d[j] == "(":
            depth += 1
        elif d[j] == ")":
            depth -= 1
            if depth == 0:
                return d[:i] + d[j + 1:]
    return d


def _insert_default(d, default_sql):
    i = d.upper().find(" COLLATE ")
    clause = " DEFAULT (%s)" % default_sql
    return d[:i] + clause + d[i:] if i >= 0 else d.rstrip() + clause
