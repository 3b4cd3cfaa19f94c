#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

// The start-up of App after the toolkit is bound: the awaited steps run one
// after another, and the root window shows the first screen once all of them
// are done, or, when one of them fails, which one failed, why, and where the
// shop's data file is. A failed start-up stops there and writes nothing more.
class Startup : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY phaseChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY phaseChanged)
  Q_PROPERTY(QString failedStep READ failedStep NOTIFY phaseChanged)
  Q_PROPERTY(QString reason READ reason NOTIFY phaseChanged)
  Q_PROPERTY(QString dataFile READ dataFile NOTIFY phaseChanged)
  // A line for the first screen about what the start-up set aside, or "".
  Q_PROPERTY(QString notice READ notice NOTIFY phaseChanged)

 public:
  enum class Phase { Starting, Ready, Failed };
  Q_ENUM(Phase)

  struct Step {
    QString name;  // what the failure screen says failed
    std::function<QCoro::Task<>()> run;
  };

  static Startup& instance();
  static Startup* create(QQmlEngine*, QJSEngine*);

  // Where the shop's data file "tillora.db" lives: the per-user
  // application-data folder.
  static QString shopDataFile();

  // Runs the steps in order (once; a second call does nothing) and completes
  // with the phase reached. Failures become the Failed phase, never an error.
  QCoro::Task<Phase> run(std::vector<Step> steps);

  Phase phase() const { return phase_; }
  bool ready() const { return phase_ == Phase::Ready; }
  bool failed() const { return phase_ == Phase::Failed; }
  QString failedStep() const { return failedStep_; }
  QString reason() const { return reason_; }
  QString dataFile() const { return shopDataFile(); }
  QString notice() const { return notice_; }
  // Set by a step; shown once the start-up is ready.
  void setNotice(const QString& text) { notice_ = text; }

 signals:
  void phaseChanged();

 private:
  // Private, so that QML takes the one instance through create() instead of
  // making its own (an inherited QObject constructor would stay public).
  Startup() = default;
  void fail(const QString& step, const QString& why);
  Phase phase_ = Phase::Starting;
  bool started_ = false;
  QString failedStep_;
  QString reason_;
  QString notice_;
};
