/*
 * Runs the service binary as a child process and talks to it over blocking HTTP. The constructor
 * of ServiceProcess returns only once the service has printed the address it listens on, and
 * baseUrl() then gives that address to an Http client. Each Http call runs a local event loop
 * until its reply is finished, so tests can be written as plain steps. A service that does not
 * start and a request that gets no answer in time end in std::runtime_error.
 */
#include "service_harness.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

#include "korvan/errors.h"
#include "korvan/json.h"

namespace service::testing {
namespace {

// Applies to each wait separately: for the start, for output and for the stop.
constexpr int kStartTimeoutMs = 20000;
constexpr int kRequestTimeoutMs = 60000;

}  // namespace

ServiceProcess::ServiceProcess(const QString& dataFolder, const QStringList& extraArguments) {
  // Its error output (and any sanitizer report) shows in the test's output.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  // A test that crashes must not leave the service running: it would hold the
  // test's output open and the test runner would wait on it.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // Port 0 lets the system pick a free port, so several services can run side by side; the real
  // one is read from the start line.
  process_.start(QStringLiteral(ZARNIK_SERVICE_PATH),
                 QStringList{QStringLiteral("--data"), dataFolder, QStringLiteral("--port"), QStringLiteral("0")} +
                     extraArguments);
  if (!process_.waitForStarted(kStartTimeoutMs)) throw std::runtime_error("zarnik-service did not start");
  static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
  QByteArray seen;
  // Output can arrive in pieces, so this waits for a full line. The wait also fails when the
  // service exits early, and the process_ member then cleans up as the exception leaves the
  // constructor.
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(kStartTimeoutMs))
      throw std::runtime_error("zarnik-service did not listen");
  }
  seen = process_.readLine();
  const auto match = listening.match(QString::fromUtf8(seen));
  if (!match.hasMatch()) throw std::runtime_error("unexpected start line: " + seen.toStdString());
  baseUrl_ = match.captured(1);
}

ServiceProcess::~ServiceProcess() { stop(); }

int ServiceProcess::stop() {
  // Makes a second call harmless: the destructor calls stop() again after a test has done so.
  if (process_.state() == QProcess::NotRunning) return process_.exitCode();
  process_.terminate();
  if (!process_.waitForFinished(kStartTimeoutMs)) {
    process_.kill();
    process_.waitForFinished();
    return -1;
  }
  // QProcess gives a meaningful exit code only after a normal exit.
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void ServiceProcess::crash() {
  process_.kill();
  // The process must be gone before another one opens the same data folder.
  process_.waitForFinished(kStartTimeoutMs);
}

int runServiceToEnd(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(ZARNIK_SERVICE_PATH), arguments);
  process.waitForFinished(kStartTimeoutMs);
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Http::Http(QString baseUrl) : baseUrl_(std::move(baseUrl)) { manager_.setProxy(QNetworkProxy::NoProxy); }

QNetworkRequest Http::request(const QString& path) const {
  QNetworkRequest request(QUrl(baseUrl_ + path));
  // Setting a raw header again replaces it, so of two values under one name the later one is sent.
  for (const auto& [name, value] : headers_) request.setRawHeader(name, value);
  return request;
}

Reply Http::get(const QString& path) { return wait(manager_.get(request(path))); }

Reply Http::post(const QString& path, const QByteArray& body, const QByteArray& bearer) {
  QNetworkRequest request = this->request(path);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // Without a bearer no Authorization header is sent at all. The body goes out as given, which
  // lets a test send text that is not JSON.
  if (!bearer.isEmpty()) request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + bearer);
  return wait(manager_.post(request, body));
}

Reply Http::post(const QString& path, const korvan::Value& body, const QByteArray& bearer) {
  return post(path, QByteArray::fromStdString(korvan::toJson(body)), bearer);
}

Reply Http::wait(QNetworkReply* reply) {
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(kRequestTimeoutMs);
  loop.exec();
  Reply result;
  // Either signal may have ended the loop; an unfinished reply means that the timer did.
  if (!reply->isFinished()) {
    reply->abort();
    reply->deleteLater();
    throw std::runtime_error("request timed out");
  }
  // Refusals such as 429 arrive here as ordinary replies with their body; without any HTTP answer
  // the status is 0.
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  result.contentLength = reply->rawHeader(QByteArrayLiteral("Content-Length"));
  try {
    result.json = korvan::parseJson(std::string_view(result.body.constData(), static_cast<std::size_t>(result.body.size())));
  } catch (const korvan::Error&) {
    // Expected for downloads, whose bytes stay in body.
    result.json = korvan::Value();
  }
  reply->deleteLater();
  return result;
}

}  // namespace service::testing
