#pragma once

#include <QString>

// Table and column names come from the settings and are put into SQL text, so
// they must look like identifiers: letters, digits, '_', '$', '#', or any
// text in brackets with "]]" for ']'; parts joined by '.'.
bool isSafeIdentifier(const QString& name);

// What a checked name is, as the error names it.
enum class IdentifierRole {
    Table,
    Field,
    KeyField,
    StatusField,
    StatusUpdateTable,
    MessageField,
    MessageTable,
    DateField
};

// Returns the name, or raises an error naming the setting's role and value.
const QString& requireIdentifier(const QString& name, IdentifierRole role);
