// The system's credential store for real: a private D-Bus session with a
// keyring daemon of its own, unlocked for this test, both started here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "core/sync/credential_store.h"
#include "korvan/testing/run_task.h"

namespace {

constexpr const char* kInsideSession = "ZARNIK_KEYRING_SESSION";

template <typename T>
T run(QCoro::Task<T> task) {
  return korvan::testing::run(std::move(task));
}

TEST(SystemCredentialStore, KeepsReplacesAndRemovesThePassword) {
  const std::unique_ptr<CredentialStore> store = makeSystemCredentialStore();
  const auto message = [](const std::optional<QString>& error) { return error.value_or(QString()).toStdString(); };
  ASSERT_EQ(message(run(store->remove())), "");
  const CredentialStore::Read none = run(store->read());
  EXPECT_EQ(message(none.error), "");
  EXPECT_FALSE(none.secret.has_value());

  ASSERT_EQ(message(run(store->write(QStringLiteral("first pass")))), "");
  ASSERT_EQ(message(run(store->write(QStringLiteral("shop-sync-ü")))), "");
  const CredentialStore::Read read = run(makeSystemCredentialStore()->read());
  EXPECT_EQ(message(read.error), "");
  EXPECT_EQ(read.secret.value_or(QString()), QStringLiteral("shop-sync-ü"));

  EXPECT_EQ(message(run(store->remove())), "");
  EXPECT_FALSE(run(store->read()).secret.has_value());
  EXPECT_EQ(message(run(store->remove())), "") << "removing what is gone is no failure";
}

// Starts the keyring daemon in this session, unlocked with a test password.
// It leaves the session's bus with the session, when the test has ended.
bool startKeyring() {
  QProcess starter;
  starter.setProgram(QStringLiteral("gnome-keyring-daemon"));
  starter.setArguments({QStringLiteral("--daemonize"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
  starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  starter.start();
  if (!starter.waitForStarted()) return false;
  starter.write("test-keyring-password");
  starter.closeWriteChannel();
  return starter.waitForFinished(20000) && starter.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty(kInsideSession)) {
    // Again, inside a D-Bus session of our own, with a keyring folder of its own.
    QTemporaryDir keyrings;
    if (!keyrings.isValid()) return 1;
    qputenv(kInsideSession, "1");
    qputenv("XDG_DATA_HOME", keyrings.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", keyrings.path().toLocal8Bit());
    QStringList arguments{QStringLiteral("--"), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const int code = QProcess::execute(QStringLiteral("dbus-run-session"), arguments);
    if (code < 0) std::fprintf(stderr, "dbus-run-session could not be started\n");
    return code < 0 ? 1 : code;
  }
  if (!startKeyring()) {
    std::fprintf(stderr, "the keyring daemon did not start\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
