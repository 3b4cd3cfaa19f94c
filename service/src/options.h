#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <variant>

namespace service {

struct ServiceOptions {
  QHostAddress listenAddress{QHostAddress::LocalHost};
  quint16 port = 8080;  // 0: any free port (the one taken is printed)
  QString dataFolder;
  // "postgresql://..." to keep the shop's data in PostgreSQL; empty: SQLite in dataFolder.
  QString databaseAddress;
  QString mailCommand;
  QString mailFrom = QStringLiteral("ZARNIK <no-reply@localhost>");
  QString updateFolder;
  // Adds the test helpers (moving the clock); allowed only on a loopback address.
  bool testMode = false;
};

// What the command line asks for: options to run with, a text to print and
// exit with status 0 (--help), or an error text to print and exit with status 2.
struct HelpText {
  QString text;
};
struct CommandLineError {
  QString text;
};
using CommandLine = std::variant<ServiceOptions, HelpText, CommandLineError>;

// Reads the program's arguments (the first being the program itself).
CommandLine readCommandLine(const QStringList& arguments);

}  // namespace service
