#pragma once

#include <QString>

// Table and column names come from the settings and are put into SQL text, so
// they must look like identifiers: letters, digits, '_', '$', '#', or any
// text in brackets with "]]" for ']'; parts joined by '.'.
bool isSafeIdentifier(const QString& name);

// Returns the name, or raises an error naming the setting's role and value.
const QString& requireIdentifier(const QString& name, const QString& role);
