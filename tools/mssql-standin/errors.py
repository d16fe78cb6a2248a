"""SQL Server errors: numbers, severities, states and texts as the server sends them."""

# number: (severity, state, text, effect)
# effect: "statement" continues the batch, "batch" aborts it,
# "batch_rollback" aborts it and rolls the transaction back, "fatal" closes the session.
MESSAGES = {
    102: (15, 1, "Incorrect syntax near '%s'.", "batch"),
    156: (15, 1, "Incorrect syntax near the keyword '%s'.", "batch"),
    207: (16, 1, "Invalid column name '%s'.", "batch"),
    208: (16, 1, "Invalid object name '%s'.", "batch"),
    213: (16, 1, "Column name or number of supplied values does not match table definition.", "statement"),
    137: (15, 2, 'Must declare the scalar variable "%s".', "batch"),
    134: (15, 1, "The variable name '%s' has already been declared. Variable names must be unique within a query batch or stored procedure.", "batch"),
    241: (16, 1, "Conversion failed when converting date and/or time from character string.", "batch"),
    242: (16, 3, "The conversion of a %s data type to a datetime data type resulted in an out-of-range value.", "batch"),
    245: (16, 1, "Conversion failed when converting the %s value '%s' to data type %s.", "batch"),
    266: (16, 2, "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. Previous count = %d, current count = %d.", "statement"),
    515: (16, 2, "Cannot insert the value NULL into column '%s', table '%s'; column does not allow nulls. %s fails.", "statement"),
    942: (14, 4, "Database '%s' cannot be opened because it is offline.", "batch"),
    1205: (13, 51, "Transaction (Process ID %d) was deadlocked on lock resources with another process and has been chosen as the deadlock victim. Rerun the transaction.", "batch_rollback"),
    1222: (16, 45, "Lock request time out period exceeded.", "statement"),
    1223: (16, 1, "Cannot release the application lock (Database Principal: '%s', Resource: '%s') because it is not currently held.", "statement"),
    1750: (16, 0, "Could not create constraint or index. See previous errors.", "statement"),
    1781: (16, 1, "Column already has a DEFAULT bound to it.", "statement"),
    1913: (16, 1, "The operation failed because an index or statistics with name '%s' already exists on table '%s'.", "statement"),
    2601: (14, 1, "Cannot insert duplicate key row in object '%s' with unique index '%s'. The duplicate key value is (%s).", "statement"),
    2627: (14, 1, "Violation of %s constraint '%s'. Cannot insert duplicate key in object '%s'. The duplicate key value is (%s).", "statement"),
    2628: (16, 1, "String or binary data would be truncated in table '%s', column '%s'. Truncated value: '%s'.", "statement"),
    2705: (16, 4, "Column names in each table must be unique. Column name '%s' in table '%s' is specified more than once.", "statement"),
    2714: (16, 6, "There is already an object named '%s' in the database.", "statement"),
    3701: (11, 5, "Cannot drop the %s '%s', because it does not exist or you do not have permission.", "statement"),
    3902: (16, 1, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", "statement"),
    3903: (16, 1, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", "statement"),
    6401: (16, 1, "Cannot roll back %s. No transaction or savepoint of that name was found.", "statement"),
    2812: (16, 62, "Could not find stored procedure '%s'.", "statement"),
    201: (16, 4, "Procedure or function '%s' expects parameter '%s', which was not supplied.", "statement"),
    8114: (16, 5, "Error converting data type %s to %s.", "batch"),
    8134: (16, 1, "Divide by zero error encountered.", "batch"),
    8179: (16, 2, "Could not find prepared statement with handle %d.", "statement"),
    4060: (11, 1, 'Cannot open database "%s" requested by the login. The login failed.', "fatal"),
    18456: (14, 1, "Login failed for user '%s'.", "fatal"),
    40000: (16, 1, "%s", "statement"),
    50000: (16, 1, "%s", "statement"),
}


class SqlError(Exception):
    """A SQL Server error to send as an ERROR token."""

    def __init__(self, number, *args, severity=None, state=None, text=None, effect=None):
        sev, st, fmt, eff = MESSAGES.get(number, (16, 1, "%s", "statement"))
        if text is None:
            text = fmt % args if args else fmt
        super().__init__(text)
        self.number = number
        self.severity = sev if severity is None else severity
        self.state = st if state is None else state
        self.text = text
        self.effect = eff if effect is None else effect


def syntax_error(near):
    """102 or 156 as SQL Server picks: keywords get their own message."""
    from tsql import KEYWORDS  # late import keeps this module free of parser state
    if near and near.upper() in KEYWORDS:
        return SqlError(156, near.upper())
    return SqlError(102, near or "")
