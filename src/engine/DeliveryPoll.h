#pragma once

#include <QString>

class DataModule;

// Asks the provider about every message of the last day that has a provider
// id but no result, and stores the answers, a batch of rows per transaction;
// the answers had before an error or a stop are stored too. Errors while
// opening the status query reach the caller; errors of the walk are shown and
// end the poll.
// `stopRequested`, when given, ends the walk after the current row.
void PollDeliveryStatus(DataModule& fdm, const bool* stopRequested = nullptr);

// The FastApi status answer rule: the one character after the first "|" (or
// ";") when "0|" (or "0;") occurs, else the whole answer.
QString fastApiStatus(const QString& answer);
