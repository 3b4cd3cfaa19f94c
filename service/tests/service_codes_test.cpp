/*
 * Exercises a running service's emailed six-digit codes over HTTP, from asking for a code to
 * handing it in. A shell script takes the mailer's place and writes each mail to a file, from
 * which the tests read the code back. Time limits are crossed by moving the service's clock
 * instead of waiting; only the slow-mailer test measures real time. Flags in extraArguments reach
 * a service when it starts, so a test that changes them has to restart it.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "service_fixture.h"

namespace service::testing {
namespace {

// A mail command that keeps the last message in a file.
class CodesTest : public ServiceTest {
 protected:
  // Leaves out ServiceTest::SetUp and calls start() itself, because the mail command must be in
  // extraArguments before the service starts.
  void SetUp() override {
    const QString script = folder.filePath(QStringLiteral("fake_mail.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Copies the mail from standard input to the path in the first argument. The redirection
    // empties the file first, so a test with two recipients must read one code before it asks for
    // the next.
    file.write("#!/bin/sh\ncat > \"$1\"\n");
    file.close();
    mailFile = folder.filePath(QStringLiteral("mail.txt"));
    extraArguments = {QStringLiteral("--mail-command"), QStringLiteral("sh \"%1\" \"%2\"").arg(script, mailFile)};
    start();
  }

  // The code of the last mail, after checking whom it went to.
  std::string lastCode(const std::string& recipient) {
    QFile file(mailFile);
    // Empty when no mail was written; a mail that lacks the sentence matched below gives an empty
    // code too.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString mail = QString::fromUtf8(file.readAll());
    // The line breaks on both sides make this match the whole To line, so a longer address that
    // ends in the recipient does not pass.
    EXPECT_TRUE(mail.contains(QString::fromStdString("\nTo: " + recipient + "\n"))) << mail.toStdString();
    static const QRegularExpression code(QStringLiteral("code is ([0-9]{6})\\."));
    return code.match(mail).captured(1).toStdString();
  }

  Reply send(const std::string& email) { return http->post("/api/otp/send", korvan::Map{{"email", email}}); }
  Reply check(const std::string& email, const std::string& code) {
    return http->post("/api/otp/check", korvan::Map{{"email", email}, {"code", code}});
  }

  // A well-formed code that differs from the given one: 000000 for 123456, 000001 for 000000. With
  // six digits it is judged as a wrong code, not as a malformed one.
  static std::string otherCode(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

  QString mailFile;
};

TEST_F(CodesTest, TheMailedCodeWorksOnceAndAWrongOneIsRefused) {
  ASSERT_TRUE(send(" Asha@Example.COM ").ok()) << "the address is trimmed and lower-cased";
  const std::string code = lastCode("asha@example.com");
  ASSERT_EQ(code.size(), 6u);

  // The wrong try comes first, to show that a single miss does not use the code up.
  const Reply wrong = check("asha@example.com", otherCode(code));
  EXPECT_EQ(wrong.error(), "Wrong code. Check the email and try again.");
  EXPECT_TRUE(check("asha@example.com", " " + code + " ").ok());
  EXPECT_EQ(check("asha@example.com", code).error(), "No code is waiting for this email. Ask for a new code.")
      << "a code works once";
}

TEST_F(CodesTest, ACodeExpiresAfterTenMinutes) {
  ASSERT_TRUE(send("asha@example.com").ok());
  const std::string code = lastCode("asha@example.com");
  // Asha's code is 590 s old when Ravi's is sent. The next 11 s take hers to 601 s, past the 600 s
  // limit, while his is only 11 s old, so each code has its own age.
  advanceClock(9 * 60 + 50);
  ASSERT_TRUE(send("ravi@example.com").ok());
  const std::string ravi = lastCode("ravi@example.com");
  advanceClock(11);
  EXPECT_EQ(check("asha@example.com", code).error(), "This code has expired. Ask for a new code.");
  EXPECT_TRUE(check("ravi@example.com", ravi).ok());
}

TEST_F(CodesTest, FiveWrongTriesUseTheCodeUp) {
  ASSERT_TRUE(send("asha@example.com").ok());
  const std::string code = lastCode("asha@example.com");
  for (int attempt = 1; attempt <= 4; ++attempt)
    EXPECT_EQ(check("asha@example.com", otherCode(code)).error(), "Wrong code. Check the email and try again.");
  // The fifth miss gets its own message, and from then on even the right code is refused.
  EXPECT_EQ(check("asha@example.com", otherCode(code)).error(), "Wrong code, tried too often. Ask for a new code.");
  EXPECT_FALSE(check("asha@example.com", code).ok());

  // A second code for the same address is refused within 60 seconds of the first.
  advanceClock(61);
  ASSERT_TRUE(send("asha@example.com").ok()) << "a new code starts afresh";
  EXPECT_TRUE(check("asha@example.com", lastCode("asha@example.com")).ok());
}

TEST_F(CodesTest, MalformedAsksAreRefused) {
  EXPECT_EQ(send("asha@example").error(), "Enter a correct email address");
  // A comma separates addresses in a To header, so this one could be read as two recipients.
  EXPECT_EQ(send("a,b@example.com").error(), "Enter a correct email address");
  EXPECT_EQ(http->post("/api/otp/send", korvan::Map{{"email", 5}}).error(), "Enter a correct email address");
  // No code is waiting here, yet the answer is about the format: the shape of the code is checked
  // before any lookup.
  EXPECT_EQ(check("asha@example.com", "12345").error(), "Enter the 6-digit code from the email");
  EXPECT_EQ(http->post("/api/otp/send", QByteArrayLiteral("email=a@b.com")).status, 400);
  // The script creates this file when it runs, so a missing file means that it was not called.
  EXPECT_FALSE(QFile::exists(mailFile)) << "no mail went out";
}

TEST_F(CodesTest, AFailedMailIsReportedAndLeavesNoCode) {
  // The command "false" exits with an error at once, which makes every mail fail.
  extraArguments = {QStringLiteral("--mail-command"), QStringLiteral("false")};
  restart();
  const Reply reply = send("asha@example.com");
  EXPECT_EQ(reply.error(), "The email could not be sent. Try again later.");
  // A well-formed code, so the answer shows that nothing is stored and not that the format is bad.
  EXPECT_EQ(check("asha@example.com", "123456").error(), "No code is waiting for this email. Ask for a new code.");

  extraArguments = {};
  restart();
  EXPECT_EQ(send("asha@example.com").error(), "Email codes are not available on this server.");
}

TEST_F(CodesTest, CodeRequestsAreLimitedPerAddressAndPerClient) {
  Http shop(service->baseUrl());
  shop.setHeader("X-Forwarded-For", "203.0.113.1");
  const auto sendFrom = [](Http& client, const std::string& email) {
    return client.post("/api/otp/send", korvan::Map{{"email", email}});
  };
  struct Step {
    const char* what;
    std::int64_t advanceSeconds;
    std::string error;  // empty: the mail goes out
  };
  // Added up, the steps fall at 0, 0, 50, 61, 122, 183, 244, 305 and 3665 s. Refused asks neither
  // restart the 60 s wait nor count towards the five an hour. At 305 s the first code leaves the
  // hour in 3295 s, which is rounded up to 55 minutes; at 3665 s it has left.
  const std::vector<Step> steps = {
      {"first code", 0, ""},
      {"again at once", 0, "A code was sent just now. Wait 60 seconds and ask again."},
      {"again after 50 s", 50, "A code was sent just now. Wait 10 seconds and ask again."},
      {"second after a minute", 11, ""},
      {"third", 61, ""},
      {"fourth", 61, ""},
      {"fifth", 61, ""},
      {"sixth within the hour", 61, "Too many codes were sent to this email. Try again in 55 minutes."},
      {"after the hour", 56 * 60, ""},
  };
  for (const Step& step : steps) {
    if (step.advanceSeconds > 0) advanceClock(step.advanceSeconds);
    const Reply reply = sendFrom(shop, "asha@example.com");
    if (step.error.empty()) {
      EXPECT_TRUE(reply.ok()) << step.what << ": " << reply.body.toStdString();
    } else {
      EXPECT_EQ(reply.status, 429) << step.what;
      EXPECT_EQ(reply.error(), step.error) << step.what;
    }
  }

  // A different address each time keeps the limit per email out of play, so only the limit of ten
  // per client can refuse the eleventh.
  Http guesser(service->baseUrl());
  guesser.setHeader("X-Forwarded-For", "198.51.100.7");
  for (int i = 1; i <= 10; ++i)
    EXPECT_TRUE(sendFrom(guesser, "user" + std::to_string(i) + "@example.com").ok()) << "address " << i;
  const Reply eleventh = sendFrom(guesser, "user11@example.com");
  EXPECT_EQ(eleventh.status, 429);
  EXPECT_EQ(eleventh.error(), "Too many code requests from here. Try again in 60 minutes.");
  EXPECT_TRUE(sendFrom(shop, "ravi@example.com").ok()) << "another client is not held up";
}

TEST_F(CodesTest, OnlyAKeyedHashOfTheCodeIsStoredAndItOutlivesARestart) {
  ASSERT_TRUE(send("asha@example.com").ok());
  const std::string code = lastCode("asha@example.com");
  const QByteArray stored = storedBytes();
  // Without this check, an empty or wrong read would also pass the next one.
  ASSERT_TRUE(stored.contains("asha@example.com")) << "the stored form was read";
  EXPECT_FALSE(stored.contains(QByteArray::fromStdString(code))) << "the code is not stored in the clear";
  restart();
  EXPECT_EQ(check("asha@example.com", otherCode(code)).error(), "Wrong code. Check the email and try again.");
  EXPECT_TRUE(check("asha@example.com", code).ok()) << "the code key is kept in the data folder";
}

TEST_F(CodesTest, ASlowMailerIsGivenUpBeforeTheClientGivesUp) {
  const QString script = folder.filePath(QStringLiteral("slow_mail.sh"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Reads the whole mail before it stalls. Its 40 s lie above the 25 s checked below and under the
  // 60 s of Http::wait, so a service that waited for it would fail the check instead of throwing.
  file.write("#!/bin/sh\ncat > /dev/null\nexec sleep 40\n");
  file.close();
  extraArguments = {QStringLiteral("--mail-command"), QStringLiteral("sh \"%1\"").arg(script)};
  restart();
  QElapsedTimer clock;
  clock.start();
  const Reply reply = send("asha@example.com");
  EXPECT_LT(clock.elapsed(), 25000) << "the client's own time-out is 25 s";
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.error(), "The email could not be sent. Try again later.");
  EXPECT_EQ(check("asha@example.com", "123456").error(), "No code is waiting for this email. Ask for a new code.");
}

}  // namespace
}  // namespace service::testing
