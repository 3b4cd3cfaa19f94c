#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for client tests: each request is
// answered by the test's handler, one reply per connection, then closed.
class LoopbackServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
  };

  struct Response {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool silent = false;  // never answer
    // Streamed: the body goes out in these chunks with a pause between them;
    // without a length the end is the connection's close.
    std::vector<QByteArray> chunks;
    bool chunksWithLength = true;
    std::chrono::milliseconds pause{20};
  };

  using Handler = std::function<Response(const Request&)>;

  explicit LoopbackServer(Handler handler);

  // "http://127.0.0.1:<port>"
  QString root() const;
  const QList<Request>& requests() const { return requests_; }

 private:
  void accept();
  void answer(QTcpSocket& socket, const Response& response);

  Handler handler_;
  QTcpServer server_;
  QList<Request> requests_;
};

// A reply with a status, a JSON body and nothing else.
LoopbackServer::Response jsonResponse(int status, QByteArray body);
