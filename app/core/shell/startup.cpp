/*
 * Drives the start-up from Starting to either Ready or Failed and announces the change with one
 * signal shared by all properties. The first step that throws ends the run, so later steps may
 * rely on earlier ones having finished. fail() fills in the step and reason before it emits, so
 * listeners read a complete failure.
 */
#include "core/shell/startup.h"

#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>
#include <exception>

Startup& Startup::instance() {
  static Startup* startup = new Startup();  // lives for the run, like the window that shows it
  return *startup;
}

Startup* Startup::create(QQmlEngine*, QJSEngine*) {
  QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
  return &instance();
}

QString Startup::shopDataFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("tillora.db"));
}

QCoro::Task<Startup::Phase> Startup::run(std::vector<Step> steps) {
  if (started_) co_return phase_;
  // Set before the first await: a second call made while a step is still waiting returns the
  // current phase, Starting, and runs nothing.
  started_ = true;
  for (const Step& step : steps) {
    try {
      co_await step.run();
    } catch (const std::exception& error) {
      fail(step.name, QString::fromUtf8(error.what()));
      co_return phase_;
    } catch (...) {
      fail(step.name, QStringLiteral("an unknown error"));
      co_return phase_;
    }
  }
  phase_ = Phase::Ready;
  emit phaseChanged();
  co_return phase_;
}

void Startup::fail(const QString& step, const QString& why) {
  phase_ = Phase::Failed;
  failedStep_ = step;
  reason_ = why;
  emit phaseChanged();
}
