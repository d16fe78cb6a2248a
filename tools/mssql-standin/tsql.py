"""T-SQL tokenizer and batch structure (statements, IF/ELSE, BEGIN..END, TRY/CATCH)."""

import re

from errors import SqlError

KEYWORDS = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASE", "CHECK", "COLUMN",
    "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT",
    "DROP", "ELSE", "END", "ESCAPE", "EXEC", "EXECUTE", "EXISTS", "FOR", "FOREIGN", "FROM", "FULL", "GROUP",
    "HAVING", "IF", "IN", "INDEX", "INNER", "INSERT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE",
    "NOT", "NULL", "ON", "OR", "ORDER", "OUTER", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "RETURN",
    "RIGHT", "ROLLBACK", "SAVE", "SELECT", "SET", "TABLE", "THEN", "TOP", "TRAN", "TRANSACTION",
    "TRIGGER", "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "VIEW", "WHEN", "WHERE",
    "WHILE", "WITH", "RAISERROR", "THROW", "WAITFOR", "OUTPUT", "EXCEPT", "INTERSECT",
}

STARTS = {
    "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "IF", "ELSE", "BEGIN", "END",
    "DECLARE", "SET", "EXEC", "EXECUTE", "COMMIT", "ROLLBACK", "SAVE", "PRINT", "RETURN", "WHILE",
    "TRUNCATE", "USE", "RAISERROR", "THROW", "WAITFOR", "BREAK", "CONTINUE",
}


class Tok:
    __slots__ = ("kind", "text", "value", "pos", "n")

    def __init__(self, kind, text, value, pos, n=False):
        self.kind, self.text, self.value, self.pos, self.n = kind, text, value, pos, n

    @property
    def up(self):
        return self.value.upper() if self.kind == "ident" else None

    def is_kw(self, *words):
        return self.kind == "ident" and self.value.upper() in words

    def __repr__(self):
        return "Tok(%s,%r)" % (self.kind, self.text)


_TOKEN_RE = re.compile(r"""
    (?P<ws>\s+|--[^\n]*|/\*.*?\*/)
  | (?P<str>[Nn]?'(?:[^']|'')*')
  | (?P<bracket>\[(?:[^\]]|\]\])*\])
  | (?P<dquote>"(?:[^"]|"")*")
  | (?P<gvar>@@[A-Za-z_][\w]*)
  | (?P<var>@[\w@#$]+)
  | (?P<num>0x[0-9A-Fa-f]*|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)
  | (?P<ident>[A-Za-z_#\u00c0-\uffff][\w$#@\u00c0-\uffff]*)
  | (?P<op><>|!=|>=|<=|!<|!>|\+=|-=|\*=|/=|[=<>+\-*/%&|^~])
  | (?P<punct>[(),;.?:])
""", re.S | re.X)


def tokenize(sql):
    toks, pos = [], 0
    while pos < len(sql):
        m = _TOKEN_RE.match(sql, pos)
        if not m:
            if sql.startswith("/*", pos):
                raise SqlError(113, text="Missing end comment mark '*/'.")
            if sql[pos] == "'" or sql[pos:pos + 2].upper() == "N'":
                raise SqlError(105, text="Unclosed quotation mark after the character string '%s'." % sql[pos + 1:].lstrip("'"))
            raise SqlError(102, sql[pos])
        kind, text = m.lastgroup, m.group()
        pos = m.end()
        if kind == "ws":
            continue
        if kind == "str":
            nflag = text[0] in "Nn"
            body = text[2:-1] if nflag else text[1:-1]
            toks.append(Tok("str", text, body.replace("''", "'"), m.start(), nflag))
        elif kind == "bracket":
            toks.append(Tok("qident", text, text[1:-1].replace("]]", "]"), m.start()))
        elif kind == "dquote":
            toks.append(Tok("qident", text, text[1:-1].replace('""', '"'), m.start()))
        elif kind == "punct" and text == "?":
            toks.append(Tok("param", text, text, m.start()))
        else:
            toks.append(Tok(kind, text, text, m.start()))
    return toks


# ---------------------------------------------------------------- batch structure

class Node:
    def __init__(self, kind, **kw):
        self.kind = kind
        self.__dict__.update(kw)


