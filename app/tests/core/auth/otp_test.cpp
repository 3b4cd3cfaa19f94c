// One-time e-mail codes against the real zarnik-service on loopback (its mail
// command keeps the last message in a file) and against a scripted server for
// the replies the service never gives.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "core/auth/otp.h"
#include "core/data/db.h"
#include "core/platform/site.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using service::testing::ServiceProcess;

// Runs the task to its end. As with checkCode, nullopt means success and a string is the text for
// the user.
std::optional<QString> sendCode(const QString& email) { return korvan::testing::run(Otp::send(email)); }
std::optional<QString> checkCode(const QString& email, const QString& code) {
  return korvan::testing::run(Otp::check(email, code));
}

// Expected for a refused connection, for a server that stays silent and for an address that is not
// tried.
const QString kNoInternet = QStringLiteral("No internet. Email codes need an internet connection.");

// Port 0 lets the system pick a free port. The probe stops listening when it goes out of scope, so
// a connection to the returned address is refused at once instead of timing out.
QString closedPortRoot() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

// Clears the site root, the sync configuration and the timeout after each test. All three are
// shared by the whole process, and one left behind would send the next test's requests to the
// wrong place.
class OtpTest : public ::testing::Test {
 protected:
  void TearDown() override {
    site::setRootForTests({});
    Db::syncConfig = korvan::Value();
    Otp::setTimeoutForTests(0ms);
  }
};

