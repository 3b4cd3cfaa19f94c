/*
 * Turns an update offer into the texts the dialog shows and runs the download. The offer is held
 * twice: as the map QML set, and as the value that the texts and the installer read. One message
 * field carries the running, finished and failed text in turn, and a change is announced with
 * notify().
 */
#include "screens/update/update_dialog.h"

#include <QPointer>

#include "core/update/desktop_update_io.h"
#include "core/update/this_build.h"
#include "screens/shell/record_variant.h"

void UpdateDialogState::setOffer(const QVariantMap& offer) {
  offer_ = offer;
  offerValue_ = valueFromVariant(offer);
  notify();
}

QString UpdateDialogState::versionText() const {
  // Without a version text the build number stands in: build 57 reads "1.0.57", and a missing
  // build "1.0.0".
  const korvan::Value version = offerValue_["version"];
  const QString shown = version.isText() && !version.asText().empty()
                            ? QString::fromStdString(std::string(version.asText()))
                            : QStringLiteral("1.0.") + QString::number(offerValue_["build"].intOr(0));
  return QStringLiteral("Version ") + shown + QStringLiteral(" (you have ") + QString::fromLatin1(thisBuild::kVersion) +
         QStringLiteral(")");
}

QString UpdateDialogState::notes() const {
  const korvan::Value notes = offerValue_["notes"];
  return notes.isText() ? QString::fromStdString(std::string(notes.asText())).trimmed() : QString();
}

void UpdateDialogState::setProgress(std::optional<double> fraction) {
  progress_ = fraction.value_or(-1);
  notify();
}

void UpdateDialogState::start() {
  message_ = QStringLiteral("Downloading the update…");
  progress_ = -1;
  // The download's progress callback may outlive the dialog, so it goes through a guarded pointer.
  const QPointer<UpdateDialogState> self(this);
  runAction(
      [offer = offerValue_, self] {
        return installDesktopUpdate(offer, [self](std::optional<double> fraction) {
          if (self) self->setProgress(fraction);
        });
      },
      [this](const QString& done) {
        message_ = done;
        notify();
      });
  notify();
}

void UpdateDialogState::showFailure(const QString& text) {
  message_ = QStringLiteral("Update failed: ") + text;
  notify();
}
