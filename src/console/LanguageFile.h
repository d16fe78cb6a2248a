#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Dataset;
class DataModule;
class QObject;

// "<executable dir>/Lang".
QString languageDir();
// The selector's entries: the empty entry, then the base names of the .lng files.
QStringList languageNames(const QString& dir);

// Applies the section "Dictionary" of a language file, keys in file order. A key
// naming a component under `window` (object name, any letter case) sets its
// caption or text; "<name>.Hint" sets its tool tip. Otherwise a key
// "<dataset name><field name>" sets that field's display label. A missing file,
// an unknown key or a component without a text changes nothing. The texts of a
// language applied before go back to Turkish first, and the file's texts become
// the language of the texts the program sets while it runs (UiTexts).
void applyLanguageFile(const QString& path, QObject* window, const QList<Dataset*>& dataModule);

// The language file applied last; empty while the texts are Turkish.
QString appliedLanguageFile();

// Qt's own texts (file chooser, standard menus): the ISO code of a language
// file's name as Qt knows it ("English" -> "en"), "tr" for the empty name
// (Turkish), empty for a name Qt does not know.
QString qtLanguageCode(const QString& name);
// Installs Qt's translation "qtbase_<code>" in place of the one before; an
// empty code or "en" leaves Qt's own English. False when none could be loaded.
bool applyQtTranslation(const QString& code);

// ApplyLanguage: the file "<languageDir>/<name>.lng" on the main window and the
// data module, and Qt's own texts in that language; the empty name returns every
// text to Turkish.
void ApplyLanguage(const QString& name, QObject* window, DataModule& fdm,
                   const QString& dir = languageDir());
