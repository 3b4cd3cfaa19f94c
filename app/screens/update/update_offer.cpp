/*
 * Sets the hook through which Updater shows an offer: it opens the dialog with the offer and
 * returns its answer, false when there is none.
 */
#include "screens/update/update_offer.h"

#include "core/shell/ui.h"
#include "core/update/updater.h"
#include "screens/shell/record_variant.h"

namespace {

QCoro::Task<bool> showInDialog(QObject* context, korvan::Value offer) {
  QVariantMap properties{{QStringLiteral("offer"), variantFromValue(offer)}};
  const QVariant result = co_await showDialog(context, QStringLiteral("screens/update/UpdateDialog.qml"), properties);
  co_return result.toBool();
}

}  // namespace

void installUpdateOffer() { Updater::showOffer = showInDialog; }
