// provider-sim: answers on 127.0.0.1 as the SMS providers would, for trying
// Telvora out without a provider account.
#include <QCoreApplication>
#include <QDateTime>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "ProviderSim.h"

namespace {
// Set only by the signal handler and polled by the wait loop below every 100 ms, so an atomic is
// used instead of a plain bool.
std::atomic<bool> stop{false};
void onSignal(int) { stop = true; }
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    bool https = false;
    int port = 0;
    QList<std::pair<QString, QString>> refusals;  // phone, fault text
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--https") {
            https = true;
        } else if (args[i] == u"--port" && i + 1 < args.size()) {
            // A value that is not a number gives 0, the same as leaving the option out.
            port = args[++i].toInt();
        } else if (args[i] == u"--refuse" && i + 1 < args.size()) {
            // PHONE or PHONE=TEXT: that number gets a SOAP fault, as a blocked number does.
            const QString refusal = args[++i];
            // Without '=', eq is -1 and left(-1) returns the whole argument, so "5551234" refuses
            // that number with the default text.
            const qsizetype eq = refusal.indexOf(u'=');
            refusals.append({refusal.left(eq),
                             eq < 0 ? QStringLiteral("Numara engelli") : refusal.mid(eq + 1)});
        } else {
            // An unknown option, or --port or --refuse given as the last argument, ends here with
            // exit code 2.
            std::fprintf(stderr,
                         "usage: provider-sim [--https] [--port N] [--refuse PHONE[=TEXT]]...\n");
            return 2;
        }
    }
    // Ctrl+C or SIGTERM only ends the wait loop, so the simulator is destroyed normally and main
    // returns 0.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        ProviderSim sim(https ? ProviderSim::Mode::Https : ProviderSim::Mode::Http, port);
        for (const auto& [phone, text] : refusals)
            sim.forRow('>' + phone.toUtf8() + '<', SimAnswer::fault(false, text));
        sim.onRequest([](const SimRequest& r) {
            std::printf("%s %s %s %s\n",
                        qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                        r.method.constData(), r.path.constData(), qPrintable(r.operation));
            // Flushed after each line so the log appears at once when stdout is piped.
            std::fflush(stdout);
        });
        std::printf("Provider simulator listening on %s\n", qPrintable(sim.baseUrl()));
        if (https) std::printf("Certificate to trust: %s\n", qPrintable(sim.caFile()));
        std::printf("Add this section to Telvora.Ini:\n\n%s\n",
                    qPrintable(sim.servisAdresleriSection()));
        std::printf("Bulk-send address (\"SMS Post URL\"): %s%s\n", qPrintable(sim.baseUrl()),
                    ProviderSim::kBulkPost.constData());
        std::fflush(stdout);
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        // Startup failures, such as the simulator failing to construct, end with exit code 1.
        std::fprintf(stderr, "provider-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
