/*
 * Answers save and open requests by showing a dialog over the window that holds the view and
 * replying with the chosen path. The request's type or kind is first turned into a dialog filter,
 * and the dialog itself comes from the DialogPresenter passed in, so the service is not tied to
 * the system's. The reply is sent once the presenter returns.
 */
#include "services/file_dialogs.h"

#include <QCborMap>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

#include "bridge/channels.h"
#include "services/window_finder.h"

namespace {

class SystemDialogs : public DialogPresenter {
 public:
  std::optional<QString> save(QWidget* parent, const QString& suggestedName, const QString& filter) override {
    const QString path = QFileDialog::getSaveFileName(parent, QString(), suggestedName, filter);
    // Qt returns an empty path when the user cancels.
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
  std::optional<QString> open(QWidget* parent, const QString& filter) override {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
};

// "PDF document (*.pdf)" and the like, from the MIME type App names.
QString filterForType(const QString& type) {
  const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
  // An unknown type, or one without patterns, gives an empty filter, and the dialog then offers
  // all files.
  if (!mime.isValid() || mime.globPatterns().isEmpty()) return {};
  return mime.comment() + QStringLiteral(" (") + mime.globPatterns().join(QLatin1Char(' ')) + QStringLiteral(")");
}

// Any kind but json, a missing one included, gets the image filter.
QString filterForKind(const QString& kind) {
  if (kind == QStringLiteral("json")) return QStringLiteral("JSON (*.json)");
  return QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.heic)");
}

}  // namespace

std::unique_ptr<DialogPresenter> systemDialogs() { return std::make_unique<SystemDialogs>(); }

void FileDialogsService::registerWith(bridge::Registrar& registrar, std::unique_ptr<DialogPresenter> presenter) {
  // The registrar keeps the service alive, which the handler needs because it captures this.
  registrar.keep(std::unique_ptr<QObject>(new FileDialogsService(registrar, std::move(presenter))));
}

FileDialogsService::FileDialogsService(bridge::Registrar& registrar, std::unique_ptr<DialogPresenter> presenter)
    : registrar_(registrar), presenter_(std::move(presenter)) {
  registrar.messenger().setRequestHandler(
      QString::fromLatin1(bridge::channels::kFileDialogs), [this](const bridge::Call& call, bridge::Responder responder) {
        // Checked before the method, so without a window even an unknown request gets
        // window_not_found.
        QWidget* window = visibleWidgetShowing(registrar_.view());
        if (!window) {
          responder.fail(QStringLiteral("window_not_found"), QStringLiteral("No visible window shows the view"));
          return;
        }
        // Arguments that are not a map become an empty one, and missing entries read as empty
        // strings.
        const QCborMap args = call.arguments.toMap();
        if (call.method == QStringLiteral("save")) {
          const auto path = presenter_->save(window, args.value(QStringLiteral("name")).toString(),
                                             filterForType(args.value(QStringLiteral("type")).toString()));
          // Cancelling is a success with null, not a failure.
          responder.succeed(path ? QCborValue(*path) : QCborValue(nullptr));
        } else if (call.method == QStringLiteral("open")) {
          const auto path = presenter_->open(window, filterForKind(args.value(QStringLiteral("kind")).toString()));
          if (!path) {
            responder.succeed(QCborValue(nullptr));
            return;
          }
          QCborMap chosen;
          chosen.insert(QStringLiteral("path"), *path);
          chosen.insert(QStringLiteral("name"), QFileInfo(*path).fileName());
          responder.succeed(chosen);
        } else {
          responder.fail(QStringLiteral("not_implemented"), QStringLiteral("Unknown request ") + call.method);
        }
      });
}
