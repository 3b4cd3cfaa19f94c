/*
 * Connects print jobs in the app with the host program in both directions. Outgoing messages go
 * through request, which finds the current messenger and first makes sure that answer is
 * registered on it for calls coming back. openJob files a job's callbacks under a new number, and
 * answer looks up the number in an incoming call to reach that job. The job table, the number
 * counter and the last served messenger sit in one shared Router, where a job stays until endJob
 * removes it.
 */
#include "core/print/printing_client.h"

#include <QCborValue>
#include <QHash>
#include <QPointer>

#include "bridge/channels.h"
#include "core/platform/host.h"

namespace printing {
namespace {

// Job::owner is a raw pointer and would dangle once its object is deleted. The QPointer beside it
// turns null instead, which tells answer not to run the callbacks.
struct OpenJob {
  QPointer<QObject> owner;
  Job job;
};

struct Router {
  QHash<qint64, OpenJob> jobs;
  qint64 nextJob = 1;
  QPointer<bridge::Messenger> servedOn;
};

Router& router() {
  static Router instance;
  return instance;
}

// The biggest page the preview takes: a roll bill at a high scale stays well inside it.
constexpr qint64 kMaxPagePixels = 64LL * 1024 * 1024;

void answer(const bridge::Call& call, bridge::Responder responder) {
  const QCborMap message = call.arguments.toMap();
  // A missing or non-numeric job becomes -1, which openJob never hands out because its numbers
  // start at 1, so the call ends in job_not_found.
  const qint64 number = message.value(QStringLiteral("job")).toInteger(-1);
  const auto found = router().jobs.constFind(number);
  if (found == router().jobs.constEnd()) {
    responder.fail(QStringLiteral("job_not_found"), QStringLiteral("No such job"));
    return;
  }
  const OpenJob& open = *found;
  if (call.method == QStringLiteral("layout")) {
    responder.succeed(open.job.layoutBytes);
    return;
  }
  // Copies: a receiver may end its job (and so this entry).
  const Job job = open.job;
  const bool ownerThere = !open.owner.isNull();
  responder.succeed();
  if (call.method == QStringLiteral("page")) {
    if (ownerThere && job.page) job.page(pageImage(message));
  } else if (call.method == QStringLiteral("rasterEnd")) {
    const QCborValue error = message.value(QStringLiteral("error"));
    if (ownerThere && job.rasterEnd) job.rasterEnd(error.isString() ? error.toString() : QString());
    // With the owner gone no callback runs that could end the job, so the entry is removed here;
    // otherwise it would stay in the table.
    if (!ownerThere) endJob(number);
  } else if (call.method == QStringLiteral("printEnd")) {
    const QCborValue error = message.value(QStringLiteral("error"));
    if (ownerThere && job.printEnd) {
      job.printEnd(message.value(QStringLiteral("printed")).toBool(), error.isString() ? error.toString() : QString());
    }
    if (!ownerThere) endJob(number);
  }
}

// The channel is served on whichever messenger App is attached to now.
bridge::Messenger* servedMessenger() {
  bridge::Messenger* messenger = Host::messenger();
  // servedOn turns null when its messenger is destroyed, so a new messenger gets the handler even
  // if it reuses the old address.
  if (messenger && router().servedOn != messenger) {
    messenger->setRequestHandler(QString::fromLatin1(bridge::channels::kPrintingClient), answer);
    router().servedOn = messenger;
  }
  return messenger;
}

}  // namespace

QCoro::Task<Capabilities> capabilities() {
  const bridge::Reply reply = co_await request(QStringLiteral("capabilities"), {});
  Capabilities caps;
  if (!reply.ok() || !reply.result().isMap()) co_return caps;
  const QCborMap map = reply.result().toMap();
  caps.canPrint = map.value(QStringLiteral("print")).toBool();
  caps.canShare = map.value(QStringLiteral("share")).toBool();
  caps.canRaster = map.value(QStringLiteral("raster")).toBool();
  co_return caps;
}

qint64 openJob(Job job) {
  servedMessenger();
  const qint64 number = router().nextJob++;
  // Braces evaluate left to right, so job.owner is read before job is moved from.
  router().jobs.insert(number, OpenJob{QPointer<QObject>(job.owner), std::move(job)});
  return number;
}

void endJob(qint64 job) { router().jobs.remove(job); }

QCoro::Task<bridge::Reply> request(QString method, QCborMap arguments) {
  bridge::Messenger* messenger = servedMessenger();
  if (!messenger) {
    co_return bridge::Reply::failure({QStringLiteral("no_host"), QStringLiteral("The host program is not connected"), {}});
  }
  co_return co_await messenger->request(QString::fromLatin1(bridge::channels::kPrinting), std::move(method),
                                        QCborValue(std::move(arguments)));
}

QImage pageImage(const QCborMap& message) {
  const qint64 width = message.value(QStringLiteral("width")).toInteger();
  const qint64 height = message.value(QStringLiteral("height")).toInteger();
  const QByteArray bytes = message.value(QStringLiteral("image")).toByteArray();
  // Four bytes per pixel: a 100 x 200 page must bring exactly 80000 bytes, because the QImage
  // below reads straight from this buffer.
  if (width <= 0 || height <= 0 || width * height > kMaxPagePixels || bytes.size() != width * height * 4) return {};
  const QImage view(reinterpret_cast<const uchar*>(bytes.constData()), int(width), int(height), int(width) * 4,
                    QImage::Format_RGBA8888);
  return view.copy();  // the bytes go with the message
}

}  // namespace printing
