#pragma once

#include <QString>

// The definitions tab's access password, kept only as a salted PBKDF2 hash:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
namespace AccessPassword {
inline constexpr int kIterations = 120000;

// A new hash of the password with a fresh random 16-byte salt.
QString hash(const QString& password);

// The value is in the format above with at least 100,000 iterations.
bool readable(const QString& stored);

enum class Check { Match, Mismatch, Unreadable };
// Compares in constant time; an unreadable value matches no password.
Check verify(const QString& stored, const QString& password);

// The stored value: "Yetki Sifresi Hash" of "Guvenlik". Empty when none is set.
// Raises when the settings file cannot be read.
QString stored(const QString& iniPath);
// Writes the hash of the password, or removes the value for an empty one. Raises
// when the file cannot be written.
void store(const QString& iniPath, const QString& password);
}  // namespace AccessPassword