class Parser:
    def __init__(self, toks, sql):
        self.t, self.i, self.sql = toks, 0, sql

    def peek(self, k=0):
        j = self.i + k
        return self.t[j] if j < len(self.t) else None

    def at_kw(self, *words):
        tok = self.peek()
        return tok is not None and tok.is_kw(*words)

    def error_near(self, tok):
        from errors import syntax_error
        return syntax_error(tok.value if tok else "")

    def parse_batch(self):
        nodes = []
        first = self.peek()
        if first is not None and first.kind in ("ident", "qident") and (first.kind == "qident" or (
                first.value.upper() not in STARTS and first.value.upper() != "WITH")):
            # a batch may start with a procedure's name alone
            self.t.insert(0, Tok("ident", "EXEC", "EXEC", first.pos))
        while self.peek() is not None:
            if self.peek().text == ";":
                self.i += 1
                continue
            if self.at_kw("END", "ELSE"):
                raise self.error_near(self.peek())
            nodes.append(self.statement())
        return nodes

    def statement(self):
        tok = self.peek()
        while tok is not None and tok.text == ";":
            self.i += 1
            tok = self.peek()
        if tok is None:
            raise SqlError(102, text="Incorrect syntax near the end of the batch.")
        kw = tok.up
        if kw == "IF":
            return self.if_statement()
        if kw == "WHILE":
            self.i += 1
            cond = self.condition()
            return Node("while", cond=cond, body=self.statement())
        if kw == "BEGIN":
            nxt = self.peek(1)
            if nxt is not None and nxt.is_kw("TRY"):
                return self.try_block()
            if nxt is None or not nxt.is_kw("TRAN", "TRANSACTION", "DISTRIBUTED"):
                return self.block()
        if kw not in STARTS and kw is not None and kw not in ("WITH",):
            raise self.error_near(tok)
        if tok.kind != "ident":
            raise self.error_near(tok)
        return self.simple()

    def if_statement(self):
        self.i += 1
        cond = self.condition()
        then = self.statement()
        other = None
        if self.at_kw("ELSE"):
            self.i += 1
            other = self.statement()
        return Node("if", cond=cond, then=then, other=other)

    def condition(self):
        start, depth, case = self.i, 0, 0
        while self.peek() is not None:
            tok = self.peek()
            if tok.text == "(":
                depth += 1
            elif tok.text == ")":
                depth -= 1
            elif tok.is_kw("CASE"):
                case += 1
            elif tok.is_kw("END") and case:
                case -= 1
            elif depth == 0 and not case and tok.kind == "ident" and tok.up in STARTS:
                break
            self.i += 1
        if self.i == start:
            raise self.error_near(self.peek())
        return self.t[start:self.i]

    def block(self):
        self.i += 1
        body = []
        while not self.at_kw("END"):
            if self.peek() is None:
                raise SqlError(102, text="Incorrect syntax near the end of the batch.")
            if self.peek().text == ";":
                self.i += 1
                continue
            body.append(self.statement())
        self.i += 1
        return Node("block", body=body)

    def try_block(self):
        self.i += 2
        body, handler = [], []
        while not (self.at_kw("END") and self.peek(1) is not None and self.peek(1).is_kw("TRY")):
            if self.peek() is None:
                raise SqlError(102, text="Incorrect syntax near the end of the batch.")
            if self.peek().text == ";":
                self.i += 1
                continue
            body.append(self.statement())
        self.i += 2
        if not (self.at_kw("BEGIN") and self.peek(1) is not None and self.peek(1).is_kw("CATCH")):
            raise self.error_near(self.peek())
        self.i += 2
        while not (self.at_kw("END") and self.peek(1) is not None and self.peek(1).is_kw("CATCH")):
            if self.peek() is None:
                raise SqlError(102, text="Incorrect syntax near the end of the batch.")
            if self.peek().text == ";":
                self.i += 1
                continue
            handler.append(self.statement())
        self.i += 2
        return Node("try", body=body, handler=handler)

    def simple(self):
        start = self.i
        first = self.peek().up
        second = self.peek(1)
        if first in ("CREATE", "ALTER") and second is not None and (
                second.is_kw("VIEW", "PROCEDURE", "PROC", "TRIGGER", "FUNCTION")
                or (second.is_kw("OR") )):
            self.i = len(self.t)
            return self._stmt(start)
        self.i += 1
        depth, case, seen_select, seen_set = 0, 0, False, False
        prev = self.t[start]
        while self.peek() is not None:
            tok = self.peek()
            if tok.text == ";" and depth == 0:
                break
            if tok.text == "(":
                depth += 1
            elif tok.text == ")":
                depth -= 1
                if depth < 0:
                    raise self.error_near(tok)
            elif tok.is_kw("CASE"):
                case += 1
            elif tok.is_kw("END") and case:
                case -= 1
            elif depth == 0 and not case and tok.kind == "ident" and tok.up in STARTS:
                if not self._continues(first, tok.up, prev, seen_select, seen_set):
                    break
                seen_select |= tok.up == "SELECT"
                seen_set |= tok.up == "SET"
            prev = tok
            self.i += 1
        if depth > 0:
            raise SqlError(102, text="Incorrect syntax near the end of the batch." if self.peek() is None
                           else "Incorrect syntax near '%s'." % self.peek().value)
        return self._stmt(start)

    @staticmethod
    def _continues(first, word, prev, seen_select, seen_set):
        if word == "SELECT":
            if prev.is_kw("UNION", "ALL", "EXCEPT", "INTERSECT"):
                return True
            return first == "INSERT" and not seen_select
        if word == "SET":
            return first == "UPDATE" and not seen_set
        if word in ("DELETE", "UPDATE") and prev.is_kw("ON"):
            return True
        if word in ("EXEC", "EXECUTE"):
            return first == "INSERT" and not seen_select
        if word == "DROP":  # ALTER TABLE t DROP CONSTRAINT/COLUMN
            return first == "ALTER"
        return False

    def _stmt(self, start):
        toks = self.t[start:self.i]
        end = toks[-1].pos + len(toks[-1].text)
        return Node("stmt", toks=toks, first=toks[0].up, text=self.sql[toks[0].pos:end])


def parse(sql):
    toks = tokenize(sql)
    return Parser(toks, sql).parse_batch()
