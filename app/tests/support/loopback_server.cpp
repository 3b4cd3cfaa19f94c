/*
 * Turns each incoming connection into a buffer that grows until it holds a whole request, then
 * records the request, asks the handler for a response and writes it. Everything after the
 * constructor is driven by socket and timer signals, so nothing is accepted or answered unless the
 * thread's event loop runs. A response leaves in one write or, when it has chunks, step by step
 * from a timer.
 */
#include "support/loopback_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace {

QByteArray reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Parses what has arrived; false while the request is not complete.
bool parse(const QByteArray& received, LoopbackServer::Request& request) {
  // The blank line ends the headers; until it arrives nothing is read out and request stays
  // untouched.
  const qsizetype headEnd = received.indexOf("\r\n\r\n");
  if (headEnd < 0) return false;
  // Splitting at '\n' leaves a '\r' on the lines, which the trimmed() calls below remove.
  const QList<QByteArray> lines = received.left(headEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request = {};
  request.method = first.value(0);
  request.target = first.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    request.headers.append({name, value});
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  // With headEnd at 50 and a Content-Length of 10, 64 bytes must be there: 50, the 4 of the blank
  // line and the body. Without that header length stays 0 and the request ends with its headers.
  if (received.size() < headEnd + 4 + length) return false;
  request.body = received.mid(headEnd + 4, length);
  return true;
}

// Without a length no Content-Length is written, and the client has to read until the connection
// closes.
QByteArray head(const LoopbackServer::Response& response, std::optional<qsizetype> length) {
  QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
  if (!response.contentType.isEmpty()) text += "Content-Type: " + response.contentType + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  if (length) text += "Content-Length: " + QByteArray::number(*length) + "\r\n";
  return text + "Connection: close\r\n\r\n";
}

// Writes one chunk per call and hands the rest to a timer. The pause also follows the last chunk:
// three chunks with 20 ms go out at about 0, 20 and 40 ms, and the close comes at 60. The QPointer
// turns null when the client has gone and the socket is deleted, which ends the chain.
void streamChunks(QPointer<QTcpSocket> socket, std::vector<QByteArray> chunks, std::size_t next,
                  std::chrono::milliseconds pause) {
  if (!socket) return;
  if (next == chunks.size()) {
    socket->disconnectFromHost();
    return;
  }
  socket->write(chunks[next]);
  // The chunk is written before the vector moves into the closure; mutable lets the closure move
  // it on again.
  QTimer::singleShot(pause, socket, [socket, chunks = std::move(chunks), next, pause]() mutable {
    streamChunks(socket, std::move(chunks), next + 1, pause);
  });
}

}  // namespace

// The first match wins, and a missing header looks the same as an empty one.
QByteArray LoopbackServer::Request::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Port 0 lets the system choose a free port, so servers can run side by side; root() tells which
// one it was.
LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on loopback");
  connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

QString LoopbackServer::root() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void LoopbackServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // This object owns the socket until its disconnection schedules the deletion.
    socket->setParent(this);
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
      *received += socket->readAll();
      Request request;
      if (!parse(*received, request)) return;
      // Emptied so that later bytes on this connection do not parse the same request again. The
      // request is recorded before the handler runs, so the handler already finds it in
      // requests().
      received->clear();
      requests_.append(request);
      answer(*socket, handler_(request));
    });
  }
}

void LoopbackServer::answer(QTcpSocket& socket, const Response& response) {
  // The socket stays open with nothing written, so the client waits until it gives up itself.
  if (response.silent) return;
  if (response.chunks.empty()) {
    socket.write(head(response, response.body.size()) + response.body);
    // Qt sends what is still waiting to be written before it closes.
    socket.disconnectFromHost();
    return;
  }
  // Once there are chunks, response.body is not sent. Chunks of 3 and 5 bytes announce a length of
  // 8.
  qsizetype total = 0;
  for (const QByteArray& chunk : response.chunks) total += chunk.size();
  socket.write(head(response, response.chunksWithLength ? std::optional<qsizetype>(total) : std::nullopt));
  streamChunks(&socket, response.chunks, 0, response.pause);
}

LoopbackServer::Response jsonResponse(int status, QByteArray body) {
  LoopbackServer::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}