// Starts a real service process whose mail command writes to a file, so a test can read the code a
// user would get by mail.
class OtpService : public OtpTest {
 protected:
  void SetUp() override {
    const QString script = folder.filePath(QStringLiteral("keep_mail.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The mail arrives on standard input and the file name is the first argument. The redirection
    // empties the file each time, so it holds only the last message.
    file.write("#!/bin/sh\ncat > \"$1\"\n");
    file.close();
    mailFile = folder.filePath(QStringLiteral("mail.txt"));
    // Both paths are quoted, because a temporary folder may have blanks in its path.
    startService(QStringLiteral("sh \"%1\" \"%2\"").arg(script, mailFile));
  }

  void startService(const QString& mailCommand) {
    // Drops the old process object before the new one is built. The assignment alone would build
    // the new one first, and two would share one data folder for a moment.
    service.reset();
    service = std::make_unique<ServiceProcess>(
        folder.filePath(QStringLiteral("data")),
        QStringList{QStringLiteral("--test"), QStringLiteral("--mail-command"), mailCommand});
    // Has to follow every start, since the address comes from the new process. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(site::setRootForTests(service->baseUrl()));
  }

  // The code of the last mail, which must have gone to the recipient.
  QString lastCode(const QString& recipient) {
    QFile file(mailFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString mail = QString::fromUtf8(file.readAll());
    // The line breaks on both sides make this match the whole header line, so a longer address
    // that contains the recipient does not pass.
    EXPECT_TRUE(mail.contains(QStringLiteral("\nTo: ") + recipient + QLatin1Char('\n'))) << mail.toStdString();
    // The word boundaries keep six digits inside a longer number from matching. The first match
    // counts, and without one the result is an empty string, which the tests notice by its size.
    static const QRegularExpression code(QStringLiteral("\\b([0-9]{6})\\b"));
    return code.match(mail).captured(1);
  }

  void advanceServiceClock(int seconds) {
    // Moves only the clock of the service, which was started with --test; the test itself does not
    // wait.
    service::testing::Http http(service->baseUrl());
    ASSERT_TRUE(http.post(QStringLiteral("/test/clock"), korvan::Value(korvan::Map{{"advanceSeconds", seconds}})).ok());
  }

  // Gives a well-formed code that is sure to be wrong: "000000", or "000001" when the real one
  // happens to be "000000".
  static QString otherCode(const QString& code) {
    return code == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
  }

  // Members are destroyed in reverse order, so the service goes before the folder that holds its
  // data and the mail file.
  QTemporaryDir folder;
  QString mailFile;
  std::unique_ptr<ServiceProcess> service;
};

TEST_F(OtpService, TheMailedCodeWorksAndAWrongOneGetsTheServicesText) {
  ASSERT_EQ(sendCode(QStringLiteral("  Asha@Example.COM ")), std::nullopt);
  const QString code = lastCode(QStringLiteral("asha@example.com"));
  ASSERT_EQ(code.size(), 6);
  // The wrong code comes first to show that it does not use up the right one, which still works on
  // the next line.
  EXPECT_EQ(checkCode(QStringLiteral("asha@example.com"), otherCode(code)),
            QStringLiteral("Wrong code. Check the email and try again."));
  EXPECT_EQ(checkCode(QStringLiteral(" ASHA@example.com"), QLatin1Char(' ') + code + QLatin1Char(' ')), std::nullopt);
}

TEST_F(OtpService, AnExpiredCodeGetsTheServicesText) {
  ASSERT_EQ(sendCode(QStringLiteral("ravi@example.com")), std::nullopt);
  const QString code = lastCode(QStringLiteral("ravi@example.com"));
  // 601 seconds, one more than ten minutes, takes the code past its life.
  advanceServiceClock(10 * 60 + 1);
  EXPECT_EQ(checkCode(QStringLiteral("ravi@example.com"), code),
            QStringLiteral("This code has expired. Ask for a new code."));
}

TEST_F(OtpService, AMailThatCannotGoOutIsReported) {
  // Replaces the service from SetUp. The command "false" exits with a failure without reading the
  // mail.
  startService(QStringLiteral("false"));
  EXPECT_EQ(sendCode(QStringLiteral("meena@example.com")), QStringLiteral("The email could not be sent. Try again later."));
}

TEST_F(OtpService, TheSyncAddressWinsOverTheSiteWhenTheDeviceHasOne) {
  // The sync address includes the "/api" part, while the site root is given without it.
  const QString serviceApi = service->baseUrl() + QStringLiteral("/api");
  // With a dead site root, the success further down can only have come through the sync address.
  ASSERT_TRUE(site::setRootForTests(closedPortRoot()));
  EXPECT_EQ(sendCode(QStringLiteral("kiran@example.com")), kNoInternet);

  Db::syncConfig = korvan::Map{{"url", serviceApi.toStdString()}, {"device", 3}, {"since", 0}};
  ASSERT_EQ(sendCode(QStringLiteral("kiran@example.com")), std::nullopt);
  EXPECT_EQ(checkCode(QStringLiteral("kiran@example.com"), lastCode(QStringLiteral("kiran@example.com"))), std::nullopt);

  // A configuration without an address leaves the built-in one.
  Db::syncConfig = korvan::Map{{"url", ""}, {"device", 0}, {"since", 0}};
  // An empty "url" falls back to the site root, which still points to the closed port, so this
  // failure shows which address was used.
  EXPECT_EQ(sendCode(QStringLiteral("kiran@example.com")), kNoInternet);
}

// Replies the real service does not give, from a scripted server.
TEST_F(OtpTest, RepliesThatAreNotAnAnswerSayWhatCameBack) {
  // One scripted reply, and the text expected for it; nullopt means the reply counts as success.
  struct Case {
    int status;
    QByteArray body;
    std::optional<QString> expected;
  };
  // The body decides before the status does. "ok" must be the JSON value true, so the string
  // "true" is not enough. Otherwise "error" is shown if it is text, and the number 5 is not. What
  // remains gets the general sentence with the status in it.
  const std::vector<Case> cases = {
      {200, "{\"ok\":true}", std::nullopt},
      {500, "{\"ok\":true}", std::nullopt},  // the status is no failure when "ok" is true
      {200, "{\"ok\":false}", QStringLiteral("The server did not answer properly (200). Try again.")},
      {400, "{\"ok\":false,\"error\":5}", QStringLiteral("The server did not answer properly (400). Try again.")},
      {500, "<html>Internal error</html>", QStringLiteral("The server did not answer properly (500). Try again.")},
      {200, "[\"ok\"]", QStringLiteral("The server did not answer properly (200). Try again.")},
      {429, "{\"ok\":false,\"error\":\"Too many codes. Wait a minute.\"}", QStringLiteral("Too many codes. Wait a minute.")},
      {200, "{\"ok\":\"true\",\"error\":\"Not yet\"}", QStringLiteral("Not yet")},
  };
  // The handler captures this by reference and answers with the case the loop has reached. Only
  // the loop moves it on, so the number of requests per case does not matter.
  std::size_t next = 0;
  LoopbackServer server([&](const LoopbackServer::Request&) {
    return jsonResponse(cases[next].status, cases[next].body);
  });
  ASSERT_TRUE(site::setRootForTests(server.root()));
  for (; next < cases.size(); ++next) {
    EXPECT_EQ(sendCode(QStringLiteral("a@b.in")), cases[next].expected) << cases[next].body.toStdString();
  }
}

TEST_F(OtpTest, TheRequestsCarryTheTrimmedAddressAndCodeAsJson) {
  LoopbackServer server([](const LoopbackServer::Request&) { return jsonResponse(200, "{\"ok\":true}"); });
  ASSERT_TRUE(site::setRootForTests(server.root()));
  ASSERT_EQ(sendCode(QStringLiteral(" Asha@Shop.IN ")), std::nullopt);
  ASSERT_EQ(checkCode(QStringLiteral(" Asha@Shop.IN "), QStringLiteral(" 012345 ")), std::nullopt);
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[0].target, "/api/otp/send");
  EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/json");
  // Compared byte for byte, so the key order and the missing blanks count too. In the check below,
  // the code travels as a string, which keeps the leading zero of "012345".
  EXPECT_EQ(server.requests()[0].body, "{\"email\":\"asha@shop.in\"}");
  EXPECT_EQ(server.requests()[1].target, "/api/otp/check");
  EXPECT_EQ(server.requests()[1].body, "{\"email\":\"asha@shop.in\",\"code\":\"012345\"}");
}

TEST_F(OtpTest, SilenceAndAClosedPortAreNoInternet) {
  LoopbackServer server([](const LoopbackServer::Request&) {
    LoopbackServer::Response silent;
    // The server takes the request and never answers, so only the client's timeout can end the
    // call.
    silent.silent = true;
    return silent;
  });
  // Shortens the wait for the silent server. The closed port below fails without needing it.
  Otp::setTimeoutForTests(300ms);
  ASSERT_TRUE(site::setRootForTests(server.root()));
  EXPECT_EQ(sendCode(QStringLiteral("a@b.in")), kNoInternet);
  ASSERT_TRUE(site::setRootForTests(closedPortRoot()));
  EXPECT_EQ(checkCode(QStringLiteral("a@b.in"), QStringLiteral("123456")), kNoInternet);
  // Plain http to a host off this machine is never tried.
  Db::syncConfig = korvan::Map{{"url", "http://example.com/api"}};
  EXPECT_EQ(sendCode(QStringLiteral("a@b.in")), kNoInternet);
}

TEST(OtpForms, LooksLikeEmail) {
  // Blanks around the address are allowed, blanks and line breaks inside are not. The last part of
  // the domain needs at least two letters and nothing else: "co" passes, while "c", "c0m" and
  // "123" fail. Characters that would separate or wrap addresses in a mail header are refused.
  const std::vector<std::pair<QString, bool>> cases = {
      {QStringLiteral("asha@example.com"), true},
      {QStringLiteral("  Asha.K+shop@mail.example.IN \t"), true},
      {QStringLiteral("a@b.co"), true},
      {QStringLiteral("asha@example"), false},
      {QStringLiteral("asha@example.c"), false},
      {QStringLiteral("asha@example.c0m"), false},
      {QStringLiteral("asha@example.123"), false},
      {QStringLiteral("asha,k@example.com"), false},
      {QStringLiteral("asha;k@example.com"), false},
      {QStringLiteral("<asha@example.com>"), false},
      {QStringLiteral("\"asha\"@example.com"), false},
      {QStringLiteral("asha k@example.com"), false},
      {QStringLiteral("asha@@example.com"), false},
      {QStringLiteral("@example.com"), false},
      {QStringLiteral("asha@.com"), false},
      {QStringLiteral("asha@example.com\nx@y.in"), false},
      {QString(), false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Otp::looksLikeEmail(text), expected) << text.toStdString();
}

TEST(OtpForms, MaskShowsTheFirstCharacterAndTwoToSixStars) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("a@shop.in"), QStringLiteral("a**@shop.in")},
      {QStringLiteral("ab@shop.in"), QStringLiteral("a**@shop.in")},
      {QStringLiteral("abc@shop.in"), QStringLiteral("a**@shop.in")},
      {QStringLiteral("abcd@shop.in"), QStringLiteral("a***@shop.in")},
      {QStringLiteral("abcdefg@shop.in"), QStringLiteral("a******@shop.in")},
      {QStringLiteral("abcdefghij@shop.in"), QStringLiteral("a******@shop.in")},
      {QStringLiteral("ab@c@shop.in"), QStringLiteral("a**@c@shop.in")},
      {QStringLiteral("@shop.in"), QStringLiteral("@shop.in")},
      {QStringLiteral("no address"), QStringLiteral("no address")},
      {QString(), QString()},
  };
  for (const auto& [email, masked] : cases) EXPECT_EQ(Otp::mask(email), masked) << email.toStdString();
}

}  // namespace
