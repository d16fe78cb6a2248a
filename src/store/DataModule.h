#pragma once

#include "settings/AppSettings.h"
#include "store/Database.h"
#include "store/Dataset.h"

// The data module: the settings read at start, the one connection and the
// three datasets, alive from start to exit.
class DataModule {
public:
    enum class ListPage { Pending, Sent };

    explicit DataModule(const QString& iniPath);

    // Start-up load of the settings, then the schema set-up. Raises when an
    // unguarded schema step fails; the caller shows it and goes on.
    void startUp();
    // The settings alone, for a second data module over the same database
    // (the window's, beside the engine's) once the first has set it up.
    void loadSettings();
    // Opens the database at the configured path again and creates its tables
    // where they are missing, as at start-up (the file was deleted or replaced).
    void reopenDatabase();

    AppSettings& settings() { return settings_; }
    const AppSettings& settings() const { return settings_; }

    // Rows of the message table whose status is neither 0 nor 1 (NULL or
    // another value): neither list shows them and nothing sends them.
    int strayStatusCount();

    // Which rows the message list shows: status 0 or status 1.
    void setListPage(ListPage page) { listPage_ = page; }
    ListPage listPage() const { return listPage_; }

private:
    QString connectionString();
    void beforeMessagesOpen();

    AppSettings settings_;
    ListPage listPage_ = ListPage::Pending;

public:
    Database db;
    Dataset messages;
    Dataset jobs;
    Dataset preview;
};
