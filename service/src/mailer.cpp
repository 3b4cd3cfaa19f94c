/*
 * Runs the configured mail command once per code and reports the outcome through a callback. The
 * constructor splits the command once; each sendCode then starts its own child process, feeds it
 * the message and returns before the result is known. Normal exit, crash, failed start and timeout
 * all end in one shared finish step, where only the first to arrive counts.
 */
#include "mailer.h"

#include <QProcess>
#include <QTimer>
#include <memory>

namespace service {
namespace {

// The client gives up on "otp/send" after 25 s; the whole request stays well inside.
constexpr int kMailTimeoutMs = 15000;

}  // namespace

Mailer::Mailer(QString command, QString from, QObject* parent) : QObject(parent), from_(std::move(from)) {
  // An empty command gives no parts, so program_ stays empty and isConfigured() is false.
  const QStringList parts = QProcess::splitCommand(command);
  if (!parts.isEmpty()) {
    program_ = parts.first();
    arguments_ = parts.mid(1);
  }
}

Mailer::~Mailer() {
  for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    // Disconnected before the kill, so that the signals it causes cannot run done during
    // destruction.
    process->disconnect();
    process->kill();
    process->waitForFinished(1000);
  }
}

QString Mailer::message(const std::string& to, const std::string& code) const {
  const QString codeText = QString::fromStdString(code);
  // One arg() call fills all places in a single pass, so a "%3" inside an address is not replaced
  // again.
  return QStringLiteral("From: %1\nTo: %2\nSubject: Your ZARNIK code %3\n"
                        "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n"
                        "Your ZARNIK code is %3.\n\n"
                        "It works for 10 minutes. If you did not ask for it, you can ignore this email.\n")
      .arg(from_, QString::fromStdString(to), codeText);
}

void Mailer::sendCode(const std::string& to, const std::string& code, std::function<void(bool)> done) {
  auto* process = new QProcess(this);
  // Shared because finish is copied into both connections, and both copies must see the same flag.
  auto finished = std::make_shared<bool>(false);
  auto finish = [process, finished, done = std::move(done)](bool ok) {
    if (*finished) return;
    *finished = true;
    // Deleted later because this runs inside one of the process's own signals.
    process->deleteLater();
    done(ok);
  };
  QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
    finish(status == QProcess::NormalExit && exitCode == 0);
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [finish, process](QProcess::ProcessError error) {
    // A crash or a kill is followed by finished(); a failed start is not.
    if (error == QProcess::FailedToStart) finish(false);
    else if (process->state() == QProcess::NotRunning) finish(false);
  });
  // The kill ends in finished() with a crash status, hence done(false). With process as context,
  // the timer does nothing once the process is gone.
  QTimer::singleShot(kMailTimeoutMs, process, [process] { process->kill(); });

  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->start(program_, arguments_);
  // A failed start can be reported from within start(), in which case done has already run.
  if (*finished) return;
  process->write(message(to, code).toUtf8());
  // The command sees the end of its input only after this; without it, one that reads to the end
  // would wait until the timeout.
  process->closeWriteChannel();
}

}  // namespace service
