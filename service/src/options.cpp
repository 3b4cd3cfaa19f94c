/*
 * Turns the program's arguments into options to run with, a help text or an error text, without
 * printing or exiting itself. All options are declared first and parsed together, then their
 * values are checked one after another, and the first bad one decides the error. Only the form of
 * the values is judged: no folder is opened, no port taken and no database reached here.
 */
#include "options.h"

#include <QCommandLineParser>

namespace service {
namespace {

// Read as Latin-1 below, so this text must stay plain ASCII.
const char* const kDescription =
    "The maker's web service of ZARNIK for one shop: one-time e-mail codes, sync between\n"
    "the shop's devices, the shop page (/shop) with its online orders, and update downloads.\n"
    "Its data is kept in SQLite in the data folder, or in PostgreSQL with --database.\n"
    "\n"
    "It speaks plain HTTP and listens on 127.0.0.1 unless told otherwise. In production\n"
    "it runs behind a reverse proxy that terminates TLS (HTTPS) and forwards to it; the\n"
    "proxy should cap request bodies (32 MB is enough) and pass X-Forwarded-For.\n"
    "\n"
    "Example:\n"
    "  zarnik-service --data /var/lib/zarnik --mail-command \"/usr/sbin/sendmail -t -i\" \\\n"
    "                 --mail-from \"ZARNIK <codes@example.com>\" --updates /srv/zarnik/updates";

}  // namespace

// Each field is filled from the parser, so the defaults that count on the command line are those
// given to the options here. The defaults in ServiceOptions repeat some of them and need to change
// together with these.
CommandLine readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  // Declared by hand like the others, since the help text is returned to the caller instead of
  // being shown by the parser.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption listen(QStringLiteral("listen"),
                                  QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
                                  QStringLiteral("127.0.0.1"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("TCP port (default 8080; 0 takes a free one and prints it)."),
                                QStringLiteral("port"), QStringLiteral("8080"));
  // Has no default, so leaving it out yields an empty value, which is refused below.
  const QCommandLineOption data(QStringLiteral("data"),
                                QStringLiteral("Data folder, created on first start; holds the database service.sqlite "
                                               "and the key of the e-mail codes (code.key)."),
                                QStringLiteral("folder"));
  const QCommandLineOption database(
      QStringLiteral("database"),
      QStringLiteral("Keep the data in PostgreSQL instead of service.sqlite: postgresql://user@host:port/database "
                     "(libpq parameters may follow after \"?\", such as host=/run/postgresql or sslmode=require; "
                     "leave the password to PGPASSWORD or ~/.pgpass)."),
      QStringLiteral("address"));
  const QCommandLineOption mail(QStringLiteral("mail-command"),
                                QStringLiteral("Command that sends one e-mail, such as \"/usr/sbin/sendmail -t -i\": "
                                               "run without a shell, it gets the message with its To: line on "
                                               "standard input. Without it, e-mail codes are refused."),
                                QStringLiteral("command"));
  const QCommandLineOption from(QStringLiteral("mail-from"),
                                QStringLiteral("From line of the code e-mails (default \"ZARNIK <no-reply@localhost>\")."),
                                QStringLiteral("address"), QStringLiteral("ZARNIK <no-reply@localhost>"));
  const QCommandLineOption updates(QStringLiteral("updates"),
                                   QStringLiteral("Folder with version.json and ZARNIK.dmg, served at /version.json "
                                                  "and /download/ZARNIK.dmg."),
                                   QStringLiteral("folder"));
  // A plain switch without a value name; only its presence is read.
  const QCommandLineOption test(QStringLiteral("test"),
                                QStringLiteral("Add the test helpers (POST /test/clock). Only with a loopback address; "
                                               "never in production."));
  parser.addOptions({help, listen, port, data, database, mail, from, updates, test});

  // parse() reports an unknown option or a missing value by returning false, whereas process()
  // would print and end the program on its own.
  if (!parser.parse(arguments)) return CommandLineError{parser.errorText()};
  // Comes before the other checks, so --help works without --data and beside wrong values.
  if (parser.isSet(help)) return HelpText{parser.helpText()};
  // Catches a forgotten quote: in --mail-command /usr/sbin/sendmail -t the shell splits the
  // command, and stray words must not be silently dropped.
  if (!parser.positionalArguments().isEmpty())
    return CommandLineError{QStringLiteral("unexpected argument: ") + parser.positionalArguments().first()};

  ServiceOptions options;
  // Takes a numeric IPv4 or IPv6 address; a host name such as "localhost" is not looked up and is
  // refused.
  if (!options.listenAddress.setAddress(parser.value(listen)))
    return CommandLineError{QStringLiteral("--listen needs an IP address, not ") + parser.value(listen)};
  bool portOk = false;
  // toUInt() fails on empty text, letters and negative numbers. 65536 would pass it and become 0
  // in the cast to quint16, meaning any free port, so the range is checked before the cast.
  const uint portNumber = parser.value(port).toUInt(&portOk);
  if (!portOk || portNumber > 65535) return CommandLineError{QStringLiteral("--port needs a number from 0 to 65535")};
  options.port = static_cast<quint16>(portNumber);
  options.dataFolder = parser.value(data);
  // Needed with --database too, because the key of the e-mail codes is still kept in this folder.
  if (options.dataFolder.isEmpty()) return CommandLineError{QStringLiteral("--data is needed (the data folder)")};
  options.databaseAddress = parser.value(database);
  // Only the scheme is looked at; errors in the rest of the address show up when the database is
  // opened. An empty value passes and means SQLite.
  if (!options.databaseAddress.isEmpty() && !options.databaseAddress.startsWith(QLatin1String("postgresql://")) &&
      !options.databaseAddress.startsWith(QLatin1String("postgres://")))
    return CommandLineError{QStringLiteral("--database needs a postgresql:// address")};
  // May stay empty: the service then runs without sending codes.
  options.mailCommand = parser.value(mail);
  options.mailFrom = parser.value(from);
  // The value goes unchanged into the message's header, where a line break would end the From line
  // and start another header or the body.
  if (options.mailFrom.contains(QLatin1Char('\n')) || options.mailFrom.contains(QLatin1Char('\r')))
    return CommandLineError{QStringLiteral("--mail-from must be one line")};
  options.updateFolder = parser.value(updates);
  options.testMode = parser.isSet(test);
  if (options.testMode && !options.listenAddress.isLoopback())
    return CommandLineError{QStringLiteral("--test is allowed only with a loopback --listen address")};
  return options;
}

}  // namespace service
