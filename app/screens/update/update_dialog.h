#pragma once

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The state of the update dialog: the offer, the download's progress and the
// message. Its buttons show only while no download runs.
class UpdateDialogState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap offer READ offer WRITE setOffer NOTIFY changed)
  Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
  Q_PROPERTY(QString notes READ notes NOTIFY changed)
  // The fraction done, or -1 while the size is unknown (a moving bar).
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  QVariantMap offer() const { return offer_; }
  void setOffer(const QVariantMap& offer);
  QString versionText() const;
  QString notes() const;
  double progress() const { return progress_; }
  QString message() const { return message_; }

  // "Update now": downloads, checks and opens the new version.
  Q_INVOKABLE void start();

 protected:
  void showFailure(const QString& text) override;

 private:
  void setProgress(std::optional<double> fraction);

  QVariantMap offer_;
  korvan::Value offerValue_;
  double progress_ = -1;
  QString message_;
};
