/*
 * Exercises the http client end to end against a LoopbackServer: a handler lambda picks the
 * response, often by request target, and server.requests() shows what arrived. A test starts a
 * call as a QCoro task, waits for it to finish and judges the Reply by its failure kind, status,
 * body and parsed json. The cases run from JSON bodies and error statuses through time-outs,
 * redirects and the plain-http rule to downloads streamed into a sink.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <qcoro/qcorotask.h>

#include "core/platform/http_client.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using Response = LoopbackServer::Response;

http::Reply wait(QCoro::Task<http::Reply> task) { return korvan::testing::run(std::move(task)); }

QUrl at(const LoopbackServer& server, const QString& path) { return QUrl(server.root() + path); }

// Assigns the time-out outright, so nullopt replaces whatever default Options carries and asks for
// no limit at all.
http::Options withTimeout(std::optional<std::chrono::milliseconds> timeout) {
  http::Options options;
  options.timeout = timeout;
  return options;
}

TEST(HttpClient, JsonGoesOutByOurWriterAndComesBackAsValues) {
  // The handler splices the raw request body into its answer, so the reply parses only if the
  // client sent valid JSON.
  LoopbackServer server([](const LoopbackServer::Request& request) {
    return jsonResponse(200, "{\"ok\":true,\"echo\":" + request.body + "}");
  });
  korvan::Value sent{korvan::Map{}};
  sent.set("email", "a@b.in");
  // A whole number held as a double must travel as 5.0, not 5; otherwise it would lose its type on
  // the way and the isDouble check at the end would fail.
  sent.set("n", 5.0);
  const http::Reply reply = wait(http::postJson(at(server, "/api/otp/send"), sent));
  ASSERT_EQ(reply.failure, http::Failure::None) << reply.errorText().toStdString();
  EXPECT_EQ(reply.status, 200);
  ASSERT_EQ(server.requests().size(), 1);
  const auto& request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/otp/send");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{\"email\":\"a@b.in\",\"n\":5.0}");
  EXPECT_TRUE(reply.json["ok"].boolOr(false));
  EXPECT_EQ(reply.json["echo"]["email"].textOr(""), "a@b.in");
  EXPECT_TRUE(reply.json["echo"]["n"].isDouble());
}

TEST(HttpClient, StatusRepliesKeepTheirBodyAndJson) {
  LoopbackServer server([](const LoopbackServer::Request& request) {
    if (request.target == "/refuse") return jsonResponse(429, "{\"error\":\"Too many codes. Try again later.\"}");
    if (request.target == "/html500") {
      // jsonResponse supplies the status and body; the content type is then overwritten so that
      // the answer no longer claims to be JSON.
      Response response = jsonResponse(500, "<html>upstream broke</html>");
      response.contentType = "text/html";
      return response;
    }
    Response response = jsonResponse(200, "not json at all");
    response.contentType = "text/plain";
    return response;
  });
  // An error status is a failure, yet its body is still parsed, so a caller can show the server's
  // own "error" text. errorText() quotes the raw body after the status.
  const http::Reply refused = wait(http::postJson(at(server, "/refuse"), korvan::Value(korvan::Map{})));
  EXPECT_EQ(refused.failure, http::Failure::Status);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json["error"].textOr(""), "Too many codes. Try again later.");
  EXPECT_EQ(refused.errorText(),
            QStringLiteral("The server answered with status 429: {\"error\":\"Too many codes. Try again later.\"}"));

  // The status outranks the parse: an HTML page with status 500 is reported as Status, not
  // BadJson, and json stays null while body keeps the page.
  const http::Reply broken = wait(http::getJson(at(server, "/html500")));
  EXPECT_EQ(broken.failure, http::Failure::Status);
  EXPECT_EQ(broken.status, 500);
  EXPECT_TRUE(broken.json.isNull());
  EXPECT_EQ(broken.body, "<html>upstream broke</html>");

  // BadJson is what remains when the status is fine but the body does not parse.
  const http::Reply notJson = wait(http::getJson(at(server, "/plain")));
  EXPECT_EQ(notJson.failure, http::Failure::BadJson);
  EXPECT_EQ(notJson.status, 200);
  EXPECT_EQ(notJson.errorText(), QStringLiteral("The server's answer is not JSON (status 200)"));
}

TEST(HttpClient, TheTimeOutCoversTheWholeExchangeOrNothingWhenNoneIsAsked) {
  LoopbackServer server([](const LoopbackServer::Request& request) {
    if (request.target == "/silent") {
      Response response;
      response.silent = true;
      return response;
    }
    // Never silent for long, but 500 ms in all: only a total time-out catches it.
    Response response;
    response.chunks = std::vector<QByteArray>(10, QByteArray(10, 'x'));
    response.pause = 50ms;
    return response;
  });
  QElapsedTimer clock;
  clock.start();
  const http::Reply silent = wait(http::postJson(at(server, "/silent"), korvan::Value(korvan::Map{}), withTimeout(200ms)));
  EXPECT_EQ(silent.failure, http::Failure::TimedOut);
  EXPECT_EQ(silent.errorText(), QStringLiteral("The server did not answer in time"));
  // The bound sits far above the 200 ms limit to leave room for a slow machine, while still
  // catching a call that ignores its time-out.
  EXPECT_LT(clock.elapsed(), 3000);

  EXPECT_EQ(wait(http::get(at(server, "/slow"), withTimeout(200ms))).failure, http::Failure::TimedOut);
  // The same slow answer that just timed out arrives whole when no limit is set: 10 chunks of 10
  // bytes make the 100 expected below.
  const http::Reply patient = wait(http::get(at(server, "/slow"), withTimeout(std::nullopt)));
  EXPECT_EQ(patient.failure, http::Failure::None);
  EXPECT_EQ(patient.body, QByteArray(100, 'x'));
}

TEST(HttpClient, RedirectsAreFollowedOrReturnedAsAsked) {
  LoopbackServer server([](const LoopbackServer::Request& request) {
    if (request.target == "/old") {
      Response response = jsonResponse(302, "{\"moved\":true}");
      // The Location is relative, so the client has to resolve it against the server's address
      // before it can follow it.
      response.headers.append(qMakePair(QByteArray("Location"), QByteArray("/new")));
      return response;
    }
    if (request.target == "/away") {
      Response response = jsonResponse(302, "{}");
      response.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://example.com/new")));
      return response;
    }
    return jsonResponse(200, "{\"at\":\"new\"}");
  });
  const http::Reply followed = wait(http::getJson(at(server, "/old")));
  ASSERT_EQ(followed.failure, http::Failure::None) << followed.errorText().toStdString();
  EXPECT_EQ(followed.json["at"].textOr(""), "new");
  EXPECT_EQ(followed.url.path(), QStringLiteral("/new"));
  // One request for /old and one for /new. The count goes up by just one in the manual case below,
  // which proves that the redirect was not followed there.
  EXPECT_EQ(server.requests().size(), 2);

  http::Options manual;
  manual.followRedirects = false;
  // With following turned off, a 302 counts as a Status failure, though it still carries its
  // parsed body, and location holds the header as the server sent it, unresolved.
  const http::Reply kept = wait(http::getJson(at(server, "/old"), manual));
  EXPECT_EQ(kept.failure, http::Failure::Status);
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.location, "/new");
  EXPECT_TRUE(kept.json["moved"].boolOr(false));
  EXPECT_EQ(server.requests().size(), 3);

  // A redirect may not lead off this machine in plain http.
  const http::Reply away = wait(http::getJson(at(server, "/away")));
  // The refusal comes on the second hop, and url names the forbidden target rather than the
  // address first asked for.
  EXPECT_EQ(away.failure, http::Failure::NotAllowed);
  EXPECT_EQ(away.url, QUrl(QStringLiteral("http://example.com/new")));
}

TEST(HttpClient, PlainHttpOnlyToThisMachine) {
  LoopbackServer server([](const LoopbackServer::Request&) { return jsonResponse(200, "{}"); });
  const QString port = QString::number(QUrl(server.root()).port());
  struct Case {
    QString url;
    http::Failure expected;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("http://127.0.0.1:") + port + "/", http::Failure::None},
      {QStringLiteral("http://localhost:") + port + "/", http::Failure::None},
      {QStringLiteral("http://example.com/api"), http::Failure::NotAllowed},
      {QStringLiteral("http://10.0.0.1/api"), http::Failure::NotAllowed},
      {QStringLiteral("http://127.0.0.1.example.com/api"), http::Failure::NotAllowed},
      {QStringLiteral("ftp://127.0.0.1/file"), http::Failure::NotAllowed},
      {QStringLiteral("not an address"), http::Failure::NotAllowed},
  };
  for (const Case& c : cases) {
    const http::Reply reply = wait(http::getJson(QUrl(c.url), withTimeout(5s)));
    EXPECT_EQ(reply.failure, c.expected) << c.url.toStdString() << ": " << reply.errorText().toStdString();
    // Status 0 means that no HTTP answer was received, as is due for a request that is refused
    // before it is sent.
    if (c.expected == http::Failure::NotAllowed) {
      EXPECT_EQ(reply.status, 0);
    }
  }
  // One request for each of the two rows that expect None.
  EXPECT_EQ(server.requests().size(), 2);
}

TEST(HttpClient, AClosedPortIsNoInternet) {
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Closing the probe afterwards leaves a port number on
  // which nothing listens, so the connection is refused.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QUrl closed(QStringLiteral("http://127.0.0.1:%1/api/otp/send").arg(probe.serverPort()));
  probe.close();
  const http::Reply reply = wait(http::postJson(closed, korvan::Value(korvan::Map{})));
  EXPECT_EQ(reply.failure, http::Failure::NoInternet);
  EXPECT_EQ(reply.status, 0);
  // Only the start is compared, because the reason inside the brackets comes from below and can
  // differ between systems.
  EXPECT_TRUE(reply.errorText().startsWith(QStringLiteral("No internet connection ("))) << reply.errorText().toStdString();
}

// Gathers what a download delivers. The callbacks from sink() and reporter() capture this, so the
// object must stay in place and outlive the download.
struct Received {
  QByteArray bytes;
  int chunks = 0;
  std::vector<std::pair<qint64, std::optional<qint64>>> progress;
  http::Sink sink() {
    return [this](QByteArrayView chunk) {
      // A QByteArrayView does not own its data, so the bytes are copied out before the callback
      // returns.
      bytes += chunk.toByteArray();
      ++chunks;
      // True asks for the next chunk; returning false ends the download with SinkFailed.
      return true;
    };
  }
  http::Progress reporter() {
    return [this](qint64 got, std::optional<qint64> total) { progress.emplace_back(got, total); };
  }
};

// Four blocks of 4096 bytes, 16384 in all. Each has its own letter, so a lost, repeated or swapped
// block shows up when the bytes are compared.
std::vector<QByteArray> imageChunks() {
  std::vector<QByteArray> chunks;
  for (char c : {'a', 'b', 'c', 'd'}) chunks.push_back(QByteArray(4096, c));
  return chunks;
}

QByteArray joined(const std::vector<QByteArray>& chunks) {
  QByteArray all;
  for (const QByteArray& chunk : chunks) all += chunk;
  return all;
}

TEST(HttpClient, DownloadsStreamToTheSinkWithProgress) {
  LoopbackServer server([](const LoopbackServer::Request& request) {
    if (request.target == "/missing") return jsonResponse(404, "no such file");
    Response response;
    response.contentType = "application/octet-stream";
    response.chunks = imageChunks();
    // Decides whether the client learns the size beforehand: progress then reports a total of
    // 16384 for /sized and nullopt for /unsized.
    response.chunksWithLength = request.target == "/sized";
    return response;
  });
  for (const bool sized : {true, false}) {
    Received received;
    const http::Reply reply = wait(http::download(at(server, sized ? "/sized" : "/unsized"), received.sink(),
                                                  received.reporter(), withTimeout(std::nullopt)));
    ASSERT_EQ(reply.failure, http::Failure::None) << reply.errorText().toStdString();
    EXPECT_EQ(received.bytes, joined(imageChunks()));
    EXPECT_GT(received.chunks, 1);  // streamed, not handed over whole
    // The bytes went to the sink, so the reply does not hold a second copy of them.
    EXPECT_TRUE(reply.body.isEmpty());
    // One report per chunk, counting up to the whole, with the total when the server gave one.
    ASSERT_EQ(received.progress.size(), std::size_t(received.chunks));
    EXPECT_EQ(received.progress.back().first, 4 * 4096);
    for (const auto& [got, total] : received.progress) {
      EXPECT_EQ(total, sized ? std::optional<qint64>(4 * 4096) : std::nullopt);
    }
  }
  Received nothing;
  // The body of an error status goes to reply.body, and neither the sink nor the progress callback
  // is called, so an error page cannot end up in the file being downloaded.
  const http::Reply missing = wait(http::download(at(server, "/missing"), nothing.sink(), nothing.reporter()));
  EXPECT_EQ(missing.failure, http::Failure::Status);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "no such file");
  EXPECT_TRUE(nothing.bytes.isEmpty());
  EXPECT_TRUE(nothing.progress.empty());
}

TEST(HttpClient, ABrokenOrRefusedDownloadIsNeverASuccess) {
  LoopbackServer server([](const LoopbackServer::Request&) {
    Response response;
    response.contentType = "application/octet-stream";
    response.chunks = imageChunks();
    // The length is left out here so that the false one added by hand is what the client sees:
    // 40960 bytes promised, 16384 sent.
    response.chunksWithLength = false;
    // Promises more than it sends, then closes.
    response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(10 * 4096)));
    return response;
  });
  Received received;
  const http::Reply cut = wait(http::download(at(server, "/image"), received.sink()));
  EXPECT_EQ(cut.failure, http::Failure::NoInternet) << cut.errorText().toStdString();
  // The headers had arrived before the connection broke, so status reads 200 even though the
  // download failed. Callers must therefore go by failure, not by status.
  EXPECT_EQ(cut.status, 200);

  int calls = 0;
  const http::Reply full = wait(http::download(at(server, "/image"), [&calls](QByteArrayView) {
    ++calls;
    return false;  // the disk is full
  }));
  EXPECT_EQ(full.failure, http::Failure::SinkFailed);
  // Once the sink has returned false it is not offered another chunk.
  EXPECT_EQ(calls, 1);
}

}  // namespace
