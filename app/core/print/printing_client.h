#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "bridge/messenger.h"

// App's end of the host's printing service: requests go out on
// bridge::channels::kPrinting; the host's calls back on kPrintingClient
// ("page", "rasterEnd", "layout", "printEnd") are routed by job number to
// whoever opened the job. Job numbers are unique for the whole run.
namespace printing {

struct Capabilities {
  bool canPrint = false;
  bool canShare = false;
  bool canRaster = false;
};

// What the host can do; a failed request means nothing is available.
QCoro::Task<Capabilities> capabilities();

// One job's receivers. `page` and `rasterEnd` reach `owner` only while it
// exists; `layoutBytes` answers "layout" even after the owner went, so a
// print the user confirmed still prints.
struct Job {
  QObject* owner = nullptr;
  std::function<void(const QImage& page)> page;
  std::function<void(const QString& error)> rasterEnd;  // empty text: all pages came
  QByteArray layoutBytes;
  std::function<void(bool printed, const QString& error)> printEnd;
};

// Registers the job and gives its number; it ends with endJob.
qint64 openJob(Job job);
void endJob(qint64 job);

// A request on the printing channel (the host not connected: "no_host").
QCoro::Task<bridge::Reply> request(QString method, QCborMap arguments);

// The page of a "page" call: an RGBA image of width x height, or a null
// image when the bytes do not hold one of that size.
QImage pageImage(const QCborMap& message);

}  // namespace printing
