/*
 * Starts the process: sets the file mask, reads the command line, then either runs the service's
 * event loop or prints a text and ends. The exit status is 1 when an exception reaches run(), 0
 * for help and 2 for bad arguments; otherwise it is what the event loop returns.
 */
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "http_service.h"
#include "options.h"
#include "shutdown_signals.h"

namespace {

// Joins several lambdas into one visitor, so std::visit picks by type. An alternative of
// CommandLine that no lambda accepts stops the build.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

int run(QCoreApplication& app, const service::ServiceOptions& options) {
  try {
    // Built inside the try, so a database that cannot be opened ends in the message and status 1
    // below.
    service::HttpService http(options);
    service::quitOnTerminationSignals(&http);
    const quint16 port = http.listen();
    // Tests and scripts read this line to learn the port.
    std::printf("zarnik-service listening on http://%s:%u\n", qPrintable(options.listenAddress.toString()),
                static_cast<unsigned>(port));
    // Output to a pipe is buffered, so without the flush a waiting script would not see the port
    // while the service runs.
    std::fflush(stdout);
    return app.exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zarnik-service: %s\n", error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the service writes (database, journal files) is for its owner only.
  ::umask(077);
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarnik-service"));
  const service::CommandLine commandLine = service::readCommandLine(QCoreApplication::arguments());
  return std::visit(Overloaded{
                        [&](const service::ServiceOptions& options) { return run(app, options); },
                        [](const service::HelpText& help) {
                          std::printf("%s", qPrintable(help.text));
                          return 0;
                        },
                        [](const service::CommandLineError& error) {
                          std::fprintf(stderr, "zarnik-service: %s (see --help)\n", qPrintable(error.text));
                          return 2;
                        },
                    },
                    commandLine);
}
