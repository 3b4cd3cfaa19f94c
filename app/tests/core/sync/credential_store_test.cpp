// The system's credential store for real: a private D-Bus session with a
// keyring daemon of its own, unlocked for this test, both started here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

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
  ASSERT_EQ(run(store->remove()), std::nullopt);
  const CredentialStore::Read none = run(store->read());
  EXPECT_EQ(none.error, std::nullopt);
  EXPECT_FALSE(none.secret.has_value());

  EXPECT_EQ(run(store->write(QStringLiteral("first pass"))), std::nullopt);
  EXPECT_EQ(run(store->write(QStringLiteral("shop-sync-ü"))), std::nullopt);
  const CredentialStore::Read read = run(makeSystemCredentialStore()->read());
  EXPECT_EQ(read.error, std::nullopt) << read.error->toStdString();
  EXPECT_EQ(read.secret.value_or(QString()), QStringLiteral("shop-sync-ü"));

  EXPECT_EQ(run(store->remove()), std::nullopt);
  EXPECT_FALSE(run(store->read()).secret.has_value());
  EXPECT_EQ(run(store->remove()), std::nullopt) << "removing what is gone is no failure";
}

// Runs the keyring daemon in the session, unlocked with a test password.
bool startKeyring(QProcess& daemon) {
  daemon.setProgram(QStringLiteral("gnome-keyring-daemon"));
  daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
  daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  daemon.start();
  if (!daemon.waitForStarted()) return false;
  daemon.write("test-keyring-password");
  daemon.closeWriteChannel();
  // It prints its environment once the secret service is on the bus.
  return daemon.waitForReadyRead(20000);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty(kInsideSession)) {
    // Again, inside a D-Bus session of our own.
    qputenv(kInsideSession, "1");
    QStringList arguments{QStringLiteral("--"), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const int code = QProcess::execute(QStringLiteral("dbus-run-session"), arguments);
    if (code < 0) std::fprintf(stderr, "dbus-run-session could not be started\n");
    return code < 0 ? 1 : code;
  }
  QProcess daemon;
  if (!startKeyring(daemon)) {
    std::fprintf(stderr, "the keyring daemon did not start\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  daemon.terminate();
  daemon.waitForFinished(5000);
  return result;
}
