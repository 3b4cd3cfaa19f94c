#include <QFile>
#include <QRegularExpression>

#include "service_fixture.h"

namespace service::testing {
namespace {

// A mail command that keeps the last message in a file.
class CodesTest : public ServiceTest {
 protected:
  void SetUp() override {
    const QString script = folder.filePath(QStringLiteral("fake_mail.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ncat > \"$1\"\n");
    file.close();
    mailFile = folder.filePath(QStringLiteral("mail.txt"));
    extraArguments = {QStringLiteral("--mail-command"), QStringLiteral("sh \"%1\" \"%2\"").arg(script, mailFile)};
    start();
  }

  // The code of the last mail, after checking whom it went to.
  std::string lastCode(const std::string& recipient) {
    QFile file(mailFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString mail = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(mail.contains(QString::fromStdString("\nTo: " + recipient + "\n"))) << mail.toStdString();
    static const QRegularExpression code(QStringLiteral("code is ([0-9]{6})\\."));
    return code.match(mail).captured(1).toStdString();
  }

  Reply send(const std::string& email) { return http->post("/api/otp/send", korvan::Map{{"email", email}}); }
  Reply check(const std::string& email, const std::string& code) {
    return http->post("/api/otp/check", korvan::Map{{"email", email}, {"code", code}});
  }

  static std::string otherCode(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

  QString mailFile;
};

TEST_F(CodesTest, TheMailedCodeWorksOnceAndAWrongOneIsRefused) {
  ASSERT_TRUE(send(" Asha@Example.COM ").ok()) << "the address is trimmed and lower-cased";
  const std::string code = lastCode("asha@example.com");
  ASSERT_EQ(code.size(), 6u);

  const Reply wrong = check("asha@example.com", otherCode(code));
  EXPECT_EQ(wrong.error(), "Wrong code. Check the email and try again.");
  EXPECT_TRUE(check("asha@example.com", " " + code + " ").ok());
  EXPECT_EQ(check("asha@example.com", code).error(), "No code is waiting for this email. Ask for a new code.")
      << "a code works once";
}

TEST_F(CodesTest, ACodeExpiresAfterTenMinutes) {
  ASSERT_TRUE(send("asha@example.com").ok());
  const std::string code = lastCode("asha@example.com");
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
  EXPECT_EQ(check("asha@example.com", otherCode(code)).error(), "Wrong code, tried too often. Ask for a new code.");
  EXPECT_FALSE(check("asha@example.com", code).ok());

  ASSERT_TRUE(send("asha@example.com").ok()) << "a new code starts afresh";
  EXPECT_TRUE(check("asha@example.com", lastCode("asha@example.com")).ok());
}

TEST_F(CodesTest, MalformedAsksAreRefused) {
  EXPECT_EQ(send("asha@example").error(), "Enter a correct email address");
  EXPECT_EQ(send("a,b@example.com").error(), "Enter a correct email address");
  EXPECT_EQ(http->post("/api/otp/send", korvan::Map{{"email", 5}}).error(), "Enter a correct email address");
  EXPECT_EQ(check("asha@example.com", "12345").error(), "Enter the 6-digit code from the email");
  EXPECT_EQ(http->post("/api/otp/send", QByteArrayLiteral("email=a@b.com")).status, 400);
  EXPECT_FALSE(QFile::exists(mailFile)) << "no mail went out";
}

TEST_F(CodesTest, AFailedMailIsReportedAndLeavesNoCode) {
  extraArguments = {QStringLiteral("--mail-command"), QStringLiteral("false")};
  restart();
  const Reply reply = send("asha@example.com");
  EXPECT_EQ(reply.error(), "The email could not be sent. Try again later.");
  EXPECT_EQ(check("asha@example.com", "123456").error(), "No code is waiting for this email. Ask for a new code.");

  extraArguments = {};
  restart();
  EXPECT_EQ(send("asha@example.com").error(), "Email codes are not available on this server.");
}

}  // namespace
}  // namespace service::testing
